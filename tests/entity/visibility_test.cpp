// The visible collector: first-frame flagging, the box-against-plane test of
// the camera's frustum, portal chains and rings, and entities deleted while
// listed; the portal component's message and commands.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/scriptcmd.h"
#include "entity/jentity.h"
#include "entity/jportalcomponent.h"
#include "entity/jsector.h"
#include "entity/jvisiblecollector.h"
#include "entity_fixture.h"

namespace {

using ztest::ScriptCmd;

class VisibilityTest : public EntityFixture {
 protected:
  void SetUp() override {
    EntityFixture::SetUp();
    this->em->NewComponent("jtestrenderable", "look");
    this->em->NewComponent("jportalcomponent", "portal");
    this->collector = dynamic_cast<jVisibleCollector*>(this->em->NewServer("jvisiblecollector", "visible"));
    ASSERT_NE(nullptr, this->collector);
    this->home = this->em->NewSector("home");
    // The camera at the origin looks along -z with a 90 degree view angle and a range of 100.
    this->camera = this->em->NewEntity("camera", this->home, vector3(0, 0, 0), vector3(1, 1, 1));
    this->camera->SetF(H("viewAngle"), 90.0f);
    this->camera->SetF(H("viewRange"), 100.0f);
  }

  // A renderable entity in `sector`.
  jEntity* Thing(const char* name, jSector* sector, const vector3& pos, const vector3& size = vector3(1, 1, 1)) {
    jEntity* e = this->em->NewEntity(name, sector, pos, size);
    EXPECT_TRUE(e->AddComponent("look"));
    return e;
  }

  // A renderable portal entity in `from` leading from `from` to `to`.
  jEntity* Portal(const char* name, jSector* from, jSector* to, const vector3& pos) {
    jEntity* e = this->Thing(name, from, pos);
    EXPECT_TRUE(e->AddComponent("portal"));
    jEntityMsg msg(nullptr, H("PortalSetSectors"), jEntityMsg::FromPtr(from), jEntityMsg::FromPtr(to), 0);
    EXPECT_TRUE(e->HandleMsg(&msg));
    return e;
  }

  void SetCamera(jEntity* e) {
    jServerMsg msg(H("SetCameraEntity"), jEntityMsg::FromPtr(e));
    this->em->SendServerMsg(&msg);
  }

  // Sets the camera and runs the first frame (which lists nothing), so that the next Trigger walks.
  void StartWalking() {
    this->SetCamera(this->camera);
    this->em->Trigger(0.02f);
  }

  // The names on the visible list, in order (stops after 1000: a cycle).
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    for (jEntity* e = this->em->firstVisible; e && names.size() < 1000; e = e->GetNextVisible()) {
      names.push_back(e->GetEntityName());
    }
    return names;
  }

  jVisibleCollector* collector = nullptr;
  jSector* home = nullptr;
  jEntity* camera = nullptr;
};

// The first frame flags the camera sector's entities; each keeps the flag
// until it has once been listed (and loses it the frame after, like any
// listed entity), so an entity not yet seen stays flagged.
TEST_F(VisibilityTest, TheFirstFrameOnlyFlagsAndEachKeepsItsFlagUntilOnceListed) {
  jEntity* near = Thing("near", this->home, vector3(0, 0, -10));
  jEntity* behind = Thing("behind", this->home, vector3(0, 0, 10));
  jSector* other = this->em->NewSector("other");
  jEntity* away = Thing("away", other, vector3(0, 0, -10));
  this->SetCamera(this->camera);
  this->em->Trigger(0.02f);
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(nullptr, this->em->firstVisible);
  EXPECT_TRUE(this->camera->IsVisible());
  EXPECT_TRUE(near->IsVisible());
  EXPECT_TRUE(behind->IsVisible());
  EXPECT_FALSE(away->IsVisible()) << "only the camera's sector";
  // The second frame walks; the entity behind the camera, not listed, keeps its first-frame flag.
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"near"}), Listed());
  EXPECT_TRUE(near->IsVisible());
  EXPECT_TRUE(behind->IsVisible()) << "flagged until once listed";
  EXPECT_FALSE(away->IsVisible());
  this->em->Trigger(0.02f);
  EXPECT_TRUE(behind->IsVisible()) << "still never listed";
  // Once it comes into view it is listed, and the frame after it is out of view again it loses the flag.
  behind->SetPosition(vector3(0, 0, -12));
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"near", "behind"}), Listed());
  behind->SetPosition(vector3(0, 0, 10));
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"near"}), Listed());
  EXPECT_FALSE(behind->IsVisible());
}

TEST_F(VisibilityTest, ZeroTimeStepsKeepFlaggingAndACameraSetLateWalksAtOnce) {
  Thing("near", this->home, vector3(0, 0, -10));
  this->SetCamera(this->camera);
  this->em->Trigger(0.0f);
  this->em->Trigger(0.0f);
  EXPECT_TRUE(Listed().empty());
  this->em->Trigger(0.02f);
  EXPECT_TRUE(Listed().empty()) << "the first non-zero step still only flags";
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"near"}), Listed());

  // A second collector whose camera arrives after its first frame walks from the camera's first frame.
  this->em->DelServer("visible");
  this->em->firstVisible = nullptr;
  jVisibleCollector* late = dynamic_cast<jVisibleCollector*>(this->em->NewServer("jvisiblecollector", "late"));
  ASSERT_NE(nullptr, late);
  this->em->Trigger(0.02f);
  EXPECT_TRUE(Listed().empty()) << "no camera";
  this->SetCamera(this->camera);
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"near"}), Listed());
}

TEST_F(VisibilityTest, BoxesAgainstThePlanes) {
  this->StartWalking();
  ASSERT_EQ(5, this->collector->GetNumPlanes());
  // The top plane passes through the camera: (0, b, c, 0). A point at 8 * (0, -c, b) lies on it exactly.
  const vector4 top = this->collector->GetClipPlane(3);
  ASSERT_EQ(0.0f, top.x);
  ASSERT_EQ(0.0f, top.w);
  const vector3 onTop(0.0f, -8.0f * top.z, 8.0f * top.y);
  ASSERT_LT(onTop.z, 0.0f);
  const vector3 pastTop(0.0f, std::nextafter(onTop.y, 100.0f), onTop.z);
  const struct {
    const char* name;
    vector3 pos;
    vector3 size;
    bool listed;
  } table[] = {
      {"ahead", vector3(0, 0, -10), vector3(1, 1, 1), true},
      {"behind", vector3(0, 0, 10), vector3(1, 1, 1), false},
      {"justbehind", vector3(0, 0, 0.6f), vector3(0.2f, 0.2f, 0.2f), false},
      {"beyondrange", vector3(0, 0, -150), vector3(1, 1, 1), false},
      {"straddlesrange", vector3(0, 0, -100.4f), vector3(1, 1, 1), true},
      {"left", vector3(-50, 0, -10), vector3(1, 1, 1), false},
      {"reachesinfromleft", vector3(-50, 0, -10), vector3(80, 1, 1), true},
      {"touchestop", onTop, vector3(0, 0, 0), true},
      {"pasttop", pastTop, vector3(0, 0, 0), false},
      {"bigbehind", vector3(0, 0, 10), vector3(100, 100, 100), true},  // each plane is tested on its own
  };
  for (const auto& row : table) Thing(row.name, this->home, row.pos, row.size);
  this->em->Trigger(0.02f);
  const std::vector<std::string> listed = Listed();
  for (const auto& row : table) {
    const bool found = std::find(listed.begin(), listed.end(), row.name) != listed.end();
    EXPECT_EQ(row.listed, found) << row.name;
  }
  // The list keeps the sector's order.
  EXPECT_EQ((std::vector<std::string>{"ahead", "straddlesrange", "reachesinfromleft", "touchestop", "bigbehind"}), listed);
}

TEST_F(VisibilityTest, TheCullingRangeIsTheOneReadWhenTheCameraWasSet) {
  Thing("at120", this->home, vector3(0, 0, -120));
  this->StartWalking();
  this->camera->SetF(H("viewRange"), 500.0f);
  this->em->Trigger(0.02f);
  EXPECT_TRUE(Listed().empty());
  this->SetCamera(this->camera);
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"at120"}), Listed());
  // Without a range the far plane lets everything ahead through.
  this->camera->RemVariable(H("viewRange"));
  this->SetCamera(this->camera);
  Thing("far", this->home, vector3(0, 0, -100000));
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"at120", "far"}), Listed());
}

TEST_F(VisibilityTest, ACameraWithoutViewAngleSeesNothing) {
  Thing("ahead", this->home, vector3(0, 0, -10));
  this->camera->RemVariable(H("viewAngle"));
  this->StartWalking();
  this->em->Trigger(0.02f);
  EXPECT_TRUE(Listed().empty());
  EXPECT_NE(std::string::npos, this->log.text.find("nothing is visible"));
}

TEST_F(VisibilityTest, APortalChainIsFollowedToDepthTwenty) {
  // Sectors 0 .. 22; sector i holds a marker and a portal to sector i + 1, all ahead of the camera.
  std::vector<jSector*> s;
  for (int i = 0; i <= 22; i++) s.push_back(i == 0 ? this->home : this->em->NewSector(("s" + std::to_string(i)).c_str()));
  for (int i = 0; i <= 22; i++) {
    Thing(("m" + std::to_string(i)).c_str(), s[i], vector3(0, 0, -5.0f - i));
    if (i < 22) Portal(("p" + std::to_string(i)).c_str(), s[i], s[i + 1], vector3(1, 0, -5.0f - i));
  }
  this->StartWalking();
  this->em->Trigger(0.02f);
  std::vector<std::string> expected;
  for (int i = 0; i <= 20; i++) {
    expected.push_back("m" + std::to_string(i));
    expected.push_back("p" + std::to_string(i));
  }
  EXPECT_EQ(expected, Listed()) << "sector 21 lies at depth 21 and is not walked";
  EXPECT_EQ(20u, this->collector->GetLastDepthReached());
}

TEST_F(VisibilityTest, ARingOfSectorsListsEveryEntityOnce) {
  jSector* b = this->em->NewSector("b");
  jSector* c = this->em->NewSector("c");
  Thing("ma", this->home, vector3(0, 0, -10));
  Portal("ab", this->home, b, vector3(1, 0, -10));
  Thing("mb", b, vector3(0, 1, -10));
  Portal("bc", b, c, vector3(1, 1, -10));
  Thing("mc", c, vector3(0, 2, -10));
  Portal("ca", c, this->home, vector3(1, 2, -10));
  // A second portal from the first sector into the third.
  Portal("ac", this->home, c, vector3(2, 0, -10));
  this->StartWalking();
  for (int frame = 0; frame < 3; frame++) {
    this->em->Trigger(0.02f);
    // ca belongs to c and joins c with home: it leads back into home, whose entities are stamped already.
    EXPECT_EQ((std::vector<std::string>{"ma", "ab", "mb", "bc", "mc", "ca", "ac"}), Listed()) << frame;
  }
}

TEST_F(VisibilityTest, HiddenOrUnconfiguredPortalsLeadNowhere) {
  jSector* b = this->em->NewSector("b");
  Thing("mb", b, vector3(0, 0, -10));
  jEntity* door = Portal("door", this->home, b, vector3(0, 0, 10));  // behind the camera
  this->StartWalking();
  this->em->Trigger(0.02f);
  EXPECT_TRUE(Listed().empty());
  // In front, but its renderable component says invisible.
  door->SetPosition(vector3(0, 0, -10));
  auto* look = dynamic_cast<jTestRenderable*>(this->ks->Lookup("/sys/servers/entity/components/look"));
  ASSERT_NE(nullptr, look);
  look->visibleAnswer = false;
  this->em->Trigger(0.02f);
  EXPECT_TRUE(Listed().empty());
  look->visibleAnswer = true;
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"door", "mb"}), Listed());
  // A portal that joins two other sectors, and one never configured, lead nowhere.
  jSector* x = this->em->NewSector("x");
  jEntityMsg msg(nullptr, H("PortalSetSectors"), jEntityMsg::FromPtr(x), jEntityMsg::FromPtr(b), 0);
  EXPECT_TRUE(door->HandleMsg(&msg));
  jEntity* plain = Thing("plain", this->home, vector3(2, 0, -10));
  EXPECT_TRUE(plain->AddComponent("portal"));
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"door", "plain"}), Listed());
  // A portal that is not renderable is never listed and leads nowhere.
  jEntity* bare = this->em->NewEntity("bare", this->home, vector3(0, 0, -20), vector3(1, 1, 1));
  EXPECT_TRUE(bare->AddComponent("portal"));
  jEntityMsg toB(nullptr, H("PortalSetSectors"), jEntityMsg::FromPtr(this->home), jEntityMsg::FromPtr(b), 0);
  EXPECT_TRUE(bare->HandleMsg(&toB));
  EXPECT_EQ(2, bare->GetTypeMask());
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"door", "plain"}), Listed());
}

TEST_F(VisibilityTest, DeletedEntitiesSectorsAndCamerasAreNeverReached) {
  jSector* b = this->em->NewSector("b");
  jEntity* one = Thing("one", this->home, vector3(0, 0, -10));
  jEntity* two = Thing("two", this->home, vector3(0, 0, -11));
  Thing("three", this->home, vector3(0, 0, -12));
  jEntity* door = Portal("door", this->home, b, vector3(1, 0, -10));
  this->StartWalking();
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"one", "two", "three", "door"}), Listed());
  // Deleting listed entities (the head and one in the middle) leaves a list without them.
  ASSERT_TRUE(this->em->DelEntity(two->GetEntityUID()));
  ASSERT_TRUE(this->em->DelEntity(one->GetEntityUID()));
  EXPECT_EQ((std::vector<std::string>{"three", "door"}), Listed());
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"three", "door"}), Listed());
  // The sector behind the portal goes away: the portal leads nowhere.
  EXPECT_TRUE(this->em->DelSector("b"));
  EXPECT_FALSE(door->portalSectorB.isvalid());
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"three", "door"}), Listed());
  // The camera goes away: nothing is listed any more.
  ASSERT_TRUE(this->em->DelEntity(this->camera->GetEntityUID()));
  EXPECT_EQ(nullptr, this->collector->GetCameraEntity());
  this->em->Trigger(0.02f);
  EXPECT_TRUE(Listed().empty());
}

TEST_F(VisibilityTest, EntitiesDeletedWhileTheListIsBuiltAreNeverReached) {
  jSector* b = this->em->NewSector("b");
  for (const char* name : {"one", "two", "three", "four"}) Thing(name, this->home, vector3(0, 0, -10));
  Portal("door", this->home, b, vector3(1, 0, -10));
  Thing("beyond", b, vector3(0, 1, -10));
  this->StartWalking();
  // Asked about "two", a component deletes "one" (listed already) and "three" (not reached yet).
  auto byName = [this](const char* name) {
    for (jEntity* x = this->em->GetFirstEntity(); x; x = this->em->GetNextEntity(x)) {
      if (std::string(name) == x->GetEntityName()) return x;
    }
    return static_cast<jEntity*>(nullptr);
  };
  jTestRenderable::onIsVisible = [&](jEntity* e) {
    if (std::string("two") != e->GetEntityName()) return;
    for (const char* victim : {"one", "three"}) {
      if (jEntity* x = byName(victim)) this->em->DelEntity(x->GetEntityUID());
    }
  };
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"two", "four", "door", "beyond"}), Listed());
  // Asked about "two", it deletes "two" itself: the walk of that sector ends there, the list holds what came before.
  jTestRenderable::onIsVisible = [&](jEntity* e) {
    if (std::string("two") == e->GetEntityName()) this->em->DelEntity(e->GetEntityUID());
  };
  this->em->Trigger(0.02f);
  jTestRenderable::onIsVisible = nullptr;
  EXPECT_TRUE(Listed().empty());
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"four", "door", "beyond"}), Listed());
}

TEST_F(VisibilityTest, PortalComponentTypeMessageAndCommands) {
  auto* portal = dynamic_cast<jPortalComponent*>(this->ks->Lookup("/sys/servers/entity/components/portal"));
  ASSERT_NE(nullptr, portal);
  EXPECT_EQ(2, portal->GetType());
  jSector* b = this->em->NewSector("b");
  jEntity* door = Thing("door", this->home, vector3(0, 0, -10));
  EXPECT_EQ(1, door->GetTypeMask());
  // Not attached yet: the command refuses.
  EXPECT_FALSE(ScriptCmd(portal, "setportalsectors").O(door).O(this->home).O(b).Run().Out()->GetB());
  EXPECT_TRUE(door->AddComponent("portal"));
  EXPECT_EQ(3, door->GetTypeMask());
  EXPECT_FALSE(door->portalSectorA.isvalid());
  EXPECT_FALSE(ScriptCmd(portal, "setportalsectors").O(door).O(this->home).O(door).Run().Out()->GetB());
  EXPECT_TRUE(ScriptCmd(portal, "setportalsectors").O(door).O(this->home).O(b).Run().Out()->GetB());
  EXPECT_EQ(this->home, door->portalSectorA.getunsafe());
  EXPECT_EQ(b, door->portalSectorB.getunsafe());
  // Other messages are not handled.
  jEntityMsg other(nullptr, H("SomethingElse"), 0, 0, 0);
  EXPECT_FALSE(door->HandleMsg(&other));
  this->log.text.clear();
  this->Tcl("/sys/servers/entity/components/portal.portalfunc " + std::string(door->GetFullName().Get()));
  EXPECT_NE(std::string::npos, this->log.text.find("door says blah! (care of portalcomponent)\n"));
}

using VisibilityDeathTest = VisibilityTest;

TEST_F(VisibilityDeathTest, PreconditionsAreFatal) {
  jEntity* door = this->em->NewEntity("door", this->home, vector3(), vector3(1, 1, 1));
  ASSERT_TRUE(door->AddComponent("portal"));
  jEntityMsg half(nullptr, H("PortalSetSectors"), jEntityMsg::FromPtr(this->home), 0, 0);
  EXPECT_DEATH(door->HandleMsg(&half), "msg.arg2");
  jServerMsg noCamera(H("SetCameraEntity"), 0);
  EXPECT_DEATH(this->em->SendServerMsg(&noCamera), "msg.arg1");
}

}  // namespace
