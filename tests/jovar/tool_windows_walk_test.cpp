// A walk through the system GUI on the demo world, as a person makes it:
// jovar runs offscreen with a start-up script of the test that posts keys,
// typed text and mouse clicks on the application window's own event queue
// frame by frame and writes down what the windows
// show; the test reads those notes and screenshots.
//   - F2 and Tab bring the system GUI: the dock's nine icons each show the
//     picture of what they open (their glyph in white over their colour);
//   - every window button of the dock opens its tool window, whose title bar
//     is drawn with its title; the window shows its content (the shell's
//     prompt in the object that was current, a typed command running; the
//     texture browser's count and its next texture; the graphics browser's
//     category and files; the scene control's light slider moved by its
//     arrow and its diffuse swatch opening the colour adjustment window; the
//     watcher's list and a pattern matching nothing; the system information's
//     lines; the display adjustments' sliders) and its close button closes it;
//   - "Hide System GUI" returns to the user's GUI and F2 brings the dock back;
//   - a message box, a context menu, a text window and a file dialog opened
//     by script (set up, and their answers read, through the probe of
//     jovar_probe, as the program's own code would) are answered by mouse;
//   - "Quit Application" ends the program, which shuts down cleanly.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "jovarpicture.h"
#include "jovarrun.h"
#include "tools/zguiskin_table.h"

namespace {

const char* const kWalkScript = R"(
source "home:bin/startup.tcl"
/sys/servers/time.lockdeltat 0.02
set ::wFrame 0
set ::notes [open $::env(WALK_OUT) w]
set ::wGui /sys/servers/gui

proc root {} { return "[$::wGui.getrootpath]/[$::wGui.getrootwindow]" }
proc shot {name} { /sys/servers/gfx.savescreenshot "$::env(WALK_DIR)/$name.png" }
# x0 y0 x1 y1 of a widget on the screen.
proc rectOf {w} { return [concat [zguiScreenPos $w 0 0] [zguiScreenPos $w 1 1]] }
# The shown windows of the root window that were not there at the last call.
set ::wKnown {}
proc newWindows {} {
    set found {}
    foreach c [[root].getchildren] {
        if {[lsearch -exact $::wKnown $c] < 0 && [$c.isa zguiwindow] && [$c.isshown]} { lappend found $c }
    }
    set ::wKnown [[root].getchildren]
    return $found
}
proc find {w name} { return [zguiFindWidget $w $name] }
# The title bar's rectangle and the window's title, for the screenshot check.
proc noteWindow {tag w} {
    note window $tag [$w.getclass] [rectOf [find $w TitleBar]] | [$w.gettitle]
}

# ---- the dock ----
proc s_gui {} {
    key f2
    key tab
    return 1
}
proc s_dock {} {
    note root [$::wGui.getrootwindow]
    set ::wDock [find [root] Dock]
    foreach b {ConsoleButton TexBrowserButton GfxBrowserButton SceneControlButton WatcherButton SysInfoButton
               AdjustDisplayButton HideButton QuitButton} {
        set w [find $::wDock $b]
        note icon $b [$w.getdefaultbrush] [rectOf $w] | [$w.gettooltip]
    }
    # Away from the dock, so no icon is highlighted or covered by its tooltip.
    point 0.5 0.3
    newWindows
    return 1
}
proc s_dockShot {} { shot dock; return 1 }

# Clicks a dock button; the window it opened is ::wWin (one more click when the first only raised the dock).
proc openFrom {button} {
    set ::wButton $button
    set ::wTries 0
    click [find $::wDock $button]
    return 1
}
proc s_opened {} {
    set w [newWindows]
    if {[llength $w] == 0} {
        if {[incr ::wTries] > 3} {
            note missing $::wButton
            set ::wWin ""
            return 1
        }
        click [find $::wDock $::wButton]
        return 0
    }
    set ::wWin [lindex $w 0]
    noteWindow $::wButton $::wWin
    return 1
}
proc s_shot {} {
    if {$::wWin != ""} { shot $::wButton }
    return 1
}
proc s_close {} {
    if {$::wWin != ""} { click [find $::wWin CloseButton] }
    return 1
}
proc s_closed {} {
    if {$::wWin != "" && [exists $::wWin]} { return 0 }
    note closed $::wButton
    newWindows
    return 1
}

# The shell: its prompt, then a typed command with Return.
proc s_console {} { return [openFrom ConsoleButton] }
proc s_consoleCheck {} {
    set entry [find $::wWin CmdEntry]
    note prompt [lindex [lines $entry] end]
    type "set ::walkShell \[expr {6*7}\]"
    key return
    return 1
}
proc s_consoleRan {} {
    note shellran [expr {[info exists ::walkShell] ? $::walkShell : "none"}]
    return 1
}
# The texture browser: its count and one step forward.
proc s_tex {} { return [openFrom TexBrowserButton] }
proc s_texNext {} {
    note textitle [$::wWin.gettitle]
    click [find $::wWin Next]
    return 1
}
proc s_texAfter {} { note textitle [$::wWin.gettitle]; return 1 }
# The graphics browser: categories and files.
proc s_gfx {} { return [openFrom GfxBrowserButton] }
proc s_gfxCheck {} {
    note categories {*}[lines [find $::wWin CatLister]]
    note files {*}[lines [find $::wWin FileLister]]
    return 1
}
# The scene control: the light's horizontal slider one step by its arrow; the diffuse swatch.
proc s_scene {} { return [openFrom SceneControlButton] }
proc s_sceneArrow {} {
    set ::wLight [find $::wWin LightHori]
    set ::wLightBefore [$::wLight.getvalue]
    click [find $::wLight PosButton]
    return 1
}
proc s_sceneSwatch {} {
    note lightstep [format %.2f [expr {[$::wLight.getvalue] - $::wLightBefore}]]
    click [find [find $::wWin Diffuse] ColorLabel]
    return 1
}
proc s_sceneColor {} {
    set w [newWindows]
    if {[llength $w] == 0} { return 0 }
    set c [lindex $w 0]
    noteWindow swatch $c
    click [find $c CloseButton]
    return 1
}
# The watcher: its list, then a pattern that matches nothing.
proc s_watcher {} { return [openFrom WatcherButton] }
proc s_watcherClick {} {
    note watched [llength [lines [find $::wWin TextView]]]
    click [find $::wWin TextEntry]
    return 1
}
proc s_watcherType {} {
    key bs
    type "nothingcalledthis*"
    key return
    return 1
}
proc s_watcherAfter {} {
    note watchpattern [[find $::wWin TextEntry].gettext] | {*}[lines [find $::wWin TextView]]
    return 1
}
# The system information.
proc s_sysinfo {} { return [openFrom SysInfoButton] }
proc s_sysinfoCheck {} {
    set l [lines [find $::wWin TextView]]
    note sysinfo [llength $l] | [lindex $l 0] | [lindex $l 6]
    return 1
}
# The display adjustments: its rows.
proc s_display {} { return [openFrom AdjustDisplayButton] }
proc s_displayCheck {} {
    set rows 0
    foreach c [[find $::wWin Layout].getchildren] {
        if {[$c.isa zguihorislidergroup] || [$c.isa zguicolorslidergroup]} { incr rows }
    }
    note display $rows | [[find [find $::wWin Saturate] LeftLabel].gettext] | [[find $::wWin ResetButton].gettext]
    return 1
}

# Hide the system GUI by its button; F2 brings it back.
proc s_hide {} { click [find $::wDock HideButton]; return 1 }
proc s_hidden {} { note hidden [$::wGui.getrootwindow]; key f2; return 1 }
proc s_back {} { note back [$::wGui.getrootwindow] [[find $::wDock QuitButton].isshown]; return 1 }

# Windows that scripts open.
proc boxClosed {b} { note box [/sys/probe.answer $b] }
proc s_box {} {
    set ::wBox [$::wGui.newwindow zguimessagebox false]
    /sys/probe.setbox $::wBox "Walk on?" 2
    $::wBox.setclosecommand "boxClosed $::wBox"
    $::wBox.show
    return 1
}
proc s_boxOk {} { click [find $::wBox OkButton]; return 1 }
proc s_menu {} {
    point 0.3 0.3
    return 1
}
proc menuClosed {m} { note menupicked [/sys/probe.selectedindex $m] }
proc s_menuShow {} {
    set ::wMenu [$::wGui.newwindow zguicontextmenu false]
    foreach e {Alpha Beta Gamma} { $::wMenu.addentry $e }
    $::wMenu.setclosecommand "menuClosed $::wMenu"
    $::wMenu.show
    return 1
}
proc s_menuPick {} {
    set e [find $::wMenu Entry1]
    note menuentry [$e.gettext] [$::wGui.ismouseovergui]
    click $e 1
    return 1
}
proc s_menuPicked {} { return [expr {![exists $::wMenu]}] }
proc s_text {} {
    set ::wText [$::wGui.newwindow zguitextwindow false]
    /sys/probe.setfilename $::wText $::env(WALK_TEXT)
    $::wText.show
    return 1
}
proc s_textClose {} {
    note textlines {*}[lines [find $::wText TextView]]
    click [find [find $::wText Layout] CloseButton]
    return 1
}
proc s_textClosed {} { return [expr {![exists $::wText]}] }
proc dialogClosed {d} { note dialog [/sys/probe.result $d] }
proc s_dialog {} {
    set ::wDialog [$::wGui.newwindow zguifiledialog false]
    $::wDialog.setclosecommand "dialogClosed $::wDialog"
    $::wDialog.show
    return 1
}
proc s_dialogCancel {} { click [find $::wDialog CancelButton]; return 1 }
proc s_dialogClosed {} { return [expr {![exists $::wDialog]}] }

proc s_quit {} { note quit; click [find $::wDock QuitButton]; return 1 }

set ::wSteps {s_gui s_dock s_dockShot
    s_console s_opened s_consoleCheck s_consoleRan s_shot s_close s_closed
    s_tex s_opened s_texNext s_texAfter s_shot s_close s_closed
    s_gfx s_opened s_gfxCheck s_shot s_close s_closed
    s_scene s_opened s_sceneArrow s_sceneSwatch s_sceneColor s_shot s_close s_closed
    s_watcher s_opened s_watcherClick s_watcherType s_watcherAfter s_shot s_close s_closed
    s_sysinfo s_opened s_sysinfoCheck s_shot s_close s_closed
    s_display s_opened s_displayCheck s_shot s_close s_closed
    s_hide s_hidden s_back
    s_box s_boxOk s_menu s_menuShow s_menuPick s_menuPicked s_text s_textClose s_textClosed
    s_dialog s_dialogCancel s_dialogClosed s_quit}
# Frames between steps: a window fades in and out over 0.2 s (10 frames of 0.02 s).
set ::wPause 5
proc OnWorldFrame {} {
    incr ::wFrame
    if {$::wFrame > 2000} {
        note timeout [lindex $::wSteps 0]
        exit
    }
    if {$::wPause > 0} {
        incr ::wPause -1
        return
    }
    if {[llength $::wSteps] == 0} return
    if {[[lindex $::wSteps 0]]} {
        set ::wSteps [lrange $::wSteps 1 end]
        set ::wPause 14
    }
}
)";

// What the script noted: the words after each tag, one entry per line.
using Notes = std::multimap<std::string, std::string>;

std::string One(const Notes& notes, const std::string& tag) {
  auto it = notes.find(tag);
  return it == notes.end() ? "<none>" : it->second;
}

std::vector<std::string> All(const Notes& notes, const std::string& tag) {
  std::vector<std::string> out;
  for (auto [it, end] = notes.equal_range(tag); it != end; ++it) out.push_back(it->second);
  return out;
}

struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The words before " | " read as a rectangle after `skip` leading words; the rest after " | ".
Rect ReadRect(const std::string& text, int skip, std::string* rest) {
  std::istringstream in(text.substr(0, text.find(" | ")));
  std::string word;
  for (int i = 0; i < skip; i++) in >> word;
  Rect r;
  in >> r.x0 >> r.y0 >> r.x1 >> r.y1;
  if (rest) *rest = text.find(" | ") == std::string::npos ? "" : text.substr(text.find(" | ") + 3);
  return r;
}

int Sum(const jovartest::Picture& pic, int x, int y) {
  int c[3];
  pic.Rgb(x, y, c);
  return c[0] + c[1] + c[2];
}

// Expects the icon drawn over `r` (screen fractions) with the brush `brushName` to show its glyph: the centre
// of every lit cell clearly brighter than the icon's own colour (its margin, as drawn), and every cell away
// from the lit ones that colour. Nothing else (a tooltip, say) may cover it.
void ExpectIconShowsItsGlyph(const jovartest::Picture& pic, const Rect& r, const std::string& brushName,
                             const std::string& what) {
  const int bi = zguiskin::Find(brushName.c_str());
  ASSERT_GE(bi, 0) << what;
  const zguiskin::Brush& b = zguiskin::kBrushes[bi];
  const zguiskin::Glyph* g = zguiskin::FindGlyph(b.name);
  ASSERT_NE(nullptr, g) << what;
  // A texel position of the brush on the screen (its quad spans the texels from 0.5 to w).
  const auto px = [&](float tx) { return int((r.x0 + (tx - 0.5f) / (float(b.w) - 0.5f) * (r.x1 - r.x0)) * float(pic.img.width)); };
  const auto py = [&](float ty) { return int((r.y0 + (ty - 0.5f) / (float(b.h) - 0.5f) * (r.y1 - r.y0)) * float(pic.img.height)); };
  const int fill = Sum(pic, px(2.0f), py(float(b.h) / 2.0f));
  const float s = float(zguiskin::GlyphScale(b));
  int lit = 0, litBright = 0, plain = 0, plainFill = 0;
  for (int row = 0; row < zguiskin::kGlyphSize; row++) {
    for (int col = 0; col < zguiskin::kGlyphSize; col++) {
      int tx = 0, ty = 0;
      zguiskin::GlyphCellOrigin(b, col, row, tx, ty);
      const int x = px(float(tx) + s / 2.0f), y = py(float(ty) + s / 2.0f);
      if (g->rows[row][col] == '#') {
        // Linear filtering may spread a cell by a pixel: the brightest pixel around its centre counts.
        int best = 0;
        for (int dy = -1; dy <= 1; dy++) {
          for (int dx = -1; dx <= 1; dx++) best = std::max(best, Sum(pic, x + dx, y + dy));
        }
        lit++;
        litBright += best > fill + 150 ? 1 : 0;
        continue;
      }
      bool alone = true;
      for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
          const int rr = row + dy, cc = col + dx;
          if (rr >= 0 && cc >= 0 && rr < zguiskin::kGlyphSize && cc < zguiskin::kGlyphSize && g->rows[rr][cc] == '#') {
            alone = false;
          }
        }
      }
      if (!alone) continue;
      plain++;
      plainFill += std::abs(Sum(pic, x, y) - fill) < 45 ? 1 : 0;
    }
  }
  EXPECT_GT(lit, 10) << what;
  EXPECT_GE(litBright * 10, lit * 9) << what << ": " << litBright << " of " << lit << " glyph cells are white";
  EXPECT_GE(plainFill * 10, plain * 9) << what << ": " << plainFill << " of " << plain
                                       << " other cells have the icon's colour";
}

TEST(JovarToolWindowsWalkTest, EveryDockButtonAndTheScriptedWindowsByMouseAndKeys) {
  const std::string dir = ztest::MakeTempDir("jovarwalk");
  const std::string script = dir + "/walk.tcl", out = dir + "/walk.txt", text = dir + "/notes.txt";
  ASSERT_TRUE(ztest::WriteFile(script, std::string(jovartest::kGuiProcs) + jovartest::kProbeProcs + kWalkScript));
  ASSERT_TRUE(ztest::WriteFile(text, "first line\nsecond line\nthird line\n"));
  const jovartest::RunResult run =
      jovartest::RunJovar(dir, {"-startup", script, "-w", "640", "-h", "480"},
                          {"WALK_OUT=" + out, "WALK_DIR=" + dir, "WALK_TEXT=" + text}, JOVAR_PROBE_EXE);
  ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
  EXPECT_EQ(0, WEXITSTATUS(run.status)) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("AddressSanitizer")) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("runtime error")) << run.out;
  const std::string log = jovartest::RunLog(run);
  EXPECT_EQ(std::string::npos, log.find("Tcl error")) << log;
  EXPECT_EQ(std::string::npos, log.find("ref_count error")) << log;
  // Neither the start nor any window (the graphics browser's file pane among them) reads an undefined assign.
  EXPECT_EQ(std::string::npos, log.find("not defined!")) << log;

  Notes notes;
  const std::string raw = ztest::ReadFile(out);
  std::istringstream in(raw);
  std::vector<std::string> order;
  for (std::string line; std::getline(in, line);) {
    const size_t sp = line.find(' ');
    order.push_back(line.substr(0, sp));
    notes.emplace(line.substr(0, sp), sp == std::string::npos ? "" : line.substr(sp + 1));
  }
  EXPECT_EQ(0u, notes.count("timeout")) << raw << log;
  EXPECT_EQ(0u, notes.count("missing")) << raw;
  // The quit button ended the program: nothing was noted after it.
  ASSERT_FALSE(order.empty());
  EXPECT_EQ("quit", order.back()) << raw;
  EXPECT_EQ("SystemRootWindow", One(notes, "root")) << raw;

  // The dock: nine icons, each showing its glyph (lit cells white, the rest its colour).
  jovartest::Picture dock;
  ASSERT_TRUE(jovartest::Load(dir + "/dock.png", dock)) << raw;
  const std::vector<std::string> icons = All(notes, "icon");
  std::map<std::string, std::pair<Rect, std::string>> iconRects;
  ASSERT_EQ(9u, icons.size()) << raw;
  for (const std::string& icon : icons) {
    std::string tooltip;
    const Rect r = ReadRect(icon, 2, &tooltip);
    std::istringstream words(icon);
    std::string button, brushName;
    words >> button >> brushName;
    EXPECT_FALSE(tooltip.empty()) << icon;
    ExpectIconShowsItsGlyph(dock, r, brushName, icon);
    iconRects[button] = {r, brushName};
  }

  // Each window button opened its window, drawn with its title bar and title, and closed it again.
  const std::map<std::string, std::string> classes = {
      {"ConsoleButton", "zguiconsolewindow Shell"},
      {"TexBrowserButton", "zguitexbrowserwindow Texture Browser"},
      {"GfxBrowserButton", "zguigraphicsbrowserwindow Graphics Object Browser"},
      {"SceneControlButton", "zguiscenecontrolwindow Scene Control"},
      {"WatcherButton", "zguiwatcherwindow Debug Watcher"},
      {"SysInfoButton", "zguisysteminfowindow System Information"},
      {"AdjustDisplayButton", "zguiadjustdisplaywindow Display Adjustments"},
  };
  std::map<std::string, std::string> windows;
  for (const std::string& w : All(notes, "window")) windows[w.substr(0, w.find(' '))] = w.substr(w.find(' ') + 1);
  const std::vector<std::string> closed = All(notes, "closed");
  for (const auto& [button, want] : classes) {
    ASSERT_EQ(1u, windows.count(button)) << button << "\n" << raw;
    std::string title;
    const Rect bar = ReadRect(windows[button], 1, &title);
    const std::string cls = windows[button].substr(0, windows[button].find(' '));
    EXPECT_EQ(0u, (cls + " " + title).find(want)) << button << ": " << cls << " " << title;
    EXPECT_NE(closed.end(), std::find(closed.begin(), closed.end(), button)) << button << " was not closed\n" << raw;
    jovartest::Picture pic;
    ASSERT_TRUE(jovartest::Load(dir + "/" + button + ".png", pic)) << button;
    // The title bar's blue at its left end, the white title in its middle.
    int c[3];
    pic.Rgb(int((bar.x0 + 0.01f) * float(pic.img.width)), int((bar.y0 + bar.y1) / 2.0f * float(pic.img.height)), c);
    EXPECT_NEAR(60, c[0], 25) << button << " title bar";
    EXPECT_NEAR(90, c[1], 25) << button << " title bar";
    EXPECT_NEAR(160, c[2], 25) << button << " title bar";
    int white = 0;
    const int y0 = int(bar.y0 * float(pic.img.height)), y1 = int(bar.y1 * float(pic.img.height));
    const int x0 = int(bar.x0 * float(pic.img.width)), x1 = int(bar.x1 * float(pic.img.width));
    for (int y = y0; y < y1; y++) {
      for (int x = x0; x < x1; x++) white += Sum(pic, x, y) > 700 ? 1 : 0;
    }
    EXPECT_GT(white, 20) << button << " title text";
    // The button clicked still shows its picture: no tooltip stayed over it after the click.
    ASSERT_EQ(1u, iconRects.count(button));
    ExpectIconShowsItsGlyph(pic, iconRects[button].first, iconRects[button].second, button + " after its click");
  }

  // What the windows showed.
  const std::string prompt = One(notes, "prompt");
  EXPECT_EQ(std::string::npos, prompt.find("Layout")) << "the shell works in the object that was current: " << prompt;
  EXPECT_EQ("> |", prompt.substr(prompt.size() > 3 ? prompt.size() - 3 : 0)) << prompt;
  EXPECT_EQ("42", One(notes, "shellran")) << raw;
  const std::vector<std::string> texTitles = All(notes, "textitle");
  ASSERT_EQ(2u, texTitles.size()) << raw;
  const size_t slash = texTitles[0].find(" / ");
  ASSERT_NE(std::string::npos, slash) << texTitles[0];
  const std::string count = texTitles[0].substr(slash);
  EXPECT_EQ("Texture Browser (1" + count, texTitles[0]);
  EXPECT_EQ("Texture Browser (2" + count, texTitles[1]);
  EXPECT_EQ("shapes", One(notes, "categories")) << raw;
  EXPECT_EQ("cube.n2 teapot.n2", One(notes, "files")) << raw;
  EXPECT_EQ("1.00", One(notes, "lightstep")) << "the arrow moves the light slider one step\n" << raw;
  ASSERT_EQ(1u, windows.count("swatch")) << raw;
  EXPECT_EQ(0u, windows["swatch"].find("zguicoloradjustwindow ")) << windows["swatch"];
  EXPECT_NE(std::string::npos, windows["swatch"].find("| Color Adjustment")) << windows["swatch"];
  EXPECT_NE("0", One(notes, "watched")) << raw;
  EXPECT_EQ("nothingcalledthis* | no matches", One(notes, "watchpattern")) << raw;
  const std::string sysinfo = One(notes, "sysinfo");
  EXPECT_EQ(0u, sysinfo.find("14 | Home Directory:")) << sysinfo;
  EXPECT_NE(std::string::npos, sysinfo.find("| Zolvan Time:")) << sysinfo;
  EXPECT_EQ("13 | Saturate | Reset", One(notes, "display")) << raw;

  // Hide and back.
  EXPECT_NE("SystemRootWindow", One(notes, "hidden")) << raw;
  EXPECT_EQ("SystemRootWindow true", One(notes, "back")) << raw;

  // The scripted windows, answered by mouse.
  EXPECT_EQ("ok", One(notes, "box")) << raw;
  EXPECT_EQ("Beta true", One(notes, "menuentry")) << raw;
  EXPECT_EQ("1", One(notes, "menupicked")) << "the right button over Beta chose it and closed the menu\n" << raw;
  EXPECT_EQ("first line second line third line", One(notes, "textlines")) << raw;
  EXPECT_EQ("cancel", One(notes, "dialog")) << raw;
}

}  // namespace
