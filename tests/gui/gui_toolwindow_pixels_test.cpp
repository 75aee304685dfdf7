// The system GUI drawn for real: OpenGL offscreen, the default skin the build
// makes, the dock the start-up procedure made and a type-2 message box over
// it. Known pixels: every dock icon's picture of what it opens (each lit
// cell of its glyph white, its margin the icon's fill), the box's background
// and both buttons. The picture is kept as "gui_system_dock.png" in the test program's
// temporary folder.
#include <algorithm>
#include <string>

#include "gui/zguidockwindow.h"
#include "gui/zguimessagebox.h"
#include "gui_pixels_fixture.h"

namespace guitest {
namespace {

// A colour drawn with the window colour c over `under`.
Rgb Drawn(const Rgb& fill, const vector4& c, const Rgb& under) {
  return Over({fill.r * c.x, fill.g * c.y, fill.b * c.z}, under, c.w);
}

class GuiSystemPixelsTest : public GuiPixelsTestBase {};

TEST_F(GuiSystemPixelsTest, TheDockAndAMessageBoxInTheDefaultSkin) {
  zGuiDockWindow* dock = nullptr;
  for (zRoot* c = gui->GetSystemRootWindow()->GetHead(); c; c = c->GetSucc()) {
    if (auto* d = dynamic_cast<zGuiDockWindow*>(c)) dock = d;
  }
  ASSERT_NE(nullptr, dock);
  gui->ToggleSystemGui();
  ASSERT_NE(nullptr, dock->GetButton(0));
  auto* box = dynamic_cast<zGuiMessageBox*>(gui->NewWindow("zguimessagebox", false));
  ASSERT_NE(nullptr, box);
  box->SetType(zGuiMessageBox::OkCancel);
  box->SetText("Save changes?");
  box->Show();

  Idle();
  Frame();  // the windows start fading in
  SetTime(5.0);
  const zpImage img = Frame();
  KeepPicture(img, "gui_system_dock.png");

  const Rgb black{0, 0, 0};
  // The dock has lost the focus to the box: it is drawn in the inactive window colour.
  const vector4 dc = dock->GetColor();
  EXPECT_EQ(gui->GetSkin()->GetInactiveWindowColor().x, dc.x);
  const Rgb dockBack = Drawn(Fill("window"), dc, black);
  // Every icon shows its picture: a lit cell of its glyph is near white (linear filtering may spread it by a
  // pixel, so the brightest pixel around the cell's centre counts), its margin has the icon's fill.
  const Rgb white{255, 255, 255};
  const Rgb lit = Drawn(white, dc, dockBack);
  for (int i = 0; i < zGuiDockWindow::NumButtons; i++) {
    zGuiButton* button = dock->GetButton(i);
    const std::string brushName = button->GetDefaultBrush();
    const zguiskin::Brush& b = zguiskin::kBrushes[zguiskin::Find(brushName.c_str())];
    const zguiskin::Glyph* g = zguiskin::FindGlyph(b.name);
    ASSERT_NE(nullptr, g) << brushName;
    const rectangle r = button->GetScreenSpaceRect();
    // The screen point of a texel position of the brush (its quad spans the texels from 0.5 to w).
    const auto at = [&](float tx, float ty) {
      return vector2(r.corner0.x + (tx - 0.5f) / (float(b.w) - 0.5f) * r.Width(),
                     r.corner0.y + (ty - 0.5f) / (float(b.h) - 0.5f) * r.Height());
    };
    const auto brightest = [&](const vector2& p) {
      int best = 0;
      const int px = int(p.x * float(kPixelsWidth)), py = int(p.y * float(kPixelsHeight));
      for (int y = py - 1; y <= py + 1; y++) {
        for (int x = px - 1; x <= px + 1; x++) {
          const uint32_t argb = img.GetARGB(x, y);
          best = std::max(best, int((argb >> 16) & 0xff) + int((argb >> 8) & 0xff) + int(argb & 0xff));
        }
      }
      return best;
    };
    int litCells = 0;
    for (int row = 0; row < zguiskin::kGlyphSize; row++) {
      for (int col = 0; col < zguiskin::kGlyphSize; col++) {
        if (g->rows[row][col] != '#') continue;
        int tx = 0, ty = 0;
        zguiskin::GlyphCellOrigin(b, col, row, tx, ty);
        const float s = float(zguiskin::GlyphScale(b));
        EXPECT_GE(float(brightest(at(float(tx) + s / 2.0f, float(ty) + s / 2.0f))), lit.r + lit.g + lit.b - 40.0f)
            << brushName << " glyph cell " << col << "," << row;
        litCells++;
      }
    }
    EXPECT_GT(litCells, 10) << brushName;
    ExpectPixel(img, at(2.0f, float(b.h) / 2.0f), Drawn(Fill(brushName.c_str()), dc, dockBack),
                (brushName + " fill").c_str());
  }
  // The box has the focus: the active colour.
  const vector4 bc = box->GetColor();
  EXPECT_EQ(gui->GetSkin()->GetActiveWindowColor().w, bc.w);
  const rectangle br = box->GetScreenSpaceRect();
  EXPECT_NEAR(0.5f, br.Midpoint().x, 1e-5f);
  const Rgb boxBack = Drawn(Fill("bgmessagebox"), bc, black);
  ExpectPixel(img, vector2(br.corner0.x + 0.01f, br.Midpoint().y), boxBack, "box background");
  for (zGuiWidget* b : {static_cast<zGuiWidget*>(box->GetOkButton()), static_cast<zGuiWidget*>(box->GetCancelButton())}) {
    const rectangle r = b->GetScreenSpaceRect();
    ExpectPixel(img, vector2(r.corner0.x + 0.1f * r.Width(), r.Midpoint().y), Drawn(Fill("button_n"), bc, boxBack),
                b->GetName());
  }
}

}  // namespace
}  // namespace guitest
