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

#include "common/freeport.h"
#include "common/testenv.h"
#include "common/waitfor.h"
#include "common/xserver.h"
#include "jovarrun.h"
#include "kernel/zipcclient.h"

namespace {

// The standard start-up, then the remote console on the port of CONSOLE_NAME.
const char* const kScript = R"(
source "home:bin/startup.tcl"
/sys/servers/remote.open $::env(CONSOLE_NAME)
)";

constexpr int kScreenW = 1280;
constexpr int kScreenH = 1024;

// An X server with openbox, and jovar started on it by a test.
class JovarDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.Start(kScreenW, kScreenH)) << x.Error();
    ASSERT_TRUE(x.StartWindowManager()) << x.Error();
    // jovar inherits DISPLAY and SDL's X11 driver.
    x.Use();
  }
  void TearDown() override {
    if (started.pid > 0 && waitpid(pid_t(started.pid), nullptr, WNOHANG) == 0) {
      kill(pid_t(started.pid), SIGKILL);
      waitpid(pid_t(started.pid), nullptr, 0);
    }
    x.Stop();
  }

  // Starts jovar with the start-up script that opens the remote console, a folder of its own (its log below
  // `dir`/state) and the arguments.
  void Start(const std::string& dir, std::vector<std::string> args, std::vector<std::string> env = {}) {
    const std::string script = dir + "/start.tcl";
    ASSERT_TRUE(ztest::WriteFile(script, kScript));
    args.insert(args.begin(), {"-startup", script});
    // A console port of its own: tests that run beside this one open ports in the same range.
    consoleName = ztest::FreePortName(SOCK_STREAM, "jovarwm");
    stateDir = dir + "/state";
    env.push_back("XDG_STATE_HOME=" + stateDir);
    env.push_back("CONSOLE_NAME=" + consoleName);
    window = 0;
    console.Disconnect();
    started = jovartest::StartJovar(dir, args, env);
    ASSERT_GT(started.pid, 0);
  }
  // Waits for the started program's window to be shown at w x h and its console to answer (starting up loads the
  // demo world: a longer wait than a switch's).
  void WaitUp(int w, int h) {
    ASSERT_TRUE(ztest::WaitFor([&] { return Shown(w, h); }, 4 * ztest::kWaitSeconds)) << Out();
    ASSERT_EQ("42", Ask("expr {6 * 7}")) << Out();
  }
  // The window is on the screen at w x h (found by its title the first time).
  bool Shown(int w, int h) {
    if (!window) window = x.FindWindow("Jovar");
    int ww = 0, wh = 0;
    return window && x.Viewable(window) && x.GetSize(window, ww, wh) && ww == w && wh == h;
  }
  // The remote console's answer to a line ("" when none came within the wait deadline).
  std::string Ask(const std::string& line) {
    if (!console.IsConnected()) {
      if (!console.Connect(zIpcAddress("127.0.0.1", consoleName.c_str()))) return "";
      console.SetBlocking(false);
    }
    zIpcBuffer msg(line.c_str());
    if (!console.Send(msg)) return "";
    zIpcBuffer answer(4096);
    if (!ztest::WaitFor([&] { return console.Receive(answer); })) return "";
    const char* s = answer.GetFirstString();
    return s ? s : "";
  }
  // What the program printed and logged, for a failure's message.
  std::string Out() const {
    return ztest::ReadFile(started.outFile) + ztest::ReadFile(stateDir + "/Quillmark/Zolvan2/jovar.log");
  }

  // The pointer is over the window's client area.
  bool PointerOverWindow() {
    int px = 0, py = 0, sx = 0, sy = 0, w = 0, h = 0;
    return x.PointerPos(px, py) && x.ScreenPos(window, sx, sy) && x.GetSize(window, w, h) && px >= sx &&
           py >= sy && px < sx + w && py < sy + h;
  }
  // The pointer is at screen pixel px, py.
  bool PointerAt(int px, int py) {
    int cx = 0, cy = 0;
    return x.PointerPos(cx, cy) && cx == px && cy == py;
  }

  zTestXServer x;
  jovartest::Started started;
  unsigned long window = 0;
  std::string consoleName;
  std::string stateDir;
  zIpcClient console;
};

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
