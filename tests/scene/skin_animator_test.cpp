// The skin animator: its script interface with the refusals of bad indices,
// what it saves, characters per render context, state switching with
// cross-fades and restarts, one evaluation per frame; the attachment nodes'
// joints by name and index, and what they save.
#include <cmath>

#include "animmixer/zanimmixer.h"
#include "scene/zattachmentnode.h"
#include "scene/zattachmentnode2.h"
#include "scene/zshadowskinshapenode.h"
#include "scene/zskinanimator.h"
#include "scene/zskinshapenode.h"
#include "scene/zskinshapenode2.h"
#include "scene_fixture.h"
#include "shadow_meshes.h"

// Declares the animation modules that the fixture's constructor adds to the kernel, so that their
// classes can be created by name.
Z_DECLARE_MODULE(zanimationserver);
Z_DECLARE_MODULE(zanimation);
Z_DECLARE_MODULE(zmemoryanimation);
Z_DECLARE_MODULE(zanimmixer);

namespace scenetest {
namespace {

// Three groups of one clip for two joints (6 constant curves each): group g
// holds joint 0 at (10 g, 0, 0) and joint 1 at (0, 1, 0), unrotated, unscaled.
std::string ThreeGroupAnim() {
  std::string s = "type zanim2\nnumgroups 3\nnumkeys 2\n";
  for (int g = 0; g < 3; g++) {
    // Each group line is followed by its six curves: translation, rotation and scale of joint 0,
    // then the same three for joint 1.
    s += "group 6 0 2 1 1.0 repeat\n";
    // Joint 0's x is 10 g, so groups 0, 1 and 2 put it at 0, 10 and 20.
    s += "curve linear -1 " + std::to_string(10 * g) + " 0 0 0\n";
    s += "curve quat -1 0 0 0 1\ncurve linear -1 1 1 1 0\n";
    s += "curve linear -1 0 1 0 0\ncurve quat -1 0 0 0 1\ncurve linear -1 1 1 1 0\n";
  }
  s += "key 0 0 0 0\nkey 0 0 0 0\n";
  return s;
}

class SkinAnimatorTest : public SceneTest {
 protected:
  SkinAnimatorTest() {
    // These are added in the constructor, which runs before SceneTest::SetUp.
    Z_ADD_MODULE(this->ks, zanimationserver);
    Z_ADD_MODULE(this->ks, zanimation);
    Z_ADD_MODULE(this->ks, zmemoryanimation);
    Z_ADD_MODULE(this->ks, zanimmixer);
  }
  void SetUp() override {
    SceneTest::SetUp();
    // The animation server has to exist before any animator loads its animation.
    ks->New("zanimationserver", "/sys/servers/anim");
  }
  // An animator at /usr/a with joints root and tip, three states (groups 0, 1, 2; state 2 fades in over
  // 1 s) of one clip weighted by "w", playing the three-group animation; state channel "state".
  zSkinAnimator* Animator() {
    const std::string file = Write("walk.zanim2", ThreeGroupAnim());
    ks->New("zskinanimator", "/usr/a");
    // setjoint takes the index, the parent (-1 for the root), translation, rotation quaternion,
    // scale and name; setstate takes the state, the animation group and the fade-in seconds;
    // setclip takes the state, the clip and its weight channel.
    Tcl("sel /usr; a.beginjoints 2; a.setjoint 0 -1 0 0 0 0 0 0 1 1 1 1 root;"
        " a.setjoint 1 0 0 1 0 0 0 0 1 1 1 1 tip; a.endjoints; a.setstatechannel state;"
        " a.beginstates 3; a.setstate 0 0 0; a.setstate 1 1 0; a.setstate 2 2 1.0;"
        " a.beginclips 0 1; a.setclip 0 0 w; a.endclips 0; a.beginclips 1 1; a.setclip 1 0 w; a.endclips 1;"
        " a.beginclips 2 1; a.setclip 2 0 w; a.endclips 2; a.endstates; a.setanim " +
        file + "; sel /");
    // Null if the object at /usr/a is not a zSkinAnimator.
    return dynamic_cast<zSkinAnimator*>(ks->Lookup("/usr/a"));
  }
  // A render context with time, weight and state variables, made known to `root`.
  std::unique_ptr<zRenderContext> Ctx(zSceneNode* root) {
    // time drives the animation, w weights the one clip, state picks the active state, and
    // chnRestartAnim starts the state over while it is non-zero.
    auto rc = std::make_unique<zRenderContext>();
    rc->AddVariable(zVariable(vs->GetVariableHandleByName("time"), 0.0f));
    rc->AddVariable(zVariable(vs->GetVariableHandleByName("w"), 1.0f));
    rc->AddVariable(zVariable(vs->GetVariableHandleByName("state"), 0));
    rc->AddVariable(zVariable(vs->GetVariableHandleByName("chnRestartAnim"), 0));
    rc->SetRootNode(root);
    // In these tests `root` is mostly the animator itself, which sets up the context's character
    // here; GetCharacter returns null for a context it never saw.
    root->RenderContextCreated(rc.get());
    return rc;
  }
  void Set(zRenderContext* rc, const char* name, float f) {
    // Dereferenced without a check, so only the variables that Ctx added can be set.
    rc->GetVariable(vs->GetVariableHandleByName(name))->SetFloat(f);
  }
  void Set(zRenderContext* rc, const char* name, int i) { rc->GetVariable(vs->GetVariableHandleByName(name))->SetInt(i); }
  // Draws `node` for frame `frame` at `time`; the x of joint 0 of the context's character.
  float Frame(zSkinAnimator* a, zSkinShapeNode* node, zRenderContext* rc, int frame, float time) {
    // The animator evaluates once per frame id; a repeated id reuses the last pose.
    rc->SetFrameId(frame);
    Set(rc, "time", time);
    // A skin shape node's geometry pass asks its animator to animate the node for `rc`.
    node->RenderGeometry(scene, rc);
    zCharacter2* c = a->GetCharacter(rc);
    EXPECT_NE(nullptr, c);
    // -1 marks a missing character; the EXPECT above has already reported it.
    return c ? c->GetSkeleton().GetJointAt(0).GetTranslate().x : -1.0f;
  }
};

TEST_F(SkinAnimatorTest, StatesSwitchCrossFadeRestartAndRefuseUnknownIndices) {
  zSkinAnimator* a = Animator();
  ASSERT_NE(nullptr, a);
  auto* root = New<zTransformNode>("ztransformnode", "/usr/root");
  ks->New("zskinshapenode", "/usr/root/body");
  auto* body = dynamic_cast<zSkinShapeNode*>(ks->Lookup("/usr/root/body"));
  body->SetSkinAnimator("../../a");
  auto rc = Ctx(a);
  // The animator already knows this context from Ctx; the transform node learns of it here.
  root->RenderContextCreated(rc.get());
  zCharacter2* c = a->GetCharacter(rc.get());
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(2, c->GetSkeleton().GetNumJoints()) << "a copy of the prototype";
  EXPECT_NE(&a->GetPrototype().GetSkeleton(), &c->GetSkeleton());

  // State 0 plays group 0, which holds joint 0 at x = 0.
  EXPECT_FLOAT_EQ(0.0f, Frame(a, body, rc.get(), 1, 4.0f));
  EXPECT_EQ(&c->GetSkeleton(), body->GetCharSkeleton()) << "the skeleton is handed over";
  EXPECT_EQ(0, c->GetActiveState());
  Set(rc.get(), "state", 2);
  // On the switch frame the new state's weight is still 0, so the pose equals state 0's.
  EXPECT_FLOAT_EQ(0.0f, Frame(a, body, rc.get(), 2, 5.0f)) << "switched, the fade starts from state 0";
  EXPECT_EQ(2, c->GetActiveState());
  // The 1 s fade-in started at 5.0; at 5.5 the mix is half of group 0's 0 and half of group 2's
  // 20, giving 10.
  EXPECT_NEAR(10.0f, Frame(a, body, rc.get(), 3, 5.5f), 1e-4f) << "half way from 0 to 20 through state 2's fade-in";
  // At 6.5 the fade has run longer than 1 s, so only group 2 counts: x = 20.
  EXPECT_NEAR(20.0f, Frame(a, body, rc.get(), 4, 6.5f), 1e-4f) << "fade over";

  Set(rc.get(), "chnRestartAnim", 1);
  Frame(a, body, rc.get(), 5, 8.0f);
  // The restart sets the state's start to the time of the frame that saw the flag.
  EXPECT_FLOAT_EQ(8.0f, c->GetActiveStateInfo().startTime) << "restart starts the state over";
  Set(rc.get(), "chnRestartAnim", 0);
  Frame(a, body, rc.get(), 6, 9.0f);
  // With the flag cleared, the start time stays at 8.
  EXPECT_FLOAT_EQ(8.0f, c->GetActiveStateInfo().startTime);

  Set(rc.get(), "state", 7);
  // Only states 0, 1 and 2 exist, so the request is ignored and the pose stays at 20.
  EXPECT_NEAR(20.0f, Frame(a, body, rc.get(), 7, 10.0f), 1e-4f);
  EXPECT_EQ(2, c->GetActiveState()) << "state 7 of 3 changes nothing";

  // Both the scene root and the animator have to forget the context; after the animator does, the
  // character is gone.
  root->RenderContextDestroyed(rc.get());
  a->RenderContextDestroyed(rc.get());
  EXPECT_EQ(nullptr, a->GetCharacter(rc.get()));
}

TEST_F(SkinAnimatorTest, OneEvaluationPerFrameForTwoNodesOnOneRenderContext) {
  zSkinAnimator* a = Animator();
  ASSERT_NE(nullptr, a);
  ks->New("zskinshapenode", "/usr/one");
  ks->New("zskinshapenode", "/usr/two");
  auto* one = dynamic_cast<zSkinShapeNode*>(ks->Lookup("/usr/one"));
  auto* two = dynamic_cast<zSkinShapeNode*>(ks->Lookup("/usr/two"));
  one->SetSkinAnimator("../a");
  two->SetSkinAnimator("../a");
  auto rc = Ctx(a);
  // Frame 1 plays state 0; state 2's 1 s fade then starts at 1.0 in frame 2.
  Frame(a, one, rc.get(), 1, 0.0f);
  Set(rc.get(), "state", 2);
  Frame(a, one, rc.get(), 2, 1.0f);
  // At 1.5 the fade is half done, so x is halfway between 0 and 20.
  EXPECT_NEAR(10.0f, Frame(a, one, rc.get(), 3, 1.5f), 1e-4f);
  // The second node in the same frame sees the same pose, although the time moved on.
  EXPECT_NEAR(10.0f, Frame(a, two, rc.get(), 3, 1.75f), 1e-4f) << "not evaluated again";
  EXPECT_EQ(one->GetCharSkeleton(), two->GetCharSkeleton());
  // Frame 4 at 1.75 is three quarters into the fade: 0.75 × 20 = 15.
  EXPECT_NEAR(15.0f, Frame(a, two, rc.get(), 4, 1.75f), 1e-4f) << "the next frame evaluates";
  a->RenderContextDestroyed(rc.get());
}

TEST_F(SkinAnimatorTest, MissingTimeCharacterOrNodeClassIsLoggedNotFatal) {
  zSkinAnimator* a = Animator();
  ASSERT_NE(nullptr, a);
  auto* body = New<zSkinShapeNode>("zskinshapenode", "/usr/body");
  zRenderContext bare;
  // `bare` was never announced to the animator, so it has no character.
  a->Animate(body, &bare);
  EXPECT_TRUE(log.Has("has no character of this animator")) << log.text;
  EXPECT_EQ(nullptr, body->GetCharSkeleton());
  zRenderContext noTime;
  // `noTime` gets a character but lacks the time variable.
  a->RenderContextCreated(&noTime);
  noTime.SetFrameId(3);
  a->Animate(body, &noTime);
  // Animated twice in the same frame, yet the missing variable is logged only once.
  a->Animate(body, &noTime);
  EXPECT_EQ(1, log.Count("TimeChannel Variable 'time' not found in the RenderContext!")) << log.text;
  EXPECT_NE(nullptr, body->GetCharSkeleton()) << "the frame is skipped, the skeleton still handed over";
  auto* plain = New<zTransformNode>("ztransformnode", "/usr/plain");
  // A transform node is no skin shape node, so Animate refuses it and logs.
  a->Animate(plain, &noTime);
  EXPECT_TRUE(log.Has("zSkinAnimator::Animate(): invalid scene node class")) << log.text;
  a->RenderContextDestroyed(&noTime);
}

TEST_F(SkinAnimatorTest, TwentyJointsPutClipOneOnCurves60To119) {
  auto* a = New<zSkinAnimator>("zskinanimator", "/usr/a");
  std::string script = "sel /usr; a.beginjoints 20;";
  // A chain of 20 joints, each the child of the one before; j0 has parent -1.
  for (int i = 0; i < 20; i++) {
    script += " a.setjoint " + std::to_string(i) + " " + std::to_string(i - 1) + " 0 1 0 0 0 0 1 1 1 1 j" +
              std::to_string(i) + ";";
  }
  // State 0 plays group 4 with a 0.5 s fade-in and has two clips, weighted by wa and wb.
  Tcl(script + " a.beginstates 1; a.setstate 0 4 0.5; a.beginclips 0 2; a.setclip 0 0 wa; a.setclip 0 1 wb; sel /");
  zAnimState& s = a->GetPrototype().GetAnimStateArray()->GetStateAt(0);
  ASSERT_EQ(2, s.GetNumClips());
  EXPECT_EQ(0, s.GetClipAt(0).GetFirstCurveIndex());
  // A clip spans 3 curves per joint (translation, rotation, scale), so 20 × 3 = 60 curves, and
  // clip 1 starts at 60.
  EXPECT_EQ(60, s.GetClipAt(1).GetFirstCurveIndex());
  EXPECT_EQ(60, s.GetClipAt(1).GetNumCurves());
  EXPECT_EQ("wb", Tcl("/usr/a.getclipat 0 1"));
  EXPECT_EQ("4 0.5", Tcl("/usr/a.getstateat 0"));
  // getjoint returns the parent and then translation, rotation and scale: joint 19 has parent 18
  // and sits at (0, 1, 0).
  EXPECT_EQ(std::vector<float>({18, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1}), Floats(Tcl("/usr/a.getjoint 19")));
  EXPECT_EQ(19, a->GetJointIndexByName("j19"));
  // Joint names are matched with case.
  EXPECT_EQ(-1, a->GetJointIndexByName("J19"));
}

TEST_F(SkinAnimatorTest, ScriptIndicesAndSetclipBeforeJointsAreRefused) {
  New<zSkinAnimator>("zskinanimator", "/usr/a");
  // Two states with one clip in state 0, but no joints yet.
  Tcl("sel /usr; a.beginstates 2; a.beginclips 0 1; sel /");
  struct Refusal {
    const char* script;
    const char* logged;
  };
  // setclip needs the joint count to size a clip's curves, and beginjoints only accepts 1 to 1024
  // joints.
  const Refusal before[] = {
      {"a.setclip 0 0 w", "setclip: no joints yet"},
      {"a.beginjoints 0", "beginjoints: 0 joints outside 1..1024"},
      {"a.beginjoints 5000", "beginjoints: 5000 joints"},
  };
  for (const Refusal& r : before) {
    SCOPED_TRACE(r.script);
    log.text.clear();
    Tcl(std::string("sel /usr; ") + r.script + "; sel /");
    EXPECT_TRUE(log.Has(r.logged)) << log.text;
  }
  // The refused setclip left clip 0 without its channel.
  EXPECT_EQ(":null:", Tcl("/usr/a.getclipat 0 0"));
  // Now one joint, clip 0 set, and one event track named steps with 2 events in clip 0 of state 0.
  Tcl("sel /usr; a.beginjoints 1; a.setjoint 0 -1 0 0 0 0 0 0 1 1 1 1 r; a.setclip 0 0 w;"
      " a.beginanimeventtracks 0 0 1; a.beginanimeventtrack 0 0 0 steps 2; sel /");
  // Each of these is logged, and the checks below show that none of them changes anything.
  const Refusal refusals[] = {
      {"a.setstate 2 0 0", "setstate: state 2 outside the 2 states"},
      {"a.setstatename -1 x", "setstatename: state -1 outside"},
      {"a.getstateat 5", "getstateat: state 5 outside"},
      {"a.getstatenameat 2", "getstatenameat: state 2 outside"},
      {"a.beginclips 3 1", "beginclips: state 3 outside"},
      {"a.beginclips 0 -1", "beginclips: -1 clips"},
      {"a.setclip 0 1 w", "setclip: clip 1 outside the 1 clips of state 0"},
      {"a.setclip 1 0 w", "setclip: clip 0 outside the 0 clips of state 1"},
      {"a.getclipat 0 4", "getclipat: clip 4 outside"},
      {"a.getnumclips 9", "getnumclips: state 9 outside"},
      {"a.endclips 9", "state 9 outside"},
      {"a.beginanimeventtracks 0 1 1", "beginanimeventtracks: clip 1 outside"},
      {"a.beginanimeventtracks 0 0 -2", "-2 tracks outside"},
      {"a.beginanimeventtrack 0 0 1 x 1", "beginanimeventtrack: track 1 outside the 1 tracks"},
      {"a.beginanimeventtrack 0 0 0 x -1", "-1 events outside"},
      {"a.setanimeevent 0 0 0 2 0 0 0 0 0 0 0 1 1 1 1", "setanimeevent: event 2 outside the 2 events"},
      {"a.setanimeevent 0 0 3 0 0 0 0 0 0 0 0 1 1 1 1", "setanimeevent: track 3 outside"},
      {"a.getjoint 1", "getjoint: joint 1 outside the 1 joints"},
      {"a.beginstates -1", "beginstates: -1 states"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.script);
    log.text.clear();
    Tcl(std::string("sel /usr; ") + r.script + "; sel /");
    EXPECT_TRUE(log.Has(r.logged)) << log.text;
  }
  EXPECT_EQ("2", Tcl("/usr/a.getnumstates")) << "refusals change nothing";
  EXPECT_EQ("w", Tcl("/usr/a.getclipat 0 0"));
  // Clip 0 was made for 1 joint; after beginjoints 2 clip 1 cannot join it until clip 0 is set again.
  Tcl("sel /usr; a.beginclips 0 2; a.setclip 0 0 w; a.beginjoints 2; sel /");
  log.text.clear();
  Tcl("sel /usr; a.setclip 0 1 v; sel /");
  // Clip 0 still has 3 curves from the one-joint setup, but with 2 joints a clip needs 6, so clip
  // 1 cannot be placed after it.
  EXPECT_TRUE(log.Has("clip 0 of state 0 has 3 curves, not 6")) << log.text;
  // Setting clip 0 again resizes it to 6 curves; then clip 1 fits.
  Tcl("sel /usr; a.setclip 0 0 w; a.setclip 0 1 v; sel /");
  EXPECT_EQ("v", Tcl("/usr/a.getclipat 0 1"));
}

TEST_F(SkinAnimatorTest, EventTracksKeepOrReset) {
  New<zSkinAnimator>("zskinanimator", "/usr/a");
  // One joint, one state, one clip with two event tracks; track 1, named steps, gets event 0 at
  // 0.5 s with translation (1, 2, 3), no rotation and scale 2.
  Tcl("sel /usr; a.beginjoints 1; a.beginstates 1; a.setstate 0 0 0; a.beginclips 0 1; a.setclip 0 0 w;"
      " a.beginanimeventtracks 0 0 2; a.beginanimeventtrack 0 0 1 steps 1;"
      " a.setanimeevent 0 0 1 0 0.5 1 2 3 0 0 0 1 2 2 2; sel /");
  auto* a = dynamic_cast<zSkinAnimator*>(ks->Lookup("/usr/a"));
  // Fetched through the prototype on every call, after each script command.
  auto tracks = [&]() -> std::vector<zAnimEventTrack>& {
    return a->GetPrototype().GetAnimStateArray()->GetStateAt(0).GetClipAt(0).GetEventTracks();
  };
  ASSERT_EQ(2u, tracks().size());
  EXPECT_STREQ("steps", tracks()[1].name.Get());
  EXPECT_FLOAT_EQ(2.0f, tracks()[1].events[0].translation.y);
  // The count stays 2, so the existing tracks and their events are kept.
  Tcl("/usr/a.beginanimeventtracks 0 0 2");
  EXPECT_EQ(1u, tracks()[1].events.size()) << "the same count keeps the tracks";
  // A new count keeps the track list but empties the events of each track.
  Tcl("/usr/a.beginanimeventtracks 0 0 3");
  EXPECT_TRUE(tracks()[1].events.empty()) << "another count empties them";
  // setclip rebuilds the clip and drops all of its event tracks.
  Tcl("/usr/a.beginanimeventtracks 0 0 1; /usr/a.setclip 0 0 w");
  EXPECT_TRUE(tracks().empty()) << "setclip drops the clip's tracks";
}

TEST_F(SkinAnimatorTest, SaveReloadSaveIsByteIdenticalAndFollowsTheRules) {
  New<zSkinAnimator>("zskinanimator", "/usr/empty");
  New<zSkinAnimator>("zskinanimator", "/usr/a");
  // /usr/a gets every kind of setting: a channel, an animation, two joints (tip rotated and scaled
  // 2 in y), two states (one named, one without clips), an event track and a disabled animation;
  // /usr/empty keeps its defaults.
  Tcl("sel /usr; a.setchannel walkTime; a.setanim anims:hero.zanim2; a.beginjoints 2;"
      " a.setjoint 0 -1 0 0 0 0 0 0 1 1 1 1 root; a.setjoint 1 0 0 1 0 0 0.7071068 0 0.7071068 1 2 1 tip;"
      " a.setstatechannel state; a.beginstates 2; a.setstate 0 0 0.25; a.setstatename 0 idle;"
      " a.beginclips 0 2; a.setclip 0 0 wa; a.setclip 0 1 wb; a.setstate 1 3 0;"
      " a.beginanimeventtracks 0 1 1; a.beginanimeventtrack 0 1 0 steps 2;"
      " a.setanimeevent 0 1 0 1 0.5 1 2 3 0 0 0 1 1 1 1; a.setanimenabled false; sel /");
  // Both the text and the binary saver must give byte-identical output on the second save.
  for (const char* saver : {"ztclserver", "zbinscriptserver"}) {
    SCOPED_TRACE(saver);
    for (const char* path : {"/usr/a", "/usr/empty"}) {
      std::string again;
      zRoot* copy = nullptr;
      const std::string saved = SaveReloadSave(ks->Lookup(path), saver, again, &copy);
      EXPECT_EQ(saved, again) << path;
      ASSERT_NE(nullptr, copy);
    }
  }
  std::string again;
  zRoot* copy = nullptr;
  const std::string tcl = SaveReloadSave(ks->Lookup("/usr/a"), "ztclserver", again, &copy);
  // The text save lists the commands in this order.
  EXPECT_TRUE(InOrder(tcl, {".setchannel \"walkTime\"", ".setanim \"anims:hero.zanim2\"", ".beginjoints 2",
                            ".setjoint 0 -1 ", "\"root\"", ".setjoint 1 0 ", "\"tip\"", ".endjoints",
                            ".setstatechannel \"state\"", ".beginstates 2", ".setstate 0 0 0.250000",
                            ".setstatename 0 \"idle\"", ".beginclips 0 2", ".setclip 0 0 \"wa\"",
                            ".setclip 0 1 \"wb\"", ".endclips 0", ".setstate 1 3 0.000000", ".endstates",
                            ".beginanimeventtracks 0 1 1", ".beginanimeventtrack 0 1 0 \"steps\" 2",
                            ".setanimeevent 0 1 0 0 0.000000", ".setanimeevent 0 1 0 1 0.500000 1.000000",
                            ".endanimeventtrack 0 1 0", ".endanimeventtracks 0 1"}))
      << tcl;
  EXPECT_EQ(std::string::npos, tcl.find("setstatename 1")) << "an empty name is not saved";
  EXPECT_EQ(std::string::npos, tcl.find("beginclips 1")) << "a state without clips saves none";
  EXPECT_EQ(std::string::npos, tcl.find("setanimenabled"));
  auto* a2 = dynamic_cast<zSkinAnimator*>(copy);
  ASSERT_NE(nullptr, a2);
  // Holds only when the copy has 2 joints.
  EXPECT_EQ(60, 30 * a2->GetNumJoints()) << "same joints";
  // Clip 1 starts after clip 0's 2 joints × 3 curves = 6.
  EXPECT_EQ(6, a2->GetPrototype().GetAnimStateArray()->GetStateAt(0).GetClipAt(1).GetFirstCurveIndex());
  EXPECT_EQ(1, a2->GetJointIndexByName("tip"));
  const std::string empty = SaveReloadSave(ks->Lookup("/usr/empty"), "ztclserver", again);
  for (const char* none : {"beginjoints", "setstatechannel", "beginstates", "endstates", "beginanimeventtracks"}) {
    EXPECT_EQ(std::string::npos, empty.find(none)) << none << "\n" << empty;
  }
  // Even the empty animator saves its empty animation name.
  EXPECT_NE(std::string::npos, empty.find(".setanim \"\""));
}

TEST_F(SkinAnimatorTest, AttachmentNodeFindsItsJointThroughTheParentsAnimator) {
  Animator();
  ks->New("zskinshapenode", "/usr/body");
  ks->New("zattachmentnode", "/usr/body/hat");
  ks->New("zshapenode", "/usr/plain");
  ks->New("zattachmentnode", "/usr/plain/hat");
  // Under a plain shape node both calls are refused, each with the same error.
  Tcl("/usr/plain/hat.setjointbyname tip; /usr/plain/hat.setjointbyindex 1");
  EXPECT_EQ(2, log.Count("Error: zAttachmentNode can only function if it is parented by an zSkinShapeNode"));
  // The body has no skin animator yet, so the name cannot be resolved.
  Tcl("/usr/body/hat.setjointbyname tip");
  EXPECT_TRUE(log.Has("the parent's skin animator '' was not found, joint 'tip' left unset")) << log.text;
  Tcl("/usr/body.setskinanimator ../nowhere; /usr/body/hat.setjointbyname tip");
  EXPECT_TRUE(log.Has("skin animator '../nowhere' was not found")) << log.text;
  auto* hat = dynamic_cast<zAttachmentNode*>(ks->Lookup("/usr/body/hat"));
  EXPECT_FALSE(hat->IsJointValid());
  std::string again;
  // Without a resolved joint, no joint is saved.
  EXPECT_EQ(std::string::npos, SaveReloadSave(hat, "ztclserver", again).find("setjointbyindex"));
  Tcl("/usr/body.setskinanimator ../a; /usr/body/hat.setjointbyname nose");
  EXPECT_TRUE(log.Has("Error: Unable to find joint of name 'nose' on parent zSkinAnimator")) << log.text;
  EXPECT_FALSE(hat->IsJointValid());
  // The second try finds tip as joint 1.
  Tcl("/usr/body/hat.setjointbyname tip");
  EXPECT_TRUE(hat->IsJointValid());
  EXPECT_EQ(1, hat->GetJointIndex());
  for (const char* saver : {"ztclserver", "zbinscriptserver"}) {
    const std::string saved = SaveReloadSave(ks->Lookup("/usr/body"), saver, again);
    EXPECT_EQ(saved, again) << saver;
    if (std::string("ztclserver") == saver) {
      // The joint is saved as an index, after the node is created.
      EXPECT_TRUE(InOrder(saved, {"new zattachmentnode hat", ".setjointbyindex 1"}));
    }
  }
  log.text.clear();
  Tcl("/usr/body/hat.setjointbyindex -4");
  EXPECT_TRUE(log.Has("setjointbyindex: joint -4, refused")) << log.text;
  // The refused index leaves joint 1 in place.
  EXPECT_EQ(1, hat->GetJointIndex());
}

TEST_F(SkinAnimatorTest, AttachmentNodeUsesItsLocalMatrixWithoutASkeleton) {
  zSkinAnimator* a = Animator();
  ks->New("zskinshapenode", "/usr/body");
  auto* body = dynamic_cast<zSkinShapeNode*>(ks->Lookup("/usr/body"));
  auto* hat = New<zAttachmentNode>("zattachmentnode", "/usr/body/hat");
  // Offset 3 along z, relative to the joint or, without a skeleton, to the parent.
  hat->SetPosition(vector3(0, 0, 3));
  Tcl("/usr/body.setskinanimator ../a; /usr/body/hat.setjointbyindex 1");
  auto rc = Ctx(a);
  auto model = [&]() {
    EXPECT_TRUE(scene->BeginGroup(hat, rc.get()));
    const matrix44 m = scene->GetGroups().back().modelTransform;
    scene->EndGroup();
    return m.Position();
  };
  model();
  const vector3 noSkeleton = model();
  EXPECT_NEAR(3.0f, noSkeleton.z, 1e-5f) << "the local matrix";
  EXPECT_TRUE(log.Has("the parent has no skeleton yet")) << log.text;
  // Posing the body gives it the skeleton, with tip at (0, 1, 0); the hat adds its own z = 3.
  Frame(a, body, rc.get(), 1, 0.0f);
  const vector3 atTip = model();
  EXPECT_NEAR(1.0f, atTip.y, 1e-5f) << "joint 1 sits one unit up";
  EXPECT_NEAR(3.0f, atTip.z, 1e-5f);
  // Index 9 lies outside the 2 joints, so the hat falls back to its local matrix.
  Tcl("/usr/body/hat.setjointbyindex 9");
  model();
  EXPECT_NEAR(3.0f, model().z, 1e-5f);
  EXPECT_TRUE(log.Has("the joint is outside the parent's skeleton")) << log.text;
  // The skeleton belongs to the render context's character: destroying it makes the parent forget it.
  body->RenderContextDestroyed(rc.get());
  EXPECT_EQ(nullptr, body->GetCharSkeleton());
  a->RenderContextDestroyed(rc.get());
}

TEST_F(SkinAnimatorTest, AttachmentNode2ResolvesItsNameAtTheFirstDrawWithAMixer) {
  auto* mixer = New<zAnimMixer>("zanimmixer", "/usr/mixer");
  // The mixer's skeleton: root at the origin and hand 2 along x.
  ASSERT_TRUE(mixer->BeginJoints(2));
  ASSERT_TRUE(mixer->SetJoint(0, -1, vector3(0, 0, 0), quaternion(), vector3(1, 1, 1), "root"));
  ASSERT_TRUE(mixer->SetJoint(1, 0, vector3(2, 0, 0), quaternion(), vector3(1, 1, 1), "hand"));
  mixer->Process();
  ks->New("zskinshapenode2", "/usr/body");
  auto* hat = New<zAttachmentNode2>("zattachmentnode2", "/usr/body/hat");
  ks->New("zshapenode", "/usr/plain");
  ks->New("zattachmentnode2", "/usr/plain/hat");
  Tcl("/usr/plain/hat.setjointbyname hand; /usr/plain/hat.setjointbyindex 1");
  EXPECT_TRUE(log.Has("zAttachmentNode2::SetJointByName() - Error: can only function if it is parented by an "
                      "zSkinShapeNode2.  Call failed."));
  EXPECT_TRUE(log.Has("zAttachmentNode2::SetJointByIndex() - Error: can only function if it is parented by an "
                      "zSkinShapeNode2.  Call failed."));
  // The name is kept and only resolved against a mixer at the first draw.
  Tcl("/usr/body.setanimmixervar mixer; /usr/body/hat.setjointbyname hand");
  std::string again;
  EXPECT_EQ(std::string::npos, SaveReloadSave(hat, "ztclserver", again).find("setjointbyindex"))
      << "a name never resolved is not saved";
  zRenderContext none;
  zRenderContext rc;
  // The mixer variable holds a pointer to the mixer; `none` lacks it.
  rc.AddVariable(zVariable(vs->GetVariableHandleByName("mixer"), static_cast<void*>(mixer)));
  auto model = [&](zRenderContext* ctx) {
    EXPECT_TRUE(scene->BeginGroup(hat, ctx));
    const matrix44 m = scene->GetGroups().back().modelTransform;
    scene->EndGroup();
    return m.Position();
  };
  EXPECT_NEAR(0.0f, model(&none).x, 1e-5f) << "no mixer: the local matrix";
  EXPECT_TRUE(log.Has("zAttachmentNode2 'hat': the render context lacks the variable")) << log.text;
  EXPECT_FALSE(hat->IsJointValid());
  // The first draw with the mixer resolves hand to index 1 and puts the hat at x = 2.
  EXPECT_NEAR(2.0f, model(&rc).x, 1e-5f) << "at the hand";
  EXPECT_TRUE(hat->IsJointValid());
  EXPECT_EQ(1, hat->GetJointIndex());
  for (const char* saver : {"ztclserver", "zbinscriptserver"}) {
    const std::string saved = SaveReloadSave(ks->Lookup("/usr/body"), saver, again);
    EXPECT_EQ(saved, again) << saver;
    if (std::string("ztclserver") == saver) {
      EXPECT_TRUE(InOrder(saved, {".setanimmixervar \"mixer\"", "new zattachmentnode2 hat", ".setjointbyindex 1"}))
          << saved;
    }
  }
  // Index 5 lies outside the mixer's 2 joints, so the local matrix (x = 0) is used.
  Tcl("/usr/body/hat.setjointbyindex 5");
  EXPECT_NEAR(0.0f, model(&rc).x, 1e-5f);
  EXPECT_TRUE(log.Has("the joint is outside the mixer's skeleton")) << log.text;
}

TEST_F(SkinAnimatorTest, SkinnedShadowNodeIsPosedByTheAnimator) {
  OpenScene(zpBackend::Recording, SimpleRenderPath());
  zSkinAnimator* a = Animator();
  // A skinned triangle whose first vertex is bound to joint 0.
  const std::string mesh = Write("skin.zvx2", SkinnedTriangle(0.0f).Zvx2());
  auto* shadowNode = New<zShadowSkinShapeNode>("zshadowskinshapenode", "/usr/shadow");
  shadowNode->SetMesh(mesh.c_str());
  shadowNode->SetSkinAnimator("../a");
  ASSERT_TRUE(shadowNode->LoadResources()) << log.text;
  ASSERT_NE(nullptr, shadowNode->GetShadowCaster());
  auto rc = Ctx(a);
  rc->SetFrameId(1);
  // A skinned shadow node is accepted by Animate like a skin shape node.
  a->Animate(shadowNode, rc.get());
  EXPECT_FALSE(log.Has("invalid scene node class")) << log.text;
  zCharacter2* c = a->GetCharacter(rc.get());
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(&c->GetSkeleton(), shadowNode->GetShadowCaster()->GetCharSkeleton()) << "the caster gets the pose";
  // The new pose marks the caster's skeleton for re-skinning.
  EXPECT_TRUE(shadowNode->GetShadowCaster()->IsSkeletonDirty());
  EXPECT_EQ(1, c->GetFrameId());
  a->RenderContextDestroyed(rc.get());
  shadowNode->UnloadResources();
}

// A skinned shadow node without a skin animator, posed by the mixer that each render context's variable
// holds (one caster, shared by every character drawn with the node, re-skinned for each).
TEST_F(SkinAnimatorTest, SkinnedShadowNodeIsPosedByEachRenderContextsMixer) {
  OpenScene(zpBackend::Recording, SimpleRenderPath());
  // Two mixers with the same two-joint bind skeleton.
  zAnimMixer* mixers[2] = {New<zAnimMixer>("zanimmixer", "/usr/m0"), New<zAnimMixer>("zanimmixer", "/usr/m1")};
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(mixers[i]->BeginJoints(2));
    ASSERT_TRUE(mixers[i]->SetJoint(0, -1, vector3(0, 0, 0), quaternion(), vector3(1, 1, 1), "root"));
    ASSERT_TRUE(mixers[i]->SetJoint(1, 0, vector3(0, 1, 0), quaternion(), vector3(1, 1, 1), "tip"));
    mixers[i]->Process();
  }
  // The second mixer's pose lifts the tip 2 above its bind position.
  mixers[1]->GetSkeleton().GetJointAt(1).SetTranslate(vector3(0, 3, 0));
  // Evaluate makes the changed joint take effect in the mixer's pose.
  mixers[1]->GetSkeleton().Evaluate();
  auto* node = New<zShadowSkinShapeNode>("zshadowskinshapenode", "/usr/shadow");
  EXPECT_EQ(nullptr, node->GetAnimMixerVar()) << "no variable until one is set";
  std::string again;
  // Before setanimmixervar is called, nothing about the variable is saved.
  EXPECT_EQ(std::string::npos, SaveReloadSave(node, "ztclserver", again).find("setanimmixervar"));
  // The third vertex of the triangle (the tip) follows joint 1; its bind position is (0, 1, 0).
  Tcl("/usr/shadow.setmesh \"" + Write("skin.zvx2", SkinnedTriangle(0.0f).Zvx2()) + "\"; /usr/shadow.setanimmixervar mixer");
  EXPECT_EQ("mixer", Tcl("/usr/shadow.getanimmixervar"));
  const std::string saved = SaveReloadSave(node, "ztclserver", again);
  EXPECT_TRUE(InOrder(saved, {".setmesh", ".setanimmixervar \"mixer\""})) << saved;
  EXPECT_EQ(saved, again);
  ASSERT_TRUE(node->LoadResources()) << log.text;
  zSkinnedShadowCaster2* caster = node->GetShadowCaster();
  ASSERT_NE(nullptr, caster);

  // `bare` has no mixer variable.
  zRenderContext rc[2], bare;
  for (int i = 0; i < 2; i++) rc[i].AddVariable(zVariable(vs->GetVariableHandleByName("mixer"), static_cast<void*>(mixers[i])));
  zLight light;
  light.SetType(zLight::Directional);
  // Casts `ctx` at (0, 0, -5) seen from the origin; the draws, and the skinned y of the triangle's tip.
  auto cast = [&](zRenderContext* ctx, float& tipY) {
    gfx->SetTransform(zGfxServer2::View, matrix44());
    EXPECT_TRUE(gfx->BeginFrame());
    EXPECT_TRUE(gfx->BeginScene());
    EXPECT_TRUE(shadow->BeginScene());
    Rec()->ClearLog();
    shadow->BeginLight(light);
    matrix44 m;
    m.SetTranslation(vector3(0, 0, -5));
    EXPECT_TRUE(node->RenderShadow(scene, ctx, m));
    shadow->EndLight();
    shadow->EndScene();
    gfx->EndScene();
    gfx->PresentScene();
    gfx->EndFrame();
    // The caster's skinned mesh is read back after the frame to see where the tip went.
    zMesh2* skinned = caster->GetSkinnedMesh();
    const float* v = skinned ? skinned->LockVertices() : nullptr;
    // Coord4 vertices, each source vertex followed by its extruded copy: the tip is the fifth.
    tipY = v ? v[4 * 4 + 1] : -100.0f;
    if (v) skinned->UnlockVertices();
    return Rec()->CountCalls("DrawIndexedPrimitive");
  };
  float tipY = 0.0f;
  // The first mixer leaves the tip at its bind height of 1.
  EXPECT_EQ(1, cast(&rc[0], tipY));
  EXPECT_EQ(&mixers[0]->GetSkeleton(), caster->GetCharSkeleton());
  EXPECT_NEAR(1.0f, tipY, 1e-4f) << "the first mixer's pose: the tip where it was bound";
  EXPECT_EQ(1, cast(&rc[1], tipY));
  EXPECT_EQ(&mixers[1]->GetSkeleton(), caster->GetCharSkeleton());
  EXPECT_NEAR(3.0f, tipY, 1e-4f) << "the second mixer's pose: the tip 2 higher";
  // A render context without the variable casts nothing (logged once) and keeps the last pose.
  EXPECT_EQ(0, cast(&bare, tipY));
  EXPECT_EQ(0, cast(&bare, tipY));
  EXPECT_EQ(1, log.Count("'shadow': no shadow, the render context lacks the variable")) << log.text;
  EXPECT_EQ(&mixers[1]->GetSkeleton(), caster->GetCharSkeleton());
  // The first context's mixer poses the caster again, bringing the tip back to 1.
  EXPECT_EQ(1, cast(&rc[0], tipY));
  EXPECT_NEAR(1.0f, tipY, 1e-4f);
  node->UnloadResources();
}

}  // namespace
}  // namespace scenetest
