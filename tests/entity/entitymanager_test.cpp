// jEntityManager: its tree, the frame step, ids, entities, sectors, servers,
// components, messages, globals and spatial queries.
#include "entity_fixture.h"

#include <cmath>

#include "common/scriptcmd.h"
#include "entity/jentity.h"
#include "entity/jsector.h"
#include "jresource/juidserver.h"
#include "octree/zoctree.h"
#include "variable/zvariableserver.h"

// Declared so that the standalone UID server test can add the module to its own kernel server.
Z_DECLARE_MODULE(juidserver);

namespace {

using ztest::ScriptCmd;
using EntityManagerTest = EntityFixture;

TEST_F(EntityManagerTest, BuildsItsTree) {
  for (const char* p : {"utilities/entityuidserver", "utilities/entityoctree", "sectors", "entities", "servers", "components"}) {
    // Both the manager's "utilities" child and the full kernel path must exist; the streamed name
    // tells which path failed.
    EXPECT_NE(nullptr, this->em->Find("utilities") ? this->ks->Lookup((std::string("/sys/servers/entity/") + p).c_str()) : nullptr) << p;
  }
  EXPECT_TRUE(this->ks->Lookup("/sys/servers/entity/utilities/entityuidserver")->IsA("juidserver"));
  EXPECT_TRUE(this->ks->Lookup("/sys/servers/entity/utilities/entityoctree")->IsA("zoctree"));
  // The collect array that the sphere queries use starts empty.
  EXPECT_EQ(0, this->em->GetCollectArraySize());
}

// The frame time each server receives, for a table of frame times.
TEST_F(EntityManagerTest, FrameTimeIsClampedAndServersRunInCreationOrder) {
  this->em->NewServer("jtestserver", "a");
  this->em->NewServer("jtestserver", "b");
  this->em->NewServer("jtestserver", "c");
  this->em->NewServer("jtestserver", "x/y");  // below an intermediate object: never triggered
  // 0.2 is clamped to 0.048, 0.048 and 0.01 pass unchanged, and 0 reaches the servers as 0; the
  // strings match the %g form of the log.
  const struct { float in; const char* out; } table[] = {{0.2f, "0.048"}, {0.048f, "0.048"}, {0.01f, "0.01"}, {0.0f, "0"}};
  for (const auto& row : table) {
    EntityTestLog.clear();
    this->em->Trigger(row.in);
    const std::string o = row.out;
    // Only the three top-level servers are triggered, in creation order.
    EXPECT_EQ((std::vector<std::string>{"trigger a " + o, "trigger b " + o, "trigger c " + o}), EntityTestLog) << row.in;
  }
  EXPECT_TRUE(this->em->DelServer("b"));
  // A second delete of the same name finds nothing.
  EXPECT_FALSE(this->em->DelServer("b"));
  EntityTestLog.clear();
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"trigger a 0.02", "trigger c 0.02"}), EntityTestLog);
  // The first server of the class, "a", is found; the class name is matched with its case.
  EXPECT_EQ(this->em->FindServer("jtestserver"), this->ks->Lookup("/sys/servers/entity/servers/a"));
  EXPECT_EQ(nullptr, this->em->FindServer("jtestServer"));
}

TEST_F(EntityManagerTest, ElapsedTimeCountsOnlyItsOwnFrames) {
  // Ten frames pass before "late" exists; only the five after it count.
  for (int i = 0; i < 10; i++) this->em->Trigger(0.02f);
  jEntityServer* s = this->em->NewServer("jtestserver", "late");
  for (int i = 0; i < 5; i++) this->em->Trigger(0.02f);
  double expected = 0.0;
  // The float 0.02f is added five times, once per frame after creation.
  for (int i = 0; i < 5; i++) expected += 0.02f;
  EXPECT_DOUBLE_EQ(expected, s->GetElapsedTime());
}

TEST_F(EntityManagerTest, ServerAndComponentClassesAreChecked) {
  // A component class is refused as a server, and the refusal is logged.
  EXPECT_EQ(nullptr, this->em->NewServer("jtestcomponent", "notaserver"));
  EXPECT_TRUE(this->log.Has("Requested class 'jtestcomponent' is not an jentityserver-derivative"));
  EXPECT_EQ(nullptr, this->em->NewServer("nosuchclass", "s"));
  EXPECT_EQ(nullptr, this->ks->Lookup("/sys/servers/entity/servers/notaserver"));
  // The base jcomponent class itself cannot be instantiated; only derived classes can.
  EXPECT_EQ(nullptr, this->em->NewComponent("jcomponent", "base"));
  EXPECT_TRUE(this->log.Has("jEntityManager::NewComponent(): Error - you can not create a base jcomponent.  You must create a derivative thereof.  Call failed.\n"));
  // zroot exists but is not a jcomponent derivative.
  EXPECT_EQ(nullptr, this->em->NewComponent("zroot", "plain"));
  EXPECT_TRUE(this->log.Has("jEntityManager::NewComponent(): Error - Requested class 'zroot' is not an jcomponent-derviative.  Call failed.\n"));
  EXPECT_EQ(nullptr, this->ks->Lookup("/sys/servers/entity/components/plain"));
  // an existing object of another class at the path is refused, not reused
  this->ks->New("zroot", "/sys/servers/entity/servers/odd");
  EXPECT_EQ(nullptr, this->em->NewServer("jtestserver", "odd"));
  // the script commands answer null
  EXPECT_EQ(nullptr, ScriptCmd(this->em, "newserver").S("jsector").S("s2").Run().Out()->GetO());
  EXPECT_EQ(nullptr, ScriptCmd(this->em, "newcomponent").S("nosuch").S("c2").Run().Out()->GetO());
}

TEST_F(EntityManagerTest, ComponentsGetTheirClassHandles) {
  jComponent* c = this->em->NewComponent("jtestsub", "sub");
  ASSERT_NE(nullptr, c);
  // Two handles: the class's own first, then its parent's; jcomponent is not among them.
  ASSERT_EQ(2, c->GetNumClassHandles());
  EXPECT_EQ(this->H("jtestsub"), c->GetClassHandle(0));
  EXPECT_EQ(this->H("jtestcomponent"), c->GetClassHandle(1));
  EXPECT_FALSE(c->HasClassHandle(this->H("jcomponent")));
  // the same path gives the same object back
  EXPECT_EQ(c, this->em->NewComponent("jtestsub", "sub"));
}

TEST_F(EntityManagerTest, IdsAreReusedOldestFirstAndNamesFollow) {
  jSector* s = this->em->NewSector("s");
  jEntity* e[3];
  for (int i = 0; i < 3; i++) e[i] = this->em->NewEntity("thing", s, vector3(0, 0, 0), vector3(2, 2, 2));
  for (int i = 0; i < 3; i++) {
    // Ids start at 0, and each entity's object name is its id.
    EXPECT_EQ(i, e[i]->GetEntityUID());
    EXPECT_EQ(std::to_string(i), e[i]->GetName());
  }
  // The radius is half the box diagonal: sqrt(2²+2²+2²)/2 = sqrt(12)/2, about 1.732.
  EXPECT_FLOAT_EQ(std::sqrt(12.0f) / 2.0f, e[0]->GetRadius());
  EXPECT_STREQ("thing", e[0]->GetEntityName());
  EXPECT_TRUE(this->em->DelEntity(2));
  EXPECT_TRUE(this->em->DelEntity(0));
  // Id 0 is free now, so deleting it again fails.
  EXPECT_FALSE(this->em->DelEntity(0));
  // Released ids come back in release order (2 was freed before 0), then a fresh id follows.
  EXPECT_EQ(2, this->em->NewEntity("n", s, vector3(), vector3())->GetEntityUID());
  EXPECT_EQ(0, this->em->NewEntity("n", s, vector3(), vector3())->GetEntityUID());
  EXPECT_EQ(3, this->em->NewEntity("n", s, vector3(), vector3())->GetEntityUID());
  // a sector path that names nothing, or no sector, creates nothing and takes no id
  EXPECT_EQ(nullptr, ScriptCmd(this->em, "newentity").S("x").S("/nothing").F(0).F(0).F(0).F(1).F(1).F(1).Run().Out()->GetS());
  EXPECT_EQ(nullptr, ScriptCmd(this->em, "newentity").S("x").S("/sys/servers/entity").F(0).F(0).F(0).F(1).F(1).F(1).Run().Out()->GetS());
  // Ids 0 to 3 are in use, so the next entity gets 4 and its path ends in 4.
  EXPECT_STREQ("/sys/servers/entity/entities/4",
               ScriptCmd(this->em, "newentity").S("x").S("/sys/servers/entity/sectors/s").F(0).F(0).F(0).F(1).F(1).F(1).Run().Out()->GetS());
}

TEST_F(EntityManagerTest, DeletedEntityLeavesEveryList) {
  this->em->NewServer("jtestserver", "watch");
  jSector* s = this->em->NewSector("s");
  jEntity* a = this->em->NewEntity("a", s, vector3(), vector3(1, 1, 1));
  jEntity* b = this->em->NewEntity("b", s, vector3(), vector3(1, 1, 1));
  // b is visible and held by someone else (a camera, say)
  a->SetNextVisible(b);
  a->SetVisible(true);
  b->SetVisible(true);
  this->em->firstVisible = a;
  // An extra reference keeps b alive after the manager lets go of it.
  b->AddRef();
  EntityTestLog.clear();
  EXPECT_TRUE(this->em->DelEntity(1));
  // Each server is told of the deletion once, with the deleted entity's id.
  EXPECT_EQ((std::vector<std::string>{"deleted watch 1"}), EntityTestLog);
  // b is unlinked from the visible list, its parent, its sector and the octree; the sector now
  // holds only a.
  EXPECT_EQ(nullptr, a->GetNextVisible());
  EXPECT_FALSE(b->IsVisible());
  EXPECT_EQ(nullptr, b->GetParent());
  EXPECT_EQ(nullptr, b->GetSector());
  EXPECT_EQ(nullptr, b->GetOctElement()->octnode);
  EXPECT_EQ(a, s->GetFirstEntity());
  EXPECT_EQ(a, s->GetLastEntity());
  // the id goes to a new object, not to the one still alive
  jEntity* c = this->em->NewEntity("c", s, vector3(), vector3(1, 1, 1));
  EXPECT_NE(b, c);
  EXPECT_EQ(c, this->ks->Lookup("/sys/servers/entity/entities/1"));
  // Drops the extra reference taken above.
  b->Release();
  EXPECT_TRUE(this->em->DelEntity(0));
  // Deleting the head of the visible list clears the manager's firstVisible.
  EXPECT_EQ(nullptr, this->em->firstVisible);
}

TEST_F(EntityManagerTest, ComponentsAttachDetachAndDelete) {
  this->em->NewComponent("jtestcomponent", "base");
  jSector* s = this->em->NewSector("s");
  jEntity* e[3];
  for (jEntity*& x : e) {
    x = this->em->NewEntity("e", s, vector3(), vector3());
    // Each add attaches the one shared component, so its attach count rises to three.
    EXPECT_TRUE(x->AddComponent("base"));
  }
  jComponent* base = static_cast<jComponent*>(this->ks->Lookup("/sys/servers/entity/components/base"));
  EXPECT_EQ(3, base->GetAttachCount());
  EXPECT_TRUE(e[2]->RemComponent("base"));
  EXPECT_EQ(2, base->GetAttachCount());
  // Removing a component that is no longer attached fails.
  EXPECT_FALSE(e[2]->RemComponent("base"));
  EXPECT_FALSE(e[2]->AddComponent("nothere"));
  EXPECT_TRUE(this->log.Has("jEntity::AddComponent() - Error: jEntity was unable to add component name 'nothere' - a component of that name was not found in parent entity server.\n"));
  // still attached: the delete is reported and the component stays
  EXPECT_FALSE(ScriptCmd(this->em, "delcomponent").S("base").Run().Out()->GetB());
  EXPECT_TRUE(this->log.Has("Error: jEntityManager::DelComponent() was unable to free the component"));
  EXPECT_EQ(base, this->ks->Lookup("/sys/servers/entity/components/base"));
  // the manager's reference is gone; the last entity's release frees the component
  this->em->DelEntity(0);
  EXPECT_EQ(base, this->ks->Lookup("/sys/servers/entity/components/base"));
  // e[2] detached earlier, so entity 1 held the last attachment.
  this->em->DelEntity(1);
  EXPECT_EQ(nullptr, this->ks->Lookup("/sys/servers/entity/components/base"));
  EXPECT_FALSE(this->em->DelComponent("base"));
  // The name is free again; a component that no entity holds is deleted at once.
  jComponent* again = this->em->NewComponent("jtestcomponent", "base");
  ASSERT_NE(nullptr, again);
  EXPECT_TRUE(this->em->DelComponent("base"));
}

TEST_F(EntityManagerTest, ServerMessagesReachEveryServer) {
  jTestServer* a = static_cast<jTestServer*>(this->em->NewServer("jtestserver", "a"));
  this->em->NewServer("jtestserver", "b");
  // a answers true, yet b still gets the message.
  a->answer = true;
  EntityTestLog.clear();
  // The message's argument 1 shows up as the logged value.
  ScriptCmd(this->em, "sendservermsgi").S("ChangeControlMode").I(1).Run();
  EXPECT_EQ((std::vector<std::string>{"msg a 1", "msg b 1"}), EntityTestLog);
}

TEST_F(EntityManagerTest, SphereMessagesByTypeMaskAndMode) {
  jTestComponent* c1 = static_cast<jTestComponent*>(this->em->NewComponent("jtestcomponent", "one"));
  jTestComponent* c3 = static_cast<jTestComponent*>(this->em->NewComponent("jtestsub", "three"));
  c1->type = 1;
  c3->type = 3;
  jSector* s = this->em->NewSector("s");
  // a (id 0) and b (id 1) lie inside the sphere of radius 10 around (1, 0, 0); far, at x = 500,
  // lies outside it.
  jEntity* a = this->em->NewEntity("a", s, vector3(0, 0, 0), vector3(1, 1, 1));
  jEntity* b = this->em->NewEntity("b", s, vector3(3, 0, 0), vector3(1, 1, 1));
  this->em->NewEntity("far", s, vector3(500, 0, 0), vector3(1, 1, 1));
  a->AddComponent("one");
  b->AddComponent("three");
  jEntityMsg msg(nullptr, this->H("Poke"), 0, 0, 0);
  // Each row gives the collect array size, type mask, mode and expected log. With size 0 nothing
  // is collected. In mode 0 one shared bit is enough: mask 1 reaches types 1 and 3, mask 2 only
  // type 3. Mode 1 with mask 3 reaches only type 3, which has both bits; mode 2 with mask 1
  // reaches neither.
  const struct { int size, mask, mode; std::vector<std::string> seen; } table[] = {
      {0, 1, 0, {}},
      {8, 1, 0, {"entitymsg one 0", "entitymsg three 1"}},
      {8, 3, 1, {"entitymsg three 1"}},
      {8, 2, 0, {"entitymsg three 1"}},
      {8, 1, 2, {}},
  };
  for (const auto& row : table) {
    this->em->SetCollectArraySize(row.size);
    EntityTestLog.clear();
    this->em->SendMsgInSphere(&msg, row.mask, row.mode, vector3(1, 0, 0), 10.0f);
    EXPECT_EQ(row.seen, EntityTestLog) << row.size << " " << row.mask << " " << row.mode;
  }
  this->em->UpdateOctree();
  // After the update, the octree root counts all three entities, far included.
  EXPECT_EQ(3, this->em->GetOctree()->GetRoot()->all_num_elms);
}

TEST_F(EntityManagerTest, GlobalsThroughScriptsAreChecked) {
  const int h = this->H("score");
  ScriptCmd(this->em, "setglobalint").I(h).I(42).Run();
  EXPECT_EQ(42, ScriptCmd(this->em, "getglobalint").I(h).Run().Out()->GetI());
  // a getter of a missing or other-typed global answers 0 with a log line
  EXPECT_EQ(0.0f, ScriptCmd(this->em, "getglobalfloat").I(h).Run().Out()->GetF());
  EXPECT_EQ(0.0f, ScriptCmd(this->em, "getglobalfloat").I(this->H("never")).Run().Out()->GetF());
  ScriptCmd(this->em, "setglobalfloat").I(h).F(1.5f).Run();
  // Setting a float under the int's handle leaves the int 42 in place.
  EXPECT_EQ(42, this->em->GetGlobalInt(h));
  ScriptCmd(this->em, "setglobalvector").I(this->H("v")).F(1).F(2).F(3).F(4).Run();
  // Four floats are passed; z is the third, 3.
  EXPECT_FLOAT_EQ(3.0f, this->em->GetGlobalVector(this->H("v")).z);
  ScriptCmd(this->em, "setglobalstring").I(this->H("s")).S("hi").Run();
  EXPECT_STREQ("hi", ScriptCmd(this->em, "getglobalstring").I(this->H("s")).Run().Out()->GetS());
  // The type mismatch was logged.
  EXPECT_TRUE(this->log.Has("no global variable of that type"));
}

TEST_F(EntityManagerTest, SectorsHoldTheirEntitiesInOrder) {
  jSector* s = this->em->NewSector("s");
  jSector* t = this->em->NewSector("t");
  EXPECT_STREQ("s", s->GetSectorName());
  jEntity* e[3];
  for (jEntity*& x : e) x = this->em->NewEntity("e", s, vector3(), vector3());
  // Moving e[1] out links its neighbours e[0] and e[2] directly.
  e[1]->SetSector(t);
  EXPECT_EQ(e[2], e[0]->GetSectorNext());
  EXPECT_EQ(e[0], e[2]->GetSectorPrev());
  EXPECT_EQ(t, e[1]->GetSector());
  EXPECT_EQ(e[1], t->GetFirstEntity());
  e[0]->SetSector(s);  // the same sector again: to the tail
  EXPECT_EQ(e[2], s->GetFirstEntity());
  EXPECT_EQ(e[0], s->GetLastEntity());
  // a sector that holds entities is not deleted
  EXPECT_FALSE(this->em->DelSector("t"));
  e[1]->SetSector(s);
  // Now that t is empty it is deleted; a second delete finds nothing.
  EXPECT_TRUE(this->em->DelSector("t"));
  EXPECT_FALSE(this->em->DelSector("t"));
  ScriptCmd(e[0], "setsector").S("/sys/servers/entity").Run();  // not a sector: refused
  EXPECT_EQ(s, e[0]->GetSector());
  // getsector answers the sector's full path.
  EXPECT_STREQ("/sys/servers/entity/sectors/s", ScriptCmd(e[0], "getsector").Run().Out()->GetS());
}

TEST_F(EntityManagerTest, ForeignObjectsAndLostContainersAreRefused) {
  // an object squatting on the next entity name keeps it; the id is skipped
  this->ks->New("zroot", "/sys/servers/entity/entities/0");
  jSector* s = this->em->NewSector("s");
  jEntity* e = this->em->NewEntity("e", s, vector3(), vector3());
  // Id 0 was skipped because its name was taken.
  EXPECT_EQ(1, e->GetEntityUID());
  EXPECT_TRUE(this->log.Has("'0' under entities is taken by another object, id skipped"));
  // The squatting object is not an entity, so nothing is deleted under id 0.
  EXPECT_FALSE(this->em->DelEntity(0));
  // a script that deleted a container gets refusals, not crashes
  this->ks->Lookup("/sys/servers/entity/components")->Release();
  EXPECT_EQ(nullptr, ScriptCmd(this->em, "newcomponent").S("jtestcomponent").S("c").Run().Out()->GetO());
  EXPECT_FALSE(ScriptCmd(this->em, "delcomponent").S("c").Run().Out()->GetB());
  this->ks->Lookup("/sys/servers/entity/sectors")->Release();
  EXPECT_EQ(nullptr, ScriptCmd(this->em, "newsector").S("t").Run().Out()->GetS());
  // With the sectors container gone, e no longer reports a sector.
  EXPECT_EQ(nullptr, e->GetSector());
  EXPECT_TRUE(this->log.Has("the container 'components' is gone"));
}

TEST(UIDServerTest, FreshThenReleasedOldestFirst) {
  zKernelServer* ks = new zKernelServer;
  ztest::CaptureLog log;
  ks->SetLogHandler(&log);
  Z_ADD_MODULE(ks, juidserver);
  jUIDServer* u = static_cast<jUIDServer*>(ks->New("juidserver", "/u"));
  // Fresh ids count up from 0.
  EXPECT_EQ(0, u->GetNewID());
  EXPECT_EQ(1, u->GetNewID());
  EXPECT_EQ(2, u->GetNewID());
  EXPECT_TRUE(u->ReleaseID(1));
  EXPECT_TRUE(u->ReleaseID(0));
  // a released id or one never handed out cannot be released
  EXPECT_FALSE(u->ReleaseID(1));
  EXPECT_FALSE(u->ReleaseID(7));
  ScriptCmd(u, "releaseid").I(-3).Run();
  // Three refusals in all: 1 a second time, 7 and -3.
  EXPECT_EQ(3, log.Count("not in use, release refused"));
  // Released ids come back oldest first, 1 then 0, and then fresh ids resume at 3.
  EXPECT_EQ(1, ScriptCmd(u, "getnewid").Run().Out()->GetI());
  EXPECT_EQ(0, u->GetNewID());
  EXPECT_EQ(3, u->GetNewID());
  u->Release();
  ks->SetLogHandler(nullptr);
  delete ks;
}

}  // namespace
