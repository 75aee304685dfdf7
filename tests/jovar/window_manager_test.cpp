// jovar in a window on a real window system under a real window manager
// (openbox on a private Xvfb, common/xserver.h), as a user runs it: Alt+Enter
// pressed on the keyboard switches between fullscreen and a window again and
// again, and after each switch the window is on the screen, at the screen's
// size in fullscreen and at the display mode's as a window, and the program
// answers its remote console; SIGTERM in the middle of a switch ends it with
// status 0. Started windowed and with -fullscreen. The desktop's pointer,
// placed outside the window before the start, is held over the picture in
// game control with the system GUI shown, is the user's while another
// program has the focus, and is freed by Tab; metacity's keyboard resize gives
// the window the size the user chose while the pointer is held, and the hold
// goes on after it. Another program that destroys
// the window (with and without an Alt+Enter just before) ends the program
// as a close does: status 0, a log line, no runtime folder left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/testenv.h"
#include "common/waitfor.h"
#include "jovardesktop.h"

namespace {

using jovartest::JovarDesktopTest;
using jovartest::kScreenH;
using jovartest::kScreenW;

class JovarWindowManagerTest : public JovarDesktopTest, public ::testing::WithParamInterface<bool> {};

TEST_P(JovarWindowManagerTest, AltEnterSwitchesSixTimesTheWindowStaysShownAndSigtermEndsIt) {
  const bool startFull = GetParam();
  std::vector<std::string> args = {"-w", "640", "-h", "480"};
  if (startFull) args.push_back("-fullscreen");
  ASSERT_NO_FATAL_FAILURE(Start(ztest::MakeTempDir("jovarwm"), args));
  ASSERT_NO_FATAL_FAILURE(WaitUp(startFull ? kScreenW : 640, startFull ? kScreenH : 480));

  for (int i = 1; i <= 6; i++) {
    SCOPED_TRACE("Alt+Enter " + std::to_string(i));
    const bool full = (i % 2 == 1) != startFull;
    x.PressKeys({"Alt_L", "Return"});
    ASSERT_TRUE(ztest::WaitFor([&] { return Shown(full ? kScreenW : 640, full ? kScreenH : 480); })) << Out();
    EXPECT_EQ(std::to_string(i), Ask("incr ::switches")) << Out();
  }

  // SIGTERM while the display is being switched: the program ends as the quit key ends it.
  x.PressKeys({"Alt_L", "Return"});
  kill(pid_t(started.pid), SIGTERM);
  const jovartest::RunResult run = jovartest::WaitJovar(started, 4 * ztest::kWaitSeconds);
  started.pid = -1;
  ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
  EXPECT_EQ(0, WEXITSTATUS(run.status)) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Start, JovarWindowManagerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Fullscreen" : "Windowed");
                         });

// The pointer rests on the desktop beside where the window opens when the program starts; F2 shows the system GUI
// in game control. The held cursor is then over the picture (the position read outside the window is taken at its
// centre), and a click there stays with the program. With another program's window activated the pointer goes
// where the user moves it; back in the program it is held again, and Tab (GUI control) frees it. Before, the
// pointer was held at the desktop position it had at the start, whatever had the focus, and a click there went to
// the desktop.
TEST_F(JovarDesktopTest, ThePointerIsHeldOverThePictureOnlyWhileTheProgramHasTheFocus) {
  x.MovePointer(1100, 900);
  ASSERT_NO_FATAL_FAILURE(Start(ztest::MakeTempDir("jovarpointer"), {"-w", "640", "-h", "480"}));
  ASSERT_NO_FATAL_FAILURE(WaitUp(640, 480));
  x.AskActivate(window);
  ASSERT_TRUE(ztest::WaitFor([&] { return x.FocusWindow() == window; })) << Out();

  x.PressKeys({"F2"});
  ASSERT_TRUE(ztest::WaitFor([&] { return PointerOverWindow(); })) << "the cursor is held off the picture";
  int px = 0, py = 0;
  ASSERT_TRUE(x.PointerPos(px, py));
  x.Click(px, py);
  ASSERT_EQ("1", Ask("incr ::frames")) << Out();
  ASSERT_EQ("2", Ask("incr ::frames")) << Out();
  EXPECT_EQ(window, x.FocusWindow()) << "the click went past the program";
  EXPECT_TRUE(PointerOverWindow());

  const unsigned long other = x.OpenOtherWindow("Another program", 900, 700, 200, 150);
  ASSERT_NE(0ul, other);
  ASSERT_TRUE(ztest::WaitFor([&] { return x.Viewable(other); }));
  x.AskActivate(other);
  ASSERT_TRUE(ztest::WaitFor([&] { return x.FocusWindow() == other; }));
  // A frame of the program's that began after the focus went.
  ASSERT_EQ("3", Ask("incr ::frames")) << Out();
  x.MovePointer(1000, 800);
  ASSERT_EQ("4", Ask("incr ::frames")) << Out();
  ASSERT_EQ("5", Ask("incr ::frames")) << Out();
  EXPECT_TRUE(x.PointerAt(1000, 800)) << "the program took the pointer while another program had the focus";

  x.AskActivate(window);
  ASSERT_TRUE(ztest::WaitFor([&] { return x.FocusWindow() == window; }));
  EXPECT_TRUE(ztest::WaitFor([&] { return PointerOverWindow(); })) << "the hold did not resume";

  x.PressKeys({"Tab"});
  ASSERT_EQ("6", Ask("incr ::frames")) << Out();
  ASSERT_EQ("7", Ask("incr ::frames")) << Out();
  int sx = 0, sy = 0;
  ASSERT_TRUE(x.ScreenPos(window, sx, sy));
  x.MovePointer(sx + 100, sy + 100);
  ASSERT_EQ("8", Ask("incr ::frames")) << Out();
  ASSERT_EQ("9", Ask("incr ::frames")) << Out();
  EXPECT_TRUE(x.PointerAt(sx + 100, sy + 100)) << "GUI control holds the pointer";
  x.DestroyWindow(other);
}

// The system GUI shown over the game's look: the pointer is held over the picture, for the tests below.
class JovarHeldPointerTest : public JovarDesktopTest {
 protected:
  // Starts the program in a window of 640x480 with the pointer beside it, activates the window, moves the pointer
  // into it and presses F2; returns once the pointer is held (the same in two looks a frame apart), the held place in
  // the client area in heldX, heldY.
  void StartHeld(const std::string& dir) {
    x.MovePointer(1100, 900);
    ASSERT_NO_FATAL_FAILURE(Start(dir, {"-w", "640", "-h", "480"}));
    ASSERT_NO_FATAL_FAILURE(WaitUp(640, 480));
    x.AskActivate(window);
    ASSERT_TRUE(ztest::WaitFor([&] { return x.FocusWindow() == window; })) << Out();
    int sx = 0, sy = 0;
    ASSERT_TRUE(x.SettledScreenPos(window, sx, sy));
    x.MovePointer(sx + 100, sy + 100);
    x.PressKeys({"F2"});
    ASSERT_TRUE(ztest::WaitFor([&] { return Ask("/sys/servers/gui.getrootwindow") == "SystemRootWindow"; }))
        << "F2 did not show the system GUI\n" << Out();
    ASSERT_TRUE(ztest::WaitFor([&] {
      Frames();
      int px = 0, py = 0;
      if (!PointerOverWindow() || !x.PointerPos(px, py)) return false;
      const bool same = px - sx == heldX && py - sy == heldY;
      heldX = px - sx;
      heldY = py - sy;
      return same;
    })) << "the pointer is not held over the picture: " << Where();
  }
  // The pointer and the window's client area, for a failure's message.
  std::string Where() {
    int px = 0, py = 0, sx = 0, sy = 0, w = 0, h = 0;
    x.PointerPos(px, py);
    x.ScreenPos(window, sx, sy);
    x.GetSize(window, w, h);
    return "pointer at " + std::to_string(px) + "," + std::to_string(py) + ", window " + std::to_string(w) + "x" +
           std::to_string(h) + " at " + std::to_string(sx) + "," + std::to_string(sy);
  }

  int heldX = -1, heldY = -1;
};

// The system GUI shown over the game's look holds the pointer at the client position where the look began. The user
// then makes the window smaller than that position through the window manager (to 300x200, 300x480, 640x200): the
// pointer is held inside the window in every look over a second, a move into the window stays in it, and a click
// there reaches the program and leaves the focus with it. Before, the pointer was held beside the window, on the
// desktop: a move into the window was taken back out at the next frame, and a click went to the desktop (under
// openbox its root menu opened and took the focus).
class JovarSmallerWindowTest : public JovarHeldPointerTest, public ::testing::WithParamInterface<const char*> {
 public:
  JovarSmallerWindowTest() { managerName = GetParam(); }

 protected:
  // How often the program has logged a press of the mouse's left button since its input logging began.
  int LeftPresses() { return ztest::CountOf(Out(), "type=button_down btn=0"); }
};

TEST_P(JovarSmallerWindowTest, ThePointerIsHeldInsideAWindowMadeSmallerThanTheHeldPosition) {
  ASSERT_NO_FATAL_FAILURE(StartHeld(ztest::MakeTempDir("jovarsmaller")));
  Ask("/sys/servers/input.startlogging");

  const struct {
    int w, h;
  } sizes[] = {{300, 200}, {300, 480}, {640, 200}};
  for (const auto& size : sizes) {
    SCOPED_TRACE("made " + std::to_string(size.w) + "x" + std::to_string(size.h));
    x.Resize(window, size.w, size.h);
    ASSERT_TRUE(ztest::WaitFor([&] {
      int w = 0, h = 0;
      return x.GetSize(window, w, h) && w == size.w && h == size.h;
    })) << "the window manager did not resize the window: " << Where();
    int sx = 0, sy = 0;
    ASSERT_TRUE(x.SettledScreenPos(window, sx, sy));
    ASSERT_TRUE(heldX >= size.w || heldY >= size.h) << "held at " << heldX << "," << heldY << ", inside the window";

    ASSERT_TRUE(ztest::WaitFor([&] { return PointerOverWindow(); })) << "held outside the window: " << Where();
    const auto start = std::chrono::steady_clock::now();
    int looks = 0;
    while (ztest::SecondsSince(start) < 1.0) {
      Frames();
      looks++;
      ASSERT_TRUE(PointerOverWindow()) << "look " << looks << ": " << Where();
    }

    x.MovePointer(sx + 10, sy + 10);
    Frames();
    EXPECT_TRUE(PointerOverWindow()) << "a move into the window was taken out of it: " << Where();

    const int pressed = LeftPresses();
    int px = 0, py = 0;
    ASSERT_TRUE(x.PointerPos(px, py));
    x.Click(px, py);
    EXPECT_TRUE(ztest::WaitFor([&] { return LeftPresses() > pressed; }))
        << "a click at " << px << "," << py << " did not reach the program: " << Where() << "\n" << Out();
    Frames();
    EXPECT_EQ(window, x.FocusWindow()) << "the click went past the program: " << Where();
    EXPECT_TRUE(PointerOverWindow()) << Where();
  }
}

INSTANTIATE_TEST_SUITE_P(Managers, JovarSmallerWindowTest, ::testing::Values("openbox", "metacity"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "metacity" ? "Metacity" : "Openbox";
                         });

// The user resizes the window with metacity's keyboard resize (Alt+F8) while the program holds the pointer. Ended
// with Return, no key between and a second of the program's frames let pass, the window keeps its size; with Right
// and Down twice each between (the first press of each picks the edge, the second moves it by metacity's step of 10
// pixels) it becomes 650x490, and then with Left and Up 660x500 (metacity leaves the pointer on the edge above the
// window then, where the X server tells the window nothing of the end of metacity's hold of the pointer). The hold
// goes on after each. Before, the program moved the pointer back to the held position at every frame of the resize,
// and metacity sized the window after the pointer: 640x241 untouched, a sliver with the keys.
class JovarKeyboardResizeTest : public JovarHeldPointerTest {
 public:
  JovarKeyboardResizeTest() { managerName = "metacity"; }
};

TEST_F(JovarKeyboardResizeTest, TheWindowTakesTheSizeTheUserChoseAndTheHoldGoesOn) {
  ASSERT_NO_FATAL_FAILURE(StartHeld(ztest::MakeTempDir("jovarkeyresize")));
  x.WatchFocus(window);
  const struct {
    const char* what;
    std::vector<const char*> keys;
    int w, h;
  } cases[] = {
      {"no key", {}, 640, 480},
      {"Right, Right, Down, Down", {"Right", "Right", "Down", "Down"}, 650, 490},
      {"Left, Left, Up, Up", {"Left", "Left", "Up", "Up"}, 660, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    x.PressKeys({"Alt_L", "F8"});
    ASSERT_TRUE(ztest::WaitFor([&] { return x.KeyboardGrabbedAway(); }))
        << "the window manager's keyboard resize did not begin: " << Where();
    const auto start = std::chrono::steady_clock::now();
    while (ztest::SecondsSince(start) < 1.0) Frames();
    for (const char* key : c.keys) {
      x.PressKeys({key});
      Frames();
    }
    x.PressKeys({"Return"});
    ASSERT_TRUE(ztest::WaitFor([&] { return !x.KeyboardGrabbedAway(); }))
        << "the window manager's keyboard resize did not end: " << Where();
    Frames();
    int w = 0, h = 0;
    EXPECT_TRUE(x.GetSize(window, w, h) && w == c.w && h == c.h) << Where();
    int sx = 0, sy = 0;
    ASSERT_TRUE(x.SettledScreenPos(window, sx, sy));
    EXPECT_TRUE(ztest::WaitFor([&] { return x.PointerAt(sx + heldX, sy + heldY); }))
        << "the hold did not go on at " << heldX << "," << heldY << ": " << Where();
  }
}

// Another program destroys the window (as `xdotool windowclose` does), three times from a quiet frame and three
// times during an Alt+Enter (right after the keys, 0.1 s and 0.3 s after): each time the program ends as when the
// window manager closes the window: status 0, the log says why, and no private runtime folder is left. Before, it
// ended with status 1 (Xlib's default error handler) or hung for good inside SDL's error handler.
class JovarDestroyedWindowTest : public JovarDesktopTest, public ::testing::WithParamInterface<bool> {};

TEST_P(JovarDestroyedWindowTest, TheProgramEndsAsAClose) {
  const bool altEnter = GetParam();
  for (const int delayMs : {0, 100, 300}) {
    SCOPED_TRACE("destroyed " + std::to_string(delayMs) + " ms after " + (altEnter ? "Alt+Enter" : "the first look"));
    const std::string dir = ztest::MakeTempDir("jovardestroyed");
    const std::string tmp = dir + "/tmp";
    ASSERT_TRUE(std::filesystem::create_directories(tmp));
    ASSERT_NO_FATAL_FAILURE(Start(dir, {"-w", "640", "-h", "480"}, {"TMPDIR=" + tmp, "XDG_RUNTIME_DIR"}));
    ASSERT_NO_FATAL_FAILURE(WaitUp(640, 480));
    if (altEnter) x.PressKeys({"Alt_L", "Return"});
    // Where in the program's frames the window goes: a moment of the scenario, not a wait for an outcome.
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    x.DestroyWindow(window);
    const jovartest::RunResult run = jovartest::WaitJovar(started, ztest::kWaitSeconds);
    started.pid = -1;
    const std::string log = jovartest::RunLog(run, dir + "/state");
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status << "\n" << run.out << log;
    EXPECT_EQ(0, WEXITSTATUS(run.status)) << run.out << log;
    const std::string line = "zpSdlWindow: the window was destroyed by another program, closing\n";
    EXPECT_NE(std::string::npos, log.find(line)) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "said twice: " << log;
    EXPECT_TRUE(ztest::ListDir(tmp).empty()) << "a runtime folder is left";
  }
}

INSTANTIATE_TEST_SUITE_P(During, JovarDestroyedWindowTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "AltEnter" : "QuietFrame");
                         });

}  // namespace
