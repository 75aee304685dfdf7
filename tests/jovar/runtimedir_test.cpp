// jovar started from a session without a runtime folder (a bare root shell, a
// container: no display and no XDG_RUNTIME_DIR): the window system's
// libraries find a private folder the program made for the run, so nothing
// is said on standard error, and the folder is gone after the run. A runtime
// folder the session gives is used as it is and left in place. However the
// run ends (an error of its input, a fatal error, exit() from inside a frame,
// a signal), the private folder is gone once the process is.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "common/waitfor.h"
#include "jovarrun.h"

namespace {

// Notes the runtime folder the program runs with: its path, whether it is a folder, its permissions and whether
// this user owns it; the run ends after a few frames.
const char* const kRuntimeScript = R"(
source "home:bin/startup.tcl"
set f [open $::env(RUNTIME_NOTES) w]
if {[info exists ::env(XDG_RUNTIME_DIR)]} {
    set d $::env(XDG_RUNTIME_DIR)
    chan puts $f "dir $d"
    if {[file isdirectory $d]} {
        file stat $d st
        chan puts $f "mode [format %o [expr {$st(mode) & 0777}]] owned [file owned $d]"
    }
}
close $f
proc OnWorldFrame {} {
    if {[incr ::frames] == 3} { exit }
}
)";

std::map<std::string, std::string> RuntimeNotes(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t sp = line.find(' ');
    out[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
  }
  return out;
}

TEST(JovarRuntimeDirTest, WithoutASessionsRuntimeFolderAPrivateOneServesTheRunAndStandardErrorStaysEmpty) {
  const std::string dir = ztest::MakeTempDir("jovarruntime");
  const std::string script = dir + "/runtime.tcl";
  ASSERT_TRUE(ztest::WriteFile(script, kRuntimeScript));
  const std::string given = dir + "/given";
  ASSERT_TRUE(std::filesystem::create_directory(given));
  ASSERT_EQ(0, chmod(given.c_str(), 0700));
  struct Case {
    const char* what;
    std::string value;  // XDG_RUNTIME_DIR; empty: not set
    bool made;          // a private folder is made
  };
  const std::vector<Case> cases = {
      {"not set", "", true},
      {"a missing folder", dir + "/missing", true},
      {"a relative path", "given", true},
      {"the session's folder", given, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string runDir = dir + "/" + std::to_string(&c - cases.data());
    const std::string tmp = runDir + "/tmp";
    ASSERT_TRUE(std::filesystem::create_directories(tmp));
    // No display of any kind, no video driver chosen: the program finds its own way to draw, as from a bare shell.
    std::vector<std::string> env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TMPDIR=" + tmp,
                                    "RUNTIME_NOTES=" + runDir + "/notes", "XDG_STATE_HOME=" + runDir + "/state"};
    env.push_back(c.value.empty() ? std::string("XDG_RUNTIME_DIR") : "XDG_RUNTIME_DIR=" + c.value);
    const jovartest::RunResult run =
        jovartest::RunJovar(runDir, {"-startup", script, "-w", "160", "-h", "120"}, env);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_EQ(0, WEXITSTATUS(run.status)) << run.out;
    // Standard output and error, together: nothing.
    EXPECT_EQ("", run.out);

    std::map<std::string, std::string> notes = RuntimeNotes(ztest::ReadFile(runDir + "/notes"));
    if (c.made) {
      // A fresh folder below TMPDIR, the program's own, that no one else may enter; gone after the run.
      const std::string made = notes["dir"];
      EXPECT_EQ(tmp + "/jovar-runtime-", made.substr(0, tmp.size() + 15)) << made;
      EXPECT_EQ("700 owned 1", notes["mode"]);
      EXPECT_TRUE(ztest::ListDir(tmp).empty()) << "left behind: " << made;
    } else {
      EXPECT_EQ(given, notes["dir"]);
      EXPECT_EQ("700 owned 1", notes["mode"]);
      EXPECT_TRUE(std::filesystem::is_directory(given)) << "the session's folder stays";
      EXPECT_TRUE(ztest::ListDir(tmp).empty());
    }
  }
}

// A start-up script that notes the runtime folder and "running" on the third frame (then, when END is set, ends the
// program through the probe's way of ending: a fatal error, an assertion or exit()) and otherwise runs on.
const char* const kRunningScript = R"tcl(
source "home:bin/startup.tcl"
proc OnWorldFrame {} {
    if {[incr ::frames] != 3} { return }
    set f [open $::env(RUNTIME_NOTES) w]
    chan puts $f "dir $::env(XDG_RUNTIME_DIR)"
    chan puts $f "running"
    close $f
    if {[info exists ::env(END)]} {
        new jovartestprobe /sys/probe
        /sys/probe.end $::env(END)
    }
}
)tcl";

// How a process ended, in words: "exit N" or "signal N".
std::string Ending(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// A run without a display and without XDG_RUNTIME_DIR, with a TMPDIR of its own: the environment of the runs below.
struct BareRun {
  std::string dir;  // the run's folder: its working directory, notes and log
  std::string tmp;  // its TMPDIR, empty at the start
  std::vector<std::string> env;
};

BareRun MakeBareRun(const std::string& parent, const std::string& name, const std::vector<std::string>& more) {
  BareRun r;
  r.dir = parent + "/" + name;
  r.tmp = r.dir + "/tmp";
  std::filesystem::create_directories(r.tmp);
  r.env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR", "TMPDIR=" + r.tmp,
           "RUNTIME_NOTES=" + r.dir + "/notes", "XDG_STATE_HOME=" + r.dir + "/state"};
  r.env.insert(r.env.end(), more.begin(), more.end());
  return r;
}

// What is left in the run's TMPDIR, as one line.
std::string Left(const BareRun& r) {
  std::string out;
  for (const std::string& name : ztest::ListDir(r.tmp)) out += name + " ";
  return out;
}

TEST(JovarRuntimeDirTest, EveryErrorEndOfTheProgramRemovesThePrivateRuntimeFolder) {
  const std::string dir = ztest::MakeTempDir("jovarruntimeend");
  const std::string brokenStartup = dir + "/broken.tcl";
  // The first line runs (and notes the folder), the second cannot be parsed.
  ASSERT_TRUE(ztest::WriteFile(brokenStartup, "set f [open $::env(RUNTIME_NOTES) w]; chan puts $f \"dir "
                                              "$::env(XDG_RUNTIME_DIR)\"; close $f\nproc broken {\n"));
  const std::string running = dir + "/running.tcl";
  ASSERT_TRUE(ztest::WriteFile(running, kRunningScript));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string end;      // END for the running script ("" for none)
    std::string ending;   // how the process ends
    bool notes;           // the run notes its folder before it ends
  };
  const std::vector<Case> cases = {
      {"missing start-up script", {"-startup", dir + "/nonexistent.tcl"}, "", "exit 1", false},
      {"missing input script", {"-startup", running, "-input", dir + "/nonexistent.tcl"}, "", "exit 1", false},
      {"start-up script with a syntax error", {"-startup", brokenStartup}, "", "exit 1", true},
      {"fatal error inside a frame", {"-startup", running}, "error", "signal " + std::to_string(SIGABRT), true},
      {"failed assertion inside a frame", {"-startup", running}, "assert", "signal " + std::to_string(SIGABRT), true},
      {"exit() inside a frame", {"-startup", running}, "exit", "exit 3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> more;
    if (!c.end.empty()) more.push_back("END=" + c.end);
    const BareRun r = MakeBareRun(dir, std::to_string(&c - cases.data()), more);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-w", "160", "-h", "120"});
    const jovartest::RunResult run = jovartest::WaitJovar(jovartest::StartJovar(r.dir, args, r.env, JOVAR_PROBE_EXE), 300.0);
    EXPECT_EQ(c.ending, Ending(run.status)) << run.out;
    if (c.notes) {
      // The run had its private folder below TMPDIR.
      const std::string notes = ztest::ReadFile(r.dir + "/notes");
      EXPECT_EQ(0u, notes.find("dir " + r.tmp + "/jovar-runtime-")) << notes;
    }
    EXPECT_EQ("", Left(r)) << run.out;
  }
}

TEST(JovarRuntimeDirTest, ASignalThatEndsTheProgramRemovesThePrivateRuntimeFolder) {
  const std::string dir = ztest::MakeTempDir("jovarruntimesig");
  const std::string running = dir + "/running.tcl";
  ASSERT_TRUE(ztest::WriteFile(running, kRunningScript));
  struct Case {
    int signal;
    std::vector<std::string> endings;  // how the process may end
  };
  const std::vector<Case> cases = {
      // The quit signals end the run as the quit key does.
      {SIGTERM, {"exit 0"}},
      // Signals the program leaves to the system's default end it with that signal, as before.
      {SIGQUIT, {"signal " + std::to_string(SIGQUIT)}},
      {SIGUSR1, {"signal " + std::to_string(SIGUSR1)}},
      {SIGALRM, {"signal " + std::to_string(SIGALRM)}},
      // A crash: the system's default, or a sanitizer's report (status 1) in a build with one.
      {SIGSEGV, {"signal " + std::to_string(SIGSEGV), "exit 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    const BareRun r = MakeBareRun(dir, std::to_string(c.signal), {});
    const jovartest::Started started =
        jovartest::StartJovar(r.dir, {"-startup", running, "-w", "160", "-h", "120"}, r.env);
    ASSERT_GT(started.pid, 0);
    const bool ran = ztest::WaitFor(
        [&] { return ztest::ReadFile(r.dir + "/notes").find("running") != std::string::npos; }, 300.0, 20);
    if (ran) kill(pid_t(started.pid), c.signal);
    const jovartest::RunResult run = jovartest::WaitJovar(started, ran ? 300.0 : 0.0);
    ASSERT_TRUE(ran) << run.out;
    const std::string notes = ztest::ReadFile(r.dir + "/notes");
    EXPECT_EQ(0u, notes.find("dir " + r.tmp + "/jovar-runtime-")) << notes;
    const std::string ending = Ending(run.status);
    EXPECT_NE(c.endings.end(), std::find(c.endings.begin(), c.endings.end(), ending)) << ending << "\n" << run.out;
    EXPECT_EQ("", Left(r)) << run.out;
  }
}

}  // namespace
