/*
 * Sets up a kernel server for graphics tests and tears it down again. The constructor registers
 * the resource and Direct3D 9 server modules plus any classes a test names from a fixed table,
 * points the "shaders" assign at the source tree and creates the resource server. NewServer sets
 * the process-wide caps provider and default backend before creating the graphics server, and Open
 * and AttachDevice both build on it. Close undoes this in reverse and resets those process-wide
 * settings to a null provider and GL, so each kernel starts from the same defaults.
 */
#include "common/gfxkernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/testenv.h"
#include "gfx2/zdisplaymode2.h"
#include "kernel/zclass.h"
#include "kernel/zfileserver2.h"
#include "platform/zpwindow_fake.h"

// The kModules table below refers to each module's _init and _new functions by pasted name.
Z_DECLARE_MODULE(zresource);
Z_DECLARE_MODULE(zresourceserver);
Z_DECLARE_MODULE(zgfxserver2);
Z_DECLARE_MODULE(zd3d9server);
Z_DECLARE_MODULE(zshader2);
Z_DECLARE_MODULE(zd3d9shader);
Z_DECLARE_MODULE(zmesh2);
Z_DECLARE_MODULE(zd3d9mesh);
Z_DECLARE_MODULE(zmesharray);
Z_DECLARE_MODULE(zd3d9mesharray);
Z_DECLARE_MODULE(ztexture2);
Z_DECLARE_MODULE(zd3d9texture);
Z_DECLARE_MODULE(zsurface);
Z_DECLARE_MODULE(zd3d9surface);
Z_DECLARE_MODULE(zfont2);
Z_DECLARE_MODULE(zd3d9font);
Z_DECLARE_MODULE(zinstancestream);
Z_DECLARE_MODULE(zresourcebundle);
Z_DECLARE_MODULE(zanimation);
Z_DECLARE_MODULE(zmemoryanimation);
Z_DECLARE_MODULE(zanimationserver);

namespace ztest {

// On a null device, ASSERT_NE returns from this void method with the error text in the failure
// message, leaving deviceBehaviourFlags unset.
void AttachedGfx::AttachDevice(bool emulateVertexShaders) {
  zpPresentParams pp;
  pp.width = 64;
  pp.height = 64;
  std::string err;
  this->d3d9Device = zpCreateRecordingDevice(pp, &err);
  ASSERT_NE(nullptr, this->d3d9Device) << err;
  this->deviceBehaviourFlags = emulateVertexShaders ? SoftwareVertexProcessing : HardwareVertexProcessing;
}

// Nulling the pointer makes a second call harmless and keeps Rec returning null afterwards.
void AttachedGfx::DetachDevice() {
  delete this->d3d9Device;
  this->d3d9Device = nullptr;
}

}  // namespace ztest

Z_IMPLEMENT_CLASS_NOCMDS(ztest::AttachedGfx, ztestattachedgfx, "zd3d9server")

namespace ztest {

namespace {

struct Module {
  const char* name;
  zClassInitFunc init;
  zClassNewFunc make;
};

// Stringizes the identifier for the lookup name and pastes its _init and _new functions, so each
// entry names its module once.
#define ZTEST_MODULE(IDENT) {#IDENT, IDENT##_init, IDENT##_new}
const Module kModules[] = {
    ZTEST_MODULE(zshader2),        ZTEST_MODULE(zd3d9shader),     ZTEST_MODULE(zmesh2),
    ZTEST_MODULE(zd3d9mesh),       ZTEST_MODULE(zmesharray),      ZTEST_MODULE(zd3d9mesharray),
    ZTEST_MODULE(ztexture2),       ZTEST_MODULE(zd3d9texture),    ZTEST_MODULE(zsurface),
    ZTEST_MODULE(zd3d9surface),    ZTEST_MODULE(zfont2),          ZTEST_MODULE(zd3d9font),
    ZTEST_MODULE(zinstancestream), ZTEST_MODULE(zresourcebundle), ZTEST_MODULE(zanimation),
    ZTEST_MODULE(zmemoryanimation), ZTEST_MODULE(zanimationserver),
};
#undef ZTEST_MODULE

}  // namespace

GfxKernel::GfxKernel(std::initializer_list<const char*> classes) {
  // The table is filled before any server exists; NewServer installs it as the provider only for
  // the recording backend.
  this->caps.FillShaderModel3({zpFormat::D24S8, zpFormat::D16});
  // The 32-bit colour target the demo's render path draws its scene into.
  this->caps.Allow(zpUsageRenderTarget, zpResourceType::Surface, zpFormat::A8R8G8B8);
  this->ks = new zKernelServer;
  // Engine output is captured so Open can show it when OpenDisplay fails.
  this->ks->SetLogHandler(&this->log);
  Z_ADD_MODULE(this->ks, zresource);
  Z_ADD_MODULE(this->ks, zresourceserver);
  Z_ADD_MODULE(this->ks, zgfxserver2);
  Z_ADD_MODULE(this->ks, zd3d9server);
  Z_ADD_MODULE(this->ks, ztestattachedgfx);
  // An unknown name only records a non-fatal failure, so construction still continues.
  for (const char* name : classes) this->Add(name);
  zFileServer2::Instance()->SetAssign("shaders", (SourceDir() + "/data/shaders").c_str());
  this->rs = static_cast<zResourceServer*>(this->ks->New("zresourceserver", "/sys/servers/resource"));
  EXPECT_NE(nullptr, this->rs);
}

GfxKernel::~GfxKernel() { this->Close(); }

// Searches kModules by exact name; the first match is registered and the search stops.
void GfxKernel::Add(const char* name) {
  for (const Module& m : kModules) {
    if (0 == strcmp(m.name, name)) {
      this->ks->AddModule(m.name, m.init, m.make);
      return;
    }
  }
  ADD_FAILURE() << "ztest::GfxKernel knows no class \"" << name << "\"";
}

zD3D9Server* GfxKernel::NewServer(zpBackend backend, const char* cls) {
  const bool rec = zpBackend::Recording == backend;
  // GL gets a null provider; both settings must be in place before New creates the server.
  zpSetCapsProvider(rec ? &this->caps : nullptr);
  zpDevice::SetDefaultBackend(backend);
  // A class that is not a zD3D9Server gives null from dynamic_cast.
  this->gfx = dynamic_cast<zD3D9Server*>(this->ks->New(cls, "/sys/servers/gfx"));
  EXPECT_NE(nullptr, this->gfx) << cls;
  if (this->gfx && rec) this->gfx->GetWindowHandler().SetWindowBackend(new zpFakeWindow);
  return this->gfx;
}

void GfxKernel::Open(zpBackend backend, int w, int h, const char* cls) {
  // Width and height are narrowed to unsigned short, so 70000 would become 4464.
  ASSERT_NE(nullptr, this->NewServer(backend, cls));
  this->gfx->SetDisplayMode(zDisplayMode2("graphics test", zDisplayMode2::Windowed, 0, 0, (unsigned short)w,
                                          (unsigned short)h, false, true, "Icon"));
  ASSERT_TRUE(this->gfx->OpenDisplay()) << this->log.text;
  ASSERT_NE(nullptr, this->gfx->GetDevice());
}

// If the cast fails, the server stays in gfx unattached and Close still releases it.
AttachedGfx* GfxKernel::AttachDevice(bool emulateVertexShaders) {
  AttachedGfx* server = dynamic_cast<AttachedGfx*>(this->NewServer(zpBackend::Recording, "ztestattachedgfx"));
  if (server) server->AttachDevice(emulateVertexShaders);
  return server;
}

void GfxKernel::Close() {
  // A null ks makes Close a no-op, so the destructor after an explicit Close does nothing; the
  // device is detached before Release and the kernel deleted last.
  if (!this->ks) return;
  if (AttachedGfx* attached = dynamic_cast<AttachedGfx*>(this->gfx)) attached->DetachDevice();
  if (this->gfx) this->gfx->Release();
  this->gfx = nullptr;
  if (this->rs) this->rs->Release();
  this->rs = nullptr;
  zpSetCapsProvider(nullptr);
  zpDevice::SetDefaultBackend(zpBackend::GL);
  this->ks->SetLogHandler(nullptr);
  delete this->ks;
  this->ks = nullptr;
}

}  // namespace ztest
