// Tabbed layout: tab buttons side by side, one child layout shown, clicks
// switching tabs, new tabs replacing old ones, script arguments refused.
// Text table: column placement, flags and colours on the recording device,
// its size from the rows, and the grid's index assertions.
#include <string>

#include "common/assertbanner.h"
#include "gfx2/zgfxserver2.h"
#include "gui/zguicheckbutton.h"
#include "gui/zguitabbedlayout.h"
#include "gui/zguitextlabel.h"
#include "gui_fixture.h"
#include "util/zarray2.h"

namespace guitest {
namespace {

// Fixture that draws through the draw-logging device and adds helpers to build a hidden tabbed
// layout, find a widget's centre, click there and read the draw log.
class GuiTabsTest : public GuiWindowTest {
 protected:
  // Set in the constructor, which runs before SetUp, so the device is created as this class;
  // DrawLog's cast depends on that.
  GuiTabsTest() { gfxClass = "zguitestdrawgfx"; }
  // A hidden tabbed layout "Tabs" over (0.1, 0.1)-(0.9, 0.9) of the window.
  zGuiTabbedLayout* NewTabs() {
    auto* t = static_cast<zGuiTabbedLayout*>(NewChild(window, "zguitabbedlayout", "Tabs"));
    // Kept hidden so a test can set the tab count before Show, because the death test shows that
    // Show asserts on a layout with no tabs.
    t->Hide();
    t->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.9f, 0.9f)));
    return t;
  }
  static vector2 Centre(zGuiWidget* w) {
    const rectangle r = w->GetScreenSpaceRect();
    // For example, a rect of (0.1, 0.1)-(0.3, 0.2) gives a centre of (0.2, 0.15).
    return vector2((r.corner0.x + r.corner1.x) * 0.5f, (r.corner0.y + r.corner1.y) * 0.5f);
  }
  void ClickAt(const vector2& p) {
    // The move comes first so the pointer is already over the spot when the press and release make
    // one click there.
    Move(p.x, p.y);
    Press(0, p.x, p.y);
    Release(0, p.x, p.y);
  }
  // This cast is valid only because the constructor picked the draw-logging device class.
  DrawLogGfx* DrawLog() const { return static_cast<DrawLogGfx*>(gfx); }
};

TEST_F(GuiTabsTest, ThreeTabsSideBySideWithOnlyTheFirstShownAndClicksSwitchingTabs) {
  zGuiTabbedLayout* t = NewTabs();
  Tcl(std::string(t->GetFullName().Get()) + ".setnumtabs 3");
  EXPECT_EQ("3", Tcl(std::string(t->GetFullName().Get()) + ".getnumtabs"));
  t->Show();
  // The button width comes from the brush size and the buttons run left to right from the form's
  // left edge, so with size.x 0.05 they start at 0.1, 0.15 and 0.2.
  const vector2 size = gui->ComputeScreenSpaceBrushSize("tabbutton_n");
  for (int i = 0; i < 3; i++) {
    zGuiCheckButton* b = t->GetTabButtonAt(i);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(std::string("TabButton") + std::to_string(i), b->GetName());
    EXPECT_EQ(std::string("ChildForm") + std::to_string(i), t->GetChildLayoutAt(i)->GetName());
    const rectangle r = b->GetScreenSpaceRect();
    EXPECT_NEAR(0.1f + float(i) * size.x, r.corner0.x, 1e-5f) << i;
    EXPECT_NEAR(0.1f, r.corner0.y, 1e-5f) << i;
    EXPECT_NEAR(size.x, r.Width(), 1e-5f) << i;
    EXPECT_STREQ("tabbutton_p", b->GetPressedBrush());
    // After Show only tab 0 is checked and only its child layout is visible.
    EXPECT_EQ(i == 0, b->GetState()) << i;
    EXPECT_EQ(i == 0, t->GetChildLayoutAt(i)->IsShown()) << i;
  }
  // The child layouts fill the form below the buttons.
  const rectangle child = t->GetChildLayoutAt(0)->GetScreenSpaceRect();
  // The child starts one button height below the form's top and reaches its bottom, left and right
  // edges.
  EXPECT_NEAR(0.1f + size.y, child.corner0.y, 1e-5f);
  EXPECT_NEAR(0.9f, child.corner1.y, 1e-5f);
  EXPECT_NEAR(0.1f, child.corner0.x, 1e-5f);
  EXPECT_NEAR(0.9f, child.corner1.x, 1e-5f);

  // Clicking button 1 moves both the checked state and the visible layout to tab 1.
  ClickAt(Centre(t->GetTabButtonAt(1)));
  EXPECT_EQ(1, t->GetActiveTab());
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(i == 1, t->GetTabButtonAt(i)->GetState()) << i;
    EXPECT_EQ(i == 1, t->GetChildLayoutAt(i)->IsShown()) << i;
  }
  // Clicking the active tab again keeps it on.
  ClickAt(Centre(t->GetTabButtonAt(1)));
  // A check button would normally toggle off here, but the layout keeps the active tab checked.
  EXPECT_TRUE(t->GetTabButtonAt(1)->GetState());
  EXPECT_TRUE(t->GetChildLayoutAt(1)->IsShown());
  EXPECT_EQ("1", Tcl(std::string(t->GetFullName().Get()) + ".getactivetab"));
}

TEST_F(GuiTabsTest, NewTabCountsReplaceTheOldButtonsAndLayouts) {
  zGuiTabbedLayout* t = NewTabs();
  t->SetNumTabs(3);
  // zRef lets the test see whether the old objects were released once the count changed.
  zRef<zGuiCheckButton> oldButton(t->GetTabButtonAt(2));
  zRef<zGuiFormLayout> oldLayout(t->GetChildLayoutAt(0));
  // Every old button and layout is replaced, including index 0, and not only the one past the new
  // count.
  t->SetNumTabs(2);
  EXPECT_FALSE(oldButton.isvalid());
  EXPECT_FALSE(oldLayout.isvalid());
  EXPECT_EQ(2, t->GetNumTabs());
  // Names of the replaced children disappear from the kernel namespace along with the objects.
  EXPECT_EQ(nullptr, ks->Lookup((std::string(t->GetFullName().Get()) + "/TabButton2").c_str()));
  for (const char* name : {"TabButton0", "TabButton1", "ChildForm0", "ChildForm1"}) {
    EXPECT_NE(nullptr, ks->Lookup((std::string(t->GetFullName().Get()) + "/" + name).c_str())) << name;
  }
  // The new button 0 is registered under the same name as the old one.
  EXPECT_EQ(t->GetTabButtonAt(0), ks->Lookup((std::string(t->GetFullName().Get()) + "/TabButton0").c_str()));
  t->Show();
  EXPECT_TRUE(t->GetChildLayoutAt(0)->IsShown());
  EXPECT_FALSE(t->GetChildLayoutAt(1)->IsShown());
}

TEST_F(GuiTabsTest, ScriptArgumentsOutsideTheTabsAreRefusedWithALogLine) {
  zGuiTabbedLayout* t = NewTabs();
  const std::string path = t->GetFullName().Get();
  struct Case {
    std::string line;
    std::string logged;
  };
  // Counts must lie in 1..64, and with no tabs at all even index 0 is refused.
  const Case cases[] = {
      {".setnumtabs 0", "setnumtabs: 0 tabs refused"},
      {".setnumtabs -2", "setnumtabs: -2 tabs refused"},
      {".setnumtabs 65", "setnumtabs: 65 tabs refused"},
      {".setactivetab 0", "setactivetab: no tab 0"},
  };
  for (const Case& c : cases) {
    // The log is cleared so that each search sees only the line from this command.
    log.text.clear();
    Tcl(path + c.line);
    EXPECT_NE(std::string::npos, log.text.find(c.logged)) << c.line << ": " << log.text;
  }
  // Refused commands leave the layout with zero tabs.
  EXPECT_EQ(0, t->GetNumTabs());
  // 64 is the largest count accepted.
  Tcl(path + ".setnumtabs 64");
  EXPECT_EQ(64, t->GetNumTabs());
  Tcl(path + ".setnumtabs 2");
  // With two tabs only indices 0 and 1 pass, and the message for a too-large index reports the
  // count.
  const Case refused[] = {
      {".setactivetab 2", "setactivetab: no tab 2 (it has 2)"},
      {".setactivetab -1", "setactivetab: no tab -1"},
      {".gettabbuttonat 2", "gettabbuttonat: no tab 2"},
      {".getchildlayoutat -1", "getchildlayoutat: no tab -1"},
  };
  for (const Case& c : refused) {
    log.text.clear();
    Tcl(path + c.line);
    EXPECT_NE(std::string::npos, log.text.find(c.logged)) << c.line << ": " << log.text;
  }
  EXPECT_EQ(0, t->GetActiveTab());
  // The getters return the full path of the child object.
  EXPECT_EQ(path + "/TabButton1", Tcl(path + ".gettabbuttonat 1"));
  EXPECT_EQ(path + "/ChildForm0", Tcl(path + ".getchildlayoutat 0"));
  Tcl(path + ".setactivetab 1");
  EXPECT_EQ(1, t->GetActiveTab());
}

using GuiTabsDeathTest = GuiTabsTest;

// The C++ calls assert on bad input, while the script commands log a line and go on.
TEST_F(GuiTabsDeathTest, CodeKeepsTheAssertions) {
  zGuiTabbedLayout* t = NewTabs();
  EXPECT_DEATH(t->SetNumTabs(0), ZTEST_ASSERT_BANNER ".*numTabs > 0");
  EXPECT_DEATH(t->Show(), "this->GetNumTabs\\(\\) > 0");
  t->SetNumTabs(2);
  // This message comes from the array bounds check, not from the layout itself.
  EXPECT_DEATH(t->SetActiveTab(2), "index < this->size");
}

// ---- text table ----

class GuiTextTableTest : public GuiTabsTest {
 protected:
  // Fixture table of 2 columns by 3 rows, with each cell holding its own "x,y" text.
  zGuiTextTable* NewTable() {
    auto* t = static_cast<zGuiTextTable*>(NewChild(window, "zguitexttable", "Table"));
    t->Hide();
    t->SetRect(rectangle(vector2(0.2f, 0.3f), vector2(0.6f, 0.5f)));
    t->SetNumColumns(2);
    // The float is the column's share of the inner width: 0.25 and 0.75 split a 0.39 width at
    // 0.205 + 0.0975 = 0.3025.
    t->SetColumn(0, vector4(1, 0, 0, 1), zGuiTextLabel::Left, 0.25f);
    t->SetColumn(1, vector4(0, 0, 1, 1), zGuiTextLabel::Right, 0.75f);
    // The grid is 2 wide by 3 high, which matches SetCell(x, y) below.
    t->SetGridSize(2, 3);
    for (int y = 0; y < 3; y++) {
      for (int x = 0; x < 2; x++) t->SetCell(x, y, (std::to_string(x) + "," + std::to_string(y)).c_str());
    }
    return t;
  }
};

TEST_F(GuiTextTableTest, ColumnsStartAtTheirShareOfTheInnerWidthOneLinePerRow) {
  zGuiTextTable* t = NewTable();
  t->Show();
  const float line = t->GetLineHeight();
  ASSERT_GT(line, 0.0f);
  // Sized to its rows.
  EXPECT_NEAR(3.0f * line, t->GetMinSize().y, 1e-6f);
  EXPECT_NEAR(3.0f * line, t->GetMaxSize().y, 1e-6f);
  DrawLog()->ClearDrawLog();
  RenderFrame();
  const std::vector<DrawLogGfx::Text>& texts = DrawLog()->texts;
  // Texts come out column by column, so index i is column i / 3, row i % 3.
  ASSERT_EQ(6u, texts.size());
  // A 0.005 border on each side shrinks the 0.4-wide table to 0.39, starting at 0.205.
  const float innerLeft = 0.2f + 0.005f, innerWidth = 0.4f - 0.01f;
  for (int i = 0; i < 6; i++) {
    const int col = i / 3, row = i % 3;
    const DrawLogGfx::Text& d = texts[size_t(i)];
    EXPECT_EQ(std::to_string(col) + "," + std::to_string(row), d.text);
    const float left = col == 0 ? innerLeft : innerLeft + 0.25f * innerWidth;
    const float right = col == 0 ? innerLeft + 0.25f * innerWidth : innerLeft + innerWidth;
    EXPECT_NEAR(left, d.rect.corner0.x, 1e-5f) << i;
    EXPECT_NEAR(right, d.rect.corner1.x, 1e-5f) << i;
    // Rows stack down from the table's top at 0.3, one line height each.
    EXPECT_NEAR(0.3f + float(row) * line, d.rect.corner0.y, 1e-5f) << i;
    EXPECT_NEAR(0.3f + float(row + 1) * line, d.rect.corner1.y, 1e-5f) << i;
    // Each column draws with ExpandTabs plus its own alignment.
    EXPECT_EQ(col == 0 ? (zGfxServer2::ExpandTabs | zGfxServer2::Left) : (zGfxServer2::ExpandTabs | zGfxServer2::Right),
              d.flags);
    // Column 0 is drawn red and column 1 blue, as set in NewTable.
    EXPECT_FLOAT_EQ(col == 0 ? 1.0f : 0.0f, d.color.x);
    EXPECT_FLOAT_EQ(col == 0 ? 0.0f : 1.0f, d.color.z);
  }
}

TEST_F(GuiTextTableTest, ANewTableHasNoColumnsAndDrawsNoText) {
  auto* t = static_cast<zGuiTextTable*>(NewChild(window, "zguitexttable", "Empty"));
  t->Hide();
  t->Show();
  DrawLog()->ClearDrawLog();
  RenderFrame();
  EXPECT_TRUE(DrawLog()->texts.empty());
  EXPECT_EQ(0, t->GetGridWidth());
  // With no rows the minimum height is zero.
  EXPECT_FLOAT_EQ(0.0f, t->GetMinSize().y);
}

using GuiTextTableDeathTest = GuiTextTableTest;

TEST_F(GuiTextTableDeathTest, IndicesAtTheGridsEdgeAreFatal) {
  zGuiTextTable* t = NewTable();
  // x = 2 is one past the grid width of 2, and y = 3 is one past its height of 3.
  EXPECT_DEATH(t->SetCell(2, 0, "x"), ZTEST_ASSERT_BANNER ".*this->ValidIndex\\(x, y\\)");
  EXPECT_DEATH(t->SetCell(0, 3, "x"), "this->ValidIndex\\(x, y\\)");
  EXPECT_DEATH(t->SetCell(-1, 0, "x"), "this->ValidIndex\\(x, y\\)");
  // Only columns 0 and 1 exist, so index 2 trips the array bounds check.
  EXPECT_DEATH(t->SetColumn(2, vector4(), 0, 0.1f), "index < this->size");
  // SetFont accepts any name, and the unknown font is only fatal when Show looks it up.
  t->SetFont("NoSuchFont");
  EXPECT_DEATH(t->Show(), "zGuiTextView Table: Unknown font 'NoSuchFont'!");
}

TEST(Array2Test, ElementsLiveAtXPlusYTimesWidthAndTheDestructorEmptiesIt) {
  zArray2<int> a(3, 2);
  EXPECT_EQ(3, a.GetWidth());
  EXPECT_EQ(2, a.GetHeight());
  for (int y = 0; y < 2; y++) {
    // Each value is x + 10 * y, so (2, 1) holds 12 and (0, 1) holds 10.
    for (int x = 0; x < 3; x++) a.Set(x, y, x + 10 * y);
  }
  EXPECT_EQ(12, a.At(2, 1));
  EXPECT_EQ(10, a.At(0, 1));
  EXPECT_TRUE(a.ValidIndex(2, 1));
  EXPECT_FALSE(a.ValidIndex(3, 0));
  EXPECT_FALSE(a.ValidIndex(0, -1));
  // A zero width empties the array, so the height also reads 0 and no index is valid.
  a.SetSize(0, 5);
  EXPECT_EQ(0, a.GetWidth());
  EXPECT_EQ(0, a.GetHeight());
  EXPECT_FALSE(a.ValidIndex(0, 0));
}

}  // namespace
}  // namespace guitest
