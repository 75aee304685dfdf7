/*
 * Sets up the shared fixture: a resource class whose load, unload, lost and restored hooks each
 * bump a counter and set the resource's state, a caps table filled as a shader model 3 device, and
 * a server made at /sys/servers/gfx. SetUp puts each test back on the OpenGL backend with no caps
 * provider and an empty table. Tests that want the recording device must choose their provider and
 * backend before MakeServer.
 */
#include "server_fixture.h"

namespace devtest {

// Always succeeds. The counter lets tests see how often the resource server loaded the resource.
bool CountingResource::LoadResource() {
  this->loads++;
  this->SetState(Valid);
  return true;
}

void CountingResource::UnloadResource() {
  this->unloads++;
  this->SetState(Unloaded);
}

// The resource is marked Lost until OnRestored sets it back to Valid, so after a device reset the
// tests can check both the counters and the state.
void CountingResource::OnLost() {
  this->losts++;
  this->SetState(Lost);
}

void CountingResource::OnRestored() {
  this->restores++;
  this->SetState(Valid);
}

// Answers with four depth-stencil formats, a half-float render-target texture, and the R5G6B5 back
// buffer matched with D16.
void FillDx9Table(zpTableCapsProvider& table) {
  table.FillShaderModel3({zpFormat::D24S8, zpFormat::D24X4S4, zpFormat::D24X8, zpFormat::D16});
  table.Allow(zpUsageRenderTarget, zpResourceType::Texture, zpFormat::A16B16G16R16F);
  table.AllowMatch(zpFormat::R5G6B5, zpFormat::R5G6B5, zpFormat::D16);
}

}  // namespace devtest

Z_IMPLEMENT_CLASS_NOCMDS(devtest::CountingResource, ztestcountingresource, "zresource")

namespace devtest {

// Each test starts from an empty table, the GL backend and no provider. Fixtures that record must
// set their own provider and backend after this.
void ServerTest::SetUp() {
  ASSERT_NE(nullptr, this->rs);
  Z_ADD_MODULE(this->ks, ztestcountingresource);
  this->caps = zpTableCapsProvider();
  zpDevice::SetDefaultBackend(zpBackend::GL);
  zpSetCapsProvider(nullptr);
}

void ServerTest::MakeServer(bool fakeWindow) {
  // The dynamic_cast yields null when the created object is not a zD3D9Server, which the assert
  // turns into a test failure.
  this->gfx = dynamic_cast<zD3D9Server*>(this->ks->New("zd3d9server", "/sys/servers/gfx"));
  ASSERT_NE(nullptr, this->gfx);
  if (fakeWindow) {
    // No delete follows: the field's comment gives ownership to the window handler.
    this->fake = new zpFakeWindow;
    this->gfx->GetWindowHandler().SetWindowBackend(this->fake);
  }
}

void ServerTest::TearDown() { this->Close(); }

zDisplayMode2 ServerTest::Mode(int w, int h, bool fullscreen) {
  // Width and height are cast to unsigned short, so sizes above 65535 wrap.
  return zDisplayMode2("device test", fullscreen ? zDisplayMode2::Fullscreen : zDisplayMode2::Windowed, 0, 0,
                       (unsigned short)w, (unsigned short)h, false, true, "Icon");
}

}  // namespace devtest
