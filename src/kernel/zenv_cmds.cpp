// The script commands of "zenv".
#include "kernel/zenv.h"

namespace {

// s_gettype_v: the value's type name.
void n_gettype(zObject* o, zCmd* cmd) { cmd->Out()->SetS(zEnv::TypeName(static_cast<zEnv*>(o)->GetType())); }

// i_geti_v
void n_geti(zObject* o, zCmd* cmd) { cmd->Out()->SetI(static_cast<zEnv*>(o)->GetI()); }

// f_getf_v
void n_getf(zObject* o, zCmd* cmd) { cmd->Out()->SetF(static_cast<zEnv*>(o)->GetF()); }

// b_getb_v
void n_getb(zObject* o, zCmd* cmd) { cmd->Out()->SetB(static_cast<zEnv*>(o)->GetB()); }

// s_gets_v
void n_gets(zObject* o, zCmd* cmd) { cmd->Out()->SetS(static_cast<zEnv*>(o)->GetS()); }

// o_geto_v
void n_geto(zObject* o, zCmd* cmd) { cmd->Out()->SetO(static_cast<zEnv*>(o)->GetO()); }

// ffff_getf4_v: x, y, z, w.
void n_getf4(zObject* o, zCmd* cmd) {
  float4 f = static_cast<zEnv*>(o)->GetF4();
  cmd->Out()->SetF(f.x);
  cmd->Out()->SetF(f.y);
  cmd->Out()->SetF(f.z);
  cmd->Out()->SetF(f.w);
}

// v_seti_i
void n_seti(zObject* o, zCmd* cmd) { static_cast<zEnv*>(o)->SetI(cmd->In()->GetI()); }

// v_setf_f
void n_setf(zObject* o, zCmd* cmd) { static_cast<zEnv*>(o)->SetF(cmd->In()->GetF()); }

// v_setb_b
void n_setb(zObject* o, zCmd* cmd) { static_cast<zEnv*>(o)->SetB(cmd->In()->GetB()); }

// v_sets_s
void n_sets(zObject* o, zCmd* cmd) { static_cast<zEnv*>(o)->SetS(cmd->In()->GetS()); }

// v_seto_o
void n_seto(zObject* o, zCmd* cmd) { static_cast<zEnv*>(o)->SetO(cmd->In()->GetO()); }

// v_setf4_ffff
void n_setf4(zObject* o, zCmd* cmd) {
  float4 f;
  f.x = cmd->In()->GetF();
  f.y = cmd->In()->GetF();
  f.z = cmd->In()->GetF();
  f.w = cmd->In()->GetF();
  static_cast<zEnv*>(o)->SetF4(f);
}

}  // namespace

void zenv_initcmds(zClass* cl) {
  cl->BeginCmds();
  cl->AddCmd("s_gettype_v", Z_FOURCC('G', 'T', 'Y', 'P'), n_gettype);
  cl->AddCmd("i_geti_v", Z_FOURCC('G', 'E', 'T', 'I'), n_geti);
  cl->AddCmd("f_getf_v", Z_FOURCC('G', 'E', 'T', 'F'), n_getf);
  cl->AddCmd("b_getb_v", Z_FOURCC('G', 'E', 'T', 'B'), n_getb);
  cl->AddCmd("s_gets_v", Z_FOURCC('G', 'E', 'T', 'S'), n_gets);
  cl->AddCmd("o_geto_v", Z_FOURCC('G', 'E', 'T', 'O'), n_geto);
  cl->AddCmd("ffff_getf4_v", Z_FOURCC('G', 'T', 'V', '4'), n_getf4);
  cl->AddCmd("v_seti_i", Z_FOURCC('S', 'E', 'T', 'I'), n_seti);
  cl->AddCmd("v_setf_f", Z_FOURCC('S', 'E', 'T', 'F'), n_setf);
  cl->AddCmd("v_setb_b", Z_FOURCC('S', 'E', 'T', 'B'), n_setb);
  cl->AddCmd("v_sets_s", Z_FOURCC('S', 'E', 'T', 'S'), n_sets);
  cl->AddCmd("v_seto_o", Z_FOURCC('S', 'E', 'T', 'O'), n_seto);
  cl->AddCmd("v_setf4_ffff", Z_FOURCC('S', 'T', 'V', '4'), n_setf4);
  cl->EndCmds();
}
