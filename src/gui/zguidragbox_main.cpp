// zGuiDragBox: the rubber-band box and its events.
#include "gui/zguidragbox.h"

#include <algorithm>
#include <cmath>

#include "gui/zguievent.h"
#include "gui/zguiserver.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS(zGuiDragBox, zguidragbox, "zguiwidget")

namespace {

// Keeps box corners inside the normalised 0..1 screen.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

zGuiDragBox::zGuiDragBox()
    : dragThreshold(30.0f / 1024.0f), dragging(false), boxActive(false), startedSent(false), startPos(0.0f, 0.0f) {
  this->SetDefaultBrush("dragbox");
}

zGuiDragBox::~zGuiDragBox() {}

void zGuiDragBox::SetDragThreshold(float s) {
  // The script command tests this before calling, so a bad value from a script is logged rather
  // than tripping the assertion.
  z_assert(s > 0.0f);
  this->dragThreshold = s;
}

void zGuiDragBox::Update(const vector2& mousePos) {
  z_assert(this->dragging);
  const vector2 d = mousePos - this->startPos;
  // Movement must exceed the threshold on both axes; a drag along one axis only shows no box. For
  // example, start (0.5,0.5) and mouse (0.45,0.6) give d = (-0.05,0.1), which passes, and the box
  // becomes (0.45,0.5)-(0.5,0.6).
  if (std::fabs(d.x) > this->dragThreshold && std::fabs(d.y) > this->dragThreshold) {
    this->boxActive = true;
    this->box.corner0.x = Clamp01(std::min(mousePos.x, this->startPos.x));
    this->box.corner0.y = Clamp01(std::min(mousePos.y, this->startPos.y));
    this->box.corner1.x = Clamp01(std::max(mousePos.x, this->startPos.x));
    this->box.corner1.y = Clamp01(std::max(mousePos.y, this->startPos.y));
    this->SetRect(this->box);
  } else {
    this->boxActive = false;
  }
}

// A new press resets the box and the started flag, so each drag sends its own DragBoxStarted.
bool zGuiDragBox::OnButtonDown(const vector2& mousePos) {
  if (!this->IsEnabled()) return false;
  this->dragging = true;
  this->startPos = mousePos;
  this->boxActive = false;
  this->startedSent = false;
  return zGuiWidget::OnButtonDown(mousePos);
}

bool zGuiDragBox::OnMouseMoved(const vector2& mousePos) {
  if (!this->IsEnabled()) return false;
  if (this->dragging) {
    this->Update(mousePos);
    if (this->boxActive) {
      // DragBoxStarted goes out once per drag, just before the first DragBoxUpdated.
      if (!this->startedSent) {
        this->startedSent = true;
        this->PutEvent(zGuiEvent::DragBoxStarted);
      }
      this->PutEvent(zGuiEvent::DragBoxUpdated);
    }
  }
  return zGuiWidget::OnMouseMoved(mousePos);
}

bool zGuiDragBox::OnButtonUp(const vector2& mousePos) {
  if (!this->IsEnabled()) return false;
  if (this->dragging) {
    // The release position is applied first, so DragBoxFinished carries the final box. It is sent
    // only if the box is still above the threshold at release.
    this->Update(mousePos);
    this->dragging = false;
    if (this->boxActive) this->PutEvent(zGuiEvent::DragBoxFinished);
  }
  return zGuiWidget::OnButtonUp(mousePos);
}

bool zGuiDragBox::OnRButtonDown(const vector2& mousePos) {
  if (!this->IsEnabled()) return false;
  // A right click during a drag ends it with DragBoxCancelled, even if no box was ever shown.
  if (this->dragging) {
    this->dragging = false;
    this->PutEvent(zGuiEvent::DragBoxCancelled);
  }
  return zGuiWidget::OnRButtonDown(mousePos);
}

bool zGuiDragBox::Render() {
  if (!(this->IsEnabled() && this->dragging && this->boxActive && this->shown)) return false;
  zGuiServer* gui = zGuiServer::Instance();
  // The brush is drawn in opaque white, and the previous global colour is restored so that later
  // widgets draw unchanged.
  const vector4 saved = gui->GetGlobalColor();
  gui->SetGlobalColor(vector4(1.0f, 1.0f, 1.0f, 1.0f));
  gui->DrawBrush(this->GetScreenSpaceRect(), this->defaultBrush);
  gui->SetGlobalColor(saved);
  return true;
}

namespace zguidragbox_main {
namespace {

// v_setdragthreshold_f: a threshold of 0 or less is logged and refused.
void n_setdragthreshold(zObject* o, zCmd* cmd) {
  const float s = cmd->In()->GetF();
  // Written as !(s > 0) so that NaN is refused as well as zero and negatives.
  if (!(s > 0.0f)) {
    z_printf("zguidragbox.setdragthreshold: %g is not above 0, ignored\n", double(s));
    return;
  }
  static_cast<zGuiDragBox*>(o)->SetDragThreshold(s);
}

void n_getdragthreshold(zObject* o, zCmd* cmd) { cmd->Out()->SetF(static_cast<zGuiDragBox*>(o)->GetDragThreshold()); }

}  // namespace
}  // namespace zguidragbox_main

void zguidragbox_initcmds(zClass* cl) {
  using namespace zguidragbox_main;
  cl->BeginCmds();
  // Each name gives the output type, the command name and the input types; the four-character code
  // identifies the command.
  cl->AddCmd("v_setdragthreshold_f", Z_FOURCC('S', 'D', 'T', 'S'), n_setdragthreshold);
  cl->AddCmd("f_getdragthreshold_v", Z_FOURCC('G', 'D', 'T', 'S'), n_getdragthreshold);
  cl->EndCmds();
}
