// Script commands of "zguislideshow". A negative interval from a script is
// logged and refused (the C++ setter asserts it).
#include "gui/zguislideshow.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace zguislideshow_cmds {
namespace {

// The cast is unchecked; these handlers are registered only on the zguislideshow class by
// zguislideshow_initcmds.
zGuiSlideShow* Self(zObject* o) { return static_cast<zGuiSlideShow*>(o); }

void n_setinterval(zObject* o, zCmd* cmd) {
  const float seconds = cmd->In()->GetF();
  // The negated comparison refuses NaN as well as negative values.
  if (!(seconds >= 0.0f)) {
    z_printf("%s.setinterval: interval %g refused (it must not be negative)\n", Self(o)->GetName(), double(seconds));
    return;
  }
  Self(o)->SetInterval(seconds);
}
void n_setloopmode(zObject* o, zCmd* cmd) { Self(o)->SetLoopMode(cmd->In()->GetB()); }
void n_addpicture(zObject* o, zCmd* cmd) { Self(o)->AddPicture(cmd->In()->GetS()); }
void n_removeallpictures(zObject* o, zCmd*) { Self(o)->RemoveAllPictures(); }

}  // namespace
}  // namespace zguislideshow_cmds

// The four commands are registered between BeginCmds and EndCmds. Each name's last letter matches
// what its handler reads: f for GetF, b for GetB, s for GetS and v for no argument.
void zguislideshow_initcmds(zClass* cl) {
  using namespace zguislideshow_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setinterval_f", Z_FOURCC('S', 'I', 'T', 'V'), n_setinterval);
  cl->AddCmd("v_setloopmode_b", Z_FOURCC('S', 'L', 'M', 'D'), n_setloopmode);
  cl->AddCmd("v_addpicture_s", Z_FOURCC('A', 'P', 'I', 'C'), n_addpicture);
  cl->AddCmd("v_removeallpictures_v", Z_FOURCC('R', 'M', 'P', 'X'), n_removeallpictures);
  cl->EndCmds();
}
