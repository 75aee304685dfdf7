// The graphics server's cursor position calls and its window input: through
// the window backend while a window is open (the recording window notes the
// warp and the pushed input), nothing and false without one.
#include <gtest/gtest.h>

#include <vector>

#include "common/gfxkernel.h"
#include "platform/zpwindow_fake.h"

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
  zpWindowEvent e;
  e.type = zpEvent_KeyDown;
  e.key = zpKey_Space;
  EXPECT_FALSE(base->PushWindowInput(e));
  base->Release();
}

TEST(GfxCursorTest, PushedWindowInputGoesToTheOpenWindowAndOutOfTheNextPump) {
  ztest::GfxKernel k;
  zD3D9Server* gfx = k.NewServer(zpBackend::Recording);
  ASSERT_NE(nullptr, gfx);
  auto* window = dynamic_cast<zpFakeWindow*>(gfx->GetWindowHandler().GetWindowBackend());
  ASSERT_NE(nullptr, window);
  zpWindowEvent e;
  e.type = zpEvent_Wheel;
  e.dy = 1;
  EXPECT_FALSE(gfx->PushWindowInput(e)) << "no window yet";
  EXPECT_EQ(0, window->CountCalls("PushInput 8 key=0 button=0 0,0 0,1"));
  gfx->SetDisplayMode(zDisplayMode2("push", zDisplayMode2::Windowed, 0, 0, 64, 48, false, true, "Icon"));
  ASSERT_TRUE(gfx->OpenDisplay()) << k.log.text;
  EXPECT_TRUE(gfx->PushWindowInput(e));
  EXPECT_TRUE(window->Called("PushInput 8 key=0 button=0 0,0 0,1"));
  std::vector<zpWindowEvent> pumped;
  window->Pump(pumped);
  ASSERT_EQ(1u, pumped.size());
  EXPECT_EQ(zpEvent_Wheel, pumped[0].type);
  EXPECT_EQ(1, pumped[0].dy);
  gfx->CloseDisplay();
}

}  // namespace
}  // namespace inputtest
