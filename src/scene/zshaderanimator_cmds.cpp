// The script commands of "zshaderanimator", "zvectoranimator", "zintanimator" and "zfloatanimator".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/zshaderanimator.h"

namespace zshaderanimator_cmds {
namespace {

// The cast is unchecked; it relies on Self being used only by handlers that
// zshaderanimator_initcmds registers on zshaderanimator and its subclasses.
zShaderAnimator* Self(zObject* o) { return static_cast<zShaderAnimator*>(o); }

// v_setparamname_s and v_setvectorname_s
void n_setparamname(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  // A null name is logged and dropped here, so a script without a string never reaches the
  // assertion in SetParamName.
  if (!name) {
    z_printf("zShaderAnimator '%s': setparamname needs a name\n", Self(o)->GetName());
    return;
  }
  // This handler is registered under both setparamname and setvectorname, so both commands write
  // the same parameter.
  Self(o)->SetParamName(name);
}

// s_getparamname_v
void n_getparamname(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetParamName()); }

// The key index of a getkeyat; an index outside the keys is logged and refused.
template <class A>
bool KeyIndex(A* a, zCmd* cmd, int& index) {
  // The valid range is 0..GetNumKeys()-1. With 3 keys, index 3 is refused and the log reads
  // "outside 0..2". With no keys every index is refused, and the log shows "0..-1".
  index = cmd->In()->GetI();
  if (index >= 0 && index < a->GetNumKeys()) return true;
  z_printf("%s '%s': key index %d outside 0..%d refused\n", a->GetClass()->GetProperName(), a->GetName(), index,
           a->GetNumKeys() - 1);
  return false;
}

// These casts are unchecked like Self. Each one is used only by the handlers registered on its
// matching animator class.
zVectorAnimator* Vec(zObject* o) { return static_cast<zVectorAnimator*>(o); }
zIntAnimator* Int(zObject* o) { return static_cast<zIntAnimator*>(o); }
zFloatAnimator* Flt(zObject* o) { return static_cast<zFloatAnimator*>(o); }

// v_addkey_fffff
void n_addkey_vec(zObject* o, zCmd* cmd) {
  // The arguments are read as time, x, y, z, w, matching the "fffff" prototype and the order in
  // which zVectorAnimator::SaveCmds writes ADDK.
  const float t = cmd->In()->GetF();
  vector4 v;
  v.x = cmd->In()->GetF();
  v.y = cmd->In()->GetF();
  v.z = cmd->In()->GetF();
  v.w = cmd->In()->GetF();
  Vec(o)->AddKey(t, v);
}

// v_addkey_fi
void n_addkey_int(zObject* o, zCmd* cmd) {
  // The time is read in its own statement so that it comes before the value. Inside a single
  // argument list the order of evaluation would be unspecified.
  const float t = cmd->In()->GetF();
  Int(o)->AddKey(t, cmd->In()->GetI());
}

// v_addkey_ff
void n_addkey_flt(zObject* o, zCmd* cmd) {
  const float t = cmd->In()->GetF();
  Flt(o)->AddKey(t, cmd->In()->GetF());
}

// i_getnumkeys_v
void n_getnumkeys_vec(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Vec(o)->GetNumKeys()); }
void n_getnumkeys_int(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Int(o)->GetNumKeys()); }
void n_getnumkeys_flt(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Flt(o)->GetNumKeys()); }

// fffff_getkeyat_i
void n_getkeyat_vec(zObject* o, zCmd* cmd) {
  int i;
  zAnimKey<vector4> k;
  // On a refused index, k keeps its default-constructed contents, and all five outputs are still
  // set so the reply always has the "fffff" shape.
  if (KeyIndex(Vec(o), cmd, i)) k = Vec(o)->GetKeyAt(i);
  cmd->Out()->SetF(k.time);
  cmd->Out()->SetF(k.value.x);
  cmd->Out()->SetF(k.value.y);
  cmd->Out()->SetF(k.value.z);
  cmd->Out()->SetF(k.value.w);
}

// fi_getkeyat_i
void n_getkeyat_int(zObject* o, zCmd* cmd) {
  int i;
  // The explicit zeros mean a refused index answers time 0 and value 0 while keeping the "fi"
  // output shape.
  zAnimKey<int> k(0.0f, 0);
  if (KeyIndex(Int(o), cmd, i)) k = Int(o)->GetKeyAt(i);
  cmd->Out()->SetF(k.time);
  cmd->Out()->SetI(k.value);
}

// ff_getkeyat_i
void n_getkeyat_flt(zObject* o, zCmd* cmd) {
  int i;
  zAnimKey<float> k(0.0f, 0.0f);
  if (KeyIndex(Flt(o), cmd, i)) k = Flt(o)->GetKeyAt(i);
  cmd->Out()->SetF(k.time);
  cmd->Out()->SetF(k.value);
}

}  // namespace
}  // namespace zshaderanimator_cmds

void zshaderanimator_initcmds(zClass* cl) {
  using namespace zshaderanimator_cmds;
  cl->BeginCmds();
  // The parameter name is saved under SPNM, the code zShaderAnimator::SaveCmds writes.
  cl->AddCmd("v_setparamname_s", Z_FOURCC('S', 'P', 'N', 'M'), n_setparamname);
  cl->AddCmd("s_getparamname_v", Z_FOURCC('G', 'P', 'N', 'M'), n_getparamname);
  // setvectorname is an alias with its own four-character code and runs the same handler as
  // setparamname.
  cl->AddCmd("v_setvectorname_s", Z_FOURCC('S', 'V', 'C', 'N'), n_setparamname);
  cl->EndCmds();
}

void zvectoranimator_initcmds(zClass* cl) {
  using namespace zshaderanimator_cmds;
  cl->BeginCmds();
  // All three key animators reuse the codes ADDK, GNKS and GKAT with different prototypes. Each
  // class's SaveCmds writes ADDK in the argument layout that its own addkey handler reads.
  cl->AddCmd("v_addkey_fffff", Z_FOURCC('A', 'D', 'D', 'K'), n_addkey_vec);
  cl->AddCmd("i_getnumkeys_v", Z_FOURCC('G', 'N', 'K', 'S'), n_getnumkeys_vec);
  cl->AddCmd("fffff_getkeyat_i", Z_FOURCC('G', 'K', 'A', 'T'), n_getkeyat_vec);
  cl->EndCmds();
}

void zintanimator_initcmds(zClass* cl) {
  using namespace zshaderanimator_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_addkey_fi", Z_FOURCC('A', 'D', 'D', 'K'), n_addkey_int);
  cl->AddCmd("i_getnumkeys_v", Z_FOURCC('G', 'N', 'K', 'S'), n_getnumkeys_int);
  cl->AddCmd("fi_getkeyat_i", Z_FOURCC('G', 'K', 'A', 'T'), n_getkeyat_int);
  cl->EndCmds();
}

void zfloatanimator_initcmds(zClass* cl) {
  using namespace zshaderanimator_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_addkey_ff", Z_FOURCC('A', 'D', 'D', 'K'), n_addkey_flt);
  cl->AddCmd("i_getnumkeys_v", Z_FOURCC('G', 'N', 'K', 'S'), n_getnumkeys_flt);
  cl->AddCmd("ff_getkeyat_i", Z_FOURCC('G', 'K', 'A', 'T'), n_getkeyat_flt);
  cl->EndCmds();
}
