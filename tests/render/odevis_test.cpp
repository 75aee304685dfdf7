// The physics debug view: one shape node per geom named by its id with the
// procedural mesh of the geom's size, rebuilt when geoms come and go, refused
// without a physics component, detached before it, and drawn offscreen on
// OpenGL at each body's pose in its colour.
#include <cmath>
#include <string>

#include "common/pixel.h"
#include "common/testenv.h"
#include "entity/jentity.h"
#include "entity/jodecomponent.h"
#include "entity/jodeserver.h"
#include "entity/jodeviscomponent.h"
#include "entity/jsector.h"
#include "gfx2/zdisplaymode2.h"
#include "kernel/zfileserver2.h"
#include "mathlib/zmath.h"
#include "platform/zpdevice.h"
#include "platform/zpimage.h"
#include "render_fixture.h"
#include "scene/zshapenode.h"
#include "opende/zopendelayer.h"
#include "scene/ztransformnode.h"
#include "../physics/tgawriter.h"

namespace rendertest {
namespace {

// One pass clearing to black; the debug shapes drawn unlit.
const char* const kVisRenderPath = R"(<RenderPath name="vis" shaderPath="proj:data/shaders">
  <Shader name="passes" file="shaders:passes.fx"/>
  <Shader name="physvis" file="shaders:physvis.fx"/>
  <Section name="default">
    <Pass name="scene" shader="passes" clearColor="0 0 0 1" clearDepth="1" clearStencil="0">
      <Phase name="debug" shader="passes" sort="FrontToBack" lightMode="Off">
        <Sequence shader="physvis"/>
      </Phase>
    </Pass>
  </Section>
</RenderPath>
)";

using ztest::Pixel;
using ztest::Rgb;

class OdeVisTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    zFileServer2::Instance()->SetAssign("shapes", (ztest::SourceDir() + "/data/shapes/").c_str());
    this->physics = dynamic_cast<jODEServer*>(this->em->NewServer("jodeserver", "physics"));
    ASSERT_NE(nullptr, this->physics);
    this->sector = this->em->NewSector("world");
    this->vis = dynamic_cast<jODEVisComponent*>(this->em->NewComponent("jodeviscomponent", "physvis"));
    ASSERT_NE(nullptr, this->vis);
  }

  // A dynamic physics component without gravity (its geoms are added by the test).
  jODEComponent* Body(const char* name) {
    auto* c = dynamic_cast<jODEComponent*>(this->em->NewComponent("jodecomponent", name));
    EXPECT_NE(nullptr, c);
    c->SetPhysType(0);
    c->SetMass(1.0f, vector3(1, 1, 1));
    c->SetGravityAffected(false);
    return c;
  }

  // The entity's debug root, or null.
  zTransformNode* Root(jEntity* e) { return dynamic_cast<zTransformNode*>(e->Find("physvisroot")); }

  // The node of geom `id`, or null.
  zShapeNode* Node(jEntity* e, int id) {
    zTransformNode* root = Root(e);
    return root ? dynamic_cast<zShapeNode*>(root->Find(std::to_string(id).c_str())) : nullptr;
  }

  // One render pass of the view for `e`, as the render server runs it.
  void RenderPass(jEntity* e) {
    ASSERT_TRUE(this->vis->SetTargetEntity(e, true));
    this->vis->Process(0.02f, 1);
    this->vis->SetTargetEntity(nullptr, true);
  }

  // The names of the children of the entity's root, in order.
  std::vector<std::string> Children(jEntity* e) {
    std::vector<std::string> names;
    if (zTransformNode* root = Root(e))
      for (zRoot* c = root->GetHead(); c; c = c->GetSucc()) names.push_back(c->GetName());
    return names;
  }

  jODEServer* physics = nullptr;
  jSector* sector = nullptr;
  jODEVisComponent* vis = nullptr;
};

TEST_F(OdeVisTest, EachGeomGetsANodeNamedByItsIdWithItsProceduralMesh) {
  jODEComponent* body = Body("body");
  const int sphere = body->AddSphere(0.25f, vector3(1, 0, 0), quaternion(), 0, 0);
  const int box = body->AddBox(vector3(1, 2, 3), vector3(0, 1, 0), quaternion(), 0, 0);
  const int capsule = body->AddCCylinder(0.5f, 2.0f, vector3(0, 0, 1), quaternion(), 0, 0);
  ASSERT_GT(sphere, 0);
  ASSERT_GT(box, 0);
  ASSERT_GT(capsule, 0);
  jEntity* e = this->em->NewEntity("crate", this->sector, vector3(3, 4, 5), vector3(1, 1, 1));
  ASSERT_TRUE(e->AddComponent("body"));
  ASSERT_TRUE(e->AddComponent("physvis")) << this->log.text;

  ASSERT_EQ((std::vector<std::string>{std::to_string(sphere), std::to_string(box), std::to_string(capsule)}), Children(e)) << this->log.text;
  EXPECT_STREQ("sphere_0.250000_16_16\n", Node(e, sphere)->GetMesh());
  EXPECT_STREQ("box_1.000000_2.000000_3.000000\n", Node(e, box)->GetMesh());
  zShapeNode* cyl = Node(e, capsule);
  ASSERT_NE(nullptr, cyl);
  EXPECT_STREQ("cylinder_0.500000_0.500000_2.000000_16_16\n", cyl->GetMesh());
  // Poses relative to the entity: the template offsets.
  EXPECT_TRUE(Node(e, sphere)->GetPosition().IsEqual(vector3(1, 0, 0), 1e-4f));
  EXPECT_TRUE(Node(e, box)->GetPosition().IsEqual(vector3(0, 1, 0), 1e-4f));
  EXPECT_TRUE(cyl->GetPosition().IsEqual(vector3(0, 0, 1), 1e-4f));
  // The end caps: spheres of the radius at +-length/2 in the cylinder's frame, in its colour.
  auto* pos = dynamic_cast<zShapeNode*>(cyl->Find("sphereposz"));
  auto* neg = dynamic_cast<zShapeNode*>(cyl->Find("spherenegz"));
  ASSERT_NE(nullptr, pos);
  ASSERT_NE(nullptr, neg);
  EXPECT_STREQ("sphere_0.500000_16_16\n", pos->GetMesh());
  EXPECT_STREQ("sphere_0.500000_16_16\n", neg->GetMesh());
  EXPECT_TRUE(pos->GetPosition().IsEqual(vector3(0, 0, 1), 1e-6f));
  EXPECT_TRUE(neg->GetPosition().IsEqual(vector3(0, 0, -1), 1e-6f));
  const zShaderArg* c0 = cyl->FindArg(zShaderState::MatAmbient);
  const zShaderArg* c1 = pos->FindArg(zShaderState::MatAmbient);
  ASSERT_NE(nullptr, c0);
  ASSERT_NE(nullptr, c1);
  EXPECT_TRUE(c0->GetVector4().IsEqual(c1->GetVector4(), 0.0f));
  EXPECT_EQ(1.0f, c0->GetVector4().w);
  // The view is drawn with the renderables, not in the physics step.
  EXPECT_EQ(1, this->vis->GetType() & 5);
  EXPECT_EQ(1 | 4, e->GetTypeMask() & 5);
}

TEST_F(OdeVisTest, ATriMeshGetsANodeWithoutMeshAndColoursComeFromTheSeededGenerator) {
  jODEComponent* floor = Body("floor");
  floor->SetPhysType(1);
  const std::string tga = Write("hm.tga", ptest::GreyTga(3, 2, {0, 10, 20, 30, 40, 50}));
  const int hm = floor->AddHeightmap(tga.c_str(), 1.0f, 1.0f, vector3(0, 0, 0), quaternion(), 0, 0);
  ASSERT_GT(hm, 0) << this->log.text;
  const int ball = floor->AddSphere(0.5f, vector3(2, 0, 0), quaternion(), 0, 0);
  jEntity* e = this->em->NewEntity("floor", this->sector, vector3(10, 0, 0), vector3(1, 1, 1));
  ASSERT_TRUE(e->AddComponent("floor"));
  z_srand(77);
  const int r[6] = {z_rand() % 100, z_rand() % 100, z_rand() % 100, z_rand() % 100, z_rand() % 100, z_rand() % 100};
  z_srand(77);
  ASSERT_TRUE(e->AddComponent("physvis")) << this->log.text;
  ASSERT_NE(nullptr, Node(e, hm));
  EXPECT_EQ(nullptr, Node(e, hm)->GetMesh());
  EXPECT_STREQ("sphere_0.500000_16_16\n", Node(e, ball)->GetMesh());
  const vector4 c0 = Node(e, hm)->FindArg(zShaderState::MatAmbient)->GetVector4();
  const vector4 c1 = Node(e, ball)->FindArg(zShaderState::MatAmbient)->GetVector4();
  EXPECT_TRUE(c0.IsEqual(vector4(r[0] / 100.0f, r[1] / 100.0f, r[2] / 100.0f, 1.0f), 1e-6f));
  EXPECT_TRUE(c1.IsEqual(vector4(r[3] / 100.0f, r[4] / 100.0f, r[5] / 100.0f, 1.0f), 1e-6f));
  // A static geom's world pose is made relative to the entity.
  EXPECT_TRUE(Node(e, ball)->GetPosition().IsEqual(vector3(2, 0, 0), 1e-4f));
}

TEST_F(OdeVisTest, GeomsAddedOrRemovedAtRunTimeRebuildTheGraphAtTheNextRenderPass) {
  jODEComponent* body = Body("body");
  const int a = body->AddSphere(0.25f, vector3(1, 0, 0), quaternion(), 0, 0);
  const int b = body->AddBox(vector3(1, 1, 1), vector3(-1, 0, 0), quaternion(), 0, 0);
  jEntity* e = this->em->NewEntity("crate", this->sector, vector3(0, 0, 0), vector3(1, 1, 1));
  ASSERT_TRUE(e->AddComponent("body"));
  ASSERT_TRUE(e->AddComponent("physvis"));
  EXPECT_EQ((std::vector<std::string>{std::to_string(a), std::to_string(b)}), Children(e));

  // Added: the child count differs.
  ASSERT_TRUE(body->SetTargetEntity(e, true));
  const int c = body->AddCCylinder(0.2f, 1.0f, vector3(0, 2, 0), quaternion(), 0, 0);
  body->SetTargetEntity(nullptr, true);
  ASSERT_GT(c, 0);
  EXPECT_EQ(2u, Children(e).size()) << "nothing changes before the render pass";
  RenderPass(e);
  EXPECT_EQ((std::vector<std::string>{std::to_string(a), std::to_string(b), std::to_string(c)}), Children(e));
  EXPECT_TRUE(Node(e, c)->GetPosition().IsEqual(vector3(0, 2, 0), 1e-4f));

  // Removed (the first child): the walk ends at the name no longer found, the new graph is posed.
  ASSERT_TRUE(body->SetTargetEntity(e, true));
  ASSERT_TRUE(body->RemGeom(a));
  body->SetTargetEntity(nullptr, true);
  RenderPass(e);
  EXPECT_EQ((std::vector<std::string>{std::to_string(b), std::to_string(c)}), Children(e));
  EXPECT_TRUE(Node(e, b)->GetPosition().IsEqual(vector3(-1, 0, 0), 1e-4f));
  EXPECT_EQ(Root(e), e->GetRenderContext().GetRootNode());

  // The nodes follow the body.
  const vector3 moved(0, 3, 0);
  dBodyID main = static_cast<dBodyID>(e->GetObj(H("physBodyID")));
  ASSERT_NE(nullptr, main);
  zOpendeLayer::BodySetPosition(main, moved);
  RenderPass(e);
  // The entity still stands at the origin (no physics step wrote it back): the node moved by the body's offset.
  EXPECT_TRUE(Node(e, b)->GetPosition().IsEqual(vector3(-1, 3, 0), 1e-4f));
}

TEST_F(OdeVisTest, AttachingWithoutAPhysicsComponentIsRefused) {
  jEntity* e = this->em->NewEntity("bare", this->sector, vector3(0, 0, 0), vector3(1, 1, 1));
  EXPECT_FALSE(e->AddComponent("physvis"));
  EXPECT_FALSE(this->vis->AttachToEntity(e));
  EXPECT_TRUE(this->log.Has("jODEVisComponent::AttachToEntity() - Error: Entity '" + std::string(e->GetFullName().Get()) +
                            "' has no attached jodecomponent, therefore jODEVisComponent can not be attached.  Attach "
                            "failed.\n"))
      << this->log.text;
  EXPECT_EQ(nullptr, Root(e));
  EXPECT_EQ(0, this->vis->GetAttachCount());
}

TEST_F(OdeVisTest, RemovingThePhysicsComponentDetachesTheViewFirst) {
  jODEComponent* body = Body("body");
  body->AddSphere(0.25f, vector3(1, 0, 0), quaternion(), 0, 0);
  jEntity* e = this->em->NewEntity("crate", this->sector, vector3(0, 0, 0), vector3(1, 1, 1));
  ASSERT_TRUE(e->AddComponent("body"));
  ASSERT_TRUE(e->AddComponent("physvis"));
  ASSERT_NE(nullptr, Root(e));
  EXPECT_TRUE(e->RemComponent("body"));
  EXPECT_EQ(nullptr, Root(e));
  EXPECT_EQ(0, this->vis->GetAttachCount());
  EXPECT_EQ(0, e->GetTypeMask() & 5);
  // Without a graph DestroyVis does nothing.
  ASSERT_TRUE(this->vis->SetTargetEntity(e, true));
  this->vis->DestroyVis();
  this->vis->SetTargetEntity(nullptr, true);
  EXPECT_EQ(nullptr, Root(e));
}

TEST_F(OdeVisTest, EachShapeIsDrawnAtItsBodysPoseInItsColour) {
  const int w = 160, h = 120;
  this->scene = dynamic_cast<zSceneServer*>(this->ks->New("zsceneserver", "/sys/servers/scene"));
  ASSERT_NE(nullptr, this->scene);
  ASSERT_NE(nullptr, this->NewServer(zpBackend::GL));
  this->gfx->SetDisplayMode(zDisplayMode2("vis test", zDisplayMode2::Windowed, 0, 0, (unsigned short)w, (unsigned short)h,
                                          false, true, "Icon"));
  this->scene->SetRenderPathFilename(Write("renderpath.xml", kVisRenderPath).c_str());
  ASSERT_TRUE(this->scene->Open()) << this->log.text;
  this->ks->New("jstdshapeloader", "/sys/loaders/shapes");
  this->em->NewServer("jvisiblecollector", "visible");
  this->em->NewServer("jrenderserver", "render");

  // Body frame: a box at +2 x, a sphere at -2 x (in transforms), a capsule along z at the origin (on the body).
  jODEComponent* body = Body("body");
  const int box = body->AddBox(vector3(1, 1, 1), vector3(2, 0, 0), quaternion(), 0, 0);
  const int sphere = body->AddSphere(0.6f, vector3(-2, 0, 0), quaternion(), 0, 0);
  const int capsule = body->AddCCylinder(0.5f, 1.0f, vector3(0, 0, 0), quaternion(), 0, 0);
  // The entity turned 90 degrees about z: body +x is world +y.
  jEntity* e = this->em->NewEntity("crate", this->sector, vector3(0, 0, 0), vector3(6, 6, 6));
  quaternion turn;
  turn.SetRotateAxisAngle(vector3(0, 0, 1), 0.5f * 3.14159265f);
  e->SetRot(turn);
  ASSERT_TRUE(e->AddComponent("body"));
  z_srand(4);
  ASSERT_TRUE(e->AddComponent("physvis"));
  SetCamera(Camera(this->sector, vector3(0, 0, 8), 60.0f, 100.0f));
  this->em->Trigger(0.02f);  // the collector's first frame draws nothing
  this->em->Trigger(0.02f);

  auto colour = [&](int id) { return Node(e, id)->FindArg(zShaderState::MatAmbient)->GetVector4(); };
  const vector4 cb = colour(box), cs = colour(sphere), cc = colour(capsule);
  // The seed gives three colours bright enough to tell from the black background.
  for (const vector4& c : {cb, cs, cc}) ASSERT_GT(c.x + c.y + c.z, 0.5f);

  zpImage img;
  zpDevice* dev = this->gfx->GetDevice();
  ASSERT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
  const float pixelsPerUnit = float(h) / (2.0f * 8.0f * 0.57735027f);
  const int d = int(2.0f * pixelsPerUnit + 0.5f);
  auto expectColour = [&](int x, int y, const vector4& c, const char* what) {
    const Rgb p = Pixel(img, x, y);
    EXPECT_NEAR(c.x * 255.0f, p.r, 6.0f) << what << " at " << x << "," << y;
    EXPECT_NEAR(c.y * 255.0f, p.g, 6.0f) << what << " at " << x << "," << y;
    EXPECT_NEAR(c.z * 255.0f, p.b, 6.0f) << what << " at " << x << "," << y;
  };
  expectColour(w / 2, h / 2 - d, cb, "box above (body +x)");
  expectColour(w / 2, h / 2 + d, cs, "sphere below (body -x)");
  expectColour(w / 2, h / 2, cc, "capsule in the middle");
  // Where the shapes would be without the entity's turn, and in the corners: the clear colour.
  for (const auto& p : {std::pair<int, int>{w / 2 - d, h / 2}, {w / 2 + d, h / 2}, {3, 3}, {w - 3, h - 3}}) {
    const Rgb c = Pixel(img, p.first, p.second);
    EXPECT_LT(c.r + c.g + c.b, 20) << p.first << "," << p.second;
  }
}

}  // namespace
}  // namespace rendertest
