// jovar in a window on a real window system under a real window manager
// (openbox on a private Xvfb, common/xserver.h), as a user runs it: Alt+Enter
// pressed on the keyboard switches between fullscreen and a window again and
// again, and after each switch the window is on the screen, at the screen's
// size in fullscreen and at the display mode's as a window, and the program
// answers its remote console; SIGTERM in the middle of a switch ends it with
// status 0. Started windowed and with -fullscreen.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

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

class JovarWindowManagerTest : public ::testing::TestWithParam<bool> {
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
  // What the program printed, for a failure's message.
  std::string Out() const { return ztest::ReadFile(started.outFile); }

  zTestXServer x;
  jovartest::Started started;
  unsigned long window = 0;
  std::string consoleName = "jovarwm" + std::to_string((long)getpid());
  zIpcClient console;
};

TEST_P(JovarWindowManagerTest, AltEnterSwitchesSixTimesTheWindowStaysShownAndSigtermEndsIt) {
  const bool startFull = GetParam();
  const std::string dir = ztest::MakeTempDir("jovarwm");
  const std::string script = dir + "/start.tcl";
  ASSERT_TRUE(ztest::WriteFile(script, kScript));
  std::vector<std::string> args = {"-startup", script, "-w", "640", "-h", "480"};
  if (startFull) args.push_back("-fullscreen");
  started = jovartest::StartJovar(dir, args, {"XDG_STATE_HOME=" + dir + "/state", "CONSOLE_NAME=" + consoleName});
  ASSERT_GT(started.pid, 0);

  // Starting up loads the demo world: a longer wait than a switch's.
  ASSERT_TRUE(ztest::WaitFor([&] { return Shown(startFull ? kScreenW : 640, startFull ? kScreenH : 480); },
                             4 * ztest::kWaitSeconds))
      << Out();
  ASSERT_EQ("42", Ask("expr {6 * 7}")) << Out();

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

}  // namespace
