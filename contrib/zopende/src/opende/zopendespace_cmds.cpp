// Script commands of the spaces, the hash space and the quad-tree space.
#include "kernel/zclass.h"
#include "opende/zopendespace.h"
#include "zopendecmdargs.h"

using zopende::InV3;

namespace zopendespace_cmds {
namespace {

// Unchecked casts: H is valid only on a zOpendeHashSpace.
zOpendeSpace* S(zObject* o) { return static_cast<zOpendeSpace*>(o); }
zOpendeHashSpace* H(zObject* o) { return static_cast<zOpendeHashSpace*>(o); }

void n_SetCleanup(zObject* o, zCmd* cmd) { S(o)->SetCleanup(cmd->In()->GetB()); }
void n_GetCleanup(zObject* o, zCmd* cmd) { cmd->Out()->SetB(S(o)->GetCleanup()); }
// The geom is named by a path string. The next two handlers take one the same way.
void n_AddGeom(zObject* o, zCmd* cmd) { S(o)->AddGeom(cmd->In()->GetS()); }
void n_RemoveGeom(zObject* o, zCmd* cmd) { S(o)->RemoveGeom(cmd->In()->GetS()); }
void n_ContainsGeom(zObject* o, zCmd* cmd) { cmd->Out()->SetB(S(o)->ContainsGeom(cmd->In()->GetS())); }
void n_GetNumGeoms(zObject* o, zCmd* cmd) { cmd->Out()->SetI(S(o)->GetNumGeoms()); }

// Outputs the low level and then the high one.
void n_GetLevels(zObject* o, zCmd* cmd) {
  int lo = 0, hi = 0;
  H(o)->GetLevels(lo, hi);
  cmd->Out()->SetI(lo);
  cmd->Out()->SetI(hi);
}
// The low level is read before the high one.
void n_SetLevels(zObject* o, zCmd* cmd) {
  const int lo = cmd->In()->GetI();
  H(o)->SetLevels(lo, cmd->In()->GetI());
}

// Reads the path, the centre, the extents and then an integer, in that order.
void n_Create2(zObject* o, zCmd* cmd) {
  const char* path = cmd->In()->GetS();
  const vector3 centre = InV3(cmd);
  const vector3 extents = InV3(cmd);
  static_cast<zOpendeQuadTreeSpace*>(o)->Create2(path, centre, extents, cmd->In()->GetI());
}

}  // namespace
}  // namespace zopendespace_cmds

void zopendespace_initcmds(zClass* cl) {
  using namespace zopendespace_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_SetCleanup_b", Z_FOURCC('S', 'C', 'L', 'N'), n_SetCleanup);
  cl->AddCmd("b_GetCleanup_v", Z_FOURCC('G', 'C', 'L', 'N'), n_GetCleanup);
  cl->AddCmd("v_AddGeom_s", Z_FOURCC('A', 'D', 'D', 'G'), n_AddGeom);
  cl->AddCmd("v_RemoveGeom_s", Z_FOURCC('R', 'E', 'M', 'G'), n_RemoveGeom);
  cl->AddCmd("b_ContainsGeom_s", Z_FOURCC('C', 'O', 'N', 'G'), n_ContainsGeom);
  cl->AddCmd("i_GetNumGeoms_v", Z_FOURCC('G', 'N', 'G', '_'), n_GetNumGeoms);
  cl->EndCmds();
}

// The level getter answers to 'SLVL' and the setter to 'GLVL': saved binary files name them so.
void zopendehashspace_initcmds(zClass* cl) {
  using namespace zopendespace_cmds;
  cl->BeginCmds();
  cl->AddCmd("ii_GetLevels_v", Z_FOURCC('S', 'L', 'V', 'L'), n_GetLevels);
  cl->AddCmd("v_SetLevels_ii", Z_FOURCC('G', 'L', 'V', 'L'), n_SetLevels);
  cl->EndCmds();
}

void zopendequadtreespace_initcmds(zClass* cl) {
  using namespace zopendespace_cmds;
  cl->BeginCmds();
  // "sffffffi" is one string, six floats and one int, the order n_Create2 reads them.
  cl->AddCmd("v_Create2_sffffffi", Z_FOURCC('C', 'R', 'E', '2'), n_Create2);
  cl->EndCmds();
}
