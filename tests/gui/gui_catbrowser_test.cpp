// The category browser over a folder written by the test: categories on the
// left, the first category's files on the right, clicks on either pane, the
// selected path, an empty category, the listers' release on hiding.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "gui/zguicategorybrowser.h"
#include "gui_fixture.h"

namespace guitest {
namespace {

// Each test gets a fresh temporary folder holding three category folders (chars with two files,
// props with three, empty with none) and one loose file, readme.txt. The category pane is expected
// to show only chars, empty and props, so the loose file must stay out of it.
class GuiCatBrowserTest : public GuiWindowTest {
 protected:
  // Set-up stops early if the base fixture failed. Every directory and file creation is asserted,
  // so a test never runs against a partial tree.
  void SetUp() override {
    GuiWindowTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    AddListener();
    dir = ztest::MakeTempDir("catbrowser");
    for (const char* d : {"chars", "props", "empty"}) ASSERT_TRUE(std::filesystem::create_directory(dir + "/" + d));
    for (const char* f : {"chars/hero.n2", "chars/villain.n2", "props/crate.n2", "props/barrel.n2", "props/lamp.n2",
                          "readme.txt"}) {
      ASSERT_TRUE(ztest::WriteFile(dir + "/" + f, "x"));
    }
  }
  // Hiding the browser releases its panes and showing it creates them, so the directory and
  // rectangle are set while it is hidden and Show comes last.
  zGuiCategoryBrowser* NewBrowser() {
    auto* b = static_cast<zGuiCategoryBrowser*>(NewChild(window, "zguicategorybrowser", "Browser"));
    b->Hide();
    b->SetDirectory(dir.c_str());
    b->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(1.0f, 0.8f)));
    b->Show();
    return b;
  }
  // Returns a sorted copy of a view's lines, so comparisons do not depend on the order in which
  // the lister read the folder.
  static std::vector<std::string> Lines(zGuiTextView* v) {
    std::vector<std::string> out;
    for (int i = 0; i < v->GetNumLines(); i++) out.push_back(v->GetLine(i));
    std::sort(out.begin(), out.end());
    return out;
  }
  // Searches in display order, unlike Lines, so the index is usable by ClickLine. It returns -1
  // when the line is absent, which callers check with ASSERT_GE before clicking.
  static int IndexOf(zGuiTextView* v, const std::string& line) {
    for (int i = 0; i < v->GetNumLines(); i++) {
      if (line == v->GetLine(i)) return i;
    }
    return -1;
  }
  // Clicks line `i` of a text view.
  void ClickLine(zGuiTextView* v, int i) {
    const rectangle r = v->GetScreenSpaceRect();
    const vector2 p(r.corner0.x + 0.02f, r.corner0.y + (float(i) + 0.5f) * v->GetLineHeight());
    Move(p.x, p.y);
    Press(0, p.x, p.y);
    Release(0, p.x, p.y);
  }
  // Builds the expected file list straight from disk and sorts it to match Lines. It takes every
  // entry in the folder, so a category must hold only files for the comparison to hold.
  std::vector<std::string> Files(const char* category) const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir + "/" + category)) {
      out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // Root of the temporary tree; it is set in SetUp and used both to build the browser and to
  // compute expected paths.
  std::string dir;
};

TEST_F(GuiCatBrowserTest, CategoriesOnTheLeftAndTheFirstCategorysFilesOnTheRight) {
  zGuiCategoryBrowser* b = NewBrowser();
  zGuiDirLister* cat = b->GetCatLister();
  zGuiDirLister* files = b->GetFileLister();
  ASSERT_NE(nullptr, cat);
  ASSERT_NE(nullptr, files);
  EXPECT_STREQ("CatLister", cat->GetName());
  EXPECT_STREQ("FileLister", files->GetName());
  EXPECT_EQ(std::vector<std::string>({"chars", "empty", "props"}), Lines(cat));
  ASSERT_EQ(0, cat->GetSelectionIndex());
  // GetLine(0) is the first category in the lister's own order, so the expected files and
  // directory are derived from it rather than written out.
  EXPECT_EQ(Files(cat->GetLine(0)), Lines(files));
  EXPECT_EQ(dir + "/" + cat->GetLine(0), files->GetDirectory());
  // The file pane, shown before its category was known, read no placeholder folder.
  EXPECT_FALSE(log.Has("not defined")) << log.text;
  // The panes split the browser at 0.295 and 0.305 of its width.
  EXPECT_NEAR(0.295f, cat->GetScreenSpaceRect().corner1.x, 1e-5f);
  EXPECT_NEAR(0.305f, files->GetScreenSpaceRect().corner0.x, 1e-5f);
  // The bottom edge 0.8 is the one NewBrowser gave the browser, so the file pane fills the
  // browser's full height.
  EXPECT_NEAR(0.8f, files->GetScreenSpaceRect().corner1.y, 1e-5f);
  EXPECT_STREQ("list_background", files->GetDefaultBrush());
  EXPECT_STREQ("list_selection", cat->GetHighlightBrush());
}

TEST_F(GuiCatBrowserTest, ClickingACategoryListsItsFilesNextFrameAndAFileClickPostsOneSelectionChanged) {
  zGuiCategoryBrowser* b = NewBrowser();
  zGuiDirLister* cat = b->GetCatLister();
  zGuiDirLister* files = b->GetFileLister();
  const int props = IndexOf(cat, "props");
  ASSERT_GE(props, 0);
  // Events posted while the browser was built and shown are dropped, so the counts below cover
  // only the clicks.
  listener->events.clear();
  listener->senders.clear();
  ClickLine(cat, props);
  // The file pane is refilled only at the next frame, so Idle must run before it is read.
  Idle();
  EXPECT_EQ(std::vector<std::string>({"barrel.n2", "crate.n2", "lamp.n2"}), Lines(files));
  // A category click is reported by the category lister alone; the browser posts nothing until a
  // file is chosen.
  EXPECT_EQ(0, listener->CountEvents(zGuiEvent::SelectionChanged, b));
  EXPECT_EQ(1, listener->CountEvents(zGuiEvent::SelectionChanged, cat));

  const int lamp = IndexOf(files, "lamp.n2");
  ASSERT_GE(lamp, 0);
  ClickLine(files, lamp);
  EXPECT_EQ(1, listener->CountEvents(zGuiEvent::SelectionChanged, b));
  // The selected path joins the browser's directory, the category and the file name.
  EXPECT_EQ(dir + "/props/lamp.n2", std::string(b->GetSelectedPath().Get()));
  // A double click on the selected file is passed on too.
  SetTime(2.0);
  ClickLine(files, lamp);
  SetTime(2.1);
  // This second click comes 0.1 s after the first, and the browser passes exactly one
  // SelectionDblClicked on as its own event.
  ClickLine(files, lamp);
  EXPECT_EQ(1, listener->CountEvents(zGuiEvent::SelectionDblClicked, b));
}

TEST_F(GuiCatBrowserTest, AnEmptyCategoryAndAHiddenBrowserHaveNoSelectedPath) {
  zGuiCategoryBrowser* b = NewBrowser();
  const int empty = IndexOf(b->GetCatLister(), "empty");
  ASSERT_GE(empty, 0);
  ClickLine(b->GetCatLister(), empty);
  Idle();
  EXPECT_EQ(0, b->GetFileLister()->GetNumLines());
  // With no file to choose, the selected path is the empty string, not the category folder.
  EXPECT_STREQ("", b->GetSelectedPath().Get());
  // A zRef observes the lister, so its destruction on hiding can be checked; a raw pointer could
  // not show that.
  zRef<zGuiDirLister> cat(b->GetCatLister());
  // The listener count is taken before hiding, so the release of the panes shows up as a smaller
  // count.
  const int listeners = gui->GetNumEventListeners();
  b->Hide();
  Idle();
  EXPECT_FALSE(cat.isvalid());
  EXPECT_EQ(nullptr, b->GetFileLister());
  EXPECT_STREQ("", b->GetSelectedPath().Get());
  EXPECT_LT(gui->GetNumEventListeners(), listeners);
  // Shown again, it starts from the first category.
  b->Show();
  // The selection starts from index 0 again, not from the empty category chosen before hiding.
  EXPECT_EQ(0, b->GetCatLister()->GetSelectionIndex());
  EXPECT_EQ(Files(b->GetCatLister()->GetLine(0)), Lines(b->GetFileLister()));
}

TEST_F(GuiCatBrowserTest, AMissingCategoryDirectoryGivesEmptyPanes) {
  auto* b = static_cast<zGuiCategoryBrowser*>(NewChild(window, "zguicategorybrowser", "Browser"));
  // The directory is again changed only while the browser is hidden, as in NewBrowser.
  b->Hide();
  b->SetDirectory((dir + "/missing").c_str());
  b->Show();
  EXPECT_EQ(0, b->GetCatLister()->GetNumLines());
  EXPECT_EQ(0, b->GetFileLister()->GetNumLines());
  EXPECT_STREQ("", b->GetSelectedPath().Get());
  // So does a path through an assign nobody set (it mangles to nothing).
  b->Hide();
  b->SetDirectory("nosuchassign:export/gfxlib");
  b->Show();
  EXPECT_EQ(0, b->GetCatLister()->GetNumLines());
  EXPECT_STREQ("xxx:", b->GetFileLister()->GetDirectory());
  EXPECT_EQ(0, b->GetFileLister()->GetNumLines());
}

}  // namespace
}  // namespace guitest
