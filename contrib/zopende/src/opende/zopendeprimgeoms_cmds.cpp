// Script commands of the sphere, box, capsule, plane and ray geoms.
#include "kernel/zclass.h"
#include "opende/zopendegeoms.h"
#include "zopendecmdargs.h"

using zopende::InV3;
using zopende::OutV3;

namespace zopendeprimgeoms_cmds {
namespace {

// These are unchecked casts, so each handler below is only valid on an object of the class that
// registers it.
zOpendeSphereGeom* S(zObject* o) { return static_cast<zOpendeSphereGeom*>(o); }
zOpendeBoxGeom* B(zObject* o) { return static_cast<zOpendeBoxGeom*>(o); }
zOpendeCapsuleGeom* C(zObject* o) { return static_cast<zOpendeCapsuleGeom*>(o); }
zOpendePlaneGeom* P(zObject* o) { return static_cast<zOpendePlaneGeom*>(o); }
zOpendeRayGeom* R(zObject* o) { return static_cast<zOpendeRayGeom*>(o); }

void s_SetRadius(zObject* o, zCmd* cmd) { S(o)->SetRadius(cmd->In()->GetF()); }
void s_GetRadius(zObject* o, zCmd* cmd) { cmd->Out()->SetF(S(o)->GetRadius()); }
// Reads three floats as the point and answers its depth.
void s_PointDepth(zObject* o, zCmd* cmd) { cmd->Out()->SetF(S(o)->PointDepth(InV3(cmd))); }

void b_SetLengths(zObject* o, zCmd* cmd) { B(o)->SetLengths(InV3(cmd)); }
void b_GetLengths(zObject* o, zCmd* cmd) { OutV3(cmd, B(o)->GetLengths()); }
void b_PointDepth(zObject* o, zCmd* cmd) { cmd->Out()->SetF(B(o)->PointDepth(InV3(cmd))); }

// The radius is read into a local first, which fixes the order of the two reads; inside one call's
// argument list that order would be unspecified.
void c_SetParams(zObject* o, zCmd* cmd) {
  const float r = cmd->In()->GetF();
  C(o)->SetParams(r, cmd->In()->GetF());
}
void c_GetParams(zObject* o, zCmd* cmd) {
  float r = 0, l = 0;
  C(o)->GetParams(r, l);
  cmd->Out()->SetF(r);
  cmd->Out()->SetF(l);
}
void c_PointDepth(zObject* o, zCmd* cmd) { cmd->Out()->SetF(C(o)->PointDepth(InV3(cmd))); }

// The normal's three floats come first and d last, matching the order the plane's SaveCmds writes
// them.
void p_SetParams(zObject* o, zCmd* cmd) {
  const vector3 n = InV3(cmd);
  P(o)->SetParams(n.x, n.y, n.z, cmd->In()->GetF());
}
void p_GetParams(zObject* o, zCmd* cmd) {
  // Gives the four plane values in the order GetParams fills them.
  float p[4];
  P(o)->GetParams(p);
  for (float v : p) cmd->Out()->SetF(v);
}
void p_PointDepth(zObject* o, zCmd* cmd) { cmd->Out()->SetF(P(o)->PointDepth(InV3(cmd))); }

void r_SetLength(zObject* o, zCmd* cmd) { R(o)->SetLength(cmd->In()->GetF()); }
void r_GetLength(zObject* o, zCmd* cmd) { cmd->Out()->SetF(R(o)->GetLength()); }
// The start is read before the direction, again through a local to fix the order of reads.
void r_Set(zObject* o, zCmd* cmd) {
  const vector3 start = InV3(cmd);
  R(o)->Set(start, InV3(cmd));
}
// Outputs six floats, the start and then the direction.
void r_Get(zObject* o, zCmd* cmd) {
  vector3 start, dir;
  R(o)->Get(start, dir);
  OutV3(cmd, start);
  OutV3(cmd, dir);
}
// The first-contact flag is read first, then backface culling.
void r_SetParams(zObject* o, zCmd* cmd) {
  const bool first = cmd->In()->GetB();
  R(o)->SetParams(first, cmd->In()->GetB());
}
void r_GetParams(zObject* o, zCmd* cmd) {
  bool first = false, cull = false;
  R(o)->GetParams(first, cull);
  cmd->Out()->SetB(first);
  cmd->Out()->SetB(cull);
}
void r_SetClosestHit(zObject* o, zCmd* cmd) { R(o)->SetClosestHit(cmd->In()->GetB()); }
void r_GetClosestHit(zObject* o, zCmd* cmd) { cmd->Out()->SetB(R(o)->GetClosestHit()); }

}  // namespace
}  // namespace zopendeprimgeoms_cmds

// Prototypes read as outputs, name, inputs, with v for none: "f_PointDepth_fff" takes three floats
// and gives one. Each class has its own table, so 'PDEP' can reappear below.
void zopendespheregeom_initcmds(zClass* cl) {
  using namespace zopendeprimgeoms_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_SetRadius_f", Z_FOURCC('S', 'R', 'A', 'D'), s_SetRadius);
  cl->AddCmd("f_GetRadius_v", Z_FOURCC('G', 'R', 'A', 'D'), s_GetRadius);
  cl->AddCmd("f_PointDepth_fff", Z_FOURCC('P', 'D', 'E', 'P'), s_PointDepth);
  cl->EndCmds();
}

void zopendeboxgeom_initcmds(zClass* cl) {
  using namespace zopendeprimgeoms_cmds;
  cl->BeginCmds();
  // The box's 'SLEN' takes three floats, while the ray's 'SLEN' below takes one.
  cl->AddCmd("v_SetLengths_fff", Z_FOURCC('S', 'L', 'E', 'N'), b_SetLengths);
  cl->AddCmd("fff_GetLengths_v", Z_FOURCC('G', 'L', 'E', 'N'), b_GetLengths);
  cl->AddCmd("f_PointDepth_fff", Z_FOURCC('P', 'D', 'E', 'P'), b_PointDepth);
  cl->EndCmds();
}

void zopendecapsulegeom_initcmds(zClass* cl) {
  using namespace zopendeprimgeoms_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_SetParams_ff", Z_FOURCC('S', 'P', 'R', 'M'), c_SetParams);
  cl->AddCmd("ff_GetParams_v", Z_FOURCC('G', 'P', 'R', 'M'), c_GetParams);
  cl->AddCmd("f_PointDepth_fff", Z_FOURCC('P', 'D', 'E', 'P'), c_PointDepth);
  cl->EndCmds();
}

void zopendeplanegeom_initcmds(zClass* cl) {
  using namespace zopendeprimgeoms_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_SetParams_ffff", Z_FOURCC('S', 'P', 'R', 'M'), p_SetParams);
  cl->AddCmd("ffff_GetParams_v", Z_FOURCC('G', 'P', 'R', 'M'), p_GetParams);
  cl->AddCmd("f_PointDepth_fff", Z_FOURCC('P', 'D', 'E', 'P'), p_PointDepth);
  cl->EndCmds();
}

void zopenderaygeom_initcmds(zClass* cl) {
  using namespace zopendeprimgeoms_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_SetLength_f", Z_FOURCC('S', 'L', 'E', 'N'), r_SetLength);
  cl->AddCmd("f_GetLength_v", Z_FOURCC('G', 'L', 'E', 'N'), r_GetLength);
  // Takes six floats, the start and then the direction, as r_Set reads them.
  cl->AddCmd("v_Set_ffffff", Z_FOURCC('S', 'E', 'T', '_'), r_Set);
  cl->AddCmd("ffffff_Get_v", Z_FOURCC('G', 'E', 'T', '_'), r_Get);
  cl->AddCmd("v_SetParams_bb", Z_FOURCC('S', 'P', 'R', 'M'), r_SetParams);
  cl->AddCmd("bb_GetParams_v", Z_FOURCC('G', 'P', 'R', 'M'), r_GetParams);
  cl->AddCmd("v_SetClosestHit_b", Z_FOURCC('S', 'C', 'H', 'T'), r_SetClosestHit);
  cl->AddCmd("b_GetClosestHit_v", Z_FOURCC('G', 'C', 'H', 'T'), r_GetClosestHit);
  cl->EndCmds();
}
