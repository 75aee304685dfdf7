// The node list: numbered nodes below "/usr/scene" with their own render
// contexts, Clear telling every node its context is gone before the nodes
// go, Trigger's time and global variables, the light stage file, and loaded
// objects drawn offscreen on OpenGL through the render server.
#include <string>
#include <vector>

#include "common/pixel.h"
#include "common/testenv.h"
#include "entity/jentity.h"
#include "entity/jsector.h"
#include "kernel/zclass.h"
#include "kernel/ztimeserver.h"
#include "platform/zpdevice.h"
#include "platform/zpimage.h"
#include "render_fixture.h"
#include "scene/zlightnode.h"
#include "scene/ztransformnode.h"
#include "tools/znodelist.h"
#include "variable/zvariableserver.h"

namespace rendertest {
namespace {

std::vector<std::string> gSeen;

// A transform node that notes its render contexts' creation and destruction and its own end.
class CtxNode : public zTransformNode {
 public:
  ~CtxNode() override { gSeen.push_back("gone " + this->where); }
  void RenderContextCreated(zRenderContext* rc) override {
    this->where = this->GetParent()->GetName();
    gSeen.push_back("created " + this->where);
    zTransformNode::RenderContextCreated(rc);
  }
  void RenderContextDestroyed(zRenderContext* rc) override {
    gSeen.push_back("destroyed " + std::string(this->GetParent()->GetName()));
    zTransformNode::RenderContextDestroyed(rc);
  }
  std::string where;
};

}  // namespace
}  // namespace rendertest

Z_IMPLEMENT_CLASS_NOCMDS(rendertest::CtxNode, ztestctxnode, "ztransformnode")

namespace rendertest {
namespace {

std::vector<std::string> Children(zRoot* parent) {
  std::vector<std::string> out;
  for (zRoot* c = parent ? parent->GetHead() : nullptr; c; c = c->GetSucc()) out.push_back(c->GetName());
  return out;
}

class NodeListTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    Z_ADD_MODULE(this->ks, ztestctxnode);
    gSeen.clear();
    chair = Write("chair.tcl",
                  "# ---\n# $parser:ztclserver$ $class:ztestctxnode$\n# ---\n.setposition 1 2 3\n# ---\n# Eof\n");
  }
  void TearDown() override {
    delete list;
    list = nullptr;
    RenderTest::TearDown();
  }
  zNodeList* list = nullptr;
  std::string chair;
};

TEST_F(NodeListTest, LoadingAFileTwiceMakesTwoNumberedNodesBesideDefault) {
  list = new zNodeList;
  EXPECT_EQ(list, zNodeList::Instance());
  EXPECT_FALSE(list->IsOpen());
  list->Open();
  EXPECT_TRUE(list->IsOpen());
  EXPECT_NE(std::string::npos, log.text.find("WARNING: No light stage set.")) << "no stage file by default";
  list->LoadObject(chair.c_str());
  list->LoadObject(chair.c_str());
  EXPECT_EQ((std::vector<std::string>{"default", "chair.1", "chair.2"}), Children(ks->Lookup("/usr/scene")));
  EXPECT_EQ(3, list->GetNumNodes());
  for (int i = 0; i < 3; i++) {
    ASSERT_NE(nullptr, list->GetRenderContextAt(i));
    EXPECT_EQ(list->GetNodeAt(i), list->GetRenderContextAt(i)->GetRootNode()) << i;
  }
  // The object keeps its file's name below its numbered node.
  auto* obj = dynamic_cast<zTransformNode*>(ks->Lookup("/usr/scene/chair.2/chair"));
  ASSERT_NE(nullptr, obj);
  EXPECT_EQ(vector3(1, 2, 3), obj->GetPosition());
  // Told of its context once the object is below the node.
  EXPECT_EQ((std::vector<std::string>{"created chair.1", "created chair.2"}), gSeen);
  // A second Open does nothing.
  list->Open();
  EXPECT_EQ(3, list->GetNumNodes());
}

TEST_F(NodeListTest, ClearTellsEveryNodeItsContextIsDestroyedBeforeReleasingThem) {
  list = new zNodeList;
  list->Open();
  list->LoadObject(chair.c_str());
  list->LoadObject((dir + "/sub\\chair.tcl").c_str());  // no such file: the node is made, nothing loaded
  list->LoadObject(chair.c_str());
  EXPECT_EQ((std::vector<std::string>{"default", "chair.1", "chair.2", "chair.3"}), Children(ks->Lookup("/usr/scene")));
  gSeen.clear();
  list->Clear();
  EXPECT_EQ((std::vector<std::string>{"destroyed chair.1", "destroyed chair.3", "gone chair.1", "gone chair.3"}), gSeen);
  EXPECT_EQ(0, list->GetNumNodes());
  EXPECT_EQ(nullptr, list->GetRenderContextAt(0));
  zRoot* scene = ks->Lookup("/usr/scene");
  ASSERT_NE(nullptr, scene);
  EXPECT_TRUE(scene->IsA("ztransformnode"));
  EXPECT_EQ(std::vector<std::string>{}, Children(scene));
  EXPECT_EQ(scene, list->GetUsrScene());
  // Close leaves no "/usr/scene".
  list->Close();
  EXPECT_FALSE(list->IsOpen());
  EXPECT_EQ(nullptr, ks->Lookup("/usr/scene"));
}

TEST_F(NodeListTest, TriggerSetsTheTimeEverywhereAndCopiesInGlobalsAddedSinceTheLastFrame) {
  list = new zNodeList;
  list->Open();
  list->LoadObject(chair.c_str());
  const int time = vs->GetVariableHandleByName("time");
  const int one = vs->GetVariableHandleByName("one");
  const int wind = vs->GetVariableHandleByName("wind");
  for (int i = 0; i < 2; i++) {
    zRenderContext* rc = list->GetRenderContextAt(i);
    EXPECT_FLOAT_EQ(0.5f, rc->GetVariable(time)->GetFloat());
    EXPECT_FLOAT_EQ(1.0f, rc->GetVariable(one)->GetFloat());
    const float4& f = rc->GetVariable(wind)->GetFloat4();
    EXPECT_EQ((std::vector<float>{1, 0, 0, 0.5f}), (std::vector<float>{f.x, f.y, f.z, f.w}));
  }
  list->Trigger(1.0, 7);
  const int gust = vs->GetVariableHandleByName("gust");
  vs->SetFloatVariable(gust, 4.25f);
  vs->SetFloatVariable(one, 3.0f);  // a global of a name the contexts have is assigned
  list->Trigger(2.5, 8);
  for (int i = 0; i < 2; i++) {
    zRenderContext* rc = list->GetRenderContextAt(i);
    EXPECT_FLOAT_EQ(2.5f, rc->GetVariable(time)->GetFloat()) << i;
    EXPECT_EQ(8, rc->GetFrameId()) << i;
    ASSERT_NE(nullptr, rc->GetVariable(gust)) << i;
    EXPECT_FLOAT_EQ(4.25f, rc->GetVariable(gust)->GetFloat()) << i;
    EXPECT_FLOAT_EQ(3.0f, rc->GetVariable(one)->GetFloat()) << i;
  }
  // Copied once: the next frame assigns it.
  const int before = list->GetRenderContextAt(0)->GetNumVariables();
  vs->SetFloatVariable(gust, 5.0f);
  list->Trigger(3.0, 9);
  EXPECT_EQ(before, list->GetRenderContextAt(0)->GetNumVariables());
  EXPECT_FLOAT_EQ(5.0f, list->GetRenderContextAt(1)->GetVariable(gust)->GetFloat());
}

TEST_F(NodeListTest, TheLightStageFileBuildsStdlightWithItsLightBelowDefault) {
  list = new zNodeList;
  list->SetLightStage((ztest::SourceDir() + "/data/scripts/stdlight.tcl").c_str());
  list->Open();
  auto* tform = dynamic_cast<zTransformNode*>(ks->Lookup("/usr/scene/default/stdlight"));
  ASSERT_NE(nullptr, tform) << log.text;
  auto* light = dynamic_cast<zLightNode*>(ks->Lookup("/usr/scene/default/stdlight/l"));
  ASSERT_NE(nullptr, light);
  for (auto p : {zShaderState::LightDiffuse, zShaderState::LightSpecular, zShaderState::LightAmbient}) {
    EXPECT_NE(nullptr, light->FindArg(p)) << int(p);
  }
  EXPECT_EQ(vector4(1, 1, 1, 1), light->FindArg(zShaderState::LightDiffuse)->GetVector4());
  // Without the stage flag only the node is made.
  list->SetStage(false);
  list->Clear();
  list->LoadStage();
  EXPECT_NE(nullptr, ks->Lookup("/usr/scene/default"));
  EXPECT_EQ(nullptr, ks->Lookup("/usr/scene/default/stdlight"));
}

TEST_F(NodeListTest, LoadingResetsTheTime) {
  list = new zNodeList;
  list->Open();
  zTimeServer* ts = zTimeServer::Instance();
  ts->StopTime();
  ts->SetTime(12.0);
  list->LoadObject(chair.c_str());
  EXPECT_DOUBLE_EQ(0.0, ts->GetTime());
  ts->StartTime();
}

using ztest::Pixel;
using ztest::Rgb;

TEST_F(NodeListTest, TheRenderServerDrawsLoadedObjectsAndForgetsThemAfterTheNextLoad) {
  const int w = 160, h = 120;
  OpenScene(zpBackend::GL, w, h);
  const std::string cube = SaveShape("cube.n2", "box_1.5_1.5_1.5", vector4(0, 1, 0, 1));
  const std::string ball = SaveShape("ball.n2", "sphere_0.3_16_8", vector4(1, 0, 0, 1));
  Tcl(R"(
set em /sys/servers/entity
set hall [$em.newsector hall]
$em.newserver jvisiblecollector visible
$em.newserver jrenderserver render
set cam [$em.newentity camera $hall 0 0 6 1 1 1]
$cam.setf [$cam.getvarhandlebyname viewAngle] 60
$cam.setf [$cam.getvarhandlebyname viewRange] 100
$em.sendservermsgo SetCameraEntity $cam
)");
  auto frame = [&] {
    em->Trigger(0.02f);
    zpImage img;
    zpDevice* dev = gfx->GetDevice();
    EXPECT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
    return img;
  };
  // No node list: nothing drawn.
  zpImage img = frame();
  EXPECT_LT(Pixel(img, w / 2, h / 2).g, 40);

  // As the graphics browser's "Load" does it.
  list = new zNodeList;
  list->Open();
  list->Clear();
  list->LoadStage();
  list->LoadObject(cube.c_str());
  img = frame();
  const Rgb centre = Pixel(img, w / 2, h / 2);
  EXPECT_GT(centre.g, 200) << log.text;
  EXPECT_LT(centre.r, 40);
  EXPECT_LT(Pixel(img, 3, 3).g, 40);
  EXPECT_EQ(2, list->GetNumNodes());
  EXPECT_EQ(1, list->GetRenderContextAt(1)->GetFrameId()) << "the render server's frame count";

  // "Load" of another file: the cube is gone, the small ball is drawn.
  list->Clear();
  list->LoadStage();
  list->LoadObject(ball.c_str());
  img = frame();
  const Rgb after = Pixel(img, w / 2, h / 2);
  EXPECT_GT(after.r, 200);
  EXPECT_LT(after.g, 40);
  // Where the cube's edge was, only the clear colour.
  const float pixelsPerUnit = float(h) / (2.0f * 6.0f * 0.57735027f);
  const int edge = int(0.6f * pixelsPerUnit);
  const Rgb side = Pixel(img, w / 2 + edge, h / 2);
  EXPECT_LT(side.r + side.g + side.b, 30);

  // Closed: not drawn any more.
  list->Close();
  img = frame();
  const Rgb closed = Pixel(img, w / 2, h / 2);
  EXPECT_LT(closed.r + closed.g + closed.b, 30);
}

}  // namespace
}  // namespace rendertest
