// The character component: body-part health, weapon damage, blocking, healing, death and the ragdoll switch,
// on fighters made of the character animation, skinned physics and character components.
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "char_fixture.h"
#include "entity/jcharactercomponent.h"
#include "entity/jentity.h"
#include "entity/jodeserver.h"
#include "entity/joderagdollanimtimeline.h"
#include "entity/jodeskincomponent.h"
#include "entity/jskinnedodecomponent.h"
#include "opende/zopendelayer.h"

using chartest::CharFixture;
using chartest::jTestMsgRecorder;

namespace {

// The order matters twice: it is the order of the physics boxes and of the five-value health
// arrays below. Each part's health variable is its name plus "Health".
const char* const kPartNames[5] = {"Head", "Torso", "LeftArm", "RightArm", "Legs"};

// The components are made once in SetUp and attached to many entities by name. Calls that need one
// entity's state first pick it with SetTargetEntity.
class FighterTest : public CharFixture {
 protected:
  void SetUp() override {
    CharFixture::SetUp();
    ASSERT_NE(nullptr, this->em->NewServer("jodeserver", "physics"));
    // Two looping 1-second timelines; autoFadeOut keeps its default.
    const std::string file = this->WriteMixer("fighter.n2", {{"idle", 1.0f, true}, {"walk", 1.0f, true}});
    this->anim = dynamic_cast<jODESkinComponent*>(this->em->NewComponent("jodeskincomponent", "anim"));
    ASSERT_NE(nullptr, this->anim);
    ASSERT_TRUE(this->anim->SetMixerFile(file.c_str()));
    this->phys = dynamic_cast<jSkinnedODEComponent*>(this->em->NewComponent("jskinnedodecomponent", "phys"));
    ASSERT_NE(nullptr, this->phys);
    // Type 0 is this fixture's default. ARefusedRagdollSwitchKeepsTheAnimationPlaying sets 1, and
    // the switch to ragdoll is then refused.
    this->phys->SetPhysType(0);
    this->phys->SetMass(80.0f, vector3(1, 1, 1));
    this->phys->SetGravityAffected(false);
    // One box per body part, side by side, all on the main body.
    for (int i = 0; i < 5; i++) {
      // Five 0.2 boxes stacked 0.3 apart up y, from 0 to 1.2. Each box is named by its part's
      // handle, which is how Geom finds them.
      this->phys->AddBox(vector3(0.2f, 0.2f, 0.2f), vector3(0, 0.3f * float(i), 0), quaternion(), 0, this->H(kPartNames[i]));
    }
    this->fighter = dynamic_cast<jCharacterComponent*>(this->em->NewComponent("jcharactercomponent", "fighter"));
    ASSERT_NE(nullptr, this->fighter);
    this->rec = dynamic_cast<jTestMsgRecorder*>(this->em->NewComponent("jtestmsgrecorder", "rec"));
    ASSERT_NE(nullptr, this->rec);
  }

  // A fighter at `pos` with these stats, alive.
  jEntity* Fighter(const char* name, const vector3& pos, float strength = 0.0f, float agility = 0.0f) {
    // Anim and phys must be attached before the fighter, whose attach fails without them.
    jEntity* e = this->NewEntity(name);
    if (!e) return nullptr;
    e->SetPosition(pos);
    e->SetF(this->H("BaseStrengthStat"), strength);
    e->SetF(this->H("BaseAgilityStat"), agility);
    e->SetI(this->H("isAlive"), 1);
    EXPECT_TRUE(e->AddComponent("anim")) << this->log.text;
    EXPECT_TRUE(e->AddComponent("phys")) << this->log.text;
    EXPECT_TRUE(e->AddComponent("fighter")) << this->log.text;
    EXPECT_TRUE(e->AddComponent("rec"));
    return e;
  }
  // The geom of `e` named after body part `part`.
  dGeomID Geom(jEntity* e, const char* part) {
    // The target is saved so the shared component can be pointed at e for the search and restored
    // afterwards. If several geoms carry the name, the last one wins.
    zRef<jEntity> old;
    old.set(this->phys->GetTargetEntity());
    this->phys->SetTargetEntity(e, true);
    dGeomID g = nullptr;
    for (int i = 0; i < this->phys->GetNumGeoms(); i++) {
      jODEGeomRecord* r = this->phys->GetGeomAt(i);
      if (r && r->nameHandle == this->H(part)) g = r->geomID;
    }
    this->phys->SetTargetEntity(old.getunsafe(), true);
    EXPECT_NE(nullptr, g) << part;
    return g;
  }
  // The attacker's weapon goes live (as the attack state does) with this damage factor.
  void Arm(jEntity* attacker, float modifier = 1.0f) {
    // isAttacking holds the attacker's own UID while the weapon is live. After a hit it holds the
    // victim's UID, which stops the same swing from hitting that victim again.
    attacker->SetI(this->H("isAttacking"), attacker->GetEntityUID());
    attacker->SetF(this->H("curAttackModifier"), modifier);
  }
  // The physics layer reports the attacker's weapon touching the victim's geom.
  void Touch(jEntity* attacker, jEntity* victim, dGeomID geom) {
    // The contact point lives in a member, so the pointer passed in the message stays valid while
    // the message is handled.
    this->contact = victim->GetPosition();
    jEntityMsg msg(nullptr, this->H("OurWeaponHasHit"), jEntityMsg::FromPtr(victim), jEntityMsg::FromPtr(&this->contact),
                   jEntityMsg::FromPtr(geom));
    attacker->HandleMsg(&msg);
  }
  float F(jEntity* e, const char* n) { return e->GetF(this->H(n)); }
  // One physics step.
  void StepOnce() { this->em->Trigger(0.0101f); }
  // The centre of a geom's world bounds.
  static vector3 Centre(dGeomID g) {
    dReal b[6];
    // The AABB is laid out as min/max pairs for x, y and z, so each centre is the mean of one
    // pair.
    dGeomGetAABB(g, b);
    return vector3(float(b[0] + b[1]) * 0.5f, float(b[2] + b[3]) * 0.5f, float(b[4] + b[5]) * 0.5f);
  }
  bool Has(jEntity* e, const char* n) { return e->IsVarValid(this->H(n), 0); }
  // At strength 0 each part holds 100, so a whole fighter totals 500.
  float Total(jEntity* e) {
    float t = 0.0f;
    for (const char* p : kPartNames) t += this->F(e, (std::string(p) + "Health").c_str());
    return t;
  }
  // rec is a single component, so seen gathers the messages of every entity it is attached to.
  int Count(const char* msg) { return int(std::count(this->rec->seen.begin(), this->rec->seen.end(), msg)); }
  // Damage straight to one part of `e` through the component (targeted), from the front.
  void Damage(jEntity* e, const char* health, float amount) {
    this->fighter->SetTargetEntity(e, true);
    // This skips the weapon message path: the amount goes straight to one part.
    this->fighter->ApplyDamage(this->H(health), amount, vector3(0, 0, 1));
  }
  // Adds a ragdoll timeline to the entity's mixer.
  jODERagdollAnimTimeline* AddRagdollTimeline(jEntity* e) {
    zRoot* mixer = e->Find("animmixer");
    EXPECT_NE(nullptr, mixer);
    if (!mixer) return nullptr;
    auto* tl = dynamic_cast<jODERagdollAnimTimeline*>(
        this->ks->New("joderagdollanimtimeline", (std::string(mixer->GetFullName().Get()) + "/ragdoll").c_str()));
    EXPECT_NE(nullptr, tl);
    static_cast<zAnimMixer*>(mixer)->AddTimeline("ragdoll");
    return tl;
  }

  jODESkinComponent* anim = nullptr;
  jSkinnedODEComponent* phys = nullptr;
  jCharacterComponent* fighter = nullptr;
  jTestMsgRecorder* rec = nullptr;
  vector3 contact;
};

TEST_F(FighterTest, AttachDerivesHealthAndAttackSpeedFromTheStats) {
  jEntity* weak = this->Fighter("weak", vector3(0, 0, 0));
  jEntity* strong = this->Fighter("strong", vector3(5, 0, 0), 20.0f, 100.0f);
  for (const char* p : kPartNames) {
    const std::string h = std::string(p) + "Health";
    // 100 at strength 0 and 130 at strength 20.
    EXPECT_FLOAT_EQ(100.0f, this->F(weak, h.c_str())) << h;
    EXPECT_FLOAT_EQ(130.0f, this->F(strong, h.c_str())) << h;
  }
  // Agility 0 gives 0.6 and agility 100 gives 1.0.
  EXPECT_FLOAT_EQ(0.6f, this->F(weak, "attackSpeedMod"));
  EXPECT_FLOAT_EQ(1.0f, this->F(strong, "attackSpeedMod"));
  EXPECT_FLOAT_EQ(0.3f, this->F(weak, "CorpseFriction"));
  // Detaching takes the corpse friction away again.
  ASSERT_TRUE(weak->RemComponent("fighter"));
  EXPECT_FALSE(this->Has(weak, "CorpseFriction"));
}

TEST_F(FighterTest, StrengthZeroDiesAfterLosingOneHundredInSum) {
  jEntity* e = this->Fighter("f", vector3(0, 0, 0));
  // 30 + 40 + 29.5 = 99.5 is lost, so the total is 400.5. The relative HP, (total − 400)/100, is
  // therefore 0.005.
  this->Damage(e, "HeadHealth", 30.0f);
  this->Damage(e, "LegsHealth", 40.0f);
  this->Damage(e, "TorsoHealth", 29.5f);
  EXPECT_TRUE(this->Has(e, "isAlive"));
  EXPECT_NEAR(0.005f, this->F(e, "curRelativeHP"), 1e-4f);
  EXPECT_EQ(0, this->Count("WeDied"));
  // The last 0.5 brings the loss to 100, so the relative HP reaches 0 and the fighter dies.
  this->Damage(e, "RightArmHealth", 0.5f);
  EXPECT_FALSE(this->Has(e, "isAlive"));
  EXPECT_FLOAT_EQ(0.0f, this->F(e, "curRelativeHP"));
  EXPECT_EQ(1, this->Count("WeDied"));
  // A dead character dies only once; its relative health follows its parts again.
  this->Damage(e, "LeftArmHealth", 10.0f);
  EXPECT_EQ(1, this->Count("WeDied"));
  EXPECT_NEAR(-0.1f, this->F(e, "curRelativeHP"), 1e-4f);
}

struct PartCase {
  const char* part;
  float taken;
};

TEST_F(FighterTest, EachBodyPartTakesItsShareOfTheWeaponDamage) {
  jEntity* a = this->Fighter("attacker", vector3(0, 0, -2));
  jEntity* v = this->Fighter("victim", vector3(0, 0, 0));
  // At strength 0 with factor 1 the blow is 10. The parts take 1.3, 1.0, 0.9, 0.9 and 0.7 of it.
  const PartCase cases[] = {{"Head", 13.0f}, {"Torso", 10.0f}, {"LeftArm", 9.0f}, {"RightArm", 9.0f}, {"Legs", 7.0f}};
  for (const PartCase& c : cases) {
    const std::string h = std::string(c.part) + "Health";
    const float before = this->F(v, h.c_str());
    // Re-arming each time puts isAttacking back to the attacker's UID; otherwise the second part
    // would count as the same victim and be skipped.
    this->Arm(a);
    this->Touch(a, v, this->Geom(v, c.part));
    EXPECT_NEAR(before - c.taken, this->F(v, h.c_str()), 1e-3f) << c.part;
    EXPECT_EQ(this->H(h.c_str()), v->GetI(this->H("isPained"))) << c.part;
    EXPECT_EQ(v->GetEntityUID(), a->GetI(this->H("isAttacking"))) << c.part;
  }
  // The pain points back at the attacker (the victim looks along -z, the attacker stands at -z).
  const float4 pain = v->GetF4(this->H("painDirection"));
  EXPECT_FLOAT_EQ(0.0f, pain.x);
  EXPECT_FLOAT_EQ(-1.0f, pain.z);
  EXPECT_FLOAT_EQ(0.0f, pain.w);
}

TEST_F(FighterTest, AHeadHitOfTenTakesThirteenAndMarksThePain) {
  jEntity* a = this->Fighter("attacker", vector3(0, 0, -2));
  jEntity* v = this->Fighter("victim", vector3(0, 0, 0));
  // The hit clears painIsPlaying.
  v->SetI(this->H("painIsPlaying"), 1);
  this->Arm(a);
  this->Touch(a, v, this->Geom(v, "Head"));
  // 100 − 13 = 87, and the total of 487 gives a relative HP of 0.87.
  EXPECT_NEAR(87.0f, this->F(v, "HeadHealth"), 1e-3f);
  EXPECT_EQ(this->H("HeadHealth"), v->GetI(this->H("isPained")));
  EXPECT_FALSE(this->Has(v, "painIsPlaying"));
  EXPECT_NEAR(0.87f, this->F(v, "curRelativeHP"), 1e-4f);
  // Strength and the attack's factor scale the blow: (20 x 0.15 + 10) x 2 = 26 on the torso.
  jEntity* b = this->Fighter("brute", vector3(0, 0, 2), 20.0f);
  this->Arm(b, 2.0f);
  this->Touch(b, v, this->Geom(v, "Torso"));
  EXPECT_NEAR(74.0f, this->F(v, "TorsoHealth"), 1e-3f);
}

TEST_F(FighterTest, OneAttackHurtsOneVictimOnce) {
  jEntity* a = this->Fighter("attacker", vector3(0, 0, -2));
  jEntity* v = this->Fighter("victim", vector3(0, 0, 0));
  jEntity* w = this->Fighter("other", vector3(1, 0, 0));
  this->Arm(a);
  this->Touch(a, v, this->Geom(v, "Torso"));
  // A repeat on the same victim changes nothing, even when it lands on a different part.
  this->Touch(a, v, this->Geom(v, "Torso"));
  this->Touch(a, v, this->Geom(v, "Head"));
  EXPECT_NEAR(90.0f, this->F(v, "TorsoHealth"), 1e-3f);
  EXPECT_NEAR(100.0f, this->F(v, "HeadHealth"), 1e-3f);
  // Touching a second victim in between lets the same attack hit the first again.
  this->Touch(a, w, this->Geom(w, "Torso"));
  this->Touch(a, v, this->Geom(v, "Torso"));
  EXPECT_NEAR(90.0f, this->F(w, "TorsoHealth"), 1e-3f);
  EXPECT_NEAR(80.0f, this->F(v, "TorsoHealth"), 1e-3f);
  // Without a live weapon nothing happens.
  a->RemVariable(this->H("isAttacking"));
  // Without isAttacking, the touch deals no damage.
  this->Touch(a, w, this->Geom(w, "Legs"));
  EXPECT_NEAR(100.0f, this->F(w, "LegsHealth"), 1e-3f);
}

struct GuardCase {
  const char* what;
  vector3 attackerPos;
  bool blocked;
};

TEST_F(FighterTest, AGuardFacingTheAttackerParriesAndBothRebound) {
  // The victim stands at the origin looking along -z: dot = -(attacker direction).z.
  const GuardCase cases[] = {
      {"in front", vector3(0, 0, -2), true},
      {"in front, 60 degrees off", vector3(std::sin(1.047f) * 2.0f, 0, -std::cos(1.047f) * 2.0f), true},
      {"70 degrees off", vector3(std::sin(1.222f) * 2.0f, 0, -std::cos(1.222f) * 2.0f), false},
      {"from the side", vector3(2, 0, 0), false},
      {"from behind", vector3(0, 0, 2), false},
  };
  int n = 0;
  for (const GuardCase& c : cases) {
    const std::string tag = std::to_string(n++);
    jEntity* a = this->Fighter(("attacker" + tag).c_str(), c.attackerPos);
    jEntity* v = this->Fighter(("victim" + tag).c_str(), vector3(0, 0, 0));
    v->SetI(this->H("isBlocking"), 1);
    this->Arm(a);
    this->Touch(a, v, this->Geom(v, "Torso"));
    // A parry costs no health and gives no pain. Both fighters get isRebounding, the victim loses
    // isBlocking and the attacker loses isAttacking.
    if (c.blocked) {
      EXPECT_FLOAT_EQ(100.0f, this->F(v, "TorsoHealth")) << c.what;
      EXPECT_EQ(1, v->GetI(this->H("isRebounding"))) << c.what;
      EXPECT_FALSE(this->Has(v, "isBlocking")) << c.what;
      EXPECT_EQ(1, a->GetI(this->H("isRebounding"))) << c.what;
      EXPECT_FALSE(this->Has(a, "isAttacking")) << c.what;
      EXPECT_FALSE(this->Has(v, "isPained")) << c.what;
    } else {
      // An unblocked hit deals its normal 10 and leaves the guard up.
      EXPECT_NEAR(90.0f, this->F(v, "TorsoHealth"), 1e-3f) << c.what;
      EXPECT_FALSE(this->Has(v, "isRebounding")) << c.what;
      EXPECT_TRUE(this->Has(v, "isBlocking")) << c.what;
      EXPECT_FALSE(this->Has(a, "isRebounding")) << c.what;
      EXPECT_EQ(v->GetEntityUID(), a->GetI(this->H("isAttacking"))) << c.what;
    }
  }
}

// parts are the starting healths in kPartNames order, flag is an optional variable set to 1, and
// expect holds the healths after one Process of dt seconds.
struct HealCase {
  const char* what;
  float parts[5];
  float physSpeed;
  const char* flag;
  float dt;
  float expect[5];
  bool dead = false;
};

TEST_F(FighterTest, HealingTable) {
  const HealCase cases[] = {
      {"two points a second to the first hurt part", {95, 100, 100, 100, 100}, 0.0f, nullptr, 1.0f, {97, 100, 100, 100, 100}},
      {"the excess goes on to the next hurt part", {99.5f, 100, 90, 80, 100}, 0.5f, nullptr, 1.0f, {100, 100, 91.5f, 80, 100}},
      {"whole parts pass it on", {100, 100, 100, 100, 50}, 0.0f, nullptr, 0.5f, {100, 100, 100, 100, 51}},
      {"what is left after the legs is dropped", {100, 100, 100, 99.5f, 99.8f}, 0.0f, nullptr, 1.0f, {100, 100, 100, 100, 100}},
      {"never lowers a part above the maximum", {120, 90, 100, 100, 100}, 0.0f, nullptr, 1.0f, {120, 92, 100, 100, 100}},
      {"not while moving", {90, 100, 100, 100, 100}, 0.7f, nullptr, 1.0f, {90, 100, 100, 100, 100}},
      {"not while attacking", {90, 100, 100, 100, 100}, 0.0f, "isAttacking", 1.0f, {90, 100, 100, 100, 100}},
      {"not while in pain", {90, 100, 100, 100, 100}, 0.0f, "isPained", 1.0f, {90, 100, 100, 100, 100}},
      {"not when dead", {90, 100, 100, 100, 100}, 0.0f, nullptr, 1.0f, {90, 100, 100, 100, 100}, true},
  };
  int n = 0;
  for (const HealCase& c : cases) {
    jEntity* e = this->Fighter(("f" + std::to_string(n++)).c_str(), vector3(0, 0, 0));
    for (int i = 0; i < 5; i++) e->SetF(this->H((std::string(kPartNames[i]) + "Health").c_str()), c.parts[i]);
    e->SetF(this->H("physSpeed"), c.physSpeed);
    if (c.flag) e->SetI(this->H(c.flag), 1);
    if (c.dead) e->RemVariable(this->H("isAlive"));
    // The relative health is taken before the healing.
    const float before = this->Total(e);
    this->fighter->SetTargetEntity(e, true);
    this->fighter->Process(c.dt, 8);
    for (int i = 0; i < 5; i++) {
      EXPECT_NEAR(c.expect[i], this->F(e, (std::string(kPartNames[i]) + "Health").c_str()), 1e-4f)
          << c.what << ", " << kPartNames[i];
    }
    // In the first row, for example, the total is 495 before healing, so the expected relative HP
    // is 0.95 even though the parts end at 497.
    EXPECT_NEAR((before - 400.0f) / 100.0f, this->F(e, "curRelativeHP"), 1e-4f) << c.what;
  }
}

TEST_F(FighterTest, AttachIsRefusedWithoutEitherRequiredComponent) {
  jEntity* bare = this->NewEntity("bare");
  EXPECT_FALSE(bare->AddComponent("fighter"));
  // The first refusal names the missing skin component, and no health variables are written.
  EXPECT_NE(std::string::npos, this->log.text.find("did not have an attached jSkinComponent")) << this->log.text;
  EXPECT_FALSE(this->Has(bare, "HeadHealth"));
  this->log.text.clear();
  jEntity* animOnly = this->NewEntity("animonly");
  ASSERT_TRUE(animOnly->AddComponent("anim")) << this->log.text;
  EXPECT_FALSE(animOnly->AddComponent("fighter"));
  EXPECT_NE(std::string::npos, this->log.text.find("did not have an attached jSkinnedODEComponent")) << this->log.text;
  EXPECT_FALSE(this->Has(animOnly, "CorpseFriction"));
  // Neither refused attach counts.
  EXPECT_EQ(0, this->fighter->GetAttachCount());
}

TEST_F(FighterTest, RemovingTheAnimationDetachesTheRulesFirstAndOnlyALiveEntityLogsTheFailedAttach) {
  // Removing the character animation from a living fighter takes the rules with it (their dependency check fails
  // and says so); deleting a fighter detaches everything with the same cascade, silently.
  struct Case {
    const char* what;
    bool deleteEntity;
    bool logged;
  };
  for (const Case& c : {Case{"animation removed", false, true}, Case{"entity deleted", true, false}}) {
    SCOPED_TRACE(c.what);
    jEntity* e = this->Fighter("f", vector3(0, 0, 0));
    ASSERT_NE(nullptr, e);
    EXPECT_FALSE(e->IsTearingDown());
    // ref tells whether the entity itself is gone after DelEntity.
    zRef<jEntity> ref(e);
    this->log.text.clear();
    if (c.deleteEntity) {
      this->em->DelEntity(e->GetEntityUID());
      EXPECT_FALSE(ref.isvalid());
    } else {
      ASSERT_TRUE(e->RemComponent("anim"));
      EXPECT_EQ(nullptr, e->GetComponentByName(this->H("fighter"), 1));
      EXPECT_FALSE(this->Has(e, "CorpseFriction")) << "the rules detached";
      EXPECT_NE(nullptr, e->GetComponentByName(this->H("rec"), 1));
      this->em->DelEntity(e->GetEntityUID());
    }
    // Only removing the animation from a live entity logs the failed attach; deleting the entity
    // does not.
    EXPECT_EQ(c.logged, this->log.Has("Attach failed.")) << this->log.text;
    EXPECT_EQ(0, this->fighter->GetAttachCount());
    EXPECT_EQ(0, this->anim->GetAttachCount());
    EXPECT_EQ(0, this->phys->GetAttachCount());
  }
}

TEST_F(FighterTest, DeathWithARagdollTimelineGoesRagdoll) {
  jEntity* e = this->Fighter("f", vector3(0, 0, 0));
  jODERagdollAnimTimeline* tl = this->AddRagdollTimeline(e);
  ASSERT_NE(nullptr, tl);
  // This value must come back as the ragdoll's friction.
  e->SetF(this->H("CorpseFriction"), 0.8f);
  e->SetI(this->H("aiSkinCurGroup"), 5);
  // At strength 0, a loss of 100 on one part kills.
  this->Damage(e, "TorsoHealth", 100.0f);
  EXPECT_FALSE(this->Has(e, "isAlive"));
  EXPECT_EQ(1, this->Count("WeDied"));
  // Death resets aiSkinCurGroup to 0.
  EXPECT_EQ(0, e->GetI(this->H("aiSkinCurGroup")));
  this->phys->SetTargetEntity(e, true);
  EXPECT_TRUE(this->phys->IsRagdoll());
  EXPECT_FLOAT_EQ(0.8f, this->phys->GetFriction());
  EXPECT_TRUE(tl->IsPlaying());
  zAnimMixer* mixer = static_cast<zAnimMixer*>(e->Find("animmixer"));
  // Only the ragdoll timeline may still be playing.
  for (int i = 0; i < mixer->GetNumTimelines(); i++) {
    zAnimTimeline* t = mixer->GetTimelineAt(i);
    if (t && t != tl) {
      EXPECT_FALSE(t->IsPlaying()) << t->GetName();
    }
  }
}

TEST_F(FighterTest, DeathWithoutARagdollTimelineOnlyRemovesIsAlive) {
  jEntity* e = this->Fighter("f", vector3(0, 0, 0));
  this->Damage(e, "TorsoHealth", 100.0f);
  EXPECT_FALSE(this->Has(e, "isAlive"));
  EXPECT_EQ(1, this->Count("WeDied"));
  this->phys->SetTargetEntity(e, true);
  EXPECT_FALSE(this->phys->IsRagdoll());
  EXPECT_EQ(std::string::npos, this->log.text.find("Ragdoll switch skipped")) << this->log.text;
}

TEST_F(FighterTest, DeathWithoutAReachableMixerSkipsTheRagdollSwitch) {
  jEntity* e = this->Fighter("f", vector3(0, 0, 0));
  this->AddRagdollTimeline(e);
  // The mixer object is released and its variable removed, so the death cannot reach a mixer.
  e->Find("animmixer")->Release();
  e->RemVariable(this->H("animmixer"));
  this->Damage(e, "TorsoHealth", 100.0f);
  EXPECT_FALSE(this->Has(e, "isAlive"));
  EXPECT_EQ(1, this->Count("WeDied"));
  EXPECT_NE(std::string::npos, this->log.text.find("Ragdoll switch skipped")) << this->log.text;
  this->phys->SetTargetEntity(e, true);
  EXPECT_FALSE(this->phys->IsRagdoll());
}

TEST_F(FighterTest, ARefusedRagdollSwitchKeepsTheAnimationPlaying) {
  // The shared physics component attaches this fighter with type 1, for which the ragdoll switch
  // is refused.
  this->phys->SetPhysType(1);
  jEntity* e = this->Fighter("statue", vector3(0, 0, 0));
  jODERagdollAnimTimeline* tl = this->AddRagdollTimeline(e);
  ASSERT_NE(nullptr, tl);
  zAnimTimeline* idle = static_cast<zAnimTimeline*>(e->Find("animmixer")->Find("idle"));
  ASSERT_NE(nullptr, idle);
  idle->Play();
  this->Damage(e, "TorsoHealth", 100.0f);
  EXPECT_FALSE(this->Has(e, "isAlive"));
  EXPECT_EQ(1, this->Count("WeDied"));
  EXPECT_NE(std::string::npos, this->log.text.find("could not be switched to ragdoll mode")) << this->log.text;
  EXPECT_TRUE(idle->IsPlaying());
  EXPECT_FALSE(tl->IsPlaying());
}

TEST_F(FighterTest, TheKillingBlowAndLaterHitsPushTheCorpse) {
  jEntity* a = this->Fighter("attacker", vector3(0, 0, -2));
  jEntity* v = this->Fighter("victim", vector3(0, 0, 0));
  // Torso 5 and head 95 make the total 400, a relative HP of 0 while still alive. The 10 on the
  // torso then kills.
  v->SetF(this->H("TorsoHealth"), 5.0f);
  v->SetF(this->H("HeadHealth"), 95.0f);
  this->phys->SetTargetEntity(v, true);
  dBodyID body = dGeomGetBody(this->Geom(v, "Torso"));
  ASSERT_NE(nullptr, body);
  dBodySetForce(body, 0, 0, 0);
  this->Arm(a);
  this->Touch(a, v, this->Geom(v, "Torso"));
  EXPECT_FALSE(this->Has(v, "isAlive"));
  // 500 times the blow's damage value, away from the attacker.
  const dReal* f = dBodyGetForce(body);
  // 500 × 10 = 5000 along +z, away from the attacker at z = −2.
  EXPECT_NEAR(5000.0, f[2], 1.0);
  EXPECT_NEAR(0.0, f[0], 1e-3);
  // A weapon touching the dead body pushes it ((contact - attacker) x d x 40) and deals no damage.
  dBodySetForce(body, 0, 0, 0);
  const int damageSeen = this->Count("WeaponDamage");
  this->Arm(a);
  this->Touch(a, v, this->Geom(v, "Head"));
  EXPECT_EQ(damageSeen, this->Count("WeaponDamage"));
  EXPECT_NEAR(95.0f, this->F(v, "HeadHealth"), 1e-3f);
  // (contact − attacker) is (0, 0, 2). The blow is 10, so the push is 2 × 10 × 40 = 800 along z.
  EXPECT_NEAR(2.0 * 10.0 * 40.0, dBodyGetForce(body)[2], 1.0);
  // A touch of the corpse still moves isAttacking to the victim's UID.
  EXPECT_EQ(v->GetEntityUID(), a->GetI(this->H("isAttacking")));
}

// The killing blow of a strong attacker (55 x 500) would throw the torso at 27500 x 0.01 / mass a second. A
// fighter of a world that scales its fighters ("movementOverrideScale") is pushed by at most its top speed; one
// of a world that does not, top speed or not, takes the push as it is.
TEST_F(FighterTest, ABlowPushesABodyPartByAtMostTheFightersTopSpeedWhereTheWorldScalesItsFighters) {
  struct Case {
    const char* name;
    bool scaled;  // the victim carries "movementOverrideScale"
  };
  const Case cases[] = {{"unscaled", false}, {"scaled", true}};
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The blow at strength 300 is 300 × 0.15 + 10 = 55, so the push would be 55 × 500 = 27500.
    jEntity* a = this->Fighter((std::string("attacker ") + c.name).c_str(), vector3(x, 0, -2), 300.0f);
    jEntity* v = this->Fighter((std::string("victim ") + c.name).c_str(), vector3(x, 0, 0));
    // Each pair stands 10 units along x from the previous one.
    x += 10.0f;
    v->SetF(this->H("TorsoHealth"), 5.0f);
    v->SetF(this->H("movementMaxSpeed"), 2.5f);
    if (c.scaled) v->SetF(this->H("movementOverrideScale"), 0.05f);
    this->phys->SetTargetEntity(v, true);
    dBodyID body = dGeomGetBody(this->Geom(v, "Torso"));
    ASSERT_NE(nullptr, body);
    dMass m;
    dBodyGetMass(body, &m);
    dBodySetForce(body, 0, 0, 0);
    this->Arm(a);
    this->Touch(a, v, this->Geom(v, "Torso"));
    ASSERT_FALSE(this->Has(v, "isAlive"));
    if (c.scaled) {
      // One step of 0.01 s at mass × 2.5/0.01 changes the speed by 2.5, the victim's
      // movementMaxSpeed.
      EXPECT_NEAR(m.mass * 2.5 / 0.01, dBodyGetForce(body)[2], 1.0) << "one step at this force: 2.5 a second";
    } else {
      EXPECT_NEAR(55.0 * 500.0, dBodyGetForce(body)[2], 1.0) << "500 times the damage";
    }
    EXPECT_NEAR(0.0, dBodyGetForce(body)[0], 1e-3);
    // Weaker pushes are as they were: a touch of the corpse, (contact - attacker) x d x 40.
    dBodySetForce(body, 0, 0, 0);
    // At strength 0 the blow is 10 again, so the corpse push is 2 × 10 × 40 = 800.
    a->SetF(this->H("BaseStrengthStat"), 0.0f);
    this->Arm(a);
    this->Touch(a, v, this->Geom(v, "Head"));
    EXPECT_NEAR(2.0 * 10.0 * 40.0, dBodyGetForce(body)[2], 1.0);
  }
}

TEST_F(FighterTest, MalformedWeaponMessagesAreLoggedAndIgnored) {
  jEntity* a = this->Fighter("attacker", vector3(0, 0, -2));
  jEntity* v = this->Fighter("victim", vector3(0, 0, 0));
  // A geom without a link record.
  dGeomID loose = dCreateSphere(nullptr, 0.5f);
  this->Arm(a);
  this->Touch(a, v, loose);
  dGeomDestroy(loose);
  EXPECT_NE(std::string::npos, this->log.text.find("without a link record")) << this->log.text;
  EXPECT_FLOAT_EQ(500.0f, this->Total(v));
  EXPECT_FALSE(this->Has(v, "isPained"));
  // No geom, no sender, no victim.
  jEntityMsg noGeom(a, this->H("WeaponDamage"), 1000000, 0, 0);
  v->HandleMsg(&noGeom);
  jEntityMsg noSender(nullptr, this->H("WeaponDamage"), 1000000, 0, jEntityMsg::FromPtr(this->Geom(v, "Head")));
  v->HandleMsg(&noSender);
  EXPECT_NE(std::string::npos, this->log.text.find("without a sender")) << this->log.text;
  this->Arm(a);
  jEntityMsg noVictim(nullptr, this->H("OurWeaponHasHit"), 0, 0, 0);
  a->HandleMsg(&noVictim);
  EXPECT_NE(std::string::npos, this->log.text.find("without a victim")) << this->log.text;
  EXPECT_FLOAT_EQ(500.0f, this->Total(v));
  // A geom of no body part.
  const int weaponGeom = [&] {
    this->phys->SetTargetEntity(v, true);
    // A box added to the victim under the name "Weapon", which is not one of kPartNames.
    return this->phys->AddBox(vector3(0.1f, 0.1f, 0.1f), vector3(0, 0, 0), quaternion(), 0, this->H("Weapon"));
  }();
  ASSERT_NE(0, weaponGeom);
  this->Touch(a, v, this->phys->FindGeom(weaponGeom)->geomID);
  EXPECT_NE(std::string::npos, this->log.text.find("not aimed at a known body part")) << this->log.text;
  EXPECT_FLOAT_EQ(500.0f, this->Total(v));
}

TEST_F(FighterTest, CorpseFrictionCommands) {
  const std::string c = this->fighter->GetFullName().Get();
  // 0.3 is the untargeted default.
  EXPECT_FLOAT_EQ(0.3f, std::stof(this->Tcl(c + ".getcorpsefriction")));
  // With nothing targeted, the new default applies to fighters attached afterwards.
  this->Tcl(c + ".setcorpsefriction 0.5");
  jEntity* e = this->Fighter("f", vector3(0, 0, 0));
  EXPECT_FLOAT_EQ(0.5f, this->F(e, "CorpseFriction"));
  // While attached, the untargeted default may not change.
  this->fighter->SetTargetEntity(nullptr, true);
  // Refused while entities are still attached, so the default stays 0.5.
  this->Tcl(c + ".setcorpsefriction 0.9");
  EXPECT_NE(std::string::npos, this->log.text.find("please verify all attached-to entities have been detached"));
  EXPECT_FLOAT_EQ(0.5f, std::stof(this->Tcl(c + ".getcorpsefriction")));
  this->fighter->SetTargetEntity(e, true);
  // With e targeted, the command sets and reads e's own friction.
  this->Tcl(c + ".setcorpsefriction 0.7");
  EXPECT_FLOAT_EQ(0.7f, this->F(e, "CorpseFriction"));
  EXPECT_FLOAT_EQ(0.7f, std::stof(this->Tcl(c + ".getcorpsefriction")));
}

}  // namespace

namespace {

// Two fighters under real physics: the attacker's weapon geom swings into the victim's head again and again;
// the damage arrives through the physics layer's contact messages, the victim dies, goes ragdoll and its limbs
// come to rest on the floor.
TEST_F(FighterTest, RepeatedWeaponContactsKillTheVictimWhichFallsAsARagdollAndRests) {
  auto* floor = dynamic_cast<jODEComponent*>(this->em->NewComponent("jodecomponent", "floor"));
  ASSERT_NE(nullptr, floor);
  floor->SetPhysType(1);
  // The static floor is a 20 × 1 × 20 box at the origin, so its top is at y = 0.5.
  floor->AddBox(vector3(20, 1, 20), vector3(0, 0, 0), quaternion(), 0, 0);
  jEntity* ground = this->NewEntity("ground");
  ASSERT_TRUE(ground->AddComponent("floor")) << this->log.text;

  // The victim: torso on bone 0 (root limb), head on bone 1 (a limb of its own), falling under gravity.
  this->phys->SetGravityAffected(true);
  const int torso = this->phys->LinkGeomToBone(2, 0, vector3(0, 0, 0), quaternion());
  const int head = this->phys->LinkGeomToBone(1, 1, vector3(0, 0, 0), quaternion());
  ASSERT_TRUE(this->phys->MakeLinkLimb(torso, 0, 0, 0, 0, 0));
  ASSERT_TRUE(this->phys->MakeLinkLimb(head, torso, -0.3f, 0.3f, -0.3f, 0.3f));

  // The attacker: a floating body that carries only its weapon (notify-only).
  auto* armed = dynamic_cast<jSkinnedODEComponent*>(this->em->NewComponent("jskinnedodecomponent", "armed"));
  ASSERT_NE(nullptr, armed);
  armed->SetPhysType(0);
  armed->SetMass(80.0f, vector3(1, 1, 1));
  armed->SetGravityAffected(false);
  // The fourth argument is 1 here, unlike the 0 on the victim's boxes.
  armed->AddBox(vector3(0.6f, 0.6f, 0.6f), vector3(0, 0, 0), quaternion(), 1, this->H("Weapon"));

  jEntity* v = this->Fighter("victim", vector3(0, 1.0f, 0));
  jODERagdollAnimTimeline* tl = this->AddRagdollTimeline(v);
  ASSERT_NE(nullptr, tl);
  jEntity* a = this->NewEntity("attacker");
  a->SetPosition(vector3(0, 5, -5));
  a->SetI(this->H("isAlive"), 1);
  ASSERT_TRUE(a->AddComponent("anim")) << this->log.text;
  ASSERT_TRUE(a->AddComponent("armed")) << this->log.text;
  ASSERT_TRUE(a->AddComponent("fighter")) << this->log.text;
  // The weapon is moved by hand through the attacker's body, read from physBodyID.
  dBodyID weapon = static_cast<dBodyID>(a->GetObj(this->H("physBodyID")));
  ASSERT_NE(nullptr, weapon);

  // Let the victim settle, then swing: five steps on its head, five steps away, a new attack each swing.
  for (int i = 0; i < 100; i++) this->StepOnce();
  float firstHP = -1.0f;
  int frame = 0;
  for (; frame < 400 && this->Has(v, "isAlive"); frame++) {
    const int phase = frame % 10;
    // Every ten frames the weapon is placed 0.35 in front (−z) of the head's centre for five
    // frames, then moved away. Each swing re-arms, so it counts as a new attack.
    if (phase == 0) {
      const vector3 h = Centre(this->Geom(v, "Head"));
      dBodySetPosition(weapon, h.x, h.y, h.z - 0.35f);
      this->Arm(a);
    } else if (phase == 5) {
      dBodySetPosition(weapon, 0, 5, -5);
    }
    // The velocity is zeroed every frame, so the weapon stays exactly where it was placed.
    dBodySetLinearVel(weapon, 0, 0, 0);
    this->StepOnce();
    // Records the relative HP at the first step where any part has lost health.
    if (firstHP < 0.0f && this->Total(v) < 500.0f) firstHP = this->F(v, "curRelativeHP");
  }
  ASSERT_FALSE(this->Has(v, "isAlive")) << this->log.text;
  // The first swing already lowered the victim's health, and it took several to kill.
  EXPECT_GT(firstHP, 0.0f);
  EXPECT_LT(firstHP, 1.0f);
  // Swings begin at frames 0, 10, 20 and 30, so a kill at frame 30 or later needs at least four
  // swings.
  EXPECT_GE(frame, 30) << "frames to the kill";
  EXPECT_GE(this->Count("WeaponDamage"), 4);
  EXPECT_EQ(1, this->Count("WeDied"));
  EXPECT_FLOAT_EQ(0.0f, this->F(v, "curRelativeHP"));
  dBodySetPosition(weapon, 0, 5, -5);

  // The ragdoll falls and its limbs come to rest on the floor (top at 0.5).
  this->phys->SetTargetEntity(v, true);
  ASSERT_TRUE(this->phys->IsRagdoll()) << this->log.text;
  // The root body and limb 1's body are the two limbs set up above.
  std::vector<dBodyID> limbs = {static_cast<dBodyID>(v->GetObj(this->H("physBodyID")))};
  if (jODELimbRecord* l = this->phys->FindLimb(1)) limbs.push_back(l->bodyID);
  this->phys->SetTargetEntity(nullptr, true);
  ASSERT_EQ(2u, limbs.size());
  for (int i = 0; i < 500; i++) this->StepOnce();
  std::vector<float> before;
  for (dBodyID b : limbs) before.push_back(zOpendeLayer::BodyGetPosition(b).y);
  for (int i = 0; i < 100; i++) this->StepOnce();
  for (size_t i = 0; i < limbs.size(); i++) {
    const float y = zOpendeLayer::BodyGetPosition(limbs[i]).y;
    // Between the 500th and the 600th settle step each limb moves less than 0.01, and it rests
    // above the floor top at 0.5, within the 0.45 bound.
    EXPECT_NEAR(before[i], y, 0.01f) << "limb " << i;
    EXPECT_GT(y, 0.45f) << "limb " << i;
    EXPECT_LT(y, 2.0f) << "limb " << i;
  }
}

}  // namespace
