/*
  zGuiFormLayout: places its child widgets by attachment rules whenever its
  rectangle is set (script class "zguiformlayout", superclass "zguiwidget").

  An edge of a child can be attached to an edge of the form (AttachForm), to
  the facing side of another child (AttachWidget) or to a relative position
  in the form (AttachPos; the centre edges centre the child there). The
  child's minimum and maximum sizes are kept: the attached edge stays, the
  opposite edge gives way. Solving runs three passes over the rules in the
  order they were added: form and position rules, centre rules again, then
  widget rules (which see the results of the first two passes).

      layout->AttachForm(ok, zGuiFormLayout::Bottom, 0.005f);
      layout->AttachPos(ok, zGuiFormLayout::HCenter, 0.5f);
      layout->AttachWidget(text, zGuiFormLayout::Bottom, ok, 0.005f);
      layout->SetRect(r);                       // solves when shown

  A hidden layout only stores its rectangle. Rules whose widget has died
  are skipped when solving. Composite widgets that rebuild their children
  in OnShow call ClearAttachRules in OnHide.
*/
#pragma once

#include <memory>
#include <vector>

#include "gui/zguiwidget.h"
#include "kernel/zref.h"

class zGuiFormLayout : public zGuiWidget {
 public:
  // Attachment kinds.
  enum AttachType : int {
    Form = 0,
    Widget = 1,
    Pos = 2,
  };
  // Edges.
  enum Edge : int {
    Top = 1,
    Bottom = 2,
    Left = 3,
    Right = 4,
    HCenter = 5,
    VCenter = 6,
  };

  // No rules.
  zGuiFormLayout();
  // Drops the rules.
  ~zGuiFormLayout() override;

  // Solves the rules for the new size when shown, then stores the rectangle.
  void SetRect(const rectangle& r) override;

  // Attaches an edge of `widget` to the form at `offset`; the rule's index (asserts a widget).
  int AttachForm(zGuiWidget* widget, int edge, float offset);
  // Attaches an edge of `widget` to the facing side of `other`; the rule's index (asserts both).
  int AttachWidget(zGuiWidget* widget, int edge, zGuiWidget* other, float offset);
  // Attaches an edge of `widget` to the relative position `pos` (0..1) of the form; the rule's index.
  int AttachPos(zGuiWidget* widget, int edge, float pos);
  // Removes every rule.
  void ClearAttachRules();
  // Moves the position of the position rule `index` (ignored for other rules or a bad index).
  void SetAttachPos(int index, float pos);
  // Solves every rule for a form of the size of `r`, shown or not (composite widgets in OnShow).
  void UpdateLayout(const rectangle& r) { this->Solve(r.Width(), r.Height()); }
  // The number of rules.
  int GetNumAttachRules() const { return int(this->attachRules.size()); }
  // The edge of a name ("top", "bottom", "left", "right"), 0 for any other text.
  static int StringToEdge(const char* str);

 private:
  // One attachment rule.
  struct AttachRule {
    int type = Form;
    zRef<zGuiWidget> widget;
    zRef<zGuiWidget> other;
    int edge = 0;
    float offset = 0.0f;
  };
  // Appends a rule and returns its index.
  int AddRule(int type, zGuiWidget* widget, zGuiWidget* other, int edge, float offset);
  // Applies the size limits of `w` for the edge just attached.
  static void ApplyLimits(zGuiWidget* w, int edge, rectangle& r);
  // Solves every rule for a form of width `w` and height `h`.
  void Solve(float w, float h);

  std::vector<std::unique_ptr<AttachRule>> attachRules;
};

// Class-init of "zguiformlayout".
bool zguiformlayout_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguiformlayout".
void* zguiformlayout_new();
