// The system GUI drawn for real: OpenGL offscreen, the default skin the build
// makes, the dock the start-up procedure made and a type-2 message box over
// it. Known pixels: every dock icon at its button's centre (the quit icon's
// white cross there, its fill beside it), the box's background and both
// buttons. The picture is kept as "gui_system_dock.png" in the test's build
// folder.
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
  std::string err;
  EXPECT_TRUE(zpSaveImage("gui_system_dock.png", zpImageFileFormat::PNG, img, false, &err)) << err;

  const Rgb black{0, 0, 0};
  // The dock has lost the focus to the box: it is drawn in the inactive window colour.
  const vector4 dc = dock->GetColor();
  EXPECT_EQ(gui->GetSkin()->GetInactiveWindowColor().x, dc.x);
  const Rgb dockBack = Drawn(Fill("window"), dc, black);
  const char* icons[] = {"console_n", "texbrowser_n", "gfxbrowser_n", "contrwindow_n", "dbgwindow_n",
                         "syswindow_n", "disp_n", "hidegui_n"};
  for (int i = 0; i < 8; i++) {
    ExpectPixel(img, dock->GetButton(i)->GetScreenSpaceRect().Midpoint(), Drawn(Fill(icons[i]), dc, dockBack),
                icons[i]);
  }
  const rectangle quit = dock->GetButton(zGuiDockWindow::Quit)->GetScreenSpaceRect();
  // The cross is one texel wide and filtered: within a pixel of the centre it is far lighter than the fill.
  const Rgb fill = Drawn(Fill("quit_n"), dc, dockBack);
  int brightest = 0;
  const int qx = int(quit.Midpoint().x * float(kPixelsWidth)), qy = int(quit.Midpoint().y * float(kPixelsHeight));
  for (int y = qy - 1; y <= qy + 1; y++) {
    for (int x = qx - 1; x <= qx + 1; x++) {
      const uint32_t argb = img.GetARGB(x, y);
      brightest = std::max(brightest, int((argb >> 16) & 0xff) + int((argb >> 8) & 0xff) + int(argb & 0xff));
    }
  }
  EXPECT_GT(float(brightest), fill.r + fill.g + fill.b + 100.0f) << "quit cross";
  ExpectPixel(img, vector2(quit.corner0.x + 0.25f * quit.Width(), quit.Midpoint().y),
              Drawn(Fill("quit_n"), dc, dockBack), "quit fill");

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
