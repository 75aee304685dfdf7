// zAnimMixer: a mixer defined by script blending a 3-joint skeleton, blend
// rules as a table, timeline list commands, time sources, refused input,
// and saving and reloading.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "anim2/anim_fixture.h"
#include "animmixer/zanimmixer.h"
#include "animmixer/zmemoryanimtimeline.h"
#include "common/scriptcmd.h"
#include "mixer_fixture.h"
#include "variable/zvariablecontext.h"

namespace mixertest {
namespace {

// Tolerance for blended joint values and timeline weights in this file.
const float kMixTol = 1e-5f;

// One bone's local pose, in the order ConstantAnim and Reference use it.
struct BoneKeys {
  vector3 t;
  quaternion q;
  vector3 s;
};

quaternion AxisAngle(const vector3& axis, float angle) {
  quaternion q;
  q.SetRotateAxisAngle(axis, angle);
  return q;
}

// One group of constant curves (3 per bone), two keys of 0.5 s, Repeat.
std::string ConstantAnim(const std::vector<BoneKeys>& bones) {
  // Each bone gets three curves in the order translation, rotation, scale, so bone b's curves sit
  // at 3b, 3b+1 and 3b+2, the same three-per-bone order SetKeys uses.
  animtest::AnimData d;
  animtest::GroupData g;
  g.numKeys = 2;
  g.keyTime = 0.5f;
  for (const BoneKeys& b : bones) {
    // Translation and scale leave w at 0; only the rotation curve uses all four values.
    g.curves.push_back({zAnimation::Curve::None, -1, b.t.x, b.t.y, b.t.z, 0.0f});
    g.curves.push_back({zAnimation::Curve::None, -1, b.q.x, b.q.y, b.q.z, b.q.w});
    g.curves.push_back({zAnimation::Curve::None, -1, b.s.x, b.s.y, b.s.z, 0.0f});
  }
  d.groups.push_back(g);
  d.keys = {{0, 0, 0, 0}, {0, 0, 0, 0}};
  return animtest::Zanim2Text(d);
}

// Compares all 16 elements so a failure names the row and column.
void ExpectMatrixNear(const matrix44& expected, const matrix44& actual, float tol = 1e-4f) {
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) EXPECT_NEAR(expected.m[r][c], actual.m[r][c], tol) << "row " << r << " col " << c;
  }
}

// The 3-joint chain of the script below, posed with `pose` and evaluated.
zCharSkeleton Reference(const std::vector<BoneKeys>& pose) {
  // Built with the same joints, parents and bind offsets as kMixerScript, then each joint's
  // translate, rotate and scale are replaced by the pose before Evaluate, so its matrices are the
  // ones the mixer should reach for that pose.
  zCharSkeleton skel;
  skel.BeginJoints(3);
  skel.SetJoint(0, -1, vector3(0, 0, 0), quaternion(), vector3(1, 1, 1), "root");
  skel.SetJoint(1, 0, vector3(0, 1, 0), quaternion(), vector3(1, 1, 1), "mid");
  skel.SetJoint(2, 1, vector3(0, 1, 0), quaternion(), vector3(1, 1, 1), "tip");
  for (int i = 0; i < 3; i++) {
    skel.GetJointAt(i).SetTranslate(pose[size_t(i)].t);
    skel.GetJointAt(i).SetRotate(pose[size_t(i)].q);
    skel.GetJointAt(i).SetScale(pose[size_t(i)].s);
  }
  skel.Evaluate();
  return skel;
}

// Each setjoint takes index, parent, translation (3), quaternion x y z w (4), scale (3) and name,
// so joint 1 hangs below joint 0, one unit up. The timelines are created while the mixer is
// selected, and only walk gets a time variable.
const char* kMixerScript =
    "new zanimmixer /usr/mixer\n"
    "sel /usr/mixer\n"
    ".beginjoints 3\n"
    ".setjoint 0 -1 0 0 0 0 0 0 1 1 1 1 root\n"
    ".setjoint 1 0 0 1 0 0 0 0 1 1 1 1 mid\n"
    ".setjoint 2 1 0 1 0 0 0 0 1 1 1 1 tip\n"
    ".endjoints\n"
    "new zmemoryanimtimeline walk\n"
    "new zmemoryanimtimeline wave\n"
    ".addtimeline walk\n"
    ".addtimeline wave\n"
    ".settimevariable walk walkTime\n"
    "sel /\n";

class AnimMixerTest : public MixerTest {
 protected:
  // The animation files are written before the script runs, and setanim gets their full paths; the
  // result is null if /usr/mixer is missing or is not a mixer.
  zAnimMixer* ScriptMixer(const std::vector<BoneKeys>& walk, const std::vector<BoneKeys>& wave) {
    const std::string walkFile = this->Write("walk.zanim2", ConstantAnim(walk));
    const std::string waveFile = this->Write("wave.zanim2", ConstantAnim(wave));
    this->Tcl(kMixerScript);
    this->Tcl("/usr/mixer/walk.setanim " + walkFile + "\n/usr/mixer/wave.setanim " + waveFile);
    return dynamic_cast<zAnimMixer*>(this->ks->Lookup("/usr/mixer"));
  }
  // A mixer of `joints` chained joints at /usr/m with test timelines t0 .. t<n-1> of `bones` bones each.
  zAnimMixer* TestMixer(int joints, int timelines, unsigned int bones) {
    // Joint i has parent i - 1 and bind translation (i, 0, 0), so joint 1 binds at (1, 0, 0) and
    // joint 2 at (2, 0, 0); BlendTable's pose1 and pose2 are these.
    zAnimMixer* m = this->New<zAnimMixer>("zanimmixer", "/usr/m");
    EXPECT_TRUE(m->BeginJoints(joints));
    for (int i = 0; i < joints; i++) {
      EXPECT_TRUE(m->SetJoint(i, i - 1, vector3(float(i), 0, 0), quaternion(), vector3(1, 1, 1), "j"));
    }
    for (int i = 0; i < timelines; i++) {
      const std::string name = "t" + std::to_string(i);
      TestTimeline* tl = this->New<TestTimeline>("ztesttimeline", ("/usr/m/" + name).c_str());
      tl->SetNumBones(bones);
      // Three keys per bone, all zero until SetKeys fills them; with 0 bones the pose is empty.
      tl->pose.assign(3 * bones, vector4(0, 0, 0, 0));
      m->AddTimeline(name.c_str());
    }
    return m;
  }
  TestTimeline* Timeline(int i) {
    return dynamic_cast<TestTimeline*>(this->ks->Lookup(("/usr/m/t" + std::to_string(i)).c_str()));
  }
};

// Writes the bone's keys at 3*bone (translation), 3*bone+1 (quaternion) and 3*bone+2 (scale); bone
// must be below the count given to TestMixer.
void SetKeys(TestTimeline* tl, unsigned int bone, const vector3& t, const quaternion& q, const vector3& s) {
  tl->pose[3 * bone] = vector4(t.x, t.y, t.z, 0);
  tl->pose[3 * bone + 1] = vector4(q.x, q.y, q.z, q.w);
  tl->pose[3 * bone + 2] = vector4(s.x, s.y, s.z, 0);
}

TEST_F(AnimMixerTest, ScriptDefinedMixerBlendsThreeJoints) {
  const std::vector<BoneKeys> walk = {
      {vector3(1, 0, 0), AxisAngle(vector3(0, 0, 1), 0.5f), vector3(1, 1, 1)},
      {vector3(0, 2, 0), AxisAngle(vector3(1, 0, 0), -0.8f), vector3(1, 2, 1)},
      {vector3(0, 1, 1), AxisAngle(vector3(0, 1, 0), 1.2f), vector3(1, 1, 1)},
  };
  const std::vector<BoneKeys> wave = {
      {vector3(3, 0, 0), AxisAngle(vector3(0, 0, 1), 1.5f), vector3(1, 1, 1)},
      {vector3(0, 4, 0), AxisAngle(vector3(1, 0, 0), 0.4f), vector3(3, 2, 1)},
      {vector3(2, 1, 1), AxisAngle(vector3(0, 1, 0), -0.6f), vector3(1, 1, 3)},
  };
  zAnimMixer* mixer = this->ScriptMixer(walk, wave);
  ASSERT_NE(nullptr, mixer);
  EXPECT_EQ("3", this->Tcl("/usr/mixer.getnumjoints"));
  ASSERT_EQ(2, mixer->GetNumTimelines());
  zMemoryAnimTimeline* walkTl = dynamic_cast<zMemoryAnimTimeline*>(mixer->GetTimelineAt(0));
  zMemoryAnimTimeline* waveTl = dynamic_cast<zMemoryAnimTimeline*>(mixer->GetTimelineAt(1));
  ASSERT_NE(nullptr, walkTl);
  ASSERT_NE(nullptr, waveTl);
  EXPECT_EQ(3u, walkTl->GetNumBones());

  // Nothing plays: the bind pose, every skin matrix the identity.
  this->Tcl("/usr/mixer.process");
  for (int i = 0; i < 3; i++) ExpectMatrixNear(matrix44(), mixer->GetSkeleton().GetJointAt(i).GetSkinMatrix());

  // One timeline, whatever its weight, is followed exactly.
  this->Tcl("/usr/mixer/walk.setidealblendweight 0.3\n/usr/mixer/walk.play\n/usr/mixer.addtime 0.1");
  EXPECT_NEAR(0.3f, walkTl->GetCurBlendWeight(), kMixTol);
  this->Tcl("/usr/mixer.process");
  const zCharSkeleton one = Reference(walk);
  for (int i = 0; i < 3; i++) {
    ExpectMatrixNear(one.GetJointAt(i).GetMatrix(), mixer->GetSkeleton().GetJointAt(i).GetMatrix());
    ExpectMatrixNear(one.GetJointAt(i).GetSkinMatrix(), mixer->GetSkeleton().GetJointAt(i).GetSkinMatrix());
  }

  // Two timelines of equal weight give the midpoint.
  this->Tcl("/usr/mixer/walk.setidealblendweight 1\n/usr/mixer/wave.play\n/usr/mixer.addtime 0.1\n/usr/mixer.process");
  // Equal weights: translation and scale are averaged and rotation is the slerp at 0.5, so joint
  // 0's translation becomes ((1,0,0) + (3,0,0)) / 2 = (2,0,0).
  std::vector<BoneKeys> mid(3);
  for (size_t i = 0; i < 3; i++) {
    mid[i].t = (walk[i].t + wave[i].t) * 0.5f;
    mid[i].s = (walk[i].s + wave[i].s) * 0.5f;
    mid[i].q.Slerp(walk[i].q, wave[i].q, 0.5f);
  }
  const zCharSkeleton two = Reference(mid);
  for (int i = 0; i < 3; i++) {
    ExpectMatrixNear(two.GetJointAt(i).GetMatrix(), mixer->GetSkeleton().GetJointAt(i).GetMatrix());
  }
  const vector3 tip = mixer->GetSkeleton().GetJointAt(2).GetMatrix().Position();
  // Checks that wave moved the tip more than 0.1 away from the walk-only pose.
  EXPECT_GT((tip - one.GetJointAt(2).GetMatrix().Position()).Length(), 0.1f) << "the second timeline counts";
}

TEST_F(AnimMixerTest, ScriptDefinedMixerSavesAndReloads) {
  const std::vector<BoneKeys> pose(3, {vector3(0, 1, 0), quaternion(), vector3(1, 1, 1)});
  zAnimMixer* mixer = this->ScriptMixer(pose, pose);
  ASSERT_NE(nullptr, mixer);
  // Bone 1 disabled on wave must survive the save and reload, while bone 2 stays enabled.
  this->Tcl("/usr/mixer/wave.setboneenabled 1 false");
  std::string second;
  zRoot* copyRoot = nullptr;
  const std::string first = this->SaveReloadSave(mixer, second, &copyRoot);
  // The copy saves to the same text, so every written setting was read back.
  EXPECT_EQ(first, second);
  EXPECT_NE(std::string::npos, first.find(".beginjoints 3")) << first;
  EXPECT_NE(std::string::npos, first.find(".setjoint 2 1 ")) << first;
  EXPECT_NE(std::string::npos, first.find(".addtimeline \"walk\"")) << first;
  EXPECT_NE(std::string::npos, first.find(".addtimeline \"wave\"")) << first;
  EXPECT_NE(std::string::npos, first.find(".settimevariable \"walk\" \"walkTime\"")) << first;
  // Only walk has a time variable, so no settimevariable line names wave.
  EXPECT_EQ(std::string::npos, first.find(".settimevariable \"wave\"")) << "wave has no time variable";
  zAnimMixer* copy = dynamic_cast<zAnimMixer*>(copyRoot);
  ASSERT_NE(nullptr, copy);
  ASSERT_EQ(3, copy->GetNumJoints());
  int parent = 0;
  vector3 t, s;
  quaternion q;
  const char* name = nullptr;
  ASSERT_TRUE(copy->GetJoint(2, parent, t, q, s, name));
  EXPECT_EQ(1, parent);
  EXPECT_EQ(1.0f, t.y);
  EXPECT_STREQ("tip", name);
  ASSERT_EQ(2, copy->GetNumTimelines());
  zMemoryAnimTimeline* wave = dynamic_cast<zMemoryAnimTimeline*>(copy->GetTimelineAt(1));
  ASSERT_NE(nullptr, wave);
  EXPECT_EQ(copy, wave->GetParent()) << "the entries point at the reloaded children";
  EXPECT_FALSE(wave->IsBoneEnabled(1));
  EXPECT_TRUE(wave->IsBoneEnabled(2));
  // The reloaded wave's anim path starts with the test folder, where its file was written.
  EXPECT_STREQ(this->dir.c_str(), std::string(wave->GetAnim()).substr(0, this->dir.size()).c_str());
  // The reloaded mixer blends like the original.
  copy->GetTimelineAt(0)->Play();
  copy->Process();
  EXPECT_NEAR(2.0f, copy->GetSkeleton().GetJointAt(1).GetMatrix().Position().y, kMixTol);
}

TEST_F(AnimMixerTest, GetJointReturnsElevenValues) {
  this->Tcl(
      "new zanimmixer /usr/m\n"
      "/usr/m.beginjoints 4\n"
      "/usr/m.setjoint 0 -1 0 0 0 0 0 0 1 1 1 1 a\n"
      "/usr/m.setjoint 1 0 0 0 0 0 0 0 1 1 1 1 b\n"
      "/usr/m.setjoint 3 1 0 1 0 0 0 0 1 1 1 1 handR\n");
  // getjoint answers parent, translation, quaternion and scale, eleven values with no name; joint
  // 3 was set with parent 1 and translation (0, 1, 0), and joint 2 is never set.
  EXPECT_EQ("1 0.0 1.0 0.0 0.0 0.0 0.0 1.0 1.0 1.0 1.0", this->Tcl("/usr/m.getjoint 3"));
  zAnimMixer* m = dynamic_cast<zAnimMixer*>(this->ks->Lookup("/usr/m"));
  // The joint name is looked up through its variable handle; a handle that no joint uses gives
  // InvalidJointIndex, which equals 0xffff.
  EXPECT_EQ(3, m->GetJointIndexByHandle(this->vs->FindVariableHandleByName("handR")));
  EXPECT_EQ(0xffff, m->GetJointIndexByHandle(this->vs->GetVariableHandleByName("nobody")));
  EXPECT_EQ(zAnimMixer::InvalidJointIndex, 0xffff);
}

TEST_F(AnimMixerTest, RefusesBadSkeletonInput) {
  zAnimMixer* m = this->TestMixer(3, 0, 0);
  // Counts of 0, below 0 and above MaxJoints are refused, and the three joints stay.
  EXPECT_FALSE(m->BeginJoints(0));
  EXPECT_FALSE(m->BeginJoints(-2));
  EXPECT_FALSE(m->BeginJoints(zAnimMixer::MaxJoints + 1));
  EXPECT_EQ(3, m->GetNumJoints());
  // Each pair is index, parent: index 3 is past the last joint, index -1 is out of range, a joint
  // can't be its own parent (1, 1) or have a parent after it (1, 2), and -5 is no parent.
  const int bad[][2] = {{3, 0}, {-1, -1}, {1, 1}, {1, 2}, {2, -5}};
  for (const auto& b : bad) {
    EXPECT_FALSE(m->SetJoint(b[0], b[1], vector3(), quaternion(), vector3(1, 1, 1), "x")) << b[0] << " " << b[1];
  }
  // Through script too; nothing stops the program and getjoint answers a neutral joint.
  this->Tcl("/usr/m.setjoint 7 0 0 0 0 0 0 0 1 1 1 1 x\n/usr/m.beginjoints 0\n/usr/m.setjoint 2 2 0 0 0 0 0 0 1 1 1 1 x");
  EXPECT_EQ("-1 0.0 0.0 0.0 0.0 0.0 0.0 1.0 1.0 1.0 1.0", this->Tcl("/usr/m.getjoint 9"));
  EXPECT_EQ("1 2.0 0.0 0.0 0.0 0.0 0.0 1.0 1.0 1.0 1.0", this->Tcl("/usr/m.getjoint 2"));
  EXPECT_TRUE(m->BeginJoints(zAnimMixer::MaxJoints));
}

// Each timeline puts the same translation and z rotation on every one of its bones; expectT and
// expectAngle give the blended result for the mixer's three joints.
struct BlendCase {
  const char* name;
  int timelines;
  unsigned int bones;
  std::vector<float> weights;           // per timeline
  std::vector<vector3> translations;    // per timeline, on every bone
  std::vector<float> angles;            // per timeline, about z, on every bone
  std::vector<int> disabledBone;        // per timeline: a disabled bone or -1
  vector3 expectT[3];                   // per joint
  float expectAngle[3];                 // per joint
};

TEST_F(AnimMixerTest, BlendTable) {
  const vector3 pose1(1, 0, 0), pose2(2, 0, 0);
  // Weighted averages: weights 1 and 3 give x = (0*1 + 4*3) / 4 = 3 and angle (0*1 + 1*3) / 4 =
  // 0.75, and three equal weights give (0+3+0) / 3 = 1 on x and y and angle 0.3. A bone disabled
  // everywhere, or a joint past a short timeline's bones, keeps its bind translation pose1 or
  // pose2; an 8-bone timeline writes only keys inside the mixer's buffer.
  const std::vector<BlendCase> cases = {
      {"one timeline weight 0.3", 1, 3, {0.3f}, {vector3(0, 5, 0)}, {0.4f}, {-1},
       {vector3(0, 5, 0), vector3(0, 5, 0), vector3(0, 5, 0)}, {0.4f, 0.4f, 0.4f}},
      {"two equal weights", 2, 3, {1.0f, 1.0f}, {vector3(0, 0, 0), vector3(2, 0, 0)}, {0.0f, 1.0f}, {-1, -1},
       {vector3(1, 0, 0), vector3(1, 0, 0), vector3(1, 0, 0)}, {0.5f, 0.5f, 0.5f}},
      {"weights 1 and 3", 2, 3, {1.0f, 3.0f}, {vector3(0, 0, 0), vector3(4, 0, 0)}, {0.0f, 1.0f}, {-1, -1},
       {vector3(3, 0, 0), vector3(3, 0, 0), vector3(3, 0, 0)}, {0.75f, 0.75f, 0.75f}},
      {"three equal weights", 3, 3, {1.0f, 1.0f, 1.0f}, {vector3(0, 0, 0), vector3(3, 0, 0), vector3(0, 3, 0)},
       {0.0f, 0.3f, 0.6f}, {-1, -1, -1}, {vector3(1, 1, 0), vector3(1, 1, 0), vector3(1, 1, 0)}, {0.3f, 0.3f, 0.3f}},
      {"bone disabled everywhere keeps its pose", 2, 3, {1.0f, 1.0f}, {vector3(0, 0, 0), vector3(2, 0, 0)},
       {0.0f, 0.0f}, {1, 1}, {vector3(1, 0, 0), pose1, vector3(1, 0, 0)}, {0.0f, 0.0f, 0.0f}},
      {"bone disabled in one follows the other", 2, 3, {1.0f, 1.0f}, {vector3(0, 0, 0), vector3(2, 0, 0)},
       {0.0f, 0.0f}, {1, -1}, {vector3(1, 0, 0), vector3(2, 0, 0), vector3(1, 0, 0)}, {0.0f, 0.0f, 0.0f}},
      {"short timeline drives its bones only", 1, 1, {1.0f}, {vector3(0, 7, 0)}, {0.0f}, {-1},
       {vector3(0, 7, 0), pose1, pose2}, {0.0f, 0.0f, 0.0f}},
      {"long timeline stays within the skeleton", 1, 8, {1.0f}, {vector3(0, 7, 0)}, {0.0f}, {-1},
       {vector3(0, 7, 0), vector3(0, 7, 0), vector3(0, 7, 0)}, {0.0f, 0.0f, 0.0f}},
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.name);
    zAnimMixer* m = this->TestMixer(3, c.timelines, c.bones);
    for (int i = 0; i < c.timelines; i++) {
      TestTimeline* tl = this->Timeline(i);
      for (unsigned int b = 0; b < c.bones; b++) {
        SetKeys(tl, b, c.translations[size_t(i)], AxisAngle(vector3(0, 0, 1), c.angles[size_t(i)]), vector3(1, 1, 1));
      }
      if (c.disabledBone[size_t(i)] >= 0) tl->SetBoneEnabled((unsigned int)c.disabledBone[size_t(i)], false);
      tl->SetIdealBlendWeight(c.weights[size_t(i)]);
      tl->Play();
      // A short Process moves the weight to its ideal before the mixer blends, since there is no
      // fade.
      tl->Process(0.01f);
      ASSERT_NEAR(c.weights[size_t(i)], tl->GetCurBlendWeight(), kMixTol);
    }
    m->Process();
    for (int j = 0; j < 3; j++) {
      const zCharJoint& joint = m->GetSkeleton().GetJointAt(j);
      EXPECT_NEAR(c.expectT[j].x, joint.GetTranslate().x, kMixTol) << "joint " << j;
      EXPECT_NEAR(c.expectT[j].y, joint.GetTranslate().y, kMixTol) << "joint " << j;
      EXPECT_NEAR(c.expectT[j].z, joint.GetTranslate().z, kMixTol) << "joint " << j;
      // Nearly equal rotations blend linearly (the quaternion slerp's short cut), so compare directions.
      const quaternion expected = AxisAngle(vector3(0, 0, 1), c.expectAngle[j]);
      quaternion actual = joint.GetRotate();
      // A linear blend of unit quaternions is shorter than one, so it is normalized first; fabs
      // accepts q and -q, which are the same rotation.
      actual.Normalize();
      EXPECT_NEAR(1.0f, std::fabs(expected.Dot(actual)), 1e-4f) << "joint " << j;
      EXPECT_NEAR(1.0f, joint.GetScale().x, kMixTol) << "joint " << j;
    }
    // Releasing the mixer lets the next case build /usr/m again.
    m->Release();
  }
}

TEST_F(AnimMixerTest, ZeroWeightTimelinesAreNotSampled) {
  zAnimMixer* m = this->TestMixer(2, 2, 2);
  TestTimeline* a = this->Timeline(0);
  TestTimeline* b = this->Timeline(1);
  SetKeys(a, 0, vector3(4, 0, 0), quaternion(), vector3(1, 1, 1));
  a->Play();
  // b has weight 0 after Process, so the mixer must sample only a; a's weight stays 1 and puts
  // joint 0 at a's translation, x = 4.
  b->SetIdealBlendWeight(0.0f);
  b->Play();
  b->Process(0.1f);
  ASSERT_EQ(0.0f, b->GetCurBlendWeight());
  m->Process();
  EXPECT_EQ(1, a->samples);
  EXPECT_EQ(0, b->samples);
  EXPECT_NEAR(4.0f, m->GetSkeleton().GetJointAt(0).GetTranslate().x, kMixTol);
}

// FindTimeline remembers its answers: each step below changes the hierarchy after a lookup through the
// same name buffer, and the next lookup must give what a fresh search gives.
TEST_F(AnimMixerTest, FindTimelineAnswersStayFreshWhenTheHierarchyChanges) {
  zAnimMixer* m = this->TestMixer(1, 1, 1);
  // A writable buffer: later the same pointer holds another name, so a remembered answer must
  // follow the text, not the pointer.
  char name[16] = "walk";
  EXPECT_EQ(nullptr, m->FindTimeline(name)) << "not there yet";
  EXPECT_EQ(nullptr, m->FindTimeline(name)) << "a remembered miss";
  // Added after the miss.
  TestTimeline* walk = this->New<TestTimeline>("ztesttimeline", "/usr/m/walk");
  ASSERT_NE(nullptr, walk);
  EXPECT_EQ(walk, m->FindTimeline(name));
  EXPECT_EQ(walk, m->FindTimeline(name)) << "a remembered hit";
  // Renamed: gone under the old name, found under the new one.
  walk->SetName("run");
  EXPECT_EQ(nullptr, m->FindTimeline(name));
  strcpy(name, "run");
  EXPECT_EQ(walk, m->FindTimeline(name)) << "the same buffer now holds another name";
  // Destroyed, then a new timeline under the same name.
  walk->Release();
  EXPECT_EQ(nullptr, m->FindTimeline(name));
  TestTimeline* again = this->New<TestTimeline>("ztesttimeline", "/usr/m/run");
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(again, m->FindTimeline(name));
  // Moved below another object: no longer a child of the mixer.
  zRoot* other = this->ks->New("zroot", "/usr/other");
  // again stays alive but moves under /usr/other, so it is no longer a child of the mixer.
  again->Remove();
  other->AddTail(again);
  EXPECT_EQ(nullptr, m->FindTimeline(name));
  // A child of another class, and names that are no plain child name.
  this->ks->New("zroot", "/usr/m/plain");
  EXPECT_EQ(nullptr, m->FindTimeline("plain"));
  EXPECT_EQ(nullptr, m->FindTimeline(""));
  EXPECT_EQ(nullptr, m->FindTimeline(nullptr));
  EXPECT_EQ(nullptr, m->FindTimeline("t0/x"));
  EXPECT_EQ(this->Timeline(0), m->FindTimeline("t0"));
  // More names than the mixer remembers: every answer is still right.
  for (int round = 0; round < 2; round++) {
    for (int i = 0; i < 40; i++) {
      const std::string n = "x" + std::to_string(i);
      if (0 == round && 0 == i % 2) this->New<TestTimeline>("ztesttimeline", ("/usr/m/" + n).c_str());
      zAnimTimeline* found = m->FindTimeline(n.c_str());
      EXPECT_EQ(0 == i % 2, nullptr != found) << n;
    }
  }
  other->Release();
  m->Release();
}

TEST_F(AnimMixerTest, TimelineListCommands) {
  zAnimMixer* m = this->TestMixer(1, 0, 0);
  // The list accepts a repeated name, so there are three entries; ta is attached to an entry named
  // a.
  this->Tcl("/usr/m.addtimeline a\n/usr/m.addtimeline a\n/usr/m.addtimeline b\n/usr/m.settimevariable a ta");
  EXPECT_EQ(3, m->GetNumTimelines());
  // remtimeline removes one entry: the first a, with its time variable, per the comment below.
  this->Tcl("/usr/m.remtimeline a");
  EXPECT_EQ(2, m->GetNumTimelines());
  // Unknown names change nothing, and settimevariable for a missing entry doesn't create the
  // variable tn.
  this->Tcl("/usr/m.remtimeline nothing\n/usr/m.settimevariable nothing tn");
  EXPECT_EQ(2, m->GetNumTimelines());
  EXPECT_EQ(zVariable::InvalidHandle, this->vs->FindVariableHandleByName("tn")) << "no entry, no variable";
  // The first "a" with its time variable went; the second "a" has none.
  TestTimeline* a = this->New<TestTimeline>("ztesttimeline", "/usr/m/a");
  TestTimeline* b = this->New<TestTimeline>("ztesttimeline", "/usr/m/b");
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  std::string second;
  const std::string first = this->SaveReloadSave(m, second);
  EXPECT_EQ(std::string::npos, first.find("settimevariable")) << first;
  EXPECT_NE(std::string::npos, first.find(".addtimeline \"a\"")) << first;
  EXPECT_EQ(first, second);
  EXPECT_NE(std::string::npos, first.find(".beginjoints 1"));
}

TEST_F(AnimMixerTest, MixerWithoutJointsSavesNoSkeleton) {
  zAnimMixer* m = this->New<zAnimMixer>("zanimmixer", "/usr/empty");
  m->AddTimeline("missing");
  std::string second;
  const std::string first = this->SaveReloadSave(m, second);
  // No joints means no beginjoints or setjoint lines, and the entry for the missing timeline is
  // dropped.
  EXPECT_EQ(std::string::npos, first.find("joints")) << first;
  EXPECT_EQ(std::string::npos, first.find("setjoint")) << first;
  EXPECT_EQ(std::string::npos, first.find("addtimeline")) << "a missing timeline is not written";
  EXPECT_EQ(first, second);
}

TEST_F(AnimMixerTest, PauseAllAndStopAllSkipMissingTimelines) {
  zAnimMixer* m = this->TestMixer(1, 2, 1);
  // ghost names no child; pauseall, stopall, addtime and process must skip it, and Tcl fails the
  // test if any command fails.
  m->AddTimeline("ghost");
  this->Timeline(0)->Play();
  this->Timeline(1)->Play();
  this->Tcl("/usr/m.pauseall");
  EXPECT_TRUE(this->Timeline(0)->IsPaused());
  EXPECT_TRUE(this->Timeline(1)->IsPaused());
  this->Tcl("/usr/m.stopall");
  EXPECT_FALSE(this->Timeline(0)->IsPlaying());
  EXPECT_FALSE(this->Timeline(1)->IsPlaying());
  this->Tcl("/usr/m.addtime 0.5\n/usr/m.process");
}

TEST_F(AnimMixerTest, AddTimeAndUpdateTime) {
  zAnimMixer* m = this->TestMixer(1, 2, 1);
  TestTimeline* a = this->Timeline(0);
  TestTimeline* b = this->Timeline(1);
  a->Play();
  b->Play();
  // With no external context, addtime advances every playing timeline.
  this->Tcl("/usr/m.addtime 0.5");
  EXPECT_NEAR(0.5f, a->GetTime(), kMixTol);
  EXPECT_NEAR(0.5f, b->GetTime(), kMixTol);

  // updatetime needs an external context, so here it only logs this error.
  this->Tcl("/usr/m.updatetime");
  EXPECT_TRUE(this->log.Has(
      "zAnimMixer::UpdateTime() - From: '/usr/m' - Error: No external context was specified, call failed.\n"));

  // ctx holds t0time = 5.0 and t0 reads that variable; b has no time variable.
  zVariableContext ctx;
  const zVariable::Handle h = this->vs->GetVariableHandleByName("t0time");
  ctx.AddVariable(zVariable(h, 5.0f));
  m->SetExternalContext(&ctx);
  m->SetTimeVariable("t0", "t0time");
  // Once a context is set, addtime is refused with this message and a stays at 0.5.
  this->Tcl("/usr/m.addtime 1");
  EXPECT_TRUE(this->log.Has(
      "zAnimMixer::AddTime() - Error: There is already an external variable context specified.  To avoid "
      "conflicts, all timelines will now take their time values from said context.  If you wish to use AddTime(), "
      "you will need to set a NULL external context to disable that feature.  Call failed.\n"));
  EXPECT_NEAR(0.5f, a->GetTime(), kMixTol);

  // updatetime sets the actual time to the variable's value and moves the playback time with it,
  // so 0.5 becomes 5.0.
  this->Tcl("/usr/m.updatetime");
  EXPECT_NEAR(5.0f, a->GetActualTime(), kMixTol);
  EXPECT_NEAR(5.0f, a->GetTime(), kMixTol);
  EXPECT_NEAR(0.5f, b->GetTime(), kMixTol) << "no time variable";
  // Backwards: the actual time jumps, the playback time stays.
  ctx.GetVariable(h)->SetFloat(3.0f);
  m->UpdateTime();
  EXPECT_NEAR(3.0f, a->GetActualTime(), kMixTol);
  EXPECT_NEAR(5.0f, a->GetTime(), kMixTol);
  ctx.GetVariable(h)->SetFloat(3.5f);
  m->UpdateTime();
  EXPECT_NEAR(3.5f, a->GetActualTime(), kMixTol);
  EXPECT_NEAR(5.5f, a->GetTime(), kMixTol);
  // A variable of another type is not used.
  ctx.Clear();
  ctx.AddVariable(zVariable(h, 9));
  m->UpdateTime();
  EXPECT_NEAR(5.5f, a->GetTime(), kMixTol);
  // A stopped timeline jumps.
  ctx.Clear();
  ctx.AddVariable(zVariable(h, 8.0f));
  // A stopped timeline takes the new actual time 8.0, but its playback time doesn't move.
  a->Stop();
  m->UpdateTime();
  EXPECT_NEAR(8.0f, a->GetActualTime(), kMixTol);
  EXPECT_NEAR(5.5f, a->GetTime(), kMixTol);
  // ctx is local, so the mixer's pointer to it is cleared before it goes out of scope.
  m->SetExternalContext(nullptr);
}

}  // namespace
}  // namespace mixertest
