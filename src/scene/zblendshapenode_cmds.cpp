// The script commands of "zblendshapenode". Shape slots come from scripts and
// files: one outside 0..6 is refused with a log line and nothing changes.
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"
#include "scene/zblendshapenode.h"

namespace zblendshapenode_cmds {
namespace {

// The casts rely on the handlers being registered only for zBlendShapeNode.
zBlendShapeNode* Self(zObject* o) { return static_cast<zBlendShapeNode*>(o); }

// True for a slot the node has; otherwise logs the refused command.
bool SlotOk(zObject* o, int index, const char* cmdName) {
  // Accepts 0 <= index < MaxShapes; for example, -1 is logged with the command's name and refused.
  if (index >= 0 && index < zBlendShapeNode::MaxShapes) return true;
  z_printf("zBlendShapeNode '%s': %s: shape slot %d outside 0..%d, refused\n", Self(o)->GetName(), cmdName, index,
           zBlendShapeNode::MaxShapes - 1);
  return false;
}

// v_setmeshat_is
void n_setmeshat(zObject* o, zCmd* cmd) {
  const int index = cmd->In()->GetI();
  // Both arguments are read before the check, so a refused call still takes all its arguments.
  const char* name = cmd->In()->GetS();
  if (SlotOk(o, index, "setmeshat")) Self(o)->SetMeshAt(index, name);
}

// s_getmeshat_i
void n_getmeshat(zObject* o, zCmd* cmd) {
  const int index = cmd->In()->GetI();
  // A refused slot answers the empty string.
  cmd->Out()->SetS(SlotOk(o, index, "getmeshat") ? Self(o)->GetMeshAt(index) : "");
}

// i_getnumshapes_v
void n_getnumshapes(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetNumShapes()); }

// v_setgroupindex_i
void n_setgroupindex(zObject* o, zCmd* cmd) { Self(o)->SetGroupIndex(cmd->In()->GetI()); }

// i_getgroupindex_v
void n_getgroupindex(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetGroupIndex()); }

// v_setlocalboxat_iffffff: centre and extents
void n_setlocalboxat(zObject* o, zCmd* cmd) {
  const int index = cmd->In()->GetI();
  // All six floats, centre then extents, are read before the slot is checked.
  vector3 c, e;
  c.x = cmd->In()->GetF();
  c.y = cmd->In()->GetF();
  c.z = cmd->In()->GetF();
  e.x = cmd->In()->GetF();
  e.y = cmd->In()->GetF();
  e.z = cmd->In()->GetF();
  // bbox3 is built from the centre and the extents, in the same form the getter answers.
  if (SlotOk(o, index, "setlocalboxat")) Self(o)->SetLocalBoxAt(index, bbox3(c, e));
}

// ffffff_getlocalboxat_i: centre and extents
void n_getlocalboxat(zObject* o, zCmd* cmd) {
  const int index = cmd->In()->GetI();
  // A refused slot answers the centre and extents of a default bbox3.
  bbox3 b;
  if (SlotOk(o, index, "getlocalboxat")) b = Self(o)->GetLocalBoxAt(index);
  const vector3 c = b.Center();
  const vector3 e = b.Extents();
  cmd->Out()->SetF(c.x);
  cmd->Out()->SetF(c.y);
  cmd->Out()->SetF(c.z);
  cmd->Out()->SetF(e.x);
  cmd->Out()->SetF(e.y);
  cmd->Out()->SetF(e.z);
}

// v_setweightat_if
void n_setweightat(zObject* o, zCmd* cmd) {
  const int index = cmd->In()->GetI();
  const float w = cmd->In()->GetF();
  if (SlotOk(o, index, "setweightat")) Self(o)->SetWeightAt(index, w);
}

// f_getweightat_i
void n_getweightat(zObject* o, zCmd* cmd) {
  const int index = cmd->In()->GetI();
  // A refused slot answers a weight of 0.
  cmd->Out()->SetF(SlotOk(o, index, "getweightat") ? Self(o)->GetWeightAt(index) : 0.0f);
}

}  // namespace
}  // namespace zblendshapenode_cmds

// Registers the blend shape node's handlers; each command that takes a slot checks it through
// SlotOk before it reaches the node.
void zblendshapenode_initcmds(zClass* cl) {
  using namespace zblendshapenode_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setmeshat_is", Z_FOURCC('S', 'M', 'S', 'A'), n_setmeshat);
  cl->AddCmd("s_getmeshat_i", Z_FOURCC('G', 'M', 'S', 'A'), n_getmeshat);
  cl->AddCmd("i_getnumshapes_v", Z_FOURCC('G', 'N', 'M', 'S'), n_getnumshapes);
  cl->AddCmd("v_setgroupindex_i", Z_FOURCC('S', 'G', 'R', 'I'), n_setgroupindex);
  cl->AddCmd("i_getgroupindex_v", Z_FOURCC('G', 'G', 'R', 'I'), n_getgroupindex);
  cl->AddCmd("v_setlocalboxat_iffffff", Z_FOURCC('S', 'L', 'B', 'A'), n_setlocalboxat);
  cl->AddCmd("ffffff_getlocalboxat_i", Z_FOURCC('G', 'L', 'B', 'A'), n_getlocalboxat);
  cl->AddCmd("v_setweightat_if", Z_FOURCC('S', 'W', 'E', 'A'), n_setweightat);
  cl->AddCmd("f_getweightat_i", Z_FOURCC('G', 'W', 'E', 'A'), n_getweightat);
  cl->EndCmds();
}
