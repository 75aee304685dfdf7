// The level-of-detail shape component: the choice of shape by squared
// distance, what it attaches through the render server, the "time"
// variable, loading while entities hold it, and its cut-off commands.
#include <string>

#include "common/scriptcmd.h"
#include "entity/jdiscretelodshapecomponent.h"
#include "entity/jentity.h"
#include "entity/jsector.h"
#include "render_fixture.h"
#include "scene/zscenenode.h"

namespace rendertest {
namespace {

using ztest::ScriptCmd;

// Each test starts with a 64 by 48 recording scene, a jDiscreteLODShapeComponent named "tree",
// three shape files whose shapes and colours differ, and a sector "hall" to place entities in.
class LodShapeTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    OpenScene(zpBackend::Recording, 64, 48, "ztestrecscene");
    // The dynamic_cast gives null if "tree" is not made as this class, and the ASSERT then stops
    // the test before any member is used.
    this->lod = dynamic_cast<jDiscreteLODShapeComponent*>(this->em->NewComponent("jdiscretelodshapecomponent", "tree"));
    ASSERT_NE(nullptr, this->lod);
    this->nearFile = SaveShape("near.n2", "sphere_1_8_4", vector4(1, 0, 0, 1));
    this->midFile = SaveShape("mid.n2", "box_1_1_1", vector4(0, 1, 0, 1));
    this->farFile = SaveShape("far.n2", "teapot", vector4(0, 0, 1, 1));
    this->hall = this->em->NewSector("hall");
  }
  // The name of the shape chosen at distance d, or "none".
  std::string Choice(float d) {
    // ChooseShape compares squared distances, so d is squared here. With SetNearCutoff(10) stored
    // as 100, d = 9.99 passes 99.8 and gets near, while d = 10 passes 100 and gets mid.
    zSceneNode* n = this->lod->ChooseShape(d * d);
    return n ? n->GetName() : "none";
  }

  jDiscreteLODShapeComponent* lod = nullptr;
  std::string nearFile, midFile, farFile;
  jSector* hall = nullptr;
};

TEST_F(LodShapeTest, SelectionTable) {
  this->lod->LoadNearShape(this->nearFile.c_str());
  this->lod->LoadMidShape(this->midFile.c_str());
  this->lod->LoadFarShape(this->farFile.c_str());
  ASSERT_NE(nullptr, this->lod->GetShape(jDiscreteLODShapeComponent::Near)) << this->log.text;
  // The loaded shape is made as a child of the component, so its parent is the component itself.
  EXPECT_EQ(this->lod, this->lod->GetShape(jDiscreteLODShapeComponent::Far)->GetParent()) << "loaded as a child";
  // Both cut-offs 0: the far shape everywhere.
  EXPECT_EQ("far", Choice(0.0f));
  EXPECT_EQ("far", Choice(1000.0f));
  this->lod->SetNearCutoff(10.0f);
  this->lod->SetMidCutoff(50.0f);
  // The rows sit on both sides of each cut-off. A distance equal to a cut-off already falls to the
  // next level, so each cut-off is exclusive.
  const struct {
    float distance;
    const char* shape;
  } table[] = {{0.0f, "near"}, {5.0f, "near"}, {9.99f, "near"}, {10.0f, "mid"}, {49.9f, "mid"}, {50.0f, "far"}, {500.0f, "far"}};
  for (const auto& row : table) EXPECT_EQ(row.shape, Choice(row.distance)) << row.distance;
  // A mid distance below the near distance makes the mid shape unreachable.
  this->lod->SetMidCutoff(5.0f);
  // With cut-offs 100 and 25 stored, d = 7 passes 49: that is not below 25 but is below 100, so it
  // gets near. d = 10 passes 100, which is below neither cut-off, so it gets far.
  for (float d : {2.0f, 4.9f, 5.0f, 7.0f, 9.9f}) EXPECT_EQ("near", Choice(d)) << d;
  for (float d : {10.0f, 12.0f}) EXPECT_EQ("far", Choice(d)) << d;
}

// Shapes are loaded one level at a time, so the test can see which loaded level a distance reaches
// when the nearer levels are empty.
TEST_F(LodShapeTest, MissingLevelsFallThrough) {
  this->lod->SetNearCutoff(10.0f);
  this->lod->SetMidCutoff(50.0f);
  // With no level loaded, ChooseShape returns null.
  EXPECT_EQ("none", Choice(5.0f));
  this->lod->LoadFarShape(this->farFile.c_str());
  EXPECT_EQ("far", Choice(5.0f));
  this->lod->LoadMidShape(this->midFile.c_str());
  EXPECT_EQ("mid", Choice(5.0f)) << "no near shape: the mid shape when nearer than the mid distance";
  EXPECT_EQ("far", Choice(60.0f));
  // A file that holds nothing leaves its level empty.
  this->lod->LoadNearShape((this->dir + "/missing.n2").c_str());
  EXPECT_EQ(nullptr, this->lod->GetShape(jDiscreteLODShapeComponent::Near));
  EXPECT_EQ("mid", Choice(5.0f));
}

TEST_F(LodShapeTest, TheRenderServerAttachesTheChosenShapeAndTimeAdvances) {
  this->lod->LoadNearShape(this->nearFile.c_str());
  this->lod->LoadFarShape(this->farFile.c_str());
  this->lod->SetNearCutoff(10.0f);
  this->em->NewServer("jvisiblecollector", "visible");
  this->em->NewServer("jrenderserver", "render");
  jEntity* cam = Camera(this->hall, vector3(0, 0, 0), 60.0f, 100.0f);
  // close sits 5 units from the camera, inside the near cut-off of 10, so it gets the near shape.
  // away sits 30 units off and gets the far shape.
  jEntity* close = this->em->NewEntity("close", this->hall, vector3(0, 0, -5), vector3(1, 1, 1));
  jEntity* away = this->em->NewEntity("away", this->hall, vector3(0, 0, -30), vector3(1, 1, 1));
  ASSERT_TRUE(close->AddComponent("tree"));
  ASSERT_TRUE(away->AddComponent("tree"));
  SetCamera(cam);
  this->em->Trigger(0.02f);  // the collector's first frame lists nothing
  this->Rec()->ClearLog();
  this->em->Trigger(0.02f);
  EXPECT_EQ((std::vector<std::string>{"scene.Attach near", "scene.Attach far"}), Lines({"scene.Attach"}));
  // The render context's root node is the shape the component chose, not a copy of it.
  EXPECT_EQ(close->GetRenderContext().GetRootNode(), this->lod->GetShape(jDiscreteLODShapeComponent::Near));
  EXPECT_NEAR(0.02f, close->GetF(H("time")), 1e-6f) << "advanced once, in the frame it was drawn";
  this->Rec()->ClearLog();
  this->em->Trigger(0.03f);
  // time adds up each frame's step, so 0.02 + 0.03 = 0.05.
  EXPECT_NEAR(0.05f, close->GetF(H("time")), 1e-6f);
  // The cut-off takes effect in the next frame.
  this->lod->SetNearCutoff(100.0f);
  this->Rec()->ClearLog();
  this->em->Trigger(0.02f);
  // With a near cut-off of 100, both 5 and 30 are nearer, so both entities get the near shape.
  EXPECT_EQ((std::vector<std::string>{"scene.Attach near", "scene.Attach near"}), Lines({"scene.Attach"}));

  // Loading while entities hold the component changes nothing.
  zSceneNode* before = this->lod->GetShape(jDiscreteLODShapeComponent::Near);
  // The log is cleared so that the search below only finds messages from these three loads.
  this->log.text.clear();
  this->lod->LoadNearShape(this->midFile.c_str());
  this->lod->LoadMidShape(this->midFile.c_str());
  this->lod->LoadFarShape(this->midFile.c_str());
  EXPECT_EQ(before, this->lod->GetShape(jDiscreteLODShapeComponent::Near));
  // The Mid level was never loaded, and the refused load leaves it empty.
  EXPECT_EQ(nullptr, this->lod->GetShape(jDiscreteLODShapeComponent::Mid));
  for (const char* level : {"LoadNearShape", "LoadMidShape", "LoadFarShape"}) {
    EXPECT_NE(std::string::npos,
              this->log.text.find(std::string("jDiscreteLODShapeComponent::") + level +
                                  "() - Error: can not be called on jDiscreteLODShapeComponent until all entities have been detached.\n"))
        << level;
  }
}

// A component with no shapes still leaves its entity in the visible list, but nothing is attached
// to the scene.
TEST_F(LodShapeTest, NothingLoadedAttachesNothing) {
  this->em->NewServer("jvisiblecollector", "visible");
  this->em->NewServer("jrenderserver", "render");
  jEntity* cam = Camera(this->hall, vector3(0, 0, 0), 60.0f, 100.0f);
  jEntity* e = this->em->NewEntity("e", this->hall, vector3(0, 0, -5), vector3(1, 1, 1));
  ASSERT_TRUE(e->AddComponent("tree"));
  SetCamera(cam);
  // The first frame lists nothing, so the log is cleared and the second frame is the one checked.
  this->em->Trigger(0.02f);
  this->Rec()->ClearLog();
  this->em->Trigger(0.02f);
  EXPECT_EQ(e, this->em->firstVisible) << "listed";
  EXPECT_TRUE(Lines({"scene.Attach"}).empty());
}

TEST_F(LodShapeTest, CutoffCommandsStoreSquares) {
  ScriptCmd(this->lod, "setnearcutoff").F(10.0f).Run();
  EXPECT_FLOAT_EQ(100.0f, this->lod->GetNearCutoff()) << "the name reaches the setter";
  EXPECT_FLOAT_EQ(100.0f, ScriptCmd(this->lod, "getnearcutoff").Run().Out()->GetF());
  // The command is also found by its four-character code, and that code leads to the same command
  // name.
  zCmdProto* byCode = this->lod->GetClass()->FindCmdById(Z_FOURCC('G', 'T', 'N', 'C'));
  ASSERT_NE(nullptr, byCode);
  EXPECT_STREQ("getnearcutoff", byCode->GetName());
  ScriptCmd(this->lod, "setmidcutoff").F(50.0f).Run();
  EXPECT_FLOAT_EQ(2500.0f, ScriptCmd(this->lod, "getmidcutoff").Run().Out()->GetF());
  // The component's Tcl path under /sys/servers/entity/components/tree reaches the same object, so
  // the value set by the script command shows here.
  EXPECT_FLOAT_EQ(100.0f, std::stof(Tcl("/sys/servers/entity/components/tree.getnearcutoff")));
  Tcl("/sys/servers/entity/components/tree.loadfarshape " + this->farFile);
  EXPECT_NE(nullptr, this->lod->GetShape(jDiscreteLODShapeComponent::Far));
  EXPECT_EQ(1, this->lod->GetType());
}

}  // namespace
}  // namespace rendertest
