// Script commands of the merged-mesh registry.
#include "jresource/jjmmserver.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

// Registered under "zroot" with the commands that jjmmserver_initcmds adds.
Z_IMPLEMENT_CLASS(jJmmServer, jjmmserver, "zroot")

namespace jjmmserver_cmds {
namespace {

jJmmServer* Self(zObject* o) { return static_cast<jJmmServer*>(o); }

void n_addmesh(zObject* o, zCmd* cmd) {
  const char* mesh = cmd->In()->GetS();
  const char* script = cmd->In()->GetS();
  // A missing argument answers 0, the same value AddMesh returns on failure.
  if (!mesh || !script) {
    z_printf("jjmmserver.addmesh: needs a mesh file and a palette script, refused\n");
    cmd->Out()->SetI(0);
    return;
  }
  cmd->Out()->SetI(Self(o)->AddMesh(mesh, script));
}

// Outside a palette script run by AddMesh, the server ignores the palette calls.
void n_beginjointpalette(zObject* o, zCmd* cmd) { Self(o)->BeginJointPalette(cmd->In()->GetI()); }

void n_setjointindices(zObject* o, zCmd* cmd) {
  // Arguments are read in order: the offset first, then exactly eight joint indices. This matches
  // the nine ints in the command's signature.
  const int offset = cmd->In()->GetI();
  int joints[8];
  for (int& j : joints) j = cmd->In()->GetI();
  Self(o)->SetJointIndices(offset, joints);
}

void n_endjointpalette(zObject* o, zCmd* cmd) { Self(o)->EndJointPalette(); }

}  // namespace
}  // namespace jjmmserver_cmds

void jjmmserver_initcmds(zClass* cl) {
  using namespace jjmmserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("i_addmesh_ss", Z_FOURCC('A', 'D', 'M', 'S'), n_addmesh);
  cl->AddCmd("v_beginjointpalette_i", Z_FOURCC('B', 'G', 'J', 'P'), n_beginjointpalette);
  cl->AddCmd("v_setjointindices_iiiiiiiii", Z_FOURCC('S', 'T', 'J', 'I'), n_setjointindices);
  cl->AddCmd("v_endjointpalette_v", Z_FOURCC('E', 'N', 'J', 'P'), n_endjointpalette);
  cl->EndCmds();
}
