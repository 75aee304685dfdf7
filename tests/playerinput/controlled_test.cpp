// The player-controlled AI component's movement vector: held keys of a
// controllable entity, the local steering vector of one that is not,
// cancelling directions, jumping, the entity's rotation and removal.
#include <cmath>
#include <string>

#include "entity/jcontrolledaicomponent.h"
#include "entity/jentity.h"
#include "mathlib/float4.h"
#include "playerinput_fixture.h"

namespace inputtest {
namespace {

// Runs the control component directly on the fixture's player and sets the key floats by hand.
class ControlledTest : public InputTest {
 protected:
  // Runs the component's AI step on the player.
  void Process() {
    auto* c = dynamic_cast<jControlledAIComponent*>(this->ks->Lookup("/sys/servers/entity/components/control"));
    ASSERT_NE(nullptr, c);
    // The player is made the component's target before the step, and the target is cleared
    // afterwards so the component does not keep it.
    ASSERT_TRUE(c->SetTargetEntity(this->player, false));
    c->Process(0.016f, 1);
    c->SetTargetEntity(nullptr, true);
  }
  // Sets the five key floats of the player (non-zero for the held ones).
  void Keys(std::initializer_list<const char*> held) {
    for (const char* k : {"MoveForward", "MoveBackward", "MoveLeft", "MoveRight", "MoveJump"}) this->player->SetF(H(k), 0.0f);
    // Held keys get the frame time as their value; the others stay 0.
    for (const char* k : held) this->player->SetF(H(k), 0.016f);
  }
};

// One case: the held keys, whether movementVec should exist afterwards, and its expected x, y and
// z.
struct VecCase {
  std::initializer_list<const char*> held;
  bool present;
  float x, y, z;
};

// A case that is not present expects the variable to be invalid; any other expects a Float4 with w
// 0.
void ExpectVec(jEntity* e, int h, const VecCase& c, const std::string& what) {
  if (!c.present) {
    EXPECT_FALSE(e->IsVarValid(h, 0)) << what << ": removed";
    return;
  }
  ASSERT_TRUE(e->IsVarValid(h, jEntity::Float4)) << what;
  const float4 v = e->GetF4(h);
  EXPECT_NEAR(c.x, v.x, 1e-4f) << what;
  EXPECT_NEAR(c.y, v.y, 1e-4f) << what;
  EXPECT_NEAR(c.z, v.z, 1e-4f) << what;
  EXPECT_EQ(0.0f, v.w) << what;
}

std::string Join(std::initializer_list<const char*> held) {
  std::string s;
  for (const char* k : held) s += std::string(k) + " ";
  // "nothing" names the case without keys in failure messages.
  return s.empty() ? "nothing" : s;
}

TEST_F(ControlledTest, HeldKeysOfAControllableEntity) {
  const float d = 0.70710678f;
  // Forward is -z and right is +x; a diagonal is normalized by d, about 0.7071; opposite keys
  // cancel and remove the vector; forward, backward and left leave (-1,0,0); jump sets y to 1
  // without normalizing, so forward and jump give (0,1,-1).
  const VecCase cases[] = {
      {{"MoveForward"}, true, 0, 0, -1},
      {{"MoveBackward"}, true, 0, 0, 1},
      {{"MoveLeft"}, true, -1, 0, 0},
      {{"MoveRight"}, true, 1, 0, 0},
      {{"MoveForward", "MoveLeft"}, true, -d, 0, -d},
      {{"MoveBackward", "MoveRight"}, true, d, 0, d},
      {{"MoveForward", "MoveBackward"}, false, 0, 0, 0},
      {{"MoveLeft", "MoveRight"}, false, 0, 0, 0},
      {{"MoveForward", "MoveBackward", "MoveLeft"}, true, -1, 0, 0},
      {{"MoveJump"}, true, 0, 1, 0},
      {{"MoveForward", "MoveJump"}, true, 0, 1, -1},
      {{}, false, 0, 0, 0},
  };
  // With isControllable set to 1, the held keys drive the vector.
  this->player->SetI(H("isControllable"), 1);
  for (const VecCase& c : cases) {
    Keys(c.held);
    Process();
    ExpectVec(this->player, H("movementVec"), c, Join(c.held));
  }
}

TEST_F(ControlledTest, TheEntityAxesTurnTheVector) {
  this->player->SetI(H("isControllable"), 1);
  this->player->RotY(90.0f);
  // The transform is read after the turn; forward is expected to be minus its third row.
  const matrix44& m = this->player->GetTransform();
  Keys({"MoveForward"});
  Process();
  const float4 v = this->player->GetF4(H("movementVec"));
  EXPECT_NEAR(-m.m[2][0], v.x, 1e-5f);
  EXPECT_NEAR(-m.m[2][1], v.y, 1e-5f);
  EXPECT_NEAR(-m.m[2][2], v.z, 1e-5f);
  EXPECT_GT(std::fabs(v.x), 0.99f) << "turned a quarter: forward lies along x";
}

TEST_F(ControlledTest, LocalSteeringOfAnEntityThatIsNotControllable) {
  const float d = 0.70710678f;
  struct LocalCase {
    float4 local;
    VecCase expected;
  };
  const LocalCase cases[] = {
      {{-1, 0, -1, 0}, {{}, true, -d, 0, -d}},
      {{1, 0, 1, 0}, {{}, true, d, 0, d}},
      {{0, 1, 0, 0}, {{}, true, 0, 1, 0}},
      {{0.5f, 0, 0, 0}, {{}, false, 0, 0, 0}},  // only exact -1 and +1 count
      {{-1, 0, 0.99f, 0}, {{}, true, -1, 0, 0}},
  };
  // Held keys are ignored while "isControllable" is 0 or absent.
  Keys({"MoveForward"});
  for (const LocalCase& c : cases) {
    this->player->SetF4(H("movementVecLocal"), c.local);
    Process();
    ExpectVec(this->player, H("movementVec"), c.expected,
              "local " + std::to_string(c.local.x) + "," + std::to_string(c.local.y) + "," + std::to_string(c.local.z));
  }
  // Without a local vector the last movement vector stays.
  this->player->SetF4(H("movementVecLocal"), float4{1, 0, 0, 0});
  Process();
  // Removing the local vector leaves movementVec at its last value (1,0,0).
  this->player->RemVariable(H("movementVecLocal"));
  Process();
  ExpectVec(this->player, H("movementVec"), {{}, true, 1, 0, 0}, "kept");
}

TEST_F(ControlledTest, MessagesFromTheInputServerEndInTheVector) {
  this->player->SetI(H("isControllable"), 1);
  // The links route the MoveForward and MoveLeft messages to the player.
  this->server->AddInputLink(H("MoveForward"), this->player);
  this->server->AddInputLink(H("MoveLeft"), this->player);
  Frame(0.016f, {"MoveForward", "MoveLeft"});
  // The message sets the key float to the frame time.
  EXPECT_NEAR(0.016f, this->player->GetF(H("MoveForward")), 1e-6f);
  Process();
  const float d = 0.70710678f;
  ExpectVec(this->player, H("movementVec"), {{}, true, -d, 0, -d}, "forward and left");
  // The Up messages zero the keys, so the vector is removed.
  Frame(0.016f, {"MoveForwardUp", "MoveLeftUp"});
  Process();
  ExpectVec(this->player, H("movementVec"), {{}, false, 0, 0, 0}, "released");
}

TEST_F(ControlledTest, GroupVariableAndType) {
  auto* c = dynamic_cast<jControlledAIComponent*>(this->ks->Lookup("/sys/servers/entity/components/control"));
  ASSERT_NE(nullptr, c);
  // The group variable handle must be the one named aiControlledCurGroup.
  EXPECT_EQ(H("aiControlledCurGroup"), c->GetGroupVarHandle());
  EXPECT_EQ(8, c->GetType());
}

}  // namespace
}  // namespace inputtest
