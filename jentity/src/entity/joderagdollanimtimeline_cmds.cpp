// The script commands of "joderagdollanimtimeline".
#include "entity/joderagdollanimtimeline.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace joderagdollanimtimeline_cmds {
namespace {

// The cast is unchecked; these handlers are only registered on this class in
// joderagdollanimtimeline_initcmds.
jODERagdollAnimTimeline* Self(zObject* o) { return static_cast<jODERagdollAnimTimeline*>(o); }

// A script's path argument; null (logged) when it gave none.
const char* PathArg(zCmd* cmd, const char* op) {
  // Consumes one string argument from the command.
  const char* s = cmd->In()->GetS();
  if (!s) z_printf("jODERagdollAnimTimeline::%s() - Error: no component path given.  Call failed.\n", op);
  return s;
}

void n_setodecomponent(zObject* o, zCmd* cmd) {
  // Without a path, the stored component reference stays as it was.
  if (const char* s = PathArg(cmd, "SetODEComponent")) Self(o)->SetODEComponent(s);
}

void n_getodecomponent(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetODEComponent()); }

void n_setskincomponent(zObject* o, zCmd* cmd) {
  if (const char* s = PathArg(cmd, "SetSkinComponent")) Self(o)->SetSkinComponent(s);
}

void n_getskincomponent(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetSkinComponent()); }

// The bone index is read before the limb ID, in the order of the "_ii" signature. The command
// returns nothing, so SetBoneMap's success flag does not reach the script.
void n_setbonemap(zObject* o, zCmd* cmd) {
  const int bone = cmd->In()->GetI();
  const int limb = cmd->In()->GetI();
  Self(o)->SetBoneMap(bone, limb);
}

// Reads one bone index and returns its limb ID. This is 0 for an unmapped or out-of-range bone.
void n_getbonemap(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetBoneMap(cmd->In()->GetI())); }

}  // namespace
}  // namespace joderagdollanimtimeline_cmds

// Each name reads as output types, command name, then input types (v none, s string, i int). Each
// name is bound to a four-character code and to its handler, between BeginCmds and EndCmds.
void joderagdollanimtimeline_initcmds(zClass* cl) {
  using namespace joderagdollanimtimeline_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setodecomponent_s", Z_FOURCC('S', 'T', 'O', 'C'), n_setodecomponent);
  cl->AddCmd("s_getodecomponent_v", Z_FOURCC('G', 'T', 'O', 'C'), n_getodecomponent);
  cl->AddCmd("v_setskincomponent_s", Z_FOURCC('S', 'T', 'S', 'C'), n_setskincomponent);
  cl->AddCmd("s_getskincomponent_v", Z_FOURCC('G', 'T', 'S', 'C'), n_getskincomponent);
  cl->AddCmd("v_setbonemap_ii", Z_FOURCC('S', 'T', 'B', 'M'), n_setbonemap);
  cl->AddCmd("i_getbonemap_i", Z_FOURCC('G', 'T', 'B', 'M'), n_getbonemap);
  cl->EndCmds();
}
