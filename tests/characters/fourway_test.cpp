// The four-way timeline: turning towards the movement variable, choosing and
// blending the pair of animations, the script commands, and sampling kept
// within each animation's curves and within 100 bones.
#include <cmath>
#include <string>
#include <vector>

#include "char_fixture.h"
#include "entity/j4wayanimtimeline.h"
#include "variable/zvariablecontext.h"
#include "variable/zvariableserver.h"

namespace chartest {
namespace {

// Every key buffer is filled with this sentinel, so any entry the timeline leaves untouched can be
// detected.
const vector4 kUnset(-7, -7, -7, -7);

class FourWayTest : public CharFixture {
 protected:
  // The timeline is created as a child of /usr/mixer, so the Tcl commands reach it through
  // /usr/mixer/walk4. The mixer reads variables from ctx, which is where SetMove puts the
  // "moveDir" value.
  void SetUp() override {
    CharFixture::SetUp();
    this->mixer = dynamic_cast<zAnimMixer*>(this->ks->New("zanimmixer", "/usr/mixer"));
    ASSERT_NE(nullptr, this->mixer);
    this->mixer->SetExternalContext(&this->ctx);
    this->tl = dynamic_cast<j4WayAnimTimeline*>(this->ks->New("j4wayanimtimeline", "/usr/mixer/walk4"));
    ASSERT_NE(nullptr, this->tl);
    this->moveHandle = this->vs->GetVariableHandleByName("moveDir");
  }
  // SetMove updates the variable if the context already holds it, and adds it the first time. The
  // timeline sees the value only once SetMovementVar("moveDir") names it.
  void SetMove(float x, float y, float z, float w) {
    if (zVariable* v = this->ctx.GetVariable(this->moveHandle)) {
      v->SetFloat4(float4{x, y, z, w});
    } else {
      zVariable var(this->moveHandle, float4{x, y, z, w});
      this->ctx.AddVariable(var);
    }
  }
  // The four directions as 1-bone constant animations: translations 1, 2, 3, 4 (x), turns about y.
  void SetFour() {
    ASSERT_TRUE(this->tl->SetBackAnim(this->Write("b.zanim2", SimpleAnim(1, 1.0f)).c_str()));
    ASSERT_TRUE(this->tl->SetForwardAnim(this->Write("f.zanim2", SimpleAnim(1, 2.0f)).c_str()));
    ASSERT_TRUE(this->tl->SetLeftAnim(this->Write("l.zanim2", SimpleAnim(1, 3.0f)).c_str()));
    ASSERT_TRUE(this->tl->SetRightAnim(this->Write("r.zanim2", SimpleAnim(1, 4.0f)).c_str()));
  }
  // Each bone takes three keys: translation, rotation and scale. So the default of 300 keys covers
  // 100 bones.
  std::vector<vector4> SampleKeys(int n = 300) {
    std::vector<vector4> keys(size_t(n), kUnset);
    this->tl->Sample(keys.data(), n);
    return keys;
  }

  zVariableContext ctx;
  zAnimMixer* mixer = nullptr;
  j4WayAnimTimeline* tl = nullptr;
  zVariable::Handle moveHandle = zVariable::InvalidHandle;
};

// Each component is compared on its own within 1e-4.
void ExpectKey(const vector4& expected, const vector4& actual, const char* what) {
  EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
  EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
  EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
  EXPECT_NEAR(expected.w, actual.w, 1e-4f) << what;
}

// The quaternion is repacked as a vector4 so it can be compared with a rotation key.
vector4 Q(const quaternion& q) { return vector4(q.x, q.y, q.z, q.w); }

// An unset animation reads back as "0" and an unset movement variable as ":null:". The delta speed
// starts at 1.0.
TEST_F(FourWayTest, NewTimelineHasNoAnimationsAndDefaultSettings) {
  EXPECT_EQ("0", this->Tcl("/usr/mixer/walk4.getrightanim"));
  EXPECT_EQ("0", this->Tcl("/usr/mixer/walk4.getforwardanim"));
  EXPECT_EQ("1.0", this->Tcl("/usr/mixer/walk4.getdeltaspeed x"));
  EXPECT_EQ(":null:", this->Tcl("/usr/mixer/walk4.getmovementvar x"));
  EXPECT_EQ(0.0f, this->tl->GetCurDirection().x);
  EXPECT_EQ(0.0f, this->tl->GetCurDirection().z);
  this->Tcl("/usr/mixer/walk4.setmovementvar moveDir\n/usr/mixer/walk4.setdeltaspeed 2.5");
  EXPECT_EQ("moveDir", this->Tcl("/usr/mixer/walk4.getmovementvar x"));
  EXPECT_FLOAT_EQ(2.5f, this->tl->GetDeltaSpeed());
  const std::string right = this->Write("r.zanim2", SimpleAnim(2, 4.0f, 1.5f));
  this->Tcl("/usr/mixer/walk4.setrightanim " + right);
  EXPECT_EQ(right, this->Tcl("/usr/mixer/walk4.getrightanim"));
  EXPECT_NEAR(1.5f, this->tl->GetAnimLength(), 1e-5f) << "the animation set last gives the length";
  EXPECT_EQ(2u, this->tl->GetNumBones());
}

TEST_F(FourWayTest, RefusedInputIsLoggedAndChangesNothing) {
  // A negative delta speed is refused and leaves the old value of 1.0 in place.
  this->Tcl("/usr/mixer/walk4.setdeltaspeed -1");
  EXPECT_FLOAT_EQ(1.0f, this->tl->GetDeltaSpeed());
  EXPECT_NE(std::string::npos, this->log.text.find("setdeltaspeed: -1 refused"));
  EXPECT_FALSE(this->tl->SetLeftAnim((this->dir + "/missing.zanim2").c_str()));
  EXPECT_NE(std::string::npos,
            this->log.text.find("j4WayAnimTimeline::SetLeftAnim(): Error loading anim file '" + this->dir +
                                "/missing.zanim2', call failed.\n"));
  EXPECT_STREQ("0", this->tl->GetAnim(j4WayAnimTimeline::Left));
  // A failed load drops the animation that was set before.
  ASSERT_TRUE(this->tl->SetBackAnim(this->Write("b.zanim2", SimpleAnim(1, 1.0f)).c_str()));
  EXPECT_FALSE(this->tl->SetBackAnim((this->dir + "/gone.zanim2").c_str()));
  EXPECT_STREQ("0", this->tl->GetAnim(j4WayAnimTimeline::Back));
}

// With the animations as the expectations show them, base b gives translation b*(1, 2, 3), a turn
// of b/2 about y and scale (1, 1, 1).
TEST_F(FourWayTest, StraightAheadPlaysForwardAloneButNeedsLeft) {
  this->SetFour();
  this->tl->SetMovementVar("moveDir");
  // The target ignores y and is divided by |x| + |z|. So (0, 0, -2) becomes (0, -1).
  this->SetMove(0, 0, -2, 0);
  for (int i = 0; i < 20; i++) this->tl->Process(0.1f);
  EXPECT_FLOAT_EQ(0.0f, this->tl->GetCurDirection().x);
  EXPECT_FLOAT_EQ(-1.0f, this->tl->GetCurDirection().z);
  std::vector<vector4> keys = this->SampleKeys();
  ExpectKey(vector4(2, 4, 6, 0), keys[0], "forward translation alone");
  ExpectKey(Q(AxisAngle(vector3(0, 1, 0), 1.0f)), keys[1], "forward rotation alone");
  // One bone fills only keys 0 to 2, so key 3 keeps the sentinel.
  ExpectKey(kUnset, keys[3], "nothing beyond the bone");
  // Without the left animation the key array keeps what it held.
  this->tl->SetLeftAnim((this->dir + "/none.zanim2").c_str());
  this->log.text.clear();
  keys = this->SampleKeys();
  ExpectKey(kUnset, keys[0], "unchanged");
  ExpectKey(kUnset, keys[1], "unchanged");
  EXPECT_NE(std::string::npos,
            this->log.text.find("j4WayAnimTimeline::SampleBones() - Error: at present, there is no valid left anim "
                                "specified.  As such, valid data can not be sampled.  Call failed.\n"));
}

TEST_F(FourWayTest, DiagonalBackRightBlendsHalfAndHalf) {
  this->SetFour();
  this->tl->SetMovementVar("moveDir");
  // Here |x| + |z| = 2, so (1, 5, 1) gives the target (0.5, 0.5). Positive x picks right and
  // positive z picks back.
  this->SetMove(1, 5, 1, 0);
  for (int i = 0; i < 20; i++) this->tl->Process(0.1f);
  EXPECT_NEAR(0.5f, this->tl->GetCurDirection().x, 1e-6f);
  EXPECT_NEAR(0.5f, this->tl->GetCurDirection().z, 1e-6f);
  EXPECT_EQ(0.0f, this->tl->GetCurDirection().y);
  const std::vector<vector4> keys = this->SampleKeys();
  // Back (base 1) and right (base 4) half and half.
  ExpectKey(vector4(2.5f, 5.0f, 7.5f, 0.0f), keys[0], "translation");
  ExpectKey(Q(AxisAngle(vector3(0, 1, 0), 1.25f)), keys[1], "rotation halfway");
  ExpectKey(vector4(1, 1, 1, 0), keys[2], "scale");
}

TEST_F(FourWayTest, TurningRateAndDirectionTable) {
  this->SetFour();
  this->tl->SetMovementVar("moveDir");
  this->tl->SetDeltaSpeed(2.0f);
  // Target (1, 0): x moves 0.2 a frame.
  this->SetMove(1, 0, 0, 0);
  // Each axis moves by delta speed times frame time, 2 * 0.1 = 0.2, and stops at the target
  // instead of passing it.
  this->tl->Process(0.1f);
  EXPECT_NEAR(0.2f, this->tl->GetCurDirection().x, 1e-6f);
  this->tl->Process(0.1f);
  EXPECT_NEAR(0.4f, this->tl->GetCurDirection().x, 1e-6f);
  // Target (0.55, -0.45): x is 0.15 away and is reached in one frame; z moves 0.2.
  this->SetMove(0.55f, 0, -0.45f, 0);
  this->tl->Process(0.1f);
  EXPECT_NEAR(0.55f, this->tl->GetCurDirection().x, 1e-6f);
  EXPECT_NEAR(-0.2f, this->tl->GetCurDirection().z, 1e-6f);
  // The time scale multiplies the rate.
  this->tl->SetTimeScale(2.0f);
  // With a time scale of 2 the step becomes 0.4. Only 0.25 is left from -0.2, so z lands on -0.45.
  this->tl->Process(0.1f);
  EXPECT_NEAR(-0.45f, this->tl->GetCurDirection().z, 1e-6f);
  // Without the variable (or with another type) the target is (0, -1).
  this->tl->SetMovementVar("otherVar");
  this->tl->SetTimeScale(1.0f);
  // Ten steps of 0.2 are enough to bring x from 0.55 to 0 and z from -0.45 to -1.
  for (int i = 0; i < 10; i++) this->tl->Process(0.1f);
  EXPECT_NEAR(0.0f, this->tl->GetCurDirection().x, 1e-6f);
  EXPECT_NEAR(-1.0f, this->tl->GetCurDirection().z, 1e-6f);
  // A zero vector is not normalised: the target is (0, 0).
  this->tl->SetMovementVar("moveDir");
  this->SetMove(0, 0, 0, 0);
  for (int i = 0; i < 10; i++) this->tl->Process(0.1f);
  EXPECT_NEAR(0.0f, this->tl->GetCurDirection().x, 1e-6f);
  EXPECT_NEAR(0.0f, this->tl->GetCurDirection().z, 1e-6f);
  // X = 0 and Z = 0: forward and left (forward with full weight).
  std::vector<vector4> keys = this->SampleKeys();
  ExpectKey(vector4(2, 4, 6, 0), keys[0], "forward at (0, 0)");
  this->tl->SetLeftAnim((this->dir + "/none.zanim2").c_str());
  this->log.text.clear();
  keys = this->SampleKeys();
  // Since x is 0, left is the side animation, so dropping it makes sampling fail again.
  EXPECT_NE(std::string::npos, this->log.text.find("no valid left anim")) << "X = 0 picks left";
}

TEST_F(FourWayTest, OneBoneBlendedAgainstHandValues) {
  // Forward: t (1, 2, 3), identity, s (1, 1, 1); left: t (5, 0, -1), 90 degrees about y, s (2, 2, 2).
  const quaternion turn = AxisAngle(vector3(0, 1, 0), 1.5707964f);
  ASSERT_TRUE(this->tl->SetForwardAnim(
      this->Write("f.zanim2", ConstantAnim({{vector3(1, 2, 3), quaternion(), vector3(1, 1, 1)}})).c_str()));
  ASSERT_TRUE(this->tl->SetLeftAnim(
      this->Write("l.zanim2", ConstantAnim({{vector3(5, 0, -1), turn, vector3(2, 2, 2)}})).c_str()));
  this->tl->SetMovementVar("moveDir");
  this->SetMove(-0.3f, 0, -0.7f, 0);  // |x| + |z| = 1: the target is (-0.3, -0.7)
  for (int i = 0; i < 20; i++) this->tl->Process(0.1f);
  ASSERT_NEAR(-0.3f, this->tl->GetCurDirection().x, 1e-6f);
  ASSERT_NEAR(-0.7f, this->tl->GetCurDirection().z, 1e-6f);
  // |Z| > |X|: wf = 0.7, ws = 0.3.
  const std::vector<vector4> keys = this->SampleKeys();
  // The weighted sum 0.7*(1, 2, 3) + 0.3*(5, 0, -1) gives (2.2, 1.4, 1.8).
  ExpectKey(vector4(0.7f * 1 + 0.3f * 5, 0.7f * 2, 0.7f * 3 - 0.3f, 0.0f), keys[0], "translation");
  ExpectKey(Q(AxisAngle(vector3(0, 1, 0), 0.3f * 1.5707964f)), keys[1], "rotation 30% of the way");
  // The scale is 0.7*1 + 0.3*2 = 1.3 on each axis.
  ExpectKey(vector4(1.3f, 1.3f, 1.3f, 0.0f), keys[2], "scale");
}

TEST_F(FourWayTest, SamplingStaysWithinEachGroupsCurves) {
  // Forward has 3 bones, left only 1: bones 1 and 2 are neither sampled from left nor blended.
  ASSERT_TRUE(this->tl->SetForwardAnim(this->Write("f.zanim2", SimpleAnim(3, 2.0f)).c_str()));
  ASSERT_TRUE(this->tl->SetLeftAnim(this->Write("l.zanim2", SimpleAnim(1, 3.0f)).c_str()));
  // The bone count is the larger of the two animations' counts.
  EXPECT_EQ(3u, this->tl->GetNumBones());
  const std::vector<vector4> keys = this->SampleKeys();
  ExpectKey(vector4(2, 4, 6, 0), keys[0], "bone 0 blended (forward alone)");
  // Keys 3 to 8 belong to forward's bones 1 and 2, which left lacks, so they keep the sentinel.
  for (int k = 3; k < 9; k++) ExpectKey(kUnset, keys[size_t(k)], "past the left group");
  // A buffer shorter than the bones: nothing is written past it.
  std::vector<vector4> small(4, kUnset);
  // Asking for 3 keys limits the write to those 3, even though the buffer holds 4.
  this->tl->Sample(small.data(), 3);
  ExpectKey(vector4(2, 4, 6, 0), small[0], "within the buffer");
  ExpectKey(kUnset, small[3], "past the buffer");
}

TEST_F(FourWayTest, MoreThanHundredBonesAreRefused) {
  ASSERT_TRUE(this->tl->SetForwardAnim(this->Write("f.zanim2", SimpleAnim(101, 2.0f)).c_str()));
  ASSERT_TRUE(this->tl->SetLeftAnim(this->Write("l.zanim2", SimpleAnim(101, 3.0f)).c_str()));
  EXPECT_EQ(101u, this->tl->GetNumBones());
  this->log.text.clear();
  // A request for 303 keys matches 101 bones, yet nothing at all is written.
  std::vector<vector4> keys = this->SampleKeys(303);
  for (const vector4& k : keys) ExpectKey(kUnset, k, "nothing sampled");
  EXPECT_NE(std::string::npos, this->log.text.find("101 bones exceed the 100 this timeline can blend"));
  // Back to 100 bones (the count only shrinks through 0): sampled again, within 300 keys.
  this->tl->SetNumBones(0);
  ASSERT_TRUE(this->tl->SetForwardAnim(this->Write("f100.zanim2", SimpleAnim(100, 2.0f)).c_str()));
  EXPECT_EQ(100u, this->tl->GetNumBones());
  keys = this->SampleKeys(303);
  // Key 297 is bone 99's translation, whose x is offset by the bone index.
  ExpectKey(vector4(2 + 99, 4, 6, 0), keys[297], "last bone");
  // Only 300 keys are written even though the buffer holds 303.
  ExpectKey(kUnset, keys[300], "past 300 keys");
}

TEST_F(FourWayTest, BlendsThroughTheMixer) {
  this->SetFour();
  // One root joint is enough for a one-bone animation. The timeline must be added to the mixer and
  // playing before mixer->Process blends it.
  this->mixer->BeginJoints(1);
  this->mixer->SetJoint(0, -1, vector3(0, 0, 0), quaternion(), vector3(1, 1, 1), "root");
  this->mixer->AddTimeline("walk4");
  this->tl->SetMovementVar("moveDir");
  this->tl->SetLoop(true, 0);
  this->tl->Play();
  this->SetMove(1, 0, 0, 0);
  // At delta speed 1 the direction moves 0.1 a frame, so x reaches 1 within 10 of the 20 frames.
  for (int i = 0; i < 20; i++) this->tl->Process(0.1f);
  this->mixer->Process();
  // Right alone (x = 1): translation (4, 8, 12).
  const vector3 t = this->mixer->GetSkeleton().GetJointAt(0).GetTranslate();
  EXPECT_NEAR(4.0f, t.x, 1e-4f);
  EXPECT_NEAR(8.0f, t.y, 1e-4f);
  EXPECT_NEAR(12.0f, t.z, 1e-4f);
}

}  // namespace
}  // namespace chartest
