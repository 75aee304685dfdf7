// Script commands of "zguihorislidergroup".
#include "gui/zguicmdargs.h"
#include "gui/zguislider2.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace zguihorislidergroup_cmds {
namespace {

// Every handler below reads its single argument from cmd->In() and passes it to the matching
// setter; getvalue writes the float to cmd->Out() instead.
zGuiHoriSliderGroup* Self(zObject* o) { return static_cast<zGuiHoriSliderGroup*>(o); }

void n_setlefttext(zObject* o, zCmd* cmd) { Self(o)->SetLeftText(cmd->In()->GetS()); }
void n_setrighttext(zObject* o, zCmd* cmd) { Self(o)->SetRightText(cmd->In()->GetS()); }
void n_setminvalue(zObject* o, zCmd* cmd) { Self(o)->SetMinValue(cmd->In()->GetF()); }
void n_setmaxvalue(zObject* o, zCmd* cmd) { Self(o)->SetMaxValue(cmd->In()->GetF()); }
// Once the group is shown, this also moves the slider knob; before that, only the stored value
// changes.
void n_setvalue(zObject* o, zCmd* cmd) { Self(o)->SetValue(cmd->In()->GetF()); }
void n_getvalue(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetValue()); }
void n_setleftwidth(zObject* o, zCmd* cmd) { Self(o)->SetLeftWidth(cmd->In()->GetF()); }
void n_setrightwidth(zObject* o, zCmd* cmd) { Self(o)->SetRightWidth(cmd->In()->GetF()); }
// The name is only stored. The labels pick it up in OnShow, and GetTextWidths measures with it.
void n_setlabelfont(zObject* o, zCmd* cmd) {
  // A font name is needed; ":null:" is refused.
  if (const char* name = zguicmd::Text(cmd, "zguihorislidergroup.setlabelfont")) Self(o)->SetLabelFont(name);
}
void n_setknobsize(zObject* o, zCmd* cmd) { Self(o)->SetKnobSize(cmd->In()->GetF()); }

}  // namespace
}  // namespace zguihorislidergroup_cmds

// Registers the commands between BeginCmds and EndCmds. Each prototype name spells return type,
// name and argument type, with v for none, s for string and f for float. Each command has its own
// four-character code.
void zguihorislidergroup_initcmds(zClass* cl) {
  using namespace zguihorislidergroup_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setlefttext_s", Z_FOURCC('S', 'L', 'F', 'T'), n_setlefttext);
  cl->AddCmd("v_setrighttext_s", Z_FOURCC('S', 'R', 'G', 'T'), n_setrighttext);
  cl->AddCmd("v_setminvalue_f", Z_FOURCC('S', 'M', 'I', 'N'), n_setminvalue);
  cl->AddCmd("v_setmaxvalue_f", Z_FOURCC('S', 'M', 'A', 'X'), n_setmaxvalue);
  cl->AddCmd("v_setvalue_f", Z_FOURCC('S', 'V', 'A', 'L'), n_setvalue);
  cl->AddCmd("f_getvalue_v", Z_FOURCC('G', 'V', 'A', 'L'), n_getvalue);
  cl->AddCmd("v_setleftwidth_f", Z_FOURCC('S', 'L', 'W', 'D'), n_setleftwidth);
  cl->AddCmd("v_setrightwidth_f", Z_FOURCC('S', 'F', 'W', 'D'), n_setrightwidth);
  cl->AddCmd("v_setlabelfont_s", Z_FOURCC('S', 'F', 'O', 'N'), n_setlabelfont);
  cl->AddCmd("v_setknobsize_f", Z_FOURCC('S', 'K', 'S', 'Z'), n_setknobsize);
  cl->EndCmds();
}
