// The graphics server on its device: opening the display, screenshots,
// the gamma ramp, lost and reset devices, and a frame as the recording
// device logs it.
#include "server_fixture.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <cstring>
#include <fstream>

#include "common/scriptcmd.h"
#include "common/testenv.h"
#include "platform/zpdevicerec.h"
#include "platform/zpwindow_sdl.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace devtest {
namespace {

// Any existing entry counts, directories included. Used to check that a failed save left nothing
// at the path.
bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The pixels of an image file as RGB floats 0..1 (PFM by hand, everything else through stb_image).
bool Decode(const std::string& path, int& w, int& h, std::vector<float>& rgb) {
  const std::string bytes = ztest::ReadFile(path);
  // A PFM header is read with %n, which records how many bytes the header took, so the pixel data
  // begins at `consumed`.
  if (bytes.compare(0, 3, "PF\n") == 0) {
    float scale = 0;
    int consumed = 0;
    // All three fields must parse. Only a negative scale is accepted, which marks little-endian
    // data, and the floats are then copied as raw bytes.
    if (std::sscanf(bytes.c_str(), "PF\n%d %d\n%f\n%n", &w, &h, &scale, &consumed) != 3 || scale >= 0) return false;
    rgb.resize(size_t(w) * size_t(h) * 3);
    // The data must be exactly 4 bytes per float, with nothing extra or short. For example, 40 x
    // 30 pixels gives 3600 floats, or 14400 bytes after the header.
    if (bytes.size() != size_t(consumed) + rgb.size() * 4) return false;
    // Rows bottom to top in the file.
    for (int y = 0; y < h; y++) {
      // File row y goes to row h-1-y, so row 0 of rgb is the top of the image. Each row is w * 12
      // bytes: three 4-byte floats per pixel.
      std::memcpy(&rgb[size_t(h - 1 - y) * size_t(w) * 3], bytes.data() + consumed + size_t(y) * size_t(w) * 12,
                  size_t(w) * 12);
    }
    return true;
  }
  int comps = 0;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  // HDR files are decoded straight to floats, with no 8-bit rounding. Asking for 3 components
  // makes the buffer w*h*3 whatever the file holds.
  if (stbi_is_hdr_from_memory(data, int(bytes.size()))) {
    float* px = stbi_loadf_from_memory(data, int(bytes.size()), &w, &h, &comps, 3);
    if (!px) return false;
    rgb.assign(px, px + size_t(w) * size_t(h) * 3);
    stbi_image_free(px);
    return true;
  }
  // Every other format is decoded to 8-bit RGB and divided by 255, so a stored 51 becomes 0.2.
  stbi_uc* px = stbi_load_from_memory(data, int(bytes.size()), &w, &h, &comps, 3);
  if (!px) return false;
  rgb.resize(size_t(w) * size_t(h) * 3);
  for (size_t i = 0; i < rgb.size(); i++) rgb[i] = px[i] / 255.0f;
  stbi_image_free(px);
  return true;
}

class DisplayTest : public ServerTest {
 protected:
  // The server on the SDL window (the offscreen driver in tests) with the OpenGL device.
  void OpenOffscreen(int w, int h) {
    // Passing false means no fake window, so the server uses the SDL window handler.
    MakeServer(false);
    gfx->SetDisplayMode(Mode(w, h));
    ASSERT_TRUE(gfx->OpenDisplay());
  }
  // Clears the back buffer to a colour inside a frame.
  void ClearFrame(float r, float g, float b) {
    ASSERT_TRUE(gfx->BeginFrame());
    ASSERT_TRUE(gfx->BeginScene());
    // The arguments are the buffers, RGBA, a depth of 1 and a stencil of 0.
    gfx->Clear(zGfxServer2::AllBuffers, r, g, b, 1.0f, 1.0f, 0);
    gfx->EndScene();
    gfx->PresentScene();
    gfx->EndFrame();
  }
};

TEST_F(DisplayTest, OpenDisplayPresentsOneBlackFrameOffscreen) {
  OpenOffscreen(64, 48);
  ASSERT_NE(nullptr, gfx->GetDevice());
  EXPECT_EQ(zpBackend::GL, gfx->GetDevice()->GetBackend());
  EXPECT_TRUE(gfx->IsDisplayOpen());
  EXPECT_FALSE(gfx->GetWindowHandler().IsWindowMinimized());
  // Opening logs under the zD3D9Server name even on the OpenGL device.
  EXPECT_TRUE(log.Has("zD3D9Server::DeviceOpen()\n"));
  zpImage img;
  // GetARGB packs a pixel as 0xAARRGGBB. Opaque black is checked at the corners, the edge
  // midpoints and the centre.
  ASSERT_TRUE(gfx->GetDevice()->ReadBack(gfx->GetDevice()->GetBackBuffer(), img, zpImage::BGRA8));
  ASSERT_EQ(64, img.width);
  ASSERT_EQ(48, img.height);
  for (int y : {0, 24, 47}) {
    for (int x : {0, 32, 63}) EXPECT_EQ(0xff000000u, img.GetARGB(x, y));
  }
  const zGfxServer2::Viewport& vp = gfx->GetViewport();
  EXPECT_EQ(64.0f, vp.width);
  EXPECT_EQ(48.0f, vp.height);
  // Opening the display leaves culling at CW and lighting off.
  EXPECT_EQ(uint32_t(zpCull::CW), gfx->GetDevice()->GetRenderState(zpRS::CullMode));
  EXPECT_EQ(0u, gfx->GetDevice()->GetRenderState(zpRS::Lighting));
  gfx->CloseDisplay();
  EXPECT_EQ(nullptr, gfx->GetDevice());
  // Closing the display minimizes the window.
  EXPECT_TRUE(gfx->GetWindowHandler().IsWindowMinimized());
  EXPECT_TRUE(log.Has("zD3D9Server::DeviceClose()\n"));
}

// Offscreen no display shows the window: Present leaves it alone (no blit, no
// swap) and the frame stays in the back buffer for read-back. With a display
// the frame is blitted and swapped.
TEST_F(DisplayTest, PresentSendsNothingToAWindowNoDisplayShows) {
  OpenOffscreen(64, 48);
  zpDevice* dev = gfx->GetDevice();
  ASSERT_NE(nullptr, dev);
  const char* driver = zpSdlWindow::GetVideoDriver();
  ASSERT_NE(nullptr, driver);
  // A window counts as shown only when the driver is neither the offscreen nor the dummy driver.
  const bool shown = std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
  ClearFrame(0.0f, 1.0f, 0.0f);
  // The device's API call count brackets Present, so any blit or swap shows up as a rise in the
  // count.
  const uint64_t before = dev->GetNumApiCalls();
  EXPECT_TRUE(dev->Present());
  if (shown) {
    EXPECT_LT(before, dev->GetNumApiCalls()) << driver;
  } else {
    EXPECT_EQ(before, dev->GetNumApiCalls()) << driver;
  }
  // The next frame draws as before, and the back buffer holds it.
  ClearFrame(1.0f, 0.0f, 0.0f);
  zpImage img;
  ASSERT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
  for (int y : {0, 24, 47}) {
    // A red clear reads back as 0xffff0000 at all nine points.
    for (int x : {0, 32, 63}) EXPECT_EQ(0xffff0000u, img.GetARGB(x, y)) << x << "," << y;
  }
}

// Each case gives the extension that picks the file format, the allowed error per channel, and the
// expected leading bytes. The magic is null for TGA, whose header has no fixed start.
struct ShotCase {
  const char* ext;
  float tolerance;
  const char* magic;  // the file's first bytes
};

TEST_F(DisplayTest, ScreenshotsDecodeToTheClearColourAtEveryCorner) {
  OpenOffscreen(40, 30);
  ClearFrame(0.2f, 0.4f, 0.6f);
  const std::string dir = ztest::MakeTempDir("shots");
  // Only the lossy JPEG and the shared-exponent HDR need a visible tolerance.
  const ShotCase cases[] = {
      {"png", 0.0f, "\x89PNG"}, {"tga", 0.0f, nullptr},    {"bmp", 0.0f, "BM"},   {"dib", 0.0f, "BM"},
      {"jpg", 0.03f, "\xff\xd8"}, {"hdr", 0.02f, "#?RADIANCE"}, {"pfm", 0.0001f, "PF\n"},
  };
  for (const ShotCase& c : cases) {
    const std::string path = dir + "/shot." + c.ext;
    ASSERT_TRUE(gfx->SaveScreenshot(path.c_str())) << c.ext;
    if (c.magic) {
      EXPECT_EQ(0, ztest::ReadFile(path).compare(0, std::strlen(c.magic), c.magic)) << c.ext;
    }
    int w = 0, h = 0;
    std::vector<float> rgb;
    ASSERT_TRUE(Decode(path, w, h, rgb)) << c.ext;
    ASSERT_EQ(40, w) << c.ext;
    ASSERT_EQ(30, h) << c.ext;
    // The clear colour 0.2, 0.4, 0.6 stored as 8-bit levels is 51, 102 and 153; over 255 these
    // give back the same three values.
    const float want[3] = {51 / 255.0f, 102 / 255.0f, 153 / 255.0f};
    for (int y : {0, 29}) {
      for (int x : {0, 39}) {
        for (int k = 0; k < 3; k++) {
          // The extra 1e-6 lets a tolerance of zero pass the float rounding of the division by
          // 255.
          EXPECT_NEAR(want[k], rgb[(size_t(y) * 40 + size_t(x)) * 3 + size_t(k)], c.tolerance + 1e-6f)
              << c.ext << " at " << x << "," << y;
        }
      }
    }
  }
  // None of the known extensions may fall back to bitmap.
  EXPECT_FALSE(log.Has("Unknown extension"));
}

TEST_F(DisplayTest, ScreenshotShowsTheTopOfTheFrameInRowZero) {
  OpenOffscreen(32, 32);
  ASSERT_TRUE(gfx->BeginFrame());
  ASSERT_TRUE(gfx->BeginScene());
  gfx->Clear(zGfxServer2::AllBuffers, 0, 0, 1, 1, 1, 0);
  zGfxServer2::Viewport top;
  // The viewport covers only the top 8 of 32 rows, so the second clear paints just that band red.
  top.width = 32;
  top.height = 8;
  top.farZ = 1;
  gfx->SetViewport(top);
  gfx->Clear(zGfxServer2::ColorBuffer, 1, 0, 0, 1, 1, 0);
  gfx->EndScene();
  gfx->PresentScene();
  gfx->EndFrame();
  const std::string path = ztest::MakeTempDir("shots") + "/top.png";
  ASSERT_TRUE(gfx->SaveScreenshot(path.c_str()));
  int w = 0, h = 0;
  std::vector<float> rgb;
  ASSERT_TRUE(Decode(path, w, h, rgb));
  // rgb[0] is the red channel of pixel (0,0). The second index is the blue channel of pixel
  // (0,31): (31*32)*3+2.
  EXPECT_FLOAT_EQ(1.0f, rgb[0]) << "the first row of the file is red";
  EXPECT_FLOAT_EQ(1.0f, rgb[(size_t(31) * 32) * 3 + 2]) << "the last row is blue";
}

TEST_F(DisplayTest, UnknownOrCapitalExtensionWritesABitmap) {
  OpenOffscreen(16, 16);
  const std::string dir = ztest::MakeTempDir("shots");
  // An uppercase extension, no extension and an unknown one all fall back to BMP.
  for (const char* name : {"/shot.PNG", "/shot", "/shot.raw"}) {
    // The log is emptied so Has sees only this iteration's messages.
    log.text.clear();
    const std::string path = dir + name;
    ASSERT_TRUE(gfx->SaveScreenshot(path.c_str())) << name;
    EXPECT_TRUE(log.Has("zD3D9Server::Screenshot(): Unknown extension -- saving as bitmap.\n")) << name;
    EXPECT_EQ(0, ztest::ReadFile(path).compare(0, 2, "BM")) << name;
  }
}

TEST_F(DisplayTest, FailedSaveLogsAndReturnsFalse) {
  OpenOffscreen(16, 16);
  // The folders do not exist, so the file cannot be opened.
  const std::string path = ztest::MakeTempDir("shots") + "/no/such/folder/shot.png";
  EXPECT_FALSE(gfx->SaveScreenshot(path.c_str()));
  EXPECT_TRUE(log.Has("zD3D9Server::SaveScreenshot(): could not save"));
  EXPECT_FALSE(FileExists(path));
}

// A screenshot the disk has no room for (here: a file size limit of the
// process) keeps the earlier file of that name, leaves no partial file, and
// the script command answers false.
TEST_F(DisplayTest, AScreenshotThatDoesNotFitKeepsTheEarlierFile) {
  OpenOffscreen(64, 48);
  ClearFrame(0.2f, 0.4f, 0.6f);
  const std::string dir = ztest::MakeTempDir("shots");
  const std::string path = dir + "/shot.bmp";
  ASSERT_TRUE(gfx->SaveScreenshot(path.c_str()));
  const std::string earlier = ztest::ReadFile(path);
  // A 64 x 48 bitmap is well over 4096 bytes, so it cannot fit under the 1024-byte limit set
  // below.
  ASSERT_GT(earlier.size(), 4096u);

  struct rlimit saved;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
  // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
  // process.
  void (*savedSignal)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so the saved limits can be put back with setrlimit.
  small.rlim_cur = 1024;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  // A new colour makes a successful save detectably different from the earlier file.
  ClearFrame(0.9f, 0.1f, 0.1f);
  const bool saved1 = gfx->SaveScreenshot(path.c_str());
  ztest::ScriptCmd cmd(gfx, "savescreenshot");
  cmd.S(path.c_str()).Run();
  // The limit and the signal are restored before any check, so a failing check does not leave
  // later steps and tests under the small limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedSignal);

  EXPECT_FALSE(saved1);
  EXPECT_FALSE(cmd.Out()->GetB());
  EXPECT_TRUE(log.Has("zD3D9Server::SaveScreenshot(): could not save"));
  EXPECT_TRUE(earlier == ztest::ReadFile(path)) << "the earlier screenshot is kept as it was";
  // Only shot.bmp remains, so no temporary or partial file is left in the folder.
  EXPECT_EQ(std::vector<std::string>{"shot.bmp"}, ztest::ListDir(dir));
  // With room again the same command replaces the file and answers true.
  ztest::ScriptCmd again(gfx, "savescreenshot");
  again.S(path.c_str()).Run();
  EXPECT_TRUE(again.Out()->GetB());
  EXPECT_TRUE(earlier != ztest::ReadFile(path));
}

TEST(GammaRamp, IdentityAtTheStartValuesAndSafeForAnyGamma) {
  unsigned short ramp[256];
  zD3D9Server::ComputeGammaRamp(1.0f, 0.5f, 0.5f, ramp);
  // i * 257 maps 0..255 onto 0..65535; for example, 255 * 257 = 65535.
  for (int i = 0; i < 256; i++) ASSERT_EQ(i * 257, ramp[i]) << i;

  // A gamma of 0, below 0 or not a number counts as the smallest gamma: no division by zero.
  for (float g : {0.0f, -1.0f, std::nanf("")}) {
    zD3D9Server::ComputeGammaRamp(g, 0.5f, 0.5f, ramp);
    EXPECT_EQ(0, ramp[0]);
    EXPECT_EQ(65535, ramp[255]);
    for (int i = 1; i < 256; i++) ASSERT_LE(ramp[i - 1], ramp[i]) << g << " at " << i;
  }
  // Gamma 2 brightens the middle; extreme brightness clamps to the ends.
  zD3D9Server::ComputeGammaRamp(2.0f, 0.5f, 0.5f, ramp);
  // For gamma 2 the ramp follows a square root: 128/255 ≈ 0.502, its root ≈ 0.7085, times 65535 ≈
  // 46431 after truncation.
  EXPECT_EQ(static_cast<unsigned short>(std::sqrt(128.0 / 255.0) * 65535.0), ramp[128]);
  // A second argument of 3.0 saturates even entry 10 to 65535, and -2.0 takes entry 200 down to 0.
  zD3D9Server::ComputeGammaRamp(1.0f, 3.0f, 0.5f, ramp);
  EXPECT_EQ(65535, ramp[10]);
  zD3D9Server::ComputeGammaRamp(1.0f, -2.0f, 0.5f, ramp);
  EXPECT_EQ(0, ramp[200]);
}

TEST_F(DisplayTest, GammaRampGoesToTheWindowWhenTheDisplayOpensAndIdentityWhenItCloses) {
  MakeServer(true);
  gfx->SetDisplayMode(Mode(32, 32));
  ASSERT_TRUE(gfx->OpenDisplay());
  // 768 entries are three ramps of 256, so index 512 + 128 is entry 128 of the third ramp.
  ASSERT_EQ(768u, fake->gamma.size());
  EXPECT_EQ(128 * 257, fake->gamma[128]) << "the start values give the identity ramp";
  gfx->SetGamma(2.0f);
  gfx->AdjustGamma();
  unsigned short want[256];
  zD3D9Server::ComputeGammaRamp(2.0f, 0.5f, 0.5f, want);
  EXPECT_EQ(want[128], fake->gamma[128]);
  EXPECT_EQ(want[128], fake->gamma[512 + 128]);
  gfx->CloseDisplay();
  // Closing writes i * 256, not i * 257, so entry 128 becomes 32768.
  EXPECT_EQ(128 * 256, fake->gamma[128]) << "closing restores i x 256";
}

// ---- lost devices, on the recording device ----

class LostTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // This fills `table`, which is a reference to `caps`; the provider is set to it next.
    FillDx9Table(this->table);
    zpSetCapsProvider(&this->table);
    // The backend is chosen before MakeServer, so OpenDisplay creates a recording device.
    zpDevice::SetDefaultBackend(zpBackend::Recording);
    this->res = static_cast<CountingResource*>(
        this->rs->NewResource("ztestcountingresource", "textures:a.dds", zResource::Texture));
    this->other = static_cast<CountingResource*>(
        this->rs->NewResource("ztestcountingresource", "sounds:a.wav", zResource::SoundResource));
    // true gives the server the fake window, and through it access to the gamma ramp and the
    // window state.
    MakeServer(true);
    this->gfx->SetDisplayMode(Mode(64, 32));
  }
  void TearDown() override {
    // The server goes first, then both resources are unloaded and released before the kernel
    // closes.
    if (this->gfx) {
      this->gfx->Release();
      this->gfx = nullptr;
    }
    this->res->Unload();
    this->res->Release();
    this->other->Unload();
    this->other->Release();
    ServerTest::TearDown();
  }
  // The cast is valid only while the open device comes from the recording backend.
  zpRecordingDevice* Rec() { return static_cast<zpRecordingDevice*>(this->gfx->GetDevice()); }

  CountingResource* res = nullptr;
  CountingResource* other = nullptr;
};

TEST_F(LostTest, ResetWalksOnLostAndOnRestoredOverTheDeviceResources) {
  ASSERT_TRUE(gfx->OpenDisplay());
  EXPECT_EQ(1, res->loads) << "opening the device loads the device resources";
  EXPECT_EQ(0, other->loads) << "sounds are no device resources";

  // Lost for one frame, then ready to be reset.
  gfx->GetDevice()->SimulateDeviceLoss(1);
  // The argument 1 keeps the device lost for one BeginFrame. The next BeginFrame finds it ready
  // and resets it.
  EXPECT_FALSE(gfx->BeginFrame()) << "a lost device skips the frame";
  EXPECT_FALSE(gfx->InBeginFrame());
  EXPECT_EQ(0, res->losts);

  // The reset walks only device resources, with one OnLost and one OnRestored, and no unload or
  // reload.
  ASSERT_TRUE(gfx->BeginFrame());
  EXPECT_TRUE(log.Has("zD3D9Server: Device reset!\n"));
  EXPECT_EQ(1, res->losts);
  EXPECT_EQ(1, res->restores);
  EXPECT_EQ(zResource::Valid, res->GetState());
  EXPECT_EQ(1, res->loads);
  EXPECT_EQ(0, res->unloads);
  EXPECT_EQ(0, other->losts);
  EXPECT_EQ(1, Rec()->CountCalls("Reset"));
  EXPECT_EQ(Rec()->GetBackBuffer()->GetWidth(), 64);
  ASSERT_TRUE(gfx->BeginScene());
  gfx->EndScene();
  gfx->PresentScene();
  gfx->EndFrame();

  // Closing and opening the display unloads and loads instead.
  gfx->CloseDisplay();
  EXPECT_EQ(1, res->unloads);
  EXPECT_EQ(zResource::Unloaded, res->GetState());
  ASSERT_TRUE(gfx->OpenDisplay());
  EXPECT_EQ(2, res->loads);
  EXPECT_EQ(1, res->losts);
}

TEST_F(LostTest, RecordingDeviceLogsTheCallsOfAFrame) {
  ASSERT_TRUE(gfx->OpenDisplay());
  const std::vector<std::string>& l = Rec()->GetLog();
  ASSERT_FALSE(l.empty());
  // The first call records the mode's size, the back buffer and depth-stencil formats, and a
  // trailing 1.
  EXPECT_EQ("CreateDevice(64,32,X8R8G8B8,D24S8,1)", l[0]);
  // The first frame: one black clear of every buffer, presented.
  const int begin = Rec()->FindCall("BeginScene");
  ASSERT_GE(begin, 0);
  ASSERT_LT(size_t(begin) + 3, l.size());
  // Opening presents one frame cleared with buffer flags 7, opaque black, depth 1 and stencil 0.
  EXPECT_EQ("Clear(7,0xff000000,1,0)", l[size_t(begin) + 1]);
  EXPECT_EQ("EndScene", l[size_t(begin) + 2]);
  EXPECT_EQ("Present", l[size_t(begin) + 3]);

  Rec()->ClearLog();
  ASSERT_TRUE(gfx->BeginFrame());
  ASSERT_TRUE(gfx->BeginScene());
  gfx->Clear(zGfxServer2::ColorBuffer | zGfxServer2::DepthBuffer, 1.0f, 0.5f, 0.0f, 1.0f, 0.5f, 0);
  gfx->EndScene();
  gfx->PresentScene();
  gfx->EndFrame();
  // Red 1, green 0.5, blue 0 pack to 0xffff7f00, because 0.5 * 255 = 127.5 truncates to 0x7f.
  // Colour plus depth gives flags 3.
  const std::vector<std::string> want = {"BeginScene", "Clear(3,0xffff7f00,0.5,0)", "EndScene", "Present"};
  EXPECT_EQ(want, Rec()->GetLog());
  EXPECT_EQ(0xffff7f00u, [&] {
    zpImage img;
    Rec()->ReadBack(Rec()->GetBackBuffer(), img, zpImage::BGRA8);
    return img.GetARGB(63, 31);
  }());
  EXPECT_FALSE(gfx->IsCursorDirty());
}

TEST_F(LostTest, StencilIsClearedOnlyWhenTheFormatHasIt) {
  zpTableCapsProvider t;
  t.caps = table.caps;
  t.Allow(zpUsageDepthStencil, zpResourceType::Surface, zpFormat::D24X8);
  // Only D24X8, which has no stencil bits, is allowed as the depth-stencil format.
  t.AllowMatch(zpFormat::X8R8G8B8, zpFormat::X8R8G8B8, zpFormat::D24X8);
  zpSetCapsProvider(&t);
  // The server from SetUp was built with the old provider, so it is released and made again.
  gfx->Release();
  MakeServer(true);
  gfx->SetDisplayMode(Mode(64, 32));
  ASSERT_TRUE(gfx->OpenDisplay());
  EXPECT_EQ(zpFormat::D24X8, gfx->GetPresentParams().depthStencilFormat);
  Rec()->ClearLog();
  ASSERT_TRUE(gfx->BeginFrame());
  ASSERT_TRUE(gfx->BeginScene());
  // All buffers are asked for, yet the logged flags are 3 with the stencil value 5 still passed
  // through.
  gfx->Clear(zGfxServer2::AllBuffers, 0, 0, 0, 0, 1, 5);
  gfx->EndScene();
  gfx->EndFrame();
  EXPECT_EQ(1, Rec()->CountCalls("Clear"));
  EXPECT_GE(Rec()->FindCall("Clear(3,0x0,1,5)"), 0);
  gfx->Release();
  // Nulling gfx makes TearDown skip its release.
  gfx = nullptr;
}

TEST_F(LostTest, FrameStatisticsArePublished) {
  ASSERT_TRUE(gfx->OpenDisplay());
  ASSERT_TRUE(gfx->BeginFrame());
  gfx->EndFrame();
  // A second frame gives the frame-rate counter an interval to measure.
  ASSERT_TRUE(gfx->BeginFrame());
  gfx->EndFrame();
  zEnv* fps = static_cast<zEnv*>(ks->Lookup("/sys/var/gfxFPS"));
  ASSERT_NE(nullptr, fps);
  EXPECT_GT(fps->GetF(), 0.0f);
  ASSERT_NE(nullptr, ks->Lookup("/sys/var/gfxNumDrawCalls"));
}

TEST_F(LostTest, OpeningAnOpenDisplayIsFatal) {
  ASSERT_TRUE(gfx->OpenDisplay());
  // A second OpenDisplay hits an assertion; the death test matches its banner.
  EXPECT_DEATH(gfx->OpenDisplay(), kAssertBanner);
}

}  // namespace
}  // namespace devtest
