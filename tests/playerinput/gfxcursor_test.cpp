// The graphics server's cursor position calls, and the input server's posted
// motion and wheel: through the window backend while a window is open (the
// recording window notes the warp and hands out what was posted), nothing
// and false without one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gfxkernel.h"
#include "input/zinputserver.h"
#include "kernel/zclass.h"
#include "platform/zpwindow_fake.h"

Z_DECLARE_MODULE(zinputserver);

namespace inputtest {
namespace {

TEST(GfxCursorTest, ReadAndWarpThroughTheWindowBackend) {
  ztest::GfxKernel k;
  zD3D9Server* gfx = k.NewServer(zpBackend::Recording);
  ASSERT_NE(nullptr, gfx);
  auto* window = dynamic_cast<zpFakeWindow*>(gfx->GetWindowHandler().GetWindowBackend());
  ASSERT_NE(nullptr, window);
  window->cursorX = 3;
  window->cursorY = 4;

  // No window yet: nothing is asked of the backend.
  int x = -1;
  int y = -1;
  EXPECT_FALSE(gfx->GetCursorPosition(x, y));
  EXPECT_EQ(0, x);
  EXPECT_EQ(0, y);
  gfx->SetCursorPosition(9, 9);
  EXPECT_EQ(0, window->CountCalls("WarpCursor 9,9"));

  gfx->SetDisplayMode(zDisplayMode2("cursor", zDisplayMode2::Windowed, 0, 0, 64, 48, false, true, "Icon"));
  ASSERT_TRUE(gfx->OpenDisplay()) << k.log.text;
  EXPECT_TRUE(gfx->GetCursorPosition(x, y));
  EXPECT_EQ(3, x);
  EXPECT_EQ(4, y);
  gfx->SetCursorPosition(20, 30);
  EXPECT_TRUE(window->Called("WarpCursor 20,30"));
  EXPECT_TRUE(gfx->GetCursorPosition(x, y));
  EXPECT_EQ(20, x);
  EXPECT_EQ(30, y);

  // The pointer outside the 64 x 48 client area (on the desktop beside the window) reads as the area's centre; its
  // last pixels are inside.
  const struct {
    int x, y, wantX, wantY;
  } outside[] = {{-1, 10, 32, 24}, {10, -1, 32, 24}, {64, 10, 32, 24}, {10, 48, 32, 24},
                 {1100, 900, 32, 24}, {63, 47, 63, 47}, {0, 0, 0, 0}};
  for (const auto& c : outside) {
    window->cursorX = c.x;
    window->cursorY = c.y;
    EXPECT_TRUE(gfx->GetCursorPosition(x, y));
    EXPECT_EQ(c.wantX, x) << c.x << "," << c.y;
    EXPECT_EQ(c.wantY, y) << c.x << "," << c.y;
  }

  // A held position outside the client area (the window made smaller since) puts the pointer at the area's centre,
  // never beside the window; the last pixels are inside.
  const struct {
    int x, y;
    const char* want;
  } warps[] = {{320, 240, "WarpCursor 32,24"}, {64, 10, "WarpCursor 32,24"}, {10, 48, "WarpCursor 32,24"},
               {-1, 10, "WarpCursor 32,24"}, {10, -1, "WarpCursor 32,24"}, {63, 47, "WarpCursor 63,47"},
               {0, 0, "WarpCursor 0,0"}};
  for (const auto& c : warps) {
    window->calls.clear();
    gfx->SetCursorPosition(c.x, c.y);
    EXPECT_EQ(std::vector<std::string>{c.want}, window->calls) << c.x << "," << c.y;
  }

  // A window system that cannot tell the position.
  window->cursorPosOk = false;
  EXPECT_FALSE(gfx->GetCursorPosition(x, y));
  gfx->CloseDisplay();
}

TEST(GfxCursorTest, TheBaseServerHasNoCursor) {
  ztest::GfxKernel k;
  auto* base = dynamic_cast<zGfxServer2*>(k.ks->New("zgfxserver2", "/sys/servers/plain"));
  ASSERT_NE(nullptr, base);
  int x = 5;
  int y = 5;
  EXPECT_FALSE(base->GetCursorPosition(x, y));
  EXPECT_EQ(0, x);
  EXPECT_EQ(0, y);
  base->SetCursorPosition(1, 1);
  base->Release();
}

// The input server's posted mouse motion and wheel go onto the display window's queue: the recording window
// hands them out at its next pump, motion with its pixels, the cursor at the window's centre moved by them.
TEST(GfxCursorTest, PostedMotionAndWheelGoOntoTheDisplayWindowsQueue) {
  ztest::GfxKernel k;
  Z_ADD_MODULE(k.ks, zinputserver);
  zD3D9Server* gfx = k.NewServer(zpBackend::Recording);
  ASSERT_NE(nullptr, gfx);
  auto* window = dynamic_cast<zpFakeWindow*>(gfx->GetWindowHandler().GetWindowBackend());
  ASSERT_NE(nullptr, window);
  auto* input = dynamic_cast<zInputServer*>(k.ks->New("zinputserver", "/sys/servers/input"));
  ASSERT_NE(nullptr, input);
  EXPECT_FALSE(input->PostMotion(5, 0)) << "no window yet";
  gfx->SetDisplayMode(zDisplayMode2("post", zDisplayMode2::Windowed, 0, 0, 64, 48, false, true, "Icon"));
  ASSERT_TRUE(gfx->OpenDisplay()) << k.log.text;
  std::vector<zpWindowEvent> pumped;
  window->Pump(pumped);
  pumped.clear();
  EXPECT_TRUE(input->PostMotion(10, -4));
  EXPECT_TRUE(input->PostWheel(-2));
  EXPECT_FALSE(input->PostWheel(0)) << "no notch, nothing posted";
  window->Pump(pumped);
  ASSERT_EQ(2u, pumped.size());
  EXPECT_EQ(zpEvent_MouseMove, pumped[0].type);
  EXPECT_EQ(10, pumped[0].dx);
  EXPECT_EQ(-4, pumped[0].dy);
  EXPECT_EQ(42, pumped[0].x);
  EXPECT_EQ(20, pumped[0].y);
  EXPECT_EQ(zpEvent_Wheel, pumped[1].type);
  EXPECT_EQ(-2, pumped[1].dy);
  gfx->CloseDisplay();
  input->Release();
}

}  // namespace
}  // namespace inputtest
