// zGuiSceneControlWindow: the skin animator's states and clip weights.
#include <cstdio>
#include <cstring>

#include "gui/zguievent.h"
#include "gui/zguiformlayout.h"
#include "gui/zguiscenecontrolwindow.h"
#include "gui/zguiserver.h"
#include "gui/zguitoolwindow.h"
#include "kernel/zclass.h"
#include "variable/zvariableserver.h"

namespace {

const float kSpacing = 0.005f;

// Writes a global variable as a float (or an int), retyping one of another type.
void WriteGlobal(zVariable::Handle h, bool asInt, float value) {
  // With no variable server, or with an unresolved handle, nothing is written. Callers may
  // therefore pass StateChannel() before the channel exists.
  if (!zVariableServer::HasInstance() || h == zVariable::InvalidHandle) return;
  zVariableServer* vs = zVariableServer::Instance();
  const zVariable::Type type = asInt ? zVariable::Int : zVariable::Float;
  // A global stored as another type is retyped first, so the Set call below writes the requested
  // kind. When the context has no variable for the handle, the Set call still runs.
  if (zVariable* var = vs->GetGlobalVariableContext().GetVariable(h)) {
    if (var->GetType() != type) var->SetType(type);
  }
  // The int path truncates toward zero, so 2.9 becomes 2. WriteState passes whole indices, so
  // nothing is lost there.
  if (asInt) vs->SetIntVariable(h, int(value));
  else vs->SetFloatVariable(h, value);
}

// A text label of the animator part.
zGuiTextLabel* NewLabel(const zGuiToolBuilder& b, const char* name, const char* text) {
  zGuiTextLabel* l = b.New<zGuiTextLabel>("zguitextlabel", name);
  l->SetText(text);
  l->SetFont("GuiSmall");
  l->SetAlignment(zGuiTextLabel::Left);
  l->SetColor(vector4(0.0f, 0.0f, 0.0f, 1.0f));
  // The row height is fixed at 1.25 times the text height of the "GuiSmall" font, leaving a small
  // margin. The width may range over the whole form, from 0 to 1.
  const float h = l->GetTextExtent().y;
  l->SetMinSize(vector2(0.0f, 1.25f * h));
  l->SetMaxSize(vector2(1.0f, 1.25f * h));
  return l;
}

}  // namespace

// Weights are written as floats. OnEvent passes the slider value divided by 100, so a slider range
// of 0..100 becomes a weight of 0..1.
void zGuiSceneControlWindow::WriteWeight(zVariable::Handle h, float weight) { WriteGlobal(h, false, weight); }

// The selected state index is written as an int to the "chnCharState" global. OnFrame reads that
// global back to set the list selection.
void zGuiSceneControlWindow::WriteState(int index) { WriteGlobal(this->StateChannel(), true, float(index)); }

// Resolves the handle lazily and caches it. While it stays InvalidHandle, for example when no
// variable server exists yet, each call tries the lookup again.
zVariable::Handle zGuiSceneControlWindow::StateChannel() {
  if (this->stateChannel == zVariable::InvalidHandle && zVariableServer::HasInstance()) {
    this->stateChannel = zVariableServer::Instance()->GetVariableHandleByName("chnCharState");
  }
  return this->stateChannel;
}

// Returns the first object whose class pointer equals the one registered as "zskinanimator", so
// subclasses do not match. Returns null when that class is unknown, when start is null, or when
// nothing matches.
zRoot* zGuiSceneControlWindow::FindSkinAnimator(zRoot* start) {
  zClass* cls = zKernelServer::Instance()->FindClass("zskinanimator");
  if (!cls) return nullptr;
  // search(n) = n when it matches, else search(next sibling), then search(first child): a stack
  // visits the same objects in the same order without one call per sibling.
  std::vector<zRoot*> stack;
  if (start) stack.push_back(start);
  while (!stack.empty()) {
    zRoot* n = stack.back();
    stack.pop_back();
    // The class pointer is compared directly, with no IsA check.
    if (n->GetClass() == cls) return n;
    if (zRoot* child = n->GetHead()) stack.push_back(child);
    // The successor is pushed after the child, so it pops first and siblings are visited before
    // descending, as in the recursion above. The start node's own later siblings are part of the
    // walk.
    if (zRoot* next = n->GetSucc()) stack.push_back(next);
  }
  return nullptr;
}

// Formats a 0..100 slider value as a four-character weight. 100 gives "1.000000", cut to "1.00".
// 37.5 gives "0.375000", cut to "0.37", so the value is truncated, not rounded.
std::string zGuiSceneControlWindow::WeightText(float value) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%.6f", double(value / 100.0f));
  buf[4] = 0;
  return buf;
}

// An index out of range yields null. A valid index may also yield null once its slider has been
// released, because the stored reference is read with getunsafe.
zGuiHoriSliderGroup* zGuiSceneControlWindow::GetWeightSlider(int i) const {
  if (i < 0 || i >= int(this->weightSliders.size())) return nullptr;
  return this->weightSliders[size_t(i)]->getunsafe();
}

void zGuiSceneControlWindow::BuildAnimSection(zGuiWidget* above) {
  const float d = kSpacing;
  zGuiToolBuilder b(this->GetFormLayout());
  zGuiFormLayout* layout = b.Layout();

  // The states header hangs 0.025 below `above` and ends at 45% of the form width. This leaves
  // room for the channel header to its right.
  zGuiTextLabel* states = NewLabel(b, "StatesLabel", "AnimStates:");
  layout->AttachWidget(states, zGuiFormLayout::Top, above, 0.025f);
  layout->AttachForm(states, zGuiFormLayout::Left, d);
  layout->AttachPos(states, zGuiFormLayout::Right, 0.45f);
  states->OnShow();
  this->refStatesLabel.set(states);

  zGuiTextView* view = b.New<zGuiTextView>("zguitextview", "AnimStates");
  view->SetSelectionEnabled(true);
  view->SetDefaultBrush("list_background");
  view->SetHighlightBrush("list_selection");
  // The state list runs from its header down to the form bottom and ends at 40% of the width.
  // BuildWeightSliders attaches the sliders to its right edge.
  layout->AttachWidget(view, zGuiFormLayout::Top, states, d);
  layout->AttachForm(view, zGuiFormLayout::Left, d);
  layout->AttachForm(view, zGuiFormLayout::Bottom, d);
  layout->AttachPos(view, zGuiFormLayout::Right, 0.4f);
  view->OnShow();
  this->refAnimStates.set(view);

  // The channel header sits to the right of the states header at the same height. The first weight
  // slider hangs from it.
  zGuiTextLabel* chn = NewLabel(b, "ChnLabel", "WeightChannels:");
  layout->AttachWidget(chn, zGuiFormLayout::Left, states, d);
  layout->AttachWidget(chn, zGuiFormLayout::Top, above, 0.025f);
  layout->AttachForm(chn, zGuiFormLayout::Right, d);
  chn->OnShow();
  this->refChnLabel.set(chn);

  // The states, so that the first build has a selection to follow.
  zSkinAnimator* anim = this->refSkinAnimator.getunsafe();
  view->BeginAppend();
  const int n = anim ? anim->GetNumStates() : 0;
  for (int i = 0; i < n; i++) {
    const char* name = anim->GetStateNameAt(i);
    view->AppendLine(name ? name : "");
  }
  view->EndAppend();
  // Mirrors the number of lines in the list, which is 0 when no animator is referenced.
  this->numAnimStates = n;
}

// Both lists are emptied together because chnHandles[i] belongs to weightSliders[i], and OnEvent
// indexes one by the other.
void zGuiSceneControlWindow::ReleaseWeightSliders() {
  for (auto& ref : this->weightSliders) zGuiReleaseChild(*ref);
  this->weightSliders.clear();
  this->chnHandles.clear();
}

// Rebuilds the sliders for the state selected in the list. With no animator, list, variable server
// or valid selection, it returns right after the release and leaves no sliders.
void zGuiSceneControlWindow::BuildWeightSliders() {
  this->ReleaseWeightSliders();
  zSkinAnimator* anim = this->refSkinAnimator.getunsafe();
  zGuiTextView* view = this->refAnimStates.getunsafe();
  if (!anim || !view || !zVariableServer::HasInstance()) return;
  zVariableServer* vs = zVariableServer::Instance();
  const int state = view->GetSelectionIndex();
  if (state < 0 || state >= anim->GetNumStates()) return;
  // One slider per distinct channel, in clip order.
  const int numClips = anim->GetNumClips(state);
  for (int c = 0; c < numClips; c++) {
    const char* channel = anim->GetClipAt(state, c);
    // Clips with a null or empty channel name get no slider.
    if (!channel || !channel[0]) continue;
    const zVariable::Handle h = vs->GetVariableHandleByName(channel);
    bool seen = false;
    // Linear duplicate check: clips that drive the same channel share one slider. For example,
    // clip channels "a", "b", "a" give two handles, a then b.
    for (zVariable::Handle k : this->chnHandles) seen = seen || (k == h);
    if (!seen) this->chnHandles.push_back(h);
  }

  const float d = kSpacing;
  {
    zGuiToolBuilder b(this->GetFormLayout());
    zGuiFormLayout* layout = b.Layout();
    zGuiWidget* above = this->refChnLabel.getunsafe();
    // Holds only the handles whose slider was actually created. After a channel is skipped,
    // chnHandles therefore stays index-aligned with weightSliders.
    std::vector<zVariable::Handle> made;
    for (size_t i = 0; i < this->chnHandles.size(); i++) {
      const zVariable::Handle h = this->chnHandles[i];
      const char* varName = vs->GetVariableName(h);
      std::string name = varName ? varName : "";
      // A name taken by another child of the window, or one that is a path, gets a name of its own.
      if (name.empty() || std::strchr(name.c_str(), '/') || layout->Find(name.c_str())) {
        // The fallback name is numbered by the current slider count, so the third slider becomes
        // "WeightSlider2". If that name is also taken, the channel is logged and skipped.
        name = "WeightSlider" + std::to_string(this->weightSliders.size());
        if (layout->Find(name.c_str())) {
          z_printf("zGuiSceneControlWindow: no free name for the weight slider of '%s'\n", varName ? varName : "");
          continue;
        }
      }
      zGuiHoriSliderGroup* s = b.New<zGuiHoriSliderGroup>("zguihorislidergroup", name.c_str());
      s->SetLeftText(varName ? varName : "");
      s->SetMinValue(0.0f);
      s->SetMaxValue(100.0f);
      // A new slider starts at full weight, 100, with the text "1.00". The global itself is not
      // written until the slider moves.
      s->SetValue(100.0f);
      s->SetRightText(WeightText(100.0f).c_str());
      s->SetKnobSize(60.0f);
      s->SetLeftWidth(0.25f);
      s->SetRightWidth(0.25f);
      // Each slider hangs below the previous one, starting under the channel header. It spans from
      // the state list's right edge to the form's right edge.
      layout->AttachWidget(s, zGuiFormLayout::Top, above, d);
      layout->AttachWidget(s, zGuiFormLayout::Left, view, d);
      layout->AttachForm(s, zGuiFormLayout::Right, d);
      s->OnShow();
      auto ref = std::make_unique<zRef<zGuiHoriSliderGroup>>();
      ref->set(s);
      this->weightSliders.push_back(std::move(ref));
      made.push_back(h);
      above = s;
    }
    this->chnHandles = made;
  }
  // A relayout gives the new sliders their positions, and UpdateLayout aligns their columns.
  this->UpdateLayout(this->rect);
}

void zGuiSceneControlWindow::OnFrame() {
  // Holds a reference to the window itself. If the base OnFrame releases the window, the isvalid
  // check below stops before any member is touched.
  zRef<zGuiWidget> self(this);
  if (zSkinAnimator* anim = this->refSkinAnimator.getunsafe()) {
    if (zGuiTextView* view = this->refAnimStates.getunsafe()) {
      // The list is refilled every frame, so states added to the animator appear without
      // rebuilding the window.
      view->BeginAppend();
      const int n = anim->GetNumStates();
      for (int i = 0; i < n; i++) {
        const char* name = anim->GetStateNameAt(i);
        view->AppendLine(name ? name : "");
      }
      view->EndAppend();
      this->numAnimStates = n;
      const zVariable::Handle h = this->StateChannel();
      if (h != zVariable::InvalidHandle) {
        const zVariable* var = zVariableServer::Instance()->GetGlobalVariableContext().GetVariable(h);
        // The selection follows the state global only while it holds an int. A value of another
        // type leaves the selection as it is.
        if (var && var->GetType() == zVariable::Int) view->SetSelectionIndex(var->GetInt());
      }
    }
  }
  zGuiClientWindow::OnFrame();
  if (!self.isvalid()) return;
  if (this->animSection && !this->refSkinAnimator.isvalid()) {
    // The animator is gone: a fresh window takes this one's place.
    this->animSection = false;
    // The replacement window is created visible. Closing this one afterwards runs OnHide, which
    // releases its children.
    zGuiServer::Instance()->NewWindow("zguiscenecontrolwindow", true);
    this->Close();
  }
}
