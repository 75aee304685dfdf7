// Runs the demo world through jovar offscreen with a start-up script of the
// test's own, and reads what the script reported in the log.
//
//   std::string log;
//   ASSERT_NO_FATAL_FAILURE(jovartest::RunWorld(dir, "walk.tcl", "proc OnWorldFrame {} { ... offscreenWorldFrame }\n",
//                                               {"JOVAR_FRAMES=60", "JOVAR_STEP=0.02"}, log));
//   for (const std::string& rest : jovartest::Tagged(log, "walk: ")) ...
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "jovarrun.h"

namespace jovartest {

// What follows `tag` on each log line holding it.
inline std::vector<std::string> Tagged(const std::string& log, const std::string& tag) {
  std::vector<std::string> out;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find(tag);
    if (at != std::string::npos) out.push_back(line.substr(at + tag.size()));
  }
  return out;
}

// Runs jovar offscreen at 320 x 240 with the start-up script `name` in `dir`: run_offscreen.tcl, whose
// OnWorldFrame is renamed offscreenWorldFrame for `body` to call from its own, then `body`. Checks that it
// exits cleanly and logs no Tcl error; `log` receives the log.
inline void RunWorld(const std::string& dir, const std::string& name, const std::string& body,
                     const std::vector<std::string>& env, std::string& log) {
  const std::string script = dir + "/" + name;
  ztest::WriteFile(script,
                   "source \"" + ztest::SourceDir() + "/scripts/run_offscreen.tcl\"\n"
                   "rename OnWorldFrame offscreenWorldFrame\n" + body);
  const RunResult run = RunJovar(dir, {"-startup", script, "-w", "320", "-h", "240"}, env);
  ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
  EXPECT_EQ(0, WEXITSTATUS(run.status)) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("AddressSanitizer")) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("runtime error")) << run.out;
  log = RunLog(run);
  EXPECT_EQ(std::string::npos, log.find("Tcl error")) << log;
}

}  // namespace jovartest
