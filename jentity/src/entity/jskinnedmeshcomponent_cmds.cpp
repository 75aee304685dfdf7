// Script commands of the skinned mesh component (nothing is saved).
#include "entity/jskinnedmeshcomponent.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS(jSkinnedMeshComponent, jskinnedmeshcomponent, "jrenderablecomponent")

namespace jskinnedmeshcomponent_cmds {
namespace {

jSkinnedMeshComponent* Self(zObject* o) { return static_cast<jSkinnedMeshComponent*>(o); }

// f_getrendercutoff_v
void n_getrendercutoff(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetRenderCutoff()); }

// v_setrendercutoff_f
void n_setrendercutoff(zObject* o, zCmd* cmd) { Self(o)->SetRenderCutoff(cmd->In()->GetF()); }

// v_loadshape_s: a script that gives no file name is refused with a log line.
void n_loadshape(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  if (!name || !*name) {
    z_printf("jskinnedmeshcomponent.loadshape: no file name given, refused\n");
    return;
  }
  Self(o)->LoadShape(name);
}

}  // namespace
}  // namespace jskinnedmeshcomponent_cmds

void jskinnedmeshcomponent_initcmds(zClass* cl) {
  using namespace jskinnedmeshcomponent_cmds;
  cl->BeginCmds();
  cl->AddCmd("f_getrendercutoff_v", Z_FOURCC('G', 'T', 'R', 'C'), n_getrendercutoff);
  cl->AddCmd("v_setrendercutoff_f", Z_FOURCC('S', 'T', 'R', 'C'), n_setrendercutoff);
  cl->AddCmd("v_loadshape_s", Z_FOURCC('L', 'D', 'S', 'H'), n_loadshape);
  cl->EndCmds();
}
