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

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "jovarrun.h"

namespace jovartest {

// Tcl procedures for a start-up script (a RunWorld body) that plays the demo world as a person does. Keys and
// the mouse are posted on the display window's own event queue as the window system puts them there (the input
// server's post commands), so they take a person's way: the window's pump, the input devices, the mappings of
// stdinput.tcl, the entity input server, the player control, the physics, the chase camera.
//   press KEY, release KEY      a key by its keyb0 name ("w", "shift", "c", "prior", ...)
//   mouseDown B, mouseUp B      mouse button B (0 left, 1 right)
//   look DX DY                  mouse motion of DX, DY pixels
//   wheel N                     N wheel notches (positive away from the user)
//   at FRAME SCRIPT             runs SCRIPT in frame FRAME (run_offscreen.tcl's frame count), before the
//                               reports of that frame; playFrame, called from OnWorldFrame, runs them
//   playReport TAG              logs "TAG frame time  x y z  fx fz  cx cy cz  vx vy vz  hp speed" (what a player sees):
//                               the player's position and its level forward (its -z axis), the camera entity's
//                               position and view direction, the player's health (0..1) and horizontal speed
// A post the window refuses logs "play: refused ..." (RunWorldPlaying fails on it).
inline const char* const kPlayProcs = R"(
proc playPush {ok what} {
    if {!$ok} { puts "play: refused $what" }
}
proc press {key} { playPush [/sys/servers/input.postkey keyb0:$key down] "$key down" }
proc release {key} { playPush [/sys/servers/input.postkey keyb0:$key up] "$key up" }
proc mouseDown {b} { playPush [/sys/servers/input.postmouse down $b 0.5 0.5] "button $b down" }
proc mouseUp {b} { playPush [/sys/servers/input.postmouse up $b 0.5 0.5] "button $b up" }
proc look {dx dy} { playPush [/sys/servers/input.postmotion $dx $dy] "look $dx $dy" }
proc wheel {n} { playPush [/sys/servers/input.postwheel $n] "wheel $n" }
set ::playPlan [dict create]
proc at {frame script} { dict append ::playPlan $frame "$script
" }
proc playFrame {} {
    if {[dict exists $::playPlan $::offscreenFrame]} { uplevel #0 [dict get $::playPlan $::offscreenFrame] }
}
proc playForward {e} {
    lassign [$e.getrot] qx qy qz qw
    return [list [expr {-2.0 * ($qx * $qz + $qw * $qy)}] [expr {-2.0 * ($qy * $qz - $qw * $qx)}] \
                 [expr {-(1.0 - 2.0 * ($qx * $qx + $qy * $qy))}]]
}
proc playReport {tag} {
    set p $::player
    set cam [jovarEntityByName camera]
    lassign [playForward $p] fx fy fz
    set n [expr {hypot($fx, $fz)}]
    set line "$tag $::offscreenFrame [/sys/servers/time.gettime] [$p.getposition]"
    append line " [expr {$fx / $n}] [expr {$fz / $n}] [$cam.getposition] [playForward $cam]"
    append line " [$p.getf [$p.getvarhandlebyname curRelativeHP]] [$p.getf [$p.getvarhandlebyname physHorizSpeed]]"
    puts $line
}
)";

// The demo terrain's height map: 257 x 257 pixels, uncompressed 32-bit with the first row on top, as the
// project's tools write it (data/textures/terrain/height.tga).
struct HeightMap {
  int width = 0, height = 0;
  std::vector<unsigned char> px;
  bool Load(const std::string& path) {
    const std::string f = ztest::ReadFile(path);
    if (f.size() < 18) return false;
    const auto b = [&f](size_t i) { return (unsigned char)f[i]; };
    this->width = b(12) | b(13) << 8;
    this->height = b(14) | b(15) << 8;
    const size_t at = 18 + b(0);
    if (b(2) != 2 || b(16) != 32 || !(b(17) & 0x20) || f.size() < at + size_t(this->width) * this->height * 4)
      return false;
    this->px.assign(f.begin() + long(at), f.begin() + long(at + size_t(this->width) * this->height * 4));
    return true;
  }
  // The height byte of the pixel in stored row `row`, column `col` (clamped to the map).
  int At(int col, int row) const {
    col = std::clamp(col, 0, this->width - 1);
    row = std::clamp(row, 0, this->height - 1);
    return this->px[(size_t(row) * this->width + col) * 4];
  }
  // The height of the terrain's surface (its collider's triangles) at (x, z), for the terrain's grid and height
  // scales: each quad of four pixels is cut along the diagonal from its first pixel to the one a row and a column on.
  float Height(float x, float z, float grid, float step) const {
    const float col = x / grid + float(this->width) / 2.0f, row = z / grid + float(this->height) / 2.0f;
    const int c = int(std::floor(col)), r = int(std::floor(row));
    const float u = col - float(c), v = row - float(r);
    const float h00 = float(this->At(c, r)), h10 = float(this->At(c + 1, r)), h01 = float(this->At(c, r + 1)),
                h11 = float(this->At(c + 1, r + 1));
    const float b = v >= u ? h00 + v * (h01 - h00) + u * (h11 - h01) : h00 + u * (h10 - h00) + v * (h11 - h10);
    return (b - 128.0f) * step;
  }
  // The lowest and highest height of the terrain's drawn surface (which its collider follows) around (x, z),
  // for the terrain's grid and height scales: pixel column x / grid + width / 2, row z / grid + height / 2,
  // height (byte - 128) x step; between the four pixels around a point the surface lies within their heights.
  void Around(float x, float z, float grid, float step, float& low, float& high) const {
    const float col = x / grid + float(this->width) / 2.0f, row = z / grid + float(this->height) / 2.0f;
    const int c = int(std::floor(col)), r = int(std::floor(row));
    int lo = 255, hi = 0;
    for (int dr = 0; dr < 2; dr++) {
      for (int dc = 0; dc < 2; dc++) {
        lo = std::min(lo, this->At(c + dc, r + dr));
        hi = std::max(hi, this->At(c + dc, r + dr));
      }
    }
    low = float(lo - 128) * step;
    high = float(hi - 128) * step;
  }
};

// Tcl: appends the positions (x y z) of the five limb bodies of `e` (0 the main body) to the variable `line`; a
// living fighter has no limbs yet, and all five are its main body.
inline const char* const kLimbsProc =
    "proc limbs {e lineVar} {\n"
    "    upvar $lineVar line\n"
    "    set body /sys/servers/entity/components/fighterBody\n"
    "    $body.settargetentity $e\n"
    "    foreach limb {0 1 2 3 4} {\n"
    "        $body.settargetlimb $limb\n"
    "        lappend line {*}[$body.getbodyposition]\n"
    "    }\n"
    "    $body.settargetlimb 0\n"
    "}\n";

// One playReport line.
struct PlayLine {
  int frame = -1;
  double time = 0;
  float x = 0, y = 0, z = 0, fx = 0, fz = 0;
  float cx = 0, cy = 0, cz = 0, vx = 0, vy = 0, vz = 0;
  float hp = 0, speed = 0;
};

// The distance of the camera from the point its ray starts at, 3.5 above the player.
inline float CameraDistance(const PlayLine& l) {
  const float dx = l.cx - l.x, dy = l.cy - (l.y + 3.5f), dz = l.cz - l.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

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

// The playReport lines of `tag` in the log.
inline std::vector<PlayLine> PlayLines(const std::string& log, const std::string& tag) {
  std::vector<PlayLine> out;
  for (const std::string& rest : Tagged(log, tag + " ")) {
    std::istringstream words(rest);
    PlayLine l;
    words >> l.frame >> l.time >> l.x >> l.y >> l.z >> l.fx >> l.fz >> l.cx >> l.cy >> l.cz >> l.vx >> l.vy >> l.vz >>
        l.hp >> l.speed;
    if (words) out.push_back(l);
  }
  return out;
}

// RunWorld with the play procedures before `body`; no push may have been refused.
inline void RunWorldPlaying(const std::string& dir, const std::string& name, const std::string& body,
                            const std::vector<std::string>& env, std::string& log) {
  RunWorld(dir, name, std::string(kPlayProcs) + body, env, log);
  EXPECT_EQ(std::string::npos, log.find("play: refused")) << log;
}

}  // namespace jovartest
