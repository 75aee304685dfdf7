// The GUI drawn for real on OpenGL offscreen with the default skin the build
// makes. Tests derive from GuiPixelsTestBase, draw a frame with Frame() and
// compare pixels with the skin table's brush colours:
//
//   zpImage img = Frame([&] { gui->Render(); });
//   ExpectPixel(img, vector2(0.5f, 0.5f), Over(Fill("button_n"), window, a), "button");
#ifndef Z_TESTS_GUI_PIXELS_FIXTURE_H
#define Z_TESTS_GUI_PIXELS_FIXTURE_H

#include <cstdint>
#include <functional>

#include "common/testenv.h"
#include "gui_fixture.h"
#include "platform/zpimage.h"
#include "tools/zguiskin_table.h"

namespace guitest {

inline constexpr int kPixelsWidth = 640;
inline constexpr int kPixelsHeight = 480;

struct Rgb {
  float r, g, b;
};

// The fill colour of a skin brush, 0..255.
inline Rgb Fill(const char* brush) {
  const int i = zguiskin::Find(brush);
  EXPECT_GE(i, 0) << brush;
  if (i < 0) return {0, 0, 0};
  const zguiskin::Brush& b = zguiskin::kBrushes[i];
  return {float(b.r), float(b.g), float(b.b)};
}

// `src` blended over `dst` with alpha `a`.
inline Rgb Over(const Rgb& src, const Rgb& dst, float a) {
  return {src.r * a + dst.r * (1 - a), src.g * a + dst.g * (1 - a), src.b * a + dst.b * (1 - a)};
}

class GuiPixelsTestBase : public GuiTest {
 protected:
  GuiPixelsTestBase() { openRecording = false; }
  // Opens the GUI on the OpenGL device with a root window "Root".
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    OpenGui(zpBackend::GL, kPixelsWidth, kPixelsHeight);
    ASSERT_FALSE(HasFatalFailure());
    root = static_cast<zGuiWindow*>(NewChild(ks->Lookup("/gui"), "zguiwindow", "Root"));
    gui->SetRootWindow("Root");
  }
  // One frame through `draw` (in a cleared scene when `scene`), the back buffer read before it is shown.
  zpImage Frame(const std::function<void()>& draw, bool scene = true) {
    zpImage img;
    EXPECT_TRUE(gfx->BeginFrame());
    if (scene) {
      EXPECT_TRUE(gfx->BeginScene());
      gfx->Clear(zGfxServer2::AllBuffers, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
    }
    draw();
    if (scene) gfx->EndScene();
    zpDevice* dev = gfx->GetDevice();
    EXPECT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
    gfx->PresentScene();
    gfx->EndFrame();
    return img;
  }
  // One frame of the GUI alone.
  zpImage Frame() {
    return Frame([this] { gui->Render(); });
  }
  // Keeps `img` as the PNG file `name` for a person to look at, in a folder of the test program's temporary folder
  // (which stays when ZOLVAN_KEEP_TEST_DIRS is set), never in the folder the tests run from.
  static void KeepPicture(const zpImage& img, const char* name) {
    static const std::string dir = ztest::MakeTempDir("pictures");
    const std::string path = dir + "/" + name;
    std::string err;
    EXPECT_TRUE(zpSaveImage(path.c_str(), zpImageFileFormat::PNG, img, false, &err)) << path << ": " << err;
  }
  // Expects the pixel at screen point p to have the colour (within 6 steps).
  static void ExpectPixel(const zpImage& img, const vector2& p, const Rgb& want, const char* what) {
    const int x = int(p.x * float(kPixelsWidth)), y = int(p.y * float(kPixelsHeight));
    const uint32_t argb = img.GetARGB(x, y);
    const int r = int((argb >> 16) & 0xff), g = int((argb >> 8) & 0xff), b = int(argb & 0xff);
    EXPECT_NEAR(want.r, r, 6.0) << what << " at " << x << "," << y;
    EXPECT_NEAR(want.g, g, 6.0) << what << " at " << x << "," << y;
    EXPECT_NEAR(want.b, b, 6.0) << what << " at " << x << "," << y;
  }

  zGuiWindow* root = nullptr;
};

}  // namespace guitest

#endif
