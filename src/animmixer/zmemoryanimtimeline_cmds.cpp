// The script commands of "zmemoryanimtimeline".
#include "animmixer/zmemoryanimtimeline.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace zmemoryanimtimeline_cmds {
namespace {

// Binds the four script commands of the memory timeline, which set or read the animation file name
// and the selected group, to the matching zMemoryAnimTimeline methods.
// zmemoryanimtimeline_initcmds registers them under their prototypes and ids.
zMemoryAnimTimeline* Self(zObject* o) { return static_cast<zMemoryAnimTimeline*>(o); }

void n_setanim(zObject* o, zCmd* cmd) {
  const char* s = cmd->In()->GetS();
  // A missing string becomes "0", the name SetAnim treats as no animation, because SetAnim asserts
  // on null.
  Self(o)->SetAnim(s ? s : "0");
}

void n_getanim(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetAnim()); }
void n_setanimstate(zObject* o, zCmd* cmd) { Self(o)->SetAnimState(cmd->In()->GetI()); }
void n_getanimstate(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetAnimState()); }

}  // namespace
}  // namespace zmemoryanimtimeline_cmds

void zmemoryanimtimeline_initcmds(zClass* cl) {
  using namespace zmemoryanimtimeline_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setanim_s", Z_FOURCC('S', 'T', 'A', 'N'), n_setanim);
  cl->AddCmd("s_getanim_v", Z_FOURCC('G', 'T', 'A', 'N'), n_getanim);
  cl->AddCmd("v_setanimstate_i", Z_FOURCC('S', 'T', 'A', 'S'), n_setanimstate);
  cl->AddCmd("i_getanimstate_v", Z_FOURCC('G', 'T', 'A', 'S'), n_getanimstate);
  cl->EndCmds();
}
