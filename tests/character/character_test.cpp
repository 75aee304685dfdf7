// zCharacter2: switching states with the fade rule, posing the skeleton from
// the active state blended with the previous one, time going back, and copies.
#include <cmath>

#include "anim2/anim_fixture.h"
#include "character/zcharacter2.h"
#include "variable/zvariablecontext.h"

using namespace animtest;

namespace {

quaternion AxisAngle(float angle) {
  quaternion q;
  q.SetRotateAxisAngle(vector3(0, 0, 1), angle);
  return q;
}

// Handle of the variable each state's clip takes its weight from; SetUp gives it weight 1 in ctx,
// so a context without it leaves the clips weightless.
const zVariable::Handle kWeight = 7;

// One Clamp group of 3 keys, 1 s apart, 6 curves: curves 0-2 move x from 0 to 2 unrotated,
// curves 3-5 move x from 10 to 12 turned by 1 rad about z.
AnimData TwoMoves() {
  AnimData d;
  GroupData g;
  g.numKeys = 3;
  g.stride = 6;
  g.keyTime = 1.0f;
  g.loop = zAnimation::Group::Clamp;
  // Each pass adds a translate, rotate and scale curve whose first key indexes 3c to 3c + 2, so
  // one row of six keys feeds both moves.
  for (int c = 0; c < 2; c++) {
    g.curves.push_back({zAnimation::Curve::Linear, 3 * c, 0, 0, 0, 0});
    g.curves.push_back({zAnimation::Curve::Quat, 3 * c + 1, 0, 0, 0, 0});
    g.curves.push_back({zAnimation::Curve::Linear, 3 * c + 2, 0, 0, 0, 0});
  }
  d.groups.push_back(g);
  const quaternion turned = AxisAngle(1.0f);
  // Keys are pushed in curve order per key index: the first move's x = k, the identity rotation
  // and unit scale, then the second move's x = 10 + k, the 1 rad turn and unit scale.
  for (int k = 0; k < 3; k++) {
    d.keys.push_back({float(k), 0, 0, 0});
    d.keys.push_back({0, 0, 0, 1});
    d.keys.push_back({1, 1, 1, 0});
    d.keys.push_back({10.0f + k, 0, 0, 0});
    d.keys.push_back({turned.x, turned.y, turned.z, turned.w});
    d.keys.push_back({1, 1, 1, 0});
  }
  return d;
}

// The clip covers three curves from firstCurve, so 0 selects the unrotated move and 3 the turned
// one.
zAnimState MakeState(const char* name, int firstCurve, float fadeIn) {
  zAnimState s;
  s.SetName(name);
  s.SetFadeInTime(fadeIn);
  s.AddClip(zAnimClip(firstCurve, 3, kWeight));
  return s;
}

class CharacterTest : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    this->anim = this->LoadAnim(this->Write("moves.zanim2", Zanim2Text(TwoMoves())));
    // A and C share the first move and B and D the second; their fade-in times differ, so the fade
    // rule can be tested apart from the pose.
    this->states.AddState(MakeState("A", 0, 0.0f));   // 0
    this->states.AddState(MakeState("B", 3, 0.5f));   // 1
    this->states.AddState(MakeState("C", 0, 0.5f));   // 2
    this->states.AddState(MakeState("D", 3, 0.0f));   // 3
    this->ctx.AddVariable(zVariable(kWeight, 1.0f));
    // A single root joint with the identity pose, so its translate is the sampled x itself.
    this->character.GetSkeleton().BeginJoints(1);
    this->character.GetSkeleton().SetJoint(0, -1, vector3(), quaternion(), vector3(1, 1, 1), "root");
    this->character.SetAnimation(this->anim);
    this->character.SetAnimStateArray(&this->states);
  }
  void TearDown() override {
    if (this->anim) this->anim->Release();
    AnimTest::TearDown();
  }
  const zCharJoint& Joint() { return this->character.GetSkeleton().GetJointAt(0); }

  zAnimation* anim = nullptr;
  zAnimStateArray states;
  zVariableContext ctx;
  zCharacter2 character;
};

TEST_F(CharacterTest, StateSwitchFollowsTheFadeRule) {
  zCharacter2& c = this->character;
  EXPECT_EQ(-1, c.GetActiveState());
  c.SetActiveState(3, 9.0f, 0.0f);  // D, no fade-in
  EXPECT_FALSE(c.GetPrevStateInfo().IsValid());
  c.SetActiveState(2, 10.0f, 0.0f);  // C (fade-in 0.5) since 10.0; D's fade-in was over
  EXPECT_EQ(3, c.GetPrevStateInfo().stateIndex);
  c.SetActiveState(1, 10.2f, 0.0f);  // B at 10.2: C still fading in, so it is dropped
  EXPECT_EQ(3, c.GetPrevStateInfo().stateIndex);
  EXPECT_EQ(1, c.GetActiveState());
  EXPECT_EQ(10.2f, c.GetActiveStateInfo().startTime);
  c.SetActiveState(0, 11.0f, 0.25f);  // A at 11.0: B's fade-in (0.5 < 0.8) is over
  EXPECT_EQ(1, c.GetPrevStateInfo().stateIndex);
  EXPECT_EQ(10.2f, c.GetPrevStateInfo().startTime);
  EXPECT_EQ(0, c.GetActiveState());
  EXPECT_EQ(11.0f, c.GetActiveStateInfo().startTime);
  EXPECT_EQ(0.25f, c.GetActiveStateInfo().offset);
  // Exactly at the end of a fade-in counts as still fading in.
  c.SetActiveState(1, 12.0f, 0.0f);
  // B started at 12.0 with fade-in 0.5, so 0.5 has passed at 12.5: B is dropped and A stays the
  // previous state.
  c.SetActiveState(2, 12.5f, 0.0f);
  EXPECT_EQ(0, c.GetPrevStateInfo().stateIndex);
  EXPECT_EQ(2, c.FindStateIndex("C"));
  EXPECT_EQ(-1, c.FindStateIndex("E"));
  // Three keys at a key time of 1 s give the expected 3 s.
  EXPECT_NEAR(3.0f, c.GetStateDuration(1), 1e-6f);
  EXPECT_EQ(0.5f, c.GetStateFadeInTime(2));
  EXPECT_FALSE(c.IsValidStateIndex(4));
  EXPECT_FALSE(c.IsValidStateIndex(-1));
}

TEST_F(CharacterTest, FadeBlendsThePreviousState) {
  zCharacter2& c = this->character;
  c.SetActiveState(0, 9.0f, 0.0f);   // A: x = t
  c.SetActiveState(1, 10.0f, 0.0f);  // B: x = 10 + t, turned; fade-in 0.5
  c.EvaluateSkeleton(10.25f, &this->ctx);
  // A at 1.25 (x 1.25), B at 0.25 (x 10.25), fade 0.5.
  EXPECT_NEAR(5.75f, Joint().GetTranslate().x, 1e-4f);
  quaternion expected;
  expected.Slerp(quaternion(), AxisAngle(1.0f), 0.5f);
  // The absolute dot product is used because q and -q are the same rotation.
  EXPECT_NEAR(1.0f, std::fabs(expected.Dot(Joint().GetRotate())), 1e-5f);
  EXPECT_NEAR(5.75f, Joint().GetMatrix().Position().x, 1e-4f) << "the skeleton is evaluated";
  // At 10.75, 0.75 of B has passed, past its 0.5 fade-in, so B alone gives x = 10 + 0.75.
  c.EvaluateSkeleton(10.75f, &this->ctx);
  EXPECT_NEAR(10.75f, Joint().GetTranslate().x, 1e-4f) << "fade over";
}

TEST_F(CharacterTest, TimeGoingBackRestartsTheState) {
  zCharacter2& c = this->character;
  c.SetActiveState(3, 10.0f, 0.5f);  // D, no fade-in, offset 0.5
  // Evaluating at 9.0, before the 10.0 start, moves the start back to 9.0, so the pose is sampled
  // at the 0.5 offset: x = 10 + 0.5.
  c.EvaluateSkeleton(9.0f, &this->ctx);
  EXPECT_EQ(9.0f, c.GetActiveStateInfo().startTime);
  EXPECT_NEAR(10.5f, Joint().GetTranslate().x, 1e-4f) << "posed at offset + 0";
  c.EvaluateSkeleton(9.25f, &this->ctx);
  EXPECT_NEAR(10.75f, Joint().GetTranslate().x, 1e-4f);
}

TEST_F(CharacterTest, NoFadeInNeverSamplesThePrevious) {
  zCharacter2& c = this->character;
  c.SetActiveState(1, 9.0f, 0.0f);   // B
  c.SetActiveState(0, 10.0f, 0.0f);  // A, fade-in 0
  EXPECT_EQ(1, c.GetPrevStateInfo().stateIndex);
  // With fade-in 0 only A is sampled, so x = 0.1 and the rotation stays identity although B is the
  // previous state.
  c.EvaluateSkeleton(10.1f, &this->ctx);
  EXPECT_NEAR(0.1f, Joint().GetTranslate().x, 1e-4f);
  EXPECT_NEAR(1.0f, std::fabs(quaternion().Dot(Joint().GetRotate())), 1e-6f);
}

TEST_F(CharacterTest, WeightlessStateKeepsThePose) {
  zCharacter2& c = this->character;
  c.SetActiveState(3, 0.0f, 0.0f);
  c.EvaluateSkeleton(1.0f, &this->ctx);
  EXPECT_NEAR(11.0f, Joint().GetTranslate().x, 1e-4f);
  zVariableContext empty;
  // The empty context has no kWeight, so the state adds no weight and the joint keeps x = 11
  // rather than moving to 12 at 2.0.
  c.EvaluateSkeleton(2.0f, &empty);
  EXPECT_NEAR(11.0f, Joint().GetTranslate().x, 1e-4f);
  EXPECT_NEAR(11.0f, Joint().GetMatrix().Position().x, 1e-4f);
}

TEST_F(CharacterTest, CopiesShareStatesAndOwnTheirSkeleton) {
  this->character.SetActiveState(3, 0.0f, 0.0f);
  this->character.SetFrameId(42);
  zCharacter2* copy = new zCharacter2(this->character);
  EXPECT_EQ(0, copy->GetRefCount());
  EXPECT_EQ(3, copy->GetActiveState());
  EXPECT_EQ(42, copy->GetFrameId());
  EXPECT_EQ(this->anim, copy->GetAnimation());
  EXPECT_EQ(&this->states, copy->GetAnimStateArray());
  // D at 2.0 s gives x = 10 + 2 on the copy's own joint.
  copy->EvaluateSkeleton(2.0f, &this->ctx);
  EXPECT_NEAR(12.0f, copy->GetSkeleton().GetJointAt(0).GetTranslate().x, 1e-4f);
  // The original was never evaluated, so its translate is still the zero it was set with in SetUp.
  EXPECT_EQ(0.0f, Joint().GetTranslate().x) << "the original's joints are its own";
  copy->Release();
  // The original still poses from the shared animation.
  this->character.EvaluateSkeleton(1.0f, &this->ctx);
  // D at 1.0 s gives x = 10 + 1.
  EXPECT_NEAR(11.0f, Joint().GetTranslate().x, 1e-4f);
}

}  // namespace
