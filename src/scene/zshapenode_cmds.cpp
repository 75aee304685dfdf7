// The script commands of "zshapenode".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/zshapenode.h"

namespace zshapenode_cmds {
namespace {

zShapeNode* Self(zObject* o) { return static_cast<zShapeNode*>(o); }

void n_setmesh(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  Self(o)->SetMesh(name ? name : "");
}
void n_getmesh(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetMesh()); }
void n_setgroupindex(zObject* o, zCmd* cmd) { Self(o)->SetGroupIndex(cmd->In()->GetI()); }
void n_getgroupindex(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetGroupIndex()); }
void n_setmeshresourceloader(zObject* o, zCmd* cmd) { Self(o)->SetMeshResourceLoader(cmd->In()->GetS()); }
void n_getmeshresourceloader(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetMeshResourceLoader()); }

// v_setvertexshaderneed_b: true adds NeedsVertexShader to the usage, false removes it.
// False clears the flag rather than leaving the usage as it was: a node could
// otherwise never lose the flag once set, and the "setvertexshaderneed false"
// the node saves while the flag is off would not give that state back when
// loaded over a node that has it.
void n_setvertexshaderneed(zObject* o, zCmd* cmd) {
  const int usage = Self(o)->GetMeshUsage();
  if (cmd->In()->GetB()) Self(o)->SetMeshUsage(usage | zMesh2::NeedsVertexShader);
  else Self(o)->SetMeshUsage(usage & ~zMesh2::NeedsVertexShader);
}

void n_getvertexshaderneed(zObject* o, zCmd* cmd) {
  cmd->Out()->SetB(0 != (Self(o)->GetMeshUsage() & zMesh2::NeedsVertexShader));
}

}  // namespace
}  // namespace zshapenode_cmds

void zshapenode_initcmds(zClass* cl) {
  using namespace zshapenode_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setmesh_s", Z_FOURCC('S', 'M', 'S', 'H'), n_setmesh);
  cl->AddCmd("s_getmesh_v", Z_FOURCC('G', 'M', 'S', 'H'), n_getmesh);
  cl->AddCmd("v_setgroupindex_i", Z_FOURCC('S', 'G', 'R', 'I'), n_setgroupindex);
  cl->AddCmd("i_getgroupindex_v", Z_FOURCC('G', 'G', 'R', 'I'), n_getgroupindex);
  cl->AddCmd("v_setmeshresourceloader_s", Z_FOURCC('S', 'M', 'R', 'L'), n_setmeshresourceloader);
  cl->AddCmd("s_getmeshresourceloader_v", Z_FOURCC('G', 'M', 'R', 'L'), n_getmeshresourceloader);
  cl->AddCmd("v_setvertexshaderneed_b", Z_FOURCC('S', 'V', 'S', 'N'), n_setvertexshaderneed);
  cl->AddCmd("b_getvertexshaderneed_v", Z_FOURCC('G', 'V', 'S', 'N'), n_getvertexshaderneed);
  cl->EndCmds();
}
