// jovar's log file as programs share it: two programs running at once each
// keep their lines, JOVAR_LOG_MAX_BYTES keeps the file at its cap, and a
// message cut at the line limit still ends its line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "common/applog.h"
#include "common/freeport.h"
#include "common/testenv.h"
#include "jovarrun.h"

namespace {

// Writes the start-up script `name` in `dir`: run_offscreen.tcl, then `body`; its path.
std::string OffscreenScript(const std::string& dir, const char* name, const std::string& body) {
  const std::string script = dir + "/" + name;
  EXPECT_TRUE(ztest::WriteFile(script, "source \"" + ztest::SourceDir() + "/scripts/run_offscreen.tcl\"\n" + body));
  return script;
}

// Runs jovar offscreen at 160 x 120 in the run folder `runDir` with the start-up script and the variables of `env`.
jovartest::RunResult RunSmall(const std::string& runDir, const std::string& script,
                              const std::vector<std::string>& env) {
  return jovartest::RunJovar(runDir, {"-startup", script, "-w", "160", "-h", "120"}, env);
}

// Every world frame puts 50 numbered lines into the log.
const char* const kFloodScript = R"(
rename OnWorldFrame offscreenWorldFrame
proc OnWorldFrame {} {
    for {set i 0} {$i < 50} {incr i} {
        puts [format "flood %s %03d %03d ................................" $::env(LOG_TAG) $::offscreenFrame $i]
    }
    offscreenWorldFrame
}
)";

// The numbers "<frame> <i>" of the flood lines of `tag` in `log`, in order, as frame * 50 + i.
std::vector<int> FloodLines(const std::string& log, const std::string& tag) {
  std::vector<int> out;
  const std::string mark = "flood " + tag + " ";
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    out.push_back(std::stoi(log.substr(at + mark.size(), 3)) * 50 + std::stoi(log.substr(at + mark.size() + 4, 3)));
  }
  return out;
}

TEST(JovarLogTest, TwoProgramsAtOnceKeepTheirLinesAndTheFileKeepsItsCap) {
  const std::string dir = ztest::MakeTempDir("jovarlog");
  const std::string state = dir + "/state";
  const std::string script = OffscreenScript(dir, "flood.tcl", kFloodScript);
  const long long cap = 65536;
  jovartest::RunResult runs[2];
  const char* tags[2] = {"a", "b"};
  std::vector<std::thread> threads;
  for (int k = 0; k < 2; k++) {
    const std::string runDir = ztest::MakeTempDir(tags[k]);
    threads.emplace_back([&, k, runDir] {
      runs[k] = RunSmall(runDir, script,
                         {"XDG_STATE_HOME=" + state, "JOVAR_LOG_MAX_BYTES=" + std::to_string(cap), "JOVAR_FRAMES=12",
                          "JOVAR_SHOTS=", std::string("LOG_TAG=") + tags[k]});
    });
  }
  for (std::thread& t : threads) t.join();

  const std::string path = state + "/Quillmark/Zolvan2/jovar.log";
  const std::string current = ztest::ReadFile(path), older = ztest::ReadFile(path + ".1");
  // About 2 x 13 x 50 lines of 77 bytes went in, more than the cap and less
  // than twice it: the file was rotated once, and neither file is past the
  // cap by more than a line of the other program.
  EXPECT_LE(current.size(), size_t(cap) + 256);
  EXPECT_LE(older.size(), size_t(cap) + 256);
  EXPECT_GT(older.size(), size_t(cap) - 256);
  for (int k = 0; k < 2; k++) {
    SCOPED_TRACE(tags[k]);
    ASSERT_TRUE(WIFEXITED(runs[k].status)) << runs[k].out;
    EXPECT_EQ(0, WEXITSTATUS(runs[k].status)) << runs[k].out;
    // Every line of each program is there, whole and in order.
    const std::vector<int> lines = FloodLines(jovartest::RunLog(runs[k], state), tags[k]);
    ASSERT_GE(lines.size(), 12u * 50u);
    EXPECT_EQ(0, lines.front());
    for (size_t i = 1; i < lines.size(); i++) ASSERT_EQ(lines[i - 1] + 1, lines[i]) << "line " << i;
  }
}

// A script opens the remote console; on the first world frame a client of
// its own sends a line that prints 100 lines with puts.
const char* const kConsoleScript = R"(
/sys/servers/remote.open $::env(CONSOLE_NAME)
proc consolePort {name} {
    set sum 0
    set i 0
    foreach c [split $name ""] {
        incr i
        incr sum [expr {$i * [scan $c %c]}]
    }
    return [expr {12000 + $sum % 999}]
}
rename OnWorldFrame offscreenWorldFrame
proc OnWorldFrame {} {
    if {$::offscreenFrame == 1} {
        set ::consoleSock [socket 127.0.0.1 [consolePort $::env(CONSOLE_NAME)]]
        fconfigure $::consoleSock -translation binary
        set line {for {set i 0} {$i < 100} {incr i} { puts "consoleputs $i" }}
        puts -nonewline $::consoleSock "~handshake $::env(CONSOLE_NAME)\0$line\0"
        flush $::consoleSock
    }
    offscreenWorldFrame
}
)";

// What a console line prints with puts passes the console's log budgets
// (5 lines in 5 s for its address), and the report of the lines held back
// is in the program's log as it ends: the console closes while the log is
// open.
TEST(JovarLogTest, AConsoleLinesPutsIsBudgetedAndTheRestReportedInTheLog) {
  const std::string dir = ztest::MakeTempDir("jovarconsolelog");
  const std::string state = dir + "/state";
  const std::string script = OffscreenScript(dir, "console.tcl", kConsoleScript);
  const jovartest::RunResult run =
      RunSmall(ztest::MakeTempDir("run"), script,
               {"XDG_STATE_HOME=" + state, "JOVAR_FRAMES=40", "JOVAR_SHOTS=",
                "CONSOLE_NAME=" + ztest::FreePortName(SOCK_STREAM, "jovarlog")});
  ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
  EXPECT_EQ(0, WEXITSTATUS(run.status)) << run.out;
  const std::string log = jovartest::RunLog(run, state);
  size_t printed = 0;
  for (size_t at = log.find("consoleputs "); at != std::string::npos; at = log.find("consoleputs ", at + 1)) printed++;
  EXPECT_GT(printed, 0u) << log;
  EXPECT_LE(printed, 5u) << log;
  // The report of the other 95 (or more: the line about the client counts too).
  const size_t report = log.find("zRemoteServer: peer 127.0.0.1: ");
  ASSERT_NE(std::string::npos, report) << log;
  EXPECT_NE(std::string::npos, log.find("lines not logged", report)) << log;
}

// A line typed into the F1 console prints a message longer than the log file takes of one (1023 characters),
// then another. The cut line still ends: the next message stands on a line of its own, with its process mark.
const char* const kLongPutsScript = R"(
rename OnWorldFrame offscreenWorldFrame
proc OnWorldFrame {} {
    switch $::offscreenFrame {
        2 { key f1 }
        3 { type {puts [string repeat 0123456789 150]; puts AFTER}; key return }
        5 { key f1 }
    }
    offscreenWorldFrame
}
)";

TEST(JovarLogTest, ALongPutsInTheConsoleIsCutAndTheNextLineKeepsItsMark) {
  const std::string dir = ztest::MakeTempDir("jovarlonglog");
  const std::string state = dir + "/state";
  const std::string script = OffscreenScript(dir, "long.tcl", std::string(jovartest::kGuiProcs) + kLongPutsScript);
  const jovartest::RunResult run =
      RunSmall(ztest::MakeTempDir("run"), script, {"XDG_STATE_HOME=" + state, "JOVAR_FRAMES=8", "JOVAR_SHOTS="});
  ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
  EXPECT_EQ(0, WEXITSTATUS(run.status)) << run.out;
  const std::string file = ztest::ReadFile(state + "/Quillmark/Zolvan2/jovar.log");
  const std::string mark = "[" + std::to_string(run.pid) + "] ";
  std::string digits;
  while (digits.size() < 1023) digits += "0123456789";
  digits.resize(1023);
  EXPECT_NE(std::string::npos, file.find("\n" + mark + digits + "\n" + mark + "AFTER\n")) << file;
}

}  // namespace
