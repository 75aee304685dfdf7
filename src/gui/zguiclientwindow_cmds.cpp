// Script commands of "zguiclientwindow".
#include "gui/zguicmdargs.h"
#include "gui/zguiclientwindow.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace zguiclientwindow_cmds {
namespace {

// The handlers cast the target object without checking it, so they must only be registered on
// zGuiClientWindow or a class derived from it.
zGuiClientWindow* Self(zObject* o) { return static_cast<zGuiClientWindow*>(o); }

// Each setter reads its one argument from the command's input list and each getter writes its one
// result to the output list. The letters in the registered names (b for bool, s for string, v for
// nothing) match these GetB/GetS/SetB calls.
void n_setmovable(zObject* o, zCmd* cmd) { Self(o)->SetMovable(cmd->In()->GetB()); }
void n_ismovable(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsMovable()); }
void n_setresizable(zObject* o, zCmd* cmd) { Self(o)->SetResizable(cmd->In()->GetB()); }
void n_isresizable(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsResizable()); }
void n_setclosebutton(zObject* o, zCmd* cmd) { Self(o)->SetCloseButton(cmd->In()->GetB()); }
void n_hasclosebutton(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->HasCloseButton()); }
// Forwards the string as it arrives; SetTitle stores a null string as an empty title.
void n_settitle(zObject* o, zCmd* cmd) { Self(o)->SetTitle(cmd->In()->GetS()); }
// s_gettitle_v: nothing (":null:") when the title is empty.
void n_gettitle(zObject* o, zCmd* cmd) { zguicmd::OutOrNull(cmd, Self(o)->GetTitle()); }

}  // namespace
}  // namespace zguiclientwindow_cmds

// Registers all eight commands between BeginCmds and EndCmds. Each one pairs a prototype name with
// a four-character code and one of the handlers above.
void zguiclientwindow_initcmds(zClass* cl) {
  using namespace zguiclientwindow_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setmovable_b", Z_FOURCC('S', 'M', 'O', 'V'), n_setmovable);
  cl->AddCmd("b_ismovable_v", Z_FOURCC('I', 'S', 'M', 'V'), n_ismovable);
  cl->AddCmd("v_setresizable_b", Z_FOURCC('S', 'R', 'E', 'S'), n_setresizable);
  cl->AddCmd("b_isresizable_v", Z_FOURCC('I', 'S', 'R', 'S'), n_isresizable);
  cl->AddCmd("v_setclosebutton_b", Z_FOURCC('S', 'C', 'L', 'B'), n_setclosebutton);
  cl->AddCmd("b_hasclosebutton_v", Z_FOURCC('G', 'C', 'L', 'B'), n_hasclosebutton);
  cl->AddCmd("v_settitle_s", Z_FOURCC('S', 'T', 'I', 'T'), n_settitle);
  cl->AddCmd("s_gettitle_v", Z_FOURCC('G', 'T', 'I', 'T'), n_gettitle);
  cl->EndCmds();
}
