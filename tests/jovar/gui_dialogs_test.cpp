// The file dialog and the message box in jovar against the user's folders,
// offscreen and driven by synthetic clicks and keys. The windows have no
// script commands: the test's start-up script opens them and sets them up
// (and reads their answers in their close commands) through the probe of
// jovar_probe, as the program's own code would. HOME is
// a folder of the test whose XDG user-dirs file names "$HOME/Documents" as
// the documents folder, so "user:" is that folder. The test puts files into
// user:Jovar/saves; a start-up script of its own then
//   - opens a load dialog there, clicks the first file, moves down one line
//     with the cursor key and clicks "Ok": the close command gets "ok" and
//     the path of the second file, and reads the file through it;
//   - opens a save dialog for "*.txt" with the extension txt: clicking the
//     list and walking it with the cursor key shows each name in the entry;
//     it clears the entry, types a new name and clicks "Ok": the close
//     command gets the new path and writes the file;
//   - opens a save dialog on an existing name: "Ok" opens the overwrite
//     question, whose "Ok" lets the dialog accept, and the file is rewritten;
//   - opens a load dialog and clicks "Cancel": the close command gets "cancel";
//   - opens a message box with two buttons: "Cancel" closes it and the
//     close command reads the answer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "common/testenv.h"
#include "jovarrun.h"

namespace {

const char* const kDialogScript = R"(
source "home:bin/startup.tcl"
/sys/servers/time.lockdeltat 0.02
set ::dtFrame 0
set ::notes [open $::env(DIALOG_OUT) w]
set ::dtGui /sys/servers/gui
set ::dtFs /sys/servers/file2

# Clicks that remember where they were, and key presses with the pointer there (the list takes cursor keys while
# under the pointer).
rename clickXY clickXYOnly
proc clickXY {x y {button 0}} {
    set ::dtMouse [list $x $y]
    clickXYOnly $x $y $button
}
rename key keyOnly
proc key {name} {
    if {[info exists ::dtMouse]} { point {*}$::dtMouse }
    keyOnly $name
}
proc readFile {path} {
    set f [open [$::dtFs.manglepath $path] r]
    set text [string trim [read $f]]
    close $f
    return $text
}
proc writeFile {path text} {
    set f [open [$::dtFs.manglepath $path] w]
    chan puts $f $text
    close $f
}
proc newDialog {save ext pattern strip name tag} {
    set d [$::dtGui.newwindow zguifiledialog false]
    /sys/probe.setdialog $d "user:Jovar/saves" $save $ext $pattern $strip $name
    $d.setclosecommand "dialogClosed $tag $d"
    $d.show
    return $d
}
# The close command: the outcome as a script sees it.
proc dialogClosed {tag d} {
    set result [/sys/probe.result $d]
    set path [/sys/probe.path $d]
    if {$result == "ok" && $tag == "load"} {
        note $tag $result $path [readFile $path]
    } elseif {$result == "ok"} {
        writeFile $path "saved as $tag"
        note $tag $result $path
    } else {
        note $tag $result $path
    }
    set ::dtClosed($tag) 1
}
proc boxClosed {b} {
    note box [/sys/probe.answer $b]
    set ::dtClosed(box) 1
}
proc entryText {} { return [[zguiFindWidget $::dtD TextEntry].gettext] }

# Steps, one a frame after the two frames that follow the previous step; a step returning 0 is tried again.
proc s_gui {} {
    key f2
    note user [$::dtFs.manglepath "user:"]
    return 1
}
proc s_load {} {
    set ::dtD [newDialog false "" "*" false "" load]
    return 1
}
proc s_loadPick {} {
    set ::dtList [zguiFindWidget $::dtD DirLister]
    # The first line: just below the list's top.
    lassign [zguiScreenPos $::dtList 0.5 0] x y
    clickXY $x [expr {$y + 0.01}]
    return 1
}
proc s_loadDown {} {
    note loadfirst [$::dtList.getselectionindex]
    key down
    return 1
}
proc s_loadOk {} {
    note loadsecond [$::dtList.getselectionindex]
    click [zguiFindWidget $::dtD OkButton]
    return 1
}
proc s_loadWait {} { return [info exists ::dtClosed(load)] }
proc s_save {} { set ::dtD [newDialog true txt "*.txt" true "" save]; return 1 }
proc s_saveList {} {
    set ::dtList [zguiFindWidget $::dtD DirLister]
    note saveentry [entryText]
    lassign [zguiScreenPos $::dtList 0.5 0] x y
    clickXY $x [expr {$y + 0.01}]
    set ::dtListed {}
    return 1
}
proc s_saveWalk {} {
    lappend ::dtListed [entryText]
    if {[llength $::dtListed] < 4} {
        key down
        return 0
    }
    note listed {*}$::dtListed
    return 1
}
proc s_saveType {} {
    click [zguiFindWidget $::dtD TextEntry]
    for {set i 0} {$i < 12} {incr i} { key bs }
    type "delta"
    key return
    return 1
}
proc s_saveOk {} {
    note typed [entryText]
    click [zguiFindWidget $::dtD OkButton]
    return 1
}
proc s_saveWait {} { return [info exists ::dtClosed(save)] }
proc s_over {} { set ::dtD [newDialog true txt "*.txt" true "alpha" overwrite]; return 1 }
proc s_overOk {} { click [zguiFindWidget $::dtD OkButton]; return 1 }
proc s_overBox {} {
    set ::dtBox ""
    foreach c [[$::dtD.getparent].getchildren] {
        if {[$c.getclass] == "zguimessagebox" && [$c.isshown]} { set ::dtBox $c }
    }
    if {$::dtBox == ""} {
        note question none
        return 1
    }
    note question [/sys/probe.boxtext $::dtBox]
    note stillopen [info exists ::dtClosed(overwrite)]
    click [zguiFindWidget $::dtBox OkButton]
    return 1
}
proc s_overWait {} { return [info exists ::dtClosed(overwrite)] }
proc s_cancel {} { set ::dtD [newDialog false "" "*" false "" cancel]; return 1 }
proc s_cancelClick {} { click [zguiFindWidget $::dtD CancelButton]; return 1 }
proc s_cancelWait {} { return [info exists ::dtClosed(cancel)] }
proc s_box {} {
    set ::dtBox [$::dtGui.newwindow zguimessagebox false]
    /sys/probe.setbox $::dtBox "Keep the new save?" 2
    note boxanswer [/sys/probe.answer $::dtBox]
    $::dtBox.setclosecommand "boxClosed $::dtBox"
    $::dtBox.show
    return 1
}
proc s_boxCancel {} {
    note boxshown [$::dtBox.isshown] [/sys/probe.boxtext $::dtBox]
    click [zguiFindWidget $::dtBox CancelButton]
    return 1
}
proc s_boxWait {} { return [info exists ::dtClosed(box)] }
proc s_quit {} { note done; key esc; return 1 }

set ::dtSteps {s_gui s_load s_loadPick s_loadDown s_loadOk s_loadWait s_save s_saveList s_saveWalk s_saveType s_saveOk
             s_saveWait s_over s_overOk s_overBox s_overWait s_cancel s_cancelClick s_cancelWait s_box s_boxCancel s_boxWait s_quit}
set ::dtPause 3
proc OnWorldFrame {} {
    incr ::dtFrame
    if {$::dtFrame > 600} {
        note timeout [lindex $::dtSteps 0]
        exit
    }
    if {$::dtPause > 0} {
        incr ::dtPause -1
        return
    }
    if {[llength $::dtSteps] == 0} return
    if {[[lindex $::dtSteps 0]]} {
        set ::dtSteps [lrange $::dtSteps 1 end]
        set ::dtPause 2
    }
}
)";

TEST(JovarGuiDialogsTest, FileDialogAndMessageBoxWorkOnTheUsersFolderByMouseAndKeys) {
  const std::string dir = ztest::MakeTempDir("jovardialogs");
  const std::string home = dir + "/home", saves = home + "/Documents/Jovar/saves";
  ASSERT_EQ(0, std::system(("mkdir -p '" + home + "/.config' '" + saves + "/sub.txt'").c_str()));
  ASSERT_TRUE(ztest::WriteFile(home + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"));
  ASSERT_TRUE(ztest::WriteFile(saves + "/alpha.txt", "alpha contents\n"));
  ASSERT_TRUE(ztest::WriteFile(saves + "/beta.txt", "beta contents\n"));
  ASSERT_TRUE(ztest::WriteFile(saves + "/gamma.dat", "gamma contents\n"));
  const std::string script = dir + "/dialogs.tcl", out = dir + "/dialogs.txt";
  ASSERT_TRUE(ztest::WriteFile(script, std::string(jovartest::kGuiProcs) + jovartest::kProbeProcs + kDialogScript));

  const jovartest::RunResult run = jovartest::RunJovar(
      dir, {"-startup", script, "-w", "640", "-h", "480"},
      {"DIALOG_OUT=" + out, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DOCUMENTS_DIR="},
      JOVAR_PROBE_EXE);
  ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
  EXPECT_EQ(0, WEXITSTATUS(run.status)) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("AddressSanitizer")) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("runtime error")) << run.out;

  const std::string notes = ztest::ReadFile(out);
  std::map<std::string, std::string> seen;
  std::istringstream in(notes);
  for (std::string line; std::getline(in, line);) {
    const size_t sp = line.find(' ');
    seen[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
  }
  const std::string log = jovartest::RunLog(run);
  EXPECT_EQ(0u, seen.count("timeout")) << notes << log;
  EXPECT_EQ(std::string::npos, log.find("ref_count error")) << log;
  EXPECT_EQ(home + "/Documents", seen["user"]) << "user: is the documents folder of the XDG user dirs\n" << notes;

  // Load: a click on the first line, the cursor key to the second, "Ok".
  EXPECT_EQ("0", seen["loadfirst"]) << notes;
  EXPECT_EQ("1", seen["loadsecond"]) << notes;
  EXPECT_EQ("ok user:Jovar/saves/beta.txt beta contents", seen["load"]) << notes;

  // Save: the list shows the .txt files without extension (not the folder "sub.txt", not gamma.dat);
  // a new name typed into the entry gets the extension and is written by the close command.
  // The entry starts empty: its text is "".
  EXPECT_EQ("", seen["saveentry"]) << notes;
  EXPECT_EQ("alpha beta beta beta", seen["listed"]) << notes;
  EXPECT_EQ("delta", seen["typed"]) << notes;
  EXPECT_EQ("ok user:Jovar/saves/delta.txt", seen["save"]) << notes;
  EXPECT_EQ("saved as save\n", ztest::ReadFile(saves + "/delta.txt"));

  // Overwrite: the question opens and the dialog waits for its "Ok".
  EXPECT_EQ("Overwrite existing file?", seen["question"]) << notes;
  EXPECT_EQ("0", seen["stillopen"]) << notes;
  EXPECT_EQ("ok user:Jovar/saves/alpha.txt", seen["overwrite"]) << notes;
  EXPECT_EQ("saved as overwrite\n", ztest::ReadFile(saves + "/alpha.txt"));
  EXPECT_EQ("beta contents\n", ztest::ReadFile(saves + "/beta.txt"));
  EXPECT_EQ("gamma contents\n", ztest::ReadFile(saves + "/gamma.dat"));

  // Cancel: the close command sees "cancel" and an empty path.
  EXPECT_EQ("cancel ", seen["cancel"]) << notes;

  // The message box: shown with its text, "Cancel" closes it and the script reads the answer.
  // No answer before a button was released: "".
  ASSERT_EQ(1u, seen.count("boxanswer")) << notes;
  EXPECT_EQ("", seen["boxanswer"]) << notes;
  EXPECT_EQ("true Keep the new save?", seen["boxshown"]) << notes;
  EXPECT_EQ("cancel", seen["box"]) << notes;
  EXPECT_EQ(1u, seen.count("done")) << notes;

  // Nothing was written beside the saves folder.
  struct stat st;
  EXPECT_NE(0, ::stat((home + "/Documents/Jovar/delta.txt").c_str(), &st));
  EXPECT_NE(0, ::stat((home + "/delta.txt").c_str(), &st));
}

}  // namespace
