// The tool windows of the system GUI on the demo world, offscreen, driven by
// key presses, typed text and mouse clicks and drags that a start-up script of
// the test posts on the application window's own event queue (the input
// server's post commands), frame by frame, as a user would make them:
//   - F2 and Tab show the system GUI and free the cursor; the dock's buttons
//     open the windows;
//   - the texture browser is stepped with its "Next" arrow through every
//     texture the demo loaded (render targets and the sky's noise textures
//     among them), and one step past the last: each step's title, description
//     and picture (the texture in its own proportions, the brush alone for a
//     texture that is not loaded) are checked;
//   - the debug watcher is scrolled down with its scroll bar, then its
//     pattern is typed as gfx*: the shorter list is shown from its first line;
//     its lines read the viewer position and the text profilers as numbers;
//   - the system information lines show their values in one column;
//   - every slider of the display adjustment that the demo's render path
//     applies changes the picture the way it says (grey, more colourful,
//     dark, grainy, a grain that stands still, coarse grain, fog, black fog,
//     no fog), and "Reset" puts the picture back and every variable the
//     window opened with (those it created too); a fog colour chosen in it
//     stays while the clock moves on, and after "Reset" the sky sets the fog
//     colour of the time of day again;
//   - the graphics browser loads the teapot with its "Load" button into the
//     world without a second light flooding the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "jovarpicture.h"
#include "jovarrun.h"

namespace {

const char* const kToolScript = R"(
source "home:bin/startup.tcl"
/sys/servers/time.lockdeltat 0.02
# The enemies' AI draws its choices from the engine's generator, which starts from the clock: seeded, the
# pictures do not change with the second the run started in.
/sys/servers/particle.seedrandom 2027
set ::notes [open $::env(TOOLS_OUT) w]
set ::in /sys/servers/input
set ::gui /sys/servers/gui

# Input that a hand spreads over frames: one entry of ::later runs each frame before the next step.
set ::later {}
# Drags a slider's knob to the relative screen position tx, ty: press on the knob, move over two frames, release.
proc dragKnobTo {w tx ty} {
    lassign [zguiScreenPos [zguiFindWidget $w Knob] 0.5 0.5] x y
    point $x $y
    $::in.postmouse down 0 $x $y
    lappend ::later [list $::in.postmouse move 0 [expr {($x + $tx) / 2}] [expr {($y + $ty) / 2}]]
    lappend ::later [list $::in.postmouse move 0 $tx $ty]
    lappend ::later [list $::in.postmouse up 0 $tx $ty]
}
# Sideways to the relative screen column tx (0: far left, 1: far right).
proc dragKnob {w tx} {
    lassign [zguiScreenPos [zguiFindWidget $w Knob] 0.5 0.5] - y
    dragKnobTo $w $tx $y
}
proc shot {name} { /sys/servers/gfx.savescreenshot "$::env(TOOLS_DIR)/$name.png" }
proc rootWindow {} { return "[$::gui.getrootpath]/[$::gui.getrootwindow]" }
proc dockButton {name} { return [zguiFindWidget [zguiFindWidget [rootWindow] Dock] $name] }
# The shown window of a class opened last, "" when none.
proc windowOf {cls} {
    set found ""
    foreach c [[rootWindow].getchildren] {
        if {[$c.getclass] == $cls && [$c.isshown]} { set found $c }
    }
    return $found
}
proc rect {w} { return "[join [zguiScreenPos $w 0 0]] [join [zguiScreenPos $w 1 1]]" }

# ---- the steps, one every three frames; a step returning 0 is tried again ----
proc s_gui {} { key f2; key tab; return 1 }
proc s_texOpen {} {
    note system [$::gui.getrootwindow]
    click [dockButton TexBrowserButton]
    return 1
}
proc s_texFind {} {
    set ::tb [windowOf zguitexbrowserwindow]
    if {$::tb == ""} { return 0 }
    set ::texNames {}
    foreach t [/sys/share/rsrc/tex.getchildren] { lappend ::texNames [$t.getname] }
    note textures [join $::texNames " "]
    set ::texStep 0
    set ::waited 0
    return 1
}
# The window fades in: its pictures are judged once it is fully drawn.
proc s_texWait {} { return [expr {[incr ::waited] >= 18}] }
proc s_texWalk {} {
    incr ::texStep
    set info [zguiFindWidget $::tb InfoField]
    note tex $::texStep [rect [zguiFindWidget $::tb TexView]] | [$::tb.gettitle] | [join [lines $info] |]
    shot tex$::texStep
    if {$::texStep > [llength $::texNames]} { $::tb.hide; return 1 }
    click [zguiFindWidget $::tb Next]
    return 0
}
proc s_watchOpen {} { click [dockButton WatcherButton]; return 1 }
proc s_watchFind {} {
    set ::wt [windowOf zguiwatcherwindow]
    if {$::wt == ""} { return 0 }
    set ::wv [zguiFindWidget $::wt TextView]
    foreach l [lines $::wv] {
        if {[string match "viewerPos:*" $l] || [string match "profGUI_BreakLines*" $l]} { note watched $l }
    }
    note watchall [llength [lines $::wv]] [$::wv.getnumvisiblelines]
    # Down to the end of the list with the scroll bar.
    set slider [zguiFindWidget $::wv Slider]
    lassign [zguiScreenPos [zguiFindWidget $slider Knob] 0.5 0.5] x
    lassign [zguiScreenPos $::wv 0 1] - bottom
    dragKnobTo $slider $x $bottom
    return 1
}
proc s_watchScrolled {} {
    note watchscrolled [lineOffset $::wv]
    set entry [zguiFindWidget $::wt TextEntry]
    click $entry
    key end
    key bs
    type "gfx*"
    return 1
}
proc s_watchPattern {} {
    note watchpattern [[zguiFindWidget $::wt TextEntry].gettext] [llength [lines $::wv]] [lineOffset $::wv] \
        [[zguiFindWidget $::wv Slider].isshown] [rect $::wv] | [join [lines $::wv] |]
    shot watch
    $::wt.hide
    return 1
}
proc s_sysOpen {} { click [dockButton SysInfoButton]; return 1 }
proc s_sysFocus {} {
    set ::si [windowOf zguisysteminfowindow]
    if {$::si == ""} { return 0 }
    set ::waited 0
    return 1
}
# A window fades in when it opens: a second later it is fully drawn.
proc s_sysWait {} { return [expr {[incr ::waited] >= 18}] }
proc s_sysShot {} {
    set v [zguiFindWidget $::si TextView]
    note sysinfo [llength [lines $v]] [rect $v]
    shot sysinfo
    $::si.hide
    return 1
}
# The display adjustment: one slider change a step, a picture after each, "Reset" in between.
proc s_adjOpen {} { click [dockButton AdjustDisplayButton]; return 1 }
proc s_adjFind {} {
    set ::ad [windowOf zguiadjustdisplaywindow]
    if {$::ad == ""} { return 0 }
    note adjust [rect $::ad]
    set ::adjSteps {
        base {}
        sat0 {dragKnob [zguiFindWidget $::ad Saturate] 0.0}
        reset1 {click [zguiFindWidget $::ad ResetButton]}
        sat5 {dragKnob [zguiFindWidget $::ad Saturate] 0.99}
        reset2 {click [zguiFindWidget $::ad ResetButton]}
        balance {dragKnob [zguiFindWidget $::ad Balance] 0.0}
        reset3 {click [zguiFindWidget $::ad ResetButton]}
        noise {dragKnob [zguiFindWidget $::ad NoiseIntensitySlider] 0.99}
        noiseb {}
        still {dragKnob [zguiFindWidget $::ad NoiseFreqSlider] 0.0}
        stillb {}
        coarse {dragKnob [zguiFindWidget $::ad NoiseScaleSlider] 0.0}
        reset4 {click [zguiFindWidget $::ad ResetButton]}
        fogfar {dragKnob [zguiFindWidget $::ad FogFarSlider] 0.0}
        fogblack {dragKnob [zguiFindWidget $::ad FogColor] 0.0}
        fogheld {set ::t0 [gameTime]; $::skyClock.settime [expr {$::t0 + 1.5}]}
        reset5 {click [zguiFindWidget $::ad ResetButton]}
        fogwait {}
        fogsky {}
        fogback {$::skyClock.settime $::t0}
        fognear {dragKnob [zguiFindWidget $::ad FogNearSlider] 0.99}
        reset6 {click [zguiFindWidget $::ad ResetButton]}
    }
    set ::adjIndex 0
    return 1
}
proc gameTime {} { return [/sys/servers/variable.getfloatvariable gameTime] }
# Each change is made in one step and pictured in the next, with the variables and the game time.
proc s_adjWalk {} {
    if {$::adjIndex > 0} {
        set name [lindex $::adjSteps [expr {2 * $::adjIndex - 2}]]
        set vars {}
        foreach v {Saturation NoiseIntensity NoiseScale NoiseFrequency HdrBloomScale HdrBrightPassThreshold
                   HdrBrightPassOffset} {
            lappend vars $v=[/sys/servers/variable.getfloatvariable $v]
        }
        foreach v {Balance FogColor FogDistances CameraFocus} {
            lappend vars $v=[join [/sys/servers/variable.getvectorvariable $v] ,]
        }
        lappend vars gameTime=[gameTime]
        note adjshot $name {*}$vars
        shot adj_$name
    }
    if {2 * $::adjIndex >= [llength $::adjSteps]} { $::ad.hide; return 1 }
    eval [lindex $::adjSteps [expr {2 * $::adjIndex + 1}]]
    incr ::adjIndex
    return 0
}
proc s_gfxOpen {} {
    shot beforeload
    click [dockButton GfxBrowserButton]
    return 1
}
proc s_gfxPick {} {
    set ::gb [windowOf zguigraphicsbrowserwindow]
    if {$::gb == ""} { return 0 }
    set ::files [zguiFindWidget $::gb FileLister]
    note gfxfiles [join [lines $::files] " "]
    # The first line, then one down with the cursor key (the list takes it while under the pointer).
    lassign [zguiScreenPos $::files 0.5 0] x y
    clickXY $x [expr {$y + 0.01}]
    key down
    return 1
}
proc s_gfxLoad {} {
    note gfxselected [$::files.getselectionindex]
    click [zguiFindWidget $::gb LoadButton]
    return 1
}
proc s_gfxLoaded {} {
    set scene {}
    foreach c [/usr/scene.getchildren] { lappend scene [lindex [split $c /] end] }
    note gfxscene [join $scene " "] stage=[exists /usr/scene/default/stdlight]
    $::gb.hide
    key f2
    return 1
}
proc s_gfxShot {} { shot afterload; return 1 }

set ::steps {s_gui s_texOpen s_texFind s_texWait s_texWalk s_watchOpen s_watchFind s_watchScrolled s_watchPattern
             s_sysOpen s_sysFocus s_sysWait s_sysShot s_adjOpen s_adjFind s_adjWalk s_gfxOpen s_gfxPick s_gfxLoad s_gfxLoaded s_gfxShot}
set ::step 0
set ::frame 0
set ::lastInput 0
proc OnWorldFrame {} {
    incr ::frame
    # The early afternoon: the sun stands in the south-west and the shadows fall beside what casts them.
    if {$::frame == 1} { $::skyClock.settime 14.0 }
    if {$::frame > 600} {
        note timeout [lindex $::steps $::step]
        exit
        return
    }
    if {[llength $::later] > 0} {
        eval [lindex $::later 0]
        set ::later [lrange $::later 1 end]
        set ::lastInput $::frame
        return
    }
    # The world settles for a while; then a step every three frames, the first three after the last input.
    if {$::frame < 20 || $::frame % 3 != 0 || $::frame < $::lastInput + 3} return
    if {$::step >= [llength $::steps]} {
        note done
        exit
        return
    }
    if {[[lindex $::steps $::step]]} { incr ::step }
}
)";

// The notes of the script: key -> lines (without the key), in order.
std::map<std::string, std::vector<std::string>> ToolNotes(const std::string& text) {
  std::map<std::string, std::vector<std::string>> notes;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t sp = line.find(' ');
    notes[line.substr(0, sp)].push_back(sp == std::string::npos ? "" : line.substr(sp + 1));
  }
  return notes;
}

// Splits at a separator.
std::vector<std::string> SplitAt(const std::string& s, const std::string& sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = s.find(sep, start)) != std::string::npos; start = at + sep.size()) {
    parts.push_back(s.substr(start, at - start));
  }
  parts.push_back(s.substr(start));
  return parts;
}

std::string TrimSpaces(const std::string& s) {
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// A screen rectangle in pixels.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int W() const { return x1 - x0; }
  int H() const { return y1 - y0; }
};

// "x0 y0 x1 y1" in relative screen units at the front of `s` to pixels of a w x h picture.
PixelBox RelToPixels(const std::string& s, int w, int h) {
  std::istringstream in(s);
  double a, b, c, d;
  in >> a >> b >> c >> d;
  return {int(std::lround(a * w)), int(std::lround(b * h)), int(std::lround(c * w)), int(std::lround(d * h))};
}

bool IsPink(const jovartest::Picture& p, int x, int y) {
  int c[3];
  p.Rgb(x, y, c);
  return c[0] > 200 && c[1] < 150 && c[2] > 120 && c[2] < 230;
}

// Share of pink pixels in a box.
double PinkPart(const jovartest::Picture& p, const PixelBox& b) {
  int n = 0, pink = 0;
  for (int y = b.y0; y < b.y1; y++) {
    for (int x = b.x0; x < b.x1; x++) {
      n++;
      pink += IsPink(p, x, y) ? 1 : 0;
    }
  }
  return n ? double(pink) / n : 0.0;
}

// Mean chroma (largest minus smallest channel), luma, and the mean luma step between pixels `step` apart in a box.
struct BoxStats {
  double chroma = 0, luma = 0, grain = 0, lumaSpread = 0, greenOverBlue = 0;
};
BoxStats MeasureBox(const jovartest::Picture& p, const PixelBox& b, int step = 3) {
  BoxStats s;
  int n = 0;
  double sumSq = 0;
  for (int y = b.y0; y < b.y1; y++) {
    for (int x = b.x0; x + step < b.x1; x++) {
      int c[3];
      p.Rgb(x, y, c);
      s.chroma += std::max(c[0], std::max(c[1], c[2])) - std::min(c[0], std::min(c[1], c[2]));
      const int l = p.Luma(x, y);
      s.luma += l;
      sumSq += double(l) * l;
      s.grain += std::abs(l - p.Luma(x + step, y));
      s.greenOverBlue += c[1] - c[2];
      n++;
    }
  }
  if (n > 0) {
    s.chroma /= n;
    s.luma /= n;
    s.grain /= n;
    s.greenOverBlue /= n;
    s.lumaSpread = std::sqrt(std::max(0.0, sumSq / n - s.luma * s.luma));
  }
  return s;
}

// Mean luma change between two pictures over a box.
double ChangeBetween(const jovartest::Picture& a, const jovartest::Picture& b, const PixelBox& box) {
  double sum = 0;
  int n = 0;
  for (int y = box.y0; y < box.y1; y++) {
    for (int x = box.x0; x < box.x1; x++) {
      sum += std::abs(a.Luma(x, y) - b.Luma(x, y));
      n++;
    }
  }
  return n ? sum / n : 0.0;
}

TEST(JovarToolWindowsTest, EveryTextureWatcherRowSystemLineSliderAndLoadOnTheDemoWorld) {
  const std::string dir = ztest::MakeTempDir("jovartools");
  const std::string script = dir + "/tools.tcl", out = dir + "/tools.txt";
  ASSERT_TRUE(
      ztest::WriteFile(script, std::string(jovartest::kGuiProcs) + jovartest::kProbeProcs + kToolScript));
  const int W = 640, H = 480;
  const jovartest::RunResult run =
      jovartest::RunJovar(dir, {"-startup", script, "-w", std::to_string(W), "-h", std::to_string(H)},
                          {"TOOLS_OUT=" + out, "TOOLS_DIR=" + dir}, JOVAR_PROBE_EXE);
  ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
  EXPECT_EQ(0, WEXITSTATUS(run.status)) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("AddressSanitizer")) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("runtime error")) << run.out;
  const std::string log = ztest::ReadFile(std::string(std::getenv("XDG_STATE_HOME")) + "/Quillmark/Zolvan2/jovar.log");
  EXPECT_EQ(std::string::npos, log.find("Tcl error")) << log;
  const std::string text = ztest::ReadFile(out);
  auto notes = ToolNotes(text);
  ASSERT_EQ(1u, notes.count("done")) << "every step ran\n" << text;
  ASSERT_EQ(1u, notes["system"].size());
  EXPECT_EQ("SystemRootWindow", notes["system"][0]) << "F2 showed the system GUI";
  auto picture = [&](const std::string& name, jovartest::Picture& pic) {
    ASSERT_TRUE(jovartest::Load(dir + "/" + name + ".png", pic)) << name;
    ASSERT_EQ(W, pic.img.width);
    ASSERT_EQ(H, pic.img.height);
  };

  // ---- texture browser: every texture of the pool, then one click past the last ----
  ASSERT_EQ(1u, notes["textures"].size());
  const std::vector<std::string> names = SplitAt(notes["textures"][0], " ");
  const size_t n = names.size();
  for (const char* must : {"SceneColor", "DynamicClouds", "DynamicCloudsNoise0"}) {
    bool found = false;
    for (const std::string& name : names) found = found || name == must;
    EXPECT_TRUE(found) << must << "\n" << notes["textures"][0];
  }
  ASSERT_EQ(n + 1, notes["tex"].size()) << text;
  int notLoaded = 0, squares = 0, tall = 0, wide = 0;
  for (size_t i = 0; i <= n; i++) {
    SCOPED_TRACE("texture step " + std::to_string(i + 1));
    // The view's rectangle, the title, then the description lines.
    std::vector<std::string> parts = SplitAt(notes["tex"][i], " | ");
    ASSERT_EQ(3u, parts.size()) << notes["tex"][i];
    // A value wider than the window goes on in the lines below (an empty label): joined again at a space.
    std::vector<std::string> info;
    for (const std::string& line : SplitAt(parts[2], "|")) {
      if (!info.empty() && !line.empty() && line[0] == '\t') {
        info.back() += " " + line.substr(line.find_first_not_of('\t'));
      } else {
        info.push_back(line);
      }
    }
    ASSERT_EQ(6u, info.size()) << parts[2];
    parts.pop_back();
    parts.insert(parts.end(), info.begin(), info.end());
    const size_t shown = std::min(i, n - 1);  // the step past the last shows the last again
    EXPECT_EQ("Texture Browser (" + std::to_string(shown + 1) + " / " + std::to_string(n) + ")", parts[1]);
    // Name or file, flags, type, format, size with mip levels, memory.
    // Textures made in memory are described by their object name, the others by their file.
    // (A name wider than the window is split between characters, without a space: joined, spaces do not count.)
    std::string nameLine = parts[2];
    std::erase(nameLine, ' ');
    EXPECT_TRUE(nameLine == "Name:\t\t" + names[shown] || parts[2].rfind("Filename:\t", 0) == 0) << parts[2];
    EXPECT_EQ(std::string::npos, parts[5].find("Unknown")) << "every format of the demo has a name: " << parts[5];
    int tw = 0, th = 0, mips = -1;
    ASSERT_EQ(3, std::sscanf(parts[6].c_str(), "Dimension:\t%d x %d, %d mip levels", &tw, &th, &mips)) << parts[6];
    jovartest::Picture pic;
    ASSERT_NO_FATAL_FAILURE(picture("tex" + std::to_string(i + 1), pic));
    const PixelBox view = RelToPixels(parts[0].substr(parts[0].find(' ') + 1), W, H);
    ASSERT_GT(view.W(), 20);
    ASSERT_GT(view.H(), 20);
    // Inside the view, clear of the window frame's shading along its right and bottom edges.
    const PixelBox inner{view.x0 + 2, view.y0 + 2, view.x1 - 8, view.y1 - 8};
    if (0 == mips) {
      // Described, not drawn: the view's brush alone.
      notLoaded++;
      EXPECT_GT(PinkPart(pic, inner), 0.97) << "a texture that is not loaded leaves the pink brush alone";
      continue;
    }
    // Drawn in its own proportions, centred: pink bands on two sides where the shapes differ.
    const double viewAspect = double(view.W()) / view.H(), texAspect = double(tw) / th;
    if (texAspect < viewAspect * 0.95) {
      const int drawnW = int(std::lround(view.H() * texAspect));
      const int band = (view.W() - drawnW) / 2;
      ASSERT_GT(band, 4);
      EXPECT_GT(PinkPart(pic, {inner.x0, inner.y0, view.x0 + band - 2, inner.y1}), 0.97) << "left band";
      EXPECT_GT(PinkPart(pic, {view.x1 - band + 2, inner.y0, inner.x1, inner.y1}), 0.97) << "right band";
      // A picture of a file (no alpha-only or render target texture that lets the brush show through).
      if (parts[2].rfind("Filename:", 0) == 0) {
        EXPECT_LT(PinkPart(pic, {view.x0 + band + 2, inner.y0, view.x1 - band - 2, inner.y1}), 0.9) << "the picture";
      }
      (tw == th ? squares : tall)++;
    } else if (texAspect > viewAspect * 1.05) {
      const int drawnH = int(std::lround(view.W() / texAspect));
      const int band = (view.H() - drawnH) / 2;
      ASSERT_GT(band, 4);
      EXPECT_GT(PinkPart(pic, {inner.x0, inner.y0, inner.x1, view.y0 + band - 2}), 0.97) << "top band";
      EXPECT_GT(PinkPart(pic, {inner.x0, view.y1 - band + 2, inner.x1, inner.y1}), 0.97) << "bottom band";
      wide++;
    }
  }
  EXPECT_GE(notLoaded, 1) << "the sky makes noise textures it does not fill at this cloud size";
  EXPECT_GE(squares, 5);
  EXPECT_GE(tall, 1) << "the skin is twice as tall as wide";

  // ---- watcher: scrolled down, then a narrower pattern ----
  bool sawViewer = false, sawBreakLines = false;
  for (const std::string& w : notes["watched"]) {
    if (w.rfind("viewerPos:", 0) == 0) {
      sawViewer = true;
      float x = 0, y = 0, z = 0, v = 0;
      ASSERT_EQ(4, std::sscanf(w.c_str(), "viewerPos: %f %f %f %f", &x, &y, &z, &v)) << w;
      EXPECT_GT(std::fabs(x) + std::fabs(y) + std::fabs(z), 0.5f) << "the camera's position: " << w;
      EXPECT_EQ(1.0f, v) << w;
    } else {
      sawBreakLines = true;
      float ms = -1;
      EXPECT_EQ(1, std::sscanf(w.c_str(), "profGUI_BreakLines:\t%f", &ms)) << "a time in ms: " << w;
    }
  }
  EXPECT_TRUE(sawViewer && sawBreakLines) << text;
  ASSERT_EQ(1u, notes["watchscrolled"].size());
  EXPECT_GT(std::atoi(notes["watchscrolled"][0].c_str()), 0) << "the scroll bar moved the list down";
  ASSERT_EQ(1u, notes["watchpattern"].size());
  {
    const std::vector<std::string> parts = SplitAt(notes["watchpattern"][0], " | ");
    std::istringstream in(parts[0]);
    std::string pattern, sliderShown;
    int numLines = 0, offset = -1;
    in >> pattern >> numLines >> offset >> sliderShown;
    EXPECT_EQ("gfx*", pattern);
    EXPECT_EQ(5, numLines) << notes["watchpattern"][0];
    EXPECT_EQ(0, offset) << "the shorter list is shown from its first line";
    EXPECT_EQ("false", sliderShown) << "five lines fit: no scroll bar";
    ASSERT_EQ(2u, parts.size());
    const std::vector<std::string> listed = SplitAt(parts[1], "|");
    EXPECT_EQ(5u, listed.size());
    for (const std::string& l : listed) EXPECT_EQ(0u, l.rfind("gfx", 0)) << l;
    std::string rest;
    std::getline(in, rest);
    const PixelBox view = RelToPixels(TrimSpaces(rest), W, H);
    jovartest::Picture pic;
    ASSERT_NO_FATAL_FAILURE(picture("watch", pic));
    // Text in the view's first rows: the list starts at the top.
    int dark = 0;
    for (int y = view.y0; y < view.y0 + 12; y++) {
      for (int x = view.x0; x < view.x1; x++) dark += pic.Luma(x, y) < 90 ? 1 : 0;
    }
    EXPECT_GT(dark, 20) << "the first line is drawn at the top of the view";
  }

  // ---- system information: the values start in one column ----
  ASSERT_EQ(1u, notes["sysinfo"].size());
  {
    std::istringstream in(notes["sysinfo"][0]);
    int numLines = 0;
    in >> numLines;
    EXPECT_EQ(14, numLines);
    std::string rest;
    std::getline(in, rest);
    const PixelBox view = RelToPixels(TrimSpaces(rest), W, H);
    jovartest::Picture pic;
    ASSERT_NO_FATAL_FAILURE(picture("sysinfo", pic));
    // Rows of text: runs of pixel rows holding dark pixels.
    std::vector<std::pair<int, int>> rows;
    // The text, left of the scroll bar.
    const PixelBox text{view.x0 + 2, view.y0, view.x1 - 24, view.y1};
    for (int y = text.y0; y < text.y1; y++) {
      bool any = false;
      for (int x = text.x0; x < text.x1 && !any; x++) any = pic.Luma(x, y) < 90;
      if (any && (rows.empty() || rows.back().second != y - 1)) rows.push_back({y, y});
      if (any) rows.back().second = y;
    }
    // At 640 x 480 the view shows 13 of the 14 lines (the scroll bar reaches the last).
    ASSERT_GE(rows.size(), 12u);
    // In each row: the first dark column after a gap of at least 9 empty columns following the label.
    std::vector<int> starts;
    for (size_t r = 0; r < rows.size(); r++) {
      // A row cut by the view's bottom edge is too low to read.
      if (rows[r].second - rows[r].first < 6) continue;
      int x = text.x0, gap = 0, start = -1;
      bool inLabel = false;
      for (; x < text.x1 && start < 0; x++) {
        bool darkCol = false;
        for (int y = rows[r].first; y <= rows[r].second && !darkCol; y++) darkCol = pic.Luma(x, y) < 90;
        if (darkCol) {
          if (inLabel && gap >= 9) start = x;
          inLabel = true;
          gap = 0;
        } else {
          gap++;
        }
      }
      starts.push_back(start);
    }
    ASSERT_GE(starts.size(), 12u);
    for (size_t r = 1; r < starts.size(); r++) {
      EXPECT_NEAR(starts[0], starts[r], 1) << "row " << r + 1 << " starts its value where row 1 does";
    }
  }

  // ---- display adjustment: each applied slider changes the picture ----
  std::map<std::string, jovartest::Picture> adj;
  // Each step's variables by name: four numbers (a float in the first).
  std::map<std::string, std::map<std::string, std::vector<float>>> vars;
  for (const std::string& a : notes["adjshot"]) {
    const std::string name = a.substr(0, a.find(' '));
    ASSERT_NO_FATAL_FAILURE(picture("adj_" + name, adj[name]));
    for (const std::string& field : SplitAt(a.substr(a.find(' ') + 1), " ")) {
      const size_t eq = field.find('=');
      ASSERT_NE(std::string::npos, eq) << a;
      std::vector<float>& v = vars[name][field.substr(0, eq)];
      for (const std::string& f : SplitAt(field.substr(eq + 1), ",")) v.push_back(std::strtof(f.c_str(), nullptr));
    }
  }
  for (const char* step : {"base", "fogblack", "fogheld", "fogsky", "fogback", "reset1", "reset2", "reset3", "reset4",
                           "reset5", "reset6"}) {
    ASSERT_EQ(1u, vars.count(step)) << step << "\n" << text;
  }
  // Reset brings back what the window opened with, the variables it created at opening included (the HDR values
  // open at 1, the demo's render path does not declare them). The fog colour is the sky's, which moves on.
  for (const char* step : {"reset1", "reset2", "reset3", "reset4", "reset5", "reset6"}) {
    for (const char* v : {"Saturation", "NoiseIntensity", "NoiseScale", "NoiseFrequency", "HdrBloomScale",
                          "HdrBrightPassThreshold", "HdrBrightPassOffset", "Balance", "FogDistances", "CameraFocus"}) {
      EXPECT_EQ(vars["base"][v], vars[step][v]) << step << " " << v;
    }
  }
  for (const char* v : {"HdrBloomScale", "HdrBrightPassThreshold", "HdrBrightPassOffset"}) {
    ASSERT_EQ(1u, vars["base"][v].size()) << v;
    EXPECT_EQ(1.0f, vars["base"][v][0]) << v << " as the window opens";
  }
  // The fog colour: the sky's horizon colour of the time of day (data/scripts/sky.tcl: noon to dusk) unless held.
  auto skyFog = [](float t) {
    const float f = (t - 12.0f) / 6.0f;
    return std::vector<float>{0.65f + 0.25f * f, 0.78f - 0.38f * f, 0.95f - 0.70f * f, 1.0f};
  };
  auto expectFog = [&](const char* step, const std::vector<float>& want, const char* why) {
    const std::vector<float>& fog = vars[step]["FogColor"];
    ASSERT_EQ(4u, fog.size()) << step;
    for (size_t k = 0; k < 3; k++) EXPECT_NEAR(want[k], fog[k], 0.01) << step << " channel " << k << ": " << why;
  };
  ASSERT_EQ(1u, vars["base"]["gameTime"].size());
  const float t0 = vars["base"]["gameTime"][0];
  ASSERT_GT(t0, 12.0f);
  ASSERT_LT(t0, 16.0f);
  expectFog("base", skyFog(t0), "the sky's");
  expectFog("fogblack", {0, 0, 0, 1}, "Fog Color at intensity 0");
  ASSERT_EQ(1u, vars["fogheld"]["gameTime"].size());
  EXPECT_GT(vars["fogheld"]["gameTime"][0], t0 + 1.4f) << "the clock moved on";
  expectFog("fogheld", {0, 0, 0, 1}, "the colour chosen in the window stays while the sky moves on");
  ASSERT_EQ(1u, vars["fogsky"]["gameTime"].size());
  expectFog("fogsky", skyFog(vars["fogsky"]["gameTime"][0]), "after Reset the sky sets the fog colour again");
  expectFog("fogback", skyFog(vars["fogback"]["gameTime"][0]), "and follows the clock back");
  for (const char* must : {"base", "sat0", "sat5", "balance", "noise", "noiseb", "still", "stillb", "coarse", "fogfar",
                           "fogblack", "fognear", "reset6"}) {
    ASSERT_EQ(1u, adj.count(must)) << must << "\n" << text;
  }
  ASSERT_EQ(1u, notes["adjust"].size());
  const PixelBox window = RelToPixels(notes["adjust"][0], W, H);
  // The world right of the window: the sky at the top, the terrain's hills at the horizon.
  const PixelBox sky{std::max(window.x1 + 8, W / 2 + 20), 12, W - 8, int(H * 0.3)};
  const PixelBox hills{std::max(window.x1 + 8, W / 2 + 20), int(H * 0.495), W - 8, int(H * 0.555)};
  const PixelBox world{std::max(window.x1 + 8, W / 2 + 20), 12, W - 8, H - 60};
  const BoxStats base = MeasureBox(adj["base"], world), baseSky = MeasureBox(adj["base"], sky);
  const BoxStats baseHills = MeasureBox(adj["base"], hills);
  EXPECT_LT(MeasureBox(adj["sat0"], world).chroma, 6.0) << "Saturate 0: grey (base chroma " << base.chroma << ")";
  EXPECT_GT(MeasureBox(adj["sat5"], world).chroma, base.chroma * 1.4) << "Saturate 5: more colourful";
  EXPECT_LT(MeasureBox(adj["balance"], world).luma, 8.0) << "Balance at intensity 0: black (base " << base.luma << ")";
  const BoxStats noise = MeasureBox(adj["noise"], sky);
  EXPECT_GT(noise.grain, baseSky.grain + 15.0) << "Noise Intensity 1: grain over the sky";
  EXPECT_GT(ChangeBetween(adj["noise"], adj["noiseb"], sky), 20.0) << "Noise Freq 100: the grain changes every frame";
  EXPECT_LT(ChangeBetween(adj["still"], adj["stillb"], sky), 6.0) << "Noise Freq 0: the grain stands still";
  EXPECT_GT(MeasureBox(adj["still"], sky).grain, baseSky.grain + 15.0) << "still grainy";
  EXPECT_LT(MeasureBox(adj["coarse"], sky).grain, noise.grain / 3.0) << "Noise Scale 1: one grain over the screen's height";
  const BoxStats fogged = MeasureBox(adj["fogfar"], hills);
  EXPECT_LT(fogged.lumaSpread, baseHills.lumaSpread * 0.5) << "Fog Far at its least: the hills are all fog colour";
  EXPECT_LT(MeasureBox(adj["fogblack"], hills).luma, 20.0) << "Fog Color at intensity 0: black fog over the hills";
  EXPECT_LT(MeasureBox(adj["fogheld"], hills).luma, 20.0) << "the clock moved on: still black fog over the hills";
  EXPECT_GT(MeasureBox(adj["fognear"], hills).greenOverBlue, baseHills.greenOverBlue + 5.0)
      << "Fog Near beyond Fog Far: no fog, the hills are greener than in the world's fog";
  // The shadows are drawn into the picture the compose pass reads: grey on the ground, less than half as bright
  // as the lit ground (a luma of about 150; its side facing the camera about 120), with Saturate 0 too.
  auto shadowPixels = [&](const jovartest::Picture& p) {
    int count = 0;
    for (int y = window.y1 + 8; y < H - 60; y++) {
      for (int x = 0; x < W; x++) {
        int c[3];
        p.Rgb(x, y, c);
        const int l = p.Luma(x, y), chroma = std::max(c[0], std::max(c[1], c[2])) - std::min(c[0], std::min(c[1], c[2]));
        count += (l >= 40 && l <= 100 && chroma < 25) ? 1 : 0;
      }
    }
    return count;
  };
  const int baseShadow = shadowPixels(adj["base"]);
  EXPECT_GT(baseShadow, 500) << "the demo's shadows on the ground";
  EXPECT_GT(shadowPixels(adj["sat0"]), baseShadow * 6 / 10) << "the shadows are in the adjusted picture";
  const BoxStats reset = MeasureBox(adj["reset6"], world);
  EXPECT_NEAR(base.chroma, reset.chroma, 8.0) << "Reset puts the picture back";
  EXPECT_NEAR(base.luma, reset.luma, 12.0) << "Reset puts the picture back";

  // ---- graphics browser: the teapot loads without a second light ----
  ASSERT_EQ(1u, notes["gfxselected"].size());
  EXPECT_EQ("1", notes["gfxselected"][0]);
  ASSERT_EQ(1u, notes["gfxscene"].size());
  EXPECT_NE(std::string::npos, notes["gfxscene"][0].find("teapot.1")) << notes["gfxscene"][0];
  EXPECT_NE(std::string::npos, notes["gfxscene"][0].find("stage=0")) << "the world's sun lights it: no stage light";
  jovartest::Picture before, after;
  ASSERT_NO_FATAL_FAILURE(picture("beforeload", before));
  ASSERT_NO_FATAL_FAILURE(picture("afterload", after));
  const PixelBox ground{W / 2 + 20, int(H * 0.47), W - 8, H - 60};
  EXPECT_NEAR(MeasureBox(before, ground).luma, MeasureBox(after, ground).luma, 12.0) << "the world is not lit twice";
}

}  // namespace
