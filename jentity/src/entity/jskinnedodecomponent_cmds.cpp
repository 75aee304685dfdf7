// The script commands of "jskinnedodecomponent".
#include "entity/joderagdollanimtimeline.h"
#include "entity/jskinnedodecomponent.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace jskinnedodecomponent_cmds {
namespace {

jSkinnedODEComponent* Self(zObject* o) { return static_cast<jSkinnedODEComponent*>(o); }

// Seven float inputs: a position, then a quaternion (x, y, z, w).
void InPose(zCmd* cmd, vector3& p, quaternion& q) {
  // Reads in command order, the position x, y, z and then the quaternion x, y, z, w; callers must
  // read their own earlier inputs first.
  p.x = cmd->In()->GetF();
  p.y = cmd->In()->GetF();
  p.z = cmd->In()->GetF();
  q.x = cmd->In()->GetF();
  q.y = cmd->In()->GetF();
  q.z = cmd->In()->GetF();
  q.w = cmd->In()->GetF();
}

void n_linkgeomtobone(zObject* o, zCmd* cmd) {
  // Signature iifffffff: the geom id and the bone come first, then the seven pose floats; the
  // output is the new link id, or 0 when refused.
  const int geom = cmd->In()->GetI();
  const int bone = cmd->In()->GetI();
  vector3 p;
  quaternion q;
  InPose(cmd, p, q);
  cmd->Out()->SetI(Self(o)->LinkGeomToBone(geom, bone, p, q));
}

void n_makelinklimb(zObject* o, zCmd* cmd) {
  // Signature iiffff: the link id, the parent link id, then the two stop pairs in that order.
  const int link = cmd->In()->GetI();
  const int parent = cmd->In()->GetI();
  const float lo = cmd->In()->GetF();
  const float hi = cmd->In()->GetF();
  const float lo2 = cmd->In()->GetF();
  const float hi2 = cmd->In()->GetF();
  cmd->Out()->SetB(Self(o)->MakeLinkLimb(link, parent, lo, hi, lo2, hi2));
}

// The output tells whether a link with that id was found and removed.
void n_remgeomlink(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->RemGeomLink(cmd->In()->GetI())); }

void n_setanimoffset(zObject* o, zCmd* cmd) {
  vector3 p;
  quaternion q;
  InPose(cmd, p, q);
  Self(o)->SetAnimOffset(p, q);
}

void n_setragdollmode(zObject* o, zCmd* cmd) {
  zObject* obj = cmd->In()->GetO();
  // Only a jODERagdollAnimTimeline is accepted; anything else, or null, logs a line and leaves the
  // component unchanged, and the command writes no output.
  jODERagdollAnimTimeline* tl = obj ? dynamic_cast<jODERagdollAnimTimeline*>(obj) : nullptr;
  if (!tl) {
    z_printf("jSkinnedODEComponent::SetRagdollMode() - Error: the object is no joderagdollanimtimeline.  Call failed.\n");
    return;
  }
  Self(o)->SetRagdollMode(tl);
}

}  // namespace
}  // namespace jskinnedodecomponent_cmds

void jskinnedodecomponent_initcmds(zClass* cl) {
  using namespace jskinnedodecomponent_cmds;
  cl->BeginCmds();
  // Each name gives the output type, the command and the input types, and each handler reads its
  // inputs in exactly that order.
  cl->AddCmd("i_linkgeomtobone_iifffffff", Z_FOURCC('L', 'N', 'G', 'B'), n_linkgeomtobone);
  cl->AddCmd("b_makelinklimb_iiffff", Z_FOURCC('M', 'K', 'L', 'L'), n_makelinklimb);
  cl->AddCmd("b_remgeomlink_i", Z_FOURCC('R', 'G', 'L', 'N'), n_remgeomlink);
  cl->AddCmd("v_setanimoffset_fffffff", Z_FOURCC('S', 'T', 'A', 'O'), n_setanimoffset);
  cl->AddCmd("v_setragdollmode_o", Z_FOURCC('S', 'T', 'R', 'M'), n_setragdollmode);
  cl->EndCmds();
}
