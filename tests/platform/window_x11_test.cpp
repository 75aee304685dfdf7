// The application window on a real window system (a private X server,
// common/xserver.h), as the window manager sees it and as a user handles it:
// the graphics device server (on the recording device) opens its SDL window
// there for each display type; the windowed one is resizable and
// maximizable (its size hints name no maximum size equal to the minimum),
// the fullscreen and child ones are fixed and borderless, also after
// Alt+Enter switched a window to fullscreen and back; the user resizes,
// maximizes, minimizes and restores the window, and the mouse is read in the
// picture stretched over it while the picture keeps the display mode's size.
// Under a real window manager (openbox) the user's Alt+Enter switches
// between fullscreen and a window again and again, each time leaving the
// window on the screen at its size with the keyboard and the mouse; and a
// window manager that never answers does not hold the program. A window placed
// again lies with its frame where it is asked to be, and a frame read while
// the window manager is changing the window is not taken. The cursor is
// warped only while the window has the keyboard focus and no other program
// holds a grab of the keyboard or the pointer; a window another
// program destroys ends the program as a close does, and other X errors are
// logged once per kind while the program goes on. Fullscreen covers the
// screen, with SDL's size of the window the X server's, also with no window
// manager and with a size larger than the screen's.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "common/capturelog.h"
#include "common/waitfor.h"
#include "gfx2/zd3d9server.h"
#include "platform/zpdevice.h"
#include "platform/zpdevicecaps.h"
#include "common/xserver.h"
#include "window_fixture.h"

namespace {

// The frame a window has, read from SDL's flags.
struct Frame {
  bool resizable;
  bool bordered;
  bool fullscreen;
};

std::string Describe(const Frame& f) {
  return std::string(f.resizable ? "resizable" : "fixed") + (f.bordered ? " bordered" : " borderless") +
         (f.fullscreen ? " fullscreen" : "");
}

// A kernel, the recording input server, an X server SDL opens its windows on, and the device server on the
// recording device with its window on SDL.
class XWindowTest : public WindowKernelTest {
 protected:
  void SetUp() override {
    WindowKernelTest::SetUp();
    ASSERT_TRUE(x.Start(kScreenW, kScreenH)) << x.Error();
    x.Use();
    previousBackend = zpDevice::GetDefaultBackend();
    zpDevice::SetDefaultBackend(zpBackend::Recording);
    // Caps from a table: probing OpenGL would keep SDL's video, on this X server, for the whole process.
    caps.FillShaderModel3({zpFormat::D24S8, zpFormat::D16});
    zpSetCapsProvider(&caps);
    ks->AddPackage(zwindowgfxtest_package);
    sink = NewSink();
    ASSERT_NE(nullptr, sink);
  }
  void TearDown() override {
    // The window goes before its X server.
    ReleaseServer();
    ks->SetLogHandler(nullptr);
    zpSetCapsProvider(nullptr);
    zpDevice::SetDefaultBackend(previousBackend);
    WindowKernelTest::TearDown();
    x.Stop();
  }

  void ReleaseServer() {
    if (gfx) gfx->Release();
    gfx = nullptr;
  }
  // A new device server whose display of that type (at 10,20 with 640 x 480, or w x h) is open.
  void OpenServer(zDisplayMode2::Type type, int w = kModeW, int h = kModeH) {
    ReleaseServer();
    gfx = dynamic_cast<zD3D9Server*>(ks->New("zd3d9server", "/sys/servers/gfx"));
    ASSERT_NE(nullptr, gfx);
    gfx->SetDisplayMode(zDisplayMode2("Jovar", type, 10, 20, w, h, false, false, nullptr));
    ASSERT_TRUE(gfx->OpenDisplay());
    ASSERT_NE(nullptr, Sdl());
    zTestXServer::KeepGlDriversLoaded();
  }
  SDL_Window* Sdl() {
    return static_cast<SDL_Window*>(gfx->GetWindowHandler().GetWindowBackend()->GetNativeHandle());
  }
  Frame WindowFrame() {
    const Uint32 f = SDL_GetWindowFlags(Sdl());
    return {(f & SDL_WINDOW_RESIZABLE) != 0, (f & SDL_WINDOW_BORDERLESS) == 0, (f & SDL_WINDOW_FULLSCREEN) != 0};
  }
  // The window has that frame; a window the user may resize tells the window manager no fixed size, and a fixed
  // one tells it its size (a fullscreen window is the screen's, whatever its hints).
  void ExpectFrame(const Frame& want) {
    const Frame got = WindowFrame();
    EXPECT_EQ(Describe(want), Describe(got));
    if (want.fullscreen) return;
    std::string hints;
    EXPECT_EQ(!want.resizable, x.SizePinned(Sdl(), &hints)) << hints;
  }
  // Runs frames of the window's pump until `done` holds (false at the deadline).
  template <class Pred>
  bool PumpUntil(Pred done) {
    return ztest::WaitFor([&] {
      gfx->Trigger();
      return done();
    });
  }
  bool XSizeIs(int w, int h) {
    int xw = 0, xh = 0;
    return x.GetSize(Sdl(), xw, xh) && xw == w && xh == h;
  }
  bool ClientSizeIs(int w, int h) {
    int cw = 0, ch = 0;
    gfx->GetWindowHandler().GetWindowBackend()->GetClientSize(cw, ch);
    return cw == w && ch == h;
  }
  // Alt+Enter on the window's own queue, and the frame that takes it.
  void AltEnter() {
    zpWindowEvent e;
    e.type = zpEvent_KeyDown;
    e.key = zpKey_Return;
    e.mods = zpMod_Alt;
    ASSERT_TRUE(gfx->GetWindowHandler().PostWindowEvent(e));
    gfx->Trigger();
  }
  // A click at window pixel wx, wy on the window's own queue; the picture pixel the input server was given.
  void ClickAt(int wx, int wy, int& px, int& py) {
    sink->events.clear();
    for (zpWindowEventType type : {zpEvent_ButtonDown, zpEvent_ButtonUp}) {
      zpWindowEvent e;
      e.type = type;
      e.x = wx;
      e.y = wy;
      ASSERT_TRUE(gfx->GetWindowHandler().PostWindowEvent(e));
    }
    ASSERT_TRUE(PumpUntil([&] { return sink->events.size() >= 2; }));
    EXPECT_EQ(zWindowInputEvent::ButtonDown, sink->events[0].type);
    px = sink->events[0].absX;
    py = sink->events[0].absY;
  }
  // The display mode, and so the picture the device draws, keep the size of the command line.
  void ExpectPictureOfTheModesSize() {
    EXPECT_EQ(kModeW, gfx->GetDisplayMode().GetWidth());
    EXPECT_EQ(kModeH, gfx->GetDisplayMode().GetHeight());
    EXPECT_EQ(kModeW, (int)gfx->GetPresentParams().width);
    EXPECT_EQ(kModeH, (int)gfx->GetPresentParams().height);
  }

  static constexpr int kScreenW = 1280;
  static constexpr int kScreenH = 1024;
  static constexpr int kModeW = 640;
  static constexpr int kModeH = 480;
  zTestXServer x;
  ztest::CaptureLog log;  // what the engine printed, once a test set it as the kernel's log handler
  zpTableCapsProvider caps;
  zpBackend previousBackend = zpBackend::GL;
  zTestInputSink* sink = nullptr;
  zD3D9Server* gfx = nullptr;
};

const Frame kResizable = {true, true, false};
const Frame kFixedBorderless = {false, false, false};
const Frame kFullscreen = {false, false, true};

TEST_F(XWindowTest, EachDisplayTypeGivesTheWindowItsFrame) {
  const struct {
    zDisplayMode2::Type type;
    Frame frame;
  } cases[] = {
      {zDisplayMode2::Windowed, kResizable},
      {zDisplayMode2::AlwaysOnTop, kResizable},
      // -fullscreen
      {zDisplayMode2::Fullscreen, kFullscreen},
      // A child window without a parent window is placed like a plain one, with the child's frame.
      {zDisplayMode2::ChildWindow, kFixedBorderless},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(zDisplayMode2::TypeToString(c.type));
    ASSERT_NO_FATAL_FAILURE(OpenServer(c.type));
    ExpectFrame(c.frame);
    if (!c.frame.fullscreen) EXPECT_TRUE(PumpUntil([&] { return XSizeIs(kModeW, kModeH); }));
    ExpectPictureOfTheModesSize();
  }
}

// Alt+Enter reopens the display on the same window: the fullscreen frame while fullscreen, and back as a window
// the windowed frame again, at the display mode's size although the user had resized it.
TEST_F(XWindowTest, AltEnterToFullscreenAndBackLeavesAResizableWindowOfTheModesSize) {
  ASSERT_NO_FATAL_FAILURE(OpenServer(zDisplayMode2::Windowed));
  ExpectFrame(kResizable);
  x.Resize(Sdl(), 1000, 560);
  ASSERT_TRUE(PumpUntil([&] { return ClientSizeIs(1000, 560); }));

  AltEnter();
  ASSERT_EQ(zDisplayMode2::Fullscreen, gfx->GetDisplayMode().GetType());
  ExpectFrame(kFullscreen);
  ExpectPictureOfTheModesSize();

  AltEnter();
  ASSERT_EQ(zDisplayMode2::Windowed, gfx->GetDisplayMode().GetType());
  ExpectFrame(kResizable);
  EXPECT_TRUE(PumpUntil([&] { return XSizeIs(kModeW, kModeH) && ClientSizeIs(kModeW, kModeH); }));
  EXPECT_FALSE(gfx->GetWindowHandler().IsWindowMinimized());
  ExpectPictureOfTheModesSize();
}

// What the user does to the window through the window manager: the picture is stretched over the resized or
// maximized window and the mouse is read in it; a minimize and a restore keep the handler's flag in step.
TEST_F(XWindowTest, TheUserResizesMaximizesMinimizesAndRestoresTheWindow) {
  ASSERT_NO_FATAL_FAILURE(OpenServer(zDisplayMode2::Windowed));
  zD3D9WindowHandler& handler = gfx->GetWindowHandler();
  const struct {
    const char* what;
    int w, h;      // the window's size
    int wx, wy;    // a click there
    int px, py;    // the picture pixel under it
  } cases[] = {
      {"resized to another shape", 1000, 560, 500, 420, 320, 360},
      {"maximized", kScreenW, kScreenH, 320, 256, 160, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.w == kScreenW) {
      x.SetManagerState(Sdl(), true, false);
    } else {
      x.Resize(Sdl(), c.w, c.h);
    }
    ASSERT_TRUE(PumpUntil([&] { return ClientSizeIs(c.w, c.h); }));
    ExpectFrame(kResizable);
    int px = -1, py = -1;
    ClickAt(c.wx, c.wy, px, py);
    EXPECT_EQ(c.px, px);
    EXPECT_EQ(c.py, py);
    EXPECT_FALSE(handler.IsWindowMinimized());
    ExpectPictureOfTheModesSize();
  }
  EXPECT_TRUE(SDL_GetWindowFlags(Sdl()) & SDL_WINDOW_MAXIMIZED);

  x.SetManagerState(Sdl(), true, true);
  EXPECT_TRUE(PumpUntil([&] { return handler.IsWindowMinimized(); }));
  x.SetManagerState(Sdl(), true, false);
  EXPECT_TRUE(PumpUntil([&] { return !handler.IsWindowMinimized(); }));
  ExpectFrame(kResizable);
}

// The same under openbox, a real window manager, the user's keys and clicks going through the X server to the
// window that has the focus.
class XWindowManagerTest : public XWindowTest {
 protected:
  void SetUp() override {
    XWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(x.StartWindowManager()) << x.Error();
  }
  // The user presses Alt+Enter; the display switches to `type` once the keys reached the program.
  void PressAltEnter(zDisplayMode2::Type type) {
    x.PressKeys({"Alt_L", "Return"});
    ASSERT_TRUE(PumpUntil([&] { return gfx->GetDisplayMode().GetType() == type; }))
        << "Alt+Enter did not reach the program";
  }
  // The window is on the screen at w x h; a key the user types reaches the program, and a click at window pixel
  // wx, wy lands on picture pixel px, py.
  void ExpectShownWithKeyboardAndMouse(int w, int h, int wx, int wy, int px, int py) {
    ASSERT_TRUE(PumpUntil([&] { return x.Viewable(Sdl()) && XSizeIs(w, h); }))
        << "viewable " << x.Viewable(Sdl()) << ", fullscreen " << WindowFrame().fullscreen;
    EXPECT_FALSE(gfx->GetWindowHandler().IsWindowMinimized());
    // The user types once the window has the focus (the window manager gives it a little after showing it).
    const unsigned long mine = x.WindowId(Sdl());
    ASSERT_TRUE(PumpUntil([&] { return x.FocusWindow() == mine; })) << "the window did not get the focus";
    sink->events.clear();
    x.PressKeys({"a"});
    EXPECT_TRUE(PumpUntil([&] { return Has(zWindowInputEvent::KeyDown, 39); })) << "the key did not reach the program";
    // The click goes where the window is once the window manager is done with it: in or out of its fullscreen
    // state as the window is, and framed (out of fullscreen, the frame moves the client area after the size is set).
    const bool full = WindowFrame().fullscreen;
    ASSERT_TRUE(PumpUntil([&] { return (x.ManagerState(mine).find("FULLSCREEN") != std::string::npos) == full; }))
        << "the window manager's state: " << x.ManagerState(mine);
    int sx = 0, sy = 0;
    ASSERT_TRUE(x.SettledScreenPos(Sdl(), sx, sy, [&] { gfx->Trigger(); })) << "the window's place did not settle";
    sink->events.clear();
    x.Click(sx + wx, sy + wy);
    ASSERT_TRUE(PumpUntil([&] { return Has(zWindowInputEvent::ButtonDown, 0); })) << "the click did not reach it";
    for (const zWindowInputEvent& e : sink->events) {
      if (e.type != zWindowInputEvent::ButtonDown) continue;
      EXPECT_EQ(px, e.absX);
      EXPECT_EQ(py, e.absY);
      break;
    }
    ExpectPictureOfTheModesSize();
  }
  bool Has(int type, int axis) {
    for (const zWindowInputEvent& e : sink->events) {
      if (e.type == type && e.axis == axis) return true;
    }
    return false;
  }
  void ExpectFullscreenShown() {
    ExpectFrame(kFullscreen);
    ExpectShownWithKeyboardAndMouse(kScreenW, kScreenH, 640, 512, 320, 240);
  }
  void ExpectWindowShown() {
    ExpectFrame(kResizable);
    ExpectShownWithKeyboardAndMouse(kModeW, kModeH, 200, 100, 200, 100);
  }
  // The cursor held at window pixel 100, 50 a frame at a time, as the entity input server holds it, until the
  // desktop's pointer is at screen pixel px, py (false at the deadline).
  bool HeldAt(int px, int py) {
    return PumpUntil([&] {
      gfx->SetCursorPosition(100, 50);
      return x.PointerAt(px, py);
    });
  }
};

// Ten Alt+Enters from a windowed start, and from a fullscreen start (-fullscreen): each switch leaves the window
// mapped, at the screen's size in fullscreen and at the display mode's size as a window, with the keyboard and
// the mouse. Before, the window manager iconified the window after the display closed, and nothing showed it again.
class XWindowManagerStartTest : public XWindowManagerTest, public ::testing::WithParamInterface<zDisplayMode2::Type> {};

TEST_P(XWindowManagerStartTest, AltEnterSwitchesAgainAndAgainAndTheWindowStaysOnTheScreenWithKeyboardAndMouse) {
  const bool startFull = GetParam() == zDisplayMode2::Fullscreen;
  ASSERT_NO_FATAL_FAILURE(OpenServer(GetParam()));
  if (startFull) {
    ASSERT_NO_FATAL_FAILURE(ExpectFullscreenShown());
  } else {
    ASSERT_NO_FATAL_FAILURE(ExpectWindowShown());
  }
  for (int i = 1; i <= 10; i++) {
    SCOPED_TRACE("Alt+Enter " + std::to_string(i));
    const bool full = (i % 2 == 1) != startFull;
    ASSERT_NO_FATAL_FAILURE(PressAltEnter(full ? zDisplayMode2::Fullscreen : zDisplayMode2::Windowed));
    if (full) {
      ASSERT_NO_FATAL_FAILURE(ExpectFullscreenShown());
    } else {
      ASSERT_NO_FATAL_FAILURE(ExpectWindowShown());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Start, XWindowManagerStartTest,
                         ::testing::Values(zDisplayMode2::Windowed, zDisplayMode2::Fullscreen),
                         [](const ::testing::TestParamInfo<zDisplayMode2::Type>& info) {
                           return std::string(info.param == zDisplayMode2::Fullscreen ? "Fullscreen" : "Windowed");
                         });

// The user minimizes the window from a task bar and restores it: the handler follows. A display switch while the
// window is minimized (a script's, say) shows it again with the new display's frame.
TEST_F(XWindowManagerTest, AMinimizedWindowIsRestoredByTheUserAndByADisplaySwitch) {
  ASSERT_NO_FATAL_FAILURE(OpenServer(zDisplayMode2::Windowed));
  ASSERT_NO_FATAL_FAILURE(ExpectWindowShown());
  zD3D9WindowHandler& handler = gfx->GetWindowHandler();

  x.AskMinimize(Sdl());
  ASSERT_TRUE(PumpUntil([&] { return handler.IsWindowMinimized() && !x.Viewable(Sdl()); }));
  x.AskActivate(Sdl());
  ASSERT_TRUE(PumpUntil([&] { return !handler.IsWindowMinimized(); }));
  ASSERT_NO_FATAL_FAILURE(ExpectWindowShown());

  for (const zDisplayMode2::Type type : {zDisplayMode2::Fullscreen, zDisplayMode2::Windowed}) {
    SCOPED_TRACE(zDisplayMode2::TypeToString(type));
    x.AskMinimize(Sdl());
    ASSERT_TRUE(PumpUntil([&] { return handler.IsWindowMinimized() && !x.Viewable(Sdl()); }));
    // The keyboard cannot reach an iconified window: the switch comes through the window's own queue.
    zpWindowEvent e;
    e.type = zpEvent_KeyDown;
    e.key = zpKey_Return;
    e.mods = zpMod_Alt;
    ASSERT_TRUE(handler.PostWindowEvent(e));
    ASSERT_TRUE(PumpUntil([&] { return gfx->GetDisplayMode().GetType() == type; }));
    if (type == zDisplayMode2::Fullscreen) {
      ASSERT_NO_FATAL_FAILURE(ExpectFullscreenShown());
    } else {
      ASSERT_NO_FATAL_FAILURE(ExpectWindowShown());
    }
  }
}

// A window manager that takes every map request and never answers: opening the display and switching it go on
// after a bounded wait, and the log says the window was not shown. Before, the program waited for the window to
// be mapped for as long as the window manager did not answer.
TEST_F(XWindowTest, AWindowManagerThatNeverAnswersDoesNotHoldTheProgram) {
  ASSERT_TRUE(x.HoldMapRequests());
  ks->SetLogHandler(&log);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(OpenServer(zDisplayMode2::Windowed));
  EXPECT_TRUE(log.Has("the window system did not show the window")) << log.Text();
  EXPECT_FALSE(x.Viewable(Sdl()));
  AltEnter();
  EXPECT_EQ(zDisplayMode2::Fullscreen, gfx->GetDisplayMode().GetType());
  AltEnter();
  EXPECT_EQ(zDisplayMode2::Windowed, gfx->GetDisplayMode().GetType());
  for (int i = 0; i < 10; i++) gfx->Trigger();
  // Each show waits a bounded time; the bound only catches a wait without end.
  EXPECT_LT(ztest::SecondsSince(start), ztest::kWaitSeconds);
  ExpectPictureOfTheModesSize();
}

// The program holds the cursor (the game's look with the system GUI shown) only while its window has the
// keyboard focus: with another program's window activated the desktop's pointer is the user's, and once the window
// has the focus back the hold takes the pointer again. Before, the pointer was moved whatever had the focus.
TEST_F(XWindowManagerTest, TheCursorIsHeldOnlyWhileTheWindowHasTheFocus) {
  ASSERT_NO_FATAL_FAILURE(OpenServer(zDisplayMode2::Windowed));
  ASSERT_NO_FATAL_FAILURE(ExpectWindowShown());
  const unsigned long mine = x.WindowId(Sdl());
  ASSERT_TRUE(PumpUntil([&] { return x.FocusWindow() == mine; }));
  int sx = 0, sy = 0;
  ASSERT_TRUE(x.ScreenPos(Sdl(), sx, sy));
  EXPECT_TRUE(HeldAt(sx + 100, sy + 50)) << "the focused window holds the pointer";

  const unsigned long other = x.OpenOtherWindow("Another program", 900, 700, 200, 150);
  ASSERT_NE(0ul, other);
  ASSERT_TRUE(ztest::WaitFor([&] { return x.Viewable(other); }));
  x.AskActivate(other);
  ASSERT_TRUE(PumpUntil([&] { return x.FocusWindow() == other; }));
  x.MovePointer(1000, 800);
  for (int frame = 0; frame < 10; frame++) {
    gfx->SetCursorPosition(100, 50);
    gfx->Trigger();
  }
  int cx = 0, cy = 0;
  ASSERT_TRUE(x.PointerPos(cx, cy));
  EXPECT_EQ(1000, cx) << "the pointer is the user's while another program has the focus";
  EXPECT_EQ(800, cy);

  x.AskActivate(Sdl());
  ASSERT_TRUE(PumpUntil([&] { return x.FocusWindow() == mine; }));
  EXPECT_TRUE(HeldAt(sx + 100, sy + 50)) << "the hold resumes with the focus";
  x.DestroyWindow(other);
}

// The display is opened again in a window (a script's display reset; Alt+Enter pressed again before the program has
// heard that the window manager took the window's frame away is the same) while SDL has heard of the window's frame:
// the window lies with its frame where the display mode places it, the title bar's corner at 10,20. Before, SDL took
// the place for the client area's and asked for it less the frame it had heard of: the client area lay at 10,20 and
// the title bar above it, off the screen for a place at the screen's top.
TEST_F(XWindowManagerTest, AWindowPlacedAgainLiesWithItsFrameWhereTheDisplayModePlacesIt) {
  ASSERT_NO_FATAL_FAILURE(OpenServer(zDisplayMode2::Windowed));
  ASSERT_NO_FATAL_FAILURE(ExpectWindowShown());
  const unsigned long mine = x.WindowId(Sdl());
  int left = 0, right = 0, top = 0, bottom = 0;
  ASSERT_TRUE(PumpUntil([&] {
    int sdlTop = 0;
    SDL_GetWindowBordersSize(Sdl(), &sdlTop, nullptr, nullptr, nullptr);
    return x.FrameExtents(mine, left, right, top, bottom) && top > 0 && sdlTop == top;
  })) << "SDL did not hear of the frame";
  gfx->CloseDisplay();
  ASSERT_TRUE(gfx->OpenDisplay());
  int sx = 0, sy = 0;
  ASSERT_TRUE(x.SettledScreenPos(mine, sx, sy, [&] { gfx->Trigger(); }));
  EXPECT_EQ(10 + left, sx);
  EXPECT_EQ(20 + top, sy);
}

// Another program holds a grab of the keyboard, of the pointer or of both (the window manager's keyboard resize, a
// screenshot tool, a menu): the window keeps the keyboard focus, but the pointer goes where the user moves it, from
// the frame in which the grab began (before the program's pump has taken the X server's report of it) on. Once the
// grab is let go the hold takes the pointer again. Before, the pointer was moved back to the held position at every
// frame, and the window manager's keyboard resize sized the window after it.
TEST_F(XWindowManagerTest, TheCursorIsNotHeldWhileAnotherProgramHoldsAGrab) {
  ASSERT_NO_FATAL_FAILURE(OpenServer(zDisplayMode2::Windowed));
  ASSERT_NO_FATAL_FAILURE(ExpectWindowShown());
  const unsigned long mine = x.WindowId(Sdl());
  int sx = 0, sy = 0;
  ASSERT_TRUE(x.ScreenPos(Sdl(), sx, sy));
  const struct {
    const char* what;
    bool keyboard, pointer;
  } grabs[] = {{"the keyboard", true, false}, {"the pointer", false, true}, {"both", true, true}};
  for (const auto& g : grabs) {
    SCOPED_TRACE(g.what);
    ASSERT_TRUE(HeldAt(sx + 100, sy + 50)) << "the focused window holds the pointer";
    ASSERT_TRUE(x.GrabInput(g.keyboard, g.pointer));
    // Where the user moves it: over the window, where the X server tells the window of a pointer grab's end.
    const int ux = g.keyboard ? 1000 : sx + 300, uy = g.keyboard ? 800 : sy + 200;
    x.MovePointer(ux, uy);
    gfx->SetCursorPosition(100, 50);
    EXPECT_TRUE(x.PointerAt(ux, uy)) << "the pointer was moved in the frame in which the grab began";
    for (int frame = 0; frame < 10; frame++) {
      gfx->Trigger();
      gfx->SetCursorPosition(100, 50);
    }
    EXPECT_TRUE(x.PointerAt(ux, uy)) << "the pointer was moved while the grab was held";
    EXPECT_EQ(mine, x.FocusWindow()) << "the grab took the focus";
    x.UngrabInput();
    EXPECT_TRUE(HeldAt(sx + 100, sy + 50)) << "the hold did not resume after the grab";
  }
}

// Another program destroys the window (as `xdotool windowclose` does): the pump reports a close, as the window
// manager's close button does, the log says why, and nothing after that (a display switch, closing the window)
// waits on the window. Before, the X error of the next request on the window ended the process, or SDL's handler
// waited forever on Xlib's lock.
TEST_F(XWindowManagerTest, AWindowAnotherProgramDestroysEndsTheProgramAsAClose) {
  ks->SetLogHandler(&log);
  ASSERT_NO_FATAL_FAILURE(OpenServer(zDisplayMode2::Windowed));
  ASSERT_TRUE(PumpUntil([&] { return x.Viewable(Sdl()); }));
  const auto start = std::chrono::steady_clock::now();
  x.DestroyWindow(x.WindowId(Sdl()));
  // Trigger is false once the window handler takes the close (the program's frame loop ends then).
  EXPECT_TRUE(ztest::WaitFor([&] { return !gfx->Trigger(); })) << log.Text();
  EXPECT_EQ(1, log.Count("the window was destroyed by another program")) << log.Text();
  AltEnter();
  AltEnter();
  ReleaseServer();
  EXPECT_LT(ztest::SecondsSince(start), ztest::kWaitSeconds);
  EXPECT_FALSE(log.Has("X error")) << "what fails on a destroyed window goes unsaid: " << log.Text();
}

// The window manager is caught in the middle of taking the window out of fullscreen as the program places it in a
// window: the window has its windowed size, its frame window still the size it had around the fullscreen window, and
// the window manager still says the frame of a fullscreen window (nothing). The window manager is asked for the
// display mode's size, and the log says nothing of a fit. Before, the frame window's reach beyond the window (641
// pixels on the right, 549 below) was taken for the frame, and the window was made 638x455, then and at every later
// placement in a window.
TEST_F(XWindowTest, AFrameReadWhileTheWindowManagerChangesTheWindowIsNotTaken) {
  ks->SetLogHandler(&log);
  ASSERT_NO_FATAL_FAILURE(OpenServer(zDisplayMode2::Windowed));
  ASSERT_TRUE(PumpUntil([&] { return x.Viewable(Sdl()) && XSizeIs(kModeW, kModeH); }));
  AltEnter();
  ASSERT_EQ(zDisplayMode2::Fullscreen, gfx->GetDisplayMode().GetType());
  // openbox's frame around a window of the screen's size: 1 pixel on the sides, a title bar of 20, a lower edge of 5.
  ASSERT_TRUE(x.HoldFrameMidChange(Sdl(), kModeW, kModeH, kScreenW + 2, kScreenH + 25, 1, 20));
  ASSERT_TRUE(x.Viewable(Sdl()));
  AltEnter();
  ASSERT_EQ(zDisplayMode2::Windowed, gfx->GetDisplayMode().GetType());
  int w = 0, h = 0;
  EXPECT_TRUE(x.AskedSize(x.WindowId(Sdl()), w, h) && w == kModeW && h == kModeH) << "asked for " << w << "x" << h;
  EXPECT_FALSE(log.Has("does not fit")) << log.Text();
}

// The OpenGL driver reads a window's size through XGetGeometry and does not look whether the call failed (Mesa's GLX
// software path): for a window another program destroyed, the call that any library of the process makes, found as
// the driver finds it, answers zero for every output (Xlib's own leaves them as they were: whatever the driver's stack
// held, gigabytes to clear). A window that is there still answers its size.
TEST_F(XWindowTest, XGetGeometryOfADestroyedWindowAnswersZeroToEveryLibrary) {
  ASSERT_NO_FATAL_FAILURE(OpenServer(zDisplayMode2::Windowed));
  ASSERT_TRUE(PumpUntil([&] { return x.Viewable(Sdl()); }));
  const unsigned long window = x.WindowId(Sdl());
  for (const bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "destroyed" : "there");
    if (gone) x.DestroyWindow(window);
    const zTestXServer::Geometry g = x.GeometryAsLibrariesAsk(Sdl(), window);
    if (gone) {
      EXPECT_EQ(0, g.status);
      EXPECT_EQ(0u, g.root);
      EXPECT_EQ(0, g.x);
      EXPECT_EQ(0, g.y);
      EXPECT_EQ(0u, g.w);
      EXPECT_EQ(0u, g.h);
      EXPECT_EQ(0u, g.border);
      EXPECT_EQ(0u, g.depth);
    } else {
      EXPECT_NE(0, g.status);
      EXPECT_EQ(unsigned(kModeW), g.w);
      EXPECT_EQ(unsigned(kModeH), g.h);
      EXPECT_NE(0u, g.depth);
    }
  }
  // The window backend takes the destroy as a close.
  EXPECT_TRUE(ztest::WaitFor([&] { return !gfx->Trigger(); }));
}

// Fullscreen where the window system does not give the window the display's bounds by itself: with no window manager
// (nobody answers SDL's fullscreen request), and with a size larger than the screen's only mode, with and without a
// window manager. The window covers the screen and SDL's size of it is the X server's (with no window manager right
// after the switch, nothing being left to come later); a click in the middle of the screen is read in the middle of
// the picture, which keeps the size asked for; the same after Alt+Enter twice, and the log said once what fullscreen
// took. Before, SDL took the window for the screen's size while the X server kept it at its own (the picture cut, the
// mouse read for another size), or with no mode as large the window was not made fullscreen at all.
struct FullscreenBoundsCase {
  const char* what;
  bool windowManager;
  int w, h;                        // the display mode asked for
  std::vector<const char*> said;  // what the log says once
};

void PrintTo(const FullscreenBoundsCase& c, std::ostream* os) {
  *os << c.what;
}

class XFullscreenBoundsTest : public XWindowTest, public ::testing::WithParamInterface<FullscreenBoundsCase> {
 protected:
  std::string Sizes() {
    int sx = 0, sy = 0, xw = 0, xh = 0, cw = 0, ch = 0;
    x.ScreenPos(Sdl(), sx, sy);
    x.GetSize(Sdl(), xw, xh);
    gfx->GetWindowHandler().GetWindowBackend()->GetClientSize(cw, ch);
    return "X server: " + std::to_string(xw) + "x" + std::to_string(xh) + " at " + std::to_string(sx) + "," +
           std::to_string(sy) + "; SDL: " + std::to_string(cw) + "x" + std::to_string(ch);
  }
  bool CoversTheScreen() {
    int sx = -1, sy = -1;
    return x.Viewable(Sdl()) && x.ScreenPos(Sdl(), sx, sy) && sx == 0 && sy == 0 && XSizeIs(kScreenW, kScreenH) &&
           ClientSizeIs(kScreenW, kScreenH);
  }
};

const char* const kNoManagerSaid = "zpSdlWindow: no window manager made the window fullscreen, it covers the display "
                                   "(0,0 1280x1024) by itself";
const char* const kNoModeSaid = "zpSdlWindow: the display has no mode of 1920x1080 or larger, fullscreen takes its "
                                "nearest, 1280x1024 (the picture is stretched over it)";

TEST_P(XFullscreenBoundsTest, TheWindowCoversTheScreenAndSdlHasTheXServersSize) {
  const FullscreenBoundsCase& c = GetParam();
  if (c.windowManager) ASSERT_TRUE(x.StartWindowManager()) << x.Error();
  ks->SetLogHandler(&log);
  ASSERT_NO_FATAL_FAILURE(OpenServer(zDisplayMode2::Fullscreen, c.w, c.h));
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round == 0 ? "opened" : "after Alt+Enter twice");
    if (round > 0) {
      AltEnter();
      ASSERT_EQ(zDisplayMode2::Windowed, gfx->GetDisplayMode().GetType());
      AltEnter();
    }
    ASSERT_EQ(zDisplayMode2::Fullscreen, gfx->GetDisplayMode().GetType());
    ExpectFrame(kFullscreen);
    if (!c.windowManager) {
      // Nobody else moves the window: right after the switch the X server has it at the size SDL takes it for.
      int xw = 0, xh = 0, cw = 0, ch = 0;
      ASSERT_TRUE(x.GetSize(Sdl(), xw, xh));
      gfx->GetWindowHandler().GetWindowBackend()->GetClientSize(cw, ch);
      EXPECT_EQ(std::to_string(xw) + "x" + std::to_string(xh), std::to_string(cw) + "x" + std::to_string(ch))
          << "SDL's size of the window is not the X server's";
    }
    EXPECT_TRUE(PumpUntil([&] { return CoversTheScreen(); })) << Sizes();
    int px = -1, py = -1;
    ClickAt(kScreenW / 2, kScreenH / 2, px, py);
    EXPECT_EQ(c.w / 2, px);
    EXPECT_EQ(c.h / 2, py);
    EXPECT_EQ(c.w, (int)gfx->GetPresentParams().width);
    EXPECT_EQ(c.h, (int)gfx->GetPresentParams().height);
  }
  for (const char* line : {kNoManagerSaid, kNoModeSaid}) {
    const bool said = std::find(c.said.begin(), c.said.end(), line) != c.said.end();
    EXPECT_EQ(said ? 1 : 0, log.Count(line)) << log.Text();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screen, XFullscreenBoundsTest,
    ::testing::Values(FullscreenBoundsCase{"NoWindowManager", false, 640, 480, {kNoManagerSaid}},
                      FullscreenBoundsCase{"NoWindowManagerNoModeAsLarge", false, 1920, 1080,
                                           {kNoManagerSaid, kNoModeSaid}},
                      FullscreenBoundsCase{"NoModeAsLarge", true, 1920, 1080, {kNoModeSaid}},
                      // Nothing changes where the window manager does it all.
                      FullscreenBoundsCase{"WindowManager", true, 640, 480, {}}),
    [](const ::testing::TestParamInfo<FullscreenBoundsCase>& info) { return std::string(info.param.what); });

// A window manager that refuses a change of the window's size (it takes the request and never answers, as one that
// holds the window in a state of its own does): SDL takes the size it asked for after a short wait, the X server keeps
// the window's. The backend hands SDL the X server's size again, so the picture is drawn over the window as it is and
// a click at its far corner, through the X server's input, lands on the picture's far corner. Before, SDL kept a size
// the window did not have: the picture was stretched for it and the click read at another pixel.
TEST_F(XWindowTest, ASizeTheWindowManagerRefusesLeavesThePictureOverTheWindowAsItIs) {
  ASSERT_NO_FATAL_FAILURE(OpenServer(zDisplayMode2::Windowed));
  ASSERT_TRUE(PumpUntil([&] { return x.Viewable(Sdl()) && XSizeIs(kModeW, kModeH); }));
  ASSERT_TRUE(x.HoldMapRequests());
  zpWindow* backend = gfx->GetWindowHandler().GetWindowBackend();
  backend->Place(10, 20, 900, 700, false);
  EXPECT_TRUE(PumpUntil([&] { return ClientSizeIs(kModeW, kModeH); }));
  EXPECT_TRUE(XSizeIs(kModeW, kModeH)) << "the request was answered";
  int dw = 0, dh = 0;
  backend->GetDrawableSize(dw, dh);
  EXPECT_EQ(kModeW, dw);
  EXPECT_EQ(kModeH, dh);
  int sx = 0, sy = 0;
  ASSERT_TRUE(x.ScreenPos(Sdl(), sx, sy));
  sink->events.clear();
  x.Click(sx + kModeW - 1, sy + kModeH - 1);
  ASSERT_TRUE(PumpUntil([&] {
    for (const zWindowInputEvent& e : sink->events) {
      if (e.type == zWindowInputEvent::ButtonDown) return true;
    }
    return false;
  }));
  for (const zWindowInputEvent& e : sink->events) {
    if (e.type != zWindowInputEvent::ButtonDown) continue;
    EXPECT_EQ(kModeW - 1, e.absX);
    EXPECT_EQ(kModeH - 1, e.absY);
    break;
  }
}

// Requests of the program's own connection that fail: each kind of error (the error, the request) is logged once
// and the program goes on, also after the video was stopped and started again (SDL puts its own handler in front at
// each start). Before, Xlib's default handler ended the process, after SDL's had tried to set the display mode back
// from inside it.
TEST_F(XWindowTest, XErrorsAreLoggedOncePerKindAndTheProgramGoesOn) {
  ks->SetLogHandler(&log);
  for (const zDisplayMode2::Type type : {zDisplayMode2::Windowed, zDisplayMode2::Fullscreen}) {
    SCOPED_TRACE(zDisplayMode2::TypeToString(type));
    log.Clear();
    // A new server: its window opens SDL's video again.
    ASSERT_NO_FATAL_FAILURE(OpenServer(type));
    x.SendFailingRequest(Sdl(), false);
    x.SendFailingRequest(Sdl(), false);
    x.SendFailingRequest(Sdl(), true);
    x.SendFailingRequest(Sdl(), false);
    ASSERT_TRUE(PumpUntil([&] { return log.Has("X error 4 "); })) << log.Text();
    for (int frame = 0; frame < 5; frame++) gfx->Trigger();
    EXPECT_EQ(1, log.Count("X error 3 (BadWindow")) << log.Text();
    EXPECT_EQ(1, log.Count("X error 4 (BadPixmap")) << log.Text();
    EXPECT_TRUE(log.Has("of request 8.0 on 0x1ffffff0, going on")) << log.Text();
    EXPECT_FALSE(log.Has("destroyed by another program")) << log.Text();
    EXPECT_TRUE(gfx->Trigger()) << "the program goes on";
    ReleaseServer();
  }
}

}  // namespace
