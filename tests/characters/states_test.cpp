// The character animation component and its hard states, driven through the
// input and physics variables over memory timelines of known lengths.
#include <algorithm>
#include <string>
#include <vector>

#include "animmixer/zmemoryanimtimeline.h"
#include "char_fixture.h"
#include "entity/jentity.h"
#include "entity/jhardstates.h"
#include "entity/jodeskincomponent.h"

namespace chartest {
namespace {

// Every timeline the states name, with lengths the tests count on.
std::vector<TimelineDef> FighterTimelines() {
  // Seven looping and seventeen one-shot timelines, each of length 1. Times the tests check, such
  // as 0.2 and 0.4, fall inside a single play.
  std::vector<TimelineDef> t;
  for (const char* loop : {"idle", "walk", "run", "combatidle", "combatwalk", "fall_little", "fall_little_4way"}) {
    t.push_back({loop, 1.0f, true});
  }
  for (const char* once : {"jump", "land", "roll", "roll_recovery", "attack_g", "attack_a", "attack_aa", "attack_aaa",
                           "attack_b", "attack_bb", "attack_rebound", "parry_rebound", "pain_head", "pain_torso",
                           "pain_larm", "pain_rarm", "pain_legs"}) {
    t.push_back({once, 1.0f, false});
  }
  return t;
}

class StatesTest : public CharFixture {
 protected:
  // The mixer file is set on "anim" before any entity attaches it, because settings are frozen
  // while attached. The recorder is created before Fighter attaches both components.
  void SetUp() override {
    CharFixture::SetUp();
    this->file = this->WriteMixer("fighter.n2", FighterTimelines());
    this->comp = dynamic_cast<jODESkinComponent*>(this->em->NewComponent("jodeskincomponent", "anim"));
    ASSERT_NE(nullptr, this->comp);
    ASSERT_TRUE(this->comp->SetMixerFile(this->file.c_str()));
    this->rec = dynamic_cast<jTestMsgRecorder*>(this->em->NewComponent("jtestmsgrecorder", "rec"));
    ASSERT_NE(nullptr, this->rec);
    this->e = this->Fighter();
  }
  // "anim" and "rec" are shared components, so each call adds one more attached entity. The entity
  // is made visible, because invisible entities in movement mode only update times. The component
  // is then targeted at it.
  jEntity* Fighter(const char* name = "fighter") {
    jEntity* f = this->NewEntity(name);
    EXPECT_TRUE(f->AddComponent("anim")) << this->log.text;
    EXPECT_TRUE(f->AddComponent("rec"));
    f->SetVisible(true);
    this->comp->SetTargetEntity(f, true);
    return f;
  }
  // A fighter "sparse" whose animation component "sparse" has only the timelines `few`; it becomes the
  // fixture's entity and component.
  void SparseFighter(const std::vector<TimelineDef>& few) {
    // The old entity is untargeted, and a separate "sparse" component gets its own file, because
    // the shared "anim" cannot change files while attached. From here State, TL and Step work on
    // the sparse pair; "anim" stays on the first fighter.
    this->comp->SetTargetEntity(nullptr, true);
    auto* sparse = dynamic_cast<jODESkinComponent*>(this->em->NewComponent("jodeskincomponent", "sparse"));
    ASSERT_NE(nullptr, sparse);
    ASSERT_TRUE(sparse->SetMixerFile(this->WriteMixer("few.n2", few).c_str()));
    this->comp = sparse;
    jEntity* f = this->NewEntity("sparse");
    ASSERT_TRUE(f->AddComponent("sparse"));
    f->SetVisible(true);
    this->e = f;
  }
  int V(const char* n) { return this->H(n); }
  // Flags are tested by presence, not value: Set writes 1, and Clear removes the variable rather
  // than writing 0.
  bool Has(const char* n) { return this->e->IsVarValid(V(n), 0); }
  float F(const char* n) { return this->e->GetF(V(n)); }
  void SetF(const char* n, float v) { this->e->SetF(V(n), v); }
  void Set(const char* n) { this->e->SetI(V(n), 1); }
  void Clear(const char* n) { this->e->RemVariable(V(n)); }
  // Looks the timeline up by name under the current entity's mixer on every call, so renamed or
  // replaced timelines are seen as they are now.
  zAnimTimeline* TL(const char* n) {
    return dynamic_cast<zAnimTimeline*>(this->e->Find("animmixer")->Find(n));
  }
  std::string State() {
    jHardState* s = this->comp->GetHardState(this->e);
    return s ? s->GetName() : "none";
  }
  // Stands on the ground, alive and in control.
  void Ground() {
    this->Set("isStanding");
    this->Set("isControllable");
    this->Set("isRotatable");
    this->Set("isAlive");
  }
  // One step as the servers make it: the AI pass (with the frame's time) in movement mode, a physics step in combat.
  void Step(float dt = 0.01f) {
    // Retargets every step, because the component may serve several entities. In movement mode
    // Step advances "time" itself before the AI pass, so thirty default steps move it by 0.3.
    this->comp->SetTargetEntity(this->e, true);
    if (this->Has("isAngry")) {
      this->comp->Process(dt, 4);
    } else {
      this->SetF("time", this->F("time") + dt);
      this->comp->Process(dt, 8);
    }
  }
  void Steps(int n) {
    for (int i = 0; i < n; i++) this->Step();
  }
  bool Playing(const char* n) { return this->TL(n)->IsPlaying(); }
  bool Fading(const char* n) { return this->TL(n)->IsFadingOut(); }
  // Counts recorder entries equal to msg, e.g. one "AttackInitiated" per lunge.
  int Count(const std::string& msg) { return int(std::count(this->rec->seen.begin(), this->rec->seen.end(), msg)); }

  std::string file;
  jODESkinComponent* comp = nullptr;
  jTestMsgRecorder* rec = nullptr;
  jEntity* e = nullptr;
};

TEST_F(StatesTest, ANewEntityStartsInTheMovementState) {
  EXPECT_EQ("jMoveHardState", this->State());
  // The current hard state is stored on the entity as an object variable.
  EXPECT_TRUE(this->e->IsVarValid(V("curHardState"), jEntity::Object));
  EXPECT_EQ(8, this->comp->GetType());
  EXPECT_EQ(V("aiSkinCurGroup"), this->comp->GetGroupVarHandle());
  // The component's handle lookup for its own enum values gives the same handles as the named
  // entity variables.
  EXPECT_EQ(V("MoveGuard"), this->comp->H(jODESkinComponent::MoveGuard));
  EXPECT_EQ(V("AttackInitiated"), this->comp->H(jODESkinComponent::AttackInitiated));
}

TEST_F(StatesTest, PassRules) {
  this->Ground();
  this->SetF("physHorizSpeed", 5.0f);
  // Pass 4 in movement mode: nothing, not even the time.
  this->comp->Process(0.01f, 4);
  EXPECT_EQ(0.0f, this->F("time"));
  EXPECT_FALSE(this->Playing("walk"));
  // Into combat mode (an AI pass), then pass 8 does nothing.
  this->SetF("physHorizSpeed", 0.0f);
  // The toggle takes effect in the AI pass and sets "isAngry", which is the flag Step uses to
  // choose the physics pass.
  this->SetF("ModeToggleCombat", 1.0f);
  this->comp->Process(0.01f, 8);
  ASSERT_EQ("jCombatHardState", this->State());
  ASSERT_TRUE(this->Has("isAngry"));
  this->SetF("physHorizSpeed", 5.0f);
  this->comp->Process(0.01f, 8);
  EXPECT_FALSE(this->Playing("combatwalk"));
  // Each physics step in combat adds 0.01 to "time" and steps the state.
  this->SetF("time", 1.0f);
  for (int i = 0; i < 3; i++) this->comp->Process(0.01f, 4);
  EXPECT_NEAR(1.03f, this->F("time"), 1e-6f);
  EXPECT_TRUE(this->Playing("combatwalk"));
  EXPECT_NEAR(0.02f, this->TL("combatwalk")->GetTime(), 1e-5f) << "started at the first step, moved by the next two";
}

TEST_F(StatesTest, AnInvisibleEntityInMovementModeOnlyUpdatesTimes) {
  this->Ground();
  this->SetF("physHorizSpeed", 5.0f);
  this->Step();
  ASSERT_TRUE(this->Playing("walk"));
  zAnimMixer* mixer = dynamic_cast<zAnimMixer*>(this->e->Find("animmixer"));
  // The probe is a test ragdoll timeline added to the mixer. Its sample count shows whether the
  // mixer blended.
  auto* probe = dynamic_cast<TestRagdollTimeline*>(
      this->ks->New("jtestragdolltimeline", (mixer->GetFullName().Get() + std::string("/probe")).c_str()));
  probe->SetNumBones(1);
  probe->Play();
  mixer->AddTimeline("probe");
  this->Step();
  EXPECT_EQ(1, probe->samples);
  // Hiding the entity and dropping the speed to 0 would normally start "idle". Instead the pass
  // only advances "walk" by 0.1, and the probe count stays 1.
  this->e->SetVisible(false);
  this->SetF("physHorizSpeed", 0.0f);
  const float before = this->TL("walk")->GetTime();
  this->SetF("time", this->F("time") + 0.1f);
  this->comp->Process(0.1f, 8);
  EXPECT_NEAR(before + 0.1f, this->TL("walk")->GetTime(), 1e-5f);
  EXPECT_FALSE(this->Playing("idle")) << "the state did not step";
  EXPECT_EQ(1, probe->samples) << "the mixer did not blend";
}

TEST_F(StatesTest, WalkRunHysteresisTable) {
  this->Ground();
  struct Row {
    float speed;
    bool walk;  // walk playing and not fading out
    bool run;   // run playing and not fading out
  };
  // The walk-to-run switch lies between 35 and 36, and run-to-walk lies between 25 and 30. At 30
  // the result depends on the previous row, and at 0.5 idle takes over.
  const Row rows[] = {{5, true, false}, {30, true, false}, {35, true, false}, {36, false, true},
                      {30, false, true}, {25, true, false}, {0.5f, false, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.speed);
    this->SetF("physHorizSpeed", r.speed);
    // Thirty steps (0.3 of time) let fades finish before each row is read.
    this->Steps(30);
    EXPECT_EQ(r.walk, this->Playing("walk") && !this->Fading("walk"));
    EXPECT_EQ(r.run, this->Playing("run") && !this->Fading("run"));
  }
  EXPECT_TRUE(this->Playing("idle"));
  EXPECT_EQ("jMoveHardState", this->State());
}

TEST_F(StatesTest, LandingFadesTheFallAndPlaysLand) {
  this->Ground();
  // Removing "isStanding" puts the fighter in the air. At speed 0 the plain fall plays, not the
  // four-way one.
  this->Clear("isStanding");
  this->Steps(5);
  ASSERT_TRUE(this->Playing("fall_little"));
  EXPECT_FALSE(this->Playing("fall_little_4way"));
  // Touching down fades the fall out at 16, starts "land" with fade-in 16 and fade-out 4.
  this->Set("isStanding");
  this->Step();
  EXPECT_TRUE(this->Fading("fall_little"));
  EXPECT_FLOAT_EQ(16.0f, this->TL("fall_little")->GetFadeOut());
  EXPECT_TRUE(this->Playing("land"));
  EXPECT_FLOAT_EQ(16.0f, this->TL("land")->GetFadeIn());
  EXPECT_FLOAT_EQ(4.0f, this->TL("land")->GetFadeOut());
  // Ground moves wait for "land": idle has not started after 50 steps but has after 90.
  this->Steps(50);
  EXPECT_FALSE(this->Playing("idle")) << "the ground moves wait for land";
  this->Steps(40);
  EXPECT_TRUE(this->Playing("idle"));
  // Fast in the air: the four-way fall.
  this->Clear("isStanding");
  this->SetF("physHorizSpeed", 5.0f);
  this->Step();
  EXPECT_TRUE(this->Playing("fall_little_4way"));
}

TEST_F(StatesTest, GuardKeyWithoutDirectionIsConsumedInMovementMode) {
  this->Ground();
  // A movement vector without any Move key gives no roll direction, so the guard key is consumed
  // (set to 0) and nothing changes.
  this->e->SetF4(V("movementVec"), float4{1, 0, 0, 0});
  this->SetF("MoveGuard", 1.0f);
  this->Step();
  EXPECT_EQ(0.0f, this->F("MoveGuard"));
  EXPECT_EQ("jMoveHardState", this->State());
  EXPECT_TRUE(this->Has("isControllable"));
  EXPECT_FALSE(this->Playing("roll"));
  EXPECT_FALSE(this->Has("movementSpeedOverride"));
}

TEST_F(StatesTest, RollDirectionTable) {
  struct Row {
    std::vector<const char*> keys;
    float x, z;
  };
  // Opposite keys resolve to one side: left over right, backward over forward. Diagonals are not
  // normalized, so right plus forward gives (1, 0, -1).
  const std::vector<Row> rows = {{{"MoveLeft"}, -1, 0},
                                 {{"MoveRight"}, 1, 0},
                                 {{"MoveForward"}, 0, -1},
                                 {{"MoveBackward"}, 0, 1},
                                 {{"MoveLeft", "MoveRight"}, -1, 0},
                                 {{"MoveForward", "MoveBackward"}, 0, 1},
                                 {{"MoveRight", "MoveForward"}, 1, -1}};
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(n);
    // Each row uses a fresh fighter, f0 to f6, because the previous one is still rolling.
    this->e = this->Fighter(("f" + std::to_string(n++)).c_str());
    this->Ground();
    this->SetF("MoveGuard", 1.0f);
    for (const char* k : r.keys) this->SetF(k, 1.0f);
    this->Step();
    ASSERT_EQ("jRollHardState", this->State());
    auto* roll = static_cast<jRollHardState*>(this->comp->GetHardState(this->e));
    const float4 d = roll->GetDirection();
    EXPECT_EQ(r.x, d.x);
    EXPECT_EQ(0.0f, d.y);
    EXPECT_EQ(r.z, d.z);
    EXPECT_EQ(0.0f, d.w);
    // Out of combat the roll returns to the movement state.
    EXPECT_STREQ("jMoveHardState", roll->GetNext()->GetName());
    const float4 local = this->e->GetF4(V("movementVecLocal"));
    EXPECT_EQ(r.x, local.x);
    EXPECT_EQ(r.z, local.z);
    EXPECT_FLOAT_EQ(2.0f, this->TL("roll")->GetTimeScale());
    EXPECT_FLOAT_EQ(10.0f, this->F("movementSpeedOverride"));
    EXPECT_FLOAT_EQ(45.0f, this->F("movementMaxSpeedOverride"));
    // "DodgeInitiated" is only sent for a roll that starts in combat mode (see
    // MovementCombatAndDodgeRollChainInOneStep).
    EXPECT_EQ(0, this->Count("DodgeInitiated")) << "no dodge message in movement mode";
  }
}

TEST_F(StatesTest, ARollReturnsControlPointTwoIntoRecovery) {
  this->Ground();
  this->SetF("MoveGuard", 1.0f);
  this->SetF("MoveForward", 1.0f);
  this->Step();
  ASSERT_EQ("jRollHardState", this->State());
  this->SetF("MoveForward", 0.0f);
  float lastRecovery = -1.0f;
  int steps = 0;
  // The loop is bounded at 300 steps. Each step notes where "roll_recovery" is while the roll
  // state lasts.
  while (this->State() == "jRollHardState" && steps < 300) {
    if (this->Playing("roll_recovery")) lastRecovery = this->TL("roll_recovery")->GetCurTime();
    // Control is never given back while "roll" itself is still playing.
    EXPECT_FALSE(this->Has("isControllable") && this->Playing("roll")) << steps;
    this->Step();
    steps++;
  }
  ASSERT_EQ("jMoveHardState", this->State());
  // The state ends once recovery reaches 0.2, well before the timeline's length of 1.
  EXPECT_GT(lastRecovery, 0.19f);
  EXPECT_LE(lastRecovery, 0.2f + 1e-5f);
  EXPECT_TRUE(this->Has("isControllable"));
  EXPECT_FALSE(this->Has("isRecovering"));
  EXPECT_FALSE(this->Has("movementSpeedOverride"));
  EXPECT_FALSE(this->Has("movementMaxSpeedOverride"));
  EXPECT_TRUE(this->Fading("roll_recovery") || !this->Playing("roll_recovery")) << "stopped before its end";
}

TEST_F(StatesTest, AttackChainAToAAToAAA) {
  this->Ground();
  this->SetF("attackSpeedMod", 1.0f);
  this->SetF("ModeToggleCombat", 1.0f);
  this->Step();
  ASSERT_EQ("jCombatHardState", this->State());
  EXPECT_TRUE(this->Has("isAngry"));
  // In combat the primary action starts attack A and is consumed. Control is taken away, and
  // "isRecovering" holds the entity's UID.
  this->SetF("MovePrimaryAction", 1.0f);
  this->Step();
  ASSERT_EQ("jAttackAHardState", this->State());
  EXPECT_EQ(0.0f, this->F("MovePrimaryAction"));
  EXPECT_FALSE(this->Has("isControllable"));
  EXPECT_EQ(this->e->GetEntityUID(), this->e->GetI(V("isRecovering")));
  // The combo key pressed early is remembered as the attack time.
  this->Steps(5);
  this->SetF("MovePrimaryAction", 1.0f);
  this->Step();
  EXPECT_GT(this->F("curComboPrimKey"), 0.0f);
  EXPECT_EQ(0.0f, this->F("MovePrimaryAction"));
  float last = 0.0f;
  // last ends as the final time seen in attack A. The chain to AA happens when attack_a passes
  // 0.4.
  while (this->State() == "jAttackAHardState") {
    last = this->TL("attack_a")->GetCurTime();
    this->Step();
  }
  EXPECT_EQ("jAttackAAHardState", this->State());
  EXPECT_LE(last, 0.4f + 1e-5f) << "chains when the hold begins";
  EXPECT_GT(this->TL("attack_a")->GetCurTime(), 0.4f);
  EXPECT_TRUE(this->Fading("attack_a"));
  EXPECT_TRUE(this->Playing("attack_aa"));
  // Chaining clears the stored combo key, and AA sets a speed override of 2.3.
  EXPECT_FALSE(this->Has("curComboPrimKey"));
  EXPECT_FLOAT_EQ(2.3f, this->F("movementSpeedOverride"));
  this->SetF("MovePrimaryAction", 1.0f);
  for (int i = 0; i < 100 && this->State() == "jAttackAAHardState"; i++) this->Step();
  EXPECT_EQ("jAttackAAAHardState", this->State());
  // The last attack holds, recovers and returns to combat mode: the chain ends there.
  for (int i = 0; i < 200 && this->State() == "jAttackAAAHardState"; i++) this->Step();
  EXPECT_EQ("jCombatHardState", this->State());
  EXPECT_TRUE(this->Has("isControllable"));
  EXPECT_FALSE(this->Has("isAttacking"));
  EXPECT_EQ(3, this->Count("AttackInitiated")) << "one lunge per attack";
}

TEST_F(StatesTest, AttackWeightSpeedAndSingleLunge) {
  this->Ground();
  this->SetF("attackSpeedMod", 1.5f);
  this->SetF("ModeToggleCombat", 1.0f);
  this->Step();
  this->SetF("MovePrimaryAction", 1.0f);
  this->Step();
  ASSERT_EQ("jAttackAHardState", this->State());
  zAnimTimeline* a = this->TL("attack_a");
  // attackSpeedMod 1.5 becomes the attack timeline's time scale, with a fade-in of 24.
  EXPECT_FLOAT_EQ(1.5f, a->GetTimeScale());
  EXPECT_FLOAT_EQ(24.0f, a->GetFadeIn());
  // "isAttacking" (and the damage factor) only from blend weight 0.99.
  for (int i = 0; i < 20; i++) {
    this->Step();
    // The flag follows the blend weight step by step: present exactly when weight is at least
    // 0.99.
    EXPECT_EQ(a->GetCurBlendWeight() >= 0.99f, this->Has("isAttacking")) << i;
  }
  EXPECT_EQ(this->e->GetEntityUID(), this->e->GetI(V("isAttacking")));
  EXPECT_FLOAT_EQ(1.0f, this->F("curAttackModifier"));
  for (int i = 0; i < 100 && this->State() == "jAttackAHardState"; i++) this->Step();
  EXPECT_EQ("jCombatHardState", this->State());
  EXPECT_EQ(1, this->Count("AttackInitiated"));
}

TEST_F(StatesTest, ParriedAttackAndParriedGuardRebound) {
  this->Ground();
  this->SetF("ModeToggleCombat", 1.0f);
  this->Step();
  // The secondary action in combat starts attack B. By ten steps it is attacking.
  this->SetF("MoveSecondaryAction", 1.0f);
  this->Step();
  ASSERT_EQ("jAttackBHardState", this->State());
  this->Steps(10);
  ASSERT_TRUE(this->Has("isAttacking"));
  // A parry during the attack switches to the rebound state, which drops "isAttacking". When it
  // ends, "isRebounding" is removed too.
  this->Set("isRebounding");
  this->Step();
  EXPECT_EQ("jAttackReboundHardState", this->State());
  EXPECT_TRUE(this->Playing("attack_rebound"));
  EXPECT_FALSE(this->Has("isAttacking"));
  for (int i = 0; i < 200 && this->State() == "jAttackReboundHardState"; i++) this->Step();
  EXPECT_EQ("jCombatHardState", this->State());
  EXPECT_FALSE(this->Has("isRebounding"));
  // The guard: up without a direction, parried into its rebound.
  this->SetF("MoveGuard", 1.0f);
  this->Step();
  ASSERT_EQ("jGuardHardState", this->State());
  EXPECT_TRUE(this->Has("isBlocking"));
  EXPECT_TRUE(this->Playing("attack_g"));
  EXPECT_EQ(1, this->Count("BlockInitiated"));
  this->Steps(3);
  EXPECT_EQ("jGuardHardState", this->State()) << "held while the key is";
  // A rebound while guarding goes to the parry rebound and clears "MoveGuard".
  this->Set("isRebounding");
  this->Step();
  EXPECT_EQ("jParryReboundHardState", this->State());
  EXPECT_TRUE(this->Playing("parry_rebound"));
  EXPECT_EQ(0.0f, this->F("MoveGuard"));
  for (int i = 0; i < 200 && this->State() == "jParryReboundHardState"; i++) this->Step();
  EXPECT_EQ("jCombatHardState", this->State());
}

TEST_F(StatesTest, AHitInARollGoesToPainThenToTheRollsNext) {
  this->Ground();
  this->SetF("MoveGuard", 1.0f);
  this->SetF("MoveLeft", 1.0f);
  this->Step();
  ASSERT_EQ("jRollHardState", this->State());
  this->SetF("MoveLeft", 0.0f);
  this->Steps(3);
  // "isPained" holds a variable handle naming the hit part. The handle of "LegsHealth" selects
  // "pain_legs".
  this->e->SetI(V("isPained"), V("LegsHealth"));
  this->Step();
  ASSERT_EQ("jPainHardState", this->State());
  // Pain keeps the interrupted roll's next state, so the fighter returns to movement. The roll
  // fades out meanwhile.
  EXPECT_STREQ("jMoveHardState", static_cast<jPainHardState*>(this->comp->GetHardState(this->e))->GetNext()->GetName());
  EXPECT_TRUE(this->Playing("pain_legs"));
  EXPECT_FALSE(this->Playing("pain_torso"));
  EXPECT_TRUE(this->Fading("roll"));
  EXPECT_FALSE(this->Has("isControllable"));
  for (int i = 0; i < 200 && this->State() == "jPainHardState"; i++) this->Step();
  EXPECT_EQ("jMoveHardState", this->State());
  EXPECT_FALSE(this->Has("isPained"));
  EXPECT_FALSE(this->Has("painIsPlaying"));
  EXPECT_TRUE(this->Has("isControllable"));
}

TEST_F(StatesTest, MovementCombatAndDodgeRollChainInOneStep) {
  this->Ground();
  // Toggle, guard and direction in one step pass through combat into a dodge roll. The roll's next
  // state is combat, and one "DodgeInitiated" is sent.
  this->SetF("ModeToggleCombat", 1.0f);
  this->SetF("MoveGuard", 1.0f);
  this->SetF("MoveRight", 1.0f);
  this->Step();
  ASSERT_EQ("jRollHardState", this->State());
  EXPECT_STREQ("jCombatHardState", static_cast<jRollHardState*>(this->comp->GetHardState(this->e))->GetNext()->GetName());
  EXPECT_TRUE(this->Has("isAngry"));
  EXPECT_EQ(1, this->Count("DodgeInitiated"));
  EXPECT_TRUE(this->Playing("roll"));
  // The roll ends in combat mode.
  this->SetF("MoveRight", 0.0f);
  this->SetF("MoveGuard", 0.0f);
  for (int i = 0; i < 300 && this->State() == "jRollHardState"; i++) this->Step();
  EXPECT_EQ("jCombatHardState", this->State());
}

TEST_F(StatesTest, DetachDestroysTheStateAlsoDuringAStep) {
  this->Ground();
  this->SetF("MoveGuard", 1.0f);
  this->SetF("MoveLeft", 1.0f);
  this->Step();
  ASSERT_EQ("jRollHardState", this->State());
  // Detaching mid-roll removes both the state variable and the mixer.
  ASSERT_TRUE(this->e->RemComponent("anim"));
  EXPECT_FALSE(this->e->IsVarValid(V("curHardState"), 0));
  EXPECT_EQ(nullptr, this->e->Find("animmixer"));
  // A message handler detaching the component while its state steps (the sanitizers check the rest).
  jEntity* f = this->Fighter("second");
  this->e = f;
  // The recorder detaches "anim" from its entity when it receives "DodgeInitiated", which is sent
  // during the step itself.
  this->rec->detachOn = "DodgeInitiated";
  this->rec->detachName = "anim";
  this->Ground();
  this->SetF("ModeToggleCombat", 1.0f);
  this->SetF("MoveGuard", 1.0f);
  this->SetF("MoveRight", 1.0f);
  this->Step();
  EXPECT_EQ(1, this->Count("DodgeInitiated"));
  EXPECT_FALSE(f->IsVarValid(V("curHardState"), 0));
  EXPECT_EQ(nullptr, f->Find("animmixer"));
  // The first fighter was detached above and "second" during its step, so no attachments remain.
  EXPECT_EQ(0, this->comp->GetAttachCount());
}

TEST_F(StatesTest, MissingTimelinesAreNotActedOn) {
  // Only idle, walk and attack_a exist, so speed 40 asks for the missing "run" and logs its lookup
  // failure.
  std::vector<TimelineDef> few = {{"idle", 1.0f, true}, {"walk", 1.0f, true}, {"attack_a", 1.0f, false}};
  ASSERT_NO_FATAL_FAILURE(this->SparseFighter(few));
  this->Ground();
  this->SetF("physHorizSpeed", 40.0f);
  this->Steps(3);
  EXPECT_TRUE(this->log.text.find("jODESkinComponent::GetTimeline() - Error: 'run' timeline was not found.  Call failed.\n") !=
              std::string::npos);
  // Combat, an attack chain into a missing "attack_aa", and back: nothing is played that does not exist.
  this->SetF("ModeToggleCombat", 1.0f);
  this->Step();
  this->SetF("MovePrimaryAction", 1.0f);
  this->Step();
  EXPECT_EQ("jAttackAHardState", this->State());
  this->SetF("MovePrimaryAction", 1.0f);
  // The press queues a combo into the missing "attack_aa". That missing timeline counts as
  // finished, so the state returns to combat.
  for (int i = 0; i < 100 && this->State() == "jAttackAHardState"; i++) this->Step();
  EXPECT_EQ("jCombatHardState", this->State()) << "the missing combo timeline counts as over";
  this->SetF("MoveGuard", 1.0f);
  this->Step();
  EXPECT_EQ("jCombatHardState", this->State()) << "a guard without \"attack_g\" ends at once";
}

// The states find their timelines by name every step (remembered by the mixer between steps): a
// timeline renamed, destroyed or added after the first steps is found, or not, as the names now say.
TEST_F(StatesTest, TimelinesRenamedRemovedOrAddedLaterAreFoundByTheirNewNames) {
  std::vector<TimelineDef> few = {{"idle", 1.0f, true}, {"walk", 1.0f, true}};
  ASSERT_NO_FATAL_FAILURE(this->SparseFighter(few));
  zRoot* mixer = this->e->Find("animmixer");
  ASSERT_NE(nullptr, mixer);
  this->Ground();
  // Running without a "run" timeline: nothing plays.
  this->SetF("physHorizSpeed", 40.0f);
  this->Steps(3);
  EXPECT_FALSE(this->Playing("walk"));
  // "walk" renamed to "run": the running rule now plays it.
  zAnimTimeline* former = this->TL("walk");
  // After renaming, the running rule finds this timeline as "run" on the next step.
  former->SetName("run");
  this->Step();
  EXPECT_TRUE(former->IsPlaying()) << "found under its new name";
  // Back to "walk" at walking speed: it keeps playing, and nothing answers to "run" any more (a stale
  // "run" would be released and fade out).
  former->SetName("walk");
  this->SetF("physHorizSpeed", 5.0f);
  this->Steps(2);
  EXPECT_TRUE(former->IsPlaying());
  EXPECT_FALSE(former->IsFadingOut());
  // Destroyed, then a new "walk" made later: the new one is started.
  former->Release();
  this->Step();
  EXPECT_EQ(nullptr, mixer->Find("walk"));
  // A new timeline named "walk" is created under the mixer and given the walk animation from the
  // fixture directory. It must be set to loop before the next step.
  auto* fresh = dynamic_cast<zMemoryAnimTimeline*>(this->ks->New("zmemoryanimtimeline", (std::string(mixer->GetFullName().Get()) + "/walk").c_str()));
  ASSERT_NE(nullptr, fresh);
  ASSERT_TRUE(fresh->SetAnim((this->dir + "/walk.zanim2").c_str()));
  fresh->SetLoop(true, 0);
  this->Step();
  // Walking speed finds and starts the newly made "walk".
  EXPECT_TRUE(fresh->IsPlaying());
}

}  // namespace
}  // namespace chartest
