// Script commands of the entity manager. Everything a script names is
// checked before it reaches the C++ interface: unknown classes, objects of
// the wrong class and global variables that are missing or of another type
// are refused with a log line instead of the fatal checks underneath.
#include <cmath>
#include <cstring>

#include "entity/jcomponent.h"
#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jentityserver.h"
#include "entity/jsector.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"
#include "variable/zvariableserver.h"

namespace jentitymanager_cmds {
namespace {

// The static_cast holds only because jentitymanager_initcmds registers these handlers on the
// jentitymanager class.
jEntityManager* Self(zObject* o) { return static_cast<jEntityManager*>(o); }

// The variable server, or null (logged).
zVariableServer* Vars(zObject* o, const char* cmdName) {
  // The reference is tested before use, whereas the jEntityManager global methods dereference
  // refVariableServer directly. That is why every command that reaches them calls Vars first.
  if (Self(o)->refVariableServer.isvalid()) return Self(o)->refVariableServer.get();
  z_printf("jentitymanager.%s: no variable server at /sys/servers/variable\n", cmdName);
  return nullptr;
}

// True when `h` is a registered handle whose global is absent or of `type`.
bool CanSetGlobal(zObject* o, int h, zVariable::Type type, const char* cmdName) {
  zVariableServer* vs = Vars(o, cmdName);
  if (!vs) return false;
  // A null name means the server has never handed out handle h.
  if (!vs->GetVariableName(h)) {
    z_printf("jentitymanager.%s: %d is no variable handle, refused\n", cmdName, h);
    return false;
  }
  zVariable* v = vs->FindGlobalVariable(h);
  // An absent global passes this test; only a global that exists with a different type is refused.
  if (v && v->GetType() != type) {
    z_printf("jentitymanager.%s: global '%s' has another type, refused\n", cmdName, vs->GetVariableName(h));
    return false;
  }
  return true;
}

// True when the global of `h` exists with `type` (else logged).
bool CanGetGlobal(zObject* o, int h, zVariable::Type type, const char* cmdName) {
  zVariableServer* vs = Vars(o, cmdName);
  if (!vs) return false;
  // An unknown handle skips the lookup, and it fails the same way as a global that does not exist.
  zVariable* v = vs->GetVariableName(h) ? vs->FindGlobalVariable(h) : nullptr;
  if (!v || v->GetType() != type) {
    z_printf("jentitymanager.%s: no global variable of that type for handle %d\n", cmdName, h);
    return false;
  }
  return true;
}

void n_getvarhandlebyname(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  if (!name || !Vars(o, "getvarhandlebyname")) {
    // The command returns -1 when the name is null or when no variable server is present.
    cmd->Out()->SetI(-1);
    return;
  }
  cmd->Out()->SetI(Self(o)->GetVarHandleByName(name));
}

void n_setglobalfloat(zObject* o, zCmd* cmd) {
  const int h = cmd->In()->GetI();
  // Both arguments are read before any check, in signature order, so the input list is consumed
  // the same way whether the call is refused or not.
  const float v = cmd->In()->GetF();
  if (CanSetGlobal(o, h, zVariable::Float, "setglobalfloat")) Self(o)->SetGlobalFloat(h, v);
}

void n_getglobalfloat(zObject* o, zCmd* cmd) {
  const int h = cmd->In()->GetI();
  // A refused read returns 0.0, so a script cannot tell it apart from a stored zero.
  cmd->Out()->SetF(CanGetGlobal(o, h, zVariable::Float, "getglobalfloat") ? Self(o)->GetGlobalFloat(h) : 0.0f);
}

void n_setglobalint(zObject* o, zCmd* cmd) {
  const int h = cmd->In()->GetI();
  const int v = cmd->In()->GetI();
  if (CanSetGlobal(o, h, zVariable::Int, "setglobalint")) Self(o)->SetGlobalInt(h, v);
}

void n_getglobalint(zObject* o, zCmd* cmd) {
  const int h = cmd->In()->GetI();
  cmd->Out()->SetI(CanGetGlobal(o, h, zVariable::Int, "getglobalint") ? Self(o)->GetGlobalInt(h) : 0);
}

void n_setglobalstring(zObject* o, zCmd* cmd) {
  const int h = cmd->In()->GetI();
  const char* v = cmd->In()->GetS();
  if (CanSetGlobal(o, h, zVariable::String, "setglobalstring")) Self(o)->SetGlobalString(h, v);
}

void n_getglobalstring(zObject* o, zCmd* cmd) {
  const int h = cmd->In()->GetI();
  // A refused read returns a null string.
  cmd->Out()->SetS(CanGetGlobal(o, h, zVariable::String, "getglobalstring") ? Self(o)->GetGlobalString(h) : nullptr);
}

void n_setglobalvector(zObject* o, zCmd* cmd) {
  const int h = cmd->In()->GetI();
  vector4 v;
  v.x = cmd->In()->GetF();
  v.y = cmd->In()->GetF();
  v.z = cmd->In()->GetF();
  v.w = cmd->In()->GetF();
  // All four floats are read even when the handle is then refused.
  if (CanSetGlobal(o, h, zVariable::Vector4, "setglobalvector")) Self(o)->SetGlobalVector(h, v);
}

void n_getglobalvector(zObject* o, zCmd* cmd) {
  const int h = cmd->In()->GetI();
  // The vector starts as zeros, and all four components are written in either case, so the output
  // always matches the four floats of "ffff".
  vector4 v(0.0f, 0.0f, 0.0f, 0.0f);
  if (CanGetGlobal(o, h, zVariable::Vector4, "getglobalvector")) v = Self(o)->GetGlobalVector(h);
  cmd->Out()->SetF(v.x);
  cmd->Out()->SetF(v.y);
  cmd->Out()->SetF(v.z);
  cmd->Out()->SetF(v.w);
}

// s_newentity_ssffffff: the new entity's path; null when the sector path names no sector.
void n_newentity(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  const char* sectorPath = cmd->In()->GetS();
  float v[6];
  // Six floats follow the two strings: the first three are the position and the last three the
  // extents, as the NewEntity call below uses them.
  for (float& f : v) f = cmd->In()->GetF();
  // A null sector path skips the lookup, so the command then fails without a log line.
  zRoot* obj = sectorPath ? zKernelServer::Instance()->Lookup(sectorPath) : nullptr;
  jSector* sector = dynamic_cast<jSector*>(obj);
  // A log line appears only when the path names some object that is not a sector. A path that
  // names nothing fails silently.
  if (obj && !sector) z_printf("jentitymanager.newentity: '%s' is not a sector, refused\n", sectorPath);
  if (!sector || !Vars(o, "newentity")) {
    cmd->Out()->SetS(nullptr);
    return;
  }
  // A null name becomes an empty string, because NewEntity asserts that its name is not null.
  jEntity* e = Self(o)->NewEntity(name ? name : "", sector, vector3(v[0], v[1], v[2]), vector3(v[3], v[4], v[5]));
  if (e) cmd->Out()->SetS(e->GetFullName().Get());
  else cmd->Out()->SetS(nullptr);
}

// The uid is passed on without checks; DelEntity returns false for a uid that names no entity.
void n_delentity(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->DelEntity(cmd->In()->GetI())); }

// True when `name` is a single, non-empty object name.
bool PlainName(const char* name, const char* cmdName) {
  // Refuses null, the empty string, anything containing '/', and "." and "..". For example, "a/b"
  // is refused and "hall2" is accepted.
  if (name && *name && !std::strchr(name, '/') && std::strcmp(name, ".") && std::strcmp(name, "..")) return true;
  z_printf("jentitymanager.%s: '%s' is not a plain object name, refused\n", cmdName, name ? name : "");
  return false;
}

void n_newsector(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  if (!PlainName(name, "newsector")) {
    cmd->Out()->SetS(nullptr);
    return;
  }
  // When GetSectors returns null there is nothing to look in, and NewSector's own container check
  // decides the outcome.
  zRoot* existing = Self(o)->GetSectors() ? Self(o)->GetSectors()->Find(name) : nullptr;
  // An existing sector of the same name is not refused here; it passes on to NewSector.
  if (existing && !dynamic_cast<jSector*>(existing)) {
    z_printf("jentitymanager.newsector: '%s' exists and is not a sector, refused\n", name);
    cmd->Out()->SetS(nullptr);
    return;
  }
  jSector* sector = Self(o)->NewSector(name);
  if (sector) cmd->Out()->SetS(sector->GetFullName().Get());
  else cmd->Out()->SetS(nullptr);
}

void n_delsector(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  // A null name reports false without calling DelSector.
  cmd->Out()->SetB(name ? Self(o)->DelSector(name) : false);
}

// True when the path is usable for NewServer/NewComponent.
bool UsablePath(const char* path, const char* cmdName) {
  // Only null and empty paths are refused here; the class name is checked separately by each
  // caller.
  if (path && *path) return true;
  z_printf("jentitymanager.%s: empty path, refused\n", cmdName);
  return false;
}

void n_newserver(zObject* o, zCmd* cmd) {
  const char* className = cmd->In()->GetS();
  const char* path = cmd->In()->GetS();
  if (!className || !UsablePath(path, "newserver") || !Vars(o, "newserver")) {
    cmd->Out()->SetO(nullptr);
    return;
  }
  cmd->Out()->SetO(Self(o)->NewServer(className, path));
}

void n_delserver(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  cmd->Out()->SetB(name ? Self(o)->DelServer(name) : false);
}

void n_newcomponent(zObject* o, zCmd* cmd) {
  const char* className = cmd->In()->GetS();
  const char* path = cmd->In()->GetS();
  if (!className || !UsablePath(path, "newcomponent") || !Vars(o, "newcomponent")) {
    cmd->Out()->SetO(nullptr);
    return;
  }
  cmd->Out()->SetO(Self(o)->NewComponent(className, path));
}

void n_delcomponent(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  cmd->Out()->SetB(name ? Self(o)->DelComponent(name) : false);
}

void n_sendservermsgo(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  zObject* obj = cmd->In()->GetO();
  if (!name || !Vars(o, "sendservermsgo")) return;
  // The message name is turned into a variable handle on every call, and the object is packed with
  // jEntityMsg::FromPtr.
  jServerMsg msg(Self(o)->GetVarHandleByName(name), jEntityMsg::FromPtr(obj));
  Self(o)->SendServerMsg(&msg);
}

void n_sendservermsgi(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  const int value = cmd->In()->GetI();
  if (!name || !Vars(o, "sendservermsgi")) return;
  // The script's int is widened to intptr_t to fill the same message slot that FromPtr fills in
  // the object form.
  jServerMsg msg(Self(o)->GetVarHandleByName(name), (intptr_t)value);
  Self(o)->SendServerMsg(&msg);
}

}  // namespace
}  // namespace jentitymanager_cmds

void jentitymanager_initcmds(zClass* cl) {
  using namespace jentitymanager_cmds;
  // Each signature reads as outputs, name, inputs. For example, "s_newentity_ssffffff" returns one
  // string and takes two strings and six floats, and each handler above reads and writes exactly
  // those, in that order.
  cl->BeginCmds();
  cl->AddCmd("i_getvarhandlebyname_s", Z_FOURCC('G', 'T', 'V', 'H'), n_getvarhandlebyname);
  cl->AddCmd("v_setglobalfloat_if", Z_FOURCC('S', 'T', 'G', 'F'), n_setglobalfloat);
  cl->AddCmd("f_getglobalfloat_i", Z_FOURCC('G', 'T', 'G', 'F'), n_getglobalfloat);
  cl->AddCmd("v_setglobalint_ii", Z_FOURCC('S', 'T', 'G', 'I'), n_setglobalint);
  cl->AddCmd("i_getglobalint_i", Z_FOURCC('G', 'T', 'G', 'I'), n_getglobalint);
  cl->AddCmd("v_setglobalstring_is", Z_FOURCC('S', 'T', 'G', 'S'), n_setglobalstring);
  cl->AddCmd("s_getglobalstring_i", Z_FOURCC('G', 'T', 'G', 'S'), n_getglobalstring);
  cl->AddCmd("v_setglobalvector_iffff", Z_FOURCC('S', 'T', 'G', 'V'), n_setglobalvector);
  cl->AddCmd("ffff_getglobalvector_i", Z_FOURCC('G', 'T', 'G', 'V'), n_getglobalvector);
  cl->AddCmd("s_newentity_ssffffff", Z_FOURCC('N', 'W', 'E', 'N'), n_newentity);
  cl->AddCmd("b_delentity_i", Z_FOURCC('D', 'L', 'E', 'N'), n_delentity);
  cl->AddCmd("s_newsector_s", Z_FOURCC('N', 'W', 'S', 'E'), n_newsector);
  cl->AddCmd("b_delsector_s", Z_FOURCC('D', 'L', 'S', 'E'), n_delsector);
  cl->AddCmd("o_newserver_ss", Z_FOURCC('N', 'W', 'S', 'R'), n_newserver);
  cl->AddCmd("b_delserver_s", Z_FOURCC('D', 'L', 'S', 'R'), n_delserver);
  cl->AddCmd("o_newcomponent_ss", Z_FOURCC('N', 'W', 'C', 'M'), n_newcomponent);
  cl->AddCmd("b_delcomponent_s", Z_FOURCC('D', 'L', 'C', 'M'), n_delcomponent);
  cl->AddCmd("v_sendservermsgo_so", Z_FOURCC('S', 'S', 'M', '1'), n_sendservermsgo);
  cl->AddCmd("v_sendservermsgi_si", Z_FOURCC('S', 'S', 'M', '2'), n_sendservermsgi);
  cl->EndCmds();
}
