// Every start-up option of jovar, run as a program offscreen: a probe
// start-up script (handed with -startup) notes on the third world frame the
// display mode, the script and scene server classes, the assign "proj:",
// the feature set and whether the input script ran, saves a screenshot and
// ends the program. Each row of the table gives the options and what the
// probe must note; the screenshot has the window's size.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "jovarrun.h"
#include "platform/zpimagefile.h"

namespace {

const char* const kOptionsProbeScript = R"(
source "home:bin/startup.tcl"
set ::frame 0
proc OnWorldFrame {} {
    incr ::frame
    if {$::frame == 3} {
        set o [open $::env(PROBE_OUT) w]
        chan puts $o "mode [/sys/servers/gfx.getdisplaymode]"
        chan puts $o "script [/sys/servers/script.getclass]"
        chan puts $o "scene [/sys/servers/scene.getclass]"
        chan puts $o "proj [/sys/servers/file2.getassign proj]"
        chan puts $o "home [/sys/servers/file2.getassign home]"
        chan puts $o "featureset [/sys/servers/gfx.getfeatureset]"
        chan puts $o "input [info exists ::probeInput]"
        close $o
        /sys/servers/gfx.savescreenshot $::env(PROBE_SHOT)
        exit
    }
}
)";

// An input script of the test: the standard bindings, and a mark that it ran.
const char* const kOptionsInputScript = R"(
source "home:bin/stdinput.tcl"
set ::probeInput 1
)";

struct Row {
  std::vector<std::string> args;
  std::map<std::string, std::string> notes;  // probe key -> the value noted
  int w, h;                                  // the screenshot's size
};

std::map<std::string, std::string> ReadNotes(const std::string& text) {
  std::map<std::string, std::string> m;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t sp = line.find(' ');
    m[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
  }
  return m;
}

TEST(JovarOptionsRunTest, EveryStartUpOptionDoesWhatItsHelpLineSays) {
  const std::string dir = ztest::MakeTempDir("jovaroptions");
  const std::string probe = dir + "/probe.tcl", input = dir + "/input.tcl", proj = dir + "/project/";
  ASSERT_TRUE(ztest::WriteFile(probe, kOptionsProbeScript));
  ASSERT_TRUE(ztest::WriteFile(input, kOptionsInputScript));
  // A project folder of its own: the render path takes its shaders from "proj:data/shaders".
  ASSERT_EQ(0, mkdir(proj.c_str(), 0700));
  const std::string exe = JOVAR_EXE;
  const std::string runData = exe.substr(0, exe.rfind('/')) + "/../../data";
  ASSERT_EQ(0, symlink(runData.c_str(), (proj + "data").c_str()));
  const std::string defaults = "Jovar windowed 0 0 640 480 false";
  const std::vector<Row> rows = {
      {{}, {{"mode", defaults}, {"script", "ztclserver"}, {"scene", "zsceneserver"}, {"input", "0"}}, 640, 480},
      {{"-w", "320", "-h", "200"}, {{"mode", "Jovar windowed 0 0 320 200 false"}}, 320, 200},
      {{"-x", "12", "-y", "34"}, {{"mode", "Jovar windowed 12 34 640 480 false"}}, 640, 480},
      {{"-view", "scene.z2", "-w", "800"}, {{"mode", "{scene.z2 - Jovar} windowed 0 0 800 480 false"}}, 800, 480},
      // Accepted without effect.
      {{"-stage", "home:bin/nostage.tcl"}, {{"mode", defaults}}, 640, 480},
      {{"-fullscreen", "-w", "320", "-h", "240"}, {{"mode", "Jovar fullscreen 0 0 320 240 false"}}, 320, 240},
      {{"-alwaysontop"}, {{"mode", "Jovar alwaysontop 0 0 640 480 false"}}, 640, 480},
      {{"-fullscreen", "-alwaysontop", "-w", "320", "-h", "240"}, {{"mode", "Jovar fullscreen 0 0 320 240 false"}}, 320, 240},
      {{"-projdir", proj}, {{"proj", proj}}, 640, 480},
      {{"-featureset", "dx7"}, {{"featureset", "dx7"}}, 640, 480},
      {{"-featureset", "dx9flt"}, {{"featureset", "dx9flt"}}, 640, 480},
      {{"-input", input}, {{"input", "1"}}, 640, 480},
      {{"-scriptserver", "ztclserver"}, {{"script", "ztclserver"}}, 640, 480},
      {{"-sceneserver", "zsceneserver"}, {{"scene", "zsceneserver"}}, 640, 480},
  };
  for (const Row& row : rows) {
    std::string label;
    for (const std::string& a : row.args) label += a + " ";
    const std::string out = dir + "/probe.txt", shot = dir + "/probe.png";
    std::remove(out.c_str());
    std::remove(shot.c_str());
    std::vector<std::string> args = {"-startup", probe};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const jovartest::RunResult run = jovartest::RunJovar(dir, args, {"PROBE_OUT=" + out, "PROBE_SHOT=" + shot});
    ASSERT_TRUE(WIFEXITED(run.status)) << label << run.out;
    EXPECT_EQ(0, WEXITSTATUS(run.status)) << label << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("AddressSanitizer")) << label << run.out;
    std::map<std::string, std::string> notes = ReadNotes(ztest::ReadFile(out));
    for (const auto& [key, value] : row.notes) EXPECT_EQ(value, notes[key]) << label << "(" << key << ")";
    // Without -projdir the assign "proj:" is the value of "home:".
    if (row.notes.count("proj") == 0) {
      EXPECT_EQ(notes["home"], notes["proj"]) << label;
    }
    const std::string data = ztest::ReadFile(shot);
    zpImageData img;
    std::string error;
    ASSERT_TRUE(!data.empty() && zpDecodeImage(data.data(), data.size(), img, &error)) << label << error << run.out;
    EXPECT_EQ(row.w, img.width) << label;
    EXPECT_EQ(row.h, img.height) << label;
  }

  // -help prints its text and ends with 5 before anything starts; refused values end with 1.
  struct Ending {
    std::vector<std::string> args;
    int status;
    const char* text;
  };
  for (const Ending& e : {Ending{{"-help"}, 5, "-projdir                the optional project directory"},
                          Ending{{"-w", "0"}, 1, "w > 0"},
                          Ending{{"-featureset", "DX9"}, 1, "Invalid feature set string specified: DX9"}}) {
    const std::string out = dir + "/probe.txt";
    std::remove(out.c_str());
    std::vector<std::string> args = {"-startup", probe};
    args.insert(args.end(), e.args.begin(), e.args.end());
    const jovartest::RunResult run = jovartest::RunJovar(dir, args, {"PROBE_OUT=" + out, "PROBE_SHOT=" + dir + "/x.png"});
    ASSERT_TRUE(WIFEXITED(run.status)) << e.args[0];
    EXPECT_EQ(e.status, WEXITSTATUS(run.status)) << e.args[0];
    EXPECT_NE(std::string::npos, run.out.find(e.text)) << e.args[0] << "\n" << run.out;
    EXPECT_TRUE(ztest::ReadFile(out).empty()) << e.args[0] << ": nothing ran";
  }
}

}  // namespace
