// The script commands of "zblendshapeanimator".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/zblendshapeanimator.h"

namespace zblendshapeanimator_cmds {
namespace {

// The casts rely on the handlers being registered only for zBlendShapeAnimator.
zBlendShapeAnimator* Self(zObject* o) { return static_cast<zBlendShapeAnimator*>(o); }

// v_setanimation_s: a script that passes no string sets the empty name.
void n_setanimation(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  // SetAnimation asserts that the name is not null.
  Self(o)->SetAnimation(name ? name : "");
}

// s_getanimation_v
void n_getanimation(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetAnimation()); }

// v_setanimationgroup_i
void n_setanimationgroup(zObject* o, zCmd* cmd) { Self(o)->SetAnimationGroup(cmd->In()->GetI()); }

// i_getanimationgroup_v
void n_getanimationgroup(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetAnimationGroup()); }

}  // namespace
}  // namespace zblendshapeanimator_cmds

// SANI and SANG are the ids SaveCmds writes, so a saved animation and group replay through these
// handlers.
void zblendshapeanimator_initcmds(zClass* cl) {
  using namespace zblendshapeanimator_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setanimation_s", Z_FOURCC('S', 'A', 'N', 'I'), n_setanimation);
  cl->AddCmd("s_getanimation_v", Z_FOURCC('G', 'A', 'N', 'I'), n_getanimation);
  cl->AddCmd("v_setanimationgroup_i", Z_FOURCC('S', 'A', 'N', 'G'), n_setanimationgroup);
  cl->AddCmd("i_getanimationgroup_v", Z_FOURCC('G', 'A', 'N', 'G'), n_getanimationgroup);
  cl->EndCmds();
}
