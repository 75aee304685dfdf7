// The message box (defaults, button sets, icon, auto-size, the dialog events
// after the close began) and the file dialog on a folder written by the
// test (listing, double click, save with overwrite question, selection into
// the entry, delete, and names that would leave the folder).
#include <filesystem>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "gui/zguimessagebox.h"
#include "gui/zguitextview.h"
#include "gui_toolwindow_fixture.h"

namespace guitest {
namespace {

// Adds only a helper that makes message boxes, on top of the tool window fixture and its listener.
class GuiMessageBoxTest : public ToolWindowTest {
 protected:
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
  // void, so every caller must ASSERT on the returned pointer itself. The false argument is passed
  // through to NewWindow as every file dialog here gets it too.
  zGuiMessageBox* NewBox() {
    auto* b = dynamic_cast<zGuiMessageBox*>(gui->NewWindow("zguimessagebox", false));
    EXPECT_NE(nullptr, b);
    return b;
  }
};

// A box with nothing set has an empty text label, only an OK button, no cancel or icon button, the
// size of its background brush, its middle at 0.5 on both axes, and a title bar without a close
// button.
TEST_F(GuiMessageBoxTest, DefaultsGiveAnEmptyMessageOneCentredOkAndTheBrushSize) {
  zGuiMessageBox* box = NewBox();
  ASSERT_NE(nullptr, box);
  // The getters below are checked after Show because the label and buttons exist only while the
  // box is shown (see the Hide check in the next test).
  box->Show();
  ASSERT_NE(nullptr, box->GetTextLabel());
  EXPECT_STREQ("", box->GetTextLabel()->GetText());
  ASSERT_NE(nullptr, box->GetOkButton());
  EXPECT_STREQ("Ok", box->GetOkButton()->GetText());
  EXPECT_EQ(nullptr, box->GetCancelButton());
  EXPECT_EQ(nullptr, box->GetIconButton());
  EXPECT_STREQ("bgmessagebox", box->GetDefaultBrush());
  // The expected size comes from the brush itself, so the check holds whatever size that brush
  // has.
  const vector2 s = gui->ComputeScreenSpaceBrushSize("bgmessagebox");
  const rectangle r = box->GetRect();
  EXPECT_NEAR(s.x, r.Width(), 1e-5f);
  EXPECT_NEAR(s.y, r.Height(), 1e-5f);
  EXPECT_NEAR(0.5f, 0.5f * (r.corner0.x + r.corner1.x), 1e-5f);
  EXPECT_NEAR(0.5f, 0.5f * (r.corner0.y + r.corner1.y), 1e-5f);
  // Centred: the button's middle is the box's middle.
  EXPECT_NEAR(0.5f, Centre(box->GetOkButton()).x, 1e-4f);
  EXPECT_TRUE(box->IsMovable());
  EXPECT_FALSE(box->IsResizable());
  EXPECT_FALSE(box->HasCloseButton());
  EXPECT_TRUE(box->HasTitleBar());
}

TEST_F(GuiMessageBoxTest, ButtonSetsByType) {
  struct Case {
    int type;
    bool ok;
    bool cancel;
  };
  // Type 0 shows no buttons, 1 OK alone, 2 OK and cancel; the cancel text is set in every case,
  // also where no cancel button appears.
  for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}}) {
    zGuiMessageBox* box = NewBox();
    ASSERT_NE(nullptr, box);
    box->SetType(c.type);
    box->SetText("Sure?");
    box->SetCancelText("No");
    box->Show();
    EXPECT_EQ(c.ok, box->GetOkButton() != nullptr) << c.type;
    EXPECT_EQ(c.cancel, box->GetCancelButton() != nullptr) << c.type;
    EXPECT_STREQ("Sure?", box->GetTextLabel()->GetText());
    if (c.cancel) {
      EXPECT_STREQ("No", box->GetCancelButton()->GetText());
      // Two buttons: OK at the left, cancel at the right.
      EXPECT_LT(Centre(box->GetOkButton()).x, 0.5f);
      EXPECT_GT(Centre(box->GetCancelButton()).x, 0.5f);
    }
    // After Hide the getters return null, so a box's widgets are built at Show and dropped at
    // Hide.
    box->Hide();
    EXPECT_EQ(nullptr, box->GetTextLabel());
    EXPECT_EQ(nullptr, box->GetOkButton());
  }
}

// The icon brush becomes the disabled brush of a disabled button, so it is drawn but cannot be
// clicked; the button's width is that brush's width.
TEST_F(GuiMessageBoxTest, AnIconButtonShowsItsBrushDisabled) {
  zGuiMessageBox* box = NewBox();
  ASSERT_NE(nullptr, box);
  box->SetIconBrush("quit_n");
  box->Show();
  zGuiButton* icon = box->GetIconButton();
  ASSERT_NE(nullptr, icon);
  EXPECT_FALSE(icon->IsEnabled());
  EXPECT_STREQ("quit_n", icon->GetDisabledBrush());
  const vector2 s = gui->ComputeScreenSpaceBrushSize("quit_n");
  EXPECT_NEAR(s.x, icon->GetRect().Width(), 1e-5f);
  // The label starts at the icon's right edge; OK sits 0.005 right of the icon.
  EXPECT_NEAR(icon->GetRect().corner1.x, box->GetTextLabel()->GetRect().corner0.x, 1e-5f);
  EXPECT_NEAR(icon->GetRect().corner1.x + 0.005f, box->GetOkButton()->GetRect().corner0.x, 1e-5f);
}

// With auto-size the width is the text extent times 1.2, and the height is the larger of that and
// the brush height. For example, an extent 0.5 wide gives a box 0.6 wide. The minimum size follows
// the width, so the box cannot be resized below the text.
TEST_F(GuiMessageBoxTest, AutoSizeGrowsToTheTextButNeverBelowTheBrush) {
  const vector2 brush = gui->ComputeScreenSpaceBrushSize("bgmessagebox");
  zGuiMessageBox* box = NewBox();
  ASSERT_NE(nullptr, box);
  box->SetAutoSize(true);
  box->SetText("A rather long message that needs far more room than the background brush of the box gives it");
  box->Show();
  const vector2 e = box->GetTextLabel()->GetTextExtent() * 1.2f;
  // Guards the case: if the text fit inside the brush, the width check would only retest the brush
  // size.
  ASSERT_GT(e.x, brush.x);
  EXPECT_NEAR(e.x, box->GetRect().Width(), 1e-5f);
  EXPECT_NEAR(e.y > brush.y ? e.y : brush.y, box->GetRect().Height(), 1e-5f);
  EXPECT_NEAR(e.x, box->GetMinSize().x, 1e-5f);

  // A short text gives an extent smaller than the brush, so both sides fall back to the brush
  // size.
  zGuiMessageBox* small = NewBox();
  ASSERT_NE(nullptr, small);
  small->SetAutoSize(true);
  small->SetText("Hi");
  small->Show();
  EXPECT_NEAR(brush.x, small->GetRect().Width(), 1e-5f);
  EXPECT_NEAR(brush.y, small->GetRect().Height(), 1e-5f);
}

TEST_F(GuiMessageBoxTest, OkAndCancelPostTheirEventsAfterTheCloseBegan) {
  zGuiMessageBox* box = NewBox();
  ASSERT_NE(nullptr, box);
  box->SetType(zGuiMessageBox::OkCancel);
  box->Show();
  Idle();
  ClickCentre(box->GetOkButton());
  ASSERT_EQ(1, listener->Count(zGuiEvent::DialogOk, box));
  EXPECT_EQ(0, listener->Count(zGuiEvent::DialogCancel, box));
  // Every DialogOk the listener saw was recorded with its sender already closing, so the box
  // starts its close before it posts the event.
  for (const auto& s : listener->seen) {
    if (s.type == zGuiEvent::DialogOk) {
      EXPECT_TRUE(s.senderClosing);
    }
  }
  EXPECT_TRUE(box->IsClosing());

  zGuiMessageBox* second = NewBox();
  ASSERT_NE(nullptr, second);
  second->SetType(zGuiMessageBox::OkCancel);
  second->Show();
  Idle();
  ClickCentre(second->GetCancelButton());
  EXPECT_EQ(1, listener->Count(zGuiEvent::DialogCancel, second));
  EXPECT_EQ(0, listener->Count(zGuiEvent::DialogOk, second));
  EXPECT_TRUE(second->IsClosing());
  // The closed boxes are released after their fade-out.
  zRef<zGuiWindow> ref(second);
  // Jumping the clock to 5 s puts the fade-out behind; idling around a drawn frame lets the server
  // finish the close and release the box.
  SetTime(5.0);
  Idle();
  RenderFrame();
  Idle();
  EXPECT_FALSE(ref.isvalid());
}

// Each test gets a fresh temporary folder: base/files holds a subfolder and three .txt files, and
// base itself holds two victim files that only a name escaping files/ could reach.
class GuiFileDialogTest : public ToolWindowTest {
 protected:
  void SetUp() override {
    ToolWindowTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    base = ztest::MakeTempDir("filedialog");
    dir = base + "/files";
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/sub"));
    for (const char* f : {"alpha.txt", "beta.txt", "scene.txt"}) ASSERT_TRUE(ztest::WriteFile(dir + "/" + f, "x"));
    // These lie one level above the listed folder, so "../victim" written from it would name them;
    // the escape test checks they still read "keep".
    ASSERT_TRUE(ztest::WriteFile(base + "/victim.txt", "keep"));
    ASSERT_TRUE(ztest::WriteFile(base + "/victim", "keep"));
  }
  // Returns null when the window is not a RecordingFileDialog. Folder and mode are set before
  // Show, which builds the list and, in save mode, the entry and delete button.
  RecordingFileDialog* NewDialog(bool save) {
    auto* d = dynamic_cast<RecordingFileDialog*>(gui->NewWindow("zguitestfiledialog", false));
    EXPECT_NE(nullptr, d);
    if (!d) return nullptr;
    d->SetDirectory(dir.c_str());
    d->SetSaveMode(save);
    return d;
  }
  // Copies every line of the view in order.
  static std::vector<std::string> Lines(zGuiTextView* v) {
    std::vector<std::string> out;
    for (int i = 0; i < v->GetNumLines(); i++) out.push_back(v->GetLine(i));
    return out;
  }
  // Returns the first line equal to `line`, or -1 when none is.
  static int IndexOf(zGuiTextView* v, const std::string& line) {
    for (int i = 0; i < v->GetNumLines(); i++) {
      if (line == v->GetLine(i)) return i;
    }
    return -1;
  }
  vector2 LinePos(zGuiTextView* v, int i) {
    // The line height is known once the view has found its font (at its first drawing).
    if (!(v->GetLineHeight() > 0.0f)) RenderFrame();
    EXPECT_GT(v->GetLineHeight(), 0.0f);
    const rectangle r = v->GetScreenSpaceRect();
    return vector2(r.corner0.x + 0.02f, r.corner0.y + (float(i) + 0.5f) * v->GetLineHeight());
  }
  // The pointer is moved there first, so the click arrives where the pointer already is.
  void ClickLine(zGuiTextView* v, int i) {
    const vector2 p = LinePos(v, i);
    Move(p.x, p.y);
    Click(p.x, p.y);
  }
  // The message box child windows of the root window that are shown and not closing.
  std::vector<zGuiMessageBox*> OpenBoxes() {
    std::vector<zGuiMessageBox*> out;
    // Boxes that are still fading out after their answer are left out, so only questions still
    // waiting count.
    for (zGuiWindow* w : WindowsOf(root, "zguimessagebox")) {
      if (!w->IsClosing()) out.push_back(static_cast<zGuiMessageBox*>(w));
    }
    return out;
  }
  bool Exists(const std::string& p) const { return std::filesystem::exists(p); }
  std::string base;
  std::string dir;
};

TEST_F(GuiFileDialogTest, LoadModeListsTheFilesAndADoubleClickRunsOnOkAndCloses) {
  RecordingFileDialog* d = NewDialog(false);
  ASSERT_NE(nullptr, d);
  EXPECT_FALSE(d->GetSelectFirst());
  d->Show();
  EXPECT_STREQ("NoTitle", d->GetTitle());
  EXPECT_EQ(nullptr, d->GetTextEntry());
  EXPECT_EQ(nullptr, d->GetDeleteButton());
  zGuiDirLister* list = d->GetDirLister();
  ASSERT_NE(nullptr, list);
  std::vector<std::string> lines = Lines(list);
  // Sorted, because the test fixes the set of names, not their order.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ((std::vector<std::string>{"alpha.txt", "beta.txt", "scene.txt"}), lines);
  EXPECT_EQ(-1, list->GetSelectionIndex());
  Idle();
  const int i = IndexOf(list, "beta.txt");
  ASSERT_GE(i, 0);
  SetTime(2.0);
  ClickLine(list, i);
  EXPECT_EQ(i, list->GetSelectionIndex());
  SetTime(2.1);
  ClickLine(list, i);
  EXPECT_EQ(1, listener->Count(zGuiEvent::SelectionDblClicked, list));
  ASSERT_EQ(1u, d->okNames.size());
  EXPECT_EQ("beta.txt", d->okNames[0]);
  EXPECT_TRUE(d->IsClosing());
}

// An empty title is replaced at Show by a text that depends on the mode.
TEST_F(GuiFileDialogTest, AnEmptyTitleBecomesLoadOrSaveFile) {
  RecordingFileDialog* load = NewDialog(false);
  ASSERT_NE(nullptr, load);
  load->SetTitle("");
  load->Show();
  EXPECT_STREQ("Load File", load->GetTitle());
  RecordingFileDialog* save = NewDialog(true);
  ASSERT_NE(nullptr, save);
  save->SetTitle("");
  save->Show();
  EXPECT_STREQ("Save File", save->GetTitle());
}

TEST_F(GuiFileDialogTest, SaveModeAsksBeforeOverwritingAndStaysOpenUntilTheAnswer) {
  RecordingFileDialog* d = NewDialog(true);
  ASSERT_NE(nullptr, d);
  d->SetExtension("txt");
  d->Show();
  ASSERT_NE(nullptr, d->GetTextEntry());
  ASSERT_NE(nullptr, d->GetDeleteButton());
  Idle();
  // An empty entry does nothing.
  ClickCentre(d->GetOkButton());
  EXPECT_TRUE(d->okNames.empty());
  EXPECT_TRUE(OpenBoxes().empty());
  EXPECT_FALSE(d->IsClosing());

  // A new name is accepted at once.
  d->GetTextEntry()->SetText("fresh");
  // The extension is appended to the typed name, so "fresh" gives "fresh.txt", a file that does
  // not exist yet.
  ClickCentre(d->GetOkButton());
  ASSERT_EQ(1u, d->okNames.size());
  EXPECT_EQ("fresh.txt", d->okNames[0]);
  EXPECT_TRUE(d->IsClosing());

  RecordingFileDialog* d2 = NewDialog(true);
  ASSERT_NE(nullptr, d2);
  d2->SetExtension("txt");
  d2->Show();
  Idle();
  // "scene" plus "txt" names the existing scene.txt, so OK opens a modal question instead of
  // closing. Only the question's OK passes the name on.
  d2->GetTextEntry()->SetText("scene");
  ClickCentre(d2->GetOkButton());
  EXPECT_TRUE(d2->okNames.empty());
  EXPECT_FALSE(d2->IsClosing());
  zGuiMessageBox* box = d2->GetOverwriteBox();
  ASSERT_NE(nullptr, box);
  EXPECT_TRUE(box->IsShown());
  EXPECT_TRUE(box->IsModal());
  EXPECT_FALSE(box->HasTitleBar());
  EXPECT_STREQ("Overwrite existing file?", box->GetTextLabel()->GetText());
  ASSERT_NE(nullptr, box->GetCancelButton());
  Idle();
  ClickCentre(box->GetOkButton());
  ASSERT_EQ(1u, d2->okNames.size());
  EXPECT_EQ("scene.txt", d2->okNames[0]);
  EXPECT_TRUE(d2->IsClosing());
}

TEST_F(GuiFileDialogTest, ASelectedLineGoesIntoTheEntryWithoutItsExtensionUnderStripExtension) {
  RecordingFileDialog* d = NewDialog(true);
  ASSERT_NE(nullptr, d);
  d->SetExtension("txt");
  d->SetStripExtension(true);
  d->Show();
  Idle();
  zGuiDirLister* list = d->GetDirLister();
  const int i = IndexOf(list, "alpha");
  ASSERT_GE(i, 0) << "the list shows names without their extension";
  ClickLine(list, i);
  EXPECT_STREQ("alpha", d->GetTextEntry()->GetText());
  // With acceptOk false, the recording dialog's OnOk still records the name but refuses it.
  d->acceptOk = false;
  d->GetTextEntry()->SetText("brandnew");
  ClickCentre(d->GetOkButton());
  ASSERT_EQ(1u, d->okNames.size());
  EXPECT_EQ("brandnew.txt", d->okNames[0]);
  // OnOk said no: the dialog stays open.
  EXPECT_FALSE(d->IsClosing());
}

TEST_F(GuiFileDialogTest, SelectFirstSelectsTheFirstLineAndClearsTheEntry) {
  RecordingFileDialog* d = NewDialog(true);
  ASSERT_NE(nullptr, d);
  d->SetSelectFirst(true);
  d->SetFileName("initial");
  d->Show();
  EXPECT_EQ(0, d->GetDirLister()->GetSelectionIndex());
  EXPECT_STREQ("", d->GetTextEntry()->GetText());
  RecordingFileDialog* d2 = NewDialog(true);
  ASSERT_NE(nullptr, d2);
  d2->SetFileName("initial");
  d2->Show();
  EXPECT_STREQ("initial", d2->GetTextEntry()->GetText());
}

TEST_F(GuiFileDialogTest, DeleteAsksWithTheDefaultTextsAndItsOkRemovesTheFile) {
  RecordingFileDialog* d = NewDialog(true);
  ASSERT_NE(nullptr, d);
  d->Show();
  Idle();
  zGuiDirLister* list = d->GetDirLister();
  ClickLine(list, IndexOf(list, "alpha.txt"));
  EXPECT_STREQ("alpha.txt", d->GetTextEntry()->GetText());
  ClickCentre(d->GetDeleteButton());
  zGuiMessageBox* box = d->GetDeleteBox();
  ASSERT_NE(nullptr, box);
  // The delete question's texts are empty by default, as are text slots 2 to 5 in the defaults
  // table below.
  EXPECT_STREQ("", box->GetTextLabel()->GetText());
  EXPECT_STREQ("", box->GetOkButton()->GetText());
  EXPECT_STREQ("", box->GetCancelButton()->GetText());
  EXPECT_STREQ("bg300x150", box->GetDefaultBrush());
  EXPECT_TRUE(box->IsModal());
  EXPECT_TRUE(Exists(dir + "/alpha.txt"));
  Idle();
  ClickCentre(box->GetOkButton());
  // OK in the question deletes the file and refreshes the list to the two names left. Deleting
  // neither counts as the dialog's OK nor closes it.
  EXPECT_FALSE(Exists(dir + "/alpha.txt"));
  EXPECT_EQ(-1, IndexOf(list, "alpha.txt"));
  EXPECT_EQ(2, list->GetNumLines());
  EXPECT_TRUE(d->okNames.empty());
  EXPECT_FALSE(d->IsClosing());

  // Cancel in the question keeps the file.
  ClickLine(list, IndexOf(list, "beta.txt"));
  ClickCentre(d->GetDeleteButton());
  zGuiMessageBox* box2 = d->GetDeleteBox();
  ASSERT_NE(nullptr, box2);
  EXPECT_TRUE(box2->IsShown());
  Idle();
  ClickCentre(box2->GetCancelButton());
  EXPECT_TRUE(Exists(dir + "/beta.txt"));
}

TEST_F(GuiFileDialogTest, NamesThatLeaveTheFolderAreNeitherCheckedNorTouched) {
  // An initial name with a parent step.
  RecordingFileDialog* d = NewDialog(true);
  ASSERT_NE(nullptr, d);
  d->SetExtension("txt");
  d->SetFileName("../victim");
  d->Show();
  Idle();
  // A starting name with a parent step is dropped at Show instead of being put in the entry.
  EXPECT_STREQ("", d->GetTextEntry()->GetText());
  // Typed into the entry instead: still refused, for OK and for delete.
  for (const char* typed : {"../victim", "..\\victim", "c:victim", "sub/../../victim"}) {
    d->GetTextEntry()->SetText(typed);
    ClickCentre(d->GetOkButton());
    ClickCentre(d->GetDeleteButton());
  }
  EXPECT_TRUE(OpenBoxes().empty());
  EXPECT_TRUE(d->okNames.empty());
  EXPECT_FALSE(d->IsClosing());

  // An extension that climbs out.
  RecordingFileDialog* d2 = NewDialog(true);
  ASSERT_NE(nullptr, d2);
  // "scene" plus this extension gives "scene.txt/../../victim", which from files/ resolves to
  // base/victim. The checks below show that neither victim file was written or removed.
  d2->SetExtension("txt/../../victim");
  d2->Show();
  Idle();
  d2->GetTextEntry()->SetText("scene");
  ClickCentre(d2->GetOkButton());
  ClickCentre(d2->GetDeleteButton());
  EXPECT_TRUE(OpenBoxes().empty());
  EXPECT_EQ(nullptr, d2->GetDeleteBox());
  EXPECT_TRUE(d2->okNames.empty());
  EXPECT_EQ("keep", ztest::ReadFile(base + "/victim.txt"));
  EXPECT_EQ("keep", ztest::ReadFile(base + "/victim"));

  // Empty, "." and "..", either separator and a drive colon are refused. Dots are allowed inside
  // or at the start of a longer name.
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "c:x"}) EXPECT_FALSE(zGuiFileDialog::IsPlainName(bad)) << bad;
  for (const char* good : {"a", "a.txt", "..a", "a..b"}) EXPECT_TRUE(zGuiFileDialog::IsPlainName(good)) << good;
}

// There are NumTextIds slots, with defaults as listed. Slot 0 is the OK button's text, which
// SetText(0) before Show replaces.
TEST_F(GuiFileDialogTest, TextsAreIndexedZeroToEight) {
  RecordingFileDialog* d = NewDialog(false);
  ASSERT_NE(nullptr, d);
  const char* defaults[] = {"Ok", "Cancel", "", "", "", "", "Overwrite existing file?", "Ok", "Cancel"};
  for (int i = 0; i < zGuiFileDialog::NumTextIds; i++) EXPECT_STREQ(defaults[i], d->GetText(i)) << i;
  d->SetText(0, "Load");
  d->Show();
  EXPECT_STREQ("Load", d->GetOkButton()->GetText());
}

// An index outside 0 to NumTextIds-1 aborts through the range check, in both SetText and GetText.
// The pattern escapes the parentheses of the assertion text.
TEST_F(GuiFileDialogTest, ATextIndexOutsideTheTextsIsFatal) {
  RecordingFileDialog* d = NewDialog(false);
  ASSERT_NE(nullptr, d);
  EXPECT_DEATH(d->SetText(9, "x"), "\\(id >= 0\\) && \\(id < NumTextIds\\)");
  EXPECT_DEATH(d->GetText(-1), "\\(id >= 0\\) && \\(id < NumTextIds\\)");
}

}  // namespace
}  // namespace guitest
