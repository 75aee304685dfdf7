// How jovar ends when its input is bad, and that it runs on a machine without
// a sound device. Each bad input (an option, a missing or broken script, a
// broken effect, render path, shape or skin image, the data folder removed)
// ends the program with status 1 and one line on standard error that names
// what failed, never through abort() (status 134 and a core). The broken
// files live in a run folder of the test's own (jovarrun.h), so the build's
// stays whole.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "jovarrun.h"
#include "jovarworld.h"

namespace {

// The line of `out` that holds `text`, or "" when none does.
std::string LineWith(const std::string& out, const std::string& text) {
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.find(text) != std::string::npos) return line;
  }
  return std::string();
}

// Writes `data` in place of the run folder's file (a link to the build's).
void Replace(const std::string& path, const std::string& data) {
  std::filesystem::remove(path);
  ASSERT_TRUE(ztest::WriteFile(path, data)) << path;
}

TEST(JovarExitTest, BadInputEndsWithStatusOneAndALineNamingWhatFailed) {
  const std::string dir = ztest::MakeTempDir("jovarexit");
  const std::string run = dir + "/run";
  const std::string exe = jovartest::MakeRunFolder(run);
  ASSERT_FALSE(exe.empty());
  const std::string builtRun = std::filesystem::path(JOVAR_EXE).parent_path().parent_path().parent_path().string();
  const std::string badInput = dir + "/badinput.tcl";
  ASSERT_TRUE(ztest::WriteFile(badInput, "source \"home:bin/stdinput.tcl\"\nproc broken {\n"));
  const std::string startup = ztest::SourceDir() + "/scripts/run_offscreen.tcl";

  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string file;     // a file of the run folder to break ("" for none)
    std::string content;  // what it becomes
    std::string text;     // what the error line must say
  };
  const std::string pillar = ztest::ReadFile(builtRun + "/data/shapes/pillar.n2");
  const std::string world = ztest::ReadFile(builtRun + "/bin/entity_test.tcl");
  const std::string shared = ztest::ReadFile(builtRun + "/data/shaders/shared.fx");
  ASSERT_FALSE(pillar.empty() || world.empty() || shared.empty());
  const std::vector<Case> cases = {
      {"negative width", {"-w", "-5"}, "", "", "jovar: w > 0"},
      {"negative height", {"-h", "-5"}, "", "", "jovar: h > 0"},
      {"too large a window", {"-w", "100000", "-h", "100000"}, "", "", "jovar: w <= 65535"},
      {"missing start-up script", {"-startup", dir + "/nosuch.tcl"}, "", "",
       "Tcl_Eval(): could not open tcl script '" + dir + "/nosuch.tcl'"},
      {"missing input script", {"-input", dir + "/noinput.tcl"}, "", "",
       "Tcl_Eval(): could not open tcl script '" + dir + "/noinput.tcl'"},
      {"input script with a syntax error", {"-input", badInput}, "", "",
       "*** Tcl error 'missing close-brace' in file " + badInput + " line 2."},
      {"world script with a syntax error", {}, "bin/entity_test.tcl", world + "\nset broken [\n",
       "*** Tcl error 'missing close-bracket' in file home:bin/entity_test.tcl line"},
      {"broken effect", {}, "data/shaders/static.fx", "<effect",
       "JovarApp::Open(): Failed to open zSceneServer! render path 'shaders:renderpath.xml': effect "
       "'shaders:static.fx': effect:1: XML error"},
      {"broken shared effect", {}, "data/shaders/shared.fx", shared.substr(0, 300),
       "zD3D9Server::AddLight(): no shared shader to light with: effect 'shaders:shared.fx': effect:"},
      {"broken render path", {}, "data/shaders/renderpath.xml", "<RenderPath name=\"x\"",
       "JovarApp::Open(): Failed to open zSceneServer! render path 'shaders:renderpath.xml': "},
      {"broken shape", {}, "data/shapes/pillar.n2", pillar + ".setfoo {\n",
       "*** Tcl error 'missing close-brace' in file home:data/shapes/pillar.n2 line"},
      {"broken skin image", {}, "data/textures/gui/skin.png", "\x89PNG\r\n\x1a\n broken",
       "zGuiResource: could not load texture textures:gui/skin.png! (cannot decode PNG image"},
      {"scene server class of another kind", {"-sceneserver", "zroot"}, "", "",
       "JovarApp::Open(): class 'zroot' is no zsceneserver"},
      {"data folder removed", {}, "data", "", "Tcl_Eval(): could not open tcl script 'home:data/scripts/gui.tcl'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string broken = c.file.empty() ? "" : run + "/" + c.file;
    if (c.file == "data") {
      std::filesystem::rename(broken, broken + ".away");
    } else if (!broken.empty()) {
      ASSERT_NO_FATAL_FAILURE(Replace(broken, c.content));
    }
    // An option given twice counts at its first place: the case's own come first.
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-startup", startup});
    const jovartest::RunResult r = jovartest::RunJovar(dir, args, {"JOVAR_FRAMES=3"}, exe);
    ASSERT_TRUE(WIFEXITED(r.status)) << "ended by signal " << WTERMSIG(r.status) << "\n" << r.out;
    EXPECT_EQ(1, WEXITSTATUS(r.status)) << r.out;
    const std::string line = LineWith(r.out, c.text);
    EXPECT_FALSE(line.empty()) << "expected: " << c.text << "\nout:\n" << r.out;
    // The line is the whole report: standard error holds no other jovar line.
    std::istringstream in(r.out);
    int reports = 0;
    for (std::string l; std::getline(in, l);) reports += l.rfind("jovar", 0) == 0 ? 1 : 0;
    EXPECT_EQ(1, reports) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("AddressSanitizer")) << r.out;
    // Mended again for the next case.
    if (c.file == "data") {
      std::filesystem::rename(broken + ".away", broken);
    } else if (!broken.empty()) {
      std::filesystem::remove(broken);
      std::filesystem::create_symlink(builtRun + "/" + c.file, broken);
    }
  }
}

// On a machine without a sound device (OpenAL Soft and SDL given output
// drivers that do not exist) the demo world runs as with one: the audio
// server says once that there is no sound, the world's sounds load and play
// nothing, and the program ends normally.
TEST(JovarExitTest, TheDemoWorldRunsWithoutASoundDevice) {
  const std::string dir = ztest::MakeTempDir("jovarnosound");
  std::string log;
  ASSERT_NO_FATAL_FAILURE(jovartest::RunWorld(
      dir, "silent.tcl",
      "proc OnWorldFrame {} {\n"
      "    if {$::offscreenFrame == 20} {\n"
      "        puts \"probe: music [exists /sys/share/rsrc/sndinst/bgmusic]\"\n"
      "    }\n"
      "    offscreenWorldFrame\n"
      "}\n",
      {"JOVAR_FRAMES=30", "JOVAR_SHOTS=", "ALSOFT_DRIVERS=nosuchdriver", "SDL_AUDIODRIVER=nosuchdriver"}, log));
  EXPECT_NE(std::string::npos, log.find("zOpenALServer: no sound (Default sound device not present)")) << log;
  const std::vector<std::string> probe = jovartest::Tagged(log, "probe: ");
  ASSERT_EQ(1u, probe.size()) << log;
  EXPECT_EQ("music 1", probe[0]);
  EXPECT_EQ(std::string::npos, log.find("unable to load")) << log;
  EXPECT_EQ(std::string::npos, log.find("no source to play")) << log;
  EXPECT_NE(std::string::npos, log.find("Successfully shut down OpenAL")) << log;
}

// A garbage animation file: the log line that names it shows its bytes escaped, and no raw control
// character reaches the log file (or a terminal showing it). The program goes on without the animation.
TEST(JovarExitTest, AGarbageAnimationFileIsNamedInTheLogWithItsBytesEscaped) {
  const std::string dir = ztest::MakeTempDir("jovargarbage");
  const std::string exe = jovartest::MakeRunFolder(dir + "/run");
  ASSERT_FALSE(exe.empty());
  ASSERT_NO_FATAL_FAILURE(Replace(dir + "/run/data/anims/fighter/idle.zanim2", "\x1b[31m\xff\xfe\x01garbage\n"));
  const jovartest::RunResult r = jovartest::RunJovar(
      dir, {"-startup", ztest::SourceDir() + "/scripts/run_offscreen.tcl", "-w", "160", "-h", "120"},
      {"JOVAR_FRAMES=3", "JOVAR_SHOTS="}, exe);
  ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
  EXPECT_EQ(0, WEXITSTATUS(r.status)) << r.out;
  const std::string log = jovartest::RunLog(r);
  EXPECT_EQ("zMemoryAnimation::LoadZanim2(): Unknown keyword \\x1b[31m\\xff\\xfe\\x01garbage in zanim2 file "
            "data:anims/fighter/idle.zanim2",
            LineWith(log, "idle.zanim2"))
      << log;
  for (char bad : {'\x1b', '\x01', '\xff'}) EXPECT_EQ(std::string::npos, log.find(bad)) << log;
}

// Without a sound card, ALSA and OpenAL Soft say so in lines of their own; those go to the log (each line
// once), not to standard error. A user who set OpenAL Soft's log level keeps its lines where it puts them.
// ALSA reads a configuration of the test's whose default device names a card no machine has.
TEST(JovarExitTest, WithoutASoundCardTheSoundLibrariesWriteToTheLogNotToStandardError) {
  const std::string dir = ztest::MakeTempDir("jovarquiet");
  const std::string alsaConf = dir + "/alsa.conf";
  ASSERT_TRUE(ztest::WriteFile(alsaConf, "pcm.!default { type hw card nosuchcard }\nctl.!default { type hw card nosuchcard }\n"));
  const std::string startup = ztest::SourceDir() + "/scripts/run_offscreen.tcl";
  struct Case {
    const char* what;
    std::vector<std::string> env;
    bool openalOnStderr;
  };
  for (const Case& c : {Case{"nothing set by the user", {}, false},
                        Case{"the user's own OpenAL Soft log level", {"ALSOFT_LOGLEVEL=1"}, true}}) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> env = {"ALSOFT_DRIVERS=alsa", "ALSA_CONFIG_PATH=" + alsaConf, "JOVAR_FRAMES=3", "JOVAR_SHOTS="};
    env.insert(env.end(), c.env.begin(), c.env.end());
    const jovartest::RunResult r = jovartest::RunJovar(dir, {"-startup", startup, "-w", "160", "-h", "120"}, env);
    ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
    EXPECT_EQ(0, WEXITSTATUS(r.status)) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("ALSA lib")) << r.out;
    EXPECT_EQ(c.openalOnStderr, r.out.find("AL lib: (EE)") != std::string::npos) << r.out;
    const std::string log = jovartest::RunLog(r);
    EXPECT_NE(std::string::npos, log.find("zOpenALServer: no sound")) << log;
    // The libraries' lines, each once.
    std::istringstream in(log);
    std::vector<std::string> alsa, openal;
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("ALSA lib ", 0) == 0) alsa.push_back(l);
      if (l.rfind("AL lib: ", 0) == 0) openal.push_back(l);
    }
    EXPECT_NE(std::string::npos, LineWith(log, "nosuchcard").find("ALSA lib ")) << log;
    EXPECT_EQ(c.openalOnStderr ? 0u : 1u, openal.size()) << log;
    for (const std::vector<std::string>* lines : {&alsa, &openal}) {
      for (size_t i = 0; i < lines->size(); i++) {
        for (size_t k = i + 1; k < lines->size(); k++) EXPECT_NE((*lines)[i], (*lines)[k]) << log;
      }
    }
  }
}

}  // namespace
