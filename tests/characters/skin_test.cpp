// The skin component: refused attaches leave nothing behind, settings frozen
// while attached, timelines by name, detach destroying the mixer, and the AI
// pass moving the timelines to "time", binding ragdoll timelines and
// blending once.
#include <string>
#include <vector>

#include "char_fixture.h"
#include "entity/jaiserver.h"
#include "entity/jentity.h"
#include "entity/jodecomponent.h"
#include "entity/joderagdollanimtimeline.h"
#include "entity/jskincomponent.h"
#include "kernel/zref.h"

namespace chartest {
namespace {

class SkinTest : public CharFixture {
 protected:
  // Creates the component through the entity manager by class name and sets the mixer file only
  // when a non-empty path is given. Without a path the file stays unset, so GetMixerFile() returns
  // null, as the first test checks.
  jSkinComponent* NewSkin(const char* name, const std::string& file = "") {
    auto* c = dynamic_cast<jSkinComponent*>(this->em->NewComponent("jskincomponent", name));
    EXPECT_NE(nullptr, c);
    if (c && !file.empty()) c->SetMixerFile(file.c_str());
    return c;
  }
  // Writes a mixer def with a looping "walk" of length 1 and a one-shot "wave" of length 2, and
  // returns its path. Tests compare that path to what getmixerfile reports.
  std::string Fighter() { return this->WriteMixer("fighter.n2", {{"walk", 1.0f, true}, {"wave", 2.0f, false}}); }
  // Searches the whole accumulated log, so a case that must see only its own message clears
  // log.text first.
  bool Contains(const std::string& text) { return this->log.text.find(text) != std::string::npos; }
};

TEST_F(SkinTest, IsAnAIComponentWithItsOwnGroupVariable) {
  jSkinComponent* c = this->NewSkin("skin");
  // 8 is the same bit that RefusedAttachesLeaveNothing masks out of the entity's type mask.
  EXPECT_EQ(8, c->GetType());
  EXPECT_EQ(this->H("aiSkinCurGroup"), c->GetGroupVarHandle());
  EXPECT_STREQ("animmixer", c->GetMixerName());
  EXPECT_EQ(nullptr, c->GetMixerFile());
  // The script layer renders a null mixer file as ":null:", while the default mixer name comes
  // back as plain text.
  EXPECT_EQ(":null:", this->Tcl("/sys/servers/entity/components/skin.getmixerfile x"));
  EXPECT_EQ("animmixer", this->Tcl("/sys/servers/entity/components/skin.getmixername x"));
}

// Each refusal: logged, the attach count stays 0, no mixer child and no mixer variable.
TEST_F(SkinTest, RefusedAttachesLeaveNothing) {
  // The "not a mixer" case needs a file that loads as a valid object of the wrong class. A memory
  // anim timeline is saved and then released, since only the file is needed.
  const std::string notMixer = this->dir + "/notmixer.n2";
  zRoot* plain = this->ks->New("zmemoryanimtimeline", "/usr/defs/plain");
  ASSERT_TRUE(plain->SaveAs(notMixer.c_str()));
  plain->Release();
  // The "not a script" case needs a file that fails to parse at all.
  const std::string garbage = this->Write("garbage.n2", "this is not a script {");
  struct Case {
    const char* what;
    std::string file;
    bool setFile;
    std::string message;
  };
  // Both "no file" and "empty file" expect this exact text, so an explicitly set empty string is
  // refused the same way as a never-set file.
  const std::string noFile =
      "jSkinComponent::AttachToEntity() - Error: no mixer def file has been specified.  Attach can not be done "
      "without the knowledge of what mixer to create.  Attach failed.\n";
  const std::vector<Case> cases = {
      {"no file", "", false, noFile},
      {"empty file", "", true, noFile},
      {"missing file", this->dir + "/missing.n2", true, "did not give a zanimmixer"},
      {"not a script", garbage, true, "did not give a zanimmixer"},
      {"not a mixer", notMixer, true, "did not give a zanimmixer"},
  };
  // Each case must log its message and leave no trace: no mixer child, no mixer variable, no
  // listing on the entity and no type bit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared per case so Contains cannot match a message left by an earlier case.
    this->log.text.clear();
    // Names come from the case index (skin_0 to skin_4), so every case works on a fresh,
    // never-attached component.
    jSkinComponent* skin = this->NewSkin((std::string("skin_") + std::to_string(&c - cases.data())).c_str());
    if (c.setFile) skin->SetMixerFile(c.file.c_str());
    jEntity* e = this->NewEntity();
    // A refused attach makes AddComponent return false; the checks below then confirm nothing
    // partial remains.
    EXPECT_FALSE(e->AddComponent(skin->GetName()));
    EXPECT_TRUE(this->Contains(c.message)) << this->log.text;
    EXPECT_EQ(0, skin->GetAttachCount());
    EXPECT_EQ(nullptr, e->Find("animmixer"));
    EXPECT_FALSE(e->IsVarValid(this->H("animmixer"), 0));
    EXPECT_FALSE(e->HasComponent(skin));
    EXPECT_EQ(0, e->GetTypeMask() & 8);
  }
}

TEST_F(SkinTest, SameMixerNameTwiceIsRefusedDifferentNamesGetTheirOwn) {
  const std::string file = this->Fighter();
  jSkinComponent* a = this->NewSkin("a", file);
  jSkinComponent* b = this->NewSkin("b", file);
  jSkinComponent* c = this->NewSkin("c", file);
  // Both a and b expose the default name "animmixer", so b collides with a. Renaming c's mixer to
  // "upper" lets c attach beside a.
  c->SetMixerName("upper");
  jEntity* e = this->NewEntity();
  ASSERT_TRUE(e->AddComponent("a"));
  EXPECT_FALSE(e->AddComponent("b"));
  EXPECT_TRUE(this->Contains(
      "jSkinComponent::AttachToEntity() - Error: the specified mixer name 'animmixer' appears to already be present on "
      "this entity.  An entity can not have two attached components exposing zSkinMixer's of the same name.  Attach "
      "failed.\n"));
  EXPECT_EQ(0, b->GetAttachCount());
  ASSERT_TRUE(e->AddComponent("c"));
  auto* m1 = dynamic_cast<zAnimMixer*>(e->Find("animmixer"));
  auto* m2 = dynamic_cast<zAnimMixer*>(e->Find("upper"));
  ASSERT_NE(nullptr, m1);
  ASSERT_NE(nullptr, m2);
  EXPECT_NE(m1, m2);
  EXPECT_EQ(m1, e->GetObj(this->H("animmixer")));
  EXPECT_EQ(m2, e->GetObj(this->H("upper")));
  // The mixer reads its external variables from the entity's render context.
  EXPECT_EQ(&e->GetRenderContext(), static_cast<zVariableContext*>(m1->GetExternalContext()));
  // Two timelines, "walk" and "wave", come from Fighter's def.
  EXPECT_EQ(2, m1->GetNumTimelines());
  EXPECT_EQ(1, a->GetAttachCount());
}

TEST_F(SkinTest, SettingsAreFrozenWhileAttached) {
  const std::string file = this->Fighter();
  jSkinComponent* skin = this->NewSkin("skin", file);
  jEntity* e = this->NewEntity();
  ASSERT_TRUE(e->AddComponent("skin"));
  this->Tcl("/sys/servers/entity/components/skin.setmixername other\n"
            "/sys/servers/entity/components/skin.setmixerfile other.n2");
  EXPECT_TRUE(this->Contains(
      "jSkinComponent::SetMixerName() - Error: This component already has attached-to entities out in the world.  "
      "Please detach this component from all affected entities before changing the mixer name.\n"));
  EXPECT_TRUE(this->Contains(
      "jSkinComponent::SetMixerFile() - Error: This component already has attached-to entities out in the world.  "
      "Please detach this component from all affected entities before changing the mixer def file.\n"));
  EXPECT_EQ("animmixer", this->Tcl("/sys/servers/entity/components/skin.getmixername x"));
  EXPECT_EQ(file, this->Tcl("/sys/servers/entity/components/skin.getmixerfile x"));
  // Once the only attachment is removed, the same two calls succeed.
  ASSERT_TRUE(e->RemComponent("skin"));
  this->Tcl("/sys/servers/entity/components/skin.setmixername other\n"
            "/sys/servers/entity/components/skin.setmixerfile other.n2");
  EXPECT_STREQ("other", skin->GetMixerName());
  EXPECT_STREQ("other.n2", skin->GetMixerFile());
  // A name that cannot be an object name is refused.
  EXPECT_FALSE(skin->SetMixerName(""));
  EXPECT_FALSE(skin->SetMixerName("a/b"));
  EXPECT_STREQ("other", skin->GetMixerName());
}

TEST_F(SkinTest, GetTimelineNeedsATargetAndAName) {
  const std::string file = this->Fighter();
  jSkinComponent* skin = this->NewSkin("skin", file);
  jEntity* e = this->NewEntity();
  ASSERT_TRUE(e->AddComponent("skin"));
  // With no target entity the script call yields "null" and logs that a target is required.
  EXPECT_EQ("null", this->Tcl("/sys/servers/entity/components/skin.gettimeline walk"));
  EXPECT_TRUE(this->Contains(
      "jSkinComponent::GetTimeline() - Error: jSkinComponent had no valid targetted entity.  This function requires a "
      "target to operate.  Call failed.\n"));
  // After targeting, the timeline comes back as the object under the entity's mixer, so its full
  // path is entity/animmixer/walk.
  ASSERT_TRUE(skin->SetTargetEntity(e, false));
  EXPECT_EQ(e->GetFullName().Get() + std::string("/animmixer/walk"),
            this->Tcl("/sys/servers/entity/components/skin.gettimeline walk"));
  // An unknown timeline name returns null and logs the name.
  EXPECT_EQ(nullptr, skin->GetTimeline("run"));
  EXPECT_TRUE(this->Contains("jSkinComponent::GetTimeline() - Error: 'run' timeline was not found.  Call failed.\n"));
  // An entity without the mixer cannot be targeted; the target is cleared.
  jEntity* other = this->NewEntity("other");
  // Targeting an entity without the mixer fails and clears both the target entity and the target
  // mixer. The earlier target e is not kept.
  EXPECT_FALSE(skin->SetTargetEntity(other, true));
  EXPECT_TRUE(this->Contains(
      "jSkinComponent::SetTargetEntity() - Error: mixer 'animmixer' was not found on entity.  Targetting failed.\n"));
  EXPECT_EQ(nullptr, skin->GetTargetEntity());
  EXPECT_EQ(nullptr, skin->GetTargetMixer());
}

TEST_F(SkinTest, DetachDestroysTheMixerAndItsTimelines) {
  const std::string file = this->Fighter();
  jSkinComponent* skin = this->NewSkin("skin", file);
  jEntity* e = this->NewEntity();
  ASSERT_TRUE(e->AddComponent("skin"));
  // The references let the test observe destruction: isvalid() turns false once the mixer and its
  // child timeline are gone.
  zRef<zRoot> mixer, walk;
  mixer.set(e->Find("animmixer"));
  walk.set(e->Find("animmixer")->Find("walk"));
  ASSERT_TRUE(mixer.isvalid());
  ASSERT_TRUE(walk.isvalid());
  skin->SetTargetEntity(e, false);
  ASSERT_TRUE(e->RemComponent("skin"));
  EXPECT_FALSE(mixer.isvalid());
  EXPECT_FALSE(walk.isvalid());
  EXPECT_FALSE(e->IsVarValid(this->H("animmixer"), 0));
  EXPECT_EQ(0, skin->GetAttachCount());
  EXPECT_EQ(nullptr, skin->GetTargetMixer());
  // A mixer that went missing meanwhile is reported at detach.
  ASSERT_TRUE(e->AddComponent("skin"));
  // The mixer is destroyed behind the component's back. Detach still returns true but logs that
  // the mixer was missing.
  e->Find("animmixer")->Release();
  this->log.text.clear();
  ASSERT_TRUE(e->RemComponent("skin"));
  EXPECT_TRUE(this->Contains("jSkinComponent::DetachFromEntity() - Error: for some reason, mixer 'animmixer' wasn't found"));
}

TEST_F(SkinTest, EachAIPassMovesTheTimelinesToTimeAndBlendsOnce) {
  const std::string file = this->Fighter();
  this->NewSkin("skin", file);
  // An AI server is created before the entity, so that em->Trigger runs the skin component's pass.
  ASSERT_NE(nullptr, this->em->NewServer("jaiserver", "ai"));
  jEntity* e = this->NewEntity();
  ASSERT_TRUE(e->AddComponent("skin"));
  auto* mixer = dynamic_cast<zAnimMixer*>(e->Find("animmixer"));
  auto* walk = dynamic_cast<zAnimTimeline*>(mixer->Find("walk"));
  // The test ragdoll timeline is created as a child named "rag" under the mixer. It is then
  // registered with AddTimeline and bound to the "time" variable like the others.
  auto* rag = dynamic_cast<TestRagdollTimeline*>(this->ks->New("jtestragdolltimeline", (mixer->GetFullName().Get() + std::string("/rag")).c_str()));
  ASSERT_NE(nullptr, rag);
  rag->SetNumBones(2);
  mixer->AddTimeline("rag");
  mixer->SetTimeVariable("rag", "time");
  walk->Play();
  rag->Play();
  // Two passes of 0.02 and 0.03 sum to 0.05. Both "time" and each playing timeline must show
  // exactly that total.
  this->em->Trigger(0.02f);
  this->em->Trigger(0.03f);
  const float t = e->GetF(this->H("time"));
  EXPECT_NEAR(0.05f, t, 1e-6f);
  EXPECT_NEAR(0.05f, walk->GetTime(), 1e-6f);
  EXPECT_NEAR(0.05f, rag->GetTime(), 1e-6f);
  // samples counts blends. Two passes give two, so each pass blends once.
  EXPECT_EQ(2, rag->samples) << "one blend per pass";
  // The blended pose: walk is SimpleAnim(2, 1): joint 1 at (2, 2, 3).
  EXPECT_NEAR(2.0f, mixer->GetSkeleton().GetJointAt(1).GetTranslate().x, 1e-4f);
  EXPECT_TRUE(rag->skinPaths.empty()) << "no names linked";
}

TEST_F(SkinTest, RagdollTimelinesAreBoundEveryPass) {
  const std::string file = this->Fighter();
  jSkinComponent* skin = this->NewSkin("skin", file);
  // "rag" is linked twice and "missing" once. Duplicates are kept, and a linked name with no
  // timeline under the mixer produces nothing.
  this->Tcl("/sys/servers/entity/components/skin.linkragdolltimeline rag\n"
            "/sys/servers/entity/components/skin.linkragdolltimeline missing\n"
            "/sys/servers/entity/components/skin.linkragdolltimeline rag");
  ASSERT_NE(nullptr, this->em->NewServer("jaiserver", "ai"));
  jEntity* e = this->NewEntity();
  ASSERT_TRUE(e->AddComponent("skin"));
  zAnimMixer* mixer = dynamic_cast<zAnimMixer*>(e->Find("animmixer"));
  auto* rag = dynamic_cast<TestRagdollTimeline*>(this->ks->New("jtestragdolltimeline", (mixer->GetFullName().Get() + std::string("/rag")).c_str()));
  ASSERT_NE(nullptr, rag);
  // Without a physics component: the skin component's path only, twice (linked twice).
  this->em->Trigger(0.02f);
  const std::string skinPath = skin->GetFullName().Get();
  // The two links of "rag" each pass the skin component's full name, giving two entries. "missing"
  // adds none.
  EXPECT_EQ((std::vector<std::string>{skinPath, skinPath}), rag->skinPaths);
  EXPECT_TRUE(rag->odePaths.empty());
  // With a physics component: both paths, and the component's target is restored after the pass.
  ASSERT_NE(nullptr, this->em->NewServer("jodeserver", "physics"));
  auto* body = dynamic_cast<jODEComponent*>(this->em->NewComponent("jodecomponent", "body"));
  ASSERT_NE(nullptr, body);
  body->SetPhysType(1);
  ASSERT_TRUE(e->AddComponent("body"));
  // Only the skin paths are cleared; the ODE paths were empty before this pass.
  rag->skinPaths.clear();
  this->em->Trigger(0.02f);
  EXPECT_EQ(2u, rag->skinPaths.size());
  EXPECT_EQ((std::vector<std::string>{body->GetFullName().Get(), body->GetFullName().Get()}), rag->odePaths);
  // The pass retargets the body component while binding and then resets it: target entity null,
  // limb 0.
  EXPECT_EQ(nullptr, body->GetTargetEntity());
  EXPECT_EQ(0, body->GetTargetLimb());
}

TEST_F(SkinTest, TheRagdollTimelineTakesTheSkinComponentsPathWithoutPhysics) {
  const std::string file = this->Fighter();
  jSkinComponent* skin = this->NewSkin("skin", file);
  skin->LinkRagdollTimeline("ragdoll");
  ASSERT_NE(nullptr, this->em->NewServer("jaiserver", "ai"));
  jEntity* e = this->NewEntity();
  ASSERT_TRUE(e->AddComponent("skin"));
  zAnimMixer* mixer = dynamic_cast<zAnimMixer*>(e->Find("animmixer"));
  auto* rag = dynamic_cast<jODERagdollAnimTimeline*>(
      this->ks->New("joderagdollanimtimeline", (mixer->GetFullName().Get() + std::string("/ragdoll")).c_str()));
  ASSERT_NE(nullptr, rag);
  // One pass binds the library's ODE ragdoll timeline by its link name "ragdoll". With no physics
  // component, only the skin path is set.
  this->em->Trigger(0.02f);
  EXPECT_STREQ(skin->GetFullName().Get(), rag->GetSkinComponent());
  EXPECT_EQ(nullptr, rag->GetODEComponent()) << "no physics component: the path stays unset";
}

}  // namespace
}  // namespace chartest
