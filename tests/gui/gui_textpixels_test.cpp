// The text widgets drawn for real: OpenGL offscreen, the default skin made by
// the build. A client window holds an active text entry with its cursor, a
// text view of ten lines with a selected line and its slider, and a slider
// group at 5 of 0..10; known pixels are compared with the skin table's
// colours, and the picture is kept as "gui_text_widgets.png" in the test program's
// temporary folder.
#include "gfx2/zfont2.h"
#include "gui/zguiformlayout.h"
#include "gui/zguislider2.h"
#include "gui/zguitextentry.h"
#include "gui/zguitextview.h"
#include "gui_pixels_fixture.h"

namespace guitest {
namespace {

using GuiTextPixelsTest = GuiPixelsTestBase;

TEST_F(GuiTextPixelsTest, AnEntryATextViewAndASliderGroupInTheDefaultSkin) {
  zGuiClientWindow* w = static_cast<zGuiClientWindow*>(gui->NewWindow("zguiclientwindow", true));
  w->SetTitle("Text");
  w->SetRect(rectangle(vector2(0.05f, 0.05f), vector2(0.95f, 0.95f)));
  zGuiFormLayout* layout = w->GetFormLayout();
  ks->PushCwd(layout);
  zGuiTextEntry* entry = static_cast<zGuiTextEntry*>(ks->New("zguitextentry", "Entry"));
  zGuiTextView* view = static_cast<zGuiTextView*>(ks->New("zguitextview", "View"));
  zGuiHoriSliderGroup* group = static_cast<zGuiHoriSliderGroup*>(ks->New("zguihorislidergroup", "Group"));
  ks->PopCwd();
  entry->SetDefaultBrush("textentry_n");
  entry->SetPressedBrush("textentry_p");
  entry->SetHighlightBrush("textentry_h");
  entry->SetCursorBrush("textcursor");
  entry->SetAlignment(zGuiTextLabel::Left);
  entry->SetColor(vector4(0, 0, 0, 1));
  entry->SetText("abc");
  entry->SetRect(rectangle(vector2(0.05f, 0.05f), vector2(0.5f, 0.1f)));
  entry->SetActive(true);

  view->Hide();
  view->SetDefaultBrush("list_background");
  view->SetHighlightBrush("list_selection");
  view->SetSelectionEnabled(true);
  view->SetRect(rectangle(vector2(0.05f, 0.15f), vector2(0.5f, 0.3f)));
  view->BeginAppend();
  for (int i = 0; i < 10; i++) view->AppendLine(("line " + std::to_string(i)).c_str());
  view->SetSelectionIndex(2);
  view->Show();
  view->EndAppend();
  ASSERT_LT(view->GetNumVisibleLines(), 10);

  group->Hide();
  group->SetMinValue(0.0f);
  group->SetMaxValue(10.0f);
  group->SetValue(5.0f);
  group->SetLeftText("%d");
  group->SetRect(rectangle(vector2(0.05f, 0.55f), vector2(0.65f, 0.6f)));
  group->Show();

  Idle();
  Frame();  // the fade-in starts at alpha 0
  SetTime(2.0);
  Idle();
  const zpImage img = Frame();
  KeepPicture(img, "gui_text_widgets.png");

  const float a = gui->GetSkin()->GetActiveWindowColor().w;
  const Rgb window = Over(Fill("window"), {0, 0, 0}, a);

  // The active entry: its pressed brush right of the text, the cursor box right after "abc".
  const rectangle er = entry->GetScreenSpaceRect();
  const Rgb entryFill = Over(Fill("textentry_p"), window, a);
  ExpectPixel(img, vector2(er.corner1.x - 0.01f, er.corner0.y + 0.005f), entryFill, "entry");
  gfx->SetFont(static_cast<zFont2*>(rs->FindResource(entry->GetFont(), zResource::Font)));
  const rectangle box = entry->GetCursorRect();
  const float textRight = er.corner0.x + entry->GetBorder().x + gfx->GetTextExtent("abc").x;
  EXPECT_NEAR(textRight, box.corner0.x, 1e-5f);
  ExpectPixel(img, box.Midpoint(), Over(Fill("textcursor"), entryFill, a), "cursor box");

  // The selected line over the selection brush, right of its text and left of the slider.
  zGuiSlider2* slider = view->GetSlider();
  ASSERT_NE(nullptr, slider);
  ASSERT_TRUE(slider->IsShown());
  const rectangle vr = view->GetScreenSpaceRect();
  const float lh = view->GetLineHeight();
  const float sliderLeft = slider->GetScreenSpaceRect().corner0.x;
  const Rgb listFill = Over(Fill("list_background"), window, a);
  ExpectPixel(img, vector2(sliderLeft - 0.02f, vr.corner0.y + 2.5f * lh), Over(Fill("list_selection"), listFill, a),
              "selected line");
  ExpectPixel(img, vector2(sliderLeft - 0.02f, vr.corner0.y + 4.5f * lh), listFill, "unselected line");

  // The group's knob where the value puts it: start 5 of range 11 (0..10 plus the knob), knob size 1.
  zGuiSlider2* gs = group->GetSlider();
  ASSERT_NE(nullptr, gs);
  EXPECT_STREQ("5", group->GetLeftLabel()->GetText());
  const rectangle sr = gs->GetScreenSpaceRect();
  const float arrow = gui->ComputeScreenSpaceBrushSize("arrowleft_n").x;
  const float share = arrow / sr.Width(), track = 1.0f - 2.0f * share;
  const float p0 = sr.corner0.x + sr.Width() * (share + track * 5.0f / 11.0f);
  const float p1 = sr.corner0.x + sr.Width() * (share + track * 6.0f / 11.0f);
  const rectangle kr = gs->GetKnob()->GetScreenSpaceRect();
  EXPECT_NEAR(p0, kr.corner0.x, 1e-4f);
  EXPECT_NEAR(p1, kr.corner1.x, 1e-4f);
  const Rgb trackFill = Over(Fill("slidertrack"), Over(Fill("sliderhori_bg"), window, a), a);
  const float midY = sr.Midpoint().y;
  ExpectPixel(img, vector2((p0 + p1) * 0.5f, midY), Over(Fill("sliderknobhori_n"), trackFill, a), "knob");
  ExpectPixel(img, vector2(p0 - 0.02f, midY), trackFill, "track left of the knob");
  ExpectPixel(img, vector2(p1 + 0.02f, midY), trackFill, "track right of the knob");
}

}  // namespace
}  // namespace guitest
