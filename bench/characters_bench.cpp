// Cost of animating walking fighters through the character animation component.
//
// 200 fighters, each with a 20-joint mixer loaded from one definition file,
// walk in movement mode with three playing timelines (walk and two looping
// overlays; "walk" started by the movement state). The engine side runs
// frames of the entity manager: the AI server sets each fighter's "time" and
// steps its component (timeline times, the hard state, one blend and the
// skeleton's evaluation). The raw side samples the same keys (linear
// translation and scale, slerped rotations), blends the three poses with the
// same weights, chains the same joints and keeps the same matrices per joint
// (model matrix and skinning matrix, both with affine products) in plain loops.
//
//   characters_bench [frames per round (60)] [fighters (200)] [rounds (7)]
//
// Rounds of each side alternate. Prints RESULT lines: microseconds per
// fighter per frame for both (medians of the rounds, wall and thread CPU
// time), and the ratios engine / raw.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "animmixer/zanimmixer.h"
#include "animmixer/zmemoryanimtimeline.h"
#include "bench_common.h"
#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jentitypackage.h"
#include "entity/jodeskincomponent.h"
#include "entity/jsector.h"
#include "jresource/jresourcepackage.h"
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "mathlib/matrix44.h"
#include "octree/zoctreepackage.h"
#include "variable/zvariableserver.h"

Z_DECLARE_MODULE(zresourceloader);
Z_DECLARE_MODULE(zvariableserver);
Z_DECLARE_MODULE(ztclserver);
Z_DECLARE_MODULE(zresource);
Z_DECLARE_MODULE(zresourceserver);
Z_DECLARE_MODULE(zanimation);
Z_DECLARE_MODULE(zmemoryanimation);
Z_DECLARE_MODULE(zanimationserver);
Z_DECLARE_MODULE(zanimmixer);
Z_DECLARE_MODULE(zmemoryanimtimeline);

namespace {

int kFighters = 200;  // the second argument changes it
const int kJoints = 20;
const int kKeys = 30;
const float kKeyTime = 1.0f / 30.0f;
int kFrames = 60;  // frames per timed round; the first argument changes it
int kRounds = 7;  // the third argument changes it
const float kDt = 1.0f / 60.0f;
const char* const kPlaying[3] = {"walk", "sway", "breathe"};

// Keys of one animation: curve c (3 per joint), key k.
struct Anim {
  std::vector<vector4> keys;  // curve-major: keys[c * kKeys + k]
};

Anim MakeAnim(int seed) {
  Anim a;
  a.keys.resize(size_t(3 * kJoints * kKeys));
  for (int j = 0; j < kJoints; j++) {
    for (int k = 0; k < kKeys; k++) {
      const float ph = 6.2831853f * float(k) / float(kKeys) + 0.3f * float(j + seed);
      a.keys[size_t((3 * j) * kKeys + k)] = vector4(0.1f * std::sin(ph), j > 0 ? 0.5f : 1.0f, 0.05f * std::cos(ph), 0.0f);
      quaternion q;
      q.SetRotateAxisAngle(vector3(1, 0, 0), 0.4f * std::sin(ph + float(seed)));
      a.keys[size_t((3 * j + 1) * kKeys + k)] = vector4(q.x, q.y, q.z, q.w);
      a.keys[size_t((3 * j + 2) * kKeys + k)] = vector4(1, 1, 1, 0);
    }
  }
  return a;
}

std::string Zanim2(const Anim& a) {
  std::string s = "type zanim2\nnumgroups 1\nnumkeys " + std::to_string(a.keys.size()) + "\n";
  char buf[256];
  std::snprintf(buf, sizeof(buf), "group %d 0 %d 1 %.9g repeat\n", 3 * kJoints, kKeys, double(kKeyTime));
  s += buf;
  for (int c = 0; c < 3 * kJoints; c++) {
    std::snprintf(buf, sizeof(buf), "curve %s %d 0 0 0 0\n", c % 3 == 1 ? "quat" : "linear", c * kKeys);
    s += buf;
  }
  for (const vector4& k : a.keys) {
    std::snprintf(buf, sizeof(buf), "key %.9g %.9g %.9g %.9g\n", double(k.x), double(k.y), double(k.z), double(k.w));
    s += buf;
  }
  return s;
}

// The raw pose of one animation at time t into 3 keys per joint.
void RawSample(const Anim& a, float t, vector4* out) {
  const float frame = t / kKeyTime;
  const float whole = std::trunc(frame);
  const float f = frame - whole;
  const int k0 = int(whole) % kKeys;
  const int k1 = (k0 + 1) % kKeys;
  for (int c = 0; c < 3 * kJoints; c++) {
    const vector4& a0 = a.keys[size_t(c * kKeys + k0)];
    const vector4& a1 = a.keys[size_t(c * kKeys + k1)];
    if (c % 3 == 1) {
      quaternion q;
      q.Slerp(quaternion(a0.x, a0.y, a0.z, a0.w), quaternion(a1.x, a1.y, a1.z, a1.w), f);
      out[c] = vector4(q.x, q.y, q.z, q.w);
    } else {
      out[c] = a0 + (a1 - a0) * f;
    }
  }
}

struct RawFighter {
  float time = 0.0f;
  matrix44 joints[kJoints];
  matrix44 invPose[kJoints];
  matrix44 skin[kJoints];
};

// The joint's local matrix as the skeleton builds it: rotation rows scaled by s, translation t.
matrix44 RawCompose(const vector3& t, const quaternion& q, const vector3& s) {
  matrix33 r;
  r.SetFromQuaternion(q);
  matrix44 m;
  const float k[3] = {s.x, s.y, s.z};
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) m.m[i][j] = k[i] * r.m[i][j];
  }
  m.SetTranslation(t);
  return m;
}

// One raw frame of one fighter: three samples, the weighted blend, the joint chain and the skinning
// matrices (model matrix and bind pose inverse x model, both kept per joint, as the skeleton keeps them
// for the renderer). Joint matrices are affine, so the products skip the fourth column, like the skeleton's.
void RawFrame(RawFighter& r, const Anim* anims, const float* weights, float dt) {
  static vector4 sampled[3][3 * kJoints];
  r.time += dt;
  for (int a = 0; a < 3; a++) RawSample(anims[a], r.time, sampled[a]);
  float sum = 0.0f;
  for (int a = 0; a < 3; a++) sum += weights[a];
  for (int j = 0; j < kJoints; j++) {
    vector3 t(0, 0, 0), s(0, 0, 0);
    quaternion q;
    float done = 0.0f;
    for (int a = 0; a < 3; a++) {
      const float w = weights[a] / sum;
      const vector4& kt = sampled[a][3 * j];
      const vector4& kr = sampled[a][3 * j + 1];
      const vector4& ks = sampled[a][3 * j + 2];
      const quaternion qa(kr.x, kr.y, kr.z, kr.w);
      if (0 == a) {
        q = qa;
      } else {
        quaternion b;
        b.Slerp(q, qa, w / (w + done));
        q = b;
      }
      t += vector3(kt.x, kt.y, kt.z) * w;
      s += vector3(ks.x, ks.y, ks.z) * w;
      done += w;
    }
    matrix44 m = RawCompose(t, q, s);
    if (j > 0) m.MultAffine(r.joints[j - 1]);
    r.joints[j] = m;
    matrix44 skin = r.invPose[j];
    skin.MultAffine(m);
    r.skin[j] = skin;
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// CPU time of the calling thread in seconds (waiting for a shared core does not count).
double ThreadCpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<int> counts = zbench::Counts(argc, argv, {60, 200});
  kFrames = counts[0] > 0 ? counts[0] : 60;
  if (counts.size() > 1 && counts[1] > 0) kFighters = counts[1];
  if (counts.size() > 2 && counts[2] > 0) kRounds = counts[2];
  zLogHandler quiet;
  zKernelServer* ks = new zKernelServer;
  ks->SetLogHandler(&quiet);
  Z_ADD_MODULE(ks, zvariableserver);
  Z_ADD_MODULE(ks, ztclserver);
  ks->AddPackage(zoctree_package);
  ks->AddPackage(jentity_package);
  Z_ADD_MODULE(ks, zresourceloader);
  ks->AddPackage(jresource_package);
  Z_ADD_MODULE(ks, zresource);
  Z_ADD_MODULE(ks, zresourceserver);
  Z_ADD_MODULE(ks, zanimation);
  Z_ADD_MODULE(ks, zmemoryanimation);
  Z_ADD_MODULE(ks, zanimationserver);
  Z_ADD_MODULE(ks, zanimmixer);
  Z_ADD_MODULE(ks, zmemoryanimtimeline);
  zRoot* vs = ks->New("zvariableserver", "/sys/servers/variable");
  zRoot* tcl = ks->New("ztclserver", "/sys/servers/script");
  zRoot* rs = ks->New("zresourceserver", "/sys/servers/resource");
  zRoot* as = ks->New("zanimationserver", "/sys/servers/anim");
  jEntityManager* em = static_cast<jEntityManager*>(ks->New("jentitymanager", "/sys/servers/entity"));

  // Three animations and a mixer definition with every timeline the movement state names.
  const std::string dir = zbench::TempPath("characters_bench");
  std::string mkdir = "mkdir -p " + dir;
  if (0 != std::system(mkdir.c_str())) return 1;
  Anim anims[3] = {MakeAnim(0), MakeAnim(1), MakeAnim(2)};
  for (int a = 0; a < 3; a++) {
    FILE* f = std::fopen((dir + "/" + kPlaying[a] + ".zanim2").c_str(), "wb");
    const std::string text = Zanim2(anims[a]);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  zAnimMixer* def = static_cast<zAnimMixer*>(ks->New("zanimmixer", "/usr/def"));
  def->BeginJoints(kJoints);
  for (int j = 0; j < kJoints; j++) {
    const std::string jointName = std::string("j").append(std::to_string(j));
    def->SetJoint(j, j - 1, vector3(0, 0.5f, 0), quaternion(), vector3(1, 1, 1), jointName.c_str());
  }
  for (const char* name : {"walk", "sway", "breathe", "idle", "run", "jump", "land", "fall_little", "fall_little_4way",
                           "roll", "roll_recovery"}) {
    auto* tl = static_cast<zMemoryAnimTimeline*>(ks->New("zmemoryanimtimeline", (std::string("/usr/def/") + name).c_str()));
    const std::string anim = std::string(name) == "sway" ? "sway" : std::string(name) == "breathe" ? "breathe" : "walk";
    tl->SetAnim((dir + "/" + anim + ".zanim2").c_str());
    tl->SetLoop(true, 0);
    def->AddTimeline(name);
    def->SetTimeVariable(name, "time");
  }
  const std::string mixerFile = dir + "/fighter.n2";
  def->SaveAs(mixerFile.c_str());
  def->Release();

  auto* anim = static_cast<jODESkinComponent*>(em->NewComponent("jodeskincomponent", "anim"));
  anim->SetMixerFile(mixerFile.c_str());
  em->NewServer("jaiserver", "ai");
  jSector* sector = em->NewSector("world");
  std::vector<jEntity*> fighters;
  const int hStanding = em->GetVarHandleByName("isStanding");
  const int hControl = em->GetVarHandleByName("isControllable");
  const int hAlive = em->GetVarHandleByName("isAlive");
  const int hSpeed = em->GetVarHandleByName("physHorizSpeed");
  for (int i = 0; i < kFighters; i++) {
    jEntity* e = em->NewEntity("f", sector, vector3(float(i), 0, 0), vector3(1, 2, 1));
    e->AddComponent("anim");
    e->SetVisible(true);
    e->SetI(hStanding, 1);
    e->SetI(hControl, 1);
    e->SetI(hAlive, 1);
    e->SetF(hSpeed, 5.0f);
    auto* mixer = static_cast<zAnimMixer*>(e->Find("animmixer"));
    for (const char* overlay : {"sway", "breathe"}) {
      auto* tl = static_cast<zAnimTimeline*>(mixer->Find(overlay));
      tl->SetIdealBlendWeight(0.5f);
      tl->Play();
    }
    fighters.push_back(e);
  }
  // Warm-up: walk starts and fades in fully.
  for (int i = 0; i < 60; i++) em->Trigger(kDt);
  // Every fighter's timelines play the same three animation resources (one copy of the keys).
  int sharedAnims = 0;
  for (const char* name : kPlaying) {
    auto* a = static_cast<zMemoryAnimTimeline*>(static_cast<zAnimMixer*>(fighters[0]->Find("animmixer"))->Find(name));
    auto* b = static_cast<zMemoryAnimTimeline*>(static_cast<zAnimMixer*>(fighters.back()->Find("animmixer"))->Find(name));
    sharedAnims += a->GetAnimation() && a->GetAnimation() == b->GetAnimation() ? 1 : 0;
  }
  int playing = 0;
  {
    auto* mixer = static_cast<zAnimMixer*>(fighters[0]->Find("animmixer"));
    for (int t = 0; t < mixer->GetNumTimelines(); t++) playing += mixer->GetTimelineAt(t)->IsPlaying() ? 1 : 0;
  }

  std::vector<RawFighter> raw(static_cast<size_t>(kFighters));
  {
    zCharSkeleton& skel = static_cast<zAnimMixer*>(fighters[0]->Find("animmixer"))->GetSkeleton();
    for (RawFighter& r : raw) {
      for (int j = 0; j < kJoints; j++) r.invPose[j] = skel.GetJointAt(j).GetInvPoseMatrix();
    }
  }
  const float weights[3] = {1.0f, 0.5f, 0.5f};
  // Rounds of engine and raw frames alternate, so that a change in the machine's load hits both sides;
  // the medians of the rounds are compared, in wall time and in the thread's CPU time.
  std::vector<double> engineWall, engineCpu, rawWall, rawCpu;
  for (int round = 0; round < kRounds; round++) {
    double c0 = ThreadCpu();
    auto t0 = zbench::Clock::now();
    for (int f = 0; f < kFrames; f++) em->Trigger(kDt);
    engineWall.push_back(zbench::Seconds(t0, zbench::Clock::now()));
    engineCpu.push_back(ThreadCpu() - c0);
    c0 = ThreadCpu();
    t0 = zbench::Clock::now();
    for (int f = 0; f < kFrames; f++) {
      for (RawFighter& r : raw) RawFrame(r, anims, weights, kDt);
    }
    rawWall.push_back(zbench::Seconds(t0, zbench::Clock::now()));
    rawCpu.push_back(ThreadCpu() - c0);
  }
  const double perFrame = 1e6 / (double(kFighters) * kFrames);
  const double perEngine = Median(engineWall) * perFrame;
  const double perRaw = Median(rawWall) * perFrame;
  const double cpuEngine = Median(engineCpu) * perFrame;
  const double cpuRaw = Median(rawCpu) * perFrame;
  const vector3 tip = static_cast<zAnimMixer*>(fighters[0]->Find("animmixer"))->GetSkeleton().GetJointAt(kJoints - 1).GetMatrix().Position();
  const vector3 rawTip = raw[0].joints[kJoints - 1].Position();
  std::printf("fighters %d, joints %d, playing timelines %d (animations shared by all: %d of 3), frames %d x %d rounds\n",
              kFighters, kJoints, playing, sharedAnims, kFrames, kRounds);
  std::printf("tip of fighter 0: engine (%.3f %.3f %.3f), raw (%.3f %.3f %.3f)\n", double(tip.x), double(tip.y),
              double(tip.z), double(rawTip.x), double(rawTip.y), double(rawTip.z));
  std::printf("RESULT characters.engine_us_per_fighter_frame %.3f\n", perEngine);
  std::printf("RESULT characters.raw_us_per_fighter_frame %.3f\n", perRaw);
  std::printf("RESULT characters.engine_cpu_us_per_fighter_frame %.3f\n", cpuEngine);
  std::printf("RESULT characters.raw_cpu_us_per_fighter_frame %.3f\n", cpuRaw);
  std::printf("RESULT characters.ratio_cpu %.3f\n", cpuEngine / cpuRaw);
  std::printf("RESULT characters.ratio %.3f\n", perEngine / perRaw);
  // The least disturbed rounds of each side (CPU time): steadier than the medians on a loaded machine.
  const double bestEngine = *std::min_element(engineCpu.begin(), engineCpu.end());
  const double bestRaw = *std::min_element(rawCpu.begin(), rawCpu.end());
  std::printf("RESULT characters.ratio_cpu_best %.3f\n", bestEngine / bestRaw);

  em->Release();
  if (zRoot* usr = ks->Lookup("/usr")) usr->Release();
  as->Release();
  rs->Release();
  tcl->Release();
  vs->Release();
  ks->SetLogHandler(nullptr);
  delete ks;
  if (0 != std::system(("rm -rf " + dir).c_str())) return 1;
  return 0;
}
