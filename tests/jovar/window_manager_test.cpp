// jovar in a window on a real window system under a real window manager
// (openbox on a private Xvfb, common/xserver.h), as a user runs it: Alt+Enter
// pressed on the keyboard switches between fullscreen and a window again and
// again, and after each switch the window is on the screen, at the screen's
// size in fullscreen and at the display mode's as a window, and the program
// answers its remote console; SIGTERM in the middle of a switch ends it with
// status 0. Started windowed and with -fullscreen. The desktop's pointer,
// placed outside the window before the start, is held over the picture in
// game control with the system GUI shown, is the user's while another
// program has the focus, and is freed by Tab. Another program that destroys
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
  EXPECT_TRUE(PointerAt(1000, 800)) << "the program took the pointer while another program had the focus";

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
  EXPECT_TRUE(PointerAt(sx + 100, sy + 100)) << "GUI control holds the pointer";
  x.DestroyWindow(other);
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
