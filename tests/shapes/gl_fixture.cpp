#include "gl_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "common/testenv.h"
#include "kernel/zfileserver2.h"
#include "platform/zpwindow_fake.h"

Z_DECLARE_MODULE(zresource);
Z_DECLARE_MODULE(zresourceserver);
Z_DECLARE_MODULE(zgfxserver2);
Z_DECLARE_MODULE(zd3d9server);
Z_DECLARE_MODULE(zshader2);
Z_DECLARE_MODULE(zd3d9shader);
Z_DECLARE_MODULE(zmesh2);
Z_DECLARE_MODULE(zd3d9mesh);
Z_DECLARE_MODULE(zfont2);
Z_DECLARE_MODULE(zd3d9font);
Z_DECLARE_MODULE(zinstancestream);

namespace shapetest {

const char* const kAssertBanner = "\\*\\*\\* ZOLVAN ASSERTION \\*\\*\\*";

void GfxTest::SetUp() {
  this->ks = new zKernelServer;
  this->ks->SetLogHandler(&this->log);
  Z_ADD_MODULE(this->ks, zresource);
  Z_ADD_MODULE(this->ks, zresourceserver);
  Z_ADD_MODULE(this->ks, zgfxserver2);
  Z_ADD_MODULE(this->ks, zd3d9server);
  Z_ADD_MODULE(this->ks, zshader2);
  Z_ADD_MODULE(this->ks, zd3d9shader);
  Z_ADD_MODULE(this->ks, zmesh2);
  Z_ADD_MODULE(this->ks, zd3d9mesh);
  Z_ADD_MODULE(this->ks, zfont2);
  Z_ADD_MODULE(this->ks, zd3d9font);
  Z_ADD_MODULE(this->ks, zinstancestream);
  zFileServer2::Instance()->SetAssign("shaders", (ztest::SourceDir() + "/data/shaders").c_str());
  this->rs = static_cast<zResourceServer*>(this->ks->New("zresourceserver", "/sys/servers/resource"));
  ASSERT_NE(nullptr, this->rs);
}

void GfxTest::Open(bool gl) {
  if (gl) {
    zpSetCapsProvider(nullptr);
    zpDevice::SetDefaultBackend(zpBackend::GL);
  } else {
    this->table.FillShaderModel3({zpFormat::D24S8, zpFormat::D16});
    zpSetCapsProvider(&this->table);
    zpDevice::SetDefaultBackend(zpBackend::Recording);
  }
  this->gfx = dynamic_cast<zD3D9Server*>(this->ks->New("zd3d9server", "/sys/servers/gfx"));
  ASSERT_NE(nullptr, this->gfx);
  if (!gl) this->gfx->GetWindowHandler().SetWindowBackend(new zpFakeWindow);
  this->gfx->SetDisplayMode(zDisplayMode2("shapes test", zDisplayMode2::Windowed, 0, 0, Size, Size, false, true, "Icon"));
  ASSERT_TRUE(this->gfx->OpenDisplay());
  ASSERT_NE(nullptr, this->gfx->GetDevice());
}

void GfxTest::BeginDraw() {
  ASSERT_TRUE(this->gfx->BeginFrame());
  ASSERT_TRUE(this->gfx->BeginScene());
  this->gfx->Clear(zGfxServer2::AllBuffers, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
}

void GfxTest::EndDraw() {
  this->gfx->EndScene();
  this->gfx->PresentScene();
  this->gfx->EndFrame();
}

zpImage GfxTest::Read() {
  zpImage img;
  zpDevice* dev = this->gfx->GetDevice();
  EXPECT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
  return img;
}

bool GfxTest::Is(const zpImage& img, int x, int y, uint32_t rgb) {
  const uint32_t p = img.GetARGB(x, y);
  for (int shift : {0, 8, 16}) {
    const int a = int((p >> shift) & 0xff), b = int((rgb >> shift) & 0xff);
    if (std::abs(a - b) > 8) return false;
  }
  return true;
}

void GfxTest::TearDown() {
  if (this->gfx) this->gfx->Release();
  if (this->rs) this->rs->Release();
  zpSetCapsProvider(nullptr);
  zpDevice::SetDefaultBackend(zpBackend::GL);
  this->ks->SetLogHandler(nullptr);
  delete this->ks;
}

}  // namespace shapetest
