// Script commands of the entity.
#include <cmath>

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jsector.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"
#include "variable/zvariableserver.h"

namespace jentity_cmds {
namespace {

// The cast assumes the command arrived on a jEntity.
jEntity* Self(zObject* o) { return static_cast<jEntity*>(o); }

// True when the entity's manager knows the handle; logs the refusal otherwise.
bool KnownHandle(zObject* o, int h, const char* cmdName) {
  // A handle counts as known only when the manager has a valid variable server and that server has
  // a name for the handle. Setters use this, so a script cannot create a variable under an
  // unregistered handle.
  jEntityManager* m = Self(o)->GetManager();
  zVariableServer* vs = m && m->refVariableServer.isvalid() ? m->refVariableServer.get() : nullptr;
  if (vs && vs->GetVariableName(h)) return true;
  z_printf("jentity.%s: %d is no variable handle, refused\n", cmdName, h);
  return false;
}

// A type of 0 accepts any type; a variable removed with RemVariable reports false.
void n_isvarvalid(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsVarValid(cmd->In()->GetI(), 0)); }

void n_setf(zObject* o, zCmd* cmd) {
  // Arguments are read in signature order, handle first and then value, matching "if".
  const int h = cmd->In()->GetI();
  const float v = cmd->In()->GetF();
  if (KnownHandle(o, h, "setf")) Self(o)->SetF(h, v);
}

// Getters are not checked: an unknown, removed or wrong-typed handle returns 0.
void n_getf(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetF(cmd->In()->GetI())); }

void n_seti(zObject* o, zCmd* cmd) {
  const int h = cmd->In()->GetI();
  const int v = cmd->In()->GetI();
  if (KnownHandle(o, h, "seti")) Self(o)->SetI(h, v);
}

void n_geti(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetI(cmd->In()->GetI())); }

void n_sets(zObject* o, zCmd* cmd) {
  const int h = cmd->In()->GetI();
  const char* v = cmd->In()->GetS();
  if (KnownHandle(o, h, "sets")) Self(o)->SetS(h, v);
}

// A missing or non-string variable gives a null string.
void n_gets(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetS(cmd->In()->GetI())); }

void n_setz(zObject* o, zCmd* cmd) {
  const int h = cmd->In()->GetI();
  zObject* v = cmd->In()->GetO();
  if (KnownHandle(o, h, "setz")) Self(o)->SetZ(h, v);
}

void n_getz(zObject* o, zCmd* cmd) { cmd->Out()->SetO(Self(o)->GetZ(cmd->In()->GetI())); }

void n_setf4(zObject* o, zCmd* cmd) {
  const int h = cmd->In()->GetI();
  float4 v;
  // The four floats are read as x, y, z and w, in the order of "iffff".
  v.x = cmd->In()->GetF();
  v.y = cmd->In()->GetF();
  v.z = cmd->In()->GetF();
  v.w = cmd->In()->GetF();
  if (KnownHandle(o, h, "setf4")) Self(o)->SetF4(h, v);
}

// Unchecked, because removing an unknown handle does nothing.
void n_remvariable(zObject* o, zCmd* cmd) { Self(o)->RemVariable(cmd->In()->GetI()); }

void n_getentityname(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetEntityName()); }

void n_getentityuid(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetEntityUID()); }

void n_getf4(zObject* o, zCmd* cmd) {
  const float4 v = Self(o)->GetF4(cmd->In()->GetI());
  // The out values are written in x, y, z and w order, matching the "ffff" result.
  cmd->Out()->SetF(v.x);
  cmd->Out()->SetF(v.y);
  cmd->Out()->SetF(v.z);
  cmd->Out()->SetF(v.w);
}

void n_getvarhandlebyname(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  jEntityManager* m = Self(o)->GetManager();
  // On no name, no manager or no variable server, the command returns -1.
  if (!name || !m || !m->refVariableServer.isvalid()) {
    z_printf("jentity.getvarhandlebyname: no name or no variable server\n");
    cmd->Out()->SetI(-1);
    return;
  }
  cmd->Out()->SetI(Self(o)->GetVarHandleByName(name));
}

void n_addcomponent(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  // Without a manager this does nothing silently; AddComponent itself logs a name that is not
  // found.
  if (name && Self(o)->GetManager()) Self(o)->AddComponent(name);
}

void n_remcomponent(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  jEntityManager* m = Self(o)->GetManager();
  // A variable server is required because RemComponent turns the name into a variable handle.
  if (name && m && m->refVariableServer.isvalid()) Self(o)->RemComponent(name);
}

// Three floats from the command.
vector3 In3(zCmd* cmd) {
  // Separate declarators are sequenced in order, whereas function arguments have no set evaluation
  // order, so reading inside the vector3 call could swap the components.
  const float x = cmd->In()->GetF(), y = cmd->In()->GetF(), z = cmd->In()->GetF();
  return vector3(x, y, z);
}

void n_setposition(zObject* o, zCmd* cmd) { Self(o)->SetPosition(In3(cmd)); }

void n_getposition(zObject* o, zCmd* cmd) {
  const vector3 p = Self(o)->GetPosition();
  cmd->Out()->SetF(p.x);
  cmd->Out()->SetF(p.y);
  cmd->Out()->SetF(p.z);
}

void n_rotu(zObject* o, zCmd* cmd) { Self(o)->RotU(cmd->In()->GetF()); }
void n_rotv(zObject* o, zCmd* cmd) { Self(o)->RotV(cmd->In()->GetF()); }
void n_rotn(zObject* o, zCmd* cmd) { Self(o)->RotN(cmd->In()->GetF()); }
void n_rotx(zObject* o, zCmd* cmd) { Self(o)->RotX(cmd->In()->GetF()); }
void n_roty(zObject* o, zCmd* cmd) { Self(o)->RotY(cmd->In()->GetF()); }
void n_rotz(zObject* o, zCmd* cmd) { Self(o)->RotZ(cmd->In()->GetF()); }

void n_setrot(zObject* o, zCmd* cmd) {
  // The components are read in x, y, z and w order for the same reason as in In3.
  const float x = cmd->In()->GetF(), y = cmd->In()->GetF(), z = cmd->In()->GetF(), w = cmd->In()->GetF();
  Self(o)->SetRot(quaternion(x, y, z, w));
}

void n_getrot(zObject* o, zCmd* cmd) {
  const quaternion q = Self(o)->GetRot();
  cmd->Out()->SetF(q.x);
  cmd->Out()->SetF(q.y);
  cmd->Out()->SetF(q.z);
  cmd->Out()->SetF(q.w);
}

void n_resetrot(zObject* o, zCmd* cmd) { Self(o)->ResetRot(); }
void n_transuvn(zObject* o, zCmd* cmd) { Self(o)->TransUVN(In3(cmd)); }
void n_transxyz(zObject* o, zCmd* cmd) { Self(o)->TransXYZ(In3(cmd)); }
void n_lookat(zObject* o, zCmd* cmd) { Self(o)->LookAt(In3(cmd)); }

void n_setsector(zObject* o, zCmd* cmd) {
  const char* path = cmd->In()->GetS();
  // A missing path or a failed lookup is ignored without a message; only a found non-sector is
  // logged.
  zRoot* obj = path ? zKernelServer::Instance()->Lookup(path) : nullptr;
  if (!obj) return;
  jSector* sector = dynamic_cast<jSector*>(obj);
  if (!sector) {
    z_printf("jentity.setsector: '%s' is not a sector, refused\n", path);
    return;
  }
  Self(o)->SetSector(sector);
}

// The sector's full path; null for an entity in no sector.
void n_getsector(zObject* o, zCmd* cmd) {
  jSector* s = Self(o)->GetSector();
  // The sector is returned as its full path, not as an object.
  if (s) cmd->Out()->SetS(s->GetFullName().Get());
  else cmd->Out()->SetS(nullptr);
}

}  // namespace
}  // namespace jentity_cmds

// Each command's signature names its return type, its name and its argument letters; multi-letter
// results such as "ffff" return several values.
void jentity_initcmds(zClass* cl) {
  using namespace jentity_cmds;
  cl->BeginCmds();
  cl->AddCmd("b_isvarvalid_i", Z_FOURCC('I', 'V', 'R', 'V'), n_isvarvalid);
  cl->AddCmd("v_setf_if", Z_FOURCC('S', 'T', 'F', 'L'), n_setf);
  cl->AddCmd("f_getf_i", Z_FOURCC('G', 'T', 'F', 'L'), n_getf);
  cl->AddCmd("v_seti_ii", Z_FOURCC('S', 'T', 'I', 'N'), n_seti);
  cl->AddCmd("i_geti_i", Z_FOURCC('G', 'T', 'I', 'N'), n_geti);
  cl->AddCmd("v_sets_is", Z_FOURCC('S', 'T', 'S', 'T'), n_sets);
  cl->AddCmd("s_gets_i", Z_FOURCC('G', 'T', 'S', 'T'), n_gets);
  cl->AddCmd("v_setz_io", Z_FOURCC('S', 'T', 'O', 'B'), n_setz);
  cl->AddCmd("o_getz_i", Z_FOURCC('G', 'T', 'O', 'B'), n_getz);
  cl->AddCmd("v_setf4_iffff", Z_FOURCC('S', 'T', 'F', '4'), n_setf4);
  cl->AddCmd("v_remvariable_i", Z_FOURCC('R', 'M', 'V', 'R'), n_remvariable);
  cl->AddCmd("s_getentityname_v", Z_FOURCC('G', 'T', 'E', 'N'), n_getentityname);
  cl->AddCmd("i_getentityuid_v", Z_FOURCC('G', 'T', 'I', 'D'), n_getentityuid);
  cl->AddCmd("ffff_getf4_i", Z_FOURCC('G', 'T', 'F', '4'), n_getf4);
  cl->AddCmd("i_getvarhandlebyname_s", Z_FOURCC('G', 'T', 'V', 'H'), n_getvarhandlebyname);
  cl->AddCmd("v_addcomponent_s", Z_FOURCC('A', 'D', 'C', 'M'), n_addcomponent);
  cl->AddCmd("v_remcomponent_s", Z_FOURCC('R', 'M', 'C', 'N'), n_remcomponent);
  cl->AddCmd("v_setposition_fff", Z_FOURCC('S', 'T', 'P', 'S'), n_setposition);
  cl->AddCmd("fff_getposition_v", Z_FOURCC('G', 'T', 'P', 'S'), n_getposition);
  cl->AddCmd("v_rotu_f", Z_FOURCC('R', 'O', 'T', 'U'), n_rotu);
  cl->AddCmd("v_rotv_f", Z_FOURCC('R', 'O', 'T', 'V'), n_rotv);
  cl->AddCmd("v_rotn_f", Z_FOURCC('R', 'O', 'T', 'N'), n_rotn);
  cl->AddCmd("v_rotx_f", Z_FOURCC('R', 'O', 'T', 'X'), n_rotx);
  cl->AddCmd("v_roty_f", Z_FOURCC('R', 'O', 'T', 'Y'), n_roty);
  cl->AddCmd("v_rotz_f", Z_FOURCC('R', 'O', 'T', 'Z'), n_rotz);
  cl->AddCmd("v_setrot_ffff", Z_FOURCC('S', 'T', 'R', 'T'), n_setrot);
  cl->AddCmd("ffff_getrot_v", Z_FOURCC('G', 'R', 'O', 'T'), n_getrot);
  cl->AddCmd("v_resetrot_v", Z_FOURCC('R', 'R', 'O', 'T'), n_resetrot);
  cl->AddCmd("v_transuvn_fff", Z_FOURCC('T', 'U', 'V', 'N'), n_transuvn);
  cl->AddCmd("v_transxyz_fff", Z_FOURCC('T', 'X', 'Y', 'Z'), n_transxyz);
  cl->AddCmd("v_lookat_fff", Z_FOURCC('L', 'K', 'A', 'T'), n_lookat);
  cl->AddCmd("v_setsector_s", Z_FOURCC('S', 'T', 'S', 'C'), n_setsector);
  cl->AddCmd("s_getsector_v", Z_FOURCC('G', 'T', 'S', 'C'), n_getsector);
  cl->EndCmds();
}
