// jovar in a window under openbox, stopped again and again at random moments
// of its frames, as Ctrl+Z in its terminal (SIGTSTP) or a debugger's
// interrupt (SIGSTOP) stops it: while it is stopped every other program
// still gets its answers from the X server, and once continued it goes on
// and ends with status 0 on SIGTERM. A program that holds the X server for
// other clients (a server grab) for a moment of every frame keeps it for as
// long as it is stopped inside that moment: the whole desktop freezes, the
// terminal where the user would type `fg` among it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "common/testenv.h"
#include "common/waitfor.h"
#include "jovardesktop.h"

namespace {

using jovartest::JovarDesktopTest;

class JovarStopTest : public JovarDesktopTest {
 protected:
  // Waits until the started program is stopped; false (with `why`) when it ended instead or did not stop in time.
  bool WaitStopped(std::string& why) {
    const pid_t pid = pid_t(started.pid);
    int status = 0;
    const bool reported = ztest::WaitFor([&] {
      const pid_t got = waitpid(pid, &status, WNOHANG | WUNTRACED);
      return got == pid;
    });
    if (!reported) {
      why = "the program did not stop";
      return false;
    }
    if (!WIFSTOPPED(status)) {
      started.pid = -1;
      why = "the program ended (status " + std::to_string(status) + ")";
      return false;
    }
    return true;
  }
};

// 100 stops by SIGTSTP and 60 by SIGSTOP, mixed, each at a random moment 20 to 200 ms after the program was
// continued, the time of several frames. After each stop another client asks the X server something and must get
// its answer within the shared deadline. Every 20 stops the program's console answers, a sign that its frames go on.
TEST_F(JovarStopTest, StoppedAtRandomMomentsItNeverHoldsTheXServerForOtherPrograms) {
  // A job of its own, as a shell starts it: the kernel delivers SIGTSTP to it.
  ASSERT_NO_FATAL_FAILURE(Start(ztest::MakeTempDir("jovarstop"), {"-w", "640", "-h", "480"}, {}, true));
  ASSERT_NO_FATAL_FAILURE(WaitUp(640, 480));
  x.AskActivate(window);
  ASSERT_TRUE(ztest::WaitFor([&] { return x.FocusWindow() == window; })) << Out();
  ASSERT_TRUE(x.Answers(ztest::kWaitSeconds));

  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> momentMs(20, 200);
  int tstops = 0, stops = 0, asked = 0;
  while (tstops + stops < 160) {
    // Three SIGTSTPs in every five stops, until each kind has its count.
    const bool tstp = tstops < 100 && (stops >= 60 || (tstops + stops) % 5 < 3);
    const int sig = tstp ? SIGTSTP : SIGSTOP;
    (tstp ? tstops : stops)++;
    SCOPED_TRACE(std::string(tstp ? "SIGTSTP " : "SIGSTOP ") + std::to_string(tstp ? tstops : stops));
    // Where in the program's frames the stop lands: a moment of the scenario, not a wait for an outcome.
    std::this_thread::sleep_for(std::chrono::milliseconds(momentMs(random)));
    ASSERT_EQ(0, kill(pid_t(started.pid), sig));
    std::string why;
    ASSERT_TRUE(WaitStopped(why)) << why << "\n" << Out();
    // What the program sent before it stopped reaches the server first: whatever hold it leaves is in place then.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool answered = x.Answers(ztest::kWaitSeconds);
    kill(pid_t(started.pid), SIGCONT);
    ASSERT_TRUE(answered) << "the stopped program holds the X server: every other program waits";
    if ((tstops + stops) % 20 == 0) {
      asked++;
      ASSERT_EQ(std::to_string(asked), Ask("incr ::asked")) << Out();
    }
  }
  EXPECT_TRUE(x.Viewable(window));

  kill(pid_t(started.pid), SIGTERM);
  const jovartest::RunResult run = jovartest::WaitJovar(started, 4 * ztest::kWaitSeconds);
  started.pid = -1;
  ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status << "\n" << run.out;
  EXPECT_EQ(0, WEXITSTATUS(run.status)) << run.out;
}

}  // namespace
