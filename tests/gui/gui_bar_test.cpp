// The fill bar: the share shown for continuous and segmented fills, the
// rectangle and uv cut for every side, clamping, and its two quads on the
// recording device.
#include "gfx2/zmesh2.h"
#include "gui/zguibar.h"
#include "gui/zguiresource.h"
#include "gui_fixture.h"

namespace guitest {
namespace {

// Every test gets a root window set as the GUI's root, with one bar below it.
class GuiBarTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Stops here if the base setup failed, since the code below needs ks and gui.
    ASSERT_FALSE(HasFatalFailure());
    root = static_cast<zGuiWindow*>(NewChild(ks->Lookup("/gui"), "zguiwindow", "Root"));
    gui->SetRootWindow("Root");
    bar = static_cast<zGuiBar*>(NewChild(root, "zguibar", "Bar"));
  }
  zGuiWindow* root = nullptr;
  zGuiBar* bar = nullptr;
};

// With segments the fill is rounded down to whole segments. 0.7 in 4 gives 2.8 → 2 → 0.5, 0.66 in
// 3 gives 1.98 → 1/3, and 0.99 in 1 gives 0. Values outside 0..1 are clamped.
TEST_F(GuiBarTest, TheShareShownContinuousOrInWholeSegments) {
  struct Case {
    float fill;
    int segments;
    float shown;
  } cases[] = {
      {0.5f, 0, 0.5f}, {0.7f, 4, 0.5f}, {1.0f, 3, 1.0f}, {0.66f, 3, 1.0f / 3.0f},
      {0.0f, 3, 0.0f}, {0.99f, 1, 0.0f}, {1.5f, 0, 1.0f}, {-2.0f, 2, 0.0f},
  };
  for (const Case& c : cases) {
    bar->SetNumSegments(c.segments);
    bar->SetFillState(c.fill);
    EXPECT_FLOAT_EQ(c.shown, bar->GetShownFill()) << c.fill << " in " << c.segments;
    EXPECT_EQ(c.segments > 0, bar->IsFillStateSegmented());
  }
  // A negative segment count is stored as 0, which means continuous.
  bar->SetNumSegments(-4);
  EXPECT_EQ(0, bar->GetNumSegments());
  // A NaN fill is stored as 0.
  bar->SetFillState(std::nanf(""));
  EXPECT_FLOAT_EQ(0.0f, bar->GetFillState());
}

// The rectangle (0.2, 0.1)-(0.4, 0.3) with uv (0, 0)-(0.25, 0.5) is cut per side. Top 0.25 keeps y
// 0.1..0.15 and uv y 0.375..0.5, because v runs opposite to screen y. The unknown alignment 7 cuts
// like Left.
TEST_F(GuiBarTest, EverySideCutsTheRectangleAndKeepsTheVisiblePartOfTheImageInPlace) {
  struct Case {
    int alignment;
    float v;
    rectangle r, uv;
  } cases[] = {
      // left half, left half of the image
      {zGuiBar::Left, 0.5f, {{0.2f, 0.1f}, {0.3f, 0.3f}}, {{0.0f, 0.0f}, {0.125f, 0.5f}}},
      {zGuiBar::Right, 0.5f, {{0.3f, 0.1f}, {0.4f, 0.3f}}, {{0.125f, 0.0f}, {0.25f, 0.5f}}},
      {zGuiBar::Top, 0.25f, {{0.2f, 0.1f}, {0.4f, 0.15f}}, {{0.0f, 0.375f}, {0.25f, 0.5f}}},
      // bottom quarter
      {zGuiBar::Bottom, 0.25f, {{0.2f, 0.25f}, {0.4f, 0.3f}}, {{0.0f, 0.0f}, {0.25f, 0.125f}}},
      {7, 0.5f, {{0.2f, 0.1f}, {0.3f, 0.3f}}, {{0.0f, 0.0f}, {0.125f, 0.5f}}},
  };
  for (const Case& c : cases) {
    // New rectangles for each case, since CutToFill changes both in place.
    rectangle r(vector2(0.2f, 0.1f), vector2(0.4f, 0.3f));
    rectangle uv(vector2(0.0f, 0.0f), vector2(0.25f, 0.5f));
    zGuiBar::CutToFill(c.alignment, c.v, r, uv);
    EXPECT_NEAR(c.r.corner0.x, r.corner0.x, 1e-6f) << c.alignment;
    EXPECT_NEAR(c.r.corner0.y, r.corner0.y, 1e-6f) << c.alignment;
    EXPECT_NEAR(c.r.corner1.x, r.corner1.x, 1e-6f) << c.alignment;
    EXPECT_NEAR(c.r.corner1.y, r.corner1.y, 1e-6f) << c.alignment;
    EXPECT_NEAR(c.uv.corner0.x, uv.corner0.x, 1e-6f) << c.alignment;
    EXPECT_NEAR(c.uv.corner0.y, uv.corner0.y, 1e-6f) << c.alignment;
    EXPECT_NEAR(c.uv.corner1.x, uv.corner1.x, 1e-6f) << c.alignment;
    EXPECT_NEAR(c.uv.corner1.y, uv.corner1.y, 1e-6f) << c.alignment;
  }
}

TEST_F(GuiBarTest, TheBackgroundAndTheFillAreTwoQuadsOfTheSkin) {
  bar->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f)));
  bar->SetDisabledBrush("button_n");
  bar->SetDefaultBrush("button_p");
  bar->SetFillState(0.5f);
  RenderFrame();
  zMesh2* mesh = gui->GetDrawMesh();
  ASSERT_NE(nullptr, mesh);
  const float* v = mesh->LockVertices();
  ASSERT_NE(nullptr, v);
  // The last 12 vertices written: background over the screen, fill over its left half (x -0.5..0).
  zGuiResource* fill = gui->GetSkin()->FindBrush("button_p");
  const rectangle uv = fill->GetUvRect();
  int found = -1;
  // Steps through the quads six vertices at a time. The fill quad is the one whose first vertex
  // has x -0.5 and whose second has x 0.
  for (int i = 0; i + 6 <= 256; i += 6) {
    if (v[i * 8] == -0.5f && v[(i + 1) * 8] == 0.0f) {
      found = i;
      break;
    }
  }
  ASSERT_GE(found, 0);
  // Float 6 of a vertex is u. The fill starts at the brush's left u and ends halfway across its
  // width.
  EXPECT_FLOAT_EQ(uv.corner0.x, v[found * 8 + 6]);
  EXPECT_NEAR(uv.corner0.x + 0.5f * uv.Width(), v[(found + 1) * 8 + 6], 1e-6f);
  mesh->UnlockVertices();
  // Without brush names nothing is drawn and nothing fails.
  bar->SetDisabledBrush(nullptr);
  bar->SetDefaultBrush(nullptr);
  RenderFrame();
}

}  // namespace
}  // namespace guitest
