// The script commands of "ztransformcurveanimator".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/ztransformcurveanimator.h"

namespace ztransformcurveanimator_cmds {
namespace {

// Static cast: these handlers are registered only on ztransformcurveanimator, so the object is
// taken to be a zTransformCurveAnimator.
zTransformCurveAnimator* Self(zObject* o) { return static_cast<zTransformCurveAnimator*>(o); }

// v_setanimation_s
void n_setanimation(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  // SetAnimation asserts on null, so a missing string is passed as "". LoadAnimation then treats
  // the empty name as nothing to load.
  Self(o)->SetAnimation(name ? name : "");
}

// s_getanimation_v
void n_getanimation(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetAnimation()); }

// v_setanimationgroup_i
void n_setanimationgroup(zObject* o, zCmd* cmd) { Self(o)->SetAnimationGroup(cmd->In()->GetI()); }

// i_getanimationgroup_v
void n_getanimationgroup(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetAnimationGroup()); }

}  // namespace
}  // namespace ztransformcurveanimator_cmds

// SANI and SAGR are the ids that zTransformCurveAnimator::SaveCmds writes, so a saved animator
// restores its name and group through these handlers.
void ztransformcurveanimator_initcmds(zClass* cl) {
  using namespace ztransformcurveanimator_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setanimation_s", Z_FOURCC('S', 'A', 'N', 'I'), n_setanimation);
  cl->AddCmd("s_getanimation_v", Z_FOURCC('G', 'A', 'N', 'I'), n_getanimation);
  cl->AddCmd("v_setanimationgroup_i", Z_FOURCC('S', 'A', 'G', 'R'), n_setanimationgroup);
  cl->AddCmd("i_getanimationgroup_v", Z_FOURCC('G', 'A', 'G', 'R'), n_getanimationgroup);
  cl->EndCmds();
}
