// The script commands of "zenv".
#include "kernel/zenv.h"

namespace zenv_cmds {
namespace {

// Script input must never reach the typed accessors' assertions: a getter
// or setter of another type than the stored value is logged and refused
// (a getter then answers zero or empty, a setter changes nothing).
bool Accepts(zObject* o, zArg::Type want, bool forSet) {
  // o is cast without a check, so these handlers may only be registered on zenv.
  zEnv* env = static_cast<zEnv*>(o);
  const zArg::Type have = env->GetType();
  // A setter may fix the type of a Void value. A getter on Void is refused. For an int value, seti
  // passes, while setf is logged and refused.
  if (have == want || (forSet && have == zArg::Void)) return true;
  z_printf("zenv '%s': %s of a %s value refused, it holds a %s value\n", env->GetFullName().Get(),
           forSet ? "set" : "get", zEnv::TypeName(want), zEnv::TypeName(have));
  return false;
}

// s_gettype_v: the value's type name.
void n_gettype(zObject* o, zCmd* cmd) { cmd->Out()->SetS(zEnv::TypeName(static_cast<zEnv*>(o)->GetType())); }

// i_geti_v
void n_geti(zObject* o, zCmd* cmd) {
  // A refused getter still fills its output slot, so the caller always reads a defined result.
  cmd->Out()->SetI(Accepts(o, zArg::Int, false) ? static_cast<zEnv*>(o)->GetI() : 0);
}

// f_getf_v
void n_getf(zObject* o, zCmd* cmd) {
  cmd->Out()->SetF(Accepts(o, zArg::Float, false) ? static_cast<zEnv*>(o)->GetF() : 0.0f);
}

// b_getb_v
void n_getb(zObject* o, zCmd* cmd) {
  cmd->Out()->SetB(Accepts(o, zArg::Bool, false) ? static_cast<zEnv*>(o)->GetB() : false);
}

// s_gets_v
void n_gets(zObject* o, zCmd* cmd) {
  cmd->Out()->SetS(Accepts(o, zArg::String, false) ? static_cast<zEnv*>(o)->GetS() : "");
}

// o_geto_v
void n_geto(zObject* o, zCmd* cmd) {
  cmd->Out()->SetO(Accepts(o, zArg::Object, false) ? static_cast<zEnv*>(o)->GetO() : nullptr);
}

// ffff_getf4_v: x, y, z, w.
void n_getf4(zObject* o, zCmd* cmd) {
  // Four outputs in x, y, z, w order match the "ffff" prototype. A refusal yields four zeros.
  float4 f = {0.0f, 0.0f, 0.0f, 0.0f};
  if (Accepts(o, zArg::Float4, false)) f = static_cast<zEnv*>(o)->GetF4();
  cmd->Out()->SetF(f.x);
  cmd->Out()->SetF(f.y);
  cmd->Out()->SetF(f.z);
  cmd->Out()->SetF(f.w);
}

// v_seti_i
void n_seti(zObject* o, zCmd* cmd) {
  if (Accepts(o, zArg::Int, true)) static_cast<zEnv*>(o)->SetI(cmd->In()->GetI());
}

// v_setf_f
void n_setf(zObject* o, zCmd* cmd) {
  if (Accepts(o, zArg::Float, true)) static_cast<zEnv*>(o)->SetF(cmd->In()->GetF());
}

// v_setb_b
void n_setb(zObject* o, zCmd* cmd) {
  if (Accepts(o, zArg::Bool, true)) static_cast<zEnv*>(o)->SetB(cmd->In()->GetB());
}

// v_sets_s
void n_sets(zObject* o, zCmd* cmd) {
  if (Accepts(o, zArg::String, true)) static_cast<zEnv*>(o)->SetS(cmd->In()->GetS());
}

// v_seto_o
void n_seto(zObject* o, zCmd* cmd) {
  if (Accepts(o, zArg::Object, true)) static_cast<zEnv*>(o)->SetO(cmd->In()->GetO());
}

// v_setf4_ffff
void n_setf4(zObject* o, zCmd* cmd) {
  float4 f;
  // All four inputs are read before the check, and a refusal discards them.
  f.x = cmd->In()->GetF();
  f.y = cmd->In()->GetF();
  f.z = cmd->In()->GetF();
  f.w = cmd->In()->GetF();
  if (Accepts(o, zArg::Float4, true)) static_cast<zEnv*>(o)->SetF4(f);
}

}  // namespace
}  // namespace zenv_cmds

// Registration must sit between BeginCmds and EndCmds. EndCmds reports any code that clashes with
// this class's codes or with inherited ones.
void zenv_initcmds(zClass* cl) {
  using namespace zenv_cmds;
  cl->BeginCmds();
  // A prototype lists output types, then the name, then input types, separated by '_'. 'v' means
  // none.
  cl->AddCmd("s_gettype_v", Z_FOURCC('G', 'T', 'Y', 'P'), n_gettype);
  cl->AddCmd("i_geti_v", Z_FOURCC('G', 'E', 'T', 'I'), n_geti);
  cl->AddCmd("f_getf_v", Z_FOURCC('G', 'E', 'T', 'F'), n_getf);
  cl->AddCmd("b_getb_v", Z_FOURCC('G', 'E', 'T', 'B'), n_getb);
  cl->AddCmd("s_gets_v", Z_FOURCC('G', 'E', 'T', 'S'), n_gets);
  cl->AddCmd("o_geto_v", Z_FOURCC('G', 'E', 'T', 'O'), n_geto);
  cl->AddCmd("ffff_getf4_v", Z_FOURCC('G', 'T', 'V', '4'), n_getf4);
  // SaveCmds writes these same setter codes, so a saved value is restored through these handlers.
  cl->AddCmd("v_seti_i", Z_FOURCC('S', 'E', 'T', 'I'), n_seti);
  cl->AddCmd("v_setf_f", Z_FOURCC('S', 'E', 'T', 'F'), n_setf);
  cl->AddCmd("v_setb_b", Z_FOURCC('S', 'E', 'T', 'B'), n_setb);
  cl->AddCmd("v_sets_s", Z_FOURCC('S', 'E', 'T', 'S'), n_sets);
  cl->AddCmd("v_seto_o", Z_FOURCC('S', 'E', 'T', 'O'), n_seto);
  cl->AddCmd("v_setf4_ffff", Z_FOURCC('S', 'T', 'V', '4'), n_setf4);
  cl->EndCmds();
}
