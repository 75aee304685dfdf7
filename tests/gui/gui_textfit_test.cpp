// Every tool window and dialog of the GUI, opened as a user opens them, at the
// smallest display the program runs at (640 x 480) and at a larger one
// (1280 x 800): no text is cut. Each shown label, button caption, value,
// title and entry holds its text (the text's extent, in the pixels DrawText
// gets, inside the label's rectangle less its border), and each line a text
// view shows fits between its borders and its scroll bar.
#include <sstream>
#include <string>
#include <vector>

#include "gfx2/zgfxserver2.h"
#include "gui/zguicontextmenu.h"
#include "gui/zguimessagebox.h"
#include "gui/zguisettingsform.h"
#include "gui/zguislider2.h"
#include "gui/zguitextlabel.h"
#include "gui/zguitextview.h"
#include "gui/zguitoolwindows.h"
#include "gui_scenetool_fixture.h"
#include "kernel/zenv.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "variable/zvariableserver.h"

namespace guitest {
namespace {

struct DisplaySize {
  int w, h;
};

class GuiTextFitTest : public SceneToolWindowTest, public ::testing::WithParamInterface<DisplaySize> {
 protected:
  GuiTextFitTest() {
    openWidth = GetParam().w;
    openHeight = GetParam().h;
  }

  // A window of `cls` opened through Tcl, a few frames run so that its values are shown.
  zGuiWindow* Open(const char* cls) {
    auto* w = OpenByTcl<zGuiWindow>(cls);
    EXPECT_NE(nullptr, w) << cls;
    for (int i = 0; i < 3; i++) Idle();
    return w;
  }

  // The pixel columns DrawText gets for a box from x0 to x1 (screen units).
  int Pixels(float x0, float x1) const { return int(x1 * float(openWidth)) - int(x0 * float(openWidth)); }
  int TextPixels(float extent) const { return int(extent * float(openWidth) + 0.5f); }

  // Notes every shown text below `w` (itself included) that does not fit.
  void Check(zGuiWidget* w, const std::string& where, std::vector<std::string>& cut) {
    if (!w || !w->IsShown()) return;
    const std::string path = where + "/" + w->GetName();
    if (auto* label = dynamic_cast<zGuiTextLabel*>(w)) {
      const char* text = label->GetText();
      if (text && text[0]) {
        const vector2 extent = label->GetTextExtent();
        const rectangle r = label->GetScreenSpaceRect();
        const vector2 border = label->GetBorder();
        const int room = Pixels(r.corner0.x + border.x, r.corner1.x - border.x);
        const int need = TextPixels(extent.x);
        const int roomY = int(r.corner1.y * float(openHeight)) - int(r.corner0.y * float(openHeight));
        const int needY = int(extent.y * float(openHeight) + 0.5f);
        if (need > room || needY > roomY) {
          std::ostringstream s;
          s << path << " '" << text << "' needs " << need << "x" << needY << " pixels, has " << room << "x" << roomY;
          cut.push_back(s.str());
        }
      }
    }
    if (auto* view = dynamic_cast<zGuiTextView*>(w)) CheckLines(view, path, cut);
    for (zRoot* c = w->GetHead(); c; c = c->GetSucc()) Check(dynamic_cast<zGuiWidget*>(c), path, cut);
  }

  // The lines a view shows must fit between its left border and its right border or shown scroll bar.
  void CheckLines(zGuiTextView* view, const std::string& path, std::vector<std::string>& cut) {
    const rectangle r = view->GetScreenSpaceRect();
    float right = r.corner1.x - view->GetBorder();
    zGuiSlider2* slider = view->GetSlider();
    if (slider && slider->IsShown()) right = slider->GetScreenSpaceRect().corner0.x;
    const int room = Pixels(r.corner0.x + view->GetBorder(), right);
    const int end = std::min(view->GetNumLines(), view->GetLineOffset() + view->GetNumVisibleLines());
    zGfxServer2* gfx = zGfxServer2::Instance();
    for (int i = view->GetLineOffset(); i < end; i++) {
      const std::string line = view->GetLine(i);
      if (line.empty()) continue;
      int need = 0;
      if (view->GetAlignColumns() && line.find('\t') != std::string::npos) {
        // The last column starts where the columns before it end.
        const size_t last = line.find_last_of('\t');
        int column = 0;
        for (size_t k = 0; k <= last; k++) column += (line[k] == '\t' && line[k + 1] != '\t') ? 1 : 0;
        need = TextPixels(view->GetColumnStart(column) + gfx->GetTextExtent(line.substr(last + 1).c_str()).x);
      } else {
        need = TextPixels(gfx->GetTextExtent(line.c_str()).x);
      }
      if (need > room) {
        std::ostringstream s;
        s << path << " line " << i << " '" << line << "' needs " << need << " pixels, has " << room;
        cut.push_back(s.str());
      }
    }
  }

  // The slider groups below `w`.
  static void SliderGroups(zRoot* w, std::vector<zGuiHoriSliderGroup*>& out) {
    if (auto* s = dynamic_cast<zGuiHoriSliderGroup*>(w)) out.push_back(s);
    for (zRoot* c = w->GetHead(); c; c = c->GetSucc()) SliderGroups(c, out);
  }

  // Expects every text below `w` whole, then again with every slider at the bottom and at the top of its range.
  void ExpectNothingCut(zGuiWidget* w, const char* what) {
    ASSERT_NE(nullptr, w) << what;
    std::vector<zGuiHoriSliderGroup*> sliders;
    SliderGroups(w, sliders);
    for (int pass = 0; pass < 3; pass++) {
      for (zGuiHoriSliderGroup* s : sliders) {
        if (pass > 0) s->SetValue(pass == 1 ? s->GetMinValue() : s->GetMaxValue());
      }
      for (int i = 0; pass > 0 && i < 2; i++) Idle();
      std::vector<std::string> cut;
      Check(w, "", cut);
      std::string all;
      for (const std::string& c : cut) all += "\n  " + c;
      EXPECT_TRUE(cut.empty()) << what << " at " << openWidth << "x" << openHeight << " with the sliders at "
                               << (pass == 0 ? "their values" : pass == 1 ? "their minimum" : "their maximum") << ":"
                               << all;
    }
  }
};

TEST_P(GuiTextFitTest, TheDockButtonsToolWindowsAndDialogsShowTheirTextsWhole) {
  // What the watcher and the system information show in the demo: engine variables, the assigns' folders.
  for (const char* name : {"gfxNumRenderStateChangesNow", "profGUI_GetTextExtentNow", "mem_highwatersizeNow"}) {
    static_cast<zEnv*>(ks->New("zenv", (std::string("/sys/var/") + name).c_str()))->SetF(75.316406f);
  }
  // The shell shows the log the default handler keeps; two of the demo's lines are wider than the shell.
  zLogHandler* testLog = ks->GetLogHandler();
  ks->SetLogHandler(ks->GetDefaultLogHandler());
  z_printf("zD3D9Server: OpenGL 4.5 (Core Profile) Mesa 22.3.6 on llvmpipe (LLVM 15.0.6, 256 bits)\n");
  z_printf("zParticleShapeNode 'fountain': no 'wind' vector in the render context, no wind used\n");
  zGuiWindow* shell = Open("zguiconsolewindow");
  ExpectNothingCut(shell, "zguiconsolewindow");
  ks->SetLogHandler(testLog);

  for (const char* cls : {"zguitexbrowserwindow", "zguigraphicsbrowserwindow",
                          "zguiscenecontrolwindow", "zguiwatcherwindow", "zguisysteminfowindow",
                          "zguiadjustdisplaywindow", "zguicoloradjustwindow", "zguitextwindow", "zguifiledialog"}) {
    ExpectNothingCut(Open(cls), cls);
  }

  auto* box = static_cast<zGuiMessageBox*>(gui->NewWindow("zguimessagebox", false));
  box->SetText("Overwrite existing file?");
  box->SetType(2);
  box->Show();
  Idle();
  ExpectNothingCut(box, "message box");

  const std::string menu = Tcl("/sys/servers/gui.newwindow zguicontextmenu false");
  for (const char* e : {"Load", "Save As...", "Properties"}) Tcl(menu + ".addentry {" + e + "}");
  Tcl(menu + ".show");
  Idle();
  ExpectNothingCut(dynamic_cast<zGuiWidget*>(ks->Lookup(menu.c_str())), "context menu");

  zGuiWindow* formWindow = gui->NewWindow("zguiwindow", true);
  formWindow->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.6f, 0.5f)));
  auto* form = static_cast<zGuiSettingsForm*>(NewChild(formWindow, "zguisettingsform", "Settings"));
  form->Hide();
  form->AddChoiceOption("Quality", "Texture Quality:", {"low", "medium", "high"}, 1);
  form->AddSliderOption("Volume", "Music Volume:", 0, 100, 50);
  form->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(0.5f, 0.4f)));
  form->Show();
  Idle();
  ExpectNothingCut(form, "settings form");
}

INSTANTIATE_TEST_SUITE_P(Displays, GuiTextFitTest, ::testing::Values(DisplaySize{640, 480}, DisplaySize{1280, 800}),
                         [](const ::testing::TestParamInfo<DisplaySize>& i) {
                           return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace
}  // namespace guitest
