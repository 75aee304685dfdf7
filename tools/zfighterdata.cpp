// zfighterdata: writes the procedural fighter into a folder (the data root):
//   anims/fighter/<name>.zanim2   one animation per timeline (and four for the
//                                 four-way fall), 20 joints, 3 curves each;
//   anims/fighter_mixer.n2        the mixer definition: the skeleton and every
//                                 timeline the character states name, each on
//                                 "time", and the ragdoll timeline "ragdoll";
//   meshes/fighter/<part>.z3d2    the body parts (head, torso, arms, legs) as
//                                 boxes skinned to their joints (coord, normal,
//                                 weights, joint indices into the part's palette);
//   meshes/fighter/<part>.tcl     each part's joint palette script;
//   meshes/fighter/shadow.z3d2    the shadow caster's bind pose: every box of
//                                 the body parts closed of 8 shared corners,
//                                 bound wholly to its skeleton joint (coord,
//                                 weights, joint indices), with its edges;
//   shapes/fighter.n2             the node tree: "shape0", a "zskinshapenode2"
//                                 drawing with the entity's mixer variable,
//                                 and "shadow", a "zshadowskinshapenode"
//                                 casting the shadow posed by the same mixer.
// The committed files under data/ are this tool's output; a test checks that
// they still match it.
//
//     zfighterdata <folder>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "zdatawriter.h"

namespace {

const float kPi = 3.14159265f;
const int kJoints = 20;

struct Joint {
  const char* name;
  int parent;
  float x, y, z;  // bind pose translation from the parent
};

const Joint kSkeleton[kJoints] = {
    {"hips", -1, 0.0f, 1.0f, 0.0f},        {"spine", 0, 0.0f, 0.15f, 0.0f},
    {"chest", 1, 0.0f, 0.25f, 0.0f},       {"neck", 2, 0.0f, 0.25f, 0.0f},
    {"head", 3, 0.0f, 0.1f, 0.0f},         {"l_shoulder", 2, -0.2f, 0.2f, 0.0f},
    {"l_upperarm", 5, -0.05f, 0.0f, 0.0f}, {"l_forearm", 6, 0.0f, -0.3f, 0.0f},
    {"l_hand", 7, 0.0f, -0.25f, 0.0f},     {"r_shoulder", 2, 0.2f, 0.2f, 0.0f},
    {"r_upperarm", 9, 0.05f, 0.0f, 0.0f},  {"r_forearm", 10, 0.0f, -0.3f, 0.0f},
    {"r_hand", 11, 0.0f, -0.25f, 0.0f},    {"l_thigh", 0, -0.1f, -0.05f, 0.0f},
    {"l_shin", 13, 0.0f, -0.45f, 0.0f},    {"l_foot", 14, 0.0f, -0.45f, 0.0f},
    {"r_thigh", 0, 0.1f, -0.05f, 0.0f},    {"r_shin", 16, 0.0f, -0.45f, 0.0f},
    {"r_foot", 17, 0.0f, -0.45f, 0.0f},    {"weapon", 12, 0.0f, -0.1f, 0.0f},
};

enum J { Hips, Spine, Chest, Neck, Head, LShoulder, LUpper, LFore, LHand, RShoulder, RUpper, RFore, RHand,
         LThigh, LShin, LFoot, RThigh, RShin, RFoot, Weapon };

// Turns of the joints (radians about x, y, z) at phase p (0..1) of an animation.
struct Pose {
  float r[kJoints][3] = {};
};

using PoseFn = void (*)(float p, Pose& pose);

void Legs(Pose& q, float p, float amp) {
  const float s = std::sin(2.0f * kPi * p);
  q.r[LThigh][0] = amp * s;
  q.r[RThigh][0] = -amp * s;
  q.r[LShin][0] = 0.8f * amp * std::fmax(0.0f, -s);
  q.r[RShin][0] = 0.8f * amp * std::fmax(0.0f, s);
}
void ArmsSwing(Pose& q, float p, float amp) {
  const float s = std::sin(2.0f * kPi * p);
  q.r[LUpper][0] = -amp * s;
  q.r[RUpper][0] = amp * s;
}
void Guard(Pose& q) {
  q.r[LUpper][0] = -0.9f;
  q.r[RUpper][0] = -0.9f;
  q.r[LFore][0] = -1.2f;
  q.r[RFore][0] = -1.2f;
}
void Breathe(Pose& q, float p) { q.r[Chest][0] = 0.03f * std::sin(2.0f * kPi * p); }
float Bump(float p) { return std::sin(kPi * p); }

void PIdle(float p, Pose& q) { Breathe(q, p); }
void PWalk(float p, Pose& q) { Legs(q, p, 0.5f); ArmsSwing(q, p, 0.3f); }
void PRun(float p, Pose& q) { Legs(q, p, 0.9f); ArmsSwing(q, p, 0.6f); q.r[Spine][0] = -0.2f; }
void PJump(float p, Pose& q) { q.r[LThigh][0] = q.r[RThigh][0] = -0.6f * Bump(p); q.r[LShin][0] = q.r[RShin][0] = 0.8f * Bump(p); }
void PLand(float p, Pose& q) { q.r[LThigh][0] = q.r[RThigh][0] = -0.5f * Bump(p); q.r[LShin][0] = q.r[RShin][0] = 1.0f * Bump(p); }
void PFall(float p, Pose& q) { q.r[LUpper][2] = 1.2f; q.r[RUpper][2] = -1.2f; Breathe(q, p); }
void PFallF(float p, Pose& q) { PFall(p, q); q.r[Spine][0] = -0.3f; }
void PFallB(float p, Pose& q) { PFall(p, q); q.r[Spine][0] = 0.3f; }
void PFallL(float p, Pose& q) { PFall(p, q); q.r[Spine][2] = 0.3f; }
void PFallR(float p, Pose& q) { PFall(p, q); q.r[Spine][2] = -0.3f; }
void PRoll(float p, Pose& q) { q.r[Hips][0] = -2.0f * kPi * p; q.r[LThigh][0] = q.r[RThigh][0] = -1.4f; q.r[LShin][0] = q.r[RShin][0] = 2.0f; }
void PRecovery(float p, Pose& q) { q.r[LThigh][0] = q.r[RThigh][0] = -1.0f * (1.0f - p); q.r[LShin][0] = q.r[RShin][0] = 1.6f * (1.0f - p); }
void PCombatIdle(float p, Pose& q) { Guard(q); q.r[LFore][0] = q.r[RFore][0] = -0.6f; Breathe(q, p); }
void PCombatWalk(float p, Pose& q) { Legs(q, p, 0.3f); q.r[LUpper][0] = q.r[RUpper][0] = -0.9f; q.r[LFore][0] = q.r[RFore][0] = -0.6f; }
void PGuard(float p, Pose& q) { Guard(q); q.r[Spine][1] = 0.2f * Bump(p); }
void PAttackA(float p, Pose& q) { q.r[RUpper][0] = -2.0f + 2.5f * p; q.r[Spine][1] = 0.4f * Bump(p); }
void PAttackAA(float p, Pose& q) { q.r[RUpper][2] = -1.5f + 2.0f * p; q.r[Spine][1] = -0.4f * Bump(p); }
void PAttackAAA(float p, Pose& q) { q.r[RUpper][0] = -2.8f + 3.0f * p; q.r[LUpper][0] = -2.8f + 3.0f * p; }
void PAttackB(float p, Pose& q) { q.r[RUpper][0] = -1.57f; q.r[RFore][0] = -1.2f * (1.0f - Bump(p)); q.r[Spine][0] = -0.3f * Bump(p); }
void PAttackBB(float p, Pose& q) { q.r[Hips][1] = 2.0f * kPi * p; q.r[RUpper][2] = -1.57f; }
void PRebound(float p, Pose& q) { q.r[RUpper][0] = -2.0f * Bump(p); q.r[Spine][0] = 0.3f * Bump(p); }
void PParry(float p, Pose& q) { Guard(q); q.r[Spine][0] = 0.4f * Bump(p); }
void PPainHead(float p, Pose& q) { q.r[Neck][0] = 0.6f * Bump(p); }
void PPainTorso(float p, Pose& q) { q.r[Spine][0] = 0.5f * Bump(p); }
void PPainLArm(float p, Pose& q) { q.r[LUpper][2] = 0.8f * Bump(p); }
void PPainRArm(float p, Pose& q) { q.r[RUpper][2] = -0.8f * Bump(p); }
void PPainLegs(float p, Pose& q) { q.r[LThigh][0] = q.r[RThigh][0] = -0.4f * Bump(p); q.r[LShin][0] = q.r[RShin][0] = 0.9f * Bump(p); }

struct AnimDef {
  const char* name;
  PoseFn fn;
  float length;
  bool loop;
};

const AnimDef kAnims[] = {
    {"idle", PIdle, 2.0f, true},           {"walk", PWalk, 1.0f, true},
    {"run", PRun, 0.6f, true},             {"jump", PJump, 0.6f, false},
    {"land", PLand, 0.4f, false},          {"fall_little", PFall, 1.0f, true},
    {"fall_f", PFallF, 1.0f, true},        {"fall_b", PFallB, 1.0f, true},
    {"fall_l", PFallL, 1.0f, true},        {"fall_r", PFallR, 1.0f, true},
    {"roll", PRoll, 0.8f, false},          {"roll_recovery", PRecovery, 0.5f, false},
    {"combatidle", PCombatIdle, 2.0f, true}, {"combatwalk", PCombatWalk, 1.0f, true},
    {"attack_g", PGuard, 1.0f, false},     {"attack_a", PAttackA, 1.0f, false},
    {"attack_aa", PAttackAA, 1.0f, false}, {"attack_aaa", PAttackAAA, 1.0f, false},
    {"attack_b", PAttackB, 1.2f, false},   {"attack_bb", PAttackBB, 1.2f, false},
    {"attack_rebound", PRebound, 0.5f, false}, {"parry_rebound", PParry, 0.5f, false},
    {"pain_head", PPainHead, 0.5f, false}, {"pain_torso", PPainTorso, 0.5f, false},
    {"pain_larm", PPainLArm, 0.5f, false}, {"pain_rarm", PPainRArm, 0.5f, false},
    {"pain_legs", PPainLegs, 0.5f, false},
};

// A quaternion (x, y, z, w) of turns about x, then y, then z.
void Quat(const float r[3], float q[4]) {
  const float cx = std::cos(r[0] / 2), sx = std::sin(r[0] / 2);
  const float cy = std::cos(r[1] / 2), sy = std::sin(r[1] / 2);
  const float cz = std::cos(r[2] / 2), sz = std::sin(r[2] / 2);
  // q = qz * qy * qx
  q[0] = cz * cy * sx - sz * sy * cx;
  q[1] = cz * sy * cx + sz * cy * sx;
  q[2] = sz * cy * cx - cz * sy * sx;
  q[3] = cz * cy * cx + sz * sy * sx;
}

std::string F(float v) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.6g", double(std::fabs(v) < 5e-7f ? 0.0f : v));
  return buf;
}

// 15 keys a second (at least 4); looping animations repeat, the others clamp.
std::string Zanim2(const AnimDef& a) {
  int n = int(std::lround(a.length * 15.0f));
  if (n < 4) n = 4;
  const float keyTime = a.length / float(n);
  const int numKeys = n * kJoints;  // one keyed rotation curve per joint
  std::string s = "type zanim2\nnumgroups 1\nnumkeys " + std::to_string(numKeys) + "\n";
  s += "group " + std::to_string(3 * kJoints) + " 0 " + std::to_string(n) + " 1 " + F(keyTime) + (a.loop ? " repeat\n" : " clamp\n");
  for (int j = 0; j < kJoints; j++) {
    const Joint& jt = kSkeleton[j];
    s += "curve none -1 " + F(jt.x) + " " + F(jt.y) + " " + F(jt.z) + " 0\n";
    s += "curve quat " + std::to_string(j * n) + " 0 0 0 1\n";
    s += "curve none -1 1 1 1 0\n";
  }
  for (int j = 0; j < kJoints; j++) {
    for (int k = 0; k < n; k++) {
      Pose pose;
      a.fn(float(k) / float(a.loop ? n : n - 1), pose);
      float q[4];
      Quat(pose.r[j], q);
      s += "key " + F(q[0]) + " " + F(q[1]) + " " + F(q[2]) + " " + F(q[3]) + "\n";
    }
  }
  return s;
}

const char* kHeader = "# ---\n# $parser:ztclserver$ $class:%s$\n# ---\n";
const char* kFooter = "# ---\n# Eof\n";

std::string Header(const char* cls) {
  char buf[128];
  std::snprintf(buf, sizeof(buf), kHeader, cls);
  return buf;
}

// The mixer definition: skeleton, timelines (on "time"), loops and the roll's own fade-out.
std::string Mixer() {
  std::string s = Header("zanimmixer");
  s += ".beginjoints " + std::to_string(kJoints) + "\n";
  for (int j = 0; j < kJoints; j++) {
    const Joint& jt = kSkeleton[j];
    s += ".setjoint " + std::to_string(j) + " " + std::to_string(jt.parent) + " " + F(jt.x) + " " + F(jt.y) + " " + F(jt.z) +
         " 0 0 0 1 1 1 1 " + jt.name + "\n";
  }
  s += ".endjoints\n";
  const char* dirs[4][2] = {{"back", "fall_b"}, {"forward", "fall_f"}, {"left", "fall_l"}, {"right", "fall_r"}};
  std::vector<std::string> names;
  for (const AnimDef& a : kAnims) {
    const std::string n = a.name;
    if (n.size() == 6 && n.compare(0, 5, "fall_") == 0) continue;  // the four-way fall's directions
    names.push_back(n);
    s += "new zmemoryanimtimeline " + n + "\n\tsel " + n + "\n";
    s += "\t.setanim \"data:anims/fighter/" + n + ".zanim2\"\n";
    s += std::string("\t.setloop ") + (a.loop ? "true" : "false") + " 0\n";
    s += "sel ..\n";
    if (n == "fall_little") {
      names.push_back("fall_little_4way");
      s += "new j4wayanimtimeline fall_little_4way\n\tsel fall_little_4way\n";
      for (auto& d : dirs) s += std::string("\t.set") + d[0] + "anim \"data:anims/fighter/" + d[1] + ".zanim2\"\n";
      s += "\t.setmovementvar \"movementVecLocal\"\n\t.setdeltaspeed 4\n\t.setloop true 0\nsel ..\n";
    }
  }
  // The ragdoll timeline takes its pose from the limbs once the entity dies.
  names.push_back("ragdoll");
  s += "new joderagdollanimtimeline ragdoll\n";
  for (const std::string& n : names) s += ".addtimeline \"" + n + "\"\n";
  for (const std::string& n : names) s += ".settimevariable \"" + n + "\" \"time\"\n";
  return s + kFooter;
}

// Model-space bind positions of the joints.
void BindPositions(float pos[kJoints][3]) {
  for (int j = 0; j < kJoints; j++) {
    const Joint& jt = kSkeleton[j];
    const float* p = jt.parent >= 0 ? pos[jt.parent] : nullptr;
    pos[j][0] = jt.x + (p ? p[0] : 0.0f);
    pos[j][1] = jt.y + (p ? p[1] : 0.0f);
    pos[j][2] = jt.z + (p ? p[2] : 0.0f);
  }
}

struct Box {
  int joint;
  float c[3];
  float h[3];
};

struct Part {
  const char* name;
  std::vector<Box> boxes;
};

// The body parts, each box hanging from its joint towards the next one.
std::vector<Part> Parts() {
  float p[kJoints][3];
  BindPositions(p);
  auto between = [&](int j, int to, float hx, float hz) {
    Box b{j, {(p[j][0] + p[to][0]) / 2, (p[j][1] + p[to][1]) / 2, (p[j][2] + p[to][2]) / 2}, {hx, 0.0f, hz}};
    b.h[1] = std::fabs(p[to][1] - p[j][1]) / 2 + 0.02f;
    return b;
  };
  Box head{Head, {p[Head][0], p[Head][1] + 0.12f, p[Head][2]}, {0.11f, 0.13f, 0.11f}};
  Box neck = between(Neck, Head, 0.05f, 0.05f);
  Box sword{Weapon, {p[Weapon][0], p[Weapon][1] - 0.4f, p[Weapon][2]}, {0.02f, 0.4f, 0.05f}};
  return {
      {"head", {head, neck}},
      {"torso", {between(Hips, Spine, 0.17f, 0.1f), between(Spine, Chest, 0.16f, 0.1f), between(Chest, Neck, 0.2f, 0.11f)}},
      {"leftarm", {between(LUpper, LFore, 0.05f, 0.05f), between(LFore, LHand, 0.045f, 0.045f),
                   {LHand, {p[LHand][0], p[LHand][1] - 0.06f, p[LHand][2]}, {0.04f, 0.06f, 0.04f}}}},
      {"rightarm", {between(RUpper, RFore, 0.05f, 0.05f), between(RFore, RHand, 0.045f, 0.045f),
                    {RHand, {p[RHand][0], p[RHand][1] - 0.06f, p[RHand][2]}, {0.04f, 0.06f, 0.04f}}, sword}},
      {"legs", {between(LThigh, LShin, 0.07f, 0.07f), between(LShin, LFoot, 0.06f, 0.06f),
                {LFoot, {p[LFoot][0], p[LFoot][1] - 0.03f, p[LFoot][2] - 0.06f}, {0.05f, 0.03f, 0.11f}},
                between(RThigh, RShin, 0.07f, 0.07f), between(RShin, RFoot, 0.06f, 0.06f),
                {RFoot, {p[RFoot][0], p[RFoot][1] - 0.03f, p[RFoot][2] - 0.06f}, {0.05f, 0.03f, 0.11f}}}},
  };
}

// A part as a z3d2 mesh: 24 vertices per box (coord, normal, weights, joint indices into the part's palette).
std::string PartZ3d2(const Part& part, std::vector<int>& palette) {
  palette.clear();
  for (const Box& b : part.boxes) {
    bool known = false;
    for (int j : palette) known = known || j == b.joint;
    if (!known) palette.push_back(b.joint);
  }
  std::string v, t;
  int base = 0;
  const float normals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  for (const Box& b : part.boxes) {
    int slot = 0;
    while (palette[size_t(slot)] != b.joint) slot++;
    for (const auto& n : normals) {
      const int a = n[0] != 0 ? 0 : (n[1] != 0 ? 1 : 2);
      const int u = (a + 1) % 3, w = (a + 2) % 3;
      const float su[4] = {-1, 1, 1, -1}, sw[4] = {-1, -1, 1, 1};
      for (int c = 0; c < 4; c++) {
        float pos[3];
        pos[a] = b.c[a] + n[a] * b.h[a];
        pos[u] = b.c[u] + su[c] * b.h[u];
        pos[w] = b.c[w] + sw[c] * b.h[w];
        v += "v " + F(pos[0]) + " " + F(pos[1]) + " " + F(pos[2]) + " " + F(n[0]) + " " + F(n[1]) + " " + F(n[2]) +
             " 1 0 0 0 " + std::to_string(slot) + " 0 0 0\n";
      }
      // Counter-clockwise seen from outside: flip for faces whose u x w points inwards.
      const bool outward = n[a] > 0;
      const int i0 = base, i1 = base + 1, i2 = base + 2, i3 = base + 3;
      if (outward) {
        t += "t " + std::to_string(i0) + " " + std::to_string(i1) + " " + std::to_string(i2) + "\n";
        t += "t " + std::to_string(i0) + " " + std::to_string(i2) + " " + std::to_string(i3) + "\n";
      } else {
        t += "t " + std::to_string(i0) + " " + std::to_string(i2) + " " + std::to_string(i1) + "\n";
        t += "t " + std::to_string(i0) + " " + std::to_string(i3) + " " + std::to_string(i2) + "\n";
      }
      base += 4;
    }
  }
  return zdata::Z3d2Header(base, 14, base / 2, "coord normal weights jindices") + v + t;
}

// The shadow caster's bind pose: each box of every part as a closed box of 8 corners bound to its
// skeleton joint, triangles counter-clockwise seen from outside, and the edges that join two faces.
std::string ShadowZ3d2(const std::vector<Part>& parts) {
  std::string v, t, e;
  int numVerts = 0, numTris = 0;
  std::map<std::pair<int, int>, std::pair<int, int>> edges;  // (v0, v1) of the first face -> (face0, face1)
  std::vector<std::pair<int, int>> order;
  auto tri = [&](const float (*corner)[3], const float* c, int base, int a, int b, int d) {
    // Keep the winding whose normal points away from the box's centre.
    float u[3], w[3], n[3], m[3];
    for (int k = 0; k < 3; k++) {
      u[k] = corner[b][k] - corner[a][k];
      w[k] = corner[d][k] - corner[a][k];
      m[k] = (corner[a][k] + corner[b][k] + corner[d][k]) / 3.0f - c[k];
    }
    n[0] = u[1] * w[2] - u[2] * w[1];
    n[1] = u[2] * w[0] - u[0] * w[2];
    n[2] = u[0] * w[1] - u[1] * w[0];
    if (n[0] * m[0] + n[1] * m[1] + n[2] * m[2] < 0.0f) std::swap(b, d);
    const int idx[3] = {base + a, base + b, base + d};
    t += "t " + std::to_string(idx[0]) + " " + std::to_string(idx[1]) + " " + std::to_string(idx[2]) + "\n";
    for (int k = 0; k < 3; k++) {
      const int p = idx[k], q = idx[(k + 1) % 3];
      const auto twin = edges.find({q, p});
      if (twin != edges.end()) {
        twin->second.second = numTris;
      } else {
        edges[{p, q}] = {numTris, -1};
        order.push_back({p, q});
      }
    }
    numTris++;
  };
  for (const Part& part : parts) {
    for (const Box& b : part.boxes) {
      float corner[8][3];
      for (int k = 0; k < 8; k++) {
        for (int a = 0; a < 3; a++) corner[k][a] = b.c[a] + ((k >> a) & 1 ? b.h[a] : -b.h[a]);
        v += "v " + F(corner[k][0]) + " " + F(corner[k][1]) + " " + F(corner[k][2]) + " 1 0 0 0 " +
             std::to_string(b.joint) + " 0 0 0\n";
      }
      for (int a = 0; a < 3; a++) {
        const int ua = 1 << ((a + 1) % 3), wa = 1 << ((a + 2) % 3);
        for (int side = 0; side < 2; side++) {
          const int s0 = side << a;
          tri(corner, b.c, numVerts, s0, s0 | ua, s0 | ua | wa);
          tri(corner, b.c, numVerts, s0, s0 | ua | wa, s0 | wa);
        }
      }
      numVerts += 8;
    }
  }
  for (const auto& key : order) {
    const auto& faces = edges[key];
    e += "e " + std::to_string(faces.first) + " " + std::to_string(faces.second) + " " + std::to_string(key.first) + " " +
         std::to_string(key.second) + "\n";
  }
  return zdata::Z3d2Header(numVerts, 11, numTris, "coord weights jindices", int(order.size())) + v + t + e;
}

// The palette script of a part: slot s names skeleton joint palette[s], in groups of eight.
std::string PaletteScript(const std::vector<int>& palette) {
  const int n = int(palette.size());
  std::string s = "beginjointpalette " + std::to_string(n) + "\n";
  for (int p = 0; p < n; p += 8) {
    s += "setjointindices " + std::to_string(p);
    for (int k = 0; k < 8; k++) s += " " + std::to_string(p + k < n ? palette[size_t(p + k)] : 0);
    s += "\n";
  }
  return s + "endjointpalette\n";
}

// The node tree: a transform node holding "shape0", drawn with the entity's mixer "animmixer", and
// "shadow", the stencil shadow of the same pose.
std::string ShapeTree() {
  std::string s = Header("ztransformnode");
  s += "new zskinshapenode2 shape0\n\tsel shape0\n";
  s += "\t.setvector \"MatDiffuse\" 0.700000 0.650000 0.550000 1.000000\n";
  s += "\t.setshader \"skinned\"\n";
  s += "\t.setmeshresourceloader \"/sys/loaders/jmm\"\n";
  s += "\t.setanimmixervar \"animmixer\"\n";
  s += "sel ..\n";
  s += "new zshadowskinshapenode shadow\n\tsel shadow\n";
  s += "\t.setmesh \"home:data/meshes/fighter/shadow.z3d2\"\n";
  s += "\t.setanimmixervar \"animmixer\"\n";
  s += "sel ..\n";
  return s + kFooter;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zfighterdata <folder>\n");
    return 2;
  }
  const std::string root = argv[1];
  zdata::MakeDirs(root, {"", "/anims", "/anims/fighter", "/meshes", "/meshes/fighter", "/shapes"});
  bool ok = true;
  for (const AnimDef& a : kAnims) ok = ok && zdata::WriteFile(root + "/anims/fighter/" + a.name + ".zanim2", Zanim2(a));
  ok = ok && zdata::WriteFile(root + "/anims/fighter_mixer.n2", Mixer());
  for (const Part& part : Parts()) {
    std::vector<int> palette;
    ok = ok && zdata::WriteFile(root + "/meshes/fighter/" + part.name + ".z3d2", PartZ3d2(part, palette));
    ok = ok && zdata::WriteFile(root + "/meshes/fighter/" + part.name + ".tcl", PaletteScript(palette));
  }
  ok = ok && zdata::WriteFile(root + "/meshes/fighter/shadow.z3d2", ShadowZ3d2(Parts()));
  ok = ok && zdata::WriteFile(root + "/shapes/fighter.n2", ShapeTree());
  if (!ok) std::fprintf(stderr, "zfighterdata: could not write under %s\n", root.c_str());
  return ok ? 0 : 1;
}
