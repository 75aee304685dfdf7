// Script commands of the chase camera.
#include <cmath>

#include "entity/jentity.h"
#include "entity/jodechasecamcomponent.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace jodechasecamcomponent_cmds {
namespace {

// Casts without a check; each handler here is added only to this class's commands in
// jodechasecamcomponent_initcmds.
jODEChasecamComponent* Self(zObject* o) { return static_cast<jODEChasecamComponent*>(o); }

// v_setlookatentity_o: the entity to follow.
void n_setlookatentity(zObject* o, zCmd* cmd) {
  // dynamic_cast gives null both for a missing object and for one that is not an entity, and
  // either is refused.
  jEntity* e = dynamic_cast<jEntity*>(cmd->In()->GetO());
  if (!e) {
    z_printf("jodechasecamcomponent.setlookatentity: no entity given, refused\n");
    return;
  }
  // A component without a manager is refused before anything changes.
  if (!Self(o)->GetManager()) {
    z_printf("jodechasecamcomponent.setlookatentity: the component was not made by an entity manager, refused\n");
    return;
  }
  Self(o)->SetLookatEntity(e);
}

// v_setzoomscale_f: the length change of one zoom step, finite and not negative.
void n_setzoomscale(zObject* o, zCmd* cmd) {
  const float s = cmd->In()->GetF();
  // NaN and infinities are rejected along with negatives; zero is accepted.
  if (!std::isfinite(s) || s < 0.0f) {
    z_printf("jodechasecamcomponent.setzoomscale: %g refused, the scale must be finite and not negative\n", (double)s);
    return;
  }
  Self(o)->SetZoomScale(s);
}

// b_setzoomlimits_ff: the nearest and farthest ray length.
void n_setzoomlimits(zObject* o, zCmd* cmd) {
  const float nearest = cmd->In()->GetF();
  const float farthest = cmd->In()->GetF();
  // Reports whether the limits were taken; refused limits leave the old ones in place.
  cmd->Out()->SetB(Self(o)->SetZoomLimits(nearest, farthest));
}

void n_clearzoomlimits(zObject* o, zCmd*) { Self(o)->ClearZoomLimits(); }

void n_getzoomlimits(zObject* o, zCmd* cmd) {
  // There are three outputs in order: whether limits are set, then the stored nearest and
  // farthest, which are sent even when the flag is false.
  cmd->Out()->SetB(Self(o)->HasZoomLimits());
  cmd->Out()->SetF(Self(o)->GetZoomNearest());
  cmd->Out()->SetF(Self(o)->GetZoomFarthest());
}

void n_setfollowdead(zObject* o, zCmd* cmd) { Self(o)->SetFollowDead(cmd->In()->GetB()); }

void n_getfollowdead(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetFollowDead()); }

void n_setkeepinview(zObject* o, zCmd* cmd) { Self(o)->SetKeepInView(cmd->In()->GetB()); }

void n_getkeepinview(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetKeepInView()); }

}  // namespace
}  // namespace jodechasecamcomponent_cmds

void jodechasecamcomponent_initcmds(zClass* cl) {
  using namespace jodechasecamcomponent_cmds;
  // Each name gives the output types before its first underscore and the input types after its
  // last, matching what its handler reads and writes; a four-character code goes with each.
  cl->BeginCmds();
  cl->AddCmd("v_setlookatentity_o", Z_FOURCC('S', 'T', 'L', 'E'), n_setlookatentity);
  cl->AddCmd("v_setzoomscale_f", Z_FOURCC('S', 'T', 'Z', 'S'), n_setzoomscale);
  cl->AddCmd("b_setzoomlimits_ff", Z_FOURCC('S', 'Z', 'L', 'M'), n_setzoomlimits);
  cl->AddCmd("v_clearzoomlimits_v", Z_FOURCC('C', 'Z', 'L', 'M'), n_clearzoomlimits);
  cl->AddCmd("bff_getzoomlimits_v", Z_FOURCC('G', 'Z', 'L', 'M'), n_getzoomlimits);
  cl->AddCmd("v_setfollowdead_b", Z_FOURCC('S', 'F', 'D', 'D'), n_setfollowdead);
  cl->AddCmd("b_getfollowdead_v", Z_FOURCC('G', 'F', 'D', 'D'), n_getfollowdead);
  cl->AddCmd("v_setkeepinview_b", Z_FOURCC('S', 'K', 'I', 'V'), n_setkeepinview);
  cl->AddCmd("b_getkeepinview_v", Z_FOURCC('G', 'K', 'I', 'V'), n_getkeepinview);
  cl->EndCmds();
}
