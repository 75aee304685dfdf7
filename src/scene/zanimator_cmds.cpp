// The script commands of "zanimator".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/zanimator.h"

namespace zanimator_cmds {
namespace {

// The casts below rely on the handlers being registered only for zAnimator.
zAnimator* Self(zObject* o) { return static_cast<zAnimator*>(o); }

// v_setchannel_s
void n_setchannel(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  // SetChannel asserts a name, so a missing one is logged and the command ignored.
  if (!name) {
    z_printf("zAnimator '%s': setchannel needs a name\n", Self(o)->GetName());
    return;
  }
  Self(o)->SetChannel(name);
}

// s_getchannel_v
void n_getchannel(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetChannel()); }

// v_setlooptype_s: "loop" or "clamp"; anything else is fatal.
void n_setlooptype(zObject* o, zCmd* cmd) { Self(o)->SetLoopType(zAnimLoopType::FromString(cmd->In()->GetS())); }

// s_getlooptype_v
void n_getlooptype(zObject* o, zCmd* cmd) { cmd->Out()->SetS(zAnimLoopType::ToString(Self(o)->GetLoopType())); }

}  // namespace
}  // namespace zanimator_cmds

// SCHN and SLPT are the ids zAnimator::SaveCmds writes, so a saved channel and loop type replay
// through these handlers.
void zanimator_initcmds(zClass* cl) {
  using namespace zanimator_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setchannel_s", Z_FOURCC('S', 'C', 'H', 'N'), n_setchannel);
  cl->AddCmd("s_getchannel_v", Z_FOURCC('G', 'C', 'H', 'N'), n_getchannel);
  cl->AddCmd("v_setlooptype_s", Z_FOURCC('S', 'L', 'P', 'T'), n_setlooptype);
  cl->AddCmd("s_getlooptype_v", Z_FOURCC('G', 'L', 'P', 'T'), n_getlooptype);
  cl->EndCmds();
}
