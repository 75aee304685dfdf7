// Script commands of "ztimeserver". Times pass through scripts as 32-bit
// floats; steps and times given by a script are checked before use, so a
// script cannot reach the fatal checks of the C++ interface.
#include <cmath>

#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/ztimeserver.h"

namespace ztimeserver_cmds {
namespace {

zTimeServer* Self(zObject* obj) { return static_cast<zTimeServer*>(obj); }

// A step from a script: finite and not negative, else the command is refused.
bool ValidStep(const char* cmdName, float dt) {
  if (std::isfinite(dt) && dt >= 0.0f) return true;
  z_printf("ztimeserver.%s: invalid step %f, must be a finite value >= 0\n", cmdName, (double)dt);
  return false;
}

// v_resettime_v: restarts the time at 0.
void n_resettime(zObject* o, zCmd* cmd) { Self(o)->ResetTime(); }

// v_stoptime_v: stops the clock.
void n_stoptime(zObject* o, zCmd* cmd) { Self(o)->StopTime(); }

// v_starttime_v: restarts a stopped clock.
void n_starttime(zObject* o, zCmd* cmd) { Self(o)->StartTime(); }

// f_gettime_v: the current time in seconds.
void n_gettime(zObject* o, zCmd* cmd) { cmd->Out()->SetF((float)Self(o)->GetTime()); }

// v_settime_f: sets the current time in seconds.
void n_settime(zObject* o, zCmd* cmd) {
  const float t = cmd->In()->GetF();
  if (!std::isfinite(t)) {
    z_printf("ztimeserver.settime: invalid time %f\n", (double)t);
    return;
  }
  Self(o)->SetTime((double)t);
}

// v_lockdeltat_f: locks the clock to fixed steps (0 unlocks it).
void n_lockdeltat(zObject* o, zCmd* cmd) {
  const float dt = cmd->In()->GetF();
  if (ValidStep("lockdeltat", dt)) Self(o)->LockDeltaT((double)dt);
}

// v_waitdeltat_f: sets the sleep per step (0 means none).
void n_waitdeltat(zObject* o, zCmd* cmd) {
  const float dt = cmd->In()->GetF();
  if (ValidStep("waitdeltat", dt)) Self(o)->WaitDeltaT((double)dt);
}

// f_getlockdeltat_v: the locked step.
void n_getlockdeltat(zObject* o, zCmd* cmd) { cmd->Out()->SetF((float)Self(o)->GetLockDeltaT()); }

// f_getwaitdeltat_v: the sleep per step.
void n_getwaitdeltat(zObject* o, zCmd* cmd) { cmd->Out()->SetF((float)Self(o)->GetWaitDeltaT()); }

// v_enableframetime_v: makes getframetime return the time sampled per step.
void n_enableframetime(zObject* o, zCmd* cmd) { Self(o)->EnableFrameTime(); }

// v_disableframetime_v: makes getframetime return the current time.
void n_disableframetime(zObject* o, zCmd* cmd) { Self(o)->DisableFrameTime(); }

// f_getframetime_v: the frame time.
void n_getframetime(zObject* o, zCmd* cmd) { cmd->Out()->SetF((float)Self(o)->GetFrameTime()); }

}  // namespace
}  // namespace ztimeserver_cmds

// Builds the command table of "ztimeserver".
void ztimeserver_initcmds(zClass* cl) {
  using namespace ztimeserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_resettime_v", Z_FOURCC('R', 'E', 'S', 'T'), n_resettime);
  cl->AddCmd("v_stoptime_v", Z_FOURCC('S', 'T', 'O', 'P'), n_stoptime);
  cl->AddCmd("v_starttime_v", Z_FOURCC('S', 'T', 'R', 'T'), n_starttime);
  cl->AddCmd("f_gettime_v", Z_FOURCC('G', 'E', 'T', 'T'), n_gettime);
  cl->AddCmd("v_settime_f", Z_FOURCC('S', 'E', 'T', 'T'), n_settime);
  cl->AddCmd("v_lockdeltat_f", Z_FOURCC('L', 'D', 'L', 'T'), n_lockdeltat);
  cl->AddCmd("v_waitdeltat_f", Z_FOURCC('W', 'T', 'D', 'T'), n_waitdeltat);
  cl->AddCmd("f_getlockdeltat_v", Z_FOURCC('G', 'L', 'D', 'T'), n_getlockdeltat);
  cl->AddCmd("f_getwaitdeltat_v", Z_FOURCC('G', 'W', 'D', 'T'), n_getwaitdeltat);
  cl->AddCmd("v_enableframetime_v", Z_FOURCC('E', 'N', 'F', 'T'), n_enableframetime);
  cl->AddCmd("v_disableframetime_v", Z_FOURCC('D', 'S', 'F', 'T'), n_disableframetime);
  cl->AddCmd("f_getframetime_v", Z_FOURCC('G', 'T', 'F', 'T'), n_getframetime);
  cl->EndCmds();
}
