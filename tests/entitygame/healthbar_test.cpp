// The health bar component: the "player_health" label it makes in the GUI
// and the state script that shows the player's health on it.
#include "common/testenv.h"
#include "entity/jentity.h"
#include "entity/jhealthbarcomponent.h"
#include "game_fixture.h"
#include "gui/zguiserver.h"
#include "gui/zguitextlabel.h"
#include "gui/zguiwindow.h"

namespace {

class HealthBarTest : public GameFixture {
 protected:
  // The component needs a GUI with a root window. The server takes /gui as its root path, and a
  // window at /gui/userroot becomes the root window pointer. The component is made once, before
  // any entity attaches it.
  void SetUp() override {
    GameFixture::SetUp();
    if (HasFatalFailure()) return;
    this->sector = this->em->NewSector("room");
    this->gui = static_cast<zGuiServer*>(this->ks->New("zguiserver", "/sys/servers/gui"));
    this->gui->SetRootPath("/gui");
    this->window = static_cast<zGuiWindow*>(this->ks->New("zguiwindow", "/gui/userroot"));
    this->gui->SetRootWindowPointer(this->window);
    this->bar = dynamic_cast<jHealthBarComponent*>(this->em->NewComponent("jhealthbarcomponent", "healthBar"));
    ASSERT_NE(nullptr, this->bar);
  }
  void TearDown() override {
    // The root window pointer is cleared before the base teardown releases the kernel's objects.
    if (this->gui) this->gui->SetRootWindowPointer(nullptr);
    GameFixture::TearDown();
  }
  jEntity* NewEntity(const char* name) {
    return this->em->NewEntity(name, this->sector, vector3(0, 0, 0), vector3(1, 1, 1));
  }
  // The fresh state of the label. A later attach restores it even after its text and alignment
  // were changed.
  static void ExpectShowing100(zGuiTextLabel* l) {
    ASSERT_NE(nullptr, l);
    EXPECT_EQ(0.0f, l->GetRect().corner0.x);
    EXPECT_EQ(0.0f, l->GetRect().corner0.y);
    EXPECT_EQ(0.15f, l->GetRect().corner1.x);
    EXPECT_EQ(0.05f, l->GetRect().corner1.y);
    EXPECT_STREQ("100", l->GetText());
    EXPECT_EQ(zGuiTextLabel::Left, l->GetAlignment());
  }

  jSector* sector = nullptr;
  zGuiServer* gui = nullptr;
  zGuiWindow* window = nullptr;
  jHealthBarComponent* bar = nullptr;
};

TEST_F(HealthBarTest, AttachMakesTheLabelInTheRootWindowAndALaterAttachResetsTheSameLabel) {
  EXPECT_EQ(nullptr, this->bar->GetLabel());
  jEntity* a = NewEntity("a");
  ASSERT_TRUE(a->AddComponent("healthBar"));
  auto* label = dynamic_cast<zGuiTextLabel*>(this->ks->Lookup("/gui/userroot/player_health"));
  ASSERT_NE(nullptr, label);
  EXPECT_EQ(label, this->bar->GetLabel());
  ExpectShowing100(label);
  // The component reports type 8, the same value the AI tests pass to Process.
  EXPECT_EQ(8, this->bar->GetType());

  // The text and alignment are changed so that the second attach can be seen to reset them.
  label->SetText("42");
  label->SetAlignment(zGuiTextLabel::Right);
  jEntity* b = NewEntity("b");
  ASSERT_TRUE(b->AddComponent("healthBar"));
  EXPECT_EQ(label, this->ks->Lookup("/gui/userroot/player_health"));
  int children = 0;
  // Counting the window's children shows that the second attach reused the label rather than
  // adding another.
  for (zRoot* c = this->window->GetHead(); c; c = c->GetSucc()) children++;
  EXPECT_EQ(1, children);
  ExpectShowing100(label);
  // The count is of attaches, not of labels: two entities, one label.
  EXPECT_EQ(2, this->bar->GetAttachCount());

  // Detaching leaves the label in the GUI.
  ASSERT_TRUE(a->RemComponent("healthBar"));
  ASSERT_TRUE(b->RemComponent("healthBar"));
  EXPECT_EQ(label, this->ks->Lookup("/gui/userroot/player_health"));
}

TEST_F(HealthBarTest, WithoutARootWindowTheLabelIsMadeUnderTheHierarchyRoot) {
  // With no root window pointer, the label goes under the kernel root instead of /gui/userroot.
  this->gui->SetRootWindowPointer(nullptr);
  jEntity* a = NewEntity("a");
  ASSERT_TRUE(a->AddComponent("healthBar"));
  EXPECT_EQ(nullptr, this->ks->Lookup("/gui/userroot/player_health"));
  auto* label = dynamic_cast<zGuiTextLabel*>(this->ks->Lookup("/player_health"));
  ExpectShowing100(label);
  EXPECT_EQ(this->ks->GetRoot(), this->ks->GetCwd()) << "the current object is restored";
  // This label lies outside the window, so the test releases it itself.
  this->ks->Lookup("/player_health")->Release();
}

TEST_F(HealthBarTest, AnObjectOfAnotherClassNamedPlayerHealthRefusesTheAttach) {
  // A plain zroot holding the name makes the attach fail. Nothing is counted or stored, and the
  // log names the class mismatch.
  this->ks->New("zroot", "/gui/userroot/player_health");
  jEntity* a = NewEntity("a");
  EXPECT_FALSE(a->AddComponent("healthBar"));
  EXPECT_EQ(0, this->bar->GetAttachCount());
  EXPECT_EQ(0, a->CountComponentsByType(8));
  EXPECT_EQ(nullptr, this->bar->GetLabel());
  EXPECT_NE(std::string::npos, this->log.text.find("is no zguitextlabel")) << this->log.text;
}

TEST_F(HealthBarTest, TheStateScriptShowsTheHealthAfterAHit) {
  const std::string state = ztest::SourceDir() + "/data/scripts/playerhealth.tcl";
  // The state script becomes the component's "show" group. The component is pointed at the player
  // only while the group is set, and the AI server made next runs the state on every Trigger.
  Tcl("set hb /sys/servers/entity/components/healthBar\n"
      "$hb.addstate \"" + state + "\" show\n");
  this->em->NewServer("jaiserver", "ai");
  jEntity* player = NewEntity("player");
  ASSERT_TRUE(player->AddComponent("healthBar"));
  ASSERT_TRUE(this->bar->SetTargetEntity(player, false));
  this->bar->SetGroup("show");
  this->bar->SetTargetEntity(nullptr, true);
  zGuiTextLabel* label = this->bar->GetLabel();
  ASSERT_NE(nullptr, label);

  // No health yet: the label keeps "100".
  this->em->Trigger(0.02f);
  EXPECT_STREQ("100", label->GetText()) << this->log.text;
  // A hit takes the character's relative health down.
  player->SetF(H("curRelativeHP"), 0.37f);
  this->em->Trigger(0.02f);
  EXPECT_STREQ("37", label->GetText()) << this->log.text;
  // A negative relative health shows as "0", never as a negative number.
  player->SetF(H("curRelativeHP"), -0.5f);
  this->em->Trigger(0.02f);
  EXPECT_STREQ("0", label->GetText());
  // Without a root window the script finds the label under the root.
  this->gui->SetRootWindowPointer(nullptr);
  player->SetF(H("curRelativeHP"), 0.8f);
  this->em->Trigger(0.02f);
  EXPECT_STREQ("0", label->GetText()) << "the label in the window is not under the root";
}

}  // namespace
