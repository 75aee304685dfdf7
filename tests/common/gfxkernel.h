// A kernel for graphics tests: the resource server, the graphics server
// classes and the graphics resource classes a test names, the "shaders:"
// assign on data/shaders, and a display opened on the recording device (fake
// window, shader model 3 caps table) or on OpenGL offscreen.
//
//     ztest::GfxKernel k({"zmesh2", "zd3d9mesh"});
//     k.Open(zpBackend::Recording, 32, 32);      // or zpBackend::GL
//     zMesh2* mesh = k.gfx->NewMesh("cube");
//     ...
//     EXPECT_TRUE(k.Rec()->...);                 // the recording device's log
//
// A fixture may derive from it (then ks, rs, gfx and log are its own):
//
//     class DrawTest : public ::testing::Test, protected ztest::GfxKernel {
//      protected:
//       DrawTest() : GfxKernel({"zshader2", "zd3d9shader"}) {}
//     };
//
// Classes of the test's own are added with Z_ADD_MODULE(k.ks, ...); a test's
// own graphics server class is made with NewServer(backend, "ztestgfx").
// Tests of resources that need a device but no display use AttachDevice: a
// recording device on a server without a window.
// Another caps table is set up by filling `caps` before NewServer or Open.
// Everything is released when the kernel goes away (or at Close).
#pragma once

#include <initializer_list>

#include "common/assertbanner.h"
#include "common/capturelog.h"
#include "gfx2/zd3d9server.h"
#include "kernel/zkernelserver.h"
#include "platform/zpdevice.h"
#include "platform/zpdevicecaps.h"
#include "platform/zpdevicerec.h"
#include "resource/zresourceserver.h"

namespace ztest {

// The Direct3D 9 server ("ztestattachedgfx") whose recording device is
// attached without a display.
class AttachedGfx : public zD3D9Server {
 public:
  // Attaches a 64 x 64 recording device that processes vertices in hardware (or emulates shaders).
  void AttachDevice(bool emulateVertexShaders = false);
  // Deletes the device.
  void DetachDevice();
  // The recording device, or null.
  zpRecordingDevice* Rec() const { return static_cast<zpRecordingDevice*>(this->d3d9Device); }
};

class GfxKernel {
 public:
  // A kernel with zresource, zresourceserver, zgfxserver2, zd3d9server and the named classes.
  explicit GfxKernel(std::initializer_list<const char*> classes = {});
  ~GfxKernel();
  GfxKernel(const GfxKernel&) = delete;
  GfxKernel& operator=(const GfxKernel&) = delete;

  // Adds a graphics or animation class by script name (a test failure when the name is unknown).
  void Add(const char* name);
  // Makes the graphics server of class `cls` at /sys/servers/gfx on `backend` (not opened).
  zD3D9Server* NewServer(zpBackend backend, const char* cls = "zd3d9server");
  // NewServer (of class `cls`), then opens a windowed w x h display.
  void Open(zpBackend backend, int w, int h, const char* cls = "zd3d9server");
  // Makes an AttachedGfx at /sys/servers/gfx on the caps table and attaches its recording device.
  AttachedGfx* AttachDevice(bool emulateVertexShaders = false);
  // Releases the graphics server, the resource server and the kernel, and restores the device defaults.
  void Close();
  // The device of the open display, or null.
  zpDevice* Dev() const { return this->gfx ? this->gfx->GetDevice() : nullptr; }
  // The recording device (the display must be open on zpBackend::Recording).
  zpRecordingDevice* Rec() const { return static_cast<zpRecordingDevice*>(this->Dev()); }

  zKernelServer* ks = nullptr;
  zResourceServer* rs = nullptr;
  zD3D9Server* gfx = nullptr;
  // The recording device's caps: shader model 3 with D24S8 and D16 and A8R8G8B8 render targets until a test
  // fills it otherwise.
  zpTableCapsProvider caps;
  // Everything the engine printed.
  CaptureLog log;
};

// A "shaders:shared.fx" for tests that write their own shader folder: the
// pooled parameters every effect sees, in one technique that draws nothing.
inline constexpr const char* kSharedEffectXml = R"(<effect>
  <parameter name="Model" type="float4x4" shared="true"/>
  <parameter name="InvModel" type="float4x4" shared="true"/>
  <parameter name="View" type="float4x4" shared="true"/>
  <parameter name="InvView" type="float4x4" shared="true"/>
  <parameter name="Projection" type="float4x4" shared="true"/>
  <parameter name="ModelView" type="float4x4" shared="true"/>
  <parameter name="InvModelView" type="float4x4" shared="true"/>
  <parameter name="ModelViewProjection" type="float4x4" shared="true"/>
  <parameter name="EyePos" type="float4" shared="true"/>
  <parameter name="ModelEyePos" type="float4" shared="true"/>
  <parameter name="Time" type="float" shared="true"/>
  <parameter name="DisplayResolution" type="float4" shared="true"/>
  <parameter name="HalfPixelSize" type="float4" shared="true"/>
  <parameter name="LightPos" type="float4" shared="true"/>
  <parameter name="LightDiffuse" type="float4" shared="true"/>
  <technique name="Shared">
    <pass>
      <vertex>void main() { gl_Position = vec4(0.0); }</vertex>
      <fragment>out vec4 color; void main() { color = vec4(0.0); }</fragment>
    </pass>
  </technique>
</effect>
)";

}  // namespace ztest
