// Script commands of "zguitextview" and "zguidirlister".
#include "gui/zguicmdargs.h"
#include "gui/zguitextview.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace zguitextview_cmds {
namespace {

// Both casts are unchecked. View is used only by handlers registered in zguitextview_initcmds, and
// Lister only by those registered in zguidirlister_initcmds.
zGuiTextView* View(zObject* o) { return static_cast<zGuiTextView*>(o); }
zGuiDirLister* Lister(zObject* o) { return static_cast<zGuiDirLister*>(o); }

using zguicmd::Str;

// v_setfont_s: a font name is needed; ":null:" is refused.
void n_setfont(zObject* o, zCmd* cmd) {
  // A refused argument skips the setter and keeps the current font name.
  if (const char* name = zguicmd::Text(cmd, "zguitextview.setfont")) View(o)->SetFont(name);
}
void n_getfont(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, View(o)->GetFont()); }
// The text view's border is a single float used on every side, unlike the label's two-component
// border.
void n_setborder(zObject* o, zCmd* cmd) { View(o)->SetBorder(cmd->In()->GetF()); }
void n_getborder(zObject* o, zCmd* cmd) { cmd->Out()->SetF(View(o)->GetBorder()); }
// The floats are read in x, y, z, w order. The color applies to lines appended afterwards, not to
// lines already in the view.
void n_settextcolor(zObject* o, zCmd* cmd) {
  vector4 c;
  c.x = cmd->In()->GetF();
  c.y = cmd->In()->GetF();
  c.z = cmd->In()->GetF();
  c.w = cmd->In()->GetF();
  View(o)->SetTextColor(c);
}
void n_gettextcolor(zObject* o, zCmd* cmd) {
  const vector4& c = View(o)->GetTextColor();
  cmd->Out()->SetF(c.x);
  cmd->Out()->SetF(c.y);
  cmd->Out()->SetF(c.z);
  cmd->Out()->SetF(c.w);
}
// A script fills the view in three steps. beginappend clears all lines and colors, then each
// appendline adds one unwrapped line in the current text color. endappend then clamps the scroll
// offset and updates the slider, and without it the slider's range lags behind the lines.
void n_beginappend(zObject* o, zCmd*) { View(o)->BeginAppend(); }
void n_appendline(zObject* o, zCmd* cmd) { View(o)->AppendLine(Str(cmd)); }
void n_endappend(zObject* o, zCmd*) { View(o)->EndAppend(); }
// The count is the view's height divided by the font's line height. It looks up the font, so an
// unknown font name is reported here.
void n_getnumvisiblelines(zObject* o, zCmd* cmd) { cmd->Out()->SetI(View(o)->GetNumVisibleLines()); }
void n_setselectionenabled(zObject* o, zCmd* cmd) { View(o)->SetSelectionEnabled(cmd->In()->GetB()); }
// This is written as int 1 or 0 to match the "i_" output of i_getselectionenabled_v, although the
// setter reads a bool.
void n_getselectionenabled(zObject* o, zCmd* cmd) { cmd->Out()->SetI(View(o)->GetSelectionEnabled() ? 1 : 0); }
// The index is not range-checked here. An index outside the lines makes GetSelection return null
// and highlights no line.
void n_setselectionindex(zObject* o, zCmd* cmd) { View(o)->SetSelectionIndex(cmd->In()->GetI()); }
void n_getselectionindex(zObject* o, zCmd* cmd) { cmd->Out()->SetI(View(o)->GetSelectionIndex()); }

// v_setdirectory_s and v_setpattern_s need a text; ":null:" is refused.
void n_setdirectory(zObject* o, zCmd* cmd) {
  // A refused directory name leaves the current directory unchanged.
  if (const char* dir = zguicmd::Text(cmd, "zguidirlister.setdirectory")) Lister(o)->SetDirectory(dir);
}
void n_getdirectory(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Lister(o)->GetDirectory()); }
// The bool setters and getters here pass the flag straight through to the lister.
void n_setignoresubdirs(zObject* o, zCmd* cmd) { Lister(o)->SetIgnoreSubDirs(cmd->In()->GetB()); }
void n_getignoresubdirs(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Lister(o)->GetIgnoreSubDirs()); }
void n_setignorefiles(zObject* o, zCmd* cmd) { Lister(o)->SetIgnoreFiles(cmd->In()->GetB()); }
void n_getignorefiles(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Lister(o)->GetIgnoreFiles()); }
void n_setpattern(zObject* o, zCmd* cmd) {
  // As with the directory, a refused pattern leaves the current pattern unchanged.
  if (const char* pattern = zguicmd::Text(cmd, "zguidirlister.setpattern")) Lister(o)->SetPattern(pattern);
}
void n_getpattern(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Lister(o)->GetPattern()); }

}  // namespace
}  // namespace zguitextview_cmds

// Only view commands are registered here. The directory lister's own commands get their own table
// below.
void zguitextview_initcmds(zClass* cl) {
  using namespace zguitextview_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setfont_s", Z_FOURCC('S', 'F', 'N', 'T'), n_setfont);
  cl->AddCmd("s_getfont_v", Z_FOURCC('G', 'F', 'N', 'T'), n_getfont);
  cl->AddCmd("v_setborder_f", Z_FOURCC('S', 'B', 'R', 'D'), n_setborder);
  cl->AddCmd("f_getborder_v", Z_FOURCC('G', 'B', 'R', 'D'), n_getborder);
  cl->AddCmd("v_settextcolor_ffff", Z_FOURCC('S', 'T', 'X', 'C'), n_settextcolor);
  cl->AddCmd("ffff_gettextcolor_v", Z_FOURCC('G', 'T', 'X', 'C'), n_gettextcolor);
  cl->AddCmd("v_beginappend_v", Z_FOURCC('B', 'G', 'A', 'P'), n_beginappend);
  cl->AddCmd("v_appendline_s", Z_FOURCC('A', 'P', 'P', 'L'), n_appendline);
  cl->AddCmd("v_endappend_v", Z_FOURCC('E', 'D', 'A', 'P'), n_endappend);
  cl->AddCmd("i_getnumvisiblelines_v", Z_FOURCC('G', 'N', 'V', 'L'), n_getnumvisiblelines);
  cl->AddCmd("v_setselectionenabled_b", Z_FOURCC('S', 'S', 'L', 'E'), n_setselectionenabled);
  cl->AddCmd("i_getselectionenabled_v", Z_FOURCC('G', 'S', 'L', 'E'), n_getselectionenabled);
  cl->AddCmd("v_setselectionindex_i", Z_FOURCC('S', 'S', 'L', 'I'), n_setselectionindex);
  cl->AddCmd("i_getselectionindex_v", Z_FOURCC('G', 'S', 'L', 'I'), n_getselectionindex);
  cl->EndCmds();
}

// The handlers in this table cast to zGuiDirLister, so it must only be installed on that class.
void zguidirlister_initcmds(zClass* cl) {
  using namespace zguitextview_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setdirectory_s", Z_FOURCC('S', 'D', 'I', 'R'), n_setdirectory);
  cl->AddCmd("s_getdirectory_v", Z_FOURCC('G', 'D', 'I', 'R'), n_getdirectory);
  cl->AddCmd("v_setignoresubdirs_b", Z_FOURCC('S', 'I', 'S', 'D'), n_setignoresubdirs);
  cl->AddCmd("b_getignoresubdirs_v", Z_FOURCC('G', 'I', 'S', 'D'), n_getignoresubdirs);
  cl->AddCmd("v_setignorefiles_b", Z_FOURCC('S', 'I', 'F', 'L'), n_setignorefiles);
  cl->AddCmd("b_getignorefiles_v", Z_FOURCC('G', 'I', 'F', 'L'), n_getignorefiles);
  cl->AddCmd("v_setpattern_s", Z_FOURCC('S', 'P', 'T', 'N'), n_setpattern);
  cl->AddCmd("s_getpattern_v", Z_FOURCC('G', 'P', 'T', 'N'), n_getpattern);
  cl->EndCmds();
}
