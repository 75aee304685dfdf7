// Script commands of "zguicontextmenu".
#include "gui/zguicontextmenu.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace zguicontextmenu_cmds {
namespace {

// v_addentry_s: appends an entry.
void n_addentry(zObject* o, zCmd* cmd) {
  // A null string argument is passed on as empty, because AddEntry asserts that its entry is not
  // null.
  const char* s = cmd->In()->GetS();
  static_cast<zGuiContextMenu*>(o)->AddEntry(s ? s : "");
}

}  // namespace
}  // namespace zguicontextmenu_cmds

// Registers the class's script commands between BeginCmds and EndCmds.
void zguicontextmenu_initcmds(zClass* cl) {
  using namespace zguicontextmenu_cmds;
  cl->BeginCmds();
  // The command is registered under its signature name, with a four-character id and n_addentry as
  // its handler.
  cl->AddCmd("v_addentry_s", Z_FOURCC('A', 'D', 'D', 'E'), n_addentry);
  cl->EndCmds();
}
