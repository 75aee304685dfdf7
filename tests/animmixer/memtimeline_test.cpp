// zMemoryAnimTimeline: length and bone count from the animation group, shared
// resources, sampling of enabled bones within the group and the buffer, load
// failures, group selection and persistence.
#include <string>
#include <vector>

#include "anim2/anim_fixture.h"
#include "animmixer/zanimmixer.h"
#include "animmixer/zmemoryanimtimeline.h"
#include "mixer_fixture.h"

namespace mixertest {
namespace {

// One group of `curves` linear curves over `keys` keys of `keyTime` s; curve c, key k = (c, k, 0, 1).
animtest::AnimData Grid(int curves, int keys, float keyTime, int groups = 1) {
  // In curve c, key k = (c, k, 0, 1), so a sampled x names the curve and y the key position. Every
  // group starts at key 0, so all groups read the same rows.
  animtest::AnimData d;
  for (int gi = 0; gi < groups; gi++) {
    animtest::GroupData g;
    g.numKeys = keys;
    g.stride = curves;
    g.keyTime = keyTime;
    g.startKey = 0;
    for (int c = 0; c < curves; c++) g.curves.push_back({zAnimation::Curve::Linear, c, 0, 0, 0, 0});
    d.groups.push_back(g);
  }
  for (int k = 0; k < keys; k++) {
    for (int c = 0; c < curves; c++) d.keys.push_back({float(c), float(k), 0.0f, 1.0f});
  }
  return d;
}

class MemTimelineTest : public MixerTest {
 protected:
  zMemoryAnimTimeline* NewTimeline(const char* path = "/usr/tl") {
    // EXPECT_NE records a failure but still returns the pointer, so callers can dereference null.
    zMemoryAnimTimeline* tl = this->New<zMemoryAnimTimeline>("zmemoryanimtimeline", path);
    EXPECT_NE(nullptr, tl);
    return tl;
  }
  std::string WriteAnim(const char* name, const animtest::AnimData& d) {
    return this->Write(name, animtest::Zanim2Text(d));
  }
};

TEST_F(MemTimelineTest, LengthAndBonesFollowTheGroup) {
  const std::string big = this->WriteAnim("big.zanim2", Grid(60, 30, 0.1f));
  const std::string small = this->WriteAnim("small.zanim2", Grid(30, 10, 0.5f));
  zMemoryAnimTimeline* tl = this->NewTimeline();
  // Before any animation, the name reads "0" both directly and through the script command.
  EXPECT_STREQ("0", tl->GetAnim());
  EXPECT_EQ("0", this->Tcl("/usr/tl.getanim"));
  ASSERT_TRUE(tl->SetAnim(big.c_str()));
  // Length is keys times key time, 30 × 0.1 = 3 s. The bone count is curves / 3, 60 / 3 = 20.
  EXPECT_NEAR(3.0f, tl->GetAnimLength(), 1e-5f);
  EXPECT_EQ(20u, tl->GetNumBones());
  EXPECT_STREQ(big.c_str(), tl->GetAnim());
  ASSERT_TRUE(tl->SetAnim(small.c_str()));
  // 10 keys × 0.5 s = 5 s, but the 30 curves would make only 10 bones.
  EXPECT_NEAR(5.0f, tl->GetAnimLength(), 1e-5f);
  EXPECT_EQ(20u, tl->GetNumBones()) << "the bone count never shrinks";
  // Sampling stays within the group's 30 curves although 20 bones (60 keys) are enabled.
  std::vector<vector4> keys(60, vector4(-7, -7, -7, -7));
  tl->Sample(keys.data(), 60);
  // Sampling writes curves 0 to 29, each with x equal to its curve index; entries 30 to 59 keep
  // the fill.
  EXPECT_EQ(29.0f, keys[29].x);
  EXPECT_EQ(-7.0f, keys[30].x);
  EXPECT_EQ(-7.0f, keys[59].x);
  tl->Release();
}

TEST_F(MemTimelineTest, SameFileSharesOneResource) {
  const std::string file = this->WriteAnim("a.zanim2", Grid(3, 4, 0.5f));
  zMemoryAnimTimeline* a = this->NewTimeline("/usr/a");
  zMemoryAnimTimeline* b = this->NewTimeline("/usr/b");
  ASSERT_TRUE(a->SetAnim(file.c_str()));
  zAnimation* anim = a->GetAnimation();
  ASSERT_NE(nullptr, anim);
  // The count is read as a baseline rather than as an absolute number, since the loader may also
  // hold references.
  const int before = anim->GetRefCount();
  ASSERT_TRUE(b->SetAnim(file.c_str()));
  EXPECT_EQ(anim, b->GetAnimation());
  // Loading the same path returns the same zAnimation, and each timeline adds one reference.
  EXPECT_EQ(before + 1, anim->GetRefCount());
  // Setting the same file again releases the first reference before taking the new one.
  ASSERT_TRUE(b->SetAnim(file.c_str()));
  EXPECT_EQ(before + 1, anim->GetRefCount());
  b->Release();
  EXPECT_EQ(before, anim->GetRefCount());
  a->Release();
}

TEST_F(MemTimelineTest, LoadFailureLeavesNoAnimation) {
  const std::string good = this->WriteAnim("good.zanim2", Grid(6, 4, 0.5f));
  // A group count this large makes the load fail.
  const std::string bad = this->Write("bad.zanim2", "type zanim2\nnumgroups 9999999999\n");
  zMemoryAnimTimeline* tl = this->NewTimeline();
  ASSERT_TRUE(tl->SetAnim(good.c_str()));
  EXPECT_FALSE(tl->SetAnim(bad.c_str()));
  EXPECT_TRUE(this->log.Has("zMemoryAnimTimeline::SetAnim(): Error loading anim file '" + bad + "', call failed.\n"));
  // A failed load also drops the good animation loaded before, and the name falls back to "0".
  EXPECT_EQ(nullptr, tl->GetAnimation());
  EXPECT_STREQ("0", tl->GetAnim());
  const std::string missing = this->dir + "/missing.zanim2";
  EXPECT_FALSE(tl->SetAnim(missing.c_str()));
  // Without an animation, sampling writes nothing.
  tl->SetNumBones(2);
  std::vector<vector4> keys(6, vector4(-1, -1, -1, -1));
  tl->Sample(keys.data(), 6);
  for (const vector4& k : keys) EXPECT_EQ(-1.0f, k.x);
  tl->Release();
}

TEST_F(MemTimelineTest, SamplesOnlyEnabledBones) {
  const std::string file = this->WriteAnim("a.zanim2", Grid(30, 4, 0.5f));
  zMemoryAnimTimeline* tl = this->NewTimeline();
  ASSERT_TRUE(tl->SetAnim(file.c_str()));
  ASSERT_EQ(10u, tl->GetNumBones());
  // Bone b owns entries 3b to 3b+2, so disabling bones 5 to 9 must leave entries 15 to 29
  // unwritten.
  for (unsigned int b = 5; b < 10; b++) tl->SetBoneEnabled(b, false);
  tl->Play();
  tl->Process(0.75f);
  std::vector<vector4> keys(30, vector4(-3, -3, -3, -3));
  tl->Sample(keys.data(), 30);
  for (int k = 0; k < 15; k++) {
    EXPECT_EQ(float(k), keys[size_t(k)].x) << k;
    // At 0.5 s per key, 0.75 s falls halfway between key 1 (y = 1) and key 2 (y = 2), giving y =
    // 1.5.
    EXPECT_NEAR(1.5f, keys[size_t(k)].y, 1e-5f) << "time 0.75 s is key 1.5";
  }
  for (int k = 15; k < 30; k++) EXPECT_EQ(-3.0f, keys[size_t(k)].x) << k;
  tl->Release();
}

TEST_F(MemTimelineTest, LargeGroupStaysWithinTheMixerBuffer) {
  // 120 bones: 360 curves, more than the mixer's 300 keys.
  const std::string file = this->WriteAnim("huge.zanim2", Grid(360, 2, 0.5f));
  zMemoryAnimTimeline* tl = this->NewTimeline();
  ASSERT_TRUE(tl->SetAnim(file.c_str()));
  ASSERT_EQ(120u, tl->GetNumBones());
  std::vector<vector4> keys(310, vector4(-5, -5, -5, -5));
  // The capacity of 300 caps the writes, so only curves 0 to 299 arrive and the extra entries stay
  // -5.
  tl->Sample(keys.data(), 300);
  EXPECT_EQ(299.0f, keys[299].x);
  for (size_t k = 300; k < 310; k++) EXPECT_EQ(-5.0f, keys[k].x) << k;
  // Inside a mixer of the largest skeleton.
  zAnimMixer* m = this->New<zAnimMixer>("zanimmixer", "/usr/m");
  ASSERT_TRUE(m->BeginJoints(zAnimMixer::MaxJoints));
  zMemoryAnimTimeline* child = this->NewTimeline("/usr/m/huge");
  ASSERT_TRUE(child->SetAnim(file.c_str()));
  m->AddTimeline("huge");
  child->Play();
  m->Process();
  // Joint 99 reads its translation from curve 3 · 99 = 297, which lies inside the 300 entries the
  // mixer samples.
  EXPECT_EQ(297.0f, m->GetSkeleton().GetJointAt(99).GetTranslate().x);
  tl->Release();
}

TEST_F(MemTimelineTest, GroupSelection) {
  const std::string file = this->WriteAnim("g.zanim2", Grid(6, 4, 0.5f, 2));
  zMemoryAnimTimeline* tl = this->NewTimeline();
  // Named before the animation: kept for it.
  EXPECT_TRUE(tl->SetAnimState(1));
  ASSERT_TRUE(tl->SetAnim(file.c_str()));
  EXPECT_EQ(1, tl->GetAnimState());
  // The file has groups 0 and 1, so 2 and -1 are rejected and the earlier choice stays.
  EXPECT_FALSE(tl->SetAnimState(2));
  EXPECT_FALSE(tl->SetAnimState(-1));
  EXPECT_EQ(1, tl->GetAnimState());
  this->Tcl("/usr/tl.setanimstate 0");
  EXPECT_EQ("0", this->Tcl("/usr/tl.getanimstate"));
  // Out of range through the script interface: the error is logged and group 0 stays.
  this->Tcl("/usr/tl.setanimstate 5");
  EXPECT_EQ("0", this->Tcl("/usr/tl.getanimstate"));
  EXPECT_TRUE(this->log.Has("group 5 outside the 2 groups"));
  // An animation without the selected group falls back to group 0.
  const std::string one = this->WriteAnim("one.zanim2", Grid(6, 4, 0.5f, 1));
  tl->SetAnimState(1);
  // The new file lacks group 1, so loading it resets the selection to group 0.
  ASSERT_TRUE(tl->SetAnim(one.c_str()));
  EXPECT_EQ(0, tl->GetAnimState());
  tl->Release();
}

TEST_F(MemTimelineTest, SavesAnimationGroupAndBoneFlags) {
  const std::string file = this->WriteAnim("s.zanim2", Grid(9, 4, 0.5f, 2));
  zMemoryAnimTimeline* tl = this->NewTimeline();
  ASSERT_TRUE(tl->SetAnim(file.c_str()));
  ASSERT_TRUE(tl->SetAnimState(1));
  tl->SetBoneEnabled(1, false);
  tl->SetFadeIn(2.0f);
  std::string second;
  zRoot* copyRoot = nullptr;
  // SaveReloadSave returns the first save. It fills `second` with the save of the reloaded copy
  // and hands that copy back through `copyRoot`; equal text means the reload round-trips.
  const std::string first = this->SaveReloadSave(tl, second, &copyRoot);
  EXPECT_EQ(first, second);
  const size_t base = first.find(".setidealblendweight");
  const size_t anim = first.find(".setanim \"" + file + "\"");
  const size_t state = first.find(".setanimstate 1");
  const size_t bone = first.find(".setboneenabled 1 false");
  ASSERT_NE(std::string::npos, base) << first;
  ASSERT_NE(std::string::npos, anim) << first;
  ASSERT_NE(std::string::npos, state) << first;
  ASSERT_NE(std::string::npos, bone) << first;
  // The checked order is blend weight, then animation, then group, then bone flags. On reload the
  // animation is therefore loaded, and its 9 curves give 3 bones, before group 1 and bone 1 are
  // applied.
  EXPECT_LT(base, anim);
  EXPECT_LT(anim, state);
  EXPECT_LT(state, bone);
  zMemoryAnimTimeline* copy = dynamic_cast<zMemoryAnimTimeline*>(copyRoot);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(1, copy->GetAnimState());
  EXPECT_EQ(3u, copy->GetNumBones());
  EXPECT_FALSE(copy->IsBoneEnabled(1));
  EXPECT_TRUE(copy->IsBoneEnabled(2));
  EXPECT_EQ(2.0f, copy->GetFadeIn());
  // A timeline without animation writes "0" and reads it back without complaint.
  zMemoryAnimTimeline* empty = this->NewTimeline("/usr/empty");
  const std::string before = this->log.text;
  const std::string emptyFile = this->SaveReloadSave(empty, second);
  EXPECT_NE(std::string::npos, emptyFile.find(".setanim \"0\"")) << emptyFile;
  EXPECT_EQ(emptyFile, second);
  // The search begins at the log length taken before this save, so only errors from this round
  // trip count.
  EXPECT_EQ(std::string::npos, this->log.text.find("Error", before.size())) << this->log.text;
  tl->Release();
}

}  // namespace
}  // namespace mixertest
