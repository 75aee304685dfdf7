// jovar driven by synthetic input, offscreen: a start-up script of the test
// posts key presses, typed text and mouse clicks on the application window's
// own event queue frame by frame, and writes down what it sees:
//   - typing while the console is closed runs nothing; F1 opens the console,
//     a typed command with Return runs, F1 closes it again;
//   - F12 saves a screenshot into the working directory;
//   - F2 shows the system GUI; a click on each of the dock's seven window
//     buttons opens a tool window of that button's class;
//   - Esc ends the program, which then shuts down cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "common/testenv.h"
#include "jovarrun.h"
#include "platform/zpimagefile.h"

namespace {

const char* const kInputScript = R"(
source "home:bin/startup.tcl"
/sys/servers/time.lockdeltat 0.02
set ::frame 0
set ::notes [open $::env(INPUT_OUT) w]
set ::gui /sys/servers/gui

set ::buttons {ConsoleButton TexBrowserButton GfxBrowserButton SceneControlButton WatcherButton SysInfoButton AdjustDisplayButton}
set ::known {}
set ::next 0
set ::tries 1
proc rootWindow {} { return "[$::gui.getrootpath]/[$::gui.getrootwindow]" }

proc OnWorldFrame {} {
    incr ::frame
    set f $::frame
    if {$f == 3} {
        type "set ::early 1"
        key return
    } elseif {$f == 5} {
        note early [info exists ::early]
        key f1
    } elseif {$f == 7} {
        type "set ::typed \[expr 6*7\]"
        key return
    } elseif {$f == 9} {
        note typed [expr {[info exists ::typed] ? $::typed : "none"}]
        key f1
    } elseif {$f == 11} {
        type "set ::late 1"
        key return
    } elseif {$f == 13} {
        note late [info exists ::late]
        key f12
    } elseif {$f == 15} {
        note systemgui [$::gui.getrootwindow]
        key f2
    } elseif {$f == 17} {
        set root [rootWindow]
        note systemgui [$::gui.getrootwindow]
        set ::dock [zguiFindWidget $root Dock]
        set ::known [$root.getchildren]
        set ::next 0
    } elseif {$f >= 19 && $f % 2 == 1 && $::next <= [llength $::buttons]} {
        set root [rootWindow]
        # What the last click opened. A click on the dock while a tool window
        # has the focus may only bring the dock to the front: one more is allowed.
        if {$::next > 0} {
            set opened {}
            foreach c [$root.getchildren] {
                if {[lsearch -exact $::known $c] < 0} {
                    lappend opened "[$c.getclass]:[$c.isshown]"
                    $c.hide
                }
            }
            set ::known [$root.getchildren]
            if {$opened == {} && $::tries < 2} {
                incr ::tries
                click [zguiFindWidget $::dock [lindex $::buttons [expr {$::next - 1}]]]
                return
            }
            note opened [lindex $::buttons [expr {$::next - 1}]] $opened
        }
        set ::tries 1
        if {$::next < [llength $::buttons]} {
            set b [zguiFindWidget $::dock [lindex $::buttons $::next]]
            if {$b == ""} {
                note missing [lindex $::buttons $::next]
            } else {
                click $b
            }
        }
        incr ::next
    } elseif {$f == 60} {
        note esc
        key esc
    } elseif {$f > 65} {
        note escignored
        exit
    }
}
)";

TEST(JovarInputTest, ConsoleScreenshotDockAndQuitFromSyntheticKeysAndClicks) {
  const std::string dir = ztest::MakeTempDir("jovarinput");
  const std::string script = dir + "/input.tcl", out = dir + "/input.txt";
  ASSERT_TRUE(ztest::WriteFile(script, std::string(jovartest::kGuiProcs) + kInputScript));
  const jovartest::RunResult run =
      jovartest::RunJovar(dir, {"-startup", script, "-w", "640", "-h", "480"}, {"INPUT_OUT=" + out});
  ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
  EXPECT_EQ(0, WEXITSTATUS(run.status)) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("AddressSanitizer")) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("runtime error")) << run.out;
  const std::string log = jovartest::RunLog(run);
  EXPECT_EQ(std::string::npos, log.find("ref_count error")) << log;

  const std::string notes = ztest::ReadFile(out);
  std::map<std::string, std::string> seen;
  std::istringstream in(notes);
  for (std::string line; std::getline(in, line);) {
    const size_t sp = line.find(' ');
    const std::string key = line.substr(0, sp);
    const std::string value = sp == std::string::npos ? "" : line.substr(sp + 1);
    seen[key == "opened" ? key + " " + value.substr(0, value.find(' ')) : key] += value;
  }
  EXPECT_EQ("0", seen["early"]) << "text typed with the console closed runs nothing\n" << notes;
  EXPECT_EQ("42", seen["typed"]) << "F1 opened the console and Return ran the typed line\n" << notes;
  EXPECT_EQ("0", seen["late"]) << "F1 closed the console again\n" << notes;
  EXPECT_NE(std::string::npos, log.find("set ::typed [expr 6*7]")) << "the console echoes the line it runs\n" << log;
  // The user root window with the logo first, then the system root window after F2.
  EXPECT_NE(std::string::npos, seen["systemgui"].find("SystemRootWindow")) << notes;
  const std::map<std::string, std::string> classes = {
      {"ConsoleButton", "zguiconsolewindow"},        {"TexBrowserButton", "zguitexbrowserwindow"},
      {"GfxBrowserButton", "zguigraphicsbrowserwindow"}, {"SceneControlButton", "zguiscenecontrolwindow"},
      {"WatcherButton", "zguiwatcherwindow"},        {"SysInfoButton", "zguisysteminfowindow"},
      {"AdjustDisplayButton", "zguiadjustdisplaywindow"}};
  for (const auto& [button, cls] : classes) {
    EXPECT_EQ(button + " " + cls + ":true", seen["opened " + button]) << notes;
  }
  EXPECT_EQ(0u, seen.count("missing")) << notes;
  EXPECT_EQ(1u, seen.count("esc")) << notes;
  EXPECT_EQ(0u, seen.count("escignored")) << "Esc ended the program\n" << notes;

  // F12: the first free screenshot name in the working directory, a picture of the window's size.
  const std::string shot = ztest::ReadFile(dir + "/jovar000.bmp");
  zpImageData img;
  std::string error;
  ASSERT_TRUE(!shot.empty() && zpDecodeImage(shot.data(), shot.size(), img, &error)) << error << "\n" << log;
  EXPECT_EQ(640, img.width);
  EXPECT_EQ(480, img.height);
}

}  // namespace
