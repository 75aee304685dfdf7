// zGuiFormLayout: attachment rules and the three-pass solver.
#include "gui/zguiformlayout.h"

#include <cstring>

#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS(zGuiFormLayout, zguiformlayout, "zguiwidget")

zGuiFormLayout::zGuiFormLayout() { this->attachRules.reserve(16); }

zGuiFormLayout::~zGuiFormLayout() {}

// Only the four side edges have names, so HCenter and VCenter cannot be named this way. Anything
// else, including null, gives 0.
int zGuiFormLayout::StringToEdge(const char* str) {
  if (!str) return 0;
  if (0 == std::strcmp(str, "top")) return Top;
  if (0 == std::strcmp(str, "bottom")) return Bottom;
  if (0 == std::strcmp(str, "left")) return Left;
  if (0 == std::strcmp(str, "right")) return Right;
  return 0;
}

// Rules are appended and never reordered. The returned index stays valid until ClearAttachRules
// and is what SetAttachPos expects.
int zGuiFormLayout::AddRule(int type, zGuiWidget* widget, zGuiWidget* other, int edge, float offset) {
  auto rule = std::make_unique<AttachRule>();
  rule->type = type;
  rule->widget.set(widget);
  rule->other.set(other);
  rule->edge = edge;
  rule->offset = offset;
  this->attachRules.push_back(std::move(rule));
  return int(this->attachRules.size()) - 1;
}

int zGuiFormLayout::AttachForm(zGuiWidget* widget, int edge, float offset) {
  z_assert(widget);
  return this->AddRule(Form, widget, nullptr, edge, offset);
}

int zGuiFormLayout::AttachWidget(zGuiWidget* widget, int edge, zGuiWidget* other, float offset) {
  z_assert(widget && other);
  return this->AddRule(Widget, widget, other, edge, offset);
}

int zGuiFormLayout::AttachPos(zGuiWidget* widget, int edge, float pos) {
  z_assert(widget);
  return this->AddRule(Pos, widget, nullptr, edge, pos);
}

// Out-of-range indices and rules that are not Pos rules are ignored silently.
void zGuiFormLayout::SetAttachPos(int index, float pos) {
  if (index < 0 || index >= int(this->attachRules.size())) return;
  AttachRule* rule = this->attachRules[size_t(index)].get();
  if (rule->type == Pos) rule->offset = pos;
}

void zGuiFormLayout::ClearAttachRules() { this->attachRules.clear(); }

// Size limits are applied while the attached edge stays fixed, and the opposite edge is moved. For
// example, a Top rule on a 0.02-high rect with min height 0.04 sets corner1.y to corner0.y + 0.04.
// The centre cases keep the centre and resize evenly around it.
void zGuiFormLayout::ApplyLimits(zGuiWidget* w, int edge, rectangle& r) {
  const vector2& mn = w->GetMinSize();
  const vector2& mx = w->GetMaxSize();
  switch (edge) {
    case Top:
      if (r.Height() < mn.y) {
        r.corner1.y = r.corner0.y + mn.y;
      } else if (r.Height() > mx.y) {
        r.corner1.y = r.corner0.y + mx.y;
      }
      break;
    case Bottom:
      if (r.Height() < mn.y) {
        r.corner0.y = r.corner1.y - mn.y;
      } else if (r.Height() > mx.y) {
        r.corner0.y = r.corner1.y - mx.y;
      }
      break;
    case Left:
      if (r.Width() < mn.x) {
        r.corner1.x = r.corner0.x + mn.x;
      } else if (r.Width() > mx.x) {
        r.corner1.x = r.corner0.x + mx.x;
      }
      break;
    case Right:
      if (r.Width() < mn.x) {
        r.corner0.x = r.corner1.x - mn.x;
      } else if (r.Width() > mx.x) {
        r.corner0.x = r.corner1.x - mx.x;
      }
      break;
    case HCenter: {
      const float c = (r.corner0.x + r.corner1.x) * 0.5f;
      float width = r.Width();
      if (width < mn.x) {
        width = mn.x;
      } else if (width > mx.x) {
        width = mx.x;
      }
      r.corner0.x = c - width * 0.5f;
      r.corner1.x = c + width * 0.5f;
      break;
    }
    case VCenter: {
      const float c = (r.corner0.y + r.corner1.y) * 0.5f;
      float height = r.Height();
      if (height < mn.y) {
        height = mn.y;
      } else if (height > mx.y) {
        height = mx.y;
      }
      r.corner0.y = c - height * 0.5f;
      r.corner1.y = c + height * 0.5f;
      break;
    }
    default: break;
  }
}

// W and H are the layout's own width and height; the children's rects are in the same units.
void zGuiFormLayout::Solve(float W, float H) {
  // Pass 1: form and position rules.
  for (auto& rule : this->attachRules) {
    zGuiWidget* w = rule->widget.getunsafe();
    if (!w || rule->type == Widget) continue;
    rectangle r = w->GetRect();
    const float o = rule->offset;
    bool limit = true;
    if (rule->type == Form) {
      switch (rule->edge) {
        // Form offsets are measured inward from the edge. For example, Bottom with o = 0.005 and H
        // = 0.5 puts corner1.y at 0.495.
        case Top: r.corner0.y = o; break;
        case Bottom: r.corner1.y = H - o; break;
        case Left: r.corner0.x = o; break;
        case Right: r.corner1.x = W - o; break;
        default: limit = false; break;
      }
    } else {
      switch (rule->edge) {
        // Pos offsets are fractions of the layout size. For example, HCenter at 0.5 with W = 0.6
        // and width 0.1 gives x from 0.25 to 0.35.
        case Top: r.corner0.y = H * o; break;
        case Bottom: r.corner1.y = H * o; break;
        case Left: r.corner0.x = W * o; break;
        case Right: r.corner1.x = W * o; break;
        case HCenter: {
          const float c = W * o, half = r.Width() * 0.5f;
          r.corner0.x = c - half;
          r.corner1.x = c + half;
          break;
        }
        case VCenter: {
          const float c = H * o, half = r.Height() * 0.5f;
          r.corner0.y = c - half;
          r.corner1.y = c + half;
          break;
        }
        default: limit = false; break;
      }
    }
    if (limit) ApplyLimits(w, rule->edge, r);
    w->SetRect(r);
  }
  // Pass 2: centred children again, since pass 1 may have resized them.
  for (auto& rule : this->attachRules) {
    zGuiWidget* w = rule->widget.getunsafe();
    if (!w || rule->type != Pos) continue;
    rectangle r = w->GetRect();
    if (rule->edge == HCenter) {
      const float c = W * rule->offset, half = r.Width() * 0.5f;
      r.corner0.x = c - half;
      r.corner1.x = c + half;
      ApplyLimits(w, HCenter, r);
    } else if (rule->edge == VCenter) {
      const float c = H * rule->offset, half = r.Height() * 0.5f;
      r.corner0.y = c - half;
      r.corner1.y = c + half;
      ApplyLimits(w, VCenter, r);
    }
    w->SetRect(r);
  }
  // Pass 3: widget rules, which see the results above.
  for (auto& rule : this->attachRules) {
    zGuiWidget* w = rule->widget.getunsafe();
    zGuiWidget* other = rule->other.getunsafe();
    if (!w || !other || rule->type != Widget) continue;
    rectangle r = w->GetRect();
    const rectangle& O = other->GetRect();
    bool limit = true;
    switch (rule->edge) {
      // Top and Left start just past the other widget's far edge, while Bottom and Right stop
      // before its near edge. For example, Left with offset 0 sets corner0.x to the other widget's
      // corner1.x.
      case Top: r.corner0.y = O.corner1.y + rule->offset; break;
      case Bottom: r.corner1.y = O.corner0.y - rule->offset; break;
      case Left: r.corner0.x = O.corner1.x + rule->offset; break;
      case Right: r.corner1.x = O.corner0.x - rule->offset; break;
      default: limit = false; break;
    }
    if (limit) ApplyLimits(w, rule->edge, r);
    w->SetRect(r);
  }
}

void zGuiFormLayout::SetRect(const rectangle& r) {
  // Children are placed only while shown. A hidden layout just stores its rect, which is solved
  // when it is set again while shown.
  if (this->shown) this->Solve(r.Width(), r.Height());
  zGuiWidget::SetRect(r);
}
