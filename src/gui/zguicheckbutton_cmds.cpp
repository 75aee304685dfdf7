// Script commands of "zguicheckbutton" and "zguicheckbuttongroup".
#include "gui/zguicheckbutton.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace zguicheckbutton_cmds {
namespace {

// Script commands for check buttons and check button groups. The two init functions register each
// handler on its class between BeginCmds and EndCmds, under a name and a four-character code. Each
// handler casts the object and moves one argument or result between the command and the widget.
// setonbuttonindex checks the index against the number of check-button children before passing it
// on, so a bad script index is only logged.
void n_setstate(zObject* o, zCmd* cmd) { static_cast<zGuiCheckButton*>(o)->SetState(cmd->In()->GetB()); }
void n_getstate(zObject* o, zCmd* cmd) { cmd->Out()->SetB(static_cast<zGuiCheckButton*>(o)->GetState()); }
// v_setonbuttonindex_i: an index with no check button is logged and refused.
void n_setonbuttonindex(zObject* o, zCmd* cmd) {
  zGuiCheckButtonGroup* group = static_cast<zGuiCheckButtonGroup*>(o);
  const int index = cmd->In()->GetI();
  int count = 0;
  // Counts only children that are check buttons, the same way the group numbers them.
  for (zRoot* r = group->GetHead(); r; r = r->GetSucc()) count += dynamic_cast<zGuiCheckButton*>(r) ? 1 : 0;
  if (index < 0 || index >= count) {
    z_printf("zguicheckbuttongroup.setonbuttonindex: no check button %d, ignored\n", index);
    return;
  }
  group->SetOnButtonIndex(index);
}
void n_getonbuttonindex(zObject* o, zCmd* cmd) {
  cmd->Out()->SetI(static_cast<zGuiCheckButtonGroup*>(o)->GetOnButtonIndex());
}

}  // namespace
}  // namespace zguicheckbutton_cmds

// Registers the state setter and getter.
void zguicheckbutton_initcmds(zClass* cl) {
  using namespace zguicheckbutton_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setstate_b", Z_FOURCC('S', 'T', 'S', 'T'), n_setstate);
  cl->AddCmd("b_getstate_v", Z_FOURCC('G', 'T', 'S', 'T'), n_getstate);
  cl->EndCmds();
}

// Registers the setter and getter of the index of the button that is on.
void zguicheckbuttongroup_initcmds(zClass* cl) {
  using namespace zguicheckbutton_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setonbuttonindex_i", Z_FOURCC('S', 'B', 'T', 'I'), n_setonbuttonindex);
  cl->AddCmd("i_getonbuttonindex_v", Z_FOURCC('G', 'B', 'T', 'I'), n_getonbuttonindex);
  cl->EndCmds();
}
