// The console on a real device: the log lines of the kernel's default log
// handler and the prompt line reach the back buffer through the Direct3D 9
// server's text queue (OpenGL, offscreen), inside the console's rows, and
// the rows below the prompt line stay clear.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/gfxkernel.h"
#include "gfx2/zd3d9server.h"
#include "input/zconserver.h"
#include "kernel/zloghandler.h"
#include "platform/zpdevice.h"
#include "util/zlinebuffer.h"
#include "util/zwraptext.h"

Z_DECLARE_MODULE(zconserver);

namespace contest {
namespace {

// A display of 15 font heights: 11 log rows, each row exactly 16 pixels.
const int kWidth = 320;
const int kHeight = 240;
// The clear colour (dark blue) and the console's text colour, as RGB.
const uint32_t kClearRGB = 0x000040;
const uint32_t kTextRGB = 0xffaf6d;

class ConsolePixelsTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  ConsolePixelsTest()
      : GfxKernel({"zshader2", "zd3d9shader", "zmesh2", "zd3d9mesh", "zfont2", "zd3d9font", "zinstancestream"}) {}

  void SetUp() override {
    // The kernel's own default log handler is current: its line buffer is what the console shows.
    this->ks->SetLogHandler(nullptr);
    ASSERT_EQ(this->ks->GetDefaultLogHandler(), this->ks->GetLogHandler());
    Z_ADD_MODULE(this->ks, zconserver);
    this->Open(zpBackend::GL, kWidth, kHeight);
    ASSERT_FALSE(this->HasFatalFailure());
    this->con = dynamic_cast<zConServer*>(this->ks->New("zconserver", "/sys/servers/console"));
    ASSERT_NE(nullptr, this->con);
  }

  void TearDown() override {
    if (this->con) this->con->Release();
    this->Close();
  }

  // One frame: clear, the console, the text queue; the back buffer read after the scene.
  zpImage DrawFrame() {
    zpImage img;
    EXPECT_TRUE(this->gfx->BeginFrame());
    EXPECT_TRUE(this->gfx->BeginScene());
    this->gfx->Clear(zGfxServer2::AllBuffers, 0.0f, 0.0f, 0.25f, 1.0f, 1.0f, 0);
    this->con->Render();
    this->gfx->DrawTextBuffer();
    this->gfx->EndScene();
    zpDevice* dev = this->gfx->GetDevice();
    EXPECT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
    this->gfx->PresentScene();
    this->gfx->EndFrame();
    EXPECT_EQ(kWidth, img.width);
    EXPECT_EQ(kHeight, img.height);
    return img;
  }

  // True when the pixel has the colour's red, green and blue (within 8 steps).
  static bool Is(const zpImage& img, int x, int y, uint32_t rgb) {
    const uint32_t p = img.GetARGB(x, y);
    for (int shift : {0, 8, 16}) {
      const int a = int((p >> shift) & 0xff), b = int((rgb >> shift) & 0xff);
      if (std::abs(a - b) > 8) return false;
    }
    return true;
  }

  // Pixels in rows [y0, y1) that are not the clear colour, and those of the text colour.
  static void Count(const zpImage& img, int y0, int y1, int* notClear, int* text) {
    *notClear = 0;
    *text = 0;
    for (int y = y0; y < y1; y++) {
      for (int x = 0; x < img.width; x++) {
        if (!Is(img, x, y, kClearRGB)) (*notClear)++;
        if (Is(img, x, y, kTextRGB)) (*text)++;
      }
    }
  }

  zConServer* con = nullptr;
};

TEST_F(ConsolePixelsTest, LogLinesAndPromptAreDrawnInTheConsoleRowsOnly) {
  z_printf("console pixel line one: WWWW\n");
  z_printf("console pixel line two: MMMM\n");
  z_printf("console pixel line three: HHHH\n");

  // Closed: the frame keeps the clear colour everywhere.
  {
    const zpImage img = DrawFrame();
    ASSERT_EQ(kHeight, img.height);
    int notClear = 0, text = 0;
    Count(img, 0, kHeight, &notClear, &text);
    EXPECT_EQ(0, notClear) << "a closed console draws nothing";
  }

  con->Open();
  const zpImage img = DrawFrame();
  ASSERT_EQ(kHeight, img.height);

  // The console shows min(rows, rows + 1) log rows and then the prompt line, one font height each. The rows
  // are the log's lines whole, wrapped at their spaces to the display's width (the device's start-up lines are
  // wider than this display).
  zLineBuffer* lb = ks->GetDefaultLogHandler()->GetLineBuffer();
  ASSERT_NE(nullptr, lb);
  std::vector<std::string> whole;
  lb->GetWholeLines(whole, zConServer::MaxLogLines);
  const auto measure = [this](const std::string& s) { return this->gfx->GetQueuedTextExtent(s.c_str()).x; };
  int numLines = 0;
  bool wrapped = false;
  for (const std::string& line : whole) {
    const size_t pieces = zWrapText(line, 1.0f - 2.0f / float(kWidth), measure).size();
    numLines += int(pieces);
    wrapped = wrapped || pieces > 1;
  }
  ASSERT_GE(numLines, 3);
  EXPECT_TRUE(wrapped) << "a log line wider than the display";
  const int fh = zConServer::FontHeight;
  const int rows = kHeight / fh - 4;
  const int shown = numLines < rows + 1 ? numLines : rows + 1;
  const int promptTop = shown * fh;

  int notClear = 0, text = 0;
  // The first log line: text in the console's colour in the top row.
  Count(img, 0, fh, &notClear, &text);
  EXPECT_GT(notClear, 20);
  EXPECT_GT(text, 5);
  // The newest log line (the last one printed) right above the prompt line.
  Count(img, promptTop - fh, promptTop, &notClear, &text);
  EXPECT_GT(notClear, 20);
  EXPECT_GT(text, 5);
  // The prompt line: the cursor bar on an empty line.
  Count(img, promptTop, promptTop + fh, &notClear, &text);
  EXPECT_GT(notClear, 0);
  // Below the prompt line (and its one-pixel shadow) nothing is drawn; at
  // least the last two font heights of the display always stay clear.
  const int clearFrom = promptTop + fh + 2;
  ASSERT_LE(clearFrom, kHeight - 2 * fh + 2);
  Count(img, clearFrom, kHeight, &notClear, &text);
  EXPECT_EQ(0, notClear);
  EXPECT_TRUE(Is(img, kWidth - 1, kHeight - 1, kClearRGB));
  // No row runs past the display's right edge: the last column stays clear.
  for (int y = 0; y < kHeight; y++) EXPECT_TRUE(Is(img, kWidth - 1, y, kClearRGB)) << "row " << y;
}

}  // namespace
}  // namespace contest
