// Script commands of "zvariableserver".
//
// Commands address global variables by name and register a name on first
// use, so even a failed read leaves the name registered. A script cannot end
// the program through them: a missing name, a null text, an inconsistent
// declaration, an index out of range or a read of a missing variable is
// logged and answered with a zero result. Reads and writes whose type differs
// from the stored one convert between Int and Float (and Vector4 and Float4);
// any other mismatch is logged and leaves the variable unchanged.
#include <climits>

#include "kernel/zkernelserver.h"
#include "variable/zvariableserver.h"

namespace zvariableserver_cmds {
namespace {

zVariableServer* AsServer(zObject* o) {
  return static_cast<zVariableServer*>(o);
}

// Float to int, truncated toward zero; NaN gives 0, values out of range saturate.
int FloatToInt(float f) {
  if (f != f) return 0;
  if (f >= 2147483648.0f) return INT_MAX;
  if (f <= -2147483648.0f) return INT_MIN;
  return (int)f;
}

// The handle of a script's variable name (registered when new); InvalidHandle for a missing name.
zVariable::Handle ScriptHandle(zVariableServer* vs, const char* varName, const char* cmdName) {
  if ((nullptr == varName) || (0 == varName[0])) {
    z_printf("zVariableServer::%s(): no variable name given\n", cmdName);
    return zVariable::InvalidHandle;
  }
  return vs->GetVariableHandleByName(varName);
}

// The global variable of a name for a script read; null (and logged) when it does not exist.
zVariable* ScriptRead(zVariableServer* vs, const char* varName, const char* cmdName) {
  zVariable::Handle h = ScriptHandle(vs, varName, cmdName);
  if (zVariable::InvalidHandle == h) return nullptr;
  zVariable* var = vs->FindGlobalVariable(h);
  if (!var) z_printf("Variable '%s' does not exist in global variable context!\n", varName);
  return var;
}

// Logs a type mismatch between a script command and a stored variable.
void TypeMismatch(const char* varName, const char* cmdName, const zVariable* var) {
  z_printf("zVariableServer::%s(): variable '%s' holds another type (%d)\n", cmdName, varName, (int)var->GetType());
}

// i_declarevariable_ss: registers a name with a four-character code; the handle (-1 on a conflict).
void n_declarevariable(zObject* o, zCmd* cmd) {
  zVariableServer* vs = AsServer(o);
  const char* varName = cmd->In()->GetS();
  const char* codeText = cmd->In()->GetS();
  if ((nullptr == varName) || (0 == varName[0])) {
    z_printf("zVariableServer::declarevariable(): no variable name given\n");
    cmd->Out()->SetI(zVariable::InvalidHandle);
    return;
  }
  zFourCC code = zVariableServer::StringToFourCC(codeText);
  if (!vs->IsDeclarationConsistent(varName, code)) {
    char buf[5];
    z_printf("Inconsistent variable declaration: '%s'/'%s'!\nEither the name or the fourcc code is already used\n",
             varName, zVariableServer::FourCCToString(code, buf, sizeof(buf)));
    cmd->Out()->SetI(zVariable::InvalidHandle);
    return;
  }
  cmd->Out()->SetI(vs->DeclareVariable(varName, code));
}

// i_getnumvariables_v: the number of registered variables.
void n_getnumvariables(zObject* o, zCmd* cmd) {
  cmd->Out()->SetI(AsServer(o)->GetNumVariables());
}

// ss_getvariableat_i: name and code text of the registration at an index (two empty texts when out of range).
void n_getvariableat(zObject* o, zCmd* cmd) {
  zVariableServer* vs = AsServer(o);
  int index = cmd->In()->GetI();
  const char* varName = nullptr;
  zFourCC code = 0;
  if (!vs->GetVariableAt(index, varName, code)) {
    z_printf("zVariableServer::getvariableat(): index %d out of range (%d variables)\n", index,
             vs->GetNumVariables());
    cmd->Out()->SetS("");
    cmd->Out()->SetS("");
    return;
  }
  char buf[5];
  cmd->Out()->SetS(varName ? varName : "");
  cmd->Out()->SetS(zVariableServer::FourCCToString(code, buf, sizeof(buf)));
}

// f_getfloatvariable_s: the global variable's float value (an Int is converted).
void n_getfloatvariable(zObject* o, zCmd* cmd) {
  const char* varName = cmd->In()->GetS();
  zVariable* var = ScriptRead(AsServer(o), varName, "getfloatvariable");
  float value = 0.0f;
  if (var) {
    if (zVariable::Float == var->GetType()) {
      value = var->GetFloat();
    } else if (zVariable::Int == var->GetType()) {
      value = (float)var->GetInt();
    } else {
      TypeMismatch(varName, "getfloatvariable", var);
    }
  }
  cmd->Out()->SetF(value);
}

// i_getintvariable_s: the global variable's int value (a Float is truncated).
void n_getintvariable(zObject* o, zCmd* cmd) {
  const char* varName = cmd->In()->GetS();
  zVariable* var = ScriptRead(AsServer(o), varName, "getintvariable");
  int value = 0;
  if (var) {
    if (zVariable::Int == var->GetType()) {
      value = var->GetInt();
    } else if (zVariable::Float == var->GetType()) {
      value = FloatToInt(var->GetFloat());
    } else {
      TypeMismatch(varName, "getintvariable", var);
    }
  }
  cmd->Out()->SetI(value);
}

// ffff_getvectorvariable_s: the four components of the global Vector4 (or Float4) variable.
void n_getvectorvariable(zObject* o, zCmd* cmd) {
  const char* varName = cmd->In()->GetS();
  zVariable* var = ScriptRead(AsServer(o), varName, "getvectorvariable");
  vector4 value;
  if (var) {
    if (zVariable::Vector4 == var->GetType()) {
      value = var->GetVector4();
    } else if (zVariable::Float4 == var->GetType()) {
      value = vector4(var->GetFloat4());
    } else {
      TypeMismatch(varName, "getvectorvariable", var);
    }
  }
  cmd->Out()->SetF(value.x);
  cmd->Out()->SetF(value.y);
  cmd->Out()->SetF(value.z);
  cmd->Out()->SetF(value.w);
}

// s_getstringvariable_s: the global String variable's text.
void n_getstringvariable(zObject* o, zCmd* cmd) {
  const char* varName = cmd->In()->GetS();
  zVariable* var = ScriptRead(AsServer(o), varName, "getstringvariable");
  if (var && (zVariable::String == var->GetType())) {
    cmd->Out()->SetS(var->GetString());
    return;
  }
  if (var) TypeMismatch(varName, "getstringvariable", var);
  cmd->Out()->SetS("");
}

// v_setfloatvariable_sf: sets (or creates) a global Float variable; an Int variable takes the truncated value.
void n_setfloatvariable(zObject* o, zCmd* cmd) {
  zVariableServer* vs = AsServer(o);
  const char* varName = cmd->In()->GetS();
  float value = cmd->In()->GetF();
  zVariable::Handle h = ScriptHandle(vs, varName, "setfloatvariable");
  if (zVariable::InvalidHandle == h) return;
  zVariable* var = vs->FindGlobalVariable(h);
  if (!var || (zVariable::Float == var->GetType())) {
    vs->SetFloatVariable(h, value);
  } else if (zVariable::Int == var->GetType()) {
    var->SetInt(FloatToInt(value));
  } else {
    TypeMismatch(varName, "setfloatvariable", var);
  }
}

// v_setintvariable_si: sets (or creates) a global Int variable; a Float variable takes the converted value.
void n_setintvariable(zObject* o, zCmd* cmd) {
  zVariableServer* vs = AsServer(o);
  const char* varName = cmd->In()->GetS();
  int value = cmd->In()->GetI();
  zVariable::Handle h = ScriptHandle(vs, varName, "setintvariable");
  if (zVariable::InvalidHandle == h) return;
  zVariable* var = vs->FindGlobalVariable(h);
  if (!var || (zVariable::Int == var->GetType())) {
    vs->SetIntVariable(h, value);
  } else if (zVariable::Float == var->GetType()) {
    var->SetFloat((float)value);
  } else {
    TypeMismatch(varName, "setintvariable", var);
  }
}

// v_setvectorvariable_sffff: sets (or creates) a global Vector4 variable (a Float4 one is updated too).
void n_setvectorvariable(zObject* o, zCmd* cmd) {
  zVariableServer* vs = AsServer(o);
  const char* varName = cmd->In()->GetS();
  vector4 value;
  value.x = cmd->In()->GetF();
  value.y = cmd->In()->GetF();
  value.z = cmd->In()->GetF();
  value.w = cmd->In()->GetF();
  zVariable::Handle h = ScriptHandle(vs, varName, "setvectorvariable");
  if (zVariable::InvalidHandle == h) return;
  zVariable* var = vs->FindGlobalVariable(h);
  if (!var || (zVariable::Vector4 == var->GetType())) {
    vs->SetVectorVariable(h, value);
  } else if (zVariable::Float4 == var->GetType()) {
    var->SetFloat4(value.ToFloat4());
  } else {
    TypeMismatch(varName, "setvectorvariable", var);
  }
}

// v_setstringvariable_ss: sets (or creates) a global String variable; a null text is refused.
void n_setstringvariable(zObject* o, zCmd* cmd) {
  zVariableServer* vs = AsServer(o);
  const char* varName = cmd->In()->GetS();
  const char* value = cmd->In()->GetS();
  zVariable::Handle h = ScriptHandle(vs, varName, "setstringvariable");
  if (zVariable::InvalidHandle == h) return;
  if (nullptr == value) {
    z_printf("zVariableServer::setstringvariable(): null text for variable '%s'\n", varName);
    return;
  }
  zVariable* var = vs->FindGlobalVariable(h);
  if (!var || (zVariable::String == var->GetType())) {
    vs->SetStringVariable(h, value);
  } else {
    TypeMismatch(varName, "setstringvariable", var);
  }
}

}  // namespace
}  // namespace zvariableserver_cmds

void zvariableserver_initcmds(zClass* cl) {
  using namespace zvariableserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("i_declarevariable_ss", Z_FOURCC('D', 'C', 'L', 'V'), n_declarevariable);
  cl->AddCmd("i_getnumvariables_v", Z_FOURCC('G', 'N', 'M', 'V'), n_getnumvariables);
  cl->AddCmd("ss_getvariableat_i", Z_FOURCC('G', 'V', 'A', 'T'), n_getvariableat);
  cl->AddCmd("f_getfloatvariable_s", Z_FOURCC('G', 'F', 'L', 'V'), n_getfloatvariable);
  cl->AddCmd("i_getintvariable_s", Z_FOURCC('G', 'I', 'N', 'V'), n_getintvariable);
  cl->AddCmd("ffff_getvectorvariable_s", Z_FOURCC('G', 'V', 'C', 'V'), n_getvectorvariable);
  cl->AddCmd("s_getstringvariable_s", Z_FOURCC('G', 'S', 'T', 'V'), n_getstringvariable);
  cl->AddCmd("v_setfloatvariable_sf", Z_FOURCC('S', 'F', 'L', 'V'), n_setfloatvariable);
  cl->AddCmd("v_setintvariable_si", Z_FOURCC('S', 'I', 'N', 'V'), n_setintvariable);
  cl->AddCmd("v_setvectorvariable_sffff", Z_FOURCC('S', 'V', 'C', 'V'), n_setvectorvariable);
  cl->AddCmd("v_setstringvariable_ss", Z_FOURCC('S', 'S', 'T', 'V'), n_setstringvariable);
  cl->EndCmds();
}
