// Script commands of the merged-mesh skinned component (nothing is saved).
#include "entity/jjmmskinnedmeshcomponent.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS(jJmmSkinnedMeshComponent, jjmmskinnedmeshcomponent, "jskinnedmeshcomponent")

namespace jjmmskinnedmeshcomponent_cmds {
namespace {

// Casts without a check, relying on these commands being bound only to this class.
jJmmSkinnedMeshComponent* Self(zObject* o) { return static_cast<jJmmSkinnedMeshComponent*>(o); }

// v_addmeshbyid_i
void n_addmeshbyid(zObject* o, zCmd* cmd) { Self(o)->AddMeshByID(cmd->In()->GetI()); }

// v_cleartomeshid_i
void n_cleartomeshid(zObject* o, zCmd* cmd) { Self(o)->ClearToMeshID(cmd->In()->GetI()); }

// v_generatefragments_v
void n_generatefragments(zObject* o, zCmd*) { Self(o)->GenerateFragments(); }

}  // namespace
}  // namespace jjmmskinnedmeshcomponent_cmds

// Registers each command under its script name and a four-character code. The suffix matches what
// the handler reads: _i is one integer, _v is no argument.
void jjmmskinnedmeshcomponent_initcmds(zClass* cl) {
  using namespace jjmmskinnedmeshcomponent_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_addmeshbyid_i", Z_FOURCC('A', 'D', 'M', 'S'), n_addmeshbyid);
  cl->AddCmd("v_cleartomeshid_i", Z_FOURCC('C', 'L', 'T', 'M'), n_cleartomeshid);
  cl->AddCmd("v_generatefragments_v", Z_FOURCC('G', 'T', 'F', 'G'), n_generatefragments);
  cl->EndCmds();
}
