// The context menu filled from Tcl (placement at the screen edge, right
// releases outside and over an entry, entries added while shown, an empty
// menu), the settings form against an in-memory preferences server (load,
// "Ok", "Cancel", truncated slider values, out-of-range stored choices,
// failed writes, sliders without choices), and every new window class
// opened through Tcl's newwindow.
#include <map>
#include <string>

#include "gui/zguicontextmenu.h"
#include "gui/zguisettingsform.h"
#include "gui/zguitoolwindows.h"
#include "gui_toolwindow_fixture.h"
#include "kernel/zkernelserver.h"

namespace guitest {

// Preferences kept in memory; opening and writing can be made to fail ("zguitestprefserver").
class MemPrefServer : public zPrefServer {
 public:
  // Keyed by preference key; tests seed and inspect it directly.
  std::map<std::string, std::string> values;
  // When set, Open fails without calling the base class.
  bool failOpen = false;
  // When set, writes are still counted but nothing is stored and false is returned.
  bool failWrite = false;
  // Counts every WriteGeneric call, failed ones included: 0 proves nothing was attempted, and more
  // than 0 with an empty map proves attempts all failed.
  int writes = 0;
  bool Open() override { return failOpen ? false : zPrefServer::Open(); }
  bool KeyExists(const zString& key) override { return values.count(key.Get()) > 0; }
  bool WriteGeneric(const zString& key, const zString& value) override {
    writes++;
    if (failWrite) return false;
    values[key.Get()] = value.Get();
    return true;
  }
  // A missing key reads as a default-constructed zString.
  zString ReadGeneric(const zString& key) override {
    auto it = values.find(key.Get());
    return it == values.end() ? zString() : zString(it->second.c_str());
  }
};

}  // namespace guitest

// Registers the class under "zguitestprefserver" as a subclass of zprefserver with no script
// commands; the module declaration below gives SetUp the zprefserver module to add.
Z_IMPLEMENT_CLASS_NOCMDS(guitest::MemPrefServer, zguitestprefserver, "zprefserver")
Z_DECLARE_MODULE(zprefserver);

namespace guitest {
namespace {

class GuiContextMenuTest : public ToolWindowTest {
 protected:
  // A menu made and filled from Tcl with `entries`, shown with the mouse at (x, y).
  zGuiContextMenu* MenuAt(float x, float y, const std::vector<std::string>& entries) {
    Move(x, y);
    const std::string path = Tcl("/sys/servers/gui.newwindow zguicontextmenu false");
    for (const std::string& e : entries) Tcl(path + ".addentry {" + e + "}");
    Tcl(path + ".show");
    auto* m = dynamic_cast<zGuiContextMenu*>(ks->Lookup(path.c_str()));
    EXPECT_NE(nullptr, m) << path;
    return m;
  }
  // Button 1 is pressed and released at one point after the mouse is moved there.
  void RightClick(float x, float y) {
    Move(x, y);
    Press(1, x, y);
    Release(1, x, y);
  }
};

TEST_F(GuiContextMenuTest, ThreeEntriesAtTheRightEdgeAreMovedOntoTheScreen) {
  // At x 0.99 the menu would run past the screen's right edge.
  zGuiContextMenu* m = MenuAt(0.99f, 0.3f, {"Copy", "Paste", "Delete everything"});
  ASSERT_NE(nullptr, m);
  ASSERT_EQ(3, m->GetNumEntryButtons());
  EXPECT_TRUE(m->IsModal());
  EXPECT_FALSE(m->HasTitleBar());
  EXPECT_FALSE(m->HasCloseButton());
  EXPECT_STREQ("window", m->GetDefaultBrush());
  EXPECT_EQ(-1, m->GetSelectedIndex());
  // Each entry is one "menu_n" brush tall, so three entries give three times this height.
  const vector2 item = gui->ComputeScreenSpaceBrushSize("menu_n");
  float widest = 0.0f;
  for (int i = 0; i < 3; i++) {
    zGuiTextButton* b = m->GetEntryButton(i);
    ASSERT_NE(nullptr, b);
    // Entry buttons are named by index: Entry0, Entry1, Entry2.
    EXPECT_EQ("Entry" + std::to_string(i), b->GetName());
    EXPECT_STREQ("menu_n", b->GetDefaultBrush());
    EXPECT_STREQ("menu_h", b->GetHighlightBrush());
    widest = std::max(widest, b->GetTextExtent().x);
  }
  EXPECT_STREQ("Delete everything", m->GetEntryButton(2)->GetText());
  const rectangle r = m->GetRect();
  // The widest text, both borders and the pixel a rectangle on whole pixels may lose.
  EXPECT_NEAR(widest + 0.01f + 1.0f / gui->GetDisplaySize().x, r.Width(), 1e-5f);
  EXPECT_NEAR(3.0f * item.y, r.Height(), 1e-5f);
  // The menu is shifted left until its right edge is exactly at 1.0.
  EXPECT_NEAR(1.0f, r.corner1.x, 1e-5f);
  EXPECT_LT(r.corner0.x, 0.99f);
  // The top is one pixel below the mouse: 0.3 + 1 / display height.
  EXPECT_NEAR(0.3f + 1.0f / gui->GetDisplaySize().y, r.corner0.y, 1e-5f);
  // The entries stack from the top.
  EXPECT_LT(Centre(m->GetEntryButton(0)).y, Centre(m->GetEntryButton(1)).y);
}

TEST_F(GuiContextMenuTest, ARightReleaseOutsideEveryEntryClosesWithoutSelection) {
  zGuiContextMenu* m = MenuAt(0.2f, 0.2f, {"One", "Two", "Three"});
  ASSERT_NE(nullptr, m);
  Idle();
  // (0.8, 0.8) lies outside a three-entry menu opened at (0.2, 0.2).
  RightClick(0.8f, 0.8f);
  EXPECT_TRUE(m->IsClosing());
  EXPECT_EQ(-1, m->GetSelectedIndex());
  EXPECT_EQ(0, listener->Count(zGuiEvent::MenuEntrySelected, m));
}

TEST_F(GuiContextMenuTest, ARightReleaseOverTheSecondEntrySelectsIt) {
  zGuiContextMenu* m = MenuAt(0.2f, 0.2f, {"One", "Two", "Three"});
  ASSERT_NE(nullptr, m);
  Idle();
  // Centre of the second entry, whose index is 1.
  const vector2 p = Centre(m->GetEntryButton(1));
  RightClick(p.x, p.y);
  EXPECT_EQ(1, listener->Count(zGuiEvent::MenuEntrySelected, m));
  EXPECT_EQ(1, m->GetSelectedIndex());
  EXPECT_TRUE(m->IsClosing());
}

TEST_F(GuiContextMenuTest, EntriesAddedWhileShownAppearAtTheNextShow) {
  zGuiContextMenu* m = MenuAt(0.2f, 0.2f, {"One"});
  ASSERT_NE(nullptr, m);
  // An entry added while shown counts at once (2 entries), but buttons are only rebuilt by Hide,
  // which leaves 0, and Show, which makes 2.
  Tcl(std::string(m->GetFullName().Get()) + ".addentry Two");
  EXPECT_EQ(2, m->GetNumEntries());
  EXPECT_EQ(1, m->GetNumEntryButtons());
  m->Hide();
  EXPECT_EQ(0, m->GetNumEntryButtons());
  m->Show();
  ASSERT_EQ(2, m->GetNumEntryButtons());
  EXPECT_STREQ("Two", m->GetEntryButton(1)->GetText());
  EXPECT_EQ(-1, m->GetSelectedIndex());
}

// Without entries the window has zero height, so any release lands outside it.
TEST_F(GuiContextMenuTest, WithoutEntriesItIsAZeroHeightWindowThatClosesAtTheNextRelease) {
  zGuiContextMenu* m = MenuAt(0.5f, 0.5f, {});
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(0, m->GetNumEntryButtons());
  EXPECT_FLOAT_EQ(0.0f, m->GetRect().Height());
  Idle();
  RightClick(0.1f, 0.1f);
  EXPECT_TRUE(m->IsClosing());
  EXPECT_EQ(-1, m->GetSelectedIndex());
}

class GuiSettingsFormTest : public ToolWindowTest {
 protected:
  // The base is set up first and its fatal failures end SetUp. zprefserver is added only when
  // missing, because MemPrefServer's class derives from it. The test server is created at
  // /sys/servers/pref, and the checks of its values show the form reads and writes through it.
  void SetUp() override {
    ToolWindowTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    if (!ks->FindClass("zprefserver")) Z_ADD_MODULE(ks, zprefserver);
    ks->AddModule("zguitestprefserver", zguitestprefserver_init, zguitestprefserver_new);
    pref = static_cast<MemPrefServer*>(ks->New("zguitestprefserver", "/sys/servers/pref"));
    window = gui->NewWindow("zguiwindow", true);
    // The host window covers the whole screen.
    window->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f)));
  }
  void TearDown() override {
    // The test server is released before the base fixture's teardown.
    if (pref) pref->Release();
    ToolWindowTest::TearDown();
  }
  // Options are added while hidden and the form is then shown, since Hide drops the choice group
  // and Show builds it again from the store. Quality has three choices with default index 1
  // ("medium"); Volume runs from 0 to 10 with default 5.
  zGuiSettingsForm* NewForm(bool withChoice, bool withSlider) {
    auto* f = static_cast<zGuiSettingsForm*>(NewChild(window, "zguisettingsform", "Settings"));
    f->Hide();
    f->SetCompanyName("Test Works");
    f->SetApplicationName("FormTest");
    if (withChoice) f->AddChoiceOption("Quality", "Quality:", {"low", "medium", "high"}, 1);
    if (withSlider) f->AddSliderOption("Volume", "Volume:", 0, 10, 5);
    f->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.9f, 0.6f)));
    f->Show();
    Idle();
    return f;
  }
  MemPrefServer* pref = nullptr;
  zGuiWindow* window = nullptr;
};

TEST_F(GuiSettingsFormTest, QualityStartsAtItsDefaultAndOkWritesAndAnswersIt) {
  zGuiSettingsForm* f = NewForm(true, true);
  ASSERT_NE(nullptr, f->GetChoiceGroup(0));
  EXPECT_EQ(3, f->GetChoiceGroup(0)->GetNumOptions());
  EXPECT_EQ(1, f->GetChoiceGroup(0)->GetOnButtonIndex());
  EXPECT_STREQ("Quality:", f->GetChoiceLabel(0)->GetText());
  EXPECT_STREQ("ChoiceLabel0", f->GetChoiceLabel(0)->GetName());
  EXPECT_STREQ("CheckButton0", f->GetChoiceGroup(0)->GetName());
  EXPECT_FLOAT_EQ(5.0f, f->GetSlider(0)->GetValue());
  EXPECT_STREQ("%d", f->GetSlider(0)->GetRightText());
  // A slider at 7.9 is stored as 7.
  f->GetSlider(0)->SetValue(7.9f);
  ClickCentre(f->GetOkButton());
  EXPECT_EQ(1, listener->Count(zGuiEvent::DialogOk, f));
  // The choice is stored as its index; the slider's 7.9 is stored as "7".
  EXPECT_EQ("1", pref->values["Quality"]);
  EXPECT_EQ("7", pref->values["Volume"]);
  EXPECT_STREQ("medium", f->GetChoiceOption("Quality"));
  EXPECT_EQ(7, f->GetSliderOption("Volume"));
  // The store is closed again after "Ok".
  EXPECT_FALSE(pref->IsOpen());
  // Shown again, the stored values come back.
  f->GetChoiceGroup(0)->SetOnButtonIndex(2);
  ClickCentre(f->GetOkButton());
  f->Hide();
  // While hidden the form holds no choice group.
  EXPECT_EQ(nullptr, f->GetChoiceGroup(0));
  f->Show();
  // Rebuilt at Show from the stored index 2 and value 7.
  EXPECT_EQ(2, f->GetChoiceGroup(0)->GetOnButtonIndex());
  EXPECT_FLOAT_EQ(7.0f, f->GetSlider(0)->GetValue());
}

TEST_F(GuiSettingsFormTest, CancelWritesNothingAndLeavesTheValuesInvalid) {
  zGuiSettingsForm* f = NewForm(true, false);
  ClickCentre(f->GetCancelButton());
  EXPECT_EQ(1, listener->Count(zGuiEvent::DialogCancel, f));
  EXPECT_EQ(0, listener->Count(zGuiEvent::DialogOk, f));
  EXPECT_EQ(0, pref->writes);
  // "Cancel" leaves the answers invalid, so both getters hit the validity assertion.
  EXPECT_DEATH(f->GetChoiceOption("Quality"), "this->optionValuesValid");
  EXPECT_DEATH(f->GetSliderOption("Volume"), "this->optionValuesValid");
}

TEST_F(GuiSettingsFormTest, AnUnknownOptionNameIsFatal) {
  zGuiSettingsForm* f = NewForm(true, true);
  ClickCentre(f->GetOkButton());
  EXPECT_DEATH(f->GetChoiceOption("Nope"), "zGuiSettingsForm::GetChoiceOption\\(\\): invalid option name!");
  // Names are looked up per kind, so a choice name asked for as a slider is fatal too.
  EXPECT_DEATH(f->GetSliderOption("Quality"), "zGuiSettingsForm::GetSliderOption\\(\\): invalid option name!");
}

TEST_F(GuiSettingsFormTest, AStoredChoiceOutsideTheChoicesStartsAtTheDefault) {
  // Index 7 is outside the three choices 0..2.
  pref->values["Quality"] = "7";
  zGuiSettingsForm* f = NewForm(true, false);
  EXPECT_EQ(1, f->GetChoiceGroup(0)->GetOnButtonIndex());
  ClickCentre(f->GetOkButton());
  EXPECT_STREQ("medium", f->GetChoiceOption("Quality"));
  // Edited elsewhere again after "Ok": the default's text.
  pref->values["Quality"] = "-3";
  EXPECT_STREQ("medium", f->GetChoiceOption("Quality"));
}

TEST_F(GuiSettingsFormTest, AFailedWriteKeepsTheChosenValuesForTheAnswers) {
  // Every write fails, yet "Ok" still sends its event and the answers come from the values chosen
  // in the form.
  pref->failWrite = true;
  zGuiSettingsForm* f = NewForm(true, true);
  f->GetChoiceGroup(0)->SetOnButtonIndex(2);
  f->GetSlider(0)->SetValue(3.0f);
  ClickCentre(f->GetOkButton());
  EXPECT_EQ(1, listener->Count(zGuiEvent::DialogOk, f));
  EXPECT_GT(pref->writes, 0);
  // Writes were attempted but nothing was stored.
  EXPECT_TRUE(pref->values.empty());
  EXPECT_STREQ("high", f->GetChoiceOption("Quality"));
  EXPECT_EQ(3, f->GetSliderOption("Volume"));
  // A store that does not open at all: the same answers.
  pref->failOpen = true;
  EXPECT_STREQ("high", f->GetChoiceOption("Quality"));
  EXPECT_EQ(3, f->GetSliderOption("Volume"));
}

TEST_F(GuiSettingsFormTest, SlidersWithoutChoicesStartAtTheTop) {
  zGuiSettingsForm* f = NewForm(false, true);
  zGuiTextLabel* label = f->GetSliderLabel(0);
  ASSERT_NE(nullptr, label);
  EXPECT_STREQ("SliderLabel0", label->GetName());
  // With no choice rows above it, the slider label starts at the form's top and is as tall as its
  // text.
  EXPECT_NEAR(0.0f, label->GetRect().corner0.y, 1e-6f);
  EXPECT_NEAR(label->GetRect().Height(), label->GetTextExtent().y, 1e-5f);
  // The slider sits on the label's line, right of the split at 0.4.
  EXPECT_NEAR(0.4f * f->GetRect().Width(), f->GetSlider(0)->GetRect().corner0.x, 1e-5f);
}

TEST_F(GuiSettingsFormTest, WithoutCompanyAndApplicationNamesNothingIsReadOrWritten) {
  // No company or application name is set, unlike NewForm.
  auto* f = static_cast<zGuiSettingsForm*>(NewChild(window, "zguisettingsform", "Unnamed"));
  f->Hide();
  f->AddChoiceOption("Quality", "Quality:", {"low", "medium", "high"}, 2);
  f->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.9f, 0.6f)));
  f->Show();
  Idle();
  // Nothing was read: the group keeps its initial state, not the default of 2.
  EXPECT_NE(2, f->GetChoiceGroup(0)->GetOnButtonIndex());
  ClickCentre(f->GetOkButton());
  // Nothing is written, yet "Ok" still sends DialogOk.
  EXPECT_EQ(0, pref->writes);
  EXPECT_EQ(1, listener->Count(zGuiEvent::DialogOk, f));
}

TEST_F(ToolWindowTest, EveryNewWindowClassOpensThroughTclsNewwindow) {
  for (const char* cls : {"zguidockwindow", "zguimessagebox", "zguifiledialog", "zguiwatcherwindow", "zguitextwindow",
                          "zguiconsolewindow", "zguicoloradjustwindow", "zguicontextmenu", "zguitexbrowserwindow",
                          "zguigraphicsbrowserwindow", "zguiscenecontrolwindow", "zguisysteminfowindow",
                          "zguiadjustdisplaywindow"}) {
    // Each class is opened shown through newwindow, which answers the new window's path.
    const std::string path = Tcl(std::string("/sys/servers/gui.newwindow ") + cls + " true");
    zRoot* o = ks->Lookup(path.c_str());
    ASSERT_NE(nullptr, o) << cls;
    EXPECT_TRUE(o->IsA(cls)) << cls;
    EXPECT_EQ("true", Tcl(path + ".isshown")) << cls;
  }
}

}  // namespace
}  // namespace guitest
