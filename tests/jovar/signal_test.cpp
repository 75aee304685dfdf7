// jovar ended from outside: SIGTERM (a desktop's logout, `kill`), SIGINT
// (Ctrl+C in a terminal) and SIGHUP (the terminal closed) end the program as
// the quit key does. The frame loop ends, the GUI closes and runs its close
// procedure (which here saves a preference, as a script keeping settings
// does), the servers shut down and log it, and the status is 0. Signals
// that keep coming while it shuts down change nothing, up to its very end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/testenv.h"
#include "jovarrun.h"

namespace {

// Runs the demo world until the signal comes: at frame 5 it notes that it runs (and with SIGNAL_TEST_ESC set it
// presses Esc itself). The GUI's close procedure saves the frame it ended at as a preference.
const char* const kScript = R"(
rename OnWorldFrame offscreenWorldFrame
set ::notes [open $::env(SIGNAL_TEST_NOTES) w]
proc OnWorldFrame {} {
    offscreenWorldFrame
    if {$::offscreenFrame == 5} {
        note running
        if {[info exists ::env(SIGNAL_TEST_ESC)]} { key esc }
    }
}
rename OnGuiServerClose signalTestGuiClose
proc OnGuiServerClose {} {
    set pref /sys/servers/pref
    set opened 0
    if {![$pref.isopen]} { set opened [$pref.open] }
    $pref.writeint signalTestLastFrame $::offscreenFrame
    if {$opened} { $pref.close }
    puts "signaltest: preferences saved"
    signalTestGuiClose
}
)";

// Waits until `path` holds `text`, or the program ended, or the deadline passed; true when the text came.
bool WaitForText(const std::string& path, const std::string& text, long pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ztest::ReadFile(path).find(text) != std::string::npos) return true;
    // A program that ended will write nothing more (its status stays for WaitJovar).
    siginfo_t info{};
    if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(JovarSignalTest, TermIntAndHupEndTheProgramAsTheQuitKeyDoes) {
  struct Case {
    const char* what;
    std::vector<int> signals;  // sent at once; none: the Esc key instead
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"Esc", {}, {}},
      {"SIGTERM", {SIGTERM}, {"SIGTERM"}},
      {"SIGINT", {SIGINT}, {"SIGINT"}},
      {"SIGHUP", {SIGHUP}, {"SIGHUP"}},
      // A session's end sends both: the one delivered first counts (the system may deliver either first), the
      // other changes nothing.
      {"SIGTERM and SIGHUP", {SIGTERM, SIGHUP}, {"SIGTERM", "SIGHUP"}},
  };
  const std::string dir = ztest::MakeTempDir("jovarsignal");
  const std::string script = dir + "/signal.tcl";
  ASSERT_TRUE(ztest::WriteFile(script, "source \"" + ztest::SourceDir() + "/scripts/run_offscreen.tcl\"\n" +
                                           jovartest::kGuiProcs + kScript));
  // The runs go side by side; each waits for its own notes.
  struct Run {
    std::string state, config, notes;
    jovartest::Started started;
    bool running = false;
    jovartest::RunResult result;
  };
  std::vector<Run> runs(cases.size());
  for (size_t i = 0; i < cases.size(); i++) {
    const std::string runDir = dir + "/" + cases[i].what;
    EXPECT_TRUE(std::filesystem::create_directories(runDir)) << runDir;
    Run& r = runs[i];
    r.state = runDir + "/state";
    r.config = runDir + "/config";
    r.notes = runDir + "/notes.txt";
    std::vector<std::string> env = {"XDG_STATE_HOME=" + r.state, "XDG_CONFIG_HOME=" + r.config,
                                    "SIGNAL_TEST_NOTES=" + r.notes, "JOVAR_FRAMES=1000000", "JOVAR_SHOTS="};
    if (cases[i].signals.empty()) env.push_back("SIGNAL_TEST_ESC=1");
    r.started = jovartest::StartJovar(runDir, {"-startup", script, "-w", "160", "-h", "120"}, env);
  }
  for (size_t i = 0; i < cases.size(); i++) {
    Run& r = runs[i];
    if (r.started.pid <= 0) continue;
    r.running = WaitForText(r.notes, "running", r.started.pid, 240.0);
    for (int signal : cases[i].signals) {
      if (r.running) kill(pid_t(r.started.pid), signal);
    }
    r.result = jovartest::WaitJovar(r.started, 240.0);
  }

  const std::string saved = "signaltest: preferences saved\n";
  std::string escTail;  // what the Esc run logged after saving its preferences
  for (size_t i = 0; i < cases.size(); i++) {
    const Case& c = cases[i];
    const Run& r = runs[i];
    SCOPED_TRACE(c.what);
    ASSERT_GT(r.started.pid, 0);
    ASSERT_TRUE(r.running) << r.result.out;
    ASSERT_TRUE(WIFEXITED(r.result.status)) << "ended by signal " << WTERMSIG(r.result.status) << "\n" << r.result.out;
    EXPECT_EQ(0, WEXITSTATUS(r.result.status)) << r.result.out;

    // The preference the close procedure wrote is in the preference file.
    const std::string prefs = ztest::ReadFile(r.config + "/Tallowmere Works/Jovar");
    EXPECT_NE(std::string::npos, prefs.find("signalTestLastFrame=")) << prefs;

    // The log: the signal named, then the GUI's close, then the shutdown lines of a quit, up to its end.
    const std::string log = jovartest::RunLog(r.result, r.state);
    const size_t at = log.rfind(saved);
    ASSERT_NE(std::string::npos, at) << log;
    const std::string tail = log.substr(at + saved.size());
    if (c.signals.empty()) {
      escTail = tail;
      EXPECT_NE(std::string::npos, tail.find("Successfully shut down OpenAL\n")) << tail;
      EXPECT_NE(std::string::npos, tail.find("zD3D9Server::DeviceClose()\n")) << tail;
      EXPECT_EQ(std::string::npos, log.find("received, quitting")) << log;
    } else {
      EXPECT_FALSE(escTail.empty());
      EXPECT_EQ(escTail, tail) << log;
      const std::string said = " received, quitting\n";
      const size_t quitting = log.find(said);
      ASSERT_NE(std::string::npos, quitting) << log;
      EXPECT_EQ(quitting, log.rfind(said)) << "one signal counted\n" << log;
      EXPECT_LT(quitting, at) << log;
      const size_t lineStart = log.rfind('\n', quitting) + 1;  // 0 when it is the first line
      const std::string line = log.substr(lineStart, quitting + said.size() - lineStart);
      bool named = false;
      for (const std::string& name : c.names) named = named || line == "JovarApp::Run(): " + name + said;
      EXPECT_TRUE(named) << line;
    }
  }
}

// A signal that asks to quit, and then TERM, INT and HUP in turn every 5 ms until the process has ended: the first
// ends the run as above, the others come during the teardown and the exit after it, and change nothing. One run for
// each first signal, side by side.
TEST(JovarSignalTest, ABurstOfSignalsDuringTheShutdownChangesNothing) {
  const std::string dir = ztest::MakeTempDir("jovarburst");
  const std::string script = dir + "/signal.tcl";
  ASSERT_TRUE(ztest::WriteFile(script, "source \"" + ztest::SourceDir() + "/scripts/run_offscreen.tcl\"\n" +
                                           jovartest::kGuiProcs + kScript));
  const std::array<int, 3> kinds = {SIGTERM, SIGINT, SIGHUP};
  struct Run {
    std::string dir;
    jovartest::Started started;
    bool running = false;
    bool ended = false;
    int sent = 0;  // signals after the first
    jovartest::RunResult result;
  };
  std::vector<Run> runs(kinds.size());
  for (size_t i = 0; i < kinds.size(); i++) {
    Run& r = runs[i];
    r.dir = dir + "/" + std::to_string(kinds[i]);
    EXPECT_TRUE(std::filesystem::create_directories(r.dir)) << r.dir;
    r.started = jovartest::StartJovar(r.dir, {"-startup", script, "-w", "160", "-h", "120"},
                                      {"XDG_STATE_HOME=" + r.dir + "/state", "XDG_CONFIG_HOME=" + r.dir + "/config",
                                       "SIGNAL_TEST_NOTES=" + r.dir + "/notes", "JOVAR_FRAMES=1000000", "JOVAR_SHOTS="});
  }
  for (Run& r : runs) {
    r.running = r.started.pid > 0 && WaitForText(r.dir + "/notes", "running", r.started.pid, 240.0);
    r.ended = !r.running;
  }
  for (size_t i = 0; i < kinds.size(); i++) {
    if (runs[i].running) kill(pid_t(runs[i].started.pid), kinds[i]);
  }
  // The burst, to each program until it has ended (its status stays for WaitJovar).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  for (bool any = true; any && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    any = false;
    for (Run& r : runs) {
      if (r.ended) continue;
      siginfo_t info{};
      r.ended = waitid(P_PID, id_t(r.started.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
      if (r.ended) continue;
      any = true;
      kill(pid_t(r.started.pid), kinds[size_t(r.sent++) % kinds.size()]);
    }
  }
  for (Run& r : runs) r.result = jovartest::WaitJovar(r.started, 240.0);

  for (size_t i = 0; i < kinds.size(); i++) {
    const Run& r = runs[i];
    SCOPED_TRACE(kinds[i]);
    ASSERT_GT(r.started.pid, 0);
    ASSERT_TRUE(r.running) << r.result.out;
    ASSERT_TRUE(WIFEXITED(r.result.status)) << "ended by signal " << WTERMSIG(r.result.status) << " after " << r.sent
                                            << " more signals\n" << r.result.out;
    EXPECT_EQ(0, WEXITSTATUS(r.result.status)) << r.result.out;
    EXPECT_GE(r.sent, 3) << "the shutdown lasts more than a few 5 ms steps";
    // One signal counted; the shutdown ran to its end.
    const std::string log = jovartest::RunLog(r.result, r.dir + "/state");
    const std::string said = " received, quitting\n";
    ASSERT_NE(std::string::npos, log.find(said)) << log;
    EXPECT_EQ(log.find(said), log.rfind(said)) << log;
    EXPECT_NE(std::string::npos, log.find("signaltest: preferences saved\n")) << log;
    EXPECT_NE(std::string::npos, log.find("Successfully shut down OpenAL\n")) << log;
    EXPECT_NE(std::string::npos, log.find("zD3D9Server::DeviceClose()\n")) << log;
  }
}

}  // namespace
