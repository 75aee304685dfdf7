// The window handler over the recording backend: the window procedure's
// translation of pumped events into input events, the Alt+Enter
// accelerator, close requests, focus and minimize, the pump's skip flag,
// and the window's life (open, style, placement, minimize, close).
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <algorithm>
#include <string>

#include "kernel/zenv.h"
#include "window_fixture.h"

namespace {

// A handler whose hooks count their calls.
class CountingHandler : public zWin32WindowHandler {
 public:
  explicit CountingHandler(zpFakeWindow* fake) : zWin32WindowHandler(fake) {}
  bool OnSetCursor() override {
    setCursorCalls++;
    return setCursorResult;
  }
  bool OnMouseMove() override {
    mouseMoveCalls++;
    return false;
  }
  void OnPaint() override { paintCalls++; }
  void OnToggleFullscreen() override { toggleCalls++; }
  bool OnCloseRequested() override {
    closeCalls++;
    return closeResult;
  }
  int setCursorCalls = 0;
  bool setCursorResult = false;
  int mouseMoveCalls = 0;
  int paintCalls = 0;
  int toggleCalls = 0;
  int closeCalls = 0;
  bool closeResult = true;
};

zDisplayMode2 Mode(zDisplayMode2::Type type, int x = 0, int y = 0, int w = 640, int h = 480) {
  return zDisplayMode2("Window Test", type, (unsigned short)x, (unsigned short)y, (unsigned short)w,
                       (unsigned short)h, true, false, nullptr);
}

zpWindowEvent Char(int code) {
  zpWindowEvent e;
  e.type = zpEvent_Char;
  e.code = code;
  return e;
}

// A kernel, the recording input server and an open 640 x 480 window on the recording backend.
class WindowProcTest : public WindowKernelTest {
 protected:
  void SetUp() override {
    WindowKernelTest::SetUp();
    sink = NewSink();
    ASSERT_NE(nullptr, sink);
    fake = new zpFakeWindow;
    handler = new CountingHandler(fake);
    handler->SetDisplayMode(Mode(zDisplayMode2::Windowed));
    ASSERT_TRUE(handler->OpenWindow());
    handler->AdjustWindowForChange();
    handler->RestoreWindow();
    fake->ClearCalls();
  }
  void TearDown() override {
    if (handler->IsWindowOpen()) handler->CloseWindow();
    delete handler;
    WindowKernelTest::TearDown();
  }
  // Injects one event and runs one frame of the pump; returns the pump's result.
  bool Feed(const zpWindowEvent& e) {
    fake->Inject(e);
    return handler->Trigger();
  }

  zTestInputSink* sink = nullptr;
  zpFakeWindow* fake = nullptr;
  CountingHandler* handler = nullptr;
};

struct ProcCase {
  const char* what;
  zpWindowEvent in;
  bool produces;
  zWindowInputEvent out;
};

zWindowInputEvent Key(int type, int code) {
  zWindowInputEvent e;
  e.type = type;
  e.deviceId = zWindowInputEvent::Keyboard0;
  e.axis = code;
  return e;
}

zWindowInputEvent Mouse(int type, int button, int x, int y) {
  zWindowInputEvent e;
  e.type = type;
  e.deviceId = zWindowInputEvent::Mouse0;
  e.axis = button;
  e.absX = x;
  e.absY = y;
  e.relX = (float)x / 640.0f;
  e.relY = (float)y / 480.0f;
  return e;
}

TEST_F(WindowProcTest, PumpedEventsBecomeInputEvents) {
  zpWindowEvent joy;
  joy.type = zpEvent_JoyAxis;
  joy.value = 1000;
  zpWindowEvent wheel;
  wheel.type = zpEvent_Wheel;
  wheel.dy = -1;
  const ProcCase cases[] = {
      {"key down A", zpFakeWindow::Key(zpEvent_KeyDown, 'A'), true, Key(1, 39)},
      {"key up esc", zpFakeWindow::Key(zpEvent_KeyUp, zpKey_Escape), true, Key(2, 12)},
      {"key down 0", zpFakeWindow::Key(zpEvent_KeyDown, '0'), true, Key(1, 38)},
      {"key without code", zpFakeWindow::Key(zpEvent_KeyDown, zpKey_Clear), true, Key(1, 0)},
      {"Alt itself", zpFakeWindow::Key(zpEvent_KeyDown, zpKey_Menu, zpMod_Alt), true, Key(1, 9)},
      {"Alt+F4 is a key", zpFakeWindow::Key(zpEvent_KeyDown, zpKey_F1 + 3, zpMod_Alt), true, Key(1, 87)},
      {"return", zpFakeWindow::Key(zpEvent_KeyDown, zpKey_Return), true, Key(1, 6)},
      {"ctrl+alt+return", zpFakeWindow::Key(zpEvent_KeyDown, zpKey_Return, zpMod_Alt | zpMod_Ctrl), true,
       Key(1, 6)},
      {"alt+return up", zpFakeWindow::Key(zpEvent_KeyUp, zpKey_Return, zpMod_Alt), true, Key(2, 6)},
      {"repeat", zpFakeWindow::Key(zpEvent_KeyDown, 'W', 0, true), true, Key(1, 61)},
      {"char A", Char('A'), true, Key(3, 'A')},
      {"char space", Char(32), true, Key(3, 32)},
      {"char e acute", Char(0xE9), true, Key(3, 0xE9)},
      {"char below 32", Char(31), false, {}},
      {"char beyond 8 bits", Char(0x20AC), false, {}},
      {"move right edge", zpFakeWindow::Mouse(zpEvent_MouseMove, 639, 0), true, Mouse(4, 0, 639, 0)},
      {"move outside", zpFakeWindow::Mouse(zpEvent_MouseMove, -5, 500), true, Mouse(4, 0, -5, 500)},
      {"left down", zpFakeWindow::Mouse(zpEvent_ButtonDown, 10, 20, 0), true, Mouse(6, 0, 10, 20)},
      {"right up", zpFakeWindow::Mouse(zpEvent_ButtonUp, 30, 40, 1), true, Mouse(7, 1, 30, 40)},
      {"middle down", zpFakeWindow::Mouse(zpEvent_ButtonDown, 320, 240, 2), true, Mouse(6, 2, 320, 240)},
      {"double click", zpFakeWindow::Mouse(zpEvent_DoubleClick, 1, 2, 0), true, Mouse(8, 0, 1, 2)},
      {"extra button", zpFakeWindow::Mouse(zpEvent_ButtonDown, 1, 2, 3), false, {}},
      {"wheel", wheel, false, {}},
      {"joystick", joy, false, {}},
      {"resize", zpFakeWindow::Plain(zpEvent_Resized), false, {}},
  };
  for (const ProcCase& c : cases) {
    SCOPED_TRACE(c.what);
    sink->events.clear();
    sink->raw.clear();
    EXPECT_TRUE(Feed(c.in));
    // The input server sees every pumped event as it came.
    ASSERT_EQ(1u, sink->raw.size());
    EXPECT_EQ(c.in.type, sink->raw[0].type);
    if (!c.produces) {
      EXPECT_TRUE(sink->events.empty());
      continue;
    }
    ASSERT_EQ(1u, sink->events.size());
    const zWindowInputEvent& got = sink->events[0];
    EXPECT_EQ(c.out.type, got.type);
    EXPECT_EQ(c.out.deviceId, got.deviceId);
    EXPECT_EQ(c.out.axis, got.axis);
    EXPECT_EQ(c.out.absX, got.absX);
    EXPECT_EQ(c.out.absY, got.absY);
    EXPECT_FLOAT_EQ(c.out.relX, got.relX);
    EXPECT_FLOAT_EQ(c.out.relY, got.relY);
  }
  EXPECT_EQ(0, handler->toggleCalls);
  EXPECT_TRUE(sink->focus.empty());
}

// The user resized the 640 x 480 window: the picture (640 x 480) is stretched over the new client area, so a
// mouse position is read as the picture pixel shown under it, and relative to the picture, not to the display
// mode's size taken as window pixels.
TEST_F(WindowProcTest, AfterTheUserResizedTheWindowTheMouseIsReadInTheStretchedPicture) {
  struct Case {
    int w, h;            // the window's new client size
    int x, y;            // where the mouse is, in window pixels
    int absX, absY;      // the picture pixel under it
    float relX, relY;    // its place across the picture
  };
  const Case cases[] = {
      // The player's 960 x 720: the drawn checker icon at (343, 691) is picture pixel (228, 460).
      {960, 720, 343, 691, 228, 460, 343.0f / 960.0f, 691.0f / 720.0f},
      {960, 720, 0, 0, 0, 0, 0.0f, 0.0f},
      {960, 720, 959, 719, 639, 479, 959.0f / 960.0f, 719.0f / 720.0f},
      // Stretched unevenly.
      {1000, 700, 381, 16, 243, 10, 381.0f / 1000.0f, 16.0f / 700.0f},
      {1000, 700, 500, 350, 320, 240, 0.5f, 0.5f},
      // Smaller than the picture; outside the window (a captured mouse) stays outside the picture.
      {320, 240, 160, 120, 320, 240, 0.5f, 0.5f},
      {320, 240, -4, 300, -8, 600, -4.0f / 320.0f, 300.0f / 240.0f},
      // Back at the display mode's size, every pixel is its own.
      {640, 480, 639, 1, 639, 1, 639.0f / 640.0f, 1.0f / 480.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.x) + "," +
                 std::to_string(c.y));
    fake->Resize(c.w, c.h);
    sink->events.clear();
    fake->Inject(zpFakeWindow::Mouse(zpEvent_MouseMove, c.x, c.y));
    fake->Inject(zpFakeWindow::Mouse(zpEvent_ButtonDown, c.x, c.y, 0));
    EXPECT_TRUE(handler->Trigger());
    ASSERT_EQ(2u, sink->events.size());
    for (const zWindowInputEvent& got : sink->events) {
      EXPECT_EQ(c.absX, got.absX);
      EXPECT_EQ(c.absY, got.absY);
      EXPECT_FLOAT_EQ(c.relX, got.relX);
      EXPECT_FLOAT_EQ(c.relY, got.relY);
    }
  }
  // The display mode keeps its size: the picture is not made anew for the window.
  EXPECT_EQ(640, handler->GetDisplayMode().GetWidth());
  EXPECT_EQ(480, handler->GetDisplayMode().GetHeight());
}

// A relative picture position goes to the window pixel that shows it (the way scripts and tests post clicks),
// and that pixel is read back as the same place of the picture.
TEST_F(WindowProcTest, APicturePositionIsPostedAtTheWindowPixelThatShowsIt) {
  struct Case {
    int w, h;
    float relX, relY;
    int x, y;  // the window pixel
  };
  const Case cases[] = {
      {640, 480, 0.5f, 0.25f, 320, 120},
      {960, 720, 0.5f, 0.25f, 480, 180},
      {1000, 700, 0.125f, 0.75f, 125, 525},
      // Clamped to the picture, and so to the window.
      {960, 720, 1.0f, -2.0f, 959, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    fake->Resize(c.w, c.h);
    int x = -1, y = -1;
    handler->PictureToClient(c.relX, c.relY, x, y);
    EXPECT_EQ(c.x, x);
    EXPECT_EQ(c.y, y);
    sink->events.clear();
    fake->Inject(zpFakeWindow::Mouse(zpEvent_MouseMove, x, y));
    EXPECT_TRUE(handler->Trigger());
    ASSERT_EQ(1u, sink->events.size());
    EXPECT_NEAR(std::clamp(c.relX, 0.0f, 1.0f), sink->events[0].relX, 1.0f / float(c.w));
    EXPECT_NEAR(std::clamp(c.relY, 0.0f, 1.0f), sink->events[0].relY, 1.0f / float(c.h));
  }
}

TEST_F(WindowProcTest, AltEnterTogglesOnceAndProducesNoKeyEvent) {
  EXPECT_TRUE(Feed(zpFakeWindow::Key(zpEvent_KeyDown, zpKey_Return, zpMod_Alt)));
  EXPECT_EQ(1, handler->toggleCalls);
  // Held down: the auto-repeat is taken by the accelerator without toggling again.
  EXPECT_TRUE(Feed(zpFakeWindow::Key(zpEvent_KeyDown, zpKey_Return, zpMod_Alt, true)));
  EXPECT_EQ(1, handler->toggleCalls);
  EXPECT_TRUE(sink->events.empty());
  // Shift+Alt+Enter is no accelerator.
  EXPECT_TRUE(Feed(zpFakeWindow::Key(zpEvent_KeyDown, zpKey_Return, zpMod_Alt | zpMod_Shift)));
  EXPECT_EQ(1, handler->toggleCalls);
  ASSERT_EQ(1u, sink->events.size());
  EXPECT_EQ(6, sink->events[0].axis);
  // Once the window is closed the accelerator is gone with it.
  handler->CloseWindow();
  handler->WindowProc(zpFakeWindow::Key(zpEvent_KeyDown, zpKey_Return, zpMod_Alt));
  EXPECT_EQ(1, handler->toggleCalls);
}

TEST_F(WindowProcTest, ButtonsCaptureTheMouseOnlyWhenTheServerTookTheEvent) {
  Feed(zpFakeWindow::Mouse(zpEvent_ButtonDown, 5, 5, 0));
  EXPECT_TRUE(fake->captured);
  Feed(zpFakeWindow::Mouse(zpEvent_ButtonUp, 5, 5, 0));
  EXPECT_FALSE(fake->captured);
  sink->refuseEvents = true;
  fake->ClearCalls();
  Feed(zpFakeWindow::Mouse(zpEvent_ButtonDown, 5, 5, 0));
  EXPECT_FALSE(fake->Called("CaptureMouse 1"));
  // A top-level window does not take the focus on a click.
  EXPECT_FALSE(fake->Called("Focus"));
}

TEST_F(WindowProcTest, FocusAndMinimizeReachTheInputServer) {
  Feed(zpFakeWindow::Plain(zpEvent_FocusLost));
  Feed(zpFakeWindow::Plain(zpEvent_FocusGained));
  EXPECT_EQ((std::vector<bool>{false, true}), sink->focus);
  EXPECT_EQ(2, fake->CountCalls("CaptureMouse 0"));

  sink->focus.clear();
  EXPECT_FALSE(handler->IsWindowMinimized());
  Feed(zpFakeWindow::Plain(zpEvent_Minimized));
  EXPECT_TRUE(handler->IsWindowMinimized());
  Feed(zpFakeWindow::Plain(zpEvent_Restored));
  EXPECT_FALSE(handler->IsWindowMinimized());
  EXPECT_EQ((std::vector<bool>{false, true}), sink->focus);
}

TEST_F(WindowProcTest, CloseRequestEndsThePumpForGood) {
  handler->closeResult = false;
  EXPECT_TRUE(Feed(zpFakeWindow::Plain(zpEvent_Close)));
  EXPECT_EQ(1, handler->closeCalls);
  handler->closeResult = true;
  EXPECT_FALSE(Feed(zpFakeWindow::Plain(zpEvent_Close)));
  EXPECT_TRUE(handler->IsQuitRequested());
  // The window itself stays until CloseWindow, and the quit is never taken back.
  EXPECT_TRUE(handler->IsWindowOpen());
  EXPECT_FALSE(fake->Called("Close"));
  EXPECT_FALSE(handler->Trigger());
  EXPECT_FALSE(handler->Trigger());
}

TEST_F(WindowProcTest, SkippedPumpLeavesEventsQueued) {
  handler->SetSkipMsgLoop(true);
  fake->Inject(zpFakeWindow::Plain(zpEvent_Close));
  fake->Inject(zpFakeWindow::Key(zpEvent_KeyDown, 'A'));
  EXPECT_TRUE(handler->Trigger());
  EXPECT_TRUE(handler->Trigger());
  EXPECT_EQ(0, handler->closeCalls);
  EXPECT_TRUE(sink->raw.empty());
  handler->SetSkipMsgLoop(false);
  EXPECT_FALSE(handler->Trigger());
  EXPECT_EQ(1u, sink->events.size());
}

TEST_F(WindowProcTest, CursorPaintAndMouseHooks) {
  Feed(zpFakeWindow::Mouse(zpEvent_MouseMove, 1, 1));
  Feed(zpFakeWindow::Mouse(zpEvent_MouseMove, 2, 2));
  Feed(zpFakeWindow::Plain(zpEvent_MouseEnter));
  EXPECT_EQ(3, handler->setCursorCalls);
  EXPECT_EQ(2, handler->mouseMoveCalls);
  // The hook declined: the system arrow is shown, and the backend is told only once.
  EXPECT_EQ(1, fake->CountCalls("SetCursorMode 0"));
  handler->setCursorResult = true;
  fake->ClearCalls();
  Feed(zpFakeWindow::Mouse(zpEvent_MouseMove, 3, 3));
  EXPECT_TRUE(fake->calls.empty());

  Feed(zpFakeWindow::Plain(zpEvent_Exposed));
  EXPECT_EQ(1, handler->paintCalls);
}

TEST_F(WindowKernelTest, WithoutAnInputServerTheWindowStillWorks) {
  // Another kind of object at the input server's path takes no window input either.
  ASSERT_NE(nullptr, ks->New("zroot", "/sys/servers/input"));
  zpFakeWindow* fake = new zpFakeWindow;
  CountingHandler handler(fake);
  handler.SetDisplayMode(Mode(zDisplayMode2::Windowed));
  ASSERT_TRUE(handler.OpenWindow());
  EXPECT_EQ(nullptr, handler.GetInputSink());
  fake->Inject(zpFakeWindow::Key(zpEvent_KeyDown, 'A'));
  fake->Inject(zpFakeWindow::Mouse(zpEvent_MouseMove, 4, 4));
  fake->Inject(zpFakeWindow::Mouse(zpEvent_ButtonDown, 4, 4, 0));
  fake->Inject(zpFakeWindow::Plain(zpEvent_Minimized));
  EXPECT_TRUE(handler.Trigger());
  // Without an input server there is no mouse-move hook and no capture.
  EXPECT_EQ(0, handler.mouseMoveCalls);
  EXPECT_FALSE(fake->Called("CaptureMouse 1"));
  EXPECT_TRUE(handler.IsWindowMinimized());
  fake->Inject(zpFakeWindow::Plain(zpEvent_Close));
  EXPECT_FALSE(handler.Trigger());
  handler.CloseWindow();
}

// ---- the window's life ----

class WindowLifeTest : public WindowKernelTest {
 protected:
  int EnvHwnd() {
    zEnv* env = dynamic_cast<zEnv*>(ks->Lookup("/sys/env/hwnd"));
    return (env && env->GetType() == zArg::Int) ? env->GetI() : 0;
  }
};

TEST_F(WindowLifeTest, OpenPublishesTheWindowIdAndStartsMinimized) {
  zpFakeWindow* fake = new zpFakeWindow;
  zWin32WindowHandler handler(fake);
  handler.SetDisplayMode(Mode(zDisplayMode2::Windowed, 0, 0, 800, 600));
  EXPECT_EQ(0u, handler.GetHwnd());
  ASSERT_TRUE(handler.OpenWindow());
  EXPECT_TRUE(fake->Called("Open 800x600 style=0"));
  EXPECT_FALSE(fake->visible);
  EXPECT_EQ("Window Test", fake->title);
  EXPECT_TRUE(handler.IsWindowOpen());
  EXPECT_TRUE(handler.IsWindowMinimized());
  EXPECT_NE(0u, handler.GetHwnd());
  EXPECT_EQ((int)handler.GetHwnd(), EnvHwnd());
  EXPECT_EQ(0u, handler.GetParentHwnd());

  handler.CloseWindow();
  EXPECT_TRUE(fake->Called("Close"));
  EXPECT_FALSE(handler.IsWindowOpen());
  EXPECT_EQ(0u, handler.GetHwnd());
  // A new window publishes its new id.
  ASSERT_TRUE(handler.OpenWindow());
  EXPECT_EQ((int)handler.GetHwnd(), EnvHwnd());
  handler.CloseWindow();
}

struct PlaceCase {
  zDisplayMode2::Type type;
  const char* style;
  const char* place;
};

TEST_F(WindowLifeTest, EachDisplayTypeGetsItsStyleAndPlace) {
  const PlaceCase cases[] = {
      {zDisplayMode2::Windowed, "SetStyle 0", "Place 30,40 800x600 top=0"},
      {zDisplayMode2::AlwaysOnTop, "SetStyle 0", "Place 30,40 800x600 top=1"},
      {zDisplayMode2::Fullscreen, "SetStyle 1", "SetFullscreen 1 800x600"},
      // A child window without a parent is placed like a plain one.
      {zDisplayMode2::ChildWindow, "SetStyle 2", "Place 30,40 800x600 top=0"},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(zDisplayMode2::TypeToString(c.type));
    zpFakeWindow* fake = new zpFakeWindow;
    zWin32WindowHandler handler(fake);
    handler.SetDisplayMode(Mode(c.type, 30, 40, 800, 600));
    ASSERT_TRUE(handler.OpenWindow());
    handler.AdjustWindowForChange();
    EXPECT_TRUE(fake->Called(c.style));
    handler.RestoreWindow();
    EXPECT_TRUE(fake->Called("Restore"));
    EXPECT_TRUE(fake->Called("SetTitle Window Test"));
    EXPECT_TRUE(fake->Called(c.place));
    EXPECT_FALSE(handler.IsWindowMinimized());
    EXPECT_TRUE(fake->visible);

    handler.MinimizeWindow();
    handler.MinimizeWindow();
    EXPECT_EQ(c.type == zDisplayMode2::ChildWindow ? 0 : 1, fake->CountCalls("Minimize"));
    EXPECT_TRUE(handler.IsWindowMinimized());
    handler.CloseWindow();
  }
}

TEST_F(WindowLifeTest, ChildWindowTakesTheParentsSizeAndIsCutAtItsEdge) {
  zEnv* parent = static_cast<zEnv*>(ks->New("zenv", "/sys/env/parent_hwnd"));
  parent->SetI(42);
  zpFakeWindow* fake = new zpFakeWindow;
  fake->AddParent(42, 640, 400);
  zWin32WindowHandler handler(fake);
  handler.SetDisplayMode(Mode(zDisplayMode2::Windowed, 100, 0, 320, 200));
  ASSERT_TRUE(handler.OpenWindow());
  EXPECT_EQ(42u, handler.GetParentHwnd());
  EXPECT_EQ(zDisplayMode2::ChildWindow, handler.GetDisplayMode().GetType());
  EXPECT_EQ(640, handler.GetDisplayMode().GetWidth());
  EXPECT_EQ(400, handler.GetDisplayMode().GetHeight());
  EXPECT_TRUE(fake->Called("Open 640x400 style=2"));

  handler.AdjustWindowForChange();
  handler.RestoreWindow();
  EXPECT_TRUE(fake->Called("PlaceInParent 42 100,0 540x400"));
  EXPECT_EQ(540, handler.GetDisplayMode().GetWidth());
  EXPECT_EQ(400, handler.GetDisplayMode().GetHeight());

  // A click gives the child the focus; its close request belongs to the host.
  fake->Inject(zpFakeWindow::Mouse(zpEvent_ButtonDown, 1, 1, 0));
  fake->Inject(zpFakeWindow::Plain(zpEvent_Close));
  EXPECT_TRUE(handler.Trigger());
  EXPECT_TRUE(fake->Called("Focus"));
  EXPECT_FALSE(handler.IsQuitRequested());

  // A child window is not minimized with its device.
  handler.MinimizeWindow();
  EXPECT_FALSE(fake->Called("Minimize"));
  EXPECT_TRUE(handler.IsWindowMinimized());
  handler.CloseWindow();
}

TEST_F(WindowLifeTest, ChildPlacedPastTheParentsEdgeKeepsOnePixel) {
  static_cast<zEnv*>(ks->New("zenv", "/sys/env/parent_hwnd"))->SetI(42);
  zpFakeWindow* fake = new zpFakeWindow;
  fake->AddParent(42, 640, 400);
  zWin32WindowHandler handler(fake);
  handler.SetDisplayMode(Mode(zDisplayMode2::Windowed, 700, 450, 320, 200));
  ASSERT_TRUE(handler.OpenWindow());
  handler.AdjustWindowForChange();
  handler.RestoreWindow();
  EXPECT_TRUE(fake->Called("PlaceInParent 42 700,450 1x1"));
  EXPECT_EQ(1, handler.GetDisplayMode().GetWidth());
  handler.CloseWindow();
}

TEST_F(WindowLifeTest, UnusableParentVariablesOpenATopLevelWindow) {
  // A parent id that names no window, 0, and a variable of another type.
  for (int k = 0; k < 3; k++) {
    SCOPED_TRACE(k);
    zEnv* parent = static_cast<zEnv*>(ks->New("zenv", "/sys/env/parent_hwnd"));
    if (k == 0) parent->SetI(99);
    if (k == 1) parent->SetI(0);
    if (k == 2) parent->SetS("42");
    zpFakeWindow* fake = new zpFakeWindow;
    fake->AddParent(42, 640, 400);
    zWin32WindowHandler handler(fake);
    handler.SetDisplayMode(Mode(zDisplayMode2::Windowed, 0, 0, 320, 200));
    ASSERT_TRUE(handler.OpenWindow());
    EXPECT_EQ(0u, handler.GetParentHwnd());
    EXPECT_EQ(zDisplayMode2::Windowed, handler.GetDisplayMode().GetType());
    EXPECT_EQ(320, handler.GetDisplayMode().GetWidth());
    handler.CloseWindow();
    parent->Release();
  }
}

TEST_F(WindowLifeTest, AnHwndVariableOfAnotherTypeIsLeftAlone) {
  static_cast<zEnv*>(ks->New("zenv", "/sys/env/hwnd"))->SetS("taken");
  zWin32WindowHandler handler(new zpFakeWindow);
  ASSERT_TRUE(handler.OpenWindow());
  EXPECT_STREQ("taken", static_cast<zEnv*>(ks->Lookup("/sys/env/hwnd"))->GetS());
  handler.CloseWindow();
}

TEST_F(WindowLifeTest, SetWindowTitleReachesModeAndWindow) {
  zpFakeWindow* fake = new zpFakeWindow;
  zWin32WindowHandler handler(fake);
  handler.SetWindowTitle("Before");
  EXPECT_STREQ("Before", handler.GetDisplayMode().GetWindowTitle());
  ASSERT_TRUE(handler.OpenWindow());
  handler.SetWindowTitle("After");
  EXPECT_EQ("After", fake->title);
  EXPECT_STREQ("After", handler.GetDisplayMode().GetWindowTitle());
  handler.CloseWindow();
}

using WindowLifeDeathTest = WindowLifeTest;

TEST_F(WindowLifeDeathTest, CallingOrderIsAsserted) {
  EXPECT_DEATH(
      {
        zWin32WindowHandler handler(new zpFakeWindow);
        handler.OpenWindow();
        handler.OpenWindow();
      },
      ZTEST_ASSERT_BANNER ".*!this->windowOpen");
  EXPECT_DEATH(
      {
        zWin32WindowHandler* handler = new zWin32WindowHandler(new zpFakeWindow);
        handler->OpenWindow();
        delete handler;
      },
      ZTEST_ASSERT_BANNER ".*!this->windowOpen");
  EXPECT_DEATH(
      {
        zWin32WindowHandler handler(new zpFakeWindow);
        handler.OpenWindow();
        handler.RestoreWindow();
        handler.AdjustWindowForChange();
      },
      ZTEST_ASSERT_BANNER ".*this->windowMinimized");
}

// A window the window system refuses (its size comes from the command line)
// fails the open instead of stopping the program; a later open may succeed.
TEST_F(WindowLifeTest, AWindowThatCannotBeCreatedFailsTheOpen) {
  zpFakeWindow* fake = new zpFakeWindow;
  fake->failOpen = true;
  zWin32WindowHandler handler(fake);
  handler.SetDisplayMode(Mode(zDisplayMode2::Windowed, 0, 0, 20000, 100));
  EXPECT_FALSE(handler.OpenWindow());
  EXPECT_FALSE(handler.IsWindowOpen());
  EXPECT_EQ(0, EnvHwnd());
  fake->failOpen = false;
  ASSERT_TRUE(handler.OpenWindow());
  EXPECT_NE(0, EnvHwnd());
  handler.CloseWindow();
}

}  // namespace
