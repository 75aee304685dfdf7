// jovar on a real window system: a private Xvfb (common/xserver.h), with
// openbox (or another window manager) or with no window manager at all, and the program started on it by
// a test with a remote console to ask it things. The program inherits DISPLAY
// and SDL's X11 driver.
//
//     class MyTest : public jovartest::JovarDesktopTest {};      // openbox
//     class BareTest : public jovartest::JovarDesktopTest {
//      public:
//       BareTest() { windowManager = false; }                    // no window manager
//     };
//     TEST_F(MyTest, ...) {
//       ASSERT_NO_FATAL_FAILURE(Start(ztest::MakeTempDir("my"), {"-w", "640", "-h", "480"}));
//       ASSERT_NO_FATAL_FAILURE(WaitUp(640, 480));     // shown at that size, the console answers
//       EXPECT_EQ("42", Ask("expr {6 * 7}"));
//     }
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "common/freeport.h"
#include "common/testenv.h"
#include "common/waitfor.h"
#include "common/xserver.h"
#include "jovarrun.h"
#include "kernel/zipcclient.h"

namespace jovartest {

// The standard start-up, then the remote console on the port of CONSOLE_NAME.
inline const char* const kDesktopScript = R"(
source "home:bin/startup.tcl"
/sys/servers/remote.open $::env(CONSOLE_NAME)
)";

inline constexpr int kScreenW = 1280;
inline constexpr int kScreenH = 1024;

// An X server (with openbox unless a subclass says otherwise), and jovar started on it by a test.
class JovarDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.Start(screenW, screenH)) << x.Error();
    if (windowManager) {
      ASSERT_TRUE(x.StartWindowManager(managerName)) << x.Error();
    }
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
  // `ownGroup`: in a process group of its own (StartJovar).
  void Start(const std::string& dir, std::vector<std::string> args, std::vector<std::string> env = {},
             bool ownGroup = false) {
    const std::string script = dir + "/start.tcl";
    ASSERT_TRUE(ztest::WriteFile(script, kDesktopScript));
    args.insert(args.begin(), {"-startup", script});
    // A console port of its own: tests that run beside this one open ports in the same range.
    consoleName = ztest::FreePortName(SOCK_STREAM, "jovarwm");
    stateDir = dir + "/state";
    env.push_back("XDG_STATE_HOME=" + stateDir);
    env.push_back("CONSOLE_NAME=" + consoleName);
    window = 0;
    console.Disconnect();
    started = StartJovar(dir, args, env, JOVAR_EXE, ownGroup);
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
  // Returns after a whole frame of the program's that began after the call.
  void Frames() {
    Ask("incr ::desktopFrames");
    Ask("incr ::desktopFrames");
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

  // Set in a subclass's constructor: the screen's size, and whether a window manager runs on it, and which
  // (common/xserver.h).
  int screenW = kScreenW;
  int screenH = kScreenH;
  bool windowManager = true;
  std::string managerName = "openbox";
  zTestXServer x;
  Started started;
  unsigned long window = 0;
  std::string consoleName;
  std::string stateDir;
  zIpcClient console;
};

}  // namespace jovartest
