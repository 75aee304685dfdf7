// The shared construction of the tool windows.
#include "gui/zguitoolwindow.h"

#include <algorithm>

#include "gui/zguicolor.h"
#include "gui/zguiserver.h"
#include "gui/zguislider2.h"
#include "gui/zguitextlabel.h"

// The parent becomes the kernel's current object for the builder's lifetime and the destructor
// pops it, so builders must end in reverse order of creation.
zGuiToolBuilder::zGuiToolBuilder(zRoot* p) : parent(p) {
  z_assert(p);
  zKernelServer::Instance()->PushCwd(p);
}

zGuiToolBuilder::~zGuiToolBuilder() { zKernelServer::Instance()->PopCwd(); }

// Every text button is sized to the "button_n" brush.
vector2 zGuiToolBuilder::ButtonSize() { return zGuiServer::Instance()->ComputeScreenSpaceBrushSize("button_n"); }

zGuiTextButton* zGuiToolBuilder::NewTextButton(const char* name, const char* caption, const char* font,
                                               const vector4& color) const {
  // A null caption becomes an empty text.
  zGuiTextButton* b = this->New<zGuiTextButton>("zguitextbutton", name);
  b->SetText(caption ? caption : "");
  b->SetFont(font);
  b->SetAlignment(zGuiTextLabel::Center);
  b->SetDefaultBrush("button_n");
  b->SetPressedBrush("button_p");
  b->SetHighlightBrush("button_h");
  const vector2 size = ButtonSize();
  // With the minimum and maximum size equal, layouts cannot stretch or shrink the button.
  b->SetMinSize(size);
  b->SetMaxSize(size);
  b->SetColor(color);
  return b;
}

// Gives every slider row in the list the same label and value columns, as shares of the widest
// row's width. If no row has a width above 0, nothing changes. Each share grows to fit the widest
// text: a label 0.1 wide in a row 0.5 wide needs a left share of at least 0.2.
void zGuiAlignSliderColumns(const std::vector<zGuiWidget*>& rows, float leftShare, float rightShare) {
  float rowWidth = 0.0f;
  for (zGuiWidget* w : rows) {
    if (w) rowWidth = std::max(rowWidth, w->GetRect().Width());
  }
  if (!(rowWidth > 0.0f)) return;
  // The colour rows' swatch takes the last tenth, as the colour slider group places it.
  const float swatch = 0.1f;
  float left = leftShare, right = rightShare;
  for (zGuiWidget* w : rows) {
    if (auto* s = dynamic_cast<zGuiHoriSliderGroup*>(w)) {
      const vector2 need = s->GetTextWidths();
      left = std::max(left, need.x / rowWidth);
      right = std::max(right, need.y / rowWidth);
    } else if (auto* c = dynamic_cast<zGuiColorSliderGroup*>(w)) {
      const vector2 need = c->GetTextWidths();
      left = std::max(left, need.x / rowWidth);
      right = std::max(right, need.y / rowWidth + swatch);
    }
  }
  // Each slider keeps its two arrows; the columns shrink in proportion when the row is too narrow for all.
  const float arrows = 2.0f * zGuiServer::Instance()->ComputeScreenSpaceBrushSize("arrowleft_n").x / rowWidth;
  const float room = 1.0f - std::min(arrows, 1.0f);
  if (left + right > room) {
    const float k = room / (left + right);
    left *= k;
    right *= k;
  }
  for (zGuiWidget* w : rows) {
    if (auto* s = dynamic_cast<zGuiHoriSliderGroup*>(w)) {
      s->SetLeftWidth(left);
      s->SetRightWidth(right);
    } else if (auto* c = dynamic_cast<zGuiColorSliderGroup*>(w)) {
      c->SetLabelWidth(left);
      // The swatch share is taken back out of the value column, and the result is never below 0.
      c->SetValueWidth(std::max(right - swatch, 0.0f));
    } else {
      continue;
    }
    // The row is given its own unchanged rect again after its column widths change.
    w->SetRect(w->GetRect());
  }
}

// Widens the window by exactly the width the view's text lacks. If the right edge passes 1, the
// window moves left instead: a window from 0.6 to 0.95 that needs 0.1 more becomes 0.55 to 1.0.
// The left edge is then clamped at 0.
void zGuiWidenToText(zGuiClientWindow* window, zGuiTextView* view) {
  if (!window || !view) return;
  const float extra = view->GetTextWidth() - view->GetRect().Width();
  if (!(extra > 0.0f)) return;
  rectangle r = window->GetRect();
  r.corner1.x += extra;
  if (r.corner1.x > 1.0f) {
    r.corner0.x -= r.corner1.x - 1.0f;
    r.corner1.x = 1.0f;
  }
  if (r.corner0.x < 0.0f) r.corner0.x = 0.0f;
  window->SetRect(r);
  window->UpdateLayout(window->GetRect());
}
