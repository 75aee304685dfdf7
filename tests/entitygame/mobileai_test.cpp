// The mobile AI, frame by frame with the engine's generator seeded: target
// choice, giving up, the chase, close-range decisions and combos, the guard,
// and the movement vector from the input variables.
#include <cmath>
#include <vector>

#include "entity/jentity.h"
#include "entity/jmobileaicomponent.h"
#include "entity_fixture.h"
#include "mathlib/zmath.h"

namespace {

// Compares each component within `tol`, 1e-4 by default.
void ExpectNearAi(const vector3& want, const vector3& got, float tol = 1e-4f) {
  EXPECT_NEAR(want.x, got.x, tol);
  EXPECT_NEAR(want.y, got.y, tol);
  EXPECT_NEAR(want.z, got.z, tol);
}

class MobileAITest : public EntityFixture {
 protected:
  // Every test starts with one character, "ninja", at the origin. It carries the AI component and
  // is alive and controllable; foes are added by each test.
  void SetUp() override {
    EntityFixture::SetUp();
    this->sector = this->em->NewSector("arena");
    this->ai = dynamic_cast<jMobileAIComponent*>(this->em->NewComponent("jmobileaicomponent", "fighter"));
    ASSERT_NE(nullptr, this->ai);
    this->me = NewEntity("ninja", vector3(0, 0, 0));
    ASSERT_TRUE(this->me->AddComponent("fighter"));
    this->me->SetI(H("isAlive"), 1);
    this->me->SetI(H("isControllable"), 1);
  }
  jEntity* NewEntity(const char* name, const vector3& pos) {
    return this->em->NewEntity(name, this->sector, pos, vector3(1, 1, 1));
  }
  // An opponent that is alive.
  jEntity* Foe(const char* name, const vector3& pos) {
    jEntity* f = NewEntity(name, pos);
    f->SetI(H("isAlive"), 1);
    return f;
  }
  // One AI frame of the character.
  void Frame(float dt) {
    // The component acts on an entity only while it is the target. Each frame therefore sets the
    // character, runs Process with the AI type 8 and clears the target again.
    ASSERT_TRUE(this->ai->SetTargetEntity(this->me, true));
    this->ai->Process(dt, 8);
    this->ai->SetTargetEntity(nullptr, true);
  }
  void Send(const char* name, jEntity* arg1, jEntity* sender = nullptr) {
    // The entity goes in as the message's first argument, so "EntityEnteredView" and similar
    // messages name it. The sender is what WeaponDamage and AttackWasParried read as the attacker.
    jEntityMsg msg(sender, H(name), jEntityMsg::FromPtr(arg1), 0, 0);
    this->me->HandleMsg(&msg);
  }
  // Validity, not value, is checked: a removed variable reads false, while one set to 0 reads
  // true.
  bool Has(const char* var) { return this->me->IsVarValid(H(var), 0); }
  float F(const char* var) { return this->me->GetF(H(var)); }
  jEntity* Target() { return static_cast<jEntity*>(this->me->GetZ(H("aiCurrentTarget"))); }

  jSector* sector = nullptr;
  jMobileAIComponent* ai = nullptr;
  jEntity* me = nullptr;
};

TEST_F(MobileAITest, PiratesAndRedNinjasAreIgnoredAnyOtherEntityInViewBecomesTheTarget) {
  // The component keeps its state group in "aiMobileCurGroup".
  EXPECT_EQ(H("aiMobileCurGroup"), this->ai->GetGroupVarHandle());
  jEntity* pirate = Foe("pirate", vector3(0, 0, -5));
  jEntity* red = Foe("red ninja", vector3(0, 0, -5));
  // The knight is at squared distance 900 + 1600 = 2500 (distance 50), far outside close range, so
  // the character must run at it.
  jEntity* knight = Foe("knight", vector3(30, 0, -40));
  jEntity* monk = Foe("monk", vector3(-3, 0, -4));
  // The pirate and the red ninja stand at the same place as any other foe and are still not taken,
  // so the exclusion goes by entity name.
  Send("EntityEnteredView", pirate);
  Send("EntityEnteredView", red);
  EXPECT_FALSE(Has("aiCurrentTarget"));
  EXPECT_FALSE(Has("ModeToggleCombat"));
  Send("EntityEnteredView", knight);
  EXPECT_EQ(knight, Target());
  EXPECT_EQ(1, this->me->GetI(H("aiAngryMode")));
  EXPECT_EQ(1.0f, F("ModeToggleCombat"));
  // The animation states take the toggle; a second entity in view changes nothing.
  this->me->RemVariable(H("ModeToggleCombat"));
  Send("EntityEnteredView", monk);
  EXPECT_EQ(knight, Target());
  EXPECT_FALSE(Has("ModeToggleCombat"));
  // The character turns to the target and runs at it.
  Frame(0.02f);
  // The direction to the knight is (30, 0, -40) / 50 = (0.6, 0, -0.8), and the character faces
  // along its -Z axis.
  ExpectNearAi(vector3(0.6f, 0, -0.8f), this->me->GetTransform().ZAxis() * -1.0f);
  EXPECT_EQ(1.0f, F("MoveForward"));
}

TEST_F(MobileAITest, ACorpseComingIntoViewIsNotTaken) {
  // Made with NewEntity rather than Foe, so "isAlive" is never set.
  jEntity* corpse = NewEntity("knight", vector3(0, 0, -2));
  Send("EntityEnteredView", corpse);
  EXPECT_FALSE(Has("aiCurrentTarget"));
  EXPECT_FALSE(Has("aiAngryMode"));
  EXPECT_FALSE(Has("ModeToggleCombat"));
  Frame(0.02f);
  EXPECT_FALSE(Has("MoveForward"));
  // Alive, the same entity is taken when it comes into view again.
  corpse->SetI(H("isAlive"), 1);
  Send("EntityEnteredView", corpse);
  EXPECT_EQ(corpse, Target());
  EXPECT_EQ(1.0f, F("ModeToggleCombat"));
}

TEST_F(MobileAITest, AHitWhileCalmTargetsTheAttackerAndClearsTheMoves) {
  jEntity* knight = Foe("knight", vector3(0, 0, -30));
  jEntity* other = Foe("other", vector3(0, 0, 30));
  // Every one of these is set so that the hit can be seen to clear all of them.
  for (const char* v : {"MoveForward", "MoveLeft", "MoveRight", "MoveGuard", "aiParryDelay"}) this->me->SetF(H(v), 1.0f);
  Send("WeaponDamage", nullptr, knight);
  EXPECT_EQ(knight, Target());
  EXPECT_EQ(1.0f, F("ModeToggleCombat"));
  for (const char* v : {"MoveForward", "MoveLeft", "MoveRight", "MoveGuard", "aiParryDelay"}) EXPECT_FALSE(Has(v)) << v;
  Send("WeaponDamage", nullptr, other);
  EXPECT_EQ(knight, Target()) << "the first attacker stays the target";
  this->me->SetI(H("aiAttackComboDesired"), 2);
  this->me->SetF(H("MoveLeft"), 1.0f);
  // A parried attack drops the wanted combo and the side step.
  Send("AttackWasParried", nullptr, knight);
  EXPECT_FALSE(Has("aiAttackComboDesired"));
  EXPECT_FALSE(Has("MoveLeft"));
}

TEST_F(MobileAITest, AFoeOutOfSightIsGivenUpAfterFiveSecondsUnlessItComesBack) {
  jEntity* knight = Foe("knight", vector3(0, 0, -30));
  Send("EntityEnteredView", knight);
  Frame(0.1f);
  // The facing after the first frame is kept to show that the character does not turn while the
  // anger timer runs.
  const quaternion facing = this->me->GetRot();
  knight->SetPosition(vector3(30, 0, 0));
  this->me->SetF(H("MoveLeft"), 1.0f);
  Send("EntityLeftView", knight);
  // Leaving the view starts the anger timer at 5 seconds and cancels the side step.
  EXPECT_EQ(5.0f, F("aiAngerTimer"));
  EXPECT_FALSE(Has("MoveLeft"));
  this->me->RemVariable(H("ModeToggleCombat"));
  // Each 1-second frame takes 1 off the timer. The fifth frame brings it to 0, and the target, the
  // timer, the anger and the run are all dropped in that same frame.
  struct Row {
    float timer;  // left after the frame; 0 when given up
    bool target;
  } rows[] = {{4, true}, {3, true}, {2, true}, {1, true}, {0, false}};
  for (const Row& r : rows) {
    Frame(1.0f);
    EXPECT_EQ(r.target, Has("aiCurrentTarget")) << r.timer;
    if (r.target) {
      EXPECT_FLOAT_EQ(r.timer, F("aiAngerTimer"));
      EXPECT_EQ(1.0f, F("MoveForward")) << "still running";
      const quaternion q = this->me->GetRot();
      EXPECT_NEAR(facing.x, q.x, 1e-6f);
      EXPECT_NEAR(facing.y, q.y, 1e-6f);
      EXPECT_NEAR(facing.w, q.w, 1e-6f) << "no turning while the timer runs";
    }
  }
  EXPECT_FALSE(Has("aiAngerTimer"));
  EXPECT_FALSE(Has("aiAngryMode"));
  EXPECT_FALSE(Has("MoveForward"));
  // The toggle, removed before the rows, comes back when the target is given up.
  EXPECT_EQ(1.0f, F("ModeToggleCombat"));

  // Back in time: the timer stops and the character turns again.
  Send("EntityEnteredView", knight);
  Send("EntityLeftView", knight);
  Frame(2.0f);
  EXPECT_FLOAT_EQ(3.0f, F("aiAngerTimer"));
  Send("EntityEnteredView", knight);
  EXPECT_FALSE(Has("aiAngerTimer"));
  Frame(0.1f);
  // The knight was moved to (30, 0, 0), so the character now faces +x.
  ExpectNearAi(vector3(1, 0, 0), this->me->GetTransform().ZAxis() * -1.0f);
}

TEST_F(MobileAITest, AtSquaredDistanceExactly400TheCharacterStillApproaches) {
  jEntity* knight = Foe("knight", vector3(12, 0, -16));  // 144 + 256 = 400
  Send("EntityEnteredView", knight);
  Frame(0.02f);
  EXPECT_EQ(1.0f, F("MoveForward"));
  // 144 + 15.99² = 399.68, just under 400. The character approaches only while the squared
  // distance is not below 400.
  knight->SetPosition(vector3(12, 0, -15.99f));
  Frame(0.02f);
  EXPECT_FALSE(Has("MoveForward"));
  // Height counts in the distance, not in the heading.
  knight->SetPosition(vector3(0, 20, -1));
  Frame(0.02f);
  EXPECT_EQ(1.0f, F("MoveForward"));
  ExpectNearAi(vector3(0, 0, -1), this->me->GetTransform().ZAxis() * -1.0f);
}

TEST_F(MobileAITest, TheCharactersOwnCloseRangeReplacesTwentyWhenItIsAPositiveDistance) {
  jEntity* knight = Foe("knight", vector3(0, 0, -3));
  Send("EntityEnteredView", knight);
  struct Case {
    const char* what;
    bool set;
    float range;
    float z;  // the foe's position along -z
    bool approaches;
  };
  // Only a finite positive float replaces the default close range of 20. Zero, negative, NaN and
  // infinity all keep 20, and at 3 units a foe is inside 20. A range of 1.5 means approaching at 3
  // and at exactly 1.5, but not at 1.4.
  const Case cases[] = {
      {"no own range: 20", false, 0.0f, -3.0f, false},
      {"farther than its range", true, 1.5f, -3.0f, true},
      {"exactly at its range", true, 1.5f, -1.5f, true},
      {"within its range", true, 1.5f, -1.4f, false},
      {"zero keeps 20", true, 0.0f, -3.0f, false},
      {"negative keeps 20", true, -2.0f, -3.0f, false},
      {"not a number keeps 20", true, std::nanf(""), -3.0f, false},
      {"infinite keeps 20", true, INFINITY, -3.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.set) this->me->SetF(H("aiCloseRange"), c.range);
    else this->me->RemVariable(H("aiCloseRange"));
    knight->SetPosition(vector3(0, 0, c.z));
    Frame(0.02f);
    EXPECT_EQ(c.approaches, Has("MoveForward"));
  }
  // An Int in the variable is no distance either.
  this->me->SetI(H("aiCloseRange"), 1);
  knight->SetPosition(vector3(0, 0, -3));
  Frame(0.02f);
  EXPECT_FALSE(Has("MoveForward"));
}

TEST_F(MobileAITest, CloseByADecisionEveryQuarterSecondAndItsComboOnePressAFrame) {
  jEntity* knight = Foe("knight", vector3(0, 0, -2));
  Send("EntityEnteredView", knight);
  const float dt = 0.1f;
  const int frames = 60;
  // What the rules give for this seed, worked out beside the component.
  z_srand(2024);
  struct Want {
    bool press;
    int choice;  // -1 none
    int combo;
  };
  std::vector<Want> want;
  float a = 0.0f;
  int c = 0;
  for (int i = 0; i < frames; i++) {
    Want w{false, -1, 0};
    const float next = a + dt;
    if (c != 0) {
      w.press = true;
      c--;
      if (c == 0) a = 0.0f;
    } else if (next <= 0.25f) {
      a = next;
    } else {
      a = next - 0.25f;
      w.choice = z_rand() % 4;
      if (w.choice == 0) {
        w.press = true;
        c = z_rand() % 3;
      }
    }
    w.combo = c;
    want.push_back(w);
  }
  int choices[4] = {0, 0, 0, 0}, combos = 0;
  for (const Want& w : want) {
    if (w.choice >= 0) choices[w.choice]++;
    if (w.choice < 0 && w.press) combos++;
  }
  // This guards the test itself: the seed must produce all four choices and at least one combo
  // press. Otherwise the comparison below would leave a case untested.
  ASSERT_TRUE(choices[0] && choices[1] && choices[2] && choices[3] && combos) << "the seed shows every kind";

  // The same seed is set again, so the component draws the same numbers in the same order as the
  // model. This holds only if the component draws from z_rand exactly where the model does.
  z_srand(2024);
  for (int i = 0; i < frames; i++) {
    // Nothing else takes the press or the side steps here, so they are removed by hand before each
    // frame, as the states would.
    this->me->RemVariable(H("MovePrimaryAction"));  // the attack state takes the press
    this->me->RemVariable(H("MoveLeft"));
    this->me->RemVariable(H("MoveRight"));
    Frame(dt);
    const Want& w = want[i];
    EXPECT_EQ(w.press, Has("MovePrimaryAction")) << "frame " << i;
    EXPECT_EQ(w.choice == 1, Has("MoveLeft")) << "frame " << i;
    EXPECT_EQ(w.choice == 3, Has("MoveRight")) << "frame " << i;
    // After each frame the component's combo count equals the model's remaining count.
    EXPECT_EQ(w.combo, this->me->GetI(H("aiAttackComboDesired"))) << "frame " << i;
    // The foe is at distance 2, inside the close range, so the character never runs forward.
    EXPECT_FALSE(Has("MoveForward"));
  }
}

TEST_F(MobileAITest, TheGuardRisesAfterTheSeededDelayWhileTheFoesWeaponIsLive) {
  jEntity* knight = Foe("knight", vector3(0, 0, -2));
  Send("EntityEnteredView", knight);
  knight->SetI(H("isAttacking"), 1);
  struct Case {
    const char* speed;  // "attackSpeedMod": null for none
    float value;
    float scale;  // the delay's divisor over 4000
  } cases[] = {{"attackSpeedMod", 1.0f, 1.0f}, {nullptr, 0.0f, 1.0f}, {"attackSpeedMod", 0.0f, 1.0f},
               {"attackSpeedMod", 2.0f, 4.0f}};
  for (unsigned seed = 1; seed <= 6; seed++) {
    for (const Case& k : cases) {
      if (k.speed) this->me->SetF(H(k.speed), k.value);
      else this->me->RemVariable(H("attackSpeedMod"));
      z_srand(seed);
      // The delay is (z_rand() % 1000) / (4000 · scale), so it is at most 999 / 4000 = 0.24975. A
      // speed of 2 divides by 16000, while no speed, 1 or 0 divides by 4000.
      const float delay = (float)(z_rand() % 1000) / (4000.0f * k.scale);
      // The seed is set again so that the component's draw in the next frame is the one the
      // expected delay was computed from.
      z_srand(seed);
      Frame(0.01f);
      ASSERT_TRUE(Has("aiParryDelay"));
      EXPECT_FLOAT_EQ(delay, F("aiParryDelay"));
      EXPECT_GE(F("aiParryDelay"), 0.0f);
      EXPECT_LE(F("aiParryDelay"), 0.24975f);
      float waited = 0.0f;
      int n = 0;
      // Waits in 10 ms frames, up to 100 of them. The guard must rise no earlier than the delay
      // and at most two frames after it.
      while (!Has("MoveGuard") && n < 100) {
        Frame(0.01f);
        waited += 0.01f;
        n++;
      }
      ASSERT_TRUE(Has("MoveGuard")) << "seed " << seed;
      EXPECT_GE(waited + 1e-4f, delay);
      EXPECT_LE(waited, delay + 0.02f + 1e-4f);
      // The guard state ends the guard (0): the guard and the delay go.
      this->me->SetF(H("MoveGuard"), 0.0f);
      Frame(0.01f);
      EXPECT_FALSE(Has("MoveGuard"));
      EXPECT_FALSE(Has("aiParryDelay"));
    }
  }
}

TEST_F(MobileAITest, ADeadOrDeletedFoeIsGivenUp) {
  // A foe is lost in two ways: its alive flag is cleared, or the entity is deleted. After either
  // one, a single frame drops the target, the anger and the guard and raises the toggle again.
  for (bool deleted : {false, true}) {
    jEntity* knight = Foe("knight", vector3(0, 0, -2));
    Send("EntityEnteredView", knight);
    this->me->RemVariable(H("ModeToggleCombat"));
    this->me->SetF(H("MoveGuard"), 1.0f);
    if (deleted) ASSERT_TRUE(this->em->DelEntity(knight->GetEntityUID()));
    else knight->SetI(H("isAlive"), 0);
    Frame(0.02f);
    EXPECT_FALSE(Has("aiCurrentTarget")) << deleted;
    EXPECT_FALSE(Has("aiAngryMode"));
    EXPECT_FALSE(Has("MoveGuard"));
    EXPECT_EQ(1.0f, F("ModeToggleCombat"));
  }
  // A deleted target is also given up when a message arrives first; the attacker is then taken.
  jEntity* knight = Foe("knight", vector3(0, 0, -2));
  jEntity* archer = Foe("archer", vector3(0, 0, 5));
  Send("EntityEnteredView", knight);
  // The target is deleted and a message arrives before any frame. WeaponDamage must first drop the
  // gone target, or the archer would not be taken.
  ASSERT_TRUE(this->em->DelEntity(knight->GetEntityUID()));
  Send("WeaponDamage", nullptr, archer);
  EXPECT_EQ(archer, Target());
}

TEST_F(MobileAITest, TheMovementVectorComesFromTheInputVariables) {
  this->me->RotY(90.0f);  // facing -x: forward is (-1, 0, 0), right (0, 0, -1)
  const vector3 fwd = this->me->GetTransform().ZAxis() * -1.0f, right = this->me->GetTransform().XAxis();
  // When controllable, the movement vector comes from the Move keys in world axes. When not, it
  // comes from "movementVecLocal": local -z is forward, +x is right and +y is up. Forward and
  // right together are normalised, left and right cancel, and the vector is then removed. A jump
  // gives up (0, 1, 0) when forward and backward cancel, but keeps the backward part unscaled when
  // backward is pressed alone.
  struct Row {
    bool controllable;
    std::vector<const char*> keys;
    float4 local;
    bool expectSet;
    vector3 want;
  } rows[] = {
      {true, {"MoveForward"}, {0, 0, 0, 0}, true, fwd},
      {true, {"MoveForward", "MoveRight"}, {0, 0, 0, 0}, true, (fwd + right) * (1.0f / std::sqrt(2.0f))},
      {true, {"MoveLeft", "MoveRight"}, {0, 0, 0, 0}, false, vector3()},
      {true, {"MoveForward", "MoveBackward", "MoveJump"}, {0, 0, 0, 0}, true, vector3(0, 1, 0)},
      {true, {"MoveJump"}, {0, 0, 0, 0}, true, vector3(0, 1, 0)},
      {true, {"MoveBackward", "MoveJump"}, {0, 0, 0, 0}, true, vector3(fwd.x * -1.0f, 1, fwd.z * -1.0f)},
      {false, {}, {-1, 0, -1, 0}, true, (fwd - right) * (1.0f / std::sqrt(2.0f))},
      {false, {}, {0, 1, 0, 0}, true, vector3(0, 1, 0)},
      {false, {}, {0.5f, 0, 0.99f, 0}, false, vector3()},
  };
  for (const Row& r : rows) {
    for (const char* k : {"MoveForward", "MoveBackward", "MoveLeft", "MoveRight", "MoveJump"}) this->me->RemVariable(H(k));
    for (const char* k : r.keys) this->me->SetF(H(k), 1.0f);
    this->me->SetI(H("isControllable"), r.controllable ? 1 : 0);
    this->me->SetF4(H("movementVecLocal"), r.local);
    // The vector is preset to 9s so that each row shows whether the frame rewrote it or removed
    // it.
    this->me->SetF4(H("movementVec"), float4{9, 9, 9, 9});
    Frame(0.02f);
    EXPECT_EQ(r.expectSet, this->me->IsVarValid(H("movementVec"), jEntity::Float4));
    if (r.expectSet) {
      const float4 v = this->me->GetF4(H("movementVec"));
      ExpectNearAi(r.want, vector3(v.x, v.y, v.z));
      EXPECT_EQ(0.0f, v.w);
    }
  }
  // Not controllable and no "movementVecLocal": nothing happens, the fight included.
  jEntity* knight = Foe("knight", vector3(0, 0, -30));
  Send("EntityEnteredView", knight);
  this->me->SetI(H("isControllable"), 0);
  this->me->RemVariable(H("movementVecLocal"));
  this->me->SetF4(H("movementVec"), float4{1, 2, 3, 4});
  const quaternion before = this->me->GetRot();
  Frame(0.02f);
  const float4 kept = this->me->GetF4(H("movementVec"));
  // y is still 2 from the preset, so the frame did not touch the vector.
  EXPECT_EQ(2.0f, kept.y);
  EXPECT_FALSE(Has("MoveForward"));
  // An unchanged rotation shows that the character did not turn toward the knight.
  EXPECT_EQ(before.y, this->me->GetRot().y);
}

TEST_F(MobileAITest, TheShortestArcTurnsOneVectorOntoAnother) {
  struct Row {
    vector3 a, b;
  } rows[] = {
      {vector3(0, 0, -1), vector3(0, 0, 1)},   // opposite, a.x^2 < a.z^2
      {vector3(1, 0, 0), vector3(-1, 0, 0)},   // opposite, the other axis
      {vector3(0, 0, -1), vector3(1, 0, 0)},
      {vector3(0, 0, -1), vector3(0, 0, -1)},
      {vector3(0, 0, -1), vector3(0.6f, 0, 0.8f)},
  };
  // Each arc must be a unit quaternion and must turn `a` exactly onto `b`. This includes opposite
  // vectors, where any perpendicular axis would do and the code picks one.
  for (const Row& r : rows) {
    const quaternion q = jMobileAIComponent::ShortestArc(r.a, r.b);
    EXPECT_NEAR(1.0f, std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 1e-5f);
    ExpectNearAi(r.b, q.Rotate(r.a));
  }
  // Turning -z onto +z gives a half turn about y, with w = 0 and y = -1.
  const quaternion half = jMobileAIComponent::ShortestArc(vector3(0, 0, -1), vector3(0, 0, 1));
  EXPECT_NEAR(0.0f, half.w, 1e-6f);
  EXPECT_NEAR(-1.0f, half.y, 1e-6f);
}

}  // namespace
