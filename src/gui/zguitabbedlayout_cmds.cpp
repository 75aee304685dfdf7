// Script commands of "zguitabbedlayout". Counts and indices come from
// scripts: out-of-range values are logged and refused here (the C++ methods
// assert them).
#include "gui/zguicheckbutton.h"
#include "gui/zguitabbedlayout.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace zguitabbedlayout_cmds {
namespace {

// The cast is unchecked. These handlers are only registered on the zguitabbedlayout class, so the
// object is taken to be a tabbed layout.
zGuiTabbedLayout* Self(zObject* o) { return static_cast<zGuiTabbedLayout*>(o); }

// True when `index` names a tab; logs the refusal of `cmd` otherwise.
bool CheckTab(zGuiTabbedLayout* t, int index, const char* cmd) {
  // Valid indices run from 0 to GetNumTabs() - 1. With 3 tabs, index 3 or -1 is logged and
  // refused.
  if (index >= 0 && index < t->GetNumTabs()) return true;
  z_printf("%s.%s: no tab %d (it has %d)\n", t->GetName(), cmd, index, t->GetNumTabs());
  return false;
}

void n_setnumtabs(zObject* o, zCmd* cmd) {
  const int n = cmd->In()->GetI();
  // SetNumTabs itself only asserts n > 0, so the script's range of 1 to MaxScriptTabs is enforced
  // here, before any child is created.
  if (n < 1 || n > zGuiTabbedLayout::MaxScriptTabs) {
    z_printf("%s.setnumtabs: %d tabs refused (1 to %d)\n", Self(o)->GetName(), n, zGuiTabbedLayout::MaxScriptTabs);
    return;
  }
  Self(o)->SetNumTabs(n);
}
void n_getnumtabs(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetNumTabs()); }
void n_setactivetab(zObject* o, zCmd* cmd) {
  const int i = cmd->In()->GetI();
  if (CheckTab(Self(o), i, "setactivetab")) Self(o)->SetActiveTab(i);
}
void n_getactivetab(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetActiveTab()); }
void n_gettabbuttonat(zObject* o, zCmd* cmd) {
  const int i = cmd->In()->GetI();
  // A refused index gives the script a null object instead of reading the tab array.
  cmd->Out()->SetO(CheckTab(Self(o), i, "gettabbuttonat") ? Self(o)->GetTabButtonAt(i) : nullptr);
}
void n_getchildlayoutat(zObject* o, zCmd* cmd) {
  const int i = cmd->In()->GetI();
  cmd->Out()->SetO(CheckTab(Self(o), i, "getchildlayoutat") ? Self(o)->GetChildLayoutAt(i) : nullptr);
}

}  // namespace
}  // namespace zguitabbedlayout_cmds

// Each signature is written as output_name_input, where v is void, i is int and o is an object.
// Each command also has its own four-character code.
void zguitabbedlayout_initcmds(zClass* cl) {
  using namespace zguitabbedlayout_cmds;
  // Commands are added between BeginCmds and EndCmds.
  cl->BeginCmds();
  cl->AddCmd("v_setnumtabs_i", Z_FOURCC('S', 'N', 'T', 'B'), n_setnumtabs);
  cl->AddCmd("i_getnumtabs_v", Z_FOURCC('G', 'N', 'T', 'B'), n_getnumtabs);
  cl->AddCmd("v_setactivetab_i", Z_FOURCC('S', 'A', 'T', 'B'), n_setactivetab);
  cl->AddCmd("i_getactivetab_v", Z_FOURCC('G', 'A', 'T', 'B'), n_getactivetab);
  cl->AddCmd("o_gettabbuttonat_i", Z_FOURCC('G', 'T', 'B', 'A'), n_gettabbuttonat);
  cl->AddCmd("o_getchildlayoutat_i", Z_FOURCC('G', 'C', 'H', 'L'), n_getchildlayoutat);
  cl->EndCmds();
}
