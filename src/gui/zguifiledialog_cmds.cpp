// Script commands of "zguifiledialog": the dialog's properties before it is
// shown, and the outcome (result, taken name and path) for the close command.
#include "gui/zguicmdargs.h"
#include "gui/zguifiledialog.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace {

// Every command here is registered on zguifiledialog, so the object is cast without a check.
zGuiFileDialog* Self(zObject* o) { return static_cast<zGuiFileDialog*>(o); }

using zguicmd::Str;

// A text index from a script: outside 0..8 it is logged and refused.
bool ValidTextId(int id, const char* cmd) {
  // The range check runs before SetText or GetText, which assert on a bad index.
  if (id >= 0 && id < zGuiFileDialog::NumTextIds) return true;
  z_printf("zguifiledialog.%s: text index %d outside 0..%d, ignored\n", cmd, id, zGuiFileDialog::NumTextIds - 1);
  return false;
}

void n_setdirectory(zObject* o, zCmd* cmd) { Self(o)->SetDirectory(Str(cmd)); }
void n_getdirectory(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetDirectory()); }
void n_setextension(zObject* o, zCmd* cmd) { Self(o)->SetExtension(Str(cmd)); }
void n_getextension(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetExtension()); }
void n_setfilename(zObject* o, zCmd* cmd) { Self(o)->SetFileName(Str(cmd)); }
// s_getfilename_v: nothing (":null:") when there is no file name.
void n_getfilename(zObject* o, zCmd* cmd) { zguicmd::OutOrNull(cmd, Self(o)->GetFileName()); }
// Empty until a file name has been taken, because GetPath returns an empty string then.
void n_getpath(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetPath().Get()); }
// "ok" or "cancel" once the dialog has closed through its buttons; before that, whatever the
// result currently holds.
void n_getresult(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetResult()); }
void n_setsavemode(zObject* o, zCmd* cmd) { Self(o)->SetSaveMode(cmd->In()->GetB()); }
void n_getsavemode(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetSaveMode()); }
// An empty pattern becomes "*", so an empty argument lists every name rather than none.
void n_setpattern(zObject* o, zCmd* cmd) {
  const char* p = Str(cmd);
  Self(o)->SetPattern(p[0] ? p : "*");
}
void n_getpattern(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetPattern()); }
// Stripping removes the last extension from listed names, for example "map.txt" shows as "map".
// TakeFileName then appends the dialog's extension again.
void n_setstripextension(zObject* o, zCmd* cmd) { Self(o)->SetStripExtension(cmd->In()->GetB()); }
void n_getstripextension(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetStripExtension()); }
// With this set, the lister starts with its first entry selected instead of none.
void n_setselectfirst(zObject* o, zCmd* cmd) { Self(o)->SetSelectFirst(cmd->In()->GetB()); }
void n_getselectfirst(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetSelectFirst()); }
void n_settext(zObject* o, zCmd* cmd) {
  // The index and the text are both read before validation, in the order of the "is" signature.
  const int id = cmd->In()->GetI();
  const char* text = Str(cmd);
  if (ValidTextId(id, "settext")) Self(o)->SetText(id, text);
}
// s_gettext_i: the text as it stands ("" when empty); an index outside 0..8 answers nothing (":null:").
void n_gettext(zObject* o, zCmd* cmd) {
  const int id = cmd->In()->GetI();
  if (ValidTextId(id, "gettext")) {
    zguicmd::OutText(cmd, Self(o)->GetText(id));
  } else {
    zguicmd::OutOrNull(cmd, nullptr);
  }
}

}  // namespace

void zguifiledialog_initcmds(zClass* cl) {
  cl->BeginCmds();
  cl->AddCmd("v_setdirectory_s", Z_FOURCC('F', 'D', 'S', 'D'), n_setdirectory);
  cl->AddCmd("s_getdirectory_v", Z_FOURCC('F', 'D', 'G', 'D'), n_getdirectory);
  cl->AddCmd("v_setextension_s", Z_FOURCC('F', 'D', 'S', 'E'), n_setextension);
  cl->AddCmd("s_getextension_v", Z_FOURCC('F', 'D', 'G', 'E'), n_getextension);
  cl->AddCmd("v_setfilename_s", Z_FOURCC('F', 'D', 'S', 'F'), n_setfilename);
  cl->AddCmd("s_getfilename_v", Z_FOURCC('F', 'D', 'G', 'F'), n_getfilename);
  cl->AddCmd("s_getpath_v", Z_FOURCC('F', 'D', 'G', 'P'), n_getpath);
  cl->AddCmd("s_getresult_v", Z_FOURCC('F', 'D', 'G', 'R'), n_getresult);
  cl->AddCmd("v_setsavemode_b", Z_FOURCC('F', 'D', 'S', 'M'), n_setsavemode);
  cl->AddCmd("b_getsavemode_v", Z_FOURCC('F', 'D', 'G', 'M'), n_getsavemode);
  cl->AddCmd("v_setpattern_s", Z_FOURCC('F', 'D', 'S', 'N'), n_setpattern);
  cl->AddCmd("s_getpattern_v", Z_FOURCC('F', 'D', 'G', 'N'), n_getpattern);
  cl->AddCmd("v_setstripextension_b", Z_FOURCC('F', 'D', 'S', 'X'), n_setstripextension);
  cl->AddCmd("b_getstripextension_v", Z_FOURCC('F', 'D', 'G', 'X'), n_getstripextension);
  cl->AddCmd("v_setselectfirst_b", Z_FOURCC('F', 'D', 'S', '1'), n_setselectfirst);
  cl->AddCmd("b_getselectfirst_v", Z_FOURCC('F', 'D', 'G', '1'), n_getselectfirst);
  // Each setter is paired with its getter. The settext/gettext pair takes the index of a text, and
  // the valid range is checked in ValidTextId.
  cl->AddCmd("v_settext_is", Z_FOURCC('F', 'D', 'S', 'T'), n_settext);
  cl->AddCmd("s_gettext_i", Z_FOURCC('F', 'D', 'G', 'T'), n_gettext);
  cl->EndCmds();
}
