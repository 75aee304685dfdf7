// Script commands of the four-way timeline.
#include <cmath>

#include "entity/j4wayanimtimeline.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace j4wayanimtimeline_cmds {
namespace {

// Every command in this file is registered only on this class by j4wayanimtimeline_initcmds, so
// the object can be downcast without a check.
j4WayAnimTimeline* Self(zObject* o) { return static_cast<j4WayAnimTimeline*>(o); }

// A setter for one direction: a missing file name is refused with a log line.
template <j4WayAnimTimeline::Dir D>
void n_setanim(zObject* o, zCmd* cmd) {
  // Null and empty names are both refused here, so the assertion on the file name in SetAnim never
  // sees a null.
  const char* s = cmd->In()->GetS();
  if (!s || !*s) {
    z_printf("j4wayanimtimeline: an animation file name is needed, refused\n");
    return;
  }
  Self(o)->SetAnim(D, s);
}

// Returns "0" while the direction has no loaded animation, because that is what GetAnim returns
// then.
template <j4WayAnimTimeline::Dir D>
void n_getanim(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetAnim(D)); }

void n_setmovementvar(zObject* o, zCmd* cmd) {
  const char* s = cmd->In()->GetS();
  if (!s || !*s) {
    z_printf("j4wayanimtimeline.setmovementvar: a variable name is needed, refused\n");
    return;
  }
  Self(o)->SetMovementVar(s);
}

// With no movement variable, or no variable server, nothing is written to the output.
void n_getmovementvar(zObject* o, zCmd* cmd) {
  if (const char* name = Self(o)->GetMovementVar()) cmd->Out()->SetS(name);
}

// v_setdeltaspeed_f: a finite rate of 0 or more (anything else would poison the direction).
void n_setdeltaspeed(zObject* o, zCmd* cmd) {
  // NaN and the infinities fail the isfinite test and negatives fail the second test. A rate of 0
  // is accepted and makes the per-frame turning step 0, so the direction then stops changing.
  const float s = cmd->In()->GetF();
  if (!std::isfinite(s) || s < 0.0f) {
    z_printf("j4wayanimtimeline.setdeltaspeed: %g refused, must be a finite value of 0 or more\n", (double)s);
    return;
  }
  Self(o)->SetDeltaSpeed(s);
}
void n_getdeltaspeed(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetDeltaSpeed()); }

}  // namespace
}  // namespace j4wayanimtimeline_cmds

// The four animation setters share one template body, and so do the four getters; the template
// argument picks the direction.
void j4wayanimtimeline_initcmds(zClass* cl) {
  using namespace j4wayanimtimeline_cmds;
  using T = j4WayAnimTimeline;
  cl->BeginCmds();
  cl->AddCmd("v_setbackanim_s", Z_FOURCC('S', 'T', 'B', 'A'), n_setanim<T::Back>);
  cl->AddCmd("s_getbackanim_v", Z_FOURCC('G', 'T', 'B', 'A'), n_getanim<T::Back>);
  cl->AddCmd("v_setforwardanim_s", Z_FOURCC('S', 'T', 'F', 'A'), n_setanim<T::Forward>);
  cl->AddCmd("s_getforwardanim_v", Z_FOURCC('G', 'T', 'F', 'A'), n_getanim<T::Forward>);
  cl->AddCmd("v_setleftanim_s", Z_FOURCC('S', 'T', 'L', 'A'), n_setanim<T::Left>);
  cl->AddCmd("s_getleftanim_v", Z_FOURCC('G', 'T', 'L', 'A'), n_getanim<T::Left>);
  cl->AddCmd("v_setrightanim_s", Z_FOURCC('S', 'T', 'R', 'A'), n_setanim<T::Right>);
  cl->AddCmd("s_getrightanim_v", Z_FOURCC('G', 'T', 'R', 'A'), n_getanim<T::Right>);
  cl->AddCmd("v_setmovementvar_s", Z_FOURCC('S', 'T', 'M', 'V'), n_setmovementvar);
  cl->AddCmd("s_getmovementvar_s", Z_FOURCC('G', 'T', 'M', 'V'), n_getmovementvar);
  cl->AddCmd("v_setdeltaspeed_f", Z_FOURCC('S', 'T', 'D', 'S'), n_setdeltaspeed);
  cl->AddCmd("f_getdeltaspeed_s", Z_FOURCC('G', 'T', 'D', 'S'), n_getdeltaspeed);
  cl->EndCmds();
}
