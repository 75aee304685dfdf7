// Script commands of the world server.
#include <cmath>

#include "entity/jworldserver.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace jworldserver_cmds {
namespace {

jWorldServer* Self(zObject* o) { return static_cast<jWorldServer*>(o); }

void n_stoptime(zObject* o, zCmd* cmd) { Self(o)->StopTime(cmd->In()->GetB()); }

// Non-finite times and scales are refused here with a log line. The day length goes straight to
// SetDayLength, which itself refuses non-positive and non-finite lengths.
void n_settime(zObject* o, zCmd* cmd) {
  const float t = cmd->In()->GetF();
  if (!std::isfinite(t)) {
    z_printf("jworldserver.settime: time must be finite, refused\n");
    return;
  }
  Self(o)->SetTime(t);
}

void n_settimescale(zObject* o, zCmd* cmd) {
  const float s = cmd->In()->GetF();
  if (!std::isfinite(s)) {
    z_printf("jworldserver.settimescale: scale must be finite, refused\n");
    return;
  }
  Self(o)->SetTimeScale(s);
}

void n_setdaylength(zObject* o, zCmd* cmd) { Self(o)->SetDayLength(cmd->In()->GetF()); }

}  // namespace
}  // namespace jworldserver_cmds

// Each command name's last letter matches the argument its handler reads: b with GetB, f with
// GetF.
void jworldserver_initcmds(zClass* cl) {
  using namespace jworldserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_stoptime_b", Z_FOURCC('S', 'T', 'T', 'M'), n_stoptime);
  cl->AddCmd("v_settime_f", Z_FOURCC('S', 'E', 'T', 'M'), n_settime);
  cl->AddCmd("v_settimescale_f", Z_FOURCC('S', 'T', 'M', 'S'), n_settimescale);
  cl->AddCmd("v_setdaylength_f", Z_FOURCC('S', 'D', 'Y', 'L'), n_setdaylength);
  cl->EndCmds();
}
