// zGuiWidget: input routing, events, commands, tooltip timing and blinking.
#include "gui/zguiwidget.h"

#include <cmath>
#include <deque>

#include "gui/zguievent.h"
#include "gui/zguiserver.h"
#include "gui/zguiwindow.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "kernel/ztimeserver.h"

// Binds zGuiWidget to zguiwidget, derived from zroot.
Z_IMPLEMENT_CLASS(zGuiWidget, zguiwidget, "zroot")

namespace {

// The time server's time, 0 without one.
double WidgetTime() {
  zTimeServer* ts = zKernelServer::Instance()->GetTimeServer<zTimeServer>();
  return ts ? ts->GetTime() : 0.0;
}

// The widget child that follows `w` among its siblings, or null.
zGuiWidget* NextWidget(zRoot* r) {
  // Returns r itself if it is a widget, otherwise the first widget after it in the sibling list.
  for (zRoot* c = r; c; c = c->GetSucc()) {
    if (zGuiWidget* w = dynamic_cast<zGuiWidget*>(c)) return w;
  }
  return nullptr;
}

}  // namespace

// Iterates the widget children of a widget in order, taking the successor first
// (for walks that run no scripts: drawing and focus).
#define FOR_EACH_CHILD_WIDGET(child)                                                                   \
  for (zGuiWidget *child = NextWidget(this->GetHead()), *next_##child = child ? NextWidget(child->GetSucc()) : nullptr; \
       child; child = next_##child, next_##child = child ? NextWidget(child->GetSucc()) : nullptr)

namespace {

// The widget children of a widget held by references: handlers may run
// scripts that release any of them (or the parent) while the walk goes on;
// released children are skipped.
class ChildWalk {
 public:
  // The children are captured once, at construction: children added during the walk are not
  // visited, and released ones are skipped because their references no longer resolve.
  explicit ChildWalk(zRoot* parent) {
    for (zRoot* r = parent->GetHead(); r; r = r->GetSucc()) {
      if (zGuiWidget* w = dynamic_cast<zGuiWidget*>(r)) this->refs.emplace_back(w);
    }
  }
  // Calls f for every child still alive, first to last.
  template <class F>
  void Forward(F f) {
    for (auto& ref : this->refs) {
      if (zGuiWidget* w = ref.getunsafe()) f(w);
    }
  }
  // Calls f for every child still alive, last to first, until f returns true; true then.
  template <class F>
  bool Backward(F f) {
    for (auto it = this->refs.rbegin(); it != this->refs.rend(); ++it) {
      if (zGuiWidget* w = it->getunsafe()) {
        if (f(w)) return true;
      }
    }
    return false;
  }

 private:
  std::deque<zRef<zGuiWidget>> refs;
};

}  // namespace

// A new widget is shown and enabled, fills its parent (0 to 1 on both axes) and blinks with a
// period of 1 s once blinking is switched on.
zGuiWidget::zGuiWidget()
    : lastButtonDownTime(0.0),
      tooltipRestStart(0.0),
      shown(true),
      enabled(true),
      keepPressed(false),
      focus(false),
      tooltipTimerRunning(false),
      tooltipDismissed(false),
      rect(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f)),
      minSize(0.0f, 0.0f),
      maxSize(1.0f, 1.0f),
      blinking(false),
      blinkStart(0.0),
      blinkDuration(0.0),
      blinkRate(1.0) {}

zGuiWidget::~zGuiWidget() {}

bool zGuiWidget::IsEnabled() const { return this->enabled; }

bool zGuiWidget::Render() {
  if (!this->shown) return false;
  // Children are drawn first to last, so later children draw over earlier ones.
  FOR_EACH_CHILD_WIDGET(child) child->Render();
  return true;
}

bool zGuiWidget::OnMouseMoved(const vector2& mousePos) {
  if (!this->shown) return false;
  // Every enabled child is told of the move, wherever the mouse is.
  ChildWalk(this).Forward([&](zGuiWidget* child) {
    if (child->IsEnabled()) child->OnMouseMoved(mousePos);
  });
  return true;
}

bool zGuiWidget::OnButtonDown(const vector2& mousePos) {
  if (!this->shown) return false;
  // The self reference is checked after each step that can run a script, because a script may
  // release this widget.
  zRef<zGuiWidget> self(this);
  // The walk runs last to first, so the topmost child is asked first and the walk stops at the
  // first that takes the click. This widget still handles a click inside itself even when a child
  // took it; the return value reflects only the children.
  const bool taken = ChildWalk(this).Backward(
      [&](zGuiWidget* child) { return child->IsEnabled() && child->OnButtonDown(mousePos); });
  if (!self.isvalid()) return taken;
  if (this->Inside(mousePos)) {
    // The click answers the tooltip's question: it is not asked again until the mouse leaves the widget.
    this->tooltipDismissed = true;
    this->tooltipTimerRunning = false;
    this->PutEvent(zGuiEvent::ButtonDown);
    if (!self.isvalid()) return taken;
    this->RunCommand(this->buttonDownCommand);
    if (!self.isvalid()) return taken;
    const double t = zGuiServer::Instance()->GetTime();
    const double dt = t - this->lastButtonDownTime;
    // Two clicks within 0.2 s count as a double click: clicks at 10.00 and 10.15 give dt = 0.15. A
    // dt of 0 is not counted.
    if (dt > 0.0 && dt < 0.2) this->OnDoubleClick(mousePos);
    this->lastButtonDownTime = t;
  }
  return taken;
}

bool zGuiWidget::OnButtonUp(const vector2& mousePos) {
  if (!this->shown) return false;
  zRef<zGuiWidget> self(this);
  // ButtonUp is posted for every shown widget, wherever the mouse is, and the method always
  // returns false.
  this->PutEvent(zGuiEvent::ButtonUp);
  if (!self.isvalid()) return false;
  ChildWalk(this).Forward([&](zGuiWidget* child) {
    if (child->IsEnabled()) child->OnButtonUp(mousePos);
  });
  return false;
}

bool zGuiWidget::OnRButtonDown(const vector2& mousePos) {
  if (!this->shown) return false;
  zRef<zGuiWidget> self(this);
  this->PutEvent(zGuiEvent::RButtonDown);
  if (!self.isvalid()) return false;
  bool result = false;
  ChildWalk(this).Forward([&](zGuiWidget* child) {
    // Every enabled child is asked, with no early stop; the result is true if any child returned
    // true.
    if (child->IsEnabled()) result |= child->OnRButtonDown(mousePos);
  });
  return result;
}

bool zGuiWidget::OnRButtonUp(const vector2& mousePos) {
  if (!this->shown) return false;
  zRef<zGuiWidget> self(this);
  this->PutEvent(zGuiEvent::RButtonUp);
  if (!self.isvalid()) return false;
  ChildWalk(this).Forward([&](zGuiWidget* child) {
    if (child->IsEnabled()) child->OnRButtonUp(mousePos);
  });
  return false;
}

// A double click only posts an event.
void zGuiWidget::OnDoubleClick(const vector2& mousePos) {
  if (this->shown) this->PutEvent(zGuiEvent::DoubleClick);
}

void zGuiWidget::OnChar(unsigned char charCode) {
  if (!this->shown) return;
  zRef<zGuiWidget> self(this);
  this->PutEvent(zGuiEvent::Char);
  if (!self.isvalid()) return;
  ChildWalk(this).Forward([&](zGuiWidget* child) {
    if (child->IsEnabled()) child->OnChar(charCode);
  });
}

bool zGuiWidget::OnKeyDown(int key) {
  if (!this->shown) return false;
  zRef<zGuiWidget> self(this);
  this->PutEvent(zGuiEvent::KeyDown);
  if (!self.isvalid()) return false;
  bool result = false;
  ChildWalk(this).Forward([&](zGuiWidget* child) {
    if (child->IsEnabled()) result |= child->OnKeyDown(key);
  });
  return result;
}

void zGuiWidget::OnKeyUp(int key) {
  if (!this->shown) return;
  zRef<zGuiWidget> self(this);
  this->PutEvent(zGuiEvent::KeyUp);
  if (!self.isvalid()) return;
  ChildWalk(this).Forward([&](zGuiWidget* child) {
    if (child->IsEnabled()) child->OnKeyUp(key);
  });
}

// Runs the show command, posts the Show event, then recurses into every child whose shown flag is
// set.
void zGuiWidget::OnShow() {
  zRef<zGuiWidget> self(this);
  this->RunCommand(this->showCommand);
  if (!self.isvalid()) return;
  this->PutEvent(zGuiEvent::Show);
  if (!self.isvalid()) return;
  ChildWalk(this).Forward([](zGuiWidget* child) {
    if (child->IsShown()) child->OnShow();
  });
}

// Unlike OnShow, this posts no event; it runs the hide command and then recurses into shown
// children.
void zGuiWidget::OnHide() {
  zRef<zGuiWidget> self(this);
  this->RunCommand(this->hideCommand);
  if (!self.isvalid()) return;
  ChildWalk(this).Forward([](zGuiWidget* child) {
    if (child->IsShown()) child->OnHide();
  });
}

void zGuiWidget::OnFrame() {
  if (!this->shown) return;
  zGuiServer* gui = zGuiServer::Instance();

  // Tooltip: requested every frame while the mouse rests inside long enough, unless a click inside dismissed it.
  const bool inside = this->Inside(gui->GetMousePos());
  if (!inside) this->tooltipDismissed = false;
  if (inside && !this->tooltip.IsEmpty() && !this->tooltipDismissed) {
    const double now = WidgetTime();
    if (this->tooltipTimerRunning) {
      if (this->tooltipRestStart + gui->GetToolTipDelay() < now) {
        gui->ShowToolTip(this->tooltip.Get(), vector4(0.0f, 0.0f, 0.0f, 1.0f));
      }
    } else {
      this->tooltipRestStart = now;
      this->tooltipTimerRunning = true;
    }
  } else {
    this->tooltipTimerRunning = false;
  }

  // Blinking with a duration above 0 stops itself once the duration has passed.
  if (this->blinking && this->blinkDuration > 0.0 && !(this->blinkStart + this->blinkDuration > gui->GetTime())) {
    this->SetBlinking(false, 0.0);
  }

  zRef<zGuiWidget> self(this);
  this->RunCommand(this->frameCommand);
  if (!self.isvalid()) return;
  // Every child gets OnFrame, enabled or not; hidden children return at once.
  ChildWalk(this).Forward([](zGuiWidget* child) { child->OnFrame(); });
}

void zGuiWidget::OnAction() {
  zRef<zGuiWidget> self(this);
  // The Action event is posted only if the command did not release the widget.
  this->RunCommand(this->command);
  if (self.isvalid()) this->PutEvent(zGuiEvent::Action);
}

void zGuiWidget::OnEnable() { this->PutEvent(zGuiEvent::Enabled); }

void zGuiWidget::OnDisable() { this->PutEvent(zGuiEvent::Disabled); }

// The rect is relative to the parent widget's top-left corner.
void zGuiWidget::SetRect(const rectangle& r) { this->rect = r; }

void zGuiWidget::OnEvent(const zGuiEvent& event) {}

void zGuiWidget::OnObtainFocus() {
  this->focus = true;
  // Focus is set on every widget child, recursively.
  FOR_EACH_CHILD_WIDGET(child) child->OnObtainFocus();
}

void zGuiWidget::OnLoseFocus() {
  this->focus = false;
  FOR_EACH_CHILD_WIDGET(child) child->OnLoseFocus();
}

// A hidden widget never contains the mouse.
bool zGuiWidget::Inside(const vector2& mousePos) {
  if (!this->shown) return false;
  return this->GetScreenSpaceRect().Contains(mousePos);
}

// Maps r, given relative to this widget, to the screen by adding this widget's corner0 and every
// ancestor's. For example, with the parent at (0.1, 0.1) and this widget's corner0 at (0.2, 0.3),
// the rect (0, 0)-(0.1, 0.1) maps to (0.3, 0.4)-(0.4, 0.5). Sizes are not scaled.
rectangle zGuiWidget::ToScreenSpace(const rectangle& r) {
  rectangle result = r;
  for (zGuiWidget* w = this; w; w = w->GetParentWidget()) {
    result.corner0 += w->rect.corner0;
    result.corner1 += w->rect.corner0;
  }
  return result;
}

// Like ToScreenSpace applied to this widget's own rect: only the ancestors' offsets are added.
rectangle zGuiWidget::GetScreenSpaceRect() {
  rectangle result = this->rect;
  for (zGuiWidget* w = this->GetParentWidget(); w; w = w->GetParentWidget()) {
    result.corner0 += w->rect.corner0;
    result.corner1 += w->rect.corner0;
  }
  return result;
}

// OnShow runs while the shown flag may still be false; the flag is set afterwards.
void zGuiWidget::Show() {
  this->OnShow();
  this->shown = true;
}

void zGuiWidget::Hide() {
  this->OnHide();
  this->shown = false;
}

void zGuiWidget::Enable() {
  this->enabled = true;
  this->OnEnable();
}

void zGuiWidget::Disable() {
  this->enabled = false;
  this->OnDisable();
}

void zGuiWidget::SetButtonDownCommand(const char* cmd) {
  z_assert(cmd);
  this->buttonDownCommand = cmd;
}

void zGuiWidget::SetTooltip(const char* text) {
  z_assert(text);
  this->tooltip = text;
}

void zGuiWidget::SetBlinking(bool b, double duration) {
  this->blinking = b;
  // Every call restarts the blink clock. A duration of 0 disables the automatic stop in OnFrame.
  this->blinkStart = zGuiServer::Instance()->GetTime();
  this->blinkDuration = duration;
}

bool zGuiWidget::BlinkPhaseHigh() const {
  if (!this->blinking || this->blinkRate <= 0.0) return false;
  // With a rate of 1 s, a time of 12.7 gives fmod 0.7 > 0.5, which is high; 12.3 is low.
  return std::fmod(zGuiServer::Instance()->GetTime(), this->blinkRate) > this->blinkRate * 0.5;
}

zGuiWindow* zGuiWidget::GetOwnerWindow() {
  // The walk climbs only through widgets: the first ancestor that is neither a window nor a widget
  // ends it with null.
  for (zRoot* r = this; r; r = r->GetParent()) {
    if (zGuiWindow* w = dynamic_cast<zGuiWindow*>(r)) return w;
    if (!dynamic_cast<zGuiWidget*>(r)) return nullptr;
  }
  return nullptr;
}

zGuiWidget* zGuiWidget::GetParentWidget() const { return dynamic_cast<zGuiWidget*>(this->GetParent()); }

void zGuiWidget::PutEvent(int type) {
  zGuiEvent event(this, type);
  zGuiServer::Instance()->PutEvent(event);
}

bool zGuiWidget::RunCommand(const zString& cmd) {
  // An empty command returns false without reaching the server.
  if (cmd.IsEmpty()) return false;
  return zGuiServer::Instance()->RunCommand(this, cmd.Get());
}

// Writes the commands that rebuild this widget's state when replayed. HIDE and DISB are written
// only when the state differs from the defaults, and empty command texts and unnamed brushes are
// skipped. The tooltip is always written, even when empty, and the rect always comes last.
// Blinking saves its duration but not its start time, so on replay SetBlinking restarts the
// duration from the time of loading.
bool zGuiWidget::SaveCmds(zPersistServer* ps) {
  if (!zRoot::SaveCmds(ps)) return false;
  zCmd* cmd = nullptr;
  if (!this->shown) ps->PutCmd(ps->GetCmd(this, Z_FOURCC('H', 'I', 'D', 'E')));
  if (!this->IsEnabled()) ps->PutCmd(ps->GetCmd(this, Z_FOURCC('D', 'I', 'S', 'B')));
  const struct {
    const zString* text;
    zFourCC code;
  } texts[] = {
      {&this->command, Z_FOURCC('S', 'T', 'C', 'M')},      {&this->showCommand, Z_FOURCC('S', 'S', 'H', 'C')},
      {&this->hideCommand, Z_FOURCC('S', 'H', 'D', 'C')},  {&this->frameCommand, Z_FOURCC('S', 'F', 'R', 'C')},
      {&this->buttonDownCommand, Z_FOURCC('S', 'B', 'D', 'C')},
  };
  for (const auto& t : texts) {
    if (t.text->IsEmpty()) continue;
    cmd = ps->GetCmd(this, t.code);
    cmd->In()->SetS(t.text->Get());
    ps->PutCmd(cmd);
  }
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'T', 'T', 'P'));
  cmd->In()->SetS(this->tooltip.Get());
  ps->PutCmd(cmd);
  if (this->blinking) {
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'B', 'L', 'K'));
    cmd->In()->SetB(true);
    cmd->In()->SetF(float(this->blinkDuration));
    ps->PutCmd(cmd);
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'B', 'L', 'R'));
    cmd->In()->SetF(float(this->blinkRate));
    ps->PutCmd(cmd);
  }
  const struct {
    const zGuiBrush* brush;
    zFourCC code;
  } brushes[] = {
      {&this->defaultBrush, Z_FOURCC('S', 'D', 'F', 'B')},
      {&this->pressedBrush, Z_FOURCC('S', 'P', 'R', 'B')},
      {&this->highlightBrush, Z_FOURCC('S', 'H', 'L', 'B')},
      {&this->disabledBrush, Z_FOURCC('S', 'D', 'S', 'B')},
  };
  for (const auto& b : brushes) {
    if (!b.brush->HasName()) continue;
    cmd = ps->GetCmd(this, b.code);
    cmd->In()->SetS(b.brush->GetName());
    ps->PutCmd(cmd);
  }
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'T', 'P', 'S'));
  cmd->In()->SetF(this->rect.corner0.x);
  cmd->In()->SetF(this->rect.corner1.x);
  cmd->In()->SetF(this->rect.corner0.y);
  cmd->In()->SetF(this->rect.corner1.y);
  ps->PutCmd(cmd);
  return true;
}
