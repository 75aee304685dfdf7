// zAnimState: clip weights from variables, normalised blending of
// translations, running slerp of rotations, refused states and copies.
#include <cmath>
#include <vector>

#include "anim2/zanimstate.h"
#include "anim_fixture.h"
#include "variable/zvariablecontext.h"

using namespace animtest;

namespace {

// Returns a quaternion for a rotation about +z by `angle`. It is used both to write the key data
// and to check the sampled rotations.
quaternion AxisAngle(float angle) {
  quaternion q;
  q.SetRotateAxisAngle(vector3(0, 0, 1), angle);
  return q;
}

// One group of `clips` x 3 curves (translation Linear, rotation Quat, scale Linear), two equal keys.
// Clip c: translation t[c], rotation about z by angles[c], scale (1, 1, 1).
AnimData ClipAnim(const std::vector<vector3>& t, const std::vector<float>& angles) {
  AnimData d;
  GroupData g;
  // The clip count comes from `t` alone, so `angles` must hold at least as many entries, since it
  // is indexed by the same `c`.
  const int clips = int(t.size());
  g.numKeys = 2;
  // Each key row holds one vector4 per curve, so a key holds three entries per clip; clip c's
  // curves point at row offsets 3c (translation), 3c+1 (rotation) and 3c+2 (scale).
  g.stride = 3 * clips;
  g.keyTime = 0.5f;
  for (int c = 0; c < clips; c++) {
    g.curves.push_back({zAnimation::Curve::Linear, 3 * c, 0, 0, 0, 0});
    g.curves.push_back({zAnimation::Curve::Quat, 3 * c + 1, 0, 0, 0, 0});
    g.curves.push_back({zAnimation::Curve::Linear, 3 * c + 2, 0, 0, 0, 0});
  }
  d.groups.push_back(g);
  // Rows are written key by key, all clips for key 0 and then all clips for key 1. The two keys
  // are identical, so any sample time inside the span gives the same values.
  for (int k = 0; k < 2; k++) {
    for (int c = 0; c < clips; c++) {
      const quaternion q = AxisAngle(angles[size_t(c)]);
      d.keys.push_back({t[size_t(c)].x, t[size_t(c)].y, t[size_t(c)].z, 0});
      d.keys.push_back({q.x, q.y, q.z, q.w});
      d.keys.push_back({1, 1, 1, 0});
    }
  }
  return d;
}

class AnimStateTest : public AnimTest {
 protected:
  // Writes the data as zanim2 text to a fixture file and loads it; each test releases the returned
  // animation itself.
  zAnimation* Anim(const std::vector<vector3>& t, const std::vector<float>& angles) {
    return this->LoadAnim(this->Write("clips.zanim2", Zanim2Text(ClipAnim(t, angles))));
  }
  // A state whose clip c reads variable handle 100 + c.
  static zAnimState State(int clips) {
    zAnimState s;
    // The arguments are first curve index, curve count and weight variable handle, so clip c
    // covers curves 3c to 3c+2 and every clip has three curves.
    for (int c = 0; c < clips; c++) s.AddClip(zAnimClip(3 * c, 3, 100 + c));
    return s;
  }
  // `keys` receives the sampled output and `scratch` is working space. Both hold 8 entries,
  // matching the capacity passed to Sample, and one three-curve state fills entries 0 to 2.
  vector4 keys[8];
  vector4 scratch[8];
};

struct WeightCase {
  const char* name;
  std::vector<float> weights;  // the variables; NAN: the variable is absent
  bool written;
  float x;                     // blended translation x (clip c translates by 10^c)
  float angle;                 // blended rotation about z
  float scale;                 // blended scale x (every clip scales by 1)
};

TEST_F(AnimStateTest, BlendTable) {
  // Translations 1, 10 and 100 let the blended x reveal each normalised weight. For example, three
  // equal weights give (1 + 10 + 100) / 3 = 37.
  zAnimation* anim = this->Anim({vector3(1, 0, 0), vector3(10, 0, 0), vector3(100, 0, 0)}, {0.0f, 0.6f, 0.9f});
  // Rotations blend by running slerp. With equal weights, angle 0 slerps toward 0.6 at 1/2, giving
  // 0.3, then toward 0.9 at 1/3, giving 0.5. Weights 1 and -0.5 sum to 0.5 and normalise to 2 and
  // -1; the negative clip is skipped, so x and scale are both 2. No weight, or a negative sum,
  // refuses the sample.
  const std::vector<WeightCase> cases = {
      {"weights 1 and 3", {1.0f, 3.0f, NAN}, true, 0.25f * 1 + 0.75f * 10, 0.75f * 0.6f, 1.0f},
      {"three equal", {1.0f, 1.0f, 1.0f}, true, 37.0f, 0.5f, 1.0f},
      {"1 and -0.5: doubled first, second skipped", {1.0f, -0.5f, NAN}, true, 2.0f, 0.0f, 2.0f},
      {"only one clip weighs", {NAN, 2.0f, 0.0f}, true, 10.0f, 0.6f, 1.0f},
      {"nothing weighs", {NAN, NAN, NAN}, false, -9.0f, 0.0f, -9.0f},
      {"sum below zero", {1.0f, -2.0f, NAN}, false, -9.0f, 0.0f, -9.0f},
  };
  for (const WeightCase& c : cases) {
    SCOPED_TRACE(c.name);
    zAnimState state = State(3);
    zVariableContext ctx;
    for (int i = 0; i < 3; i++) {
      // An absent weight (NAN) adds no variable; handle 100 + i matches clip i from State.
      if (!std::isnan(c.weights[size_t(i)])) ctx.AddVariable(zVariable(100 + i, c.weights[size_t(i)]));
    }
    // The -9 fill lets a refused sample be seen to leave the output untouched.
    for (vector4& k : this->keys) k = vector4(-9, -9, -9, -9);
    EXPECT_EQ(c.written, state.Sample(0.2f, anim, &ctx, this->keys, this->scratch, 8));
    EXPECT_NEAR(c.x, this->keys[0].x, 1e-4f);
    if (c.written) {
      quaternion q(this->keys[1].x, this->keys[1].y, this->keys[1].z, this->keys[1].w);
      // The sign is ignored because q and -q are the same rotation; |dot| near 1 accepts either.
      q.Normalize();
      EXPECT_NEAR(1.0f, std::fabs(q.Dot(AxisAngle(c.angle))), 1e-5f);
      EXPECT_NEAR(c.scale, this->keys[2].x, 1e-5f) << "scales are weighted sums";
    }
    for (int i = 0; i < 3; i++) {
      // A clip keeps its raw variable value rather than the normalised one, and keeps it even when
      // the sample is refused; 0 means the variable is absent.
      const float expected = std::isnan(c.weights[size_t(i)]) ? 0.0f : c.weights[size_t(i)];
      EXPECT_EQ(expected, state.GetClipAt(i).GetWeight()) << "clip " << i;
    }
  }
  anim->Release();
}

TEST_F(AnimStateTest, WeightsOneAndThreeSlerpAtThreeQuarters) {
  // With weights 1 and 3, translation is 0.75 · (4, 8) = (3, 6). With only two clips, the running
  // slerp must equal one slerp from 0.2 to 1.4 at 0.75, so each component is compared directly.
  zAnimation* anim = this->Anim({vector3(0, 0, 0), vector3(4, 8, 0)}, {0.2f, 1.4f});
  zAnimState state = State(2);
  zVariableContext ctx;
  ctx.AddVariable(zVariable(100, 1.0f));
  ctx.AddVariable(zVariable(101, 3.0f));
  ASSERT_TRUE(state.Sample(0.0f, anim, &ctx, this->keys, this->scratch, 8));
  EXPECT_NEAR(3.0f, this->keys[0].x, 1e-5f);
  EXPECT_NEAR(6.0f, this->keys[0].y, 1e-5f);
  quaternion expected;
  expected.Slerp(AxisAngle(0.2f), AxisAngle(1.4f), 0.75f);
  EXPECT_NEAR(expected.x, this->keys[1].x, 1e-5f);
  EXPECT_NEAR(expected.y, this->keys[1].y, 1e-5f);
  EXPECT_NEAR(expected.z, this->keys[1].z, 1e-5f);
  EXPECT_NEAR(expected.w, this->keys[1].w, 1e-5f);
  anim->Release();
}

TEST_F(AnimStateTest, StatesThatDoNotFitAreRefused) {
  zAnimation* anim = this->Anim({vector3(1, 0, 0)}, {0.0f});
  zVariableContext ctx;
  ctx.AddVariable(zVariable(100, 1.0f));
  zAnimState empty;
  EXPECT_FALSE(empty.Sample(0.0f, anim, &ctx, this->keys, this->scratch, 8));
  zAnimState one = State(1);
  // The clip has three curves, so a capacity of 2 cannot hold the output.
  EXPECT_FALSE(one.Sample(0.0f, anim, &ctx, this->keys, this->scratch, 2)) << "key array too small";
  zAnimState beyond;
  // Curves 1 to 3 are needed, but the single clip group has only curves 0 to 2.
  beyond.AddClip(zAnimClip(1, 3, 100));
  EXPECT_FALSE(beyond.Sample(0.0f, anim, &ctx, this->keys, this->scratch, 8)) << "curves beyond the group";
  // The animation has one group, so index 4 does not exist.
  one.SetAnimGroupIndex(4);
  EXPECT_FALSE(one.Sample(0.0f, anim, &ctx, this->keys, this->scratch, 8)) << "no such group";
  // A weight variable of another type weighs nothing.
  zVariableContext ints;
  // This variable is built from an int. The float variable with the same handle in `ctx` succeeds
  // below, so the failure comes only from the type.
  ints.AddVariable(zVariable(100, 1));
  zAnimState ok = State(1);
  EXPECT_FALSE(ok.Sample(0.0f, anim, &ints, this->keys, this->scratch, 8));
  EXPECT_TRUE(ok.Sample(0.0f, anim, &ctx, this->keys, this->scratch, 8));
  anim->Release();
}

TEST_F(AnimStateTest, CopiesCarryEventTracksAndLookupFindsNames) {
  zAnimState s = State(2);
  s.SetName("walk");
  s.SetFadeInTime(0.3f);
  s.SetAnimGroupIndex(1);
  zAnimEventTrack track;
  track.name = "footstep";
  zAnimEvent e;
  e.time = 0.25f;
  e.translation = vector3(1, 2, 3);
  track.events.push_back(e);
  s.GetClipAt(1).GetEventTracks().push_back(track);
  zAnimState copy;
  // Copy-assignment into an existing state must carry the name, fade-in, group index and clips,
  // including their event tracks.
  copy = s;
  EXPECT_STREQ("walk", copy.GetName().Get());
  EXPECT_EQ(0.3f, copy.GetFadeInTime());
  EXPECT_EQ(1, copy.GetAnimGroupIndex());
  ASSERT_EQ(1u, copy.GetClipAt(1).GetEventTracks().size());
  EXPECT_STREQ("footstep", copy.GetClipAt(1).GetEventTracks()[0].name.Get());
  EXPECT_EQ(2.0f, copy.GetClipAt(1).GetEventTracks()[0].events[0].translation.y);
  // The event's scale is never set, so a z of 1 shows that events default to unit scale.
  EXPECT_EQ(1.0f, copy.GetClipAt(1).GetEventTracks()[0].events[0].scale.z);
  zAnimStateArray states;
  zAnimState idle;
  idle.SetName("idle");
  states.AddState(idle);
  states.AddState(s);
  states.AddState(idle);
  // `idle` is added twice, and lookup returns the first match.
  EXPECT_EQ(0, states.FindStateIndex("idle"));
  EXPECT_EQ(1, states.FindStateIndex("walk"));
  // Lookup is case-sensitive, and a null name yields -1.
  EXPECT_EQ(-1, states.FindStateIndex("Walk"));
  EXPECT_EQ(-1, states.FindStateIndex(nullptr));
}

TEST_F(AnimStateTest, ClipDefaultsAndAssertions) {
  const zAnimClip c;
  EXPECT_EQ(0, c.GetNumCurves());
  EXPECT_EQ(0, c.GetFirstCurveIndex());
  EXPECT_EQ(0.0f, c.GetWeight());
  // A default clip has no weight channel, shown as handle -1.
  EXPECT_EQ(-1, c.GetWeightChannelHandle());
  // The death-test patterns are regexes matched against the assertion text, which is why brackets
  // and parentheses are escaped.
  EXPECT_DEATH(zAnimClip(0, 3, zVariable::InvalidHandle), "weightChnHandle != zVariable::InvalidHandle");
  zAnimState s = State(1);
  // Every clip added after the first must have the first clip's curve count; this one has 6
  // against 3.
  EXPECT_DEATH(s.AddClip(zAnimClip(3, 6, 101)), "this->clipArray\\[0\\].GetNumCurves\\(\\) == clip.GetNumCurves\\(\\)");
}

}  // namespace
