// The script commands of "ztransformnode" (angles in degrees).
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/ztransformnode.h"

namespace ztransformnode_cmds {
namespace {

// Static cast: these handlers are registered only on ztransformnode.
zTransformNode* Self(zObject* o) { return static_cast<zTransformNode*>(o); }

// Reads three floats in x, y, z order. Each GetF takes the next input argument.
vector3 In3(zCmd* cmd) {
  vector3 v;
  v.x = cmd->In()->GetF();
  v.y = cmd->In()->GetF();
  v.z = cmd->In()->GetF();
  return v;
}

void Out3(zCmd* cmd, const vector3& v) {
  cmd->Out()->SetF(v.x);
  cmd->Out()->SetF(v.y);
  cmd->Out()->SetF(v.z);
}

// Each flag is a single bool argument or result.
void n_setactive(zObject* o, zCmd* cmd) { Self(o)->SetActive(cmd->In()->GetB()); }
void n_getactive(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetActive()); }
void n_setlockviewer(zObject* o, zCmd* cmd) { Self(o)->SetLockViewer(cmd->In()->GetB()); }
void n_getlockviewer(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetLockViewer()); }
void n_setposition(zObject* o, zCmd* cmd) { Self(o)->SetPosition(In3(cmd)); }

// Reads the current position, replaces one component and writes the position back. For example,
// (1, 2, 3) with setposx 5 becomes (5, 2, 3).
void n_setposx(zObject* o, zCmd* cmd) {
  vector3 p = Self(o)->GetPosition();
  p.x = cmd->In()->GetF();
  Self(o)->SetPosition(p);
}

void n_setposy(zObject* o, zCmd* cmd) {
  vector3 p = Self(o)->GetPosition();
  p.y = cmd->In()->GetF();
  Self(o)->SetPosition(p);
}

void n_setposz(zObject* o, zCmd* cmd) {
  vector3 p = Self(o)->GetPosition();
  p.z = cmd->In()->GetF();
  Self(o)->SetPosition(p);
}

void n_getposition(zObject* o, zCmd* cmd) { Out3(cmd, Self(o)->GetPosition()); }
// Takes degrees. SetEulerDegrees keeps those degree values, so geteuler gives them back unchanged.
void n_seteuler(zObject* o, zCmd* cmd) { Self(o)->SetEulerDegrees(In3(cmd)); }

// Starts from GetEulerDegrees, which returns the stored degrees or converts the transform's
// radians. Only one component is replaced.
void n_seteulerx(zObject* o, zCmd* cmd) {
  vector3 e = Self(o)->GetEulerDegrees();
  e.x = cmd->In()->GetF();
  Self(o)->SetEulerDegrees(e);
}

void n_seteulery(zObject* o, zCmd* cmd) {
  vector3 e = Self(o)->GetEulerDegrees();
  e.y = cmd->In()->GetF();
  Self(o)->SetEulerDegrees(e);
}

void n_seteulerz(zObject* o, zCmd* cmd) {
  vector3 e = Self(o)->GetEulerDegrees();
  e.z = cmd->In()->GetF();
  Self(o)->SetEulerDegrees(e);
}

void n_geteuler(zObject* o, zCmd* cmd) { Out3(cmd, Self(o)->GetEulerDegrees()); }

// Four inputs in x, y, z, w order, the order that ffff_getquat_v writes them back.
void n_setquat(zObject* o, zCmd* cmd) {
  quaternion q;
  q.x = cmd->In()->GetF();
  q.y = cmd->In()->GetF();
  q.z = cmd->In()->GetF();
  q.w = cmd->In()->GetF();
  Self(o)->SetQuat(q);
}

void n_getquat(zObject* o, zCmd* cmd) {
  // Reads the node's quaternion by reference and writes it as four floats.
  const quaternion& q = Self(o)->GetQuat();
  cmd->Out()->SetF(q.x);
  cmd->Out()->SetF(q.y);
  cmd->Out()->SetF(q.z);
  cmd->Out()->SetF(q.w);
}

void n_setscale(zObject* o, zCmd* cmd) { Self(o)->SetScale(In3(cmd)); }
void n_getscale(zObject* o, zCmd* cmd) { Out3(cmd, Self(o)->GetScale()); }
void n_setscalepivot(zObject* o, zCmd* cmd) { Self(o)->SetScalePivot(In3(cmd)); }
void n_getscalepivot(zObject* o, zCmd* cmd) { Out3(cmd, Self(o)->GetScalePivot()); }
void n_setrotatepivot(zObject* o, zCmd* cmd) { Self(o)->SetRotatePivot(In3(cmd)); }
void n_getrotatepivot(zObject* o, zCmd* cmd) { Out3(cmd, Self(o)->GetRotatePivot()); }
// Reports whether the transform holds the pivot, which SaveCmds also checks before writing one.
void n_hasscalepivot(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->HasScalePivot()); }
void n_hasrotatepivot(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->HasRotatePivot()); }

}  // namespace
}  // namespace ztransformnode_cmds

// SACT, SLKV, SPOS, SEUL, SQUT, SSCL, SRTP and SSCP are the ids that zTransformNode::SaveCmds
// writes, so a saved node replays through these handlers.
void ztransformnode_initcmds(zClass* cl) {
  using namespace ztransformnode_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setactive_b", Z_FOURCC('S', 'A', 'C', 'T'), n_setactive);
  cl->AddCmd("b_getactive_v", Z_FOURCC('G', 'A', 'C', 'T'), n_getactive);
  cl->AddCmd("v_setlockviewer_b", Z_FOURCC('S', 'L', 'K', 'V'), n_setlockviewer);
  cl->AddCmd("b_getlockviewer_v", Z_FOURCC('G', 'L', 'K', 'V'), n_getlockviewer);
  cl->AddCmd("v_setposition_fff", Z_FOURCC('S', 'P', 'O', 'S'), n_setposition);
  cl->AddCmd("v_setposx_f", Z_FOURCC('S', 'P', 'O', 'X'), n_setposx);
  cl->AddCmd("v_setposy_f", Z_FOURCC('S', 'P', 'O', 'Y'), n_setposy);
  cl->AddCmd("v_setposz_f", Z_FOURCC('S', 'P', 'O', 'Z'), n_setposz);
  cl->AddCmd("fff_getposition_v", Z_FOURCC('G', 'P', 'O', 'S'), n_getposition);
  // The euler commands all take and return degrees.
  cl->AddCmd("v_seteuler_fff", Z_FOURCC('S', 'E', 'U', 'L'), n_seteuler);
  cl->AddCmd("v_seteulerx_f", Z_FOURCC('S', 'E', 'U', 'X'), n_seteulerx);
  cl->AddCmd("v_seteulery_f", Z_FOURCC('S', 'E', 'U', 'Y'), n_seteulery);
  cl->AddCmd("v_seteulerz_f", Z_FOURCC('S', 'E', 'U', 'Z'), n_seteulerz);
  cl->AddCmd("fff_geteuler_v", Z_FOURCC('G', 'E', 'U', 'L'), n_geteuler);
  cl->AddCmd("v_setquat_ffff", Z_FOURCC('S', 'Q', 'U', 'T'), n_setquat);
  cl->AddCmd("ffff_getquat_v", Z_FOURCC('G', 'Q', 'U', 'T'), n_getquat);
  cl->AddCmd("v_setscale_fff", Z_FOURCC('S', 'S', 'C', 'L'), n_setscale);
  cl->AddCmd("fff_getscale_v", Z_FOURCC('G', 'S', 'C', 'L'), n_getscale);
  cl->AddCmd("v_setscalepivot_fff", Z_FOURCC('S', 'S', 'C', 'P'), n_setscalepivot);
  cl->AddCmd("fff_getscalepivot_v", Z_FOURCC('G', 'S', 'C', 'P'), n_getscalepivot);
  cl->AddCmd("v_setrotatepivot_fff", Z_FOURCC('S', 'R', 'T', 'P'), n_setrotatepivot);
  cl->AddCmd("fff_getrotatepivot_v", Z_FOURCC('G', 'R', 'T', 'P'), n_getrotatepivot);
  cl->AddCmd("b_hasscalepivot_v", Z_FOURCC('H', 'S', 'C', 'P'), n_hasscalepivot);
  cl->AddCmd("b_hasrotatepivot_v", Z_FOURCC('H', 'R', 'T', 'P'), n_hasrotatepivot);
  cl->EndCmds();
}
