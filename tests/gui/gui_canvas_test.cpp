// Canvas: curves to vertices and line ranges, empty curves, resizing, labels
// and their rectangles, the owner window's alpha (1 outside a window), the
// drawing on the recording device. Diagram canvas: the default diagram, the
// value labels' texts, hiding, and the preconditions.
#include <string>

#include "common/assertbanner.h"
#include "gui/zguicanvas.h"
#include "gui_fixture.h"

namespace guitest {
namespace {

// Fixture whose graphics device records draw calls, so tests can inspect lines and texts after a
// frame.
class GuiCanvasTest : public GuiWindowTest {
 protected:
  // The device class is chosen in the constructor, before any setup runs, and DrawLog() casts the
  // device to that recording type.
  GuiCanvasTest() { gfxClass = "zguitestdrawgfx"; }
  DrawLogGfx* DrawLog() const { return static_cast<DrawLogGfx*>(gfx); }
  zGuiCanvas* NewCanvas(zRoot* parent = nullptr) {
    auto* c = static_cast<zGuiCanvas*>(NewChild(parent ? parent : window, "zguicanvas", "Canvas"));
    // The canvas spans 0.2–0.6 by 0.2–0.4, so a point (px, py) on it maps to (0.2 + 0.4 px, 0.2 +
    // 0.2 py) on screen.
    c->SetRect(rectangle(vector2(0.2f, 0.2f), vector2(0.6f, 0.4f)));
    return c;
  }
  static void Line(zGuiCanvas* c, float x0, float y0, float x1, float y1) {
    // Segments are stored as a start point plus a direction, so the end point is turned into the
    // difference from the start.
    c->AddLine(zGuiCanvas::Segment(vector2(x0, y0), vector2(x1 - x0, y1 - y0)));
  }
  void Frame() {
    // Clearing first leaves only this frame's records in the log.
    DrawLog()->ClearDrawLog();
    RenderFrame();
  }
};

TEST_F(GuiCanvasTest, JoinedSegmentsMakeOneVertexMoreThanSegmentsAndOneRangePerCurve) {
  zGuiCanvas* c = NewCanvas();
  c->BeginCurve(vector4(1, 0, 0, 1));
  Line(c, 0.0f, 0.0f, 0.5f, 0.5f);
  Line(c, 0.5f, 0.5f, 1.0f, 0.0f);
  Line(c, 1.0f, 0.0f, 1.0f, 1.0f);
  c->EndCurve();
  c->UpdateVertices();
  ASSERT_EQ(1u, c->GetLineRanges().size());
  EXPECT_EQ(4, c->GetLineRanges()[0].numVertices);
  ASSERT_EQ(4u, c->GetVertices().size());
  // Three joined segments share their end points, giving four vertices; for example, (0.5, 0.5)
  // maps to (0.2 + 0.2, 0.2 + 0.1) = (0.4, 0.3).
  const vector2 expected[4] = {{0.2f, 0.2f}, {0.4f, 0.3f}, {0.6f, 0.2f}, {0.6f, 0.4f}};
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(expected[i].x, c->GetVertices()[size_t(i)].x, 1e-6f) << i;
    EXPECT_NEAR(expected[i].y, c->GetVertices()[size_t(i)].y, 1e-6f) << i;
  }

  zGuiCanvas* d = static_cast<zGuiCanvas*>(NewChild(window, "zguicanvas", "Two"));
  for (int k = 0; k < 2; k++) {
    d->BeginCurve(vector4(0, 0, 1, 1));
    // Two separate one-segment curves give two vertices each, so the second range starts at vertex
    // 2.
    Line(d, 0.1f * float(k), 0.0f, 0.1f * float(k), 1.0f);
    d->EndCurve();
  }
  d->UpdateVertices();
  ASSERT_EQ(2u, d->GetLineRanges().size());
  EXPECT_EQ(0, d->GetLineRanges()[0].firstVertex);
  EXPECT_EQ(2, d->GetLineRanges()[0].numVertices);
  EXPECT_EQ(2, d->GetLineRanges()[1].firstVertex);
  EXPECT_EQ(2, d->GetLineRanges()[1].numVertices);
  EXPECT_EQ(4u, d->GetVertices().size());
}

TEST_F(GuiCanvasTest, AnEmptyCurveIsNoCurveAndTheNextOneGetsItsIndex) {
  zGuiCanvas* c = NewCanvas();
  c->BeginCurve(vector4(1, 1, 1, 1));
  // A curve closed without segments is dropped, which is why the next curve gets id 0.
  c->EndCurve();
  EXPECT_EQ(0, c->GetNumCurves());
  c->BeginCurve(vector4(0, 1, 0, 1));
  Line(c, 0, 0, 1, 1);
  c->EndCurve();
  ASSERT_EQ(1, c->GetNumCurves());
  EXPECT_EQ(0, c->GetCurve(0).id);
  EXPECT_FLOAT_EQ(1.0f, c->GetCurve(0).color.y);
}

TEST_F(GuiCanvasTest, ResizingMovesTheCurvesButNotTheLabelOffsets) {
  zGuiCanvas* c = NewCanvas();
  c->BeginCurve(vector4(0, 0, 0, 1));
  Line(c, 0.5f, 0.5f, 1.0f, 1.0f);
  c->EndCurve();
  // The label's offset is scaled by the canvas size at the time it is added: 0.5 × 0.4 = 0.2 and
  // 0.5 × 0.2 = 0.1.
  c->AddLabel("Peak", vector2(0.5f, 0.5f), vector4(1, 0, 0, 1), "GuiSmall");
  EXPECT_NEAR(0.2f, c->GetLabel(0).pos.x, 1e-6f);
  EXPECT_NEAR(0.1f, c->GetLabel(0).pos.y, 1e-6f);
  c->UpdateVertices();
  EXPECT_NEAR(0.4f, c->GetVertices()[0].x, 1e-6f);
  // With the new rectangle 0–0.8, the point (0.5, 0.5) maps to (0.4, 0.4) and the end point (1, 1)
  // maps to (0.8, 0.8). The label offset keeps its old value of 0.2.
  c->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(0.8f, 0.8f)));
  EXPECT_TRUE(c->IsDirty());
  c->UpdateVertices();
  EXPECT_NEAR(0.4f, c->GetVertices()[0].x, 1e-6f);
  EXPECT_NEAR(0.4f, c->GetVertices()[0].y, 1e-6f);
  EXPECT_NEAR(0.8f, c->GetVertices()[1].y, 1e-6f);
  EXPECT_NEAR(0.2f, c->GetLabel(0).pos.x, 1e-6f);
  // The label rectangle: its offset plus its text's extent in its font.
  const rectangle r = c->GetLabelRect(0);
  // The rectangle's left edge equals the label's stored offset of 0.2.
  EXPECT_NEAR(0.2f, r.corner0.x, 1e-6f);
  EXPECT_GT(r.Width(), 0.0f);
  EXPECT_GT(r.Height(), 0.0f);
  log.text.clear();
  // An unknown label id logs an error and returns an all-zero rectangle.
  const rectangle none = c->GetLabelRect(3);
  EXPECT_TRUE(log.Has("textlabel with ID 3 not found!")) << log.text;
  EXPECT_EQ(rectangle(vector2(0, 0), vector2(0, 0)), none);
  // Focus marks the vertices for rebuilding too.
  c->OnObtainFocus();
  EXPECT_TRUE(c->IsDirty());
}

TEST_F(GuiCanvasTest, DrawingUsesTheOwnerWindowsAlphaAndOneOutsideAnyWindow) {
  zGuiCanvas* c = NewCanvas();
  // The curve's own alpha of 0.25 is replaced when drawn: the line takes the owner window's alpha,
  // while its red channel stays 1.
  c->BeginCurve(vector4(1, 0, 0, 0.25f));
  Line(c, 0, 0, 1, 1);
  c->EndCurve();
  c->AddLabel("Label", vector2(0.0f, 0.5f), vector4(0, 1, 0, 0.25f), "GuiSmall");
  SetTime(30.0);  // the window's fade-in is over
  Frame();
  ASSERT_EQ(1u, DrawLog()->lines.size());
  const DrawLogGfx::Lines& l = DrawLog()->lines[0];
  ASSERT_EQ(2u, l.vertices.size());
  EXPECT_NEAR(0.2f, l.vertices[0].x, 1e-6f);
  EXPECT_NEAR(0.4f, l.vertices[1].y, 1e-6f);
  EXPECT_FLOAT_EQ(1.0f, l.color.x);
  EXPECT_FLOAT_EQ(window->GetColor().w, l.color.w);
  ASSERT_EQ(1u, DrawLog()->texts.size());
  EXPECT_EQ("Label", DrawLog()->texts[0].text);
  // The label at (0, 0.5) has offset (0, 0.1), which puts it at (0.2, 0.3) on the canvas.
  EXPECT_NEAR(0.2f, DrawLog()->texts[0].rect.corner0.x, 1e-6f);
  EXPECT_NEAR(0.3f, DrawLog()->texts[0].rect.corner0.y, 1e-6f);
  EXPECT_EQ(0x88, DrawLog()->texts[0].flags);

  // A canvas that is in no window draws at alpha 1.
  zGuiCanvas* loose = NewCanvas(ks->Lookup("/gui"));
  loose->BeginCurve(vector4(0, 0, 1, 0.25f));
  Line(loose, 0, 0, 1, 0);
  loose->EndCurve();
  auto* hook = static_cast<TestWidget*>(NewChild(window, "zguitestwidget", "hook"));
  // The hook renders the loose canvas during the window's frame, so its lines become the second
  // entry in the log.
  hook->onRender = [&] { loose->Render(); };
  Frame();
  ASSERT_EQ(2u, DrawLog()->lines.size());
  EXPECT_FLOAT_EQ(1.0f, DrawLog()->lines[1].color.z);
  EXPECT_FLOAT_EQ(1.0f, DrawLog()->lines[1].color.w);
}

using GuiCanvasDeathTest = GuiCanvasTest;

TEST_F(GuiCanvasDeathTest, LinesOutsideACurveAreFatal) {
  zGuiCanvas* c = NewCanvas();
  // Adding a line or ending a curve without BeginCurve trips the inCurve assertion.
  EXPECT_DEATH(Line(c, 0, 0, 1, 1), ZTEST_ASSERT_BANNER ".*this->inCurve");
  EXPECT_DEATH(c->EndCurve(), ZTEST_ASSERT_BANNER "\nexpression: inCurve\n");
}

// ---- diagram canvas ----

class GuiDiagramTest : public GuiCanvasTest {
 protected:
  // Left hidden so each test can set its options before Show builds the diagram's canvas and
  // labels.
  zGuiDiagramCanvas* NewDiagram() {
    auto* d = static_cast<zGuiDiagramCanvas*>(NewChild(window, "zguidiagramcanvas", "Diagram"));
    d->Hide();
    d->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.7f, 0.6f)));
    return d;
  }
  static std::string Text(zGuiDiagramCanvas* d, int i) { return d->GetLabel(i)->GetText(); }
};

TEST_F(GuiDiagramTest, TheDefaultsDrawBothAxesArrowsAndFiveTicksWithBlankValueLabels) {
  zGuiDiagramCanvas* d = NewDiagram();
  d->Show();
  zGuiCanvas* c = d->GetCanvas();
  ASSERT_NE(nullptr, c);
  EXPECT_STREQ("diagramcanvas", c->GetName());
  // y axis, x axis, two arrow heads, 5 + 5 ticks.
  ASSERT_EQ(14, c->GetNumCurves());
  EXPECT_EQ(2, c->GetCurve(2).segments.Size());
  EXPECT_EQ(2, c->GetCurve(3).segments.Size());
  const zGuiCanvas::Segment& yAxis = c->GetCurve(0).segments[0];
  EXPECT_FLOAT_EQ(0.01f, yAxis.start.x);
  EXPECT_FLOAT_EQ(0.0f, yAxis.start.y);
  EXPECT_FLOAT_EQ(0.99f, yAxis.direction.y);
  const zGuiCanvas::Segment& tick = c->GetCurve(4).segments[0];
  // Ticks are spaced at 0.99 / 6 along the 0.99-long axes. The first y tick sits at 0.165 and
  // points 0.02 to the right, while the fifth x tick sits at 5 × 0.165 and points 0.02 down.
  EXPECT_NEAR(0.99f / 6.0f, tick.start.y, 1e-6f);
  EXPECT_NEAR(0.02f, tick.direction.x, 1e-6f);
  const zGuiCanvas::Segment& xTick = c->GetCurve(13).segments[0];
  EXPECT_NEAR(5.0f * 0.99f / 6.0f, xTick.start.x, 1e-6f);
  EXPECT_NEAR(-0.02f, xTick.direction.y, 1e-6f);
  // By default the value labels hold a single space and the axis labels are empty.
  for (int i = zGuiDiagramCanvas::XMinLabel; i < zGuiDiagramCanvas::NumLabels; i++) EXPECT_EQ(" ", Text(d, i)) << i;
  EXPECT_EQ("", Text(d, zGuiDiagramCanvas::XAxisLabel));
  EXPECT_EQ("", Text(d, zGuiDiagramCanvas::YAxisLabel));
  EXPECT_STREQ("GuiDefault", d->GetLabel(zGuiDiagramCanvas::YMinLabel)->GetFont());
  // The canvas sits inside the labels.
  const rectangle cr = c->GetScreenSpaceRect();
  EXPECT_GT(cr.Width(), 0.3f);
  EXPECT_GT(cr.Height(), 0.2f);
  // The canvas fits inside the diagram's 0.1–0.6 height, leaving room for the labels.
  EXPECT_LE(cr.corner1.y, 0.6f);
  // Drawn black at the window's alpha.
  SetTime(30.0);
  Frame();
  ASSERT_EQ(14u, DrawLog()->lines.size());
  for (const DrawLogGfx::Lines& l : DrawLog()->lines) {
    EXPECT_FLOAT_EQ(0.0f, l.color.x);
    EXPECT_FLOAT_EQ(window->GetColor().w, l.color.w);
  }
}

TEST_F(GuiDiagramTest, ValueLabelsReadTheRangeAndABlankMiddleWhenItEqualsTheMinimum) {
  struct Case {
    int xMin, xMax, yMin, yMax;
    const char* x[3];
    const char* y[3];
  } cases[] = {
      {0, 10, 0, 10, {"0", "5", "10"}, {"0", "5", "10"}},
      {4, 10, 4, 10, {"4", "7", "10"}, {"4", "5", "10"}},
      {0, 1, 0, 1, {"0", " ", "1"}, {"0", " ", "1"}},
      {-10, 10, 0, 0, {"-10", "0", "10"}, {"0", " ", "0"}},
  };
  for (const Case& c : cases) {
    zGuiDiagramCanvas* d = NewDiagram();
    d->SetShowXValues(true);
    d->SetShowYValues(true);
    d->SetShowAxisLabels(true);
    d->SetXAxisText("time");
    d->SetXRange(c.xMin, c.xMax);
    d->SetYRange(c.yMin, c.yMax);
    d->Show();
    const std::string what = std::to_string(c.xMin) + ".." + std::to_string(c.xMax);
    EXPECT_EQ(c.x[0], Text(d, zGuiDiagramCanvas::XMinLabel)) << what;
    EXPECT_EQ(c.x[1], Text(d, zGuiDiagramCanvas::XHalfLabel)) << what;
    EXPECT_EQ(c.x[2], Text(d, zGuiDiagramCanvas::XMaxLabel)) << what;
    EXPECT_EQ(c.y[0], Text(d, zGuiDiagramCanvas::YMinLabel)) << what;
    EXPECT_EQ(c.y[1], Text(d, zGuiDiagramCanvas::YHalfLabel)) << what;
    EXPECT_EQ(c.y[2], Text(d, zGuiDiagramCanvas::YMaxLabel)) << what;
    EXPECT_EQ("time", Text(d, zGuiDiagramCanvas::XAxisLabel));
    // The y axis label reads "y" even though no y axis text was set.
    EXPECT_EQ("y", Text(d, zGuiDiagramCanvas::YAxisLabel));
    // Hiding releases the diagram's children first, and then the diagram itself is released so the
    // next case starts from a new one.
    d->Hide();
    d->Release();
  }
  // Texts given for the ends replace the values, and the middles stay empty.
  zGuiDiagramCanvas* d = NewDiagram();
  d->SetShowYValues(true);
  d->SetYRange(0, 10);
  d->SetYMinText("low");
  d->SetYMaxText("high");
  d->Show();
  EXPECT_EQ("low", Text(d, zGuiDiagramCanvas::YMinLabel));
  // With end texts given, the middle value label is empty rather than the default single space.
  EXPECT_EQ("", Text(d, zGuiDiagramCanvas::YHalfLabel));
  EXPECT_EQ("high", Text(d, zGuiDiagramCanvas::YMaxLabel));
}

TEST_F(GuiDiagramTest, HidingReleasesTheChildrenAndShowingTwiceIsFatal) {
  zGuiDiagramCanvas* d = NewDiagram();
  d->Show();
  zRef<zGuiCanvas> canvas(d->GetCanvas());
  zRef<zGuiTextLabel> label(d->GetLabel(zGuiDiagramCanvas::XHalfLabel));
  // A second Show while the canvas still exists trips the assertion on refCanvas.
  EXPECT_DEATH(d->Show(), ZTEST_ASSERT_BANNER ".*!this->refCanvas.isvalid\\(\\)");
  d->Hide();
  EXPECT_FALSE(canvas.isvalid());
  EXPECT_FALSE(label.isvalid());
  // Hiding also removes every attach rule, so a later Show can rebuild the layout from nothing.
  EXPECT_EQ(0, d->GetNumAttachRules());
  d->Show();
  EXPECT_NE(nullptr, d->GetCanvas());
}

}  // namespace
}  // namespace guitest
