// Script commands of the chase camera.
#include <cmath>

#include "entity/jentity.h"
#include "entity/jodechasecamcomponent.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

namespace jodechasecamcomponent_cmds {
namespace {

jODEChasecamComponent* Self(zObject* o) { return static_cast<jODEChasecamComponent*>(o); }

// v_setlookatentity_o: the entity to follow.
void n_setlookatentity(zObject* o, zCmd* cmd) {
  jEntity* e = dynamic_cast<jEntity*>(cmd->In()->GetO());
  if (!e) {
    z_printf("jodechasecamcomponent.setlookatentity: no entity given, refused\n");
    return;
  }
  if (!Self(o)->GetManager()) {
    z_printf("jodechasecamcomponent.setlookatentity: the component was not made by an entity manager, refused\n");
    return;
  }
  Self(o)->SetLookatEntity(e);
}

// v_setzoomscale_f: the length change of one zoom step, finite and not negative.
void n_setzoomscale(zObject* o, zCmd* cmd) {
  const float s = cmd->In()->GetF();
  if (!std::isfinite(s) || s < 0.0f) {
    z_printf("jodechasecamcomponent.setzoomscale: %g refused, the scale must be finite and not negative\n", (double)s);
    return;
  }
  Self(o)->SetZoomScale(s);
}

}  // namespace
}  // namespace jodechasecamcomponent_cmds

void jodechasecamcomponent_initcmds(zClass* cl) {
  using namespace jodechasecamcomponent_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setlookatentity_o", Z_FOURCC('S', 'T', 'L', 'E'), n_setlookatentity);
  cl->AddCmd("v_setzoomscale_f", Z_FOURCC('S', 'T', 'Z', 'S'), n_setzoomscale);
  cl->EndCmds();
}
