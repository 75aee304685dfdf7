// zGuiWatcherWindow: environment variables under /sys/var matching a pattern.
#include <cstdio>

#include "gui/zguiformlayout.h"
#include "gui/zguiserver.h"
#include "gui/zguitextentry.h"
#include "gui/zguitextlabel.h"
#include "gui/zguitextview.h"
#include "gui/zguitoolwindow.h"
#include "gui/zguitoolwindows.h"
#include "kernel/zenv.h"
#include "util/zstrfuncs.h"

// Binds zGuiWatcherWindow to zguiwatcherwindow, derived from zguiclientwindow.
Z_IMPLEMENT_CLASS_NOCMDS(zGuiWatcherWindow, zguiwatcherwindow, "zguiclientwindow")

zGuiWatcherWindow::zGuiWatcherWindow() : envClass(zKernelServer::Instance()->FindClass("zenv")) {
  // The zenv class picks out the variables among /sys/var's children in UpdateList.
  z_assert(0 != this->envClass);
}

zGuiWatcherWindow::~zGuiWatcherWindow() {}

void zGuiWatcherWindow::OnShow() {
  zGuiClientWindow::OnShow();
  this->SetTitle("Debug Watcher");
  {
    // The braces end the builder, which pops the kernel's current object, before layout and
    // listing.
    zGuiToolBuilder b(this->GetFormLayout());
    zGuiFormLayout* layout = b.Layout();
    const vector4 black(0.0f, 0.0f, 0.0f, 1.0f);
    zGuiTextLabel* label = b.New<zGuiTextLabel>("zguitextlabel", "TextLabel");
    label->SetText("Pattern:");
    label->SetFont("GuiSmall");
    label->SetAlignment(zGuiTextLabel::Right);
    label->SetColor(black);
    // The row height is 1.25 times the label's text height. The entry reuses it so that both sit
    // on one line, with the minimum and maximum height equal so neither stretches.
    const float h = 1.25f * label->GetTextExtent().y;
    label->SetMinSize(vector2(0.0f, h));
    label->SetMaxSize(vector2(1.0f, h));
    layout->AttachForm(label, zGuiFormLayout::Top, 0.005f);
    layout->AttachForm(label, zGuiFormLayout::Left, 0.005f);
    // The label runs from the left edge to 25% of the form, and the entry from the label's right
    // edge to 75%.
    layout->AttachPos(label, zGuiFormLayout::Right, 0.25f);
    label->OnShow();
    this->refLabel.set(label);

    zGuiTextEntry* entry = b.New<zGuiTextEntry>("zguitextentry", "TextEntry");
    // The starting pattern "*" lists every variable.
    entry->SetText("*");
    entry->SetFont("GuiSmall");
    entry->SetAlignment(zGuiTextLabel::Left);
    entry->SetDefaultBrush("textentry_n");
    entry->SetPressedBrush("textentry_p");
    entry->SetHighlightBrush("textentry_h");
    entry->SetCursorBrush("textcursor");
    entry->SetColor(black);
    entry->SetMinSize(vector2(0.0f, h));
    entry->SetMaxSize(vector2(1.0f, h));
    layout->AttachForm(entry, zGuiFormLayout::Top, 0.005f);
    layout->AttachWidget(entry, zGuiFormLayout::Left, label, 0.005f);
    layout->AttachPos(entry, zGuiFormLayout::Right, 0.75f);
    entry->OnShow();
    this->refEntry.set(entry);

    zGuiTextView* view = b.New<zGuiTextView>("zguitextview", "TextView");
    view->SetAlignColumns(true);
    // The view starts below the label row and fills the rest of the form, edge to edge
    // horizontally.
    layout->AttachWidget(view, zGuiFormLayout::Top, label, 0.005f);
    layout->AttachForm(view, zGuiFormLayout::Left, 0.0f);
    layout->AttachForm(view, zGuiFormLayout::Right, 0.0f);
    layout->AttachForm(view, zGuiFormLayout::Bottom, 0.005f);
    view->OnShow();
    this->refTextView.set(view);
  }
  // The layout must be placed before widening, since zGuiWidenToText compares the text width with
  // the view's laid-out width.
  this->UpdateLayout(this->rect);
  // Listed at once, so that the window opens wide enough for the names and values it shows.
  this->UpdateList();
  zGuiWidenToText(this, this->refTextView.getunsafe());
}

void zGuiWatcherWindow::OnHide() {
  // The children are released on hide; the next OnShow builds them again.
  zGuiReleaseChild(this->refLabel);
  zGuiReleaseChild(this->refEntry);
  zGuiReleaseChild(this->refTextView);
  zGuiClientWindow::OnHide();
}

// Rebuilds the whole list on each call. Every zenv child of /sys/var whose name matches the
// entry's pattern gives one line of "name:" and its value, formatted by its type. If the entry has
// been released, the pattern "*" is used.
void zGuiWatcherWindow::UpdateList() {
  zGuiTextView* view = this->refTextView.getunsafe();
  if (!view) return;
  view->BeginAppend();
  int numLines = 0;
  zRoot* vars = zKernelServer::Instance()->Lookup("/sys/var");
  if (vars) {
    const char* pattern = this->refEntry.isvalid() ? this->refEntry->GetText() : "*";
    // snprintf truncates any line longer than MaxLineLength characters rather than overrunning the
    // buffer.
    char line[MaxLineLength + 1];
    for (zRoot* c = vars->GetHead(); c; c = c->GetSucc()) {
      // Children that are not zenv objects are skipped before the cast below, which relies on this
      // check.
      if (!c->IsA(this->envClass) || !z_strmatch(c->GetName(), pattern)) continue;
      zEnv* env = static_cast<zEnv*>(c);
      const char* name = env->GetName();
      switch (env->GetType()) {
        case zArg::Int:
          std::snprintf(line, sizeof(line), "%s:\t%d", name, env->GetI());
          break;
        case zArg::Float:
          std::snprintf(line, sizeof(line), "%s:\t%f", name, double(env->GetF()));
          break;
        case zArg::String:
          std::snprintf(line, sizeof(line), "%s:\t%s", name, env->GetS() ? env->GetS() : "");
          break;
        case zArg::Bool:
          std::snprintf(line, sizeof(line), "%s:\t%s", name, env->GetB() ? "true" : "false");
          break;
        case zArg::Float4: {
          const float4 f = env->GetF4();
          std::snprintf(line, sizeof(line), "%s: %f %f %f %f\n", name, double(f.x), double(f.y), double(f.z),
                        double(f.w));
          break;
        }
        default:
          std::snprintf(line, sizeof(line), "%s: <unknown data type>\n", name);
          break;
      }
      view->AppendLine(line);
      numLines++;
    }
  }
  // "no matches" is shown both when nothing matches and when /sys/var does not exist.
  if (numLines == 0) view->AppendLine("no matches");
  view->EndAppend();
}

// The list is rebuilt every frame while shown, so both value changes and pattern edits appear at
// once.
void zGuiWatcherWindow::OnFrame() {
  if (this->shown) this->UpdateList();
  zGuiClientWindow::OnFrame();
}
