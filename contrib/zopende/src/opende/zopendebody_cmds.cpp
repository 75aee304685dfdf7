// Script commands of the rigid body.
#include "kernel/zclass.h"
#include "opende/zopendebody.h"
#include "zopendecmdargs.h"

using zopende::InM33;
using zopende::InV3;
using zopende::OutV3;

namespace zopendebody_cmds {
namespace {

// An unchecked static cast: every handler assumes the object it is given is a zOpendeBody.
zOpendeBody* B(zObject* o) { return static_cast<zOpendeBody*>(o); }

// The single string argument is the path of the world the body is created in. Create logs and
// returns without changes if that path is no usable world.
void n_Create(zObject* o, zCmd* cmd) { B(o)->Create(cmd->In()->GetS()); }
void n_SetPosition(zObject* o, zCmd* cmd) { B(o)->SetPosition(InV3(cmd)); }
void n_SetRotation(zObject* o, zCmd* cmd) { B(o)->SetRotation(InM33(cmd)); }
// The script passes x, y and z first and w last. For example, "0 0 0 1" gives x = y = z = 0 and w
// = 1.
void n_SetQuaternion(zObject* o, zCmd* cmd) {
  // The vector is read into a local before GetF, because C++ leaves the order of argument
  // evaluation unspecified. Reading inside the call could take w before x, y, z.
  const vector3 v = InV3(cmd);
  const float w = cmd->In()->GetF();
  B(o)->SetQuaternion(quaternion(v.x, v.y, v.z, w));
}
void n_SetLinearVel(zObject* o, zCmd* cmd) { B(o)->SetLinearVel(InV3(cmd)); }
void n_SetAngularVel(zObject* o, zCmd* cmd) { B(o)->SetAngularVel(InV3(cmd)); }
void n_GetPosition(zObject* o, zCmd* cmd) { OutV3(cmd, B(o)->GetPosition()); }
// Writes the nine floats row by row: m[0][0], m[0][1], m[0][2], then m[1][0] and so on, matching
// the fffffffff output signature.
void n_GetRotation(zObject* o, zCmd* cmd) {
  const matrix33 m = B(o)->GetRotation();
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) cmd->Out()->SetF(m.m[i][j]);
}
// Writes x, y, z, w, the same order n_SetQuaternion reads, so the output of GetQuaternion can be
// fed back as input.
void n_GetQuaternion(zObject* o, zCmd* cmd) {
  const quaternion q = B(o)->GetQuaternion();
  cmd->Out()->SetF(q.x);
  cmd->Out()->SetF(q.y);
  cmd->Out()->SetF(q.z);
  cmd->Out()->SetF(q.w);
}
void n_GetLinearVel(zObject* o, zCmd* cmd) { OutV3(cmd, B(o)->GetLinearVel()); }
void n_GetAngularVel(zObject* o, zCmd* cmd) { OutV3(cmd, B(o)->GetAngularVel()); }
void n_Enable(zObject* o, zCmd*) { B(o)->Enable(); }
void n_Disable(zObject* o, zCmd*) { B(o)->Disable(); }
void n_IsEnabled(zObject* o, zCmd* cmd) { cmd->Out()->SetB(B(o)->IsEnabled()); }
// The int is passed through unchecked; this handler does not check which mode values are valid.
void n_SetFiniteRotationMode(zObject* o, zCmd* cmd) { B(o)->SetFiniteRotationMode(cmd->In()->GetI()); }
void n_GetFiniteRotationMode(zObject* o, zCmd* cmd) { cmd->Out()->SetI(B(o)->GetFiniteRotationMode()); }
void n_SetFiniteRotationAxis(zObject* o, zCmd* cmd) { B(o)->SetFiniteRotationAxis(InV3(cmd)); }
void n_GetFiniteRotationAxis(zObject* o, zCmd* cmd) { OutV3(cmd, B(o)->GetFiniteRotationAxis()); }
void n_SetGravityMode(zObject* o, zCmd* cmd) { B(o)->SetGravityMode(cmd->In()->GetB()); }
void n_GetGravityMode(zObject* o, zCmd* cmd) { cmd->Out()->SetB(B(o)->GetGravityMode()); }
void n_GetNumJoints(zObject* o, zCmd* cmd) { cmd->Out()->SetI(B(o)->GetNumJoints()); }
// Yields false when the path names no zopendebody or a body without an ODE body, because OtherBody
// refuses those and returns null.
void n_IsConnectedTo(zObject* o, zCmd* cmd) { cmd->Out()->SetB(B(o)->IsConnectedTo(cmd->In()->GetS())); }
void n_IsConnectedToExcluding(zObject* o, zCmd* cmd) {
  // The path is taken before the int, in the order the "si" signature declares. A separate
  // statement is needed because the order of argument evaluation is unspecified.
  const char* path = cmd->In()->GetS();
  // The int is a joint type, passed to AreConnectedExcluding unchanged.
  cmd->Out()->SetB(B(o)->IsConnectedToExcluding(path, cmd->In()->GetI()));
}

void n_AddForce(zObject* o, zCmd* cmd) { B(o)->AddForce(InV3(cmd)); }
void n_AddTorque(zObject* o, zCmd* cmd) { B(o)->AddTorque(InV3(cmd)); }
void n_AddRelForce(zObject* o, zCmd* cmd) { B(o)->AddRelForce(InV3(cmd)); }
void n_AddRelTorque(zObject* o, zCmd* cmd) { B(o)->AddRelTorque(InV3(cmd)); }
// Six floats: the force first, then the point. The force goes into a local so that it is read
// before the point, whatever order the compiler evaluates arguments in.
void n_AddForceAtPos(zObject* o, zCmd* cmd) {
  const vector3 f = InV3(cmd);
  B(o)->AddForceAtPos(f, InV3(cmd));
}
// Same pattern as n_AddForceAtPos: the force is read first, then the position relative to the
// body.
void n_AddForceAtRelPos(zObject* o, zCmd* cmd) {
  const vector3 f = InV3(cmd);
  B(o)->AddForceAtRelPos(f, InV3(cmd));
}
void n_AddRelForceAtPos(zObject* o, zCmd* cmd) {
  const vector3 f = InV3(cmd);
  B(o)->AddRelForceAtPos(f, InV3(cmd));
}
void n_AddRelForceAtRelPos(zObject* o, zCmd* cmd) {
  const vector3 f = InV3(cmd);
  B(o)->AddRelForceAtRelPos(f, InV3(cmd));
}
void n_GetForce(zObject* o, zCmd* cmd) { OutV3(cmd, B(o)->GetForce()); }
void n_GetTorque(zObject* o, zCmd* cmd) { OutV3(cmd, B(o)->GetTorque()); }
void n_SetForce(zObject* o, zCmd* cmd) { B(o)->SetForce(InV3(cmd)); }
void n_SetTorque(zObject* o, zCmd* cmd) { B(o)->SetTorque(InV3(cmd)); }
// Input and output are both three floats. The nested call reads the input point before anything is
// written out.
void n_GetRelPointPos(zObject* o, zCmd* cmd) { OutV3(cmd, B(o)->GetRelPointPos(InV3(cmd))); }
void n_GetRelPointVel(zObject* o, zCmd* cmd) { OutV3(cmd, B(o)->GetRelPointVel(InV3(cmd))); }
void n_GetPointVel(zObject* o, zCmd* cmd) { OutV3(cmd, B(o)->GetPointVel(InV3(cmd))); }
void n_GetPosRelPoint(zObject* o, zCmd* cmd) { OutV3(cmd, B(o)->GetPosRelPoint(InV3(cmd))); }
void n_VectorToWorld(zObject* o, zCmd* cmd) { OutV3(cmd, B(o)->VectorToWorld(InV3(cmd))); }
void n_VectorFromWorld(zObject* o, zCmd* cmd) { OutV3(cmd, B(o)->VectorFromWorld(InV3(cmd))); }

void n_ResetMass(zObject* o, zCmd*) { B(o)->ResetMass(); }
// Ten floats in this order: the mass, the centre x, y, z, then the inertia terms i11, i22, i33,
// i12, i13, i23, all read one by one into locals.
void n_SetMassParams(zObject* o, zCmd* cmd) {
  const float mass = cmd->In()->GetF();
  const vector3 c = InV3(cmd);
  float i[6];
  // The range loop fills i[0] to i[5] in order, so i[0] gets the fifth float overall, which is
  // i11.
  for (float& v : i) v = cmd->In()->GetF();
  // No values are checked here; SetMassParams leaves the check to the ODE acceptance test in
  // Install.
  B(o)->SetMassParams(mass, c, i[0], i[1], i[2], i[3], i[4], i[5]);
}
// The first float is the density and the second the radius. The local fixes that order of reading.
void n_SetSphereMass(zObject* o, zCmd* cmd) {
  const float d = cmd->In()->GetF();
  B(o)->SetSphereMass(d, cmd->In()->GetF());
}
// The first float is the total mass and the second the radius.
void n_SetSphereMassTotal(zObject* o, zCmd* cmd) {
  const float m = cmd->In()->GetF();
  B(o)->SetSphereMassTotal(m, cmd->In()->GetF());
}
// The four inputs of the capsule and cylinder commands.
struct Shape {
  // Density for the Set*Mass commands and total mass for the Set*MassTotal commands.
  float amount;
  // Read as an int and not range-checked here; CheckShape in the mass code refuses anything other
  // than 1, 2 or 3.
  int direction;
  float radius;
  float length;
};
// Reads in the order float, int, float, float, matching the "fiff" signature of the four capsule
// and cylinder commands. Each read is a separate statement, so the order is fixed.
Shape InShape(zCmd* cmd) {
  Shape s;
  s.amount = cmd->In()->GetF();
  s.direction = cmd->In()->GetI();
  s.radius = cmd->In()->GetF();
  s.length = cmd->In()->GetF();
  return s;
}
void n_SetCapsuleMass(zObject* o, zCmd* cmd) {
  const Shape s = InShape(cmd);
  B(o)->SetCapsuleMass(s.amount, s.direction, s.radius, s.length);
}
void n_SetCapsuleMassTotal(zObject* o, zCmd* cmd) {
  const Shape s = InShape(cmd);
  B(o)->SetCapsuleMassTotal(s.amount, s.direction, s.radius, s.length);
}
void n_SetCylinderMass(zObject* o, zCmd* cmd) {
  const Shape s = InShape(cmd);
  B(o)->SetCylinderMass(s.amount, s.direction, s.radius, s.length);
}
void n_SetCylinderMassTotal(zObject* o, zCmd* cmd) {
  const Shape s = InShape(cmd);
  B(o)->SetCylinderMassTotal(s.amount, s.direction, s.radius, s.length);
}
// The density comes first, then the three side lengths as one vector. This gives the four floats
// of the "ffff" signature.
void n_SetBoxMass(zObject* o, zCmd* cmd) {
  const float d = cmd->In()->GetF();
  B(o)->SetBoxMass(d, InV3(cmd));
}
void n_SetBoxMassTotal(zObject* o, zCmd* cmd) {
  const float m = cmd->In()->GetF();
  B(o)->SetBoxMassTotal(m, InV3(cmd));
}
// The float is the new total mass; AdjustMass rescales the current mass record to it.
void n_AdjustMass(zObject* o, zCmd* cmd) { B(o)->AdjustMass(cmd->In()->GetF()); }
void n_TranslateMass(zObject* o, zCmd* cmd) { B(o)->TranslateMass(InV3(cmd)); }
void n_RotateMass(zObject* o, zCmd* cmd) { B(o)->RotateMass(InM33(cmd)); }
// The string is the path of another zopendebody whose mass record is added to this one. A path
// that names no body fails an assertion.
void n_AddMassOf(zObject* o, zCmd* cmd) { B(o)->AddMassOf(cmd->In()->GetS()); }

}  // namespace
}  // namespace zopendebody_cmds

// Registers every script command of the body class. Each entry binds a signature string to a
// four-character code and a handler. The letters in the signature (f, i, b, s, v) must match the
// exact number and order of In() and Out() calls in that handler.
void zopendebody_initcmds(zClass* cl) {
  using namespace zopendebody_cmds;
  cl->BeginCmds();
  // Create is listed first, but each command after it asserts through CheckId unless Create has
  // already given the body an ODE body.
  cl->AddCmd("v_Create_s", Z_FOURCC('C', 'R', 'E', 'A'), n_Create);
  cl->AddCmd("v_SetPosition_fff", Z_FOURCC('S', 'P', 'O', 'S'), n_SetPosition);
  // Nine floats, the rotation matrix, read by InM33.
  cl->AddCmd("v_SetRotation_fffffffff", Z_FOURCC('S', 'R', 'O', 'T'), n_SetRotation);
  cl->AddCmd("v_SetQuaternion_ffff", Z_FOURCC('S', 'Q', '_', '_'), n_SetQuaternion);
  cl->AddCmd("v_SetLinearVel_fff", Z_FOURCC('S', 'L', 'V', '_'), n_SetLinearVel);
  cl->AddCmd("v_SetAngularVel_fff", Z_FOURCC('S', 'A', 'V', '_'), n_SetAngularVel);
  cl->AddCmd("fff_GetPosition_v", Z_FOURCC('G', 'P', 'O', 'S'), n_GetPosition);
  cl->AddCmd("fffffffff_GetRotation_v", Z_FOURCC('G', 'R', 'O', 'T'), n_GetRotation);
  cl->AddCmd("ffff_GetQuaternion_v", Z_FOURCC('G', 'Q', '_', '_'), n_GetQuaternion);
  cl->AddCmd("fff_GetLinearVel_v", Z_FOURCC('G', 'L', 'V', '_'), n_GetLinearVel);
  cl->AddCmd("fff_GetAngularVel_v", Z_FOURCC('G', 'A', 'V', '_'), n_GetAngularVel);
  cl->AddCmd("v_Enable_v", Z_FOURCC('E', 'N', 'B', 'L'), n_Enable);
  cl->AddCmd("v_Disable_v", Z_FOURCC('D', 'I', 'S', '_'), n_Disable);
  cl->AddCmd("b_IsEnabled_v", Z_FOURCC('I', 'E', '_', '_'), n_IsEnabled);
  cl->AddCmd("v_SetFiniteRotationMode_i", Z_FOURCC('S', 'F', 'R', 'M'), n_SetFiniteRotationMode);
  cl->AddCmd("i_GetFiniteRotationMode_v", Z_FOURCC('G', 'F', 'R', 'M'), n_GetFiniteRotationMode);
  cl->AddCmd("v_SetFiniteRotationAxis_fff", Z_FOURCC('S', 'F', 'R', 'A'), n_SetFiniteRotationAxis);
  cl->AddCmd("fff_GetFiniteRotationAxis_v", Z_FOURCC('G', 'F', 'R', 'A'), n_GetFiniteRotationAxis);
  cl->AddCmd("v_SetGravityMode_b", Z_FOURCC('S', 'G', 'R', 'V'), n_SetGravityMode);
  cl->AddCmd("b_GetGravityMode_v", Z_FOURCC('G', 'G', 'R', 'V'), n_GetGravityMode);
  cl->AddCmd("i_GetNumJoints_v", Z_FOURCC('G', 'N', 'J', '_'), n_GetNumJoints);
  cl->AddCmd("b_IsConnectedTo_s", Z_FOURCC('I', 'C', 'T', '_'), n_IsConnectedTo);
  // Takes a string, then an int, matching the two reads in n_IsConnectedToExcluding.
  cl->AddCmd("b_IsConnectedToExcluding_si", Z_FOURCC('I', 'C', 'T', 'E'), n_IsConnectedToExcluding);
  cl->AddCmd("v_AddForce_fff", Z_FOURCC('A', 'F', '_', '_'), n_AddForce);
  cl->AddCmd("v_AddTorque_fff", Z_FOURCC('A', 'T', '_', '_'), n_AddTorque);
  cl->AddCmd("v_AddRelForce_fff", Z_FOURCC('A', 'R', 'F', '_'), n_AddRelForce);
  cl->AddCmd("v_AddRelTorque_fff", Z_FOURCC('A', 'R', 'T', '_'), n_AddRelTorque);
  cl->AddCmd("v_AddForceAtPos_ffffff", Z_FOURCC('A', 'F', 'P', '_'), n_AddForceAtPos);
  cl->AddCmd("v_AddForceAtRelPos_ffffff", Z_FOURCC('A', 'F', 'R', 'P'), n_AddForceAtRelPos);
  cl->AddCmd("v_AddRelForceAtPos_ffffff", Z_FOURCC('A', 'R', 'F', 'P'), n_AddRelForceAtPos);
  cl->AddCmd("v_AddRelForceAtRelPos_ffffff", Z_FOURCC('R', 'F', 'R', 'P'), n_AddRelForceAtRelPos);
  cl->AddCmd("fff_GetForce_v", Z_FOURCC('G', 'F', '_', '_'), n_GetForce);
  cl->AddCmd("fff_GetTorque_v", Z_FOURCC('G', 'T', '_', '_'), n_GetTorque);
  cl->AddCmd("v_SetForce_fff", Z_FOURCC('S', 'F', '_', '_'), n_SetForce);
  cl->AddCmd("v_SetTorque_fff", Z_FOURCC('S', 'T', '_', '_'), n_SetTorque);
  cl->AddCmd("fff_GetRelPointPos_fff", Z_FOURCC('G', 'R', 'P', 'P'), n_GetRelPointPos);
  cl->AddCmd("fff_GetRelPointVel_fff", Z_FOURCC('G', 'R', 'P', 'V'), n_GetRelPointVel);
  cl->AddCmd("fff_GetPointVel_fff", Z_FOURCC('G', 'P', 'V', '_'), n_GetPointVel);
  cl->AddCmd("fff_GetPosRelPoint_fff", Z_FOURCC('G', 'P', 'R', 'P'), n_GetPosRelPoint);
  cl->AddCmd("fff_VectorToWorld_fff", Z_FOURCC('V', 'T', 'W', '_'), n_VectorToWorld);
  cl->AddCmd("fff_VectorFromWorld_fff", Z_FOURCC('V', 'F', 'W', '_'), n_VectorFromWorld);
  cl->AddCmd("v_ResetMass_v", Z_FOURCC('R', 'S', 'T', 'M'), n_ResetMass);
  // Ten float letters: mass, three for the centre and six inertia terms.
  cl->AddCmd("v_SetMassParams_ffffffffff", Z_FOURCC('S', 'M', 'P', '_'), n_SetMassParams);
  cl->AddCmd("v_SetSphereMass_ff", Z_FOURCC('S', 'S', 'M', '_'), n_SetSphereMass);
  cl->AddCmd("v_SetSphereMassTotal_ff", Z_FOURCC('S', 'S', 'T', 'M'), n_SetSphereMassTotal);
  // The fiff letters match InShape: amount, direction, radius, length.
  cl->AddCmd("v_SetCapsuleMass_fiff", Z_FOURCC('S', 'C', 'M', '_'), n_SetCapsuleMass);
  cl->AddCmd("v_SetCapsuleMassTotal_fiff", Z_FOURCC('S', 'C', 'T', 'M'), n_SetCapsuleMassTotal);
  cl->AddCmd("v_SetCylinderMass_fiff", Z_FOURCC('S', 'C', 'Y', 'M'), n_SetCylinderMass);
  cl->AddCmd("v_SetCylinderMassTotal_fiff", Z_FOURCC('S', 'C', 'Y', 'T'), n_SetCylinderMassTotal);
  cl->AddCmd("v_SetBoxMass_ffff", Z_FOURCC('S', 'B', 'M', '_'), n_SetBoxMass);
  cl->AddCmd("v_SetBoxMassTotal_ffff", Z_FOURCC('S', 'B', 'T', 'M'), n_SetBoxMassTotal);
  cl->AddCmd("v_AdjustMass_f", Z_FOURCC('A', 'D', 'J', 'M'), n_AdjustMass);
  cl->AddCmd("v_TranslateMass_fff", Z_FOURCC('T', 'R', 'N', 'M'), n_TranslateMass);
  cl->AddCmd("v_RotateMass_fffffffff", Z_FOURCC('R', 'O', 'T', 'M'), n_RotateMass);
  cl->AddCmd("v_AddMassOf_s", Z_FOURCC('A', 'D', 'D', 'M'), n_AddMassOf);
  cl->EndCmds();
}
