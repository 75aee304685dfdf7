// Feature sets, buffer formats, vertex processing and adapters, decided from
// an injected caps provider (on the recording device), and the feature set
// the OpenGL provider detects on this machine.
#include "server_fixture.h"

#include "platform/zpdevicegl.h"
#include "platform/zpdevicerec.h"

namespace devtest {
namespace {

// Fixture for tests that decide caps from a table: the base SetUp runs first, then the recording
// backend is made the default and the fixture's own table becomes the caps provider, so every
// MakeServer in these tests reads that table unless a test installs another. Rec() casts the
// device to the recording device, which holds only while that backend is in use.
class CapsTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    zpDevice::SetDefaultBackend(zpBackend::Recording);
    zpSetCapsProvider(&this->table);
  }
  zpRecordingDevice* Rec() { return static_cast<zpRecordingDevice*>(this->gfx->GetDevice()); }
};

// One row mapping a vertex shader version and two format checks to the feature set the server must
// detect.
struct FeatureCase {
  uint32_t vertexShader;
  bool floatTargets;  // A16B16G16R16F render-target textures
  bool depthTextures; // D24S8 textures
  zGfxServer2::FeatureSet expected;
};

TEST_F(CapsTest, FeatureSetFollowsShaderVersionAndFormats) {
  // The version gates first: 0 and 1.0 give dx7 even with both formats. From 1.1, float targets
  // alone give dx8 and depth textures alone give dx8sb. From 2.0, depth textures alone give dx9
  // and float targets give dx9flt.
  const FeatureCase cases[] = {
      {0, true, true, zGfxServer2::dx7},
      {zpVertexShaderVersion(1, 0), true, true, zGfxServer2::dx7},
      {zpVertexShaderVersion(1, 1), true, false, zGfxServer2::dx8},
      {zpVertexShaderVersion(1, 1), false, true, zGfxServer2::dx8sb},
      {zpVertexShaderVersion(2, 0), false, true, zGfxServer2::dx9},
      {zpVertexShaderVersion(2, 0), true, false, zGfxServer2::dx9flt},
      {zpVertexShaderVersion(3, 0), true, true, zGfxServer2::dx9flt},
  };
  for (const FeatureCase& c : cases) {
    // A fresh table for each case, so formats allowed by one row never carry into the next.
    zpTableCapsProvider t;
    t.caps.vertexShaderVersion = c.vertexShader;
    if (c.floatTargets) t.Allow(zpUsageRenderTarget, zpResourceType::Texture, zpFormat::A16B16G16R16F);
    // Usage 0 asks for D24S8 as a plain texture, not as a depth-stencil surface.
    if (c.depthTextures) t.Allow(0, zpResourceType::Texture, zpFormat::D24S8);
    zpSetCapsProvider(&t);
    // Cleared so the feature-set message checked below can only come from this case's server.
    this->log.text.clear();
    MakeServer(true);
    EXPECT_EQ(c.expected, gfx->GetFeatureSet()) << std::hex << c.vertexShader;
    EXPECT_TRUE(log.Has(std::string("zD3D9Server detected feature set '") +
                        zGfxServer2::FeatureSetToString(c.expected) + "' (pre-override)\n"));
    // Released and nulled before the next iteration installs a new table and builds a new server.
    gfx->Release();
    gfx = nullptr;
  }
}

// One display setup and the buffer formats and bit counts OpenDisplay must choose for it.
struct FormatCase {
  const char* what;
  bool fullscreen;
  zpFormat desktop;
  std::vector<zpFormat> depthFormats;  // allowed with X8R8G8B8
  bool r5g6b5d16;                      // R5G6B5 back buffer with D16 allowed
  zpFormat back;
  zpFormat depthStencil;
  int stencilBits;
  int depthBits;
};

TEST_F(CapsTest, BufferFormatsComeFromTheTable) {
  // Depth formats are tried in the order D24S8, D24X4S4, D24X8, D16 against an X8R8G8B8 back
  // buffer. With none allowed, fullscreen falls back to R5G6B5 with D16, giving 0 stencil and 16
  // depth bits.
  const FormatCase cases[] = {
      {"fullscreen, everything", true, zpFormat::X8R8G8B8,
       {zpFormat::D24S8, zpFormat::D24X4S4, zpFormat::D24X8, zpFormat::D16}, true, zpFormat::X8R8G8B8,
       zpFormat::D24S8, 8, 24},
      {"fullscreen, 4-bit stencil", true, zpFormat::X8R8G8B8, {zpFormat::D24X4S4, zpFormat::D16}, true,
       zpFormat::X8R8G8B8, zpFormat::D24X4S4, 4, 24},
      {"fullscreen, no stencil", true, zpFormat::X8R8G8B8, {zpFormat::D24X8}, true, zpFormat::X8R8G8B8,
       zpFormat::D24X8, 0, 24},
      {"fullscreen, no 32-bit combination", true, zpFormat::X8R8G8B8, {}, true, zpFormat::R5G6B5, zpFormat::D16, 0,
       16},
      {"windowed on a 32-bit desktop", false, zpFormat::X8R8G8B8, {zpFormat::D16}, false, zpFormat::X8R8G8B8,
       zpFormat::D16, 0, 16},
      {"windowed on a 24-bit desktop", false, zpFormat::R8G8B8, {}, false, zpFormat::X8R8G8B8, zpFormat::D24X8, 0,
       24},
      {"windowed on a 16-bit desktop", false, zpFormat::R5G6B5, {}, true, zpFormat::R5G6B5, zpFormat::D16, 0, 16},
  };
  for (const FormatCase& c : cases) {
    zpTableCapsProvider t;
    // Shader 3.0 and hardware transform are set so that only the format checks vary between rows.
    t.caps.vertexShaderVersion = zpVertexShaderVersion(3, 0);
    t.caps.hardwareTransformAndLight = true;
    t.displayFormat = c.desktop;
    for (zpFormat ds : c.depthFormats) {
      t.Allow(zpUsageDepthStencil, zpResourceType::Surface, ds);
      // Fullscreen matches against an X8R8G8B8 adapter format whatever the desktop is, while
      // windowed matches against the desktop format.
      t.AllowMatch(c.fullscreen ? zpFormat::X8R8G8B8 : c.desktop, zpFormat::X8R8G8B8, ds);
    }
    // A 24-bit desktop gets only D24X8 behind an X8R8G8B8 back buffer, which the row expects as
    // the result.
    if (c.desktop == zpFormat::R8G8B8) {
      t.Allow(zpUsageDepthStencil, zpResourceType::Surface, zpFormat::D24X8);
      t.AllowMatch(zpFormat::R8G8B8, zpFormat::X8R8G8B8, zpFormat::D24X8);
    }
    if (c.r5g6b5d16) {
      t.Allow(zpUsageDepthStencil, zpResourceType::Surface, zpFormat::D16);
      t.AllowMatch(zpFormat::R5G6B5, zpFormat::R5G6B5, zpFormat::D16);
    }
    zpSetCapsProvider(&t);
    MakeServer(true);
    gfx->SetDisplayMode(Mode(320, 200, c.fullscreen));
    ASSERT_TRUE(gfx->OpenDisplay()) << c.what;
    EXPECT_EQ(c.back, gfx->GetPresentParams().backBufferFormat) << c.what;
    EXPECT_EQ(c.depthStencil, gfx->GetPresentParams().depthStencilFormat) << c.what;
    EXPECT_EQ(c.stencilBits, gfx->GetNumStencilBits()) << c.what;
    EXPECT_EQ(c.depthBits, gfx->GetNumDepthBits()) << c.what;
    EXPECT_EQ(!c.fullscreen, gfx->GetPresentParams().windowed) << c.what;
    gfx->Release();
    gfx = nullptr;
  }
}

// The fixture table allows no depth-stencil format, so a fullscreen OpenDisplay must end the
// process with this message; EXPECT_DEATH runs it in a child process.
TEST_F(CapsTest, NoDepthStencilFormatIsFatal) {
  table.caps.vertexShaderVersion = zpVertexShaderVersion(3, 0);
  MakeServer(true);
  gfx->SetDisplayMode(Mode(320, 200, true));
  EXPECT_DEATH(gfx->OpenDisplay(), "zD3D9Server: No valid Direct3D display format found!");
}

// With the table FillDx9Table fills, the device is expected to use pure hardware processing. A dx8
// override then gives a mixed device, and removing hardware transform gives software processing.
TEST_F(CapsTest, VertexProcessingFollowsCapsAndOverride) {
  FillDx9Table(table);
  MakeServer(true);
  gfx->SetDisplayMode(Mode(320, 200));
  ASSERT_TRUE(gfx->OpenDisplay());
  EXPECT_EQ(zGfxServer2::dx9flt, gfx->GetFeatureSet());
  EXPECT_TRUE(gfx->GetDeviceBehaviourFlags() & zD3D9Server::HardwareVertexProcessing);
  EXPECT_TRUE(gfx->GetDeviceBehaviourFlags() & zD3D9Server::PureDevice);
  EXPECT_TRUE(log.Has("zD3D9Server: using hardware vertex processing\n"));
  EXPECT_FALSE(gfx->AreVertexShadersEmulated());
  EXPECT_FALSE(gfx->GetSoftwareProcessing());
  gfx->CloseDisplay();

  // An override of dx8 on a dx9 device: a mixed device whose vertex shaders count as emulated.
  gfx->SetFeatureSetOverride(zGfxServer2::dx8);
  ASSERT_TRUE(gfx->OpenDisplay());
  EXPECT_EQ(zGfxServer2::dx8, gfx->GetFeatureSet());
  EXPECT_TRUE(gfx->GetDeviceBehaviourFlags() & zD3D9Server::MixedVertexProcessing);
  EXPECT_TRUE(log.Has("zD3D9Server: using mixed vertex processing\n"));
  EXPECT_TRUE(gfx->AreVertexShadersEmulated());
  EXPECT_FALSE(gfx->GetSoftwareProcessing());
  // The switch is accepted here because the device was created with mixed vertex processing.
  gfx->SetSoftwareProcessing(true);
  EXPECT_TRUE(gfx->GetSoftwareProcessing());
  gfx->CloseDisplay();

  // Caps without hardware transform: software vertex processing.
  gfx->Release();
  gfx = nullptr;
  table.caps.hardwareTransformAndLight = false;
  MakeServer(true);
  gfx->SetDisplayMode(Mode(320, 200));
  ASSERT_TRUE(gfx->OpenDisplay());
  EXPECT_TRUE(gfx->GetDeviceBehaviourFlags() & zD3D9Server::SoftwareVertexProcessing);
  EXPECT_TRUE(log.Has("zD3D9Server: using software vertex processing\n"));
  EXPECT_TRUE(gfx->GetSoftwareProcessing());
  EXPECT_TRUE(gfx->AreVertexShadersEmulated());
}

// Without an override the dx9 table gives a pure hardware device, where switching to software
// processing hits an assertion.
TEST_F(CapsTest, SoftwareProcessingSwitchNeedsAMixedDevice) {
  FillDx9Table(table);
  MakeServer(true);
  gfx->SetDisplayMode(Mode(320, 200));
  ASSERT_TRUE(gfx->OpenDisplay());
  EXPECT_DEATH(gfx->SetSoftwareProcessing(true), kAssertBanner);
}

struct AdapterCase {
  uint32_t vendor;
  uint32_t device;
  zGfxServer2::DeviceIdentifier expected;
  const char* logged;
};

// A device is identified only when both vendor and device id match. The same device id under
// another vendor, or a neighbouring id under the same vendor, gives GenericDevice.
TEST_F(CapsTest, AdapterIdentifiesSpecialDevices) {
  const AdapterCase cases[] = {
      {0x8086, 0x2572, zGfxServer2::Intel82865G, "Intel(R) 82865G Graphics Controller detected.\n"},
      {0x1039, 0x6330, zGfxServer2::SiS741, "SiS 741 detected.\n"},
      {0x1039, 0x6300, zGfxServer2::SiS630, "SiS 630 detected.\n"},
      {0x8086, 0x2573, zGfxServer2::GenericDevice, nullptr},
      {0x10DE, 0x2572, zGfxServer2::GenericDevice, nullptr},
  };
  for (const AdapterCase& c : cases) {
    table.adapter.vendorId = c.vendor;
    table.adapter.deviceId = c.device;
    log.text.clear();
    MakeServer(true);
    EXPECT_EQ(c.expected, gfx->GetDeviceIdentifier());
    // Generic rows have no message to check.
    if (c.logged) {
      EXPECT_TRUE(log.Has(c.logged));
    }
    gfx->Release();
    gfx = nullptr;
  }
  // When the adapter query fails, the server still builds and falls back to GenericDevice, logging
  // the failure.
  table.adapterFail = true;
  MakeServer(true);
  EXPECT_EQ(zGfxServer2::GenericDevice, gfx->GetDeviceIdentifier());
  EXPECT_TRUE(log.Has("zD3D9Server::InitDeviceState(): GetAdapterIdentifier() failed!"));
}

// Failing the caps query is logged and leaves the feature set at dx7, the first rung of the table
// above.
TEST_F(CapsTest, MissingCapsAreReportedAndGiveTheWeakestSet) {
  table.capsFail = true;
  MakeServer(true);
  EXPECT_TRUE(log.Has("GetDeviceCaps() in zD3D9Server::UpdateFeatureSet() failed!"));
  EXPECT_EQ(zGfxServer2::dx7, gfx->GetFeatureSet());
}

// The OpenGL provider on this machine (Mesa): OpenGL 3.3 gives shader model
// 3 and float render targets, so the rules give dx9flt.
TEST(GLCaps, MesaGivesTheFloatFeatureSet) {
  // These checks use the real OpenGL provider, so their results depend on the machine's driver.
  zpCapsProvider* gl = zpGetGLCapsProvider();
  zpCaps caps;
  ASSERT_TRUE(gl->GetDeviceCaps(caps));
  EXPECT_GE(caps.vertexShaderVersion, zpVertexShaderVersion(3, 0));
  EXPECT_TRUE(caps.hardwareTransformAndLight);
  EXPECT_GE(caps.maxUserClipPlanes, 1);
  EXPECT_TRUE(gl->CheckDeviceFormat(zpFormat::X8R8G8B8, zpUsageRenderTarget, zpResourceType::Texture,
                                    zpFormat::A16B16G16R16F));
  EXPECT_TRUE(gl->CheckDeviceFormat(zpFormat::X8R8G8B8, zpUsageDepthStencil, zpResourceType::Surface,
                                    zpFormat::D24S8));
  // D24X4S4 is not offered as a depth-stencil surface, and DXT1 is not offered as a render-target
  // texture.
  EXPECT_FALSE(gl->CheckDeviceFormat(zpFormat::X8R8G8B8, zpUsageDepthStencil, zpResourceType::Surface,
                                     zpFormat::D24X4S4));
  EXPECT_FALSE(gl->CheckDeviceFormat(zpFormat::X8R8G8B8, zpUsageRenderTarget, zpResourceType::Texture,
                                     zpFormat::DXT1));
  EXPECT_TRUE(gl->CheckDepthStencilMatch(zpFormat::X8R8G8B8, zpFormat::X8R8G8B8, zpFormat::D24S8));
  zpAdapterInfo info;
  ASSERT_TRUE(gl->GetAdapterIdentifier(info));
  EXPECT_FALSE(info.description.empty());
}

// Unlike CapsTest, this fixture sets neither the recording backend nor a table provider, so the
// server runs on whatever ServerTest sets up; the test below expects the GL backend.
class GLCapsServer : public ServerTest {};

TEST_F(GLCapsServer, DetectsDx9fltAndPicksTheFullBufferFormats) {
  MakeServer(true);
  EXPECT_EQ(zGfxServer2::dx9flt, gfx->GetFeatureSet());
  EXPECT_TRUE(log.Has("zD3D9Server detected feature set 'dx9flt' (pre-override)\n"));
  gfx->SetDisplayMode(Mode(64, 48));
  ASSERT_TRUE(gfx->OpenDisplay());
  EXPECT_EQ(zpFormat::D24S8, gfx->GetPresentParams().depthStencilFormat);
  EXPECT_EQ(8, gfx->GetNumStencilBits());
  EXPECT_EQ(24, gfx->GetNumDepthBits());
  EXPECT_EQ(zpBackend::GL, gfx->GetDevice()->GetBackend());
  // The device draws with the context the probe made for the detection: no second one is made.
  EXPECT_EQ(1, zpGLContext::MadeCount());
  // ... and draws with it: a clear reaches the back buffer.
  zpDevice* dev = gfx->GetDevice();
  // 0xff3366cc is given as ARGB; the read-back is BGRA8, and GetARGB is expected to return it in
  // the same ARGB order.
  dev->Clear(zpClearTarget, 0xff3366ccu, 1.0f, 0);
  zpImage img;
  ASSERT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
  // The width must be 64 to match the 64x48 mode, so (63, 47) is the opposite corner from (0, 0).
  ASSERT_EQ(64, img.width);
  EXPECT_EQ(0xff3366ccu, img.GetARGB(0, 0));
  EXPECT_EQ(0xff3366ccu, img.GetARGB(63, 47));
}

}  // namespace
}  // namespace devtest
