// Clicks in a window the user resized. The picture keeps the display's size
// (640 x 480) and is stretched over the whole window, so a button drawn at a
// place of the picture shows at that place scaled to the window: a click
// there, arriving through the window's own event queue as the window system
// sends it, must press the button, and a click at the picture's unscaled
// pixel (where the button is not shown) must not. The GUI is drawn for real
// (OpenGL offscreen) and the button's pixels are checked where it is drawn.
#include <SDL2/SDL.h>

#include <iterator>
#include <string>

#include "gui/zguibutton.h"
#include "gui/zguiformlayout.h"
#include "gui_pixels_fixture.h"

namespace guitest {
namespace {

class GuiResizeTest : public GuiPixelsTestBase {
 protected:
  void SetUp() override {
    GuiPixelsTestBase::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    // A client window in the lower middle of the picture with a text button in its lower left corner, like the
    // tool windows' buttons.
    window = static_cast<zGuiClientWindow*>(gui->NewWindow("zguiclientwindow", true));
    window->SetTitle("Resized");
    window->SetRect(rectangle(vector2(0.45f, 0.6f), vector2(0.95f, 0.98f)));
    zGuiFormLayout* layout = window->GetFormLayout();
    ks->PushCwd(layout);
    button = static_cast<zGuiTextButton*>(ks->New("zguitextbutton", "Button"));
    ks->PopCwd();
    button->SetDefaultBrush("button_n");
    button->SetPressedBrush("button_p");
    button->SetHighlightBrush("button_h");
    const vector2 size = gui->ComputeScreenSpaceBrushSize("button_n");
    button->SetMinSize(size);
    button->SetMaxSize(size);
    layout->AttachForm(button, zGuiFormLayout::Left, 0.02f);
    layout->AttachForm(button, zGuiFormLayout::Bottom, 0.02f);
    window->UpdateLayout(window->GetRect());
    listener = static_cast<TestWidget*>(NewChild(root, "zguitestwidget", "listener"));
    listener->Hide();
    gui->RegisterEventListener(listener);
    Idle();
    // Past the window's fade-in.
    Frame();
    SetTime(2.0);
  }

  // The user resizes the window (as a window manager does, from outside the program); the window's next pump
  // hands out what the window system queued about it.
  void ResizeWindow(int w, int h) {
    SDL_Window* sdl = static_cast<SDL_Window*>(gfx->GetWindowHandler().GetWindowBackend()->GetNativeHandle());
    ASSERT_NE(nullptr, sdl);
    SDL_SetWindowSize(sdl, w, h);
    PumpWindow();
    int cw = 0, ch = 0;
    SDL_GetWindowSize(sdl, &cw, &ch);
    ASSERT_EQ(w, cw);
    ASSERT_EQ(h, ch);
  }

  // A left click at window pixel x, y: the mouse moved there, pressed and released, each an event on the
  // window's own queue as the window system would put it; then one frame of the pump and the GUI.
  void ClickWindowPixel(int x, int y) {
    zpWindow* win = gfx->GetWindowHandler().GetWindowBackend();
    for (zpWindowEventType type : {zpEvent_MouseMove, zpEvent_ButtonDown, zpEvent_ButtonUp}) {
      zpWindowEvent e;
      e.type = type;
      e.x = x;
      e.y = y;
      ASSERT_TRUE(win->PostEvent(e));
    }
    PumpWindow();
  }

  int Actions() const { return listener->CountEvents(zGuiEvent::Action, button); }

  zGuiClientWindow* window = nullptr;
  zGuiTextButton* button = nullptr;
  TestWidget* listener = nullptr;
};

TEST_F(GuiResizeTest, AClickOnTheButtonWhereTheResizedWindowShowsItPressesIt) {
  // Where the button is drawn in the picture: its colour in the back buffer.
  const zpImage img = Frame();
  const rectangle br = button->GetScreenSpaceRect();
  const vector2 spot(br.corner0.x + 0.01f, br.corner0.y + 0.01f);  // clear of its caption
  const float a = gui->GetSkin()->GetActiveWindowColor().w;
  ExpectPixel(img, spot, Over(Fill("button_n"), Over(Fill("window"), {0, 0, 0}, a), a), "button");

  struct Case {
    int w, h;
  };
  // The size it opened with, the player's 960 x 720 (the picture 1.5 times as large) and sizes of other shapes
  // (stretched unevenly; the last one wide, as a user drags a resizable window's frame).
  const Case cases[] = {{640, 480}, {960, 720}, {1000, 700}, {1000, 560}};
  int actions = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    ASSERT_NO_FATAL_FAILURE(ResizeWindow(c.w, c.h));
    // The picture fills the window: the spot shows at the same fraction of the window's size.
    const int x = int(spot.x * float(c.w));
    const int y = int(spot.y * float(c.h));
    ClickWindowPixel(x, y);
    EXPECT_EQ(++actions, Actions()) << "click at " << x << "," << y;
    // The GUI reads the mouse where the picture shows it, to a window pixel.
    EXPECT_NEAR(spot.x, gui->GetMousePos().x, 1.0f / float(c.w));
    EXPECT_NEAR(spot.y, gui->GetMousePos().y, 1.0f / float(c.h));
    if (c.w == kPixelsWidth && c.h == kPixelsHeight) continue;
    // The spot's pixel in the picture, taken as a window pixel, is another place of the stretched picture.
    const int px = int(spot.x * float(kPixelsWidth));
    const int py = int(spot.y * float(kPixelsHeight));
    ASSERT_FALSE(br.Inside(vector2(float(px) / float(c.w), float(py) / float(c.h))));
    ClickWindowPixel(px, py);
    EXPECT_EQ(actions, Actions()) << "click at " << px << "," << py;
  }

  // The window's close button, drawn top right in its title bar, closes it where the resized window shows it.
  zGuiWidget* close =
      static_cast<zGuiWidget*>(ks->Lookup((std::string(window->GetFullName().Get()) + "/CloseButton").c_str()));
  ASSERT_NE(nullptr, close);
  const vector2 cm = close->GetScreenSpaceRect().Midpoint();
  const Case& last = cases[std::size(cases) - 1];
  EXPECT_FALSE(window->IsClosing());
  ClickWindowPixel(int(cm.x * float(last.w)), int(cm.y * float(last.h)));
  EXPECT_TRUE(window->IsClosing());
}

}  // namespace
}  // namespace guitest
