// The form layout's attachment rules as one table of cases.
#include <functional>

#include "gui/zguiformlayout.h"
#include "gui_fixture.h"

namespace guitest {
namespace {

using Edge = zGuiFormLayout::Edge;

// One rule of a case: the child index, the kind, the edge, the other child (kind 1) and the offset.
struct Rule {
  // Index into the case's children, and so into `kids`, of the widget the rule moves.
  int child;
  // 0 calls AttachForm, 1 calls AttachWidget and 2 calls AttachPos; any other value adds no rule.
  int kind;
  int edge;
  // Index of the reference child, read only when kind is 1; the -1 in the other kinds is never
  // used as an index.
  int other;
  // For kind 2 a fraction of the form: in "relative positions" a form of 0.5 by 0.4 with Left 0.2,
  // Right 0.8, Top 0.5 and Bottom 0.75 gives 0.1, 0.4, 0.2 and 0.3.
  float offset;
};

struct ChildSetup {
  rectangle rect;
  vector2 minSize;
  vector2 maxSize;
};

struct Case {
  const char* name;
  rectangle form;
  std::vector<ChildSetup> children;
  std::vector<Rule> rules;
  // When false, the layout is hidden before its rect is set, and the children are expected to keep
  // their starting rects.
  bool shown;
  // One rect per child, in the children's order; indexed by the child loop, so it needs at least
  // as many entries as `children`.
  std::vector<rectangle> expected;
};

// Minimum and maximum sizes that never bind for the forms used here, which are at most 0.6 by 0.4.
const vector2 kNoMin(0.0f, 0.0f);
const vector2 kNoMax(1.0f, 1.0f);
// Starting rect for most children: a 0.1 square at the origin.
const rectangle kUnit(vector2(0.0f, 0.0f), vector2(0.1f, 0.1f));

// Left, top, right, bottom become corner0 and corner1.
rectangle R(float l, float t, float r, float b) { return rectangle(vector2(l, t), vector2(r, b)); }

class GuiLayoutTest : public GuiTest {};

TEST_F(GuiLayoutTest, AttachmentRules) {
  // Traced cases: for a minimum width, 0.5 - 0.3 - 0.3 would leave -0.1, so the 0.2 minimum yields
  // 0–0.2. For a maximum height, Top 0.1 and Bottom 0 would give 0.3, so a 0.05 maximum keeps the
  // bottom at 0.4 and the top at 0.35. For the centre, 0.5 × 0.6 = 0.3 ± 0.05. For the neighbours,
  // 0.2 - 0.02 = 0.18 and 0.3 + 0.02 = 0.32. For other children, child 1's top is child 0's bottom
  // (0.4 - 0.3 = 0.1) plus 0.01, although its rule comes first.
  const std::vector<Case> cases = {
      {"form edges",
       R(0, 0, 0.5f, 0.4f),
       {{kUnit, kNoMin, kNoMax}},
       {{0, 0, Edge::Left, -1, 0.01f}, {0, 0, Edge::Right, -1, 0.01f}, {0, 0, Edge::Top, -1, 0.01f},
        {0, 0, Edge::Bottom, -1, 0.01f}},
       true,
       {R(0.01f, 0.01f, 0.49f, 0.39f)}},
      {"minimum width gives way on the opposite edge",
       R(0, 0, 0.5f, 0.4f),
       {{R(0, 0, 0.1f, 0.1f), vector2(0.2f, 0.0f), kNoMax}},
       {{0, 0, Edge::Left, -1, 0.3f}, {0, 0, Edge::Right, -1, 0.3f}},
       true,
       {R(0.0f, 0, 0.2f, 0.1f)}},
      {"maximum height",
       R(0, 0, 0.5f, 0.4f),
       {{kUnit, kNoMin, vector2(1.0f, 0.05f)}},
       {{0, 0, Edge::Top, -1, 0.1f}, {0, 0, Edge::Bottom, -1, 0.0f}},
       true,
       {R(0, 0.35f, 0.1f, 0.4f)}},
      {"centre position",
       R(0, 0, 0.6f, 0.4f),
       {{kUnit, kNoMin, kNoMax}},
       {{0, 2, Edge::HCenter, -1, 0.5f}},
       true,
       {R(0.25f, 0, 0.35f, 0.1f)}},
      {"centre again after a later resize, with a minimum",
       R(0, 0, 0.6f, 0.4f),
       {{kUnit, vector2(0.2f, 0.0f), kNoMax}},
       {{0, 2, Edge::HCenter, -1, 0.5f}, {0, 0, Edge::Top, -1, 0.05f}},
       true,
       {R(0.2f, 0.05f, 0.4f, 0.1f)}},
      {"relative positions",
       R(0, 0, 0.5f, 0.4f),
       {{kUnit, kNoMin, kNoMax}},
       {{0, 2, Edge::Left, -1, 0.2f}, {0, 2, Edge::Right, -1, 0.8f}, {0, 2, Edge::Top, -1, 0.5f},
        {0, 2, Edge::Bottom, -1, 0.75f}},
       true,
       {R(0.1f, 0.2f, 0.4f, 0.3f)}},
      {"other children, whatever the order the rules were added in",
       R(0, 0, 0.5f, 0.4f),
       {{kUnit, kNoMin, kNoMax}, {kUnit, kNoMin, kNoMax}},
       {{1, 1, Edge::Top, 0, 0.01f}, {1, 0, Edge::Bottom, -1, 0.01f}, {0, 0, Edge::Top, -1, 0.0f},
        {0, 0, Edge::Bottom, -1, 0.3f}},
       true,
       {R(0, 0, 0.1f, 0.1f), R(0, 0.11f, 0.1f, 0.39f)}},
      {"left of and right of another child",
       R(0, 0, 0.6f, 0.4f),
       {{R(0.2f, 0, 0.3f, 0.1f), kNoMin, kNoMax}, {kUnit, kNoMin, kNoMax}, {kUnit, kNoMin, kNoMax}},
       {{1, 1, Edge::Right, 0, 0.02f}, {1, 0, Edge::Left, -1, 0.0f}, {2, 1, Edge::Left, 0, 0.02f},
        {2, 0, Edge::Right, -1, 0.0f}},
       true,
       {R(0.2f, 0, 0.3f, 0.1f), R(0, 0, 0.18f, 0.1f), R(0.32f, 0, 0.6f, 0.1f)}},
      {"a hidden layout does not solve",
       R(0, 0, 0.5f, 0.4f),
       {{kUnit, kNoMin, kNoMax}},
       {{0, 0, Edge::Right, -1, 0.01f}},
       false,
       {kUnit}},
  };

  zRoot* top = ks->Lookup("/gui");
  int n = 0;
  for (const Case& c : cases) {
    zString name;
    name.Format("layout%d", n++);
    // Each case gets its own layout, named layout0, layout1 and so on under /gui, so the names
    // never clash.
    zGuiFormLayout* layout = static_cast<zGuiFormLayout*>(NewChild(top, "zguiformlayout", name.Get()));
    std::vector<zGuiWidget*> kids;
    for (size_t i = 0; i < c.children.size(); i++) {
      zString kidName;
      kidName.Format("c%d", int(i));
      zGuiWidget* k = static_cast<zGuiWidget*>(NewChild(layout, "zguiwidget", kidName.Get()));
      k->SetRect(c.children[i].rect);
      k->SetMinSize(c.children[i].minSize);
      k->SetMaxSize(c.children[i].maxSize);
      kids.push_back(k);
    }
    for (const Rule& r : c.rules) {
      // Each rule is added in table order, so the "order" case really adds child 1's rule before
      // child 0's.
      if (r.kind == 0) layout->AttachForm(kids[size_t(r.child)], r.edge, r.offset);
      if (r.kind == 1) layout->AttachWidget(kids[size_t(r.child)], r.edge, kids[size_t(r.other)], r.offset);
      if (r.kind == 2) layout->AttachPos(kids[size_t(r.child)], r.edge, r.offset);
    }
    // Hidden before SetRect, so the solve that a visible layout runs on resize is skipped.
    if (!c.shown) layout->Hide();
    layout->SetRect(c.form);
    // The form's rect is taken even when hidden; only the children stay put.
    EXPECT_EQ(c.form, layout->GetRect()) << c.name;
    for (size_t i = 0; i < kids.size(); i++) {
      const rectangle& got = kids[i]->GetRect();
      const rectangle& want = c.expected[i];
      EXPECT_NEAR(want.corner0.x, got.corner0.x, 1e-5f) << c.name << " child " << i;
      EXPECT_NEAR(want.corner0.y, got.corner0.y, 1e-5f) << c.name << " child " << i;
      EXPECT_NEAR(want.corner1.x, got.corner1.x, 1e-5f) << c.name << " child " << i;
      EXPECT_NEAR(want.corner1.y, got.corner1.y, 1e-5f) << c.name << " child " << i;
    }
  }
}

TEST_F(GuiLayoutTest, ScriptCommandsAndDeadChildren) {
  zRoot* top = ks->Lookup("/gui");
  zGuiFormLayout* layout = static_cast<zGuiFormLayout*>(NewChild(top, "zguiformlayout", "layout"));
  NewChild(layout, "zguiwidget", "a");
  NewChild(layout, "zguiwidget", "b");
  // Each attach command answers the new rule's index: 0, 1 and then 2.
  EXPECT_EQ("0", Tcl("/gui/layout.attachform /gui/layout/a left 0.1"));
  EXPECT_EQ("1", Tcl("/gui/layout.attachwidget /gui/layout/b top /gui/layout/a 0.05"));
  EXPECT_EQ("2", Tcl("/gui/layout.attachpos /gui/layout/b left 0.5"));
  // An object that is no widget is refused.
  EXPECT_EQ("-1", Tcl("/gui/layout.attachform /sys/servers/gui left 0.1"));
  // The refused command added nothing, so three rules remain.
  EXPECT_EQ(3, layout->GetNumAttachRules());
  // A rule whose child died is skipped.
  ks->Lookup("/gui/layout/a")->Release();
  layout->SetRect(R(0, 0, 0.5f, 0.5f));
  // The attachwidget rule on b refers to the released a and is skipped; the attachpos rule still
  // puts b's left at 0.5 × 0.5 = 0.25.
  EXPECT_NEAR(0.25f, static_cast<zGuiWidget*>(ks->Lookup("/gui/layout/b"))->GetRect().corner0.x, 1e-5f);
  layout->ClearAttachRules();
  EXPECT_EQ(0, layout->GetNumAttachRules());
  // Edge names are case sensitive: "Top" converts to 0 here, while the attachform script command
  // aborts on it.
  EXPECT_EQ(zGuiFormLayout::Top, zGuiFormLayout::StringToEdge("top"));
  EXPECT_EQ(0, zGuiFormLayout::StringToEdge("Top"));
}

using GuiLayoutDeathTest = GuiLayoutTest;

TEST_F(GuiLayoutDeathTest, AnEdgeNameWithACapitalIsFatal) {
  zRoot* top = ks->Lookup("/gui");
  NewChild(NewChild(top, "zguiformlayout", "layout"), "zguiwidget", "a");
  zString result;
  // The fatal message quotes the rejected string.
  EXPECT_DEATH(tcl->Run("/gui/layout.attachform /gui/layout/a Top 0.1", result),
               "invalid Edge type string 'Top'");
}

}  // namespace
}  // namespace guitest
