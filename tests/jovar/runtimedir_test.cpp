// jovar started from a session without a runtime folder (a bare root shell, a
// container: no display and no XDG_RUNTIME_DIR): the window system's
// libraries find a private folder the program made for the run, so nothing
// is said on standard error, and the folder is gone after the run. A runtime
// folder the session gives is used as it is and left in place.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/testenv.h"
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

}  // namespace
