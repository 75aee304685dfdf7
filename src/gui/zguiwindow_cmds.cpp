// Script commands of "zguiwindow".
#include "gui/zguicmdargs.h"
#include "gui/zguiwindow.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace zguiwindow_cmds {
namespace {

// The cast is unchecked, so it holds only for objects of the class that zguiwindow_initcmds
// registers these commands on.
zGuiWindow* Self(zObject* o) { return static_cast<zGuiWindow*>(o); }

using zguicmd::Str;

// Each setter reads its one input argument and each getter writes one output; the letter after the
// last underscore in the registered name (s, b or f) gives the type read, and the first letter
// gives the type written.
void n_setescapecommand(zObject* o, zCmd* cmd) { Self(o)->SetEscapeCommand(Str(cmd)); }
void n_getescapecommand(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetEscapeCommand()); }
void n_setmodal(zObject* o, zCmd* cmd) { Self(o)->SetModal(cmd->In()->GetB()); }
void n_ismodal(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsModal()); }
void n_setdismissed(zObject* o, zCmd* cmd) { Self(o)->SetDismissed(cmd->In()->GetB()); }
void n_isdismissed(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsDismissed()); }
// Fade times are compared with differences of WindowTime in UpdateColor, where a time of at most
// 0.01 gives no fade.
void n_setfadeintime(zObject* o, zCmd* cmd) { Self(o)->SetFadeInTime(cmd->In()->GetF()); }
void n_setfadeouttime(zObject* o, zCmd* cmd) { Self(o)->SetFadeOutTime(cmd->In()->GetF()); }
// Close only starts the fade-out; the window becomes dismissed and runs its close command in a
// later OnFrame, once fadeOutTime has passed.
void n_close(zObject* o, zCmd* cmd) { Self(o)->Close(); }
void n_setclosecommand(zObject* o, zCmd* cmd) { Self(o)->SetCloseCommand(Str(cmd)); }
void n_getclosecommand(zObject* o, zCmd* cmd) { zguicmd::OutText(cmd, Self(o)->GetCloseCommand()); }

}  // namespace
}  // namespace zguiwindow_cmds

void zguiwindow_initcmds(zClass* cl) {
  using namespace zguiwindow_cmds;
  // Every command is added between BeginCmds and EndCmds, under both its prototype name
  // (v_setmodal_b takes a bool and returns nothing) and a four-character code.
  cl->BeginCmds();
  cl->AddCmd("v_setescapecommand_s", Z_FOURCC('S', 'E', 'S', 'H'), n_setescapecommand);
  cl->AddCmd("s_getescapecommand_v", Z_FOURCC('G', 'E', 'S', 'H'), n_getescapecommand);
  cl->AddCmd("v_setmodal_b", Z_FOURCC('S', 'M', 'O', 'D'), n_setmodal);
  cl->AddCmd("b_ismodal_v", Z_FOURCC('I', 'S', 'M', 'D'), n_ismodal);
  cl->AddCmd("v_setdismissed_b", Z_FOURCC('S', 'D', 'I', 'S'), n_setdismissed);
  cl->AddCmd("b_isdismissed_v", Z_FOURCC('I', 'S', 'D', 'S'), n_isdismissed);
  cl->AddCmd("v_setfadeintime_f", Z_FOURCC('S', 'F', 'I', 'T'), n_setfadeintime);
  cl->AddCmd("v_setfadeouttime_f", Z_FOURCC('S', 'F', 'O', 'T'), n_setfadeouttime);
  cl->AddCmd("v_close_v", Z_FOURCC('C', 'L', 'O', 'S'), n_close);
  cl->AddCmd("v_setclosecommand_s", Z_FOURCC('S', 'T', 'C', 'C'), n_setclosecommand);
  cl->AddCmd("s_getclosecommand_v", Z_FOURCC('G', 'T', 'C', 'C'), n_getclosecommand);
  cl->EndCmds();
}
