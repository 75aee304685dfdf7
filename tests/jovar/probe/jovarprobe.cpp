/*
  jovar_probe: the jovar program with one class of the tests' own,
  "jovartestprobe", for tests that play the program through its window
  and need to read what a GUI widget holds (a text view's lines, a dialog's
  answer) or to set up a window the way the program's own code would (a
  file dialog's folder, a message box's text): the GUI classes offer
  scripts no commands for these, so the probe reaches them through their
  C++ interface. It is built into the run folder beside jovar (so that
  "home:" is the same) and is not installed.

      new jovartestprobe /sys/probe
      /sys/probe.numlines $view          ;# a text view's number of lines

  An object of the wrong class (or "null") is logged and answers -1 or
  ":null:". `/sys/probe.end error|assert|exit` ends the program the way
  a bug or a library would (a fatal error, a failed assertion, exit(3)).
*/
#include <cstdlib>
#include <string>

#include "gui/zguicontextmenu.h"
#include "gui/zguifiledialog.h"
#include "gui/zguimessagebox.h"
#include "gui/zguitextview.h"
#include "gui/zguitoolwindows.h"
#include "jovarmain.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zroot.h"

namespace {

class zJovarTestProbe : public zRoot {};

// The object input of `cmd` as a T; logs and answers null for anything else.
template <class T>
T* In(zCmd* cmd, const char* what) {
  zObject* o = cmd->In()->GetO();
  T* t = dynamic_cast<T*>(o);
  if (!t) z_printf("jovartestprobe: no %s\n", what);
  return t;
}

void n_numlines(zObject*, zCmd* cmd) {
  auto* v = In<zGuiTextView>(cmd, "text view");
  cmd->Out()->SetI(v ? v->GetNumLines() : -1);
}
void n_line(zObject*, zCmd* cmd) {
  auto* v = In<zGuiTextView>(cmd, "text view");
  const int i = cmd->In()->GetI();
  cmd->Out()->SetS(v && i >= 0 && i < v->GetNumLines() ? v->GetLine(i) : nullptr);
}
void n_lineoffset(zObject*, zCmd* cmd) {
  auto* v = In<zGuiTextView>(cmd, "text view");
  cmd->Out()->SetI(v ? v->GetLineOffset() : -1);
}
void n_selectedindex(zObject*, zCmd* cmd) {
  auto* m = In<zGuiContextMenu>(cmd, "context menu");
  cmd->Out()->SetI(m ? m->GetSelectedIndex() : -1);
}
void n_setfilename(zObject*, zCmd* cmd) {
  auto* w = In<zGuiTextWindow>(cmd, "text window");
  const char* name = cmd->In()->GetS();
  if (w) w->SetFileName(name);
}
void n_setbox(zObject*, zCmd* cmd) {
  auto* b = In<zGuiMessageBox>(cmd, "message box");
  const char* text = cmd->In()->GetS();
  const int type = cmd->In()->GetI();
  if (!b) return;
  b->SetText(text);
  if (type >= zGuiMessageBox::NoButtons && type <= zGuiMessageBox::OkCancel) b->SetType(type);
}
void n_boxtext(zObject*, zCmd* cmd) {
  auto* b = In<zGuiMessageBox>(cmd, "message box");
  cmd->Out()->SetS(b ? b->GetText() : nullptr);
}
void n_answer(zObject*, zCmd* cmd) {
  auto* b = In<zGuiMessageBox>(cmd, "message box");
  cmd->Out()->SetS(b ? b->GetAnswer() : nullptr);
}
void n_setdialog(zObject*, zCmd* cmd) {
  auto* d = In<zGuiFileDialog>(cmd, "file dialog");
  const char* directory = cmd->In()->GetS();
  const bool save = cmd->In()->GetB();
  const char* extension = cmd->In()->GetS();
  const char* pattern = cmd->In()->GetS();
  const bool strip = cmd->In()->GetB();
  const char* name = cmd->In()->GetS();
  if (!d) return;
  d->SetDirectory(directory);
  d->SetSaveMode(save);
  d->SetExtension(extension);
  d->SetPattern(pattern);
  d->SetStripExtension(strip);
  d->SetFileName(name);
}
void n_result(zObject*, zCmd* cmd) {
  auto* d = In<zGuiFileDialog>(cmd, "file dialog");
  cmd->Out()->SetS(d ? d->GetResult() : nullptr);
}
void n_path(zObject*, zCmd* cmd) {
  auto* d = In<zGuiFileDialog>(cmd, "file dialog");
  const zString path = d ? d->GetPath() : zString("");
  cmd->Out()->SetS(d ? path.Get() : nullptr);
}

// Ends the program the way a bug or a library would, for tests of what every end leaves behind: "error" (a fatal
// error), "assert" (a failed assertion), "exit" (exit(3) from deep inside a frame). Anything else is logged.
void n_end(zObject*, zCmd* cmd) {
  const char* text = cmd->In()->GetS();
  const std::string how = text ? text : "";
  if (how == "error") z_error("jovartestprobe: a fatal error, as asked\n");
  if (how == "assert") z_assert(how == "no assertion holds here");
  if (how == "exit") std::exit(3);
  z_printf("jovartestprobe: no end '%s'\n", how.c_str());
}

}  // namespace

Z_IMPLEMENT_CLASS(zJovarTestProbe, jovartestprobe, "zroot")

void jovartestprobe_initcmds(zClass* cl) {
  cl->BeginCmds();
  cl->AddCmd("i_numlines_o", Z_FOURCC('P', 'N', 'L', 'N'), n_numlines);
  cl->AddCmd("s_line_oi", Z_FOURCC('P', 'L', 'I', 'N'), n_line);
  cl->AddCmd("i_lineoffset_o", Z_FOURCC('P', 'L', 'O', 'F'), n_lineoffset);
  cl->AddCmd("i_selectedindex_o", Z_FOURCC('P', 'S', 'E', 'L'), n_selectedindex);
  cl->AddCmd("v_setfilename_os", Z_FOURCC('P', 'T', 'F', 'N'), n_setfilename);
  cl->AddCmd("v_setbox_osi", Z_FOURCC('P', 'B', 'O', 'X'), n_setbox);
  cl->AddCmd("s_boxtext_o", Z_FOURCC('P', 'B', 'T', 'X'), n_boxtext);
  cl->AddCmd("s_answer_o", Z_FOURCC('P', 'A', 'N', 'S'), n_answer);
  cl->AddCmd("v_setdialog_osbssbs", Z_FOURCC('P', 'D', 'L', 'G'), n_setdialog);
  cl->AddCmd("s_result_o", Z_FOURCC('P', 'R', 'E', 'S'), n_result);
  cl->AddCmd("s_path_o", Z_FOURCC('P', 'P', 'T', 'H'), n_path);
  cl->AddCmd("v_end_s", Z_FOURCC('P', 'E', 'N', 'D'), n_end);
  cl->EndCmds();
}

void jovartestprobe_package(zKernelServer* ks) { Z_ADD_MODULE(ks, jovartestprobe); }

int main(int argc, char** argv) {
  return jovar_main(jovar_join_args(argc, argv).c_str(), jovartestprobe_package);
}
