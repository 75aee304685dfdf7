// The script commands of "ztransformanimator".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/ztransformanimator.h"

namespace ztransformanimator_cmds {
namespace {

// Static cast: these handlers are registered only on the ztransformanimator class, so the object
// is taken to be a zTransformAnimator.
zTransformAnimator* Self(zObject* o) { return static_cast<zTransformAnimator*>(o); }

// Each GetF takes the next input argument, so the three reads must stay in x, y, z order.
vector3 In3(zCmd* cmd) {
  vector3 v;
  v.x = cmd->In()->GetF();
  v.y = cmd->In()->GetF();
  v.z = cmd->In()->GetF();
  return v;
}

// The key of an index, or a zero key (logged) for an index outside the array.
template <class T>
zAnimKey<T> KeyAt(zObject* o, const zAnimKeyArray<T>& keys, int index, const char* what) {
  // Accepts 0..Size()-1. For example, with 4 keys, index 3 returns the last key, and index 4 logs
  // "outside 0..3". With no keys, every index is refused.
  if (index >= 0 && index < keys.Size()) return keys[index];
  z_printf("zTransformAnimator '%s': %s key index %d outside 0..%d refused\n", Self(o)->GetName(), what, index,
           keys.Size() - 1);
  // A refused index returns a default-constructed key, so the getter still fills all of its
  // outputs.
  return zAnimKey<T>();
}

// v_addposkey_ffff
void n_addposkey(zObject* o, zCmd* cmd) {
  // The time is the first argument, so it must be read before In3 takes the three vector
  // components.
  const float t = cmd->In()->GetF();
  Self(o)->AddPosKey(t, In3(cmd));
}

// v_addeulerkey_ffff: degrees in, radians stored.
void n_addeulerkey(zObject* o, zCmd* cmd) {
  const float t = cmd->In()->GetF();
  const vector3 d = In3(cmd);
  // Each component is converted separately. A script value of 90 is stored as about 1.5708
  // radians.
  Self(o)->AddEulerKey(t, vector3(z_deg2rad(d.x), z_deg2rad(d.y), z_deg2rad(d.z)));
}

// v_addscalekey_ffff
void n_addscalekey(zObject* o, zCmd* cmd) {
  const float t = cmd->In()->GetF();
  Self(o)->AddScaleKey(t, In3(cmd));
}

// v_addquatkey_fffff
void n_addquatkey(zObject* o, zCmd* cmd) {
  const float t = cmd->In()->GetF();
  quaternion q;
  q.x = cmd->In()->GetF();
  q.y = cmd->In()->GetF();
  q.z = cmd->In()->GetF();
  q.w = cmd->In()->GetF();
  Self(o)->AddQuatKey(t, q);
}

// Each count is the size of the matching key array, returned as an int.
void n_getnumposkeys(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetPosKeys().Size()); }
void n_getnumeulerkeys(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetEulerKeys().Size()); }
void n_getnumscalekeys(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetScaleKeys().Size()); }
void n_getnumquatkeys(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetQuatKeys().Size()); }

// Writes four outputs in order, time then x, y, z, which matches the "ffff" prototypes.
void Out3(zCmd* cmd, const zAnimKey<vector3>& k) {
  cmd->Out()->SetF(k.time);
  cmd->Out()->SetF(k.value.x);
  cmd->Out()->SetF(k.value.y);
  cmd->Out()->SetF(k.value.z);
}

// ffff_getposkeyat_i
void n_getposkeyat(zObject* o, zCmd* cmd) { Out3(cmd, KeyAt(o, Self(o)->GetPosKeys(), cmd->In()->GetI(), "position")); }

// ffff_geteulerkeyat_i: degrees out.
void n_geteulerkeyat(zObject* o, zCmd* cmd) {
  // Euler keys are stored in radians and are turned back into degrees here. A stored 1.5708
  // therefore reads as about 90, the same unit that the add command takes.
  zAnimKey<vector3> k = KeyAt(o, Self(o)->GetEulerKeys(), cmd->In()->GetI(), "euler");
  k.value = vector3(z_rad2deg(k.value.x), z_rad2deg(k.value.y), z_rad2deg(k.value.z));
  Out3(cmd, k);
}

// ffff_getscalekeyat_i
void n_getscalekeyat(zObject* o, zCmd* cmd) { Out3(cmd, KeyAt(o, Self(o)->GetScaleKeys(), cmd->In()->GetI(), "scale")); }

// fffff_getquatkeyat_i
void n_getquatkeyat(zObject* o, zCmd* cmd) {
  // Five outputs, time then x, y, z, w, which match the "fffff" prototype and the argument order
  // of n_addquatkey.
  const zAnimKey<quaternion> k = KeyAt(o, Self(o)->GetQuatKeys(), cmd->In()->GetI(), "rotation");
  cmd->Out()->SetF(k.time);
  cmd->Out()->SetF(k.value.x);
  cmd->Out()->SetF(k.value.y);
  cmd->Out()->SetF(k.value.z);
  cmd->Out()->SetF(k.value.w);
}

}  // namespace
}  // namespace ztransformanimator_cmds

// Each prototype string lists the output types, the name and then the input types. The FourCC ids
// ADPK, ADEK, ADQK and ADSK are the ones that zTransformAnimator::SaveCmds writes, so saved files
// replay through these handlers.
void ztransformanimator_initcmds(zClass* cl) {
  using namespace ztransformanimator_cmds;
  // Registration must be enclosed by BeginCmds and EndCmds.
  cl->BeginCmds();
  cl->AddCmd("v_addposkey_ffff", Z_FOURCC('A', 'D', 'P', 'K'), n_addposkey);
  cl->AddCmd("v_addeulerkey_ffff", Z_FOURCC('A', 'D', 'E', 'K'), n_addeulerkey);
  cl->AddCmd("v_addscalekey_ffff", Z_FOURCC('A', 'D', 'S', 'K'), n_addscalekey);
  cl->AddCmd("v_addquatkey_fffff", Z_FOURCC('A', 'D', 'Q', 'K'), n_addquatkey);
  cl->AddCmd("i_getnumposkeys_v", Z_FOURCC('G', 'N', 'P', 'K'), n_getnumposkeys);
  cl->AddCmd("i_getnumeulerkeys_v", Z_FOURCC('G', 'N', 'E', 'K'), n_getnumeulerkeys);
  cl->AddCmd("i_getnumscalekeys_v", Z_FOURCC('G', 'N', 'S', 'K'), n_getnumscalekeys);
  cl->AddCmd("i_getnumquatkeys_v", Z_FOURCC('G', 'N', 'Q', 'K'), n_getnumquatkeys);
  cl->AddCmd("ffff_getposkeyat_i", Z_FOURCC('G', 'P', 'K', 'A'), n_getposkeyat);
  cl->AddCmd("ffff_geteulerkeyat_i", Z_FOURCC('G', 'E', 'K', 'A'), n_geteulerkeyat);
  cl->AddCmd("ffff_getscalekeyat_i", Z_FOURCC('G', 'S', 'K', 'A'), n_getscalekeyat);
  cl->AddCmd("fffff_getquatkeyat_i", Z_FOURCC('G', 'Q', 'K', 'A'), n_getquatkeyat);
  cl->EndCmds();
}
