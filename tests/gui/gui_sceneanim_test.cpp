// The scene control window's animator part: the states of a skin animator,
// selecting one (the global "chnCharState" and one weight slider per distinct
// channel, reset to 1), moving a weight, a script moving the selection, names
// taken by other children or holding a "/", the search without recursion in
// its order over 100,000 siblings on a small stack, and the window replacing
// itself when its animator goes away.
#include <pthread.h>

#include <string>
#include <vector>

#include "gui/zguiscenecontrolwindow.h"
#include "gui_scenetool_fixture.h"
#include "scene/zskinanimator.h"
#include "variable/zvariableserver.h"

Z_DECLARE_MODULE(zskinanimator);

namespace guitest {
namespace {

struct StateSpec {
  const char* name;
  std::vector<const char*> channels;
};

class GuiSceneAnimTest : public SceneToolWindowTest {
 protected:
  void SetUp() override {
    SceneToolWindowTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    Z_ADD_MODULE(ks, zskinanimator);
    vs = zVariableServer::Instance();
  }
  // A skin animator of one joint at `path` with the given states.
  zSkinAnimator* Animator(const char* path, const std::vector<StateSpec>& states) {
    auto* a = dynamic_cast<zSkinAnimator*>(ks->New("zskinanimator", path));
    EXPECT_NE(nullptr, a);
    if (!a) return nullptr;
    EXPECT_TRUE(a->BeginJoints(1));
    EXPECT_TRUE(a->SetJoint(0, -1, vector3(0, 0, 0), quaternion(), vector3(1, 1, 1), "root"));
    EXPECT_TRUE(a->BeginStates(int(states.size())));
    for (int s = 0; s < int(states.size()); s++) {
      EXPECT_TRUE(a->SetState(s, 0, 0.0f));
      EXPECT_TRUE(a->SetStateName(s, states[size_t(s)].name));
      EXPECT_TRUE(a->BeginClips(s, int(states[size_t(s)].channels.size())));
      for (int c = 0; c < int(states[size_t(s)].channels.size()); c++) {
        EXPECT_TRUE(a->SetClip(s, c, states[size_t(s)].channels[size_t(c)]));
      }
    }
    return a;
  }
  zGuiSceneControlWindow* Open() { return OpenByTcl<zGuiSceneControlWindow>("zguiscenecontrolwindow"); }
  // Selects a line of the states view as a click does.
  void SelectState(zGuiSceneControlWindow* w, int i) {
    w->GetAnimStates()->SetSelectionIndex(i);
    gui->PutEvent(zGuiEvent(w->GetAnimStates(), zGuiEvent::SelectionChanged));
  }
  zVariable* Global(const char* name) {
    return vs->GetGlobalVariableContext().GetVariable(vs->GetVariableHandleByName(name));
  }
  std::vector<std::string> SliderNames(zGuiSceneControlWindow* w) {
    std::vector<std::string> out;
    for (int i = 0; i < w->GetNumWeightSliders(); i++) out.push_back(w->GetWeightSlider(i)->GetName());
    return out;
  }
  zVariableServer* vs = nullptr;
  const std::vector<StateSpec> threeStates = {
      {"idle", {"idleWeight"}}, {"walk", {"walkA", "walkB"}}, {"run", {"runA", "runB", "runC"}}};
};

TEST_F(GuiSceneAnimTest, SelectingAStateSetsTheStateChannelAndShowsOneWeightSliderPerClip) {
  zSkinAnimator* a = Animator("/usr/scene/hero/anim", threeStates);
  ASSERT_NE(nullptr, a);
  zGuiSceneControlWindow* w = Open();
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(a, w->GetSkinAnimator());
  EXPECT_NEAR(0.5f, w->GetRect().Height(), 1e-6f);
  EXPECT_STREQ("AnimStates:", w->GetStatesLabel()->GetText());
  EXPECT_STREQ("WeightChannels:", w->GetChnLabel()->GetText());
  Idle();
  EXPECT_EQ((std::vector<std::string>{"idle", "walk", "run"}), Lines(w->GetAnimStates()));
  EXPECT_EQ(3, w->GetNumAnimStates());

  SelectState(w, 2);
  zVariable* state = Global("chnCharState");
  ASSERT_NE(nullptr, state);
  EXPECT_EQ(2, state->GetInt());
  EXPECT_EQ((std::vector<std::string>{"runA", "runB", "runC"}), SliderNames(w));
  for (int i = 0; i < 3; i++) {
    zGuiHoriSliderGroup* s = w->GetWeightSlider(i);
    EXPECT_EQ(100.0f, s->GetValue());
    EXPECT_STREQ("1.00", s->GetRightText());
    EXPECT_STREQ(s->GetName(), s->GetLeftText());
    zVariable* weight = Global(s->GetName());
    ASSERT_NE(nullptr, weight) << s->GetName();
    EXPECT_EQ(1.0f, weight->GetFloat()) << "reset to 1 when built";
  }
  // A weight moved to 50.
  w->GetWeightSlider(1)->SetValue(50.0f);
  Idle();
  EXPECT_FLOAT_EQ(0.5f, Global("runB")->GetFloat());
  EXPECT_STREQ("0.50", w->GetWeightSlider(1)->GetRightText());
  Idle();  // the label shows the text from the next frame on
  EXPECT_STREQ("0.50", w->GetWeightSlider(1)->GetRightLabel()->GetText());
  EXPECT_EQ(1.0f, Global("runA")->GetFloat());
  EXPECT_EQ("1.00", zGuiSceneControlWindow::WeightText(100.0f));
  EXPECT_EQ("0.50", zGuiSceneControlWindow::WeightText(50.0f));
  EXPECT_EQ("0.07", zGuiSceneControlWindow::WeightText(7.0f));
}

TEST_F(GuiSceneAnimTest, AScriptSettingTheStateChannelMovesTheSelectionNextFrameWithoutRebuilding) {
  ASSERT_NE(nullptr, Animator("/usr/scene/hero/anim", threeStates));
  zGuiSceneControlWindow* w = Open();
  ASSERT_NE(nullptr, w);
  SelectState(w, 1);
  ASSERT_EQ(2, w->GetNumWeightSliders());
  zGuiHoriSliderGroup* first = w->GetWeightSlider(0);
  vs->SetIntVariable(vs->GetVariableHandleByName("chnCharState"), 2);
  EXPECT_EQ(1, w->GetAnimStates()->GetSelectionIndex());
  Idle();
  EXPECT_EQ(2, w->GetAnimStates()->GetSelectionIndex());
  ASSERT_EQ(2, w->GetNumWeightSliders());
  EXPECT_EQ(first, w->GetWeightSlider(0));
  EXPECT_EQ((std::vector<std::string>{"walkA", "walkB"}), SliderNames(w));
}

TEST_F(GuiSceneAnimTest, SharedTakenAndPathChannelsMakeOneSliderEachUnderFreeNames) {
  ASSERT_NE(nullptr, Animator("/usr/scene/hero/anim",
                              {{"odd", {"shared", "shared", "Diffuse", "a/b", "AnimStates", "shared"}}}));
  zGuiSceneControlWindow* w = Open();
  ASSERT_NE(nullptr, w);
  SelectState(w, 0);
  EXPECT_EQ((std::vector<std::string>{"shared", "WeightSlider1", "WeightSlider2", "WeightSlider3"}), SliderNames(w));
  EXPECT_STREQ("Diffuse", w->GetWeightSlider(1)->GetLeftText());
  EXPECT_STREQ("a/b", w->GetWeightSlider(2)->GetLeftText());
  EXPECT_EQ(vs->GetVariableHandleByName("Diffuse"), w->GetChannelHandle(1));
  // The colour group and the states view keep their names and kinds.
  EXPECT_STREQ("Diffuse", w->GetDiffuse()->GetName());
  EXPECT_STREQ("AnimStates", w->GetAnimStates()->GetName());
  w->GetWeightSlider(1)->SetValue(25.0f);
  Idle();
  EXPECT_FLOAT_EQ(0.25f, Global("Diffuse")->GetFloat());
  // Rebuilt and released (each slider once), then hidden.
  SelectState(w, 0);
  EXPECT_EQ(4, w->GetNumWeightSliders());
  w->Hide();
  EXPECT_EQ(0, w->GetNumWeightSliders());
  EXPECT_EQ(nullptr, w->GetSkinAnimator());
}

struct SearchJob {
  zRoot* start;
  zRoot* found;
};

void* RunSearch(void* p) {
  auto* job = static_cast<SearchJob*>(p);
  job->found = zGuiSceneControlWindow::FindSkinAnimator(job->start);
  return nullptr;
}

TEST_F(GuiSceneAnimTest, TheSearchFindsAnAnimatorAfter100000SiblingsOnA256KiBStackInItsOrder) {
  zRoot* scene = ks->New("ztransformnode", "/usr/scene");
  ASSERT_NE(nullptr, scene);
  // The first sibling holds an animator below it; the last sibling is one: siblings come before children.
  zRoot* below = nullptr;
  zRoot* last = nullptr;
  for (int i = 0; i < 100000; i++) {
    const bool isLast = i == 99999;
    auto* o = static_cast<zRoot*>(ks->NewUnnamed(isLast ? "zskinanimator" : "zroot"));
    ASSERT_NE(nullptr, o);
    o->SetName(("n" + std::to_string(i)).c_str());
    scene->AddTail(o);
    if (i == 0) {
      below = static_cast<zRoot*>(ks->NewUnnamed("zskinanimator"));
      below->SetName("deep");
      o->AddTail(below);
    }
    if (isLast) last = o;
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ASSERT_EQ(0, pthread_attr_setstacksize(&attr, 256 * 1024));
  SearchJob job{scene, nullptr};
  pthread_t thread;
  ASSERT_EQ(0, pthread_create(&thread, &attr, RunSearch, &job));
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(last, job.found);
  // Without the last one, the child of the first sibling.
  last->Release();
  EXPECT_EQ(below, zGuiSceneControlWindow::FindSkinAnimator(scene));
  // Only the exact class counts; nothing found is null.
  below->Release();
  EXPECT_EQ(nullptr, zGuiSceneControlWindow::FindSkinAnimator(scene));
  EXPECT_EQ(nullptr, zGuiSceneControlWindow::FindSkinAnimator(nullptr));
}

TEST_F(GuiSceneAnimTest, DestroyingTheAnimatorMakesTheWindowReplaceItself) {
  zSkinAnimator* a = Animator("/usr/scene/hero/anim", threeStates);
  ASSERT_NE(nullptr, a);
  zGuiSceneControlWindow* w = Open();
  ASSERT_NE(nullptr, w);
  ASSERT_EQ(1u, WindowsOf(root, "zguiscenecontrolwindow").size());
  a->Release();
  Idle();
  EXPECT_TRUE(w->IsClosing());
  zGuiSceneControlWindow* fresh = nullptr;
  for (zGuiWindow* other : WindowsOf(root, "zguiscenecontrolwindow")) {
    if (other != w) fresh = dynamic_cast<zGuiSceneControlWindow*>(other);
  }
  ASSERT_NE(nullptr, fresh);
  EXPECT_EQ(nullptr, fresh->GetSkinAnimator());
  EXPECT_EQ(nullptr, fresh->GetAnimStates());
  EXPECT_NEAR(0.3f, fresh->GetRect().Height(), 1e-6f);
}

}  // namespace
}  // namespace guitest
