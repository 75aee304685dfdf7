// The shadow node and the skinned shadow node: their commands, what they
// save, and the distance rule of the shadow node's volume.
#include "platform/zpdevicerec.h"
#include "scene/zshadownode.h"
#include "scene/zshadowskinshapenode.h"
#include "shadow_fixture.h"

namespace scenetest {
namespace {

class ShadowNodeTest : public ShadowTest {
 protected:
  void SetUp() override {
    ShadowTest::SetUp();
    OpenScene(zpBackend::Recording, SimpleRenderPath());
  }
  // Draw calls of one shadow light in which `node` casts at `pos`, viewed from the origin.
  int DrawsAt(zShadowNode* node, const vector3& pos) {
    // An identity view puts the viewer at the origin, so `pos` is also the caster's distance from
    // the viewer.
    gfx->SetTransform(zGfxServer2::View, matrix44());
    EXPECT_TRUE(gfx->BeginFrame());
    EXPECT_TRUE(gfx->BeginScene());
    EXPECT_TRUE(shadow->BeginScene());
    // Clearing the log after the scene has begun leaves only the calls of this one light to count.
    Rec()->ClearLog();
    shadow->BeginLight(Directional(vector3(0, 1, 0)));
    matrix44 m;
    m.SetTranslation(pos);
    zRenderContext rc;
    // A fresh render context without variables is enough for an unskinned shadow node.
    EXPECT_TRUE(node->RenderShadow(scene, &rc, m));
    shadow->EndLight();
    shadow->EndScene();
    gfx->EndScene();
    gfx->PresentScene();
    gfx->EndFrame();
    // Each caster drawn makes one DrawIndexedPrimitive, so 0 means the node chose not to cast.
    return Rec()->CountCalls("DrawIndexedPrimitive");
  }
};

TEST_F(ShadowNodeTest, ShadowNodeCommandsAndPersistence) {
  New<zShadowNode>("zshadownode", "/usr/s");
  EXPECT_EQ("", Tcl("/usr/s.getmesh"));
  EXPECT_EQ("0", Tcl("/usr/s.getgroupindex 7")) << "the int argument is ignored";
  Tcl("/usr/s.setmesh \"meshes:box.zvx2\"; /usr/s.setgroupindex 2");
  EXPECT_EQ("meshes:box.zvx2", Tcl("/usr/s.getmesh"));
  EXPECT_EQ("2", Tcl("/usr/s.getgroupindex 0"));
  std::string again;
  // SaveReloadSave saves the node, reloads it and saves it again into `again`; equal texts show
  // that the settings survive a round trip.
  const std::string saved = SaveReloadSave(ks->Lookup("/usr/s"), "ztclserver", again);
  const size_t mesh = saved.find(".setmesh \"meshes:box.zvx2\"");
  EXPECT_NE(std::string::npos, mesh) << saved;
  // The group index must be saved after the mesh.
  EXPECT_GT(saved.find(".setgroupindex 2"), mesh) << saved;
  EXPECT_EQ(saved, again);
}

TEST_F(ShadowNodeTest, ShadowSkinShapeNodeCommandsAndPersistence) {
  New<zShadowSkinShapeNode>("zshadowskinshapenode", "/usr/k");
  EXPECT_EQ("", Tcl("/usr/k.getmesh"));
  zShadowSkinShapeNode* k = dynamic_cast<zShadowSkinShapeNode*>(ks->Lookup("/usr/k"));
  ASSERT_NE(nullptr, k);
  EXPECT_EQ(nullptr, k->GetSkinAnimator()) << "no string until one is set";
  std::string again;
  // While no animator is set, nothing about one is saved.
  EXPECT_EQ(std::string::npos, SaveReloadSave(k, "ztclserver", again).find("setskinanimator"));
  Tcl("/usr/k.setmesh \"meshes:hero.zvx2\"; /usr/k.setskinanimator \"../anim\"");
  EXPECT_EQ("../anim", Tcl("/usr/k.getskinanimator"));
  const std::string saved = SaveReloadSave(k, "ztclserver", again);
  const size_t mesh = saved.find(".setmesh \"meshes:hero.zvx2\"");
  EXPECT_NE(std::string::npos, mesh) << saved;
  EXPECT_GT(saved.find(".setskinanimator \"../anim\""), mesh) << saved;
  EXPECT_EQ(saved, again);
}

TEST_F(ShadowNodeTest, SmallShadowNodesStopCastingBeyondThirtyUnits) {
  zShadowNode* n = New<zShadowNode>("zshadownode", "/usr/s");
  // Write stores the bytes in the test directory and returns the path, which serves as the mesh
  // name.
  n->SetMesh(Write("box.zvx2", BoxMesh(vector3(-1, -1, -1), vector3(1, 1, 1)).Zvx2()).c_str());
  ASSERT_TRUE(n->LoadResources()) << log.text;
  ASSERT_NE(nullptr, n->GetShadowCaster());
  // The default (zero) box: casts at exactly 30, not beyond.
  EXPECT_EQ(1, DrawsAt(n, vector3(0, 0, -30)));
  // Half a unit past the limit already stops the cast.
  EXPECT_EQ(0, DrawsAt(n, vector3(0, 0, -30.5f)));
  // A box with a diagonal of 3 or more casts at any distance.
  n->SetLocalBox(bbox3(vector3(0, 0, 0), vector3(0.87f, 0.87f, 0.87f)));
  EXPECT_LE(3.0f, (n->GetLocalBox().vmax - n->GetLocalBox().vmin).Length());
  EXPECT_EQ(1, DrawsAt(n, vector3(0, 0, -300)));
  // Unloading releases the caster, so the getter goes back to null.
  n->UnloadResources();
  EXPECT_EQ(nullptr, n->GetShadowCaster());
}

TEST_F(ShadowNodeTest, AShadowNodeWhoseMeshCannotCastIsLoggedAndCastsNothing) {
  zShadowNode* n = New<zShadowNode>("zshadownode", "/usr/s");
  // This file is never written, so loading has to fail.
  n->SetMesh((dir + "/missing.zvx2").c_str());
  EXPECT_FALSE(n->LoadResources());
  EXPECT_EQ(nullptr, n->GetShadowCaster());
  EXPECT_EQ(1, log.Count("cannot cast a shadow")) << log.text;
  // RenderShadow still reports success, but it draws nothing without a caster.
  EXPECT_EQ(0, DrawsAt(n, vector3(0, 0, -5)));
}

}  // namespace
}  // namespace scenetest
