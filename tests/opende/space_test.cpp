// The collision spaces: a Tcl scene collided through a hash space, geoms
// added and removed by path, the crossed level codes, saving, the refused
// adds and levels, and every teardown order under the sanitizers.
#include "common/assertbanner.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zcmdproto.h"
#include "kernel/zpersistserver.h"
#include "opende/zopendegeoms.h"
#include "opende/zopendespace.h"
#include "opende_fixture.h"

namespace {

// Near callback of the resting test: contact joints between the two geoms' bodies.
struct Contacts {
  dWorldID world;
  dJointGroupID group;
  int pairs;
};

void NearCallback(void* data, dGeomID a, dGeomID b) {
  Contacts* c = static_cast<Contacts*>(data);
  c->pairs++;
  dContact contact[4] = {};
  const int n = zOpendeLayer::Collide(a, b, 4, &contact[0].geom, (int)sizeof(dContact));
  for (int i = 0; i < n; i++) {
    contact[i].surface.mode = dContactBounce;
    contact[i].surface.mu = 1;
    contact[i].surface.bounce = 0.1;
    dJointID j = zOpendeLayer::JointCreateContact(c->world, c->group, &contact[i]);
    zOpendeLayer::JointAttach(j, zOpendeLayer::GeomGetBody(a), zOpendeLayer::GeomGetBody(b));
  }
}

}  // namespace

TEST_F(OpendeTest, ASphereInAHashSpaceRestsOnThePlaneAtItsRadius) {
  this->Tcl(
      "new zopendeworld /w; /w.SetGravity 0 -9.81 0\n"
      "new zopendehashspace /space; /space.Create none\n"
      "new zopendeplanegeom /floor; /floor.Create /space\n"
      "new zopendebody /b; /b.Create /w; /b.SetPosition 0 3 0; /b.SetSphereMassTotal 1 0.5\n"
      "new zopendespheregeom /ball; /ball.Create /space; /ball.SetRadius 0.5; /ball.SetBody /b\n");
  zOpendeSpace* space = static_cast<zOpendeSpace*>(this->ks->Lookup("/space"));
  zOpendeWorld* w = static_cast<zOpendeWorld*>(this->ks->Lookup("/w"));
  EXPECT_EQ("2", this->Tcl("/space.GetNumGeoms"));
  Contacts c{w->id, zOpendeLayer::JointGroupCreate(), 0};
  for (int step = 0; step < 400; step++) {
    space->Collide(&c, NearCallback);
    w->QuickStep(0.01f);
    zOpendeLayer::JointGroupEmpty(c.group);
  }
  zOpendeLayer::JointGroupDestroy(c.group);
  EXPECT_GT(c.pairs, 0);
  EXPECT_NEAR(0.5f, Nums(this->Tcl("/ball.GetPosition"))[1], 0.01f);
}

TEST_F(OpendeTest, SpacesHoldGeomsByPathAndSaveNothing) {
  this->Tcl(
      "new zopendesimplespace /a; /a.Create none\n"
      "new zopendehashspace /h; /h.Create /a\n"
      "new zopendeboxgeom /x; /x.Create /h\n"
      "new zopendespheregeom /s; /s.Create none\n");
  for (const char* sp : {"/a", "/h"}) EXPECT_EQ("uknown", this->Tcl(std::string(sp) + ".GetGeomClassName"));
  EXPECT_EQ("true", this->Tcl("/h.ContainsGeom /x"));
  EXPECT_EQ("false", this->Tcl("/a.ContainsGeom /x"));
  EXPECT_EQ("true", this->Tcl("/a.ContainsGeom /h"));
  EXPECT_EQ("false", this->Tcl("/h.ContainsGeom /s"));
  this->Tcl("/h.AddGeom /s");
  EXPECT_EQ("2", this->Tcl("/h.GetNumGeoms"));
  zOpendeSpace* h = static_cast<zOpendeSpace*>(this->ks->Lookup("/h"));
  zOpendeGeom* s = static_cast<zOpendeGeom*>(this->ks->Lookup("/s"));
  EXPECT_EQ(h->SpaceId(), s->GetSpace());
  EXPECT_TRUE(h->GetGeom(0) == s->id || h->GetGeom(1) == s->id);
  EXPECT_EQ(nullptr, h->GetGeom(2));
  this->Tcl("/h.RemoveGeom /s");
  EXPECT_EQ("1", this->Tcl("/h.GetNumGeoms"));
  EXPECT_EQ(nullptr, s->GetSpace());
  // Cleanup is on by default and can be switched.
  EXPECT_EQ("true", this->Tcl("/h.GetCleanup"));
  this->Tcl("/h.SetCleanup false");
  EXPECT_EQ("false", this->Tcl("/h.GetCleanup"));
  // Levels: the getter answers to 'SLVL', the setter to 'GLVL'.
  zClass* cl = this->ks->FindClass("zopendehashspace");
  ASSERT_NE(nullptr, cl->FindCmdById(Z_FOURCC('S', 'L', 'V', 'L')));
  EXPECT_STREQ("GetLevels", cl->FindCmdById(Z_FOURCC('S', 'L', 'V', 'L'))->GetName());
  EXPECT_STREQ("SetLevels", cl->FindCmdById(Z_FOURCC('G', 'L', 'V', 'L'))->GetName());
  this->Tcl("/h.SetLevels -2 6");
  EXPECT_EQ("-2 6", this->Tcl("/h.GetLevels"));
  // A space saves nothing; a geom in it writes the space's path.
  const std::vector<SavedCmd> spaceCmds = this->Save(h, "h.tcl");
  EXPECT_TRUE(spaceCmds.empty());
  const std::vector<SavedCmd> boxCmds = this->Save(static_cast<zRoot*>(this->ks->Lookup("/x")), "x.tcl");
  ASSERT_FALSE(boxCmds.empty());
  EXPECT_EQ(std::vector<std::string>{"/h"}, boxCmds[0].args);
  ASSERT_NE(nullptr, this->Load("x.tcl", "/copy"));
  EXPECT_EQ("true", this->Tcl("/h.ContainsGeom /copy"));
  // The quad-tree space comes from Create2.
  this->Tcl("new zopendequadtreespace /q; /q.Create2 none 0 0 0 50 50 50 4; /q.AddGeom /s");
  EXPECT_EQ("1", this->Tcl("/q.GetNumGeoms"));
  EXPECT_EQ("uknown", this->Tcl("/q.GetGeomClassName"));
}

TEST_F(OpendeTest, SpaceCallsOdeWouldAbortOnAreRefused) {
  this->Tcl(
      "new zopendehashspace /a; /a.Create none\n"
      "new zopendehashspace /b; /b.Create /a\n"
      "new zopendesimplespace /c; /c.Create none\n"
      "new zopendespheregeom /s; /s.Create /a\n"
      "new zopendespheregeom /in; /in.Create none\n"
      "new zopendetransformgeom /t; /t.Create none; /t.SetGeom /in\n"
      "new zopendegeom /plain; /plain.Create none\n");
  this->Tcl(
      "/c.AddGeom /s; /c.RemoveGeom /s; /a.AddGeom /a; /b.AddGeom /a; /a.SetLevels 5 2; /c.AddGeom /in;"
      "/c.AddGeom /plain; /t.SetGeom /s; /t.SetGeom /c; /a.SetPosition 1 2 3; /a.SetBody none");
  for (const char* text :
       {"SpaceAdd: the geom already is in a space", "zOpendeSpace::RemoveGeom: '/s' is not in this space, refused",
        "SpaceAdd: a space cannot hold itself", "SpaceAdd: a space cannot hold a space that holds it",
        "HashSpaceSetLevels: the minimum level lies above the maximum",
        "zOpendeSpace::AddGeom: '/in' is held by a transform, refused",
        "zOpendeSpace::AddGeom: '/plain' has no ODE geom, refused", "'/s' lies in a space or on a body",
        "'/c' is a space, refused", "zOpendeHashSpace::SetPosition: '/a' has no pose and no body, refused",
        "zOpendeHashSpace::SetBody: '/a' has no pose and no body, refused"})
    EXPECT_TRUE(this->log.Has(text)) << text;
  EXPECT_EQ("true", this->Tcl("/a.ContainsGeom /s"));
  EXPECT_EQ("0", this->Tcl("/c.GetNumGeoms"));
  EXPECT_EQ("true", this->Tcl("/a.ContainsGeom /b"));
  const std::vector<float> levels = Nums(this->Tcl("/a.GetLevels"));
  ASSERT_EQ(2u, levels.size());
  EXPECT_LE(levels[0], levels[1]);
  // Quad-tree depths beyond 8 (4^depth blocks), below 1 and negative extents make no space.
  for (const char* bad : {"0 0 0 10 10 10 9", "0 0 0 10 10 10 0", "0 0 0 10 -1 10 3"}) {
    this->Tcl(std::string("new zopendequadtreespace /q; /q.Create2 none ") + bad);
    zOpendeGeom* q = static_cast<zOpendeGeom*>(this->ks->Lookup("/q"));
    EXPECT_EQ(nullptr, q->id) << bad;
    this->Release("/q");
  }
  EXPECT_TRUE(this->log.Has("QuadTreeSpaceCreate: the depth must be 1 to 8"));
  EXPECT_TRUE(this->log.Has("QuadTreeSpaceCreate: centre and extents must be finite, extents not negative"));
}

TEST_F(OpendeTest, SpacesLetOwnedGeomsGoInEveryTeardownOrder) {
  // The space (cleanup on) dies first: its geoms live on outside every space.
  this->Tcl(
      "new zopendehashspace /h; /h.Create none\n"
      "new zopendesimplespace /inner; /inner.Create /h\n"
      "new zopendespheregeom /s; /s.Create /h\n"
      "new zopendeboxgeom /x; /x.Create /inner\n"
      "new zopendespheregeom /in; /in.Create none\n"
      "new zopendetransformgeom /t; /t.Create /inner; /t.SetCleanup true; /t.SetGeom /in\n");
  zOpendeSpace* h = static_cast<zOpendeSpace*>(this->ks->Lookup("/h"));
  // A raw geom the space owns alone: its cleanup destroys it (the leak checker would see it otherwise).
  h->AddGeomId(dCreateSphere(nullptr, 2));
  EXPECT_EQ("3", this->Tcl("/h.GetNumGeoms"));
  this->Release("/h");
  zOpendeGeom* s = static_cast<zOpendeGeom*>(this->ks->Lookup("/s"));
  EXPECT_EQ(nullptr, s->GetSpace());
  this->Tcl("/s.SetRadius 3");
  EXPECT_EQ("3.0", this->Tcl("/s.GetRadius"));
  // Saved after its space died, the geom names no space.
  const std::vector<SavedCmd> cmds = this->Save(s, "s.tcl");
  ASSERT_FALSE(cmds.empty());
  EXPECT_EQ(std::vector<std::string>{"none"}, cmds[0].args);
  EXPECT_EQ("2", this->Tcl("/inner.GetNumGeoms"));
  // The inner space before its transform and box; then the transform before its geom.
  this->Release("/inner");
  EXPECT_EQ("1.0 1.0 1.0", this->Tcl("/x.GetLengths"));
  this->Release("/t");
  EXPECT_EQ("1.0", this->Tcl("/in.GetRadius"));
  this->Release("/in");
  this->Release("/x");
  this->Release("/s");
  // Geoms first, then the spaces, the outer one before the inner one.
  this->Tcl(
      "new zopendehashspace /h; /h.Create none\n"
      "new zopendehashspace /k; /k.Create /h\n"
      "new zopendespheregeom /s; /s.Create /k\n");
  this->Release("/s");
  EXPECT_EQ("0", this->Tcl("/k.GetNumGeoms"));
  this->Release("/h");
  EXPECT_EQ("0", this->Tcl("/k.GetNumGeoms"));
  this->Release("/k");
}

TEST_F(OpendeTest, SpaceAssertionsKeepTheirTexts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  this->Tcl("new zopendespace /plain; /plain.Create none");
  EXPECT_DEATH(this->Tcl("/plain.GetNumGeoms"), ZTEST_ASSERT_BANNER "\nexpression: this->id && \"zOpendeSpace::id not valid!\"");
  this->Tcl("new zopendehashspace /h; /h.Create none; new zopendeworld /w");
  EXPECT_DEATH(this->Tcl("/h.AddGeom /w"), "temp && temp->IsA\\( this->kernelServer->FindClass\\( \"zopendegeom\" \\) \\)");
  EXPECT_DEATH(this->Tcl("/h.AddGeom /nothing"), "zopendegeom");
  this->Tcl("new zopendequadtreespace /q");
  EXPECT_DEATH(this->Tcl("/q.Create none"), "Not implemented!");
  EXPECT_DEATH(this->Tcl("/h.Create none"), ZTEST_ASSERT_BANNER "\nexpression: 0 == this->id");
}

// A binary object file names the level setter 'GLVL': written by hand here
// (a space saves nothing itself) and replayed into a new hash space.
TEST_F(OpendeTest, ABinaryObjectFileSetsHashLevelsByTheCrossedCode) {
  this->Tcl("new zopendehashspace /h; /h.Create none");
  zRoot* h = this->ks->Lookup("/h");
  zPersistServer* ps = static_cast<zPersistServer*>(this->ks->Lookup("/sys/servers/persist"));
  ASSERT_NE(nullptr, ps);
  const zString before = ps->GetSaverClass();
  ps->SetSaverClass(zString("zbinscriptserver"));
  ASSERT_TRUE(ps->BeginObject(h, "test:levels.bin", true));
  zCmd* cmd = ps->GetCmd(h, Z_FOURCC('C', 'R', 'E', 'A'));
  cmd->In()->SetS("none");
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(h, Z_FOURCC('G', 'L', 'V', 'L'));
  cmd->In()->SetI(1);
  cmd->In()->SetI(5);
  ps->PutCmd(cmd);
  ps->EndObject(true);
  ps->SetSaverClass(before);
  ASSERT_NE(nullptr, this->Load("levels.bin", "/copy"));
  EXPECT_EQ("1 5", this->Tcl("/copy.GetLevels"));
  EXPECT_EQ("uknown", this->Tcl("/copy.GetGeomClassName"));
}
