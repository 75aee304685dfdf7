// Script commands of "zguitickerwidget". The speed comes from scripts: one
// that is not above 0 is logged and refused (the C++ setter asserts it).
#include "gui/zguitickerwidget.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace zguitickerwidget_cmds {
namespace {

zGuiTickerWidget* Self(zObject* o) { return static_cast<zGuiTickerWidget*>(o); }

void n_setscrollspeed(zObject* o, zCmd* cmd) {
  const float speed = cmd->In()->GetF();
  if (!(speed > 0.0f)) {
    z_printf("%s.setscrollspeed: speed %g refused (it must be above 0)\n", Self(o)->GetName(), double(speed));
    return;
  }
  Self(o)->SetScrollSpeed(speed);
}
void n_getscrollspeed(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetScrollSpeed()); }
void n_restart(zObject* o, zCmd*) { Self(o)->Restart(); }

}  // namespace
}  // namespace zguitickerwidget_cmds

void zguitickerwidget_initcmds(zClass* cl) {
  using namespace zguitickerwidget_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setscrollspeed_f", Z_FOURCC('S', 'S', 'C', 'S'), n_setscrollspeed);
  cl->AddCmd("f_getscrollspeed_v", Z_FOURCC('G', 'S', 'C', 'S'), n_getscrollspeed);
  cl->AddCmd("v_restart_v", Z_FOURCC('R', 'E', 'S', 'T'), n_restart);
  cl->EndCmds();
}
