// Script commands of the octree and its visitors.
#include <cmath>
#include <vector>

#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"
#include "octree/zoctree.h"

namespace zoctree_cmds {
namespace {

zOctree* Self(zObject* o) { return static_cast<zOctree*>(o); }

// v_setsubdivnum_i: the subdivision number; re-balances at once.
void n_setsubdivnum(zObject* o, zCmd* cmd) {
  const int n = cmd->In()->GetI();
  if (n < 1) {
    z_printf("zoctree.setsubdivnum: %d refused, must be 1 or more\n", n);
    return;
  }
  Self(o)->SetSubdivNum(n);
}

// i_getsubdivnum_v: the subdivision number.
void n_getsubdivnum(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetSubdivNum()); }

// v_setvisualize_b: switches drawing of the tree.
void n_setvisualize(zObject* o, zCmd* cmd) { Self(o)->SetVisualize(cmd->In()->GetB()); }

// b_getvisualize_v: whether the tree is drawn.
void n_getvisualize(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetVisualize()); }

// i_collect_o: runs a visitor over the tree; returns the number of elements found.
void n_collect(zObject* o, zCmd* cmd) {
  zObject* obj = static_cast<zObject*>(cmd->In()->GetO());
  zOctVisitor* visitor = dynamic_cast<zOctVisitor*>(obj);
  if (!visitor) {
    z_printf("zoctree.collect: the argument is not an octree visitor\n");
    cmd->Out()->SetI(0);
    return;
  }
  const int size = Self(o)->GetRoot()->all_num_elms;
  std::vector<zOctElement*> array((size_t)(size > 0 ? size : 1));
  cmd->Out()->SetI(Self(o)->Collect(visitor, array.data(), size));
}

// True when every value is a finite number.
bool AllFinite(std::initializer_list<float> values) {
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// v_setsphere_ffff: centre x, y, z and radius.
void n_setsphere(zObject* o, zCmd* cmd) {
  const float x = cmd->In()->GetF(), y = cmd->In()->GetF(), z = cmd->In()->GetF(), r = cmd->In()->GetF();
  if (!AllFinite({x, y, z, r})) {
    z_printf("zoctsphere.setsphere: refused, values must be finite\n");
    return;
  }
  static_cast<zOctSphere*>(o)->SetSphere(sphere(x, y, z, r));
}

// v_setbbox_ffffff: centre x, y, z and half extents x, y, z.
void n_setbbox(zObject* o, zCmd* cmd) {
  const float x = cmd->In()->GetF(), y = cmd->In()->GetF(), z = cmd->In()->GetF();
  const float ex = cmd->In()->GetF(), ey = cmd->In()->GetF(), ez = cmd->In()->GetF();
  if (!AllFinite({x, y, z, ex, ey, ez})) {
    z_printf("zoctbbox.setbbox: refused, values must be finite\n");
    return;
  }
  static_cast<zOctBBox*>(o)->SetBBox(bbox3(vector3(x, y, z), vector3(ex, ey, ez)));
}

}  // namespace
}  // namespace zoctree_cmds

void zoctree_initcmds(zClass* cl) {
  using namespace zoctree_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setsubdivnum_i", Z_FOURCC('S', 'S', 'D', 'N'), n_setsubdivnum);
  cl->AddCmd("i_getsubdivnum_v", Z_FOURCC('G', 'S', 'D', 'N'), n_getsubdivnum);
  cl->AddCmd("v_setvisualize_b", Z_FOURCC('S', 'V', 'I', 'S'), n_setvisualize);
  cl->AddCmd("b_getvisualize_v", Z_FOURCC('G', 'V', 'I', 'S'), n_getvisualize);
  cl->AddCmd("i_collect_o", Z_FOURCC('C', 'O', 'L', 'L'), n_collect);
  cl->EndCmds();
}

void zoctvisitor_initcmds(zClass* cl) {
  using namespace zoctree_cmds;
  cl->BeginCmds();
  cl->EndCmds();
}

void zoctsphere_initcmds(zClass* cl) {
  using namespace zoctree_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setsphere_ffff", Z_FOURCC('S', 'S', 'D', 'N'), n_setsphere);
  cl->EndCmds();
}

void zoctbbox_initcmds(zClass* cl) {
  using namespace zoctree_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setbbox_ffffff", Z_FOURCC('S', 'S', 'D', 'N'), n_setbbox);
  cl->EndCmds();
}

void zoctfrustum_initcmds(zClass* cl) {
  using namespace zoctree_cmds;
  cl->BeginCmds();
  cl->EndCmds();
}
