// jEntity: variables, transforms, components with dependencies, messages
// and the component base's target entity.
#include "entity_fixture.h"

#include <functional>

#include "common/scriptcmd.h"
#include "entity/jentity.h"
#include "entity/jsector.h"
#include "kernel/zclass.h"

namespace {

using ztest::ScriptCmd;

}  // namespace

// A component that runs `act` on the receiving entity while handling a message
// (detaching components, deleting the entity), then declines it.
class jDetachingComponent : public jTestComponent {
 public:
  // The base call logs the message first. After running act, returning false makes the entity
  // offer the message to the next component, if one is still attached.
  bool HandleMsg(jEntityMsg* msg) override {
    jTestComponent::HandleMsg(msg);
    if (this->act) this->act(msg->receiver);
    return false;
  }
  std::function<void(jEntity*)> act;
};

// The module is declared here and added to the kernel only by the test that uses it.
Z_DECLARE_MODULE(jdetachingcomponent);

namespace {

class EntityTest : public EntityFixture {
 protected:
  void SetUp() override {
    EntityFixture::SetUp();
    this->sector = this->em->NewSector("s");
    // Being the first entity created, it has UID 0, which
    // DetachingAComponentDetachesItsDependantsFirst passes to DelEntity.
    this->e = this->em->NewEntity("e", this->sector, vector3(1, 2, 3), vector3(1, 1, 1));
  }
  jSector* sector = nullptr;
  jEntity* e = nullptr;
};

TEST_F(EntityTest, VariablesChangeTypeAndDefault) {
  const int h = this->H("x");
  this->e->SetF(h, 1.5f);
  // The variable holds a float, so reading it as an int gives the default 0. IsVarValid also
  // checks the stored type.
  EXPECT_EQ(0, this->e->GetI(h));
  EXPECT_TRUE(this->e->IsVarValid(h, 2));
  EXPECT_FALSE(this->e->IsVarValid(h, 1));
  // Setting an int replaces the float in the same handle, so GetF now falls back to 0.
  this->e->SetI(h, 7);
  EXPECT_EQ(7, this->e->GetI(h));
  EXPECT_EQ(0.0f, this->e->GetF(h));
  EXPECT_TRUE(this->e->IsVarValid(h, 0));
  this->e->RemVariable(h);
  EXPECT_FALSE(this->e->IsVarValid(h, 0));
  EXPECT_EQ(0.0f, this->e->GetF(h));
  // After RemVariable, setting the handle again reuses it: the render context still counts a
  // single variable.
  this->e->SetF(h, 2.0f);
  EXPECT_EQ(2.0f, this->e->GetF(h));
  EXPECT_EQ(1, this->e->GetRenderContext().GetNumVariables());
  this->e->SetS(this->H("name"), "bob");
  EXPECT_STREQ("bob", ScriptCmd(this->e, "gets").I(this->H("name")).Run().Out()->GetS());
  // A numeric variable read as a string gives null.
  EXPECT_EQ(nullptr, this->e->GetS(h));
  this->e->SetZ(this->H("obj"), this->em);
  EXPECT_EQ(this->em, ScriptCmd(this->e, "getz").I(this->H("obj")).Run().Out()->GetO());
  ScriptCmd(this->e, "setf4").I(this->H("f4")).F(1).F(2).F(3).F(4).Run();
  EXPECT_EQ(4.0f, this->e->GetF4(this->H("f4")).w);
  EXPECT_EQ(0.0f, this->e->GetF4(h).x);
  // Handle 123456 was never registered, so setf is refused and no variable appears under it.
  ScriptCmd(this->e, "setf").I(123456).F(1.0f).Run();  // no such handle: refused
  EXPECT_FALSE(this->e->IsVarValid(123456, 0));
}

TEST_F(EntityTest, TransformsKeepPositionAndTurnAxes) {
  const struct { const char* cmd; } rots[] = {{"rotu"}, {"rotx"}};
  for (const auto& r : rots) {
    this->e->ResetRot();
    // Both rotu and rotx by 90 degrees turn the second row of the transform to (0,0,1) and leave
    // the position at (1,2,3).
    ScriptCmd(this->e, r.cmd).F(90.0f).Run();
    EXPECT_TRUE(this->e->GetPosition().IsEqual(vector3(1, 2, 3), 1e-5f)) << r.cmd;
    const matrix44& m = this->e->GetTransform();
    EXPECT_TRUE(vector3(m.m[1][0], m.m[1][1], m.m[1][2]).IsEqual(vector3(0, 0, 1), 1e-5f)) << r.cmd;
  }
  this->e->ResetRot();
  this->e->RotV(90.0f);
  EXPECT_TRUE(this->e->GetTransform().ZAxis().IsEqual(vector3(1, 0, 0), 1e-5f));
  // TransUVN moves along the entity's own axes. After RotV(90) its Z axis is (1,0,0), so a unit n
  // step moves x from 1 to 2.
  this->e->TransUVN(vector3(0, 0, 1));
  EXPECT_TRUE(this->e->GetPosition().IsEqual(vector3(2, 2, 3), 1e-5f));
  // TransXYZ moves along the world axes, so z goes from 3 to 4.
  this->e->TransXYZ(vector3(0, 0, 1));
  EXPECT_TRUE(this->e->GetPosition().IsEqual(vector3(2, 2, 4), 1e-5f));
  // This quaternion is a 90 degree turn about y, and it reads back unchanged.
  this->e->SetRot(quaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f));
  const quaternion q = this->e->GetRot();
  EXPECT_NEAR(0.70710678f, q.y, 1e-5f);
  EXPECT_NEAR(0.70710678f, q.w, 1e-5f);
  // looking straight up leaves u and v zero; looking at itself leaves all three rows zero
  this->e->LookAt(vector3(2, 10, 4));
  EXPECT_EQ(0.0f, this->e->GetTransform().XAxis().Length());
  EXPECT_EQ(0.0f, this->e->GetTransform().YAxis().Length());
  this->e->LookAt(this->e->GetPosition());
  EXPECT_EQ(0.0f, this->e->GetTransform().ZAxis().Length());
  // From (2,2,4), the target (2,2,0) lies toward -z, and the Z axis ends as (0,0,1), pointing away
  // from the target. The position does not move.
  this->e->LookAt(vector3(2, 2, 0));
  EXPECT_TRUE(this->e->GetTransform().ZAxis().IsEqual(vector3(0, 0, 1), 1e-5f));
  EXPECT_TRUE(this->e->GetPosition().IsEqual(vector3(2, 2, 4), 1e-5f));
}

TEST_F(EntityTest, DetachingAComponentDetachesItsDependantsFirst) {
  this->em->NewComponent("jtestcomponent", "body");
  this->em->NewComponent("jtestdependent", "brain");
  // "brain" is a jtestdependent, so it fails the dependency check until "body" is attached.
  EXPECT_FALSE(this->e->AddComponent("brain"));
  EXPECT_TRUE(this->log.Has("jEntity::AddComponent() - Error: component 'brain' failed its dependency check.\n"));
  EXPECT_TRUE(this->e->AddComponent("body"));
  EXPECT_TRUE(this->e->AddComponent("brain"));
  EntityTestLog.clear();
  ScriptCmd(this->e, "remcomponent").S("body").Run();
  // Removing body first detaches brain, which depends on it.
  EXPECT_EQ((std::vector<std::string>{"detach brain 0", "detach body 0"}), EntityTestLog);
  // A type of -1 matches every component, so zero means nothing is left attached.
  EXPECT_EQ(0, this->e->CountComponentsByType(-1));
  // deleting the entity detaches its components, dependants first as well
  this->e->AddComponent("body");
  this->e->AddComponent("brain");
  EntityTestLog.clear();
  this->em->DelEntity(0);
  EXPECT_EQ((std::vector<std::string>{"detach brain 0", "detach body 0"}), EntityTestLog);
}

TEST_F(EntityTest, ComponentQueriesByClassNameAndType) {
  static_cast<jTestComponent*>(this->em->NewComponent("jtestcomponent", "a"))->type = 8;
  static_cast<jTestComponent*>(this->em->NewComponent("jtestsub", "b"))->type = 1;
  static_cast<jTestComponent*>(this->em->NewComponent("jtestsub", "c"))->type = 9;
  for (const char* n : {"a", "b", "c"}) this->e->AddComponent(n);
  jComponent* b = static_cast<jComponent*>(this->ks->Lookup("/sys/servers/entity/components/b"));
  jComponent* c = static_cast<jComponent*>(this->ks->Lookup("/sys/servers/entity/components/c"));
  // The type mask is the OR of 8, 1 and 9, which is 9.
  EXPECT_EQ(9, this->e->GetTypeMask());
  EXPECT_EQ(b, this->e->GetComponentByClass(this->H("jtestsub"), 1));
  // Indices count from 1 and a class also matches its subclasses: a, b and c are all
  // jtestcomponent, and c is the third.
  EXPECT_EQ(c, this->e->GetComponentByClass(this->H("jtestcomponent"), 3));
  EXPECT_EQ(nullptr, this->e->GetComponentByClass(this->H("jtestsub"), 3));
  EXPECT_EQ(3, this->e->CountComponentsByClass(this->H("jtestcomponent")));
  // Types 8 and 9 both have bit 8 set, so the second match is c. Likewise b (1) and c (9) are the
  // two with bit 1.
  EXPECT_EQ(c, this->e->GetComponentByType(8, 2));
  EXPECT_EQ(2, this->e->CountComponentsByType(1));
  EXPECT_EQ(b, this->e->GetComponentByName(this->H("b"), 1));
  EXPECT_EQ(1, this->e->CountComponentsByName(this->H("c")));
  this->e->RemComponent("c");
  // With c removed, a (8) and b (1) still give 9. Removing a as well leaves 1.
  EXPECT_EQ(9, this->e->GetTypeMask());
  this->e->RemComponent("a");
  EXPECT_EQ(1, this->e->GetTypeMask());
}

TEST_F(EntityTest, MessagesGoToTheFirstComponentThatTakesThem) {
  jEntityMsg msg(nullptr, this->H("Hit"), 0, 0, 0);
  // With no component attached the message is declined, but the receiver is still set to the
  // entity.
  EXPECT_FALSE(this->e->HandleMsg(&msg));
  EXPECT_EQ(this->e, msg.receiver);
  static_cast<jTestComponent*>(this->em->NewComponent("jtestcomponent", "p"))->answer = false;
  static_cast<jTestComponent*>(this->em->NewComponent("jtestcomponent", "q"))->answer = true;
  static_cast<jTestComponent*>(this->em->NewComponent("jtestcomponent", "r"))->answer = true;
  for (const char* n : {"p", "q", "r"}) this->e->AddComponent(n);
  EntityTestLog.clear();
  EXPECT_TRUE(this->e->HandleMsg(&msg));
  // p declines and q takes the message, so r is never offered it.
  EXPECT_EQ((std::vector<std::string>{"entitymsg p 0", "entitymsg q 0"}), EntityTestLog);
}

TEST_F(EntityTest, MessagesSurviveComponentsDetachedOrTheEntityDeletedWhileHandling) {
  // "first" acts, "victim" and "last" would take the message.
  struct Case {
    const char* what;
    std::function<void(jEntityManager*, jEntity*)> act;
    bool handled;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"detaches the next one", [](jEntityManager*, jEntity* e) { e->RemComponent("victim"); }, true,
       {"entitymsg first", "detach victim", "entitymsg last"}},
      {"detaches itself", [](jEntityManager*, jEntity* e) { e->RemComponent("first"); }, true,
       {"entitymsg first", "detach first", "entitymsg victim"}},
      {"detaches itself and the next one",
       [](jEntityManager*, jEntity* e) {
         e->RemComponent("first");
         e->RemComponent("victim");
       },
       true, {"entitymsg first", "detach first", "detach victim", "entitymsg last"}},
      // Nothing more is offered by a deleted entity; it dies when the call lets go of it.
      {"deletes its entity", [](jEntityManager* em, jEntity* e) { em->DelEntity(e->GetEntityUID()); }, false,
       {"entitymsg first", "detach first", "detach victim", "detach last"}},
  };
  Z_ADD_MODULE(this->ks, jdetachingcomponent);
  auto* first = static_cast<jDetachingComponent*>(this->em->NewComponent("jdetachingcomponent", "first"));
  static_cast<jTestComponent*>(this->em->NewComponent("jtestcomponent", "victim"))->answer = true;
  static_cast<jTestComponent*>(this->em->NewComponent("jtestcomponent", "last"))->answer = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jEntity* ent = this->em->NewEntity("m", this->sector, vector3(), vector3(1, 1, 1));
    for (const char* n : {"first", "victim", "last"}) ASSERT_TRUE(ent->AddComponent(n));
    const int uid = ent->GetEntityUID();
    jEntityManager* em = this->em;
    // c is captured by reference, which holds because cases outlives the loop. The entity passed
    // in is the receiving one.
    first->act = [&c, em](jEntity* e) { c.act(em, e); };
    zRef<jEntity> ref(ent);
    jEntityMsg msg(nullptr, this->H("Hit"), 0, 0, 0);
    EntityTestLog.clear();
    EXPECT_EQ(c.handled, ent->HandleMsg(&msg));
    std::vector<std::string> want;
    // The test components append the entity UID to each log line.
    for (const std::string& line : c.log) want.push_back(line + " " + std::to_string(uid));
    EXPECT_EQ(want, EntityTestLog);
    EXPECT_EQ(!c.handled, !ref.isvalid());  // only the deleting case has lost its entity
    // Entities that survived are deleted here, so every case ends with no entity.
    if (ref.isvalid()) this->em->DelEntity(uid);
    EXPECT_FALSE(ref.isvalid());
    // Each component is back to a reference count of 1, so no deleted or detached entity keeps a
    // reference to it.
    for (const char* n : {"first", "victim", "last"}) EXPECT_EQ(1, this->em->GetComponents()->Find(n)->GetRefCount()) << n;
  }
}

TEST_F(EntityTest, TargetEntityNeedsTheComponentAttached) {
  jComponent* c = this->em->NewComponent("jtestcomponent", "tool");
  jEntity* other = this->em->NewEntity("o", this->sector, vector3(), vector3());
  this->e->AddComponent("tool");
  // "other" lacks the tool component, so the script command refuses it and logs why.
  EXPECT_FALSE(ScriptCmd(c, "settargetentity").O(other).Run().Out()->GetB());
  EXPECT_TRUE(this->log.Has("jComponent::SetTargetEntity() - target entity did not have a required component attached, therefore tool's call to SetTargetEntity() failed\n"));
  EXPECT_TRUE(ScriptCmd(c, "settargetentity").O(this->e).Run().Out()->GetB());
  EXPECT_EQ(this->e, ScriptCmd(c, "gettargetentity").Run().Out()->GetO());
  // A sector is not an entity, so this fails and the earlier target stays.
  EXPECT_FALSE(ScriptCmd(c, "settargetentity").O(this->sector).Run().Out()->GetB());  // not an entity
  EXPECT_EQ(this->e, c->GetTargetEntity());
  // With true as the second argument the call succeeds on "other", even though it lacks the
  // component.
  EXPECT_TRUE(c->SetTargetEntity(other, true));
  this->em->DelEntity(other->GetEntityUID());
  EXPECT_EQ(nullptr, c->GetTargetEntity());  // the target clears when its entity dies
}

}  // namespace

// Registers jDetachingComponent under the script name jdetachingcomponent, with jtestcomponent as
// its parent class and no script commands.
Z_IMPLEMENT_CLASS_NOCMDS(jDetachingComponent, jdetachingcomponent, "jtestcomponent")
