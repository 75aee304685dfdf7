// Script commands of "zguitextwindow".
#include "gui/zguicmdargs.h"
#include "gui/zguitoolwindows.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace zguitextwindow_cmds {
namespace {

// v_setfilename_s: the file the window shows when it is shown next ("" or ":null:": none).
void n_setfilename(zObject* o, zCmd* cmd) { static_cast<zGuiTextWindow*>(o)->SetFileName(zguicmd::Str(cmd)); }

}  // namespace
}  // namespace zguitextwindow_cmds

void zguitextwindow_initcmds(zClass* cl) {
  using namespace zguitextwindow_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setfilename_s", Z_FOURCC('S', 'T', 'F', 'N'), n_setfilename);
  cl->EndCmds();
}
