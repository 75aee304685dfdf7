// Script commands of "zguitextentry".
#include <cstring>

#include "gui/zguicmdargs.h"
#include "gui/zguitextentry.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace zguitextentry_cmds {
namespace {

// The cast is unchecked. These handlers are only registered on the zguitextentry class.
zGuiTextEntry* Self(zObject* o) { return static_cast<zGuiTextEntry*>(o); }

using zguicmd::Str;

void n_setcursorbrush(zObject* o, zCmd* cmd) { Self(o)->SetCursorBrush(Str(cmd)); }
// s_getcursorbrush_v: nothing (":null:") when no cursor brush is named.
void n_getcursorbrush(zObject* o, zCmd* cmd) { zguicmd::OutOrNull(cmd, Self(o)->GetCursorBrush()); }
// Sizes outside 1..65536 are logged and refused; the entry keeps its line.
void n_setmaxlength(zObject* o, zCmd* cmd) { Self(o)->SetMaxLength(cmd->In()->GetI()); }
void n_getmaxlength(zObject* o, zCmd* cmd) {
  // The line editor exists from construction on, and SetMaxLength replaces it rather than clearing
  // it.
  z_assert(Self(o)->GetLineEditor());
  cmd->Out()->SetI(Self(o)->GetMaxLength());
}
// Activating an entry that is already active changes nothing, while deactivating it does not
// accept the text.
void n_setactive(zObject* o, zCmd* cmd) { Self(o)->SetActive(cmd->In()->GetB()); }
void n_getactive(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetActive()); }
// v_setemptytext_s: a text is needed; ":null:" is refused.
void n_setemptytext(zObject* o, zCmd* cmd) {
  // Text returns null for a refused argument, and in that case the empty text is left as it was.
  if (const char* text = zguicmd::Text(cmd, "zguitextentry.setemptytext")) Self(o)->SetEmptyText(text);
}
void n_getemptytext(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetEmptyText()); }
void n_setoverstrike(zObject* o, zCmd* cmd) { Self(o)->SetOverstrike(cmd->In()->GetB()); }
// Only the exact lowercase words "left" and "right" are accepted. Anything else, such as "center"
// or "Left", is reported and the position is kept. This also keeps scripts away from Center, which
// SetInitialCursorPos asserts against.
void n_setinitialcursorpos(zObject* o, zCmd* cmd) {
  const char* s = Str(cmd);
  if (0 == std::strcmp(s, "left")) {
    Self(o)->SetInitialCursorPos(zGuiTextEntry::Left);
  } else if (0 == std::strcmp(s, "right")) {
    Self(o)->SetInitialCursorPos(zGuiTextEntry::Right);
  } else {
    z_input_error("zguitextentry.setinitialcursorpos: Invalid string '%s'", s);
  }
}

}  // namespace
}  // namespace zguitextentry_cmds

// Each command's four-character code differs from the others in this class.
void zguitextentry_initcmds(zClass* cl) {
  using namespace zguitextentry_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setcursorbrush_s", Z_FOURCC('S', 'C', 'B', 'R'), n_setcursorbrush);
  cl->AddCmd("s_getcursorbrush_v", Z_FOURCC('G', 'C', 'B', 'R'), n_getcursorbrush);
  cl->AddCmd("v_setmaxlength_i", Z_FOURCC('S', 'M', 'X', 'L'), n_setmaxlength);
  cl->AddCmd("i_getmaxlength_v", Z_FOURCC('G', 'M', 'X', 'L'), n_getmaxlength);
  cl->AddCmd("v_setactive_b", Z_FOURCC('S', 'T', 'E', 'A'), n_setactive);
  cl->AddCmd("b_getactive_v", Z_FOURCC('G', 'T', 'E', 'A'), n_getactive);
  cl->AddCmd("v_setemptytext_s", Z_FOURCC('S', 'E', 'M', 'T'), n_setemptytext);
  cl->AddCmd("s_getemptytext_v", Z_FOURCC('G', 'E', 'M', 'T'), n_getemptytext);
  cl->AddCmd("v_setoverstrike_b", Z_FOURCC('S', 'O', 'V', 'S'), n_setoverstrike);
  cl->AddCmd("v_setinitialcursorpos_s", Z_FOURCC('S', 'I', 'C', 'P'), n_setinitialcursorpos);
  cl->EndCmds();
}
