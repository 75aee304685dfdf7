// The scene server's frame protocol and group table on the recording device.
#include "scene_fixture.h"

#include "gfx2/zd3d9server.h"
#include "kernel/zenv.h"

namespace scenetest {
// A device whose scenes can be made to fail.
class FailingGfx : public zD3D9Server {
 public:
  // When set, BeginScene returns false without calling the base class, so the device's scene is
  // never begun. The flag is cleared again to let the next frame draw.
  bool failBeginScene = false;
  bool BeginScene() override { return this->failBeginScene ? false : zD3D9Server::BeginScene(); }
};

}  // namespace scenetest

// Paired with the Z_IMPLEMENT_CLASS_NOCMDS at the end of the file, so that Z_ADD_MODULE can
// register the class under this name.
Z_DECLARE_MODULE(ztestscenefailgfx);

namespace scenetest {
namespace {

// For example, Translation(10, 0, 0) moves every group of context a by 10 along x.
matrix44 Translation(float x, float y, float z) {
  matrix44 m;
  m.SetTranslation(vector3(x, y, z));
  return m;
}

class FailingSceneTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The module is added before OpenScene names it as the device class. Failing() relies on gfx
    // having been made from it.
    Z_ADD_MODULE(ks, ztestscenefailgfx);
    OpenScene(zpBackend::Recording, SimpleRenderPath(), 64, 48, "ztestscenefailgfx");
  }
  // Unchecked cast. It holds only because SetUp opened the scene with the failing class.
  FailingGfx* Failing() { return static_cast<FailingGfx*>(gfx); }
};

class FrameTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    OpenScene(zpBackend::Recording, SimpleRenderPath());
  }
  // A chain of `n` transform nodes below `path`, each moved by (1, 0, 0); the outermost.
  zTransformNode* Chain(const std::string& path, int n) {
    zTransformNode* top = nullptr;
    std::string p = path;
    // Each node goes at p and then p grows by "/c", so node k lies at path plus k times "/c", each
    // below the one before.
    for (int i = 0; i < n; i++) {
      zTransformNode* t = New<zTransformNode>("ztransformnode", p.c_str());
      t->SetPosition(vector3(1.0f, 0.0f, 0.0f));
      // Only the first node is kept, so the caller gets the node at `path` itself.
      if (!top) top = t;
      p += "/c";
    }
    return top;
  }
  // An ASSERT inside a helper returns from the helper only. The test goes on after a failed frame
  // unless it checks again.
  void RunFrame(std::initializer_list<zRenderContext*> contexts) { ASSERT_TRUE(DrawFrame(matrix44(), contexts)); }
};

TEST_F(FrameTest, TwoContextsBuildTheExactGroupTableAndParentMatrices) {
  // Context a: a chain of three transform nodes; context b: a root with two children.
  zTransformNode* a = Chain("/usr/a", 3);
  zTransformNode* b = New<zTransformNode>("ztransformnode", "/usr/b");
  b->SetPosition(vector3(0.0f, 5.0f, 0.0f));
  New<zTransformNode>("ztransformnode", "/usr/b/x")->SetPosition(vector3(0.0f, 0.0f, 2.0f));
  zRenderContext rcA, rcB;
  rcA.SetRootNode(a);
  rcA.SetTransform(Translation(10.0f, 0.0f, 0.0f));
  rcB.SetRootNode(b);
  rcB.SetTransform(Translation(0.0f, 0.0f, -7.0f));

  RunFrame({&rcA, &rcB});

  const auto& groups = scene->GetGroups();
  // Groups are listed depth first, context by context: a's chain takes 0 to 2, b and its child
  // take 3 and 4. Each root array entry is the index of a context's first group.
  ASSERT_EQ(5u, groups.size());
  ASSERT_EQ(2, scene->GetRootArray().Size());
  EXPECT_EQ(0, scene->GetRootArray()[0]);
  EXPECT_EQ(3, scene->GetRootArray()[1]);
  // Positions add up down the chain. a: 10 + 1, + 2, + 3 gives 11, 12, 13. b: (0, 5, 0) moved by
  // -7 in z gives (0, 5, -7), and its child adds 2 in z to give (0, 5, -5).
  const int wantParents[5] = {-1, 0, 1, -1, 3};
  const zRenderContext* wantContexts[5] = {&rcA, &rcA, &rcA, &rcB, &rcB};
  const vector3 wantPos[5] = {{11, 0, 0}, {12, 0, 0}, {13, 0, 0}, {0, 5, -7}, {0, 5, -5}};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(wantParents[i], groups[(size_t)i].parentIndex) << "group " << i;
    EXPECT_EQ(wantContexts[i], groups[(size_t)i].renderContext) << "group " << i;
    EXPECT_TRUE(groups[(size_t)i].modelTransform.Position().IsEqual(wantPos[i], 1e-5f)) << "group " << i;
  }
  EXPECT_EQ(a, groups[0].sceneNode);
  EXPECT_EQ(b, groups[3].sceneNode);
  // After the frame, each context holds the index of the last group made for it.
  EXPECT_EQ(2, rcA.GetSceneGroupIndex());
  EXPECT_EQ(4, rcB.GetSceneGroupIndex());
}

TEST_F(FrameTest, SixtyFourNestedGroupsPassAndDeeperOnesAreLeftOut) {
  zTransformNode* top = Chain("/usr/deep", 65);
  zRenderContext rc;
  rc.SetRootNode(top);
  RunFrame({&rc});
  const auto& groups = scene->GetGroups();
  // With 65 nested nodes, one unit apart in x, 64 groups are kept. The deepest kept group sits at
  // x = 64 under group 62.
  ASSERT_EQ(64u, groups.size()) << "the 65th level is refused";
  EXPECT_EQ(62, groups[63].parentIndex) << "the 64th group has the 63rd as its parent";
  EXPECT_TRUE(groups[63].modelTransform.Position().IsEqual(vector3(64, 0, 0), 1e-4f));
  EXPECT_TRUE(log.Has("nests deeper than 64 groups")) << log.text;
  // The refused level leaves no group open on the stack.
  EXPECT_EQ(0, scene->GetStackDepth());
}

TEST_F(FrameTest, AnInactiveNodeLeavesItsSubtreeOut) {
  zTransformNode* top = Chain("/usr/a", 3);
  // "/usr/a/c" is the second node of the chain, so it and the third are dropped and only the top
  // remains.
  dynamic_cast<zTransformNode*>(ks->Lookup("/usr/a/c"))->SetActive(false);
  zRenderContext rc;
  rc.SetRootNode(top);
  RunFrame({&rc});
  EXPECT_EQ(1u, scene->GetGroups().size());
}

TEST_F(FrameTest, OnlySceneNodeChildrenAreAttachedFrameAfterFrame) {
  // Children of mixed classes in turn: plain objects (and what lies below them)
  // are passed over, scene nodes attach, in every frame alike.
  zTransformNode* top = New<zTransformNode>("ztransformnode", "/usr/m");
  New<zRoot>("zroot", "/usr/m/a");
  New<zTransformNode>("ztransformnode", "/usr/m/a/under");
  zTransformNode* b = New<zTransformNode>("ztransformnode", "/usr/m/b");
  New<zRoot>("zroot", "/usr/m/c");
  zTransformNode* d = New<zTransformNode>("ztransformnode", "/usr/m/d");
  zRenderContext rc;
  rc.SetRootNode(top);
  // Each frame rebuilds the group table rather than appending to it, so the count stays 3 in all
  // three frames.
  for (int frame = 0; frame < 3; frame++) {
    RunFrame({&rc});
    const auto& groups = scene->GetGroups();
    ASSERT_EQ(3u, groups.size()) << "frame " << frame;
    EXPECT_EQ(top, groups[0].sceneNode);
    EXPECT_EQ(b, groups[1].sceneNode);
    EXPECT_EQ(d, groups[2].sceneNode);
  }
}

// A node keeps its list of scene children from frame to frame while the object hierarchy stays as it
// is: whatever changes the children between two frames shows in the next one.
TEST_F(FrameTest, ChildrenAddedRemovedMovedOrReorderedBetweenFramesAttachAsTheyStand) {
  zTransformNode* top = New<zTransformNode>("ztransformnode", "/usr/m");
  for (const char* name : {"/usr/m/c", "/usr/m/a", "/usr/m/b", "/usr/other"}) New<zTransformNode>("ztransformnode", name);
  zRenderContext rc;
  rc.SetRootNode(top);
  // Draws a frame and lists the group names in order, separated by spaces.
  auto names = [&] {
    RunFrame({&rc});
    std::string out;
    for (const auto& g : scene->GetGroups()) out += std::string(g.sceneNode->GetName()) + " ";
    return out;
  };
  EXPECT_EQ("m c a b ", names());
  EXPECT_EQ("m c a b ", names());
  ks->Lookup("/usr/m/a")->Release();
  EXPECT_EQ("m c b ", names()) << "a released child";
  New<zTransformNode>("ztransformnode", "/usr/m/d");
  EXPECT_EQ("m c b d ", names()) << "a new child";
  // The expected order after the sort is b, c, d.
  top->Sort();
  EXPECT_EQ("m b c d ", names()) << "the children sorted";
  zRoot* other = ks->Lookup("/usr/other");
  other->Remove();
  top->AddHead(other);
  EXPECT_EQ("m other b c d ", names()) << "a node moved in from elsewhere";
  zRoot* c = ks->Lookup("/usr/m/c");
  c->Remove();
  // c now lies below other, so the depth-first order lists it right after other.
  other->AddTail(c);
  EXPECT_EQ("m other c b d ", names()) << "a child moved below its sibling";
  New<zRoot>("zroot", "/usr/m/plain");
  EXPECT_EQ("m other c b d ", names()) << "an object that is no scene node";
  // Put back into the hierarchy before the test's kernel tears it down.
  c->Remove();
  top->AddTail(c);
}

TEST_F(FrameTest, AnEmptyFrameDrawsOnlyWhatTheRenderPathDraws) {
  RunFrame({});
  EXPECT_TRUE(scene->GetGroups().empty());
  EXPECT_EQ(0, scene->GetRootArray().Size());
  EXPECT_EQ(0, Stat("sceneInstances"));
  // Even with nothing attached, the frame is ended on the device.
  EXPECT_FALSE(gfx->InBeginFrame());
}

TEST_F(FrameTest, BeginSceneResetsTheStatisticsEvenAfterAnUnrenderedFrame) {
  // The statistic is set beforehand so the test can see BeginScene zero it.
  dynamic_cast<zEnv*>(ks->Lookup("/sys/var/sceneInstances"))->SetI(7);
  ASSERT_TRUE(scene->BeginScene(matrix44()));
  EXPECT_EQ(0, Stat("sceneInstances"));
  // The remaining calls finish the frame in the order the scene protocol expects.
  scene->EndScene();
  scene->RenderScene();
  scene->PresentScene();
}

TEST_F(FailingSceneTest, TheFrameEndsEvenWhenTheFinalSceneCannotBegin) {
  zRenderContext rc;
  rc.SetRootNode(New<zTransformNode>("ztransformnode", "/usr/a"));
  ASSERT_TRUE(scene->BeginScene(matrix44()));
  scene->Attach(&rc);
  scene->EndScene();
  // The failure is switched on after EndScene, so only the device scene begun inside RenderScene
  // fails.
  Failing()->failBeginScene = true;
  scene->RenderScene();
  scene->PresentScene();
  EXPECT_FALSE(gfx->InBeginFrame()) << "the frame was ended";
  // The next frame begins without tripping the frame protocol and draws again.
  Failing()->failBeginScene = false;
  ASSERT_TRUE(scene->BeginScene(matrix44()));
  scene->EndScene();
  scene->RenderScene();
  // Checked between RenderScene and PresentScene, where the device's scene should be open again.
  EXPECT_TRUE(gfx->InBeginScene());
  scene->PresentScene();
  EXPECT_FALSE(gfx->InBeginFrame());
}

TEST_F(FrameTest, TheViewTransformIsTheInverseOfTheViewer) {
  ASSERT_TRUE(scene->BeginScene(Translation(1.0f, 2.0f, 3.0f)));
  // The viewer is at (1, 2, 3), so the view matrix, its inverse, moves by (-1, -2, -3).
  EXPECT_TRUE(gfx->GetTransform(zGfxServer2::View).Position().IsEqual(vector3(-1, -2, -3), 1e-6f));
  scene->EndScene();
  scene->RenderScene();
  scene->PresentScene();
}

using FrameDeathTest = FrameTest;

TEST_F(FrameDeathTest, EndSceneWithAnOpenGroupAndOutOfOrderCallsAreFatal) {
  // The threadsafe style re-runs the test binary up to the death statement instead of forking the
  // current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  zTransformNode* t = New<zTransformNode>("ztransformnode", "/usr/t");
  zRenderContext rc;
  rc.SetRootNode(t);
  // The open group leaves stackDepth at 1 when EndScene asserts.
  EXPECT_DEATH(
      {
        scene->BeginScene(matrix44());
        scene->BeginGroup(t, &rc);
        scene->EndScene();
      },
      std::string(ztest::kAssertBanner) + "\nexpression: 0 == this->stackDepth");
  // The fixture has already opened the scene, so a second Open trips the assertion.
  EXPECT_DEATH(scene->Open(), std::string(ztest::kAssertBanner) + "\nexpression: !this->isOpen");
  // A context with no root node makes Attach go through an empty zRef.
  zRenderContext empty;
  EXPECT_DEATH(
      {
        scene->BeginScene(matrix44());
        scene->Attach(&empty);
      },
      "Null pointer access through zRef!");
}

}  // namespace
}  // namespace scenetest

// Implements the class without script commands, under the name the module declaration uses, with
// "zd3d9server" as its superclass.
Z_IMPLEMENT_CLASS_NOCMDS(scenetest::FailingGfx, ztestscenefailgfx, "zd3d9server")
