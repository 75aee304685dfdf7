// Render contexts, the scene node base, the transform node and the animator
// base: defaults, commands, matrices and what each saves.
#include "scene_fixture.h"

#include "scene/zanimator.h"

#include <sstream>
#include <vector>

namespace scenetest {
namespace {

using NodeTest = SceneTest;

// A default context has flags 27, every index at -1, an identity transform, a global box of ±1000,
// full shadow intensity, and no root, links, local variables or shader overrides.
TEST_F(NodeTest, AFreshRenderContextHasItsDefaults) {
  zRenderContext rc;
  EXPECT_EQ(27, rc.GetFlags());
  EXPECT_EQ(-1, rc.GetFrameId());
  EXPECT_EQ(-1, rc.GetSceneGroupIndex());
  EXPECT_EQ(-1, rc.GetSceneLightIndex());
  EXPECT_EQ(matrix44(), rc.GetTransform());
  EXPECT_TRUE(rc.GetGlobalBox().vmin.IsEqual(vector3(-1000, -1000, -1000), 0.0f));
  EXPECT_TRUE(rc.GetGlobalBox().vmax.IsEqual(vector3(1000, 1000, 1000), 0.0f));
  EXPECT_FLOAT_EQ(1.0f, rc.GetShadowIntensity());
  EXPECT_FALSE(rc.HasRootNode());
  EXPECT_EQ(0, rc.GetNumLinks());
  EXPECT_EQ(0, rc.GetNumLocalVars());
  EXPECT_EQ(0, rc.GetShaderOverrides().GetNumValidParams());
  rc.SetFlag(zRenderContext::Occluded, true);
  // GetFlag with a mask of two bits answers true here once Occluded is set.
  EXPECT_TRUE(rc.GetFlag(zRenderContext::ShapeVisible | zRenderContext::Occluded));
  rc.SetFlag(zRenderContext::ShapeVisible, false);
  // This is still true with ShapeVisible cleared, because Occluded, the other bit in the mask, is
  // still set.
  EXPECT_TRUE(rc.GetFlag(zRenderContext::ShapeVisible | zRenderContext::Occluded));
  rc.SetFlag(zRenderContext::Occluded, false);
  EXPECT_EQ(26, rc.GetFlags()) << "clearing Occluded leaves the other bits";
  // AddLocalVar returns the index of the new variable, counting from 0 in the order the variables
  // are added.
  EXPECT_EQ(0, rc.AddLocalVar(zVariable(1, 2.0f)));
  EXPECT_EQ(1, rc.AddLocalVar(zVariable(2, 3)));
  EXPECT_FLOAT_EQ(2.0f, rc.GetLocalVar(0).GetFloat());
}

// The context's hold on its root does not keep the node alive. Releasing the node empties the
// reference, and reading the root afterwards dies in the zRef check.
TEST_F(NodeTest, ARenderContextForgetsADestroyedRootNode) {
  zRenderContext rc;
  zTransformNode* n = New<zTransformNode>("ztransformnode", "/usr/n");
  rc.SetRootNode(n);
  EXPECT_TRUE(rc.HasRootNode());
  n->Release();
  EXPECT_FALSE(rc.HasRootNode());
  EXPECT_DEATH(rc.GetRootNode(), "Null pointer access through zRef!");
}

// The commands must be saved in this order: render priority, local box, hints, then each animator
// path quoted, with relative paths kept as written.
TEST_F(NodeTest, SceneNodeCommandsAndTheirSaveOrder) {
  zSceneNode* n = New<zSceneNode>("zscenenode", "/usr/n");
  Tcl("/usr/n.setrenderpri 5; /usr/n.setlocalbox 1 2 3 1 1 1; /usr/n.addhints 6; /usr/n.addanimator a;"
      " /usr/n.addanimator ../b");
  std::string again;
  // SaveReloadSave returns the first save and writes the save of the reloaded copy into `again`.
  const std::string saved = SaveReloadSave(n, "ztclserver", again);
  EXPECT_TRUE(InOrder(saved, {".setrenderpri 5", ".setlocalbox 1.000000 2.000000 3.000000 1.000000 1.000000 1.000000", ".addhints 6", ".addanimator \"a\"",
                              ".addanimator \"../b\""}))
      << saved;
  EXPECT_EQ(saved, again) << "save, reload and save again give the same bytes";
}
TEST_F(NodeTest, SceneNodeHintsBoxesAndPriorities) {
  zSceneNode* n = New<zSceneNode>("zscenenode", "/usr/n");
  std::string again;
  const std::string fresh = SaveReloadSave(n, "ztclserver", again);
  // No command beginning with .set appears, so a node at its defaults writes none of its own
  // setters.
  EXPECT_EQ(std::string::npos, fresh.find(".set")) << "a new node saves nothing of its own:\n" << fresh;
  // Hints are bits. 3 holds 1 and 2, so clearing 1 leaves 2. hashints is true only when every
  // asked bit is set, so asking for 3 fails.
  Tcl("/usr/n.addhints 3; /usr/n.clearhints 1");
  EXPECT_EQ("2", Tcl("/usr/n.gethints"));
  EXPECT_EQ("true", Tcl("/usr/n.hashints 2"));
  EXPECT_EQ("false", Tcl("/usr/n.hashints 3"));
  Tcl("/usr/n.setlocalbox 0 0 0 2 4 6");
  // setlocalbox takes a centre and extents. Centre 0 with extents 2 4 6 gives the corner (-2, -4,
  // -6) checked below.
  EXPECT_EQ("0.0 0.0 0.0 2.0 4.0 6.0", Tcl("/usr/n.getlocalbox"));
  EXPECT_TRUE(n->GetLocalBox().vmin.IsEqual(vector3(-2, -4, -6), 0.0f));
  // With the hints back at 0, a centre offset of 5e-7 along x is under the 1e-6 limit, so the box
  // counts as the origin box.
  Tcl("/usr/n.clearhints 2; /usr/n.setlocalbox 0 0 0 0.0000005 0 0");
  EXPECT_EQ(std::string::npos, SaveReloadSave(n, "ztclserver", again).find(".setlocalbox"))
      << "a box within 1e-6 of the origin is not saved";
  // 200 lies outside -127..127, so the priority keeps its default 0 and the refusal is logged.
  Tcl("/usr/n.setrenderpri 200");
  EXPECT_EQ("0", Tcl("/usr/n.getrenderpri")) << "out of range is refused";
  EXPECT_TRUE(log.Has("render priority 200 outside -127..127 refused"));
}

TEST_F(NodeTest, RemoveAnimatorResolvesFromTheNodeAndSkipsPathsThatNameNothing) {
  New<zSceneNode>("zscenenode", "/usr/n");
  New<zAnimator>("zanimator", "/usr/anim");
  // Two paths are kept: one that names no object and one that names /usr/anim.
  Tcl("/usr/n.addanimator ../missing; /usr/n.addanimator ../anim");
  // The current object is elsewhere: paths still resolve from the node.
  Tcl("sel /sys; /usr/n.removeanimator nothing");
  // "nothing" names no object, so removeanimator leaves both entries in place.
  EXPECT_EQ("2", Tcl("/usr/n.getnumanimators"));
  // Removing anim drops only the entry naming /usr/anim; "sel /" then restores the current object.
  Tcl("/usr/n.removeanimator anim; sel /");
  EXPECT_EQ("1", Tcl("/usr/n.getnumanimators"));
  EXPECT_EQ("../missing", Tcl("/usr/n.getanimatorat 0"));
}

// An animator that records what it is asked to animate.
class CountingAnimator : public zAnimator {
 public:
  // The value GetAnimatorType reports, so a test can make an animator of another type; it is 1
  // unless changed.
  int type = 1;
  // The number of Animate calls received so far.
  int calls = 0;
  int GetAnimatorType() const override { return this->type; }
  void Animate(zSceneNode*, zRenderContext*) override { this->calls++; }
};

TEST_F(NodeTest, InvokeAnimatorsRunsOnlyTheRequestedTypeAndSkipsWhatIsNoAnimator) {
  zSceneNode* n = New<zSceneNode>("zscenenode", "/usr/n");
  n->InvokeAnimators(1, nullptr);  // no animators: nothing, even without a context
  // Both animators live on the stack and are linked under /usr by hand, so ../t and ../s resolve
  // to them from the node.
  CountingAnimator transform, shader;
  shader.type = 2;
  ks->Lookup("/usr")->AddTail(&transform);
  transform.SetName("t");
  ks->Lookup("/usr")->AddTail(&shader);
  shader.SetName("s");
  New<zSceneNode>("zscenenode", "/usr/plain");
  // Four paths are added: two animators, a scene node that is no animator, and a path to nothing.
  Tcl("/usr/n.addanimator ../t; /usr/n.addanimator ../s; /usr/n.addanimator ../plain; /usr/n.addanimator ../gone");
  zRenderContext rc;
  // Type 1 runs twice and type 2 once, so the transform animator counts 2 calls and the shader
  // animator 1.
  n->InvokeAnimators(1, &rc);
  n->InvokeAnimators(1, &rc);
  n->InvokeAnimators(2, &rc);
  EXPECT_EQ(2, transform.calls);
  EXPECT_EQ(1, shader.calls);
  EXPECT_TRUE(log.Has("animator '../plain' is no animator")) << log.text;
  EXPECT_TRUE(log.Has("animator '../gone' not found")) << log.text;
  // The stack objects are unlinked from /usr before they are destroyed at the end of the test.
  transform.Remove();
  shader.Remove();
}

TEST_F(NodeTest, AnimatorChannelsAndLoopTypes) {
  zAnimator* a = New<zAnimator>("zanimator", "/usr/a");
  // A new animator reads the "time" channel and loops, and it saves both settings even at these
  // defaults.
  EXPECT_EQ("time", Tcl("/usr/a.getchannel"));
  EXPECT_EQ("loop", Tcl("/usr/a.getlooptype"));
  std::string again;
  std::string saved = SaveReloadSave(a, "ztclserver", again);
  EXPECT_TRUE(InOrder(saved, {".setchannel \"time\"", ".setlooptype \"loop\""})) << saved;
  Tcl("/usr/a.setchannel walk; /usr/a.setlooptype clamp");
  EXPECT_EQ("clamp", Tcl("/usr/a.getlooptype"));
  // Setting the channel to walk makes the variable walkOffset exist, and the animator keeps that
  // variable's handle as its channel offset handle.
  EXPECT_NE(zVariable::InvalidHandle, vs->FindVariableHandleByName("walkOffset"));
  EXPECT_EQ(vs->FindVariableHandleByName("walkOffset"), a->GetChannelOffsetHandle());
  saved = SaveReloadSave(a, "zbinscriptserver", again);
  EXPECT_EQ(saved, again);
  // Loop type names are case-sensitive: Clamp is not clamp, and the mismatch is fatal.
  EXPECT_DEATH(Tcl("/usr/a.setlooptype Clamp"), "zAnimLoopType::ToString\\(\\): invalid loop type 'Clamp'");
}

TEST_F(NodeTest, TransformNodeMatrixIsScaleRotationPivotsAndPositionInThatOrder) {
  // The matrix against the steps written out (row vectors): scale about the
  // scale pivot, rotate about the rotate pivot, move; a rotation and a position
  // alone take a shorter way to the same values.
  struct Case {
    quaternion q;
    vector3 pos, scale, rotatePivot;
    // True only when the case sets rotatePivot.
    bool pivot;
  };
  // h is both sin 45° and cos 45°, so (0, 0, h, h) turns 90 degrees about z.
  const float h = 0.7071068f;
  // The cases are: identity; 90° about z with a move; a unit quaternion off every axis; 90° about
  // y with uneven scale; 90° about x around the rotate pivot (0, 1, 0).
  const Case cases[] = {
      {quaternion(0, 0, 0, 1), vector3(0, 0, 0), vector3(1, 1, 1), vector3(), false},
      {quaternion(0, 0, h, h), vector3(1, -2, 3), vector3(1, 1, 1), vector3(), false},
      {quaternion(0.1825742f, 0.3651484f, 0.5477226f, 0.7302967f), vector3(-4, 5, 0.5f), vector3(1, 1, 1), vector3(),
       false},
      {quaternion(0, h, 0, h), vector3(1, 2, 3), vector3(2, 0.5f, 1), vector3(), false},
      {quaternion(h, 0, 0, h), vector3(1, 2, 3), vector3(1, 1, 1), vector3(0, 1, 0), true},
  };
  zTransformNode* t = New<zTransformNode>("ztransformnode", "/usr/t");
  for (const Case& c : cases) {
    t->SetQuat(c.q);
    t->SetPosition(c.pos);
    t->SetScale(c.scale);
    // The rotate pivot is set only in the last case, so every earlier case runs with the node's
    // default pivot.
    if (c.pivot) t->SetRotatePivot(c.rotatePivot);
    matrix44 want;
    // With row vectors each later call applies after the one before: scale, shift by the negative
    // pivot, rotation, shift back, then position.
    want.Scale(c.scale);
    if (c.pivot) want.Translate(-c.rotatePivot);
    matrix44 r;
    r.SetFromQuaternion(c.q);
    want.MultAffine(r);
    if (c.pivot) want.Translate(c.rotatePivot);
    want.Translate(c.pos);
    // This is exact equality, so the node must reach the same floats as these steps, not merely
    // close ones.
    EXPECT_EQ(want, t->GetTransform()) << "position " << c.pos.x << " " << c.pos.y << " " << c.pos.z;
  }
}

TEST_F(NodeTest, TransformNodeMatricesAndCommands) {
  zTransformNode* t = New<zTransformNode>("ztransformnode", "/usr/t");
  EXPECT_EQ(matrix44(), t->GetTransform());
  // seteuler takes degrees, and geteuler returns the same three angles within 1e-4.
  Tcl("/usr/t.seteuler 30 60 90");
  const std::vector<float> e = Floats(Tcl("/usr/t.geteuler"));
  ASSERT_EQ(3u, e.size());
  EXPECT_NEAR(30.0f, e[0], 1e-4f);
  EXPECT_NEAR(60.0f, e[1], 1e-4f);
  EXPECT_NEAR(90.0f, e[2], 1e-4f);
  // setquat then seteulerz: 45 degrees about z only.
  Tcl("/usr/t.seteuler 0 0 0; /usr/t.setquat 0 0 0.7071068 0.7071068; /usr/t.seteulerz 45");
  // The x axis turned 45° about z lands on (cos 45°, sin 45°, 0), which shows the quaternion's 90°
  // rotation is gone.
  const vector3 x = vector3(1, 0, 0) * t->GetTransform();
  EXPECT_TRUE(x.IsEqual(vector3(0.7071068f, 0.7071068f, 0.0f), 1e-5f));
  // A scale pivot at (1, 0, 0) with scale 2 keeps that point fixed.
  Tcl("/usr/t.seteuler 0 0 0; /usr/t.setscale 2 2 2; /usr/t.setscalepivot 1 0 0");
  // Scaling by 2 about x = 1 maps x to (x - 1) * 2 + 1, so 1 stays at 1. The seteuler 0 0 0 first
  // removes the 45°.
  EXPECT_TRUE((vector3(1, 0, 0) * t->GetTransform()).IsEqual(vector3(1, 0, 0), 1e-6f));
  Tcl("/usr/t.setrotatepivot 0 0 0");
  // A rotate pivot set at the origin still counts as present, even though a pivot at the origin is
  // left out of the save.
  EXPECT_EQ("true", Tcl("/usr/t.hasrotatepivot"));
  Tcl("/usr/t.setposition 1 2 3; /usr/t.setposy 5");
  // setposy replaces only y, so (1, 2, 3) becomes (1, 5, 3).
  EXPECT_EQ("1.0 5.0 3.0", Tcl("/usr/t.getposition"));
}

TEST_F(NodeTest, TransformNodeSavesOnlyWhatDiffersFromTheDefaults) {
  zTransformNode* t = New<zTransformNode>("ztransformnode", "/usr/t");
  std::string again;
  // A new node saves no command starting with .s.
  EXPECT_EQ(std::string::npos, SaveReloadSave(t, "ztclserver", again).find(".s"));
  // seteuler then an identity setquat saves no rotation at all.
  Tcl("/usr/t.seteuler 90 0 0; /usr/t.setquat 0 0 0 1");
  std::string saved = SaveReloadSave(t, "ztclserver", again);
  // After setquat 0 0 0 1 the earlier euler rotation is gone, so neither rotation form is written.
  EXPECT_EQ(std::string::npos, saved.find(".seteuler")) << saved;
  EXPECT_EQ(std::string::npos, saved.find(".setquat")) << saved;
  Tcl("/usr/t.setquat 0 0 0.7071068 0.7071068; /usr/t.setactive false; /usr/t.setlockviewer true;"
      " /usr/t.setposition 1 2 3; /usr/t.setscale 1 2 1; /usr/t.setrotatepivot 0 0 0; /usr/t.setscalepivot 0 1 0");
  saved = SaveReloadSave(t, "ztclserver", again);
  // The save order differs from the order the values were set in, and the rotation is written as a
  // quaternion.
  EXPECT_TRUE(InOrder(saved, {".setactive false", ".setlockviewer true", ".setposition", ".setquat", ".setscale",
                              ".setscalepivot"}))
      << saved;
  EXPECT_EQ(std::string::npos, saved.find(".seteuler")) << saved;
  EXPECT_EQ(std::string::npos, saved.find(".setrotatepivot")) << "a pivot at the origin is not saved";
  EXPECT_EQ(saved, again);
  // The binary saver must also reproduce its own bytes.
  saved = SaveReloadSave(t, "zbinscriptserver", again);
  EXPECT_EQ(saved, again);
}

}  // namespace
}  // namespace scenetest
