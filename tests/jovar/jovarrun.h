// Runs the jovar program of the build from a test, with extra environment
// variables, and collects its exit status and output; makes a run folder of
// the test's own that a test may damage (a file broken, the data removed);
// holds the Tcl procedures with which a test's start-up script works the GUI
// by keys and mouse.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/applog.h"
#include "common/testenv.h"

extern char** environ;

namespace jovartest {

struct RunResult {
  int status = -1;
  std::string out;
  long pid = -1;  // the process the run was
};

// Tcl procedures for a start-up script of a test that works jovar's GUI as a person does (put before the script's
// own text). Keys, typed text and the mouse are posted on the application window's own event queue (the input
// server's post commands), so they take the window's pump and its translation of keys and pixels on their way to
// the input server, the console and the GUI.
//   key NAME            a press and a release of a keyb0 key by its name ("f2", "return", "bs", ...)
//   type TEXT           the characters of TEXT typed
//   point X Y           the mouse moved to the relative screen position X, Y (0..1)
//   clickXY X Y ?B?     the mouse moved to X, Y and its button B (0, the left one, by default) pressed and released
//   click W ?B?         clickXY at the middle of the GUI widget W
//   note WORD...        a line of the words written to the channel ::notes, which the script opens
inline const char* const kGuiProcs = R"(
proc key {name} {
    /sys/servers/input.postkey keyb0:$name down
    /sys/servers/input.postkey keyb0:$name up
}
proc type {text} { /sys/servers/input.posttext $text }
proc point {x y} { /sys/servers/input.postmouse move 0 $x $y }
proc clickXY {x y {button 0}} {
    point $x $y
    /sys/servers/input.postmouse down $button $x $y
    /sys/servers/input.postmouse up $button $x $y
}
proc click {w {button 0}} { clickXY {*}[zguiScreenPos $w 0.5 0.5] $button }
proc note {args} {
    chan puts $::notes [join $args " "]
    flush $::notes
}
)";

// Tcl procedures over the probe class of jovar_probe (JOVAR_PROBE_EXE, probe/jovarprobe.cpp) for a start-up script
// of a test that runs that program: it reads what GUI widgets hold, and sets windows up, through their C++ interface.
//   lines VIEW          the lines of a text view
//   lineOffset VIEW     the first line a text view shows
// and the probe itself as /sys/probe (its other commands: selectedindex, setfilename, setbox, boxtext, answer,
// setdialog, result and path).
inline const char* const kProbeProcs = R"(
new jovartestprobe /sys/probe
proc lines {view} {
    set out {}
    for {set i 0} {$i < [/sys/probe.numlines $view]} {incr i} { lappend out [/sys/probe.line $view $i] }
    return $out
}
proc lineOffset {view} { return [/sys/probe.lineoffset $view] }
)";

// What the run wrote to its log (the log file of XDG_STATE_HOME, or of `stateHome`), without the lines of other runs.
inline std::string RunLog(const RunResult& run, const std::string& stateHome = "") {
  const std::string home = stateHome.empty() ? std::string(std::getenv("XDG_STATE_HOME")) : stateHome;
  const std::string path = home + "/Quillmark/Zolvan2/jovar.log";
  return ztest::ProcessLog(ztest::ReadFile(path + ".1") + ztest::ReadFile(path), run.pid);
}

// A jovar program StartJovar started: its process and the file its output goes to.
struct Started {
  long pid = -1;  // -1 when it could not be started
  std::string outFile;
};

// Starts jovar (the build's program, JOVAR_EXE, or `exe`) in a folder of the test (its working directory) with extra
// environment variables ("NAME=value"; a bare "NAME" takes the variable out) and returns without waiting; its output
// goes to a file. WaitJovar collects it. With `ownGroup` it runs in a process group of its own, as a shell's job
// does: the kernel drops the job-control stops (SIGTSTP) of a group no parent in the session looks after, which the
// test's own group may be under a CI runner.
inline Started StartJovar(const std::string& dir, const std::vector<std::string>& args,
                          const std::vector<std::string>& env, const std::string& exe = JOVAR_EXE,
                          bool ownGroup = false) {
  std::vector<std::string> envStrings;
  // A variable given in `env` replaces the inherited one.
  for (char** e = environ; *e; e++) {
    const std::string var(*e);
    bool replaced = false;
    for (const std::string& x : env) {
      const std::string name = x.substr(0, x.find('=')) + "=";
      replaced = replaced || var.compare(0, name.size(), name) == 0;
    }
    if (!replaced) envStrings.push_back(var);
  }
  for (const std::string& e : env) {
    if (e.find('=') != std::string::npos) envStrings.push_back(e);
  }
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = {exe};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::string outFile = dir + "/jovar.out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  Started started;
  started.outFile = outFile;
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (ownGroup) {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
  }
  if (posix_spawn(&pid, exe.c_str(), &actions, &attr, argv.data(), envp.data()) == 0) started.pid = long(pid);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return started;
}

// Waits for a program StartJovar started to end and collects its status and output. With a `timeoutSeconds` of 0
// or more a program still running at the deadline is killed (SIGKILL), and the status says so.
inline RunResult WaitJovar(const Started& started, double timeoutSeconds = -1.0) {
  RunResult run;
  run.pid = started.pid;
  if (started.pid > 0) {
    const pid_t pid = pid_t(started.pid);
    if (timeoutSeconds < 0.0) {
      waitpid(pid, &run.status, 0);
    } else {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
      while (waitpid(pid, &run.status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(pid, SIGKILL);
          waitpid(pid, &run.status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }
  run.out = ztest::ReadFile(started.outFile);
  return run;
}

// Runs jovar (the build's program, JOVAR_EXE, or `exe`) in a folder of the test (its working directory) with extra
// environment variables until it ends; its output goes to a file.
inline RunResult RunJovar(const std::string& dir, const std::vector<std::string>& args, const std::vector<std::string>& env,
                          const std::string& exe = JOVAR_EXE) {
  return WaitJovar(StartJovar(dir, args, env, exe));
}

// A run folder laid out like the build's (<dir>/bin/linux/jovar, the scripts in
// <dir>/bin, the data in <dir>/data) whose files are symbolic links to the
// build's; the program is a hard link (a copy where that fails), since its own
// place decides "home:". Returns the program's path, empty on failure.
// Replace a file by writing one in place of its link (remove the link first).
inline std::string MakeRunFolder(const std::string& dir) {
  namespace fs = std::filesystem;
  const fs::path exe(JOVAR_EXE);
  const fs::path run = exe.parent_path().parent_path().parent_path();
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(run, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path to = fs::path(dir) / fs::relative(it->path(), run);
    if (it->is_directory()) {
      fs::create_directories(to, ec);
    } else if (it->path() == exe) {
      fs::create_hard_link(it->path(), to, ec);
      if (ec) fs::copy_file(it->path(), to, ec);
    } else {
      fs::create_symlink(it->path(), to, ec);
    }
  }
  if (ec) return std::string();
  return dir + "/bin/linux/jovar";
}

}  // namespace jovartest
