// zEnv: the typed value and its persistence.
#include "kernel/zenv.h"

#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"

Z_IMPLEMENT_CLASS(zEnv, zenv, "zroot")

zEnv::zEnv() {}

zEnv::~zEnv() {}

zArg::Type zEnv::GetType() const { return this->value.GetType(); }

void zEnv::SetI(int i) { this->value.SetI(i); }

void zEnv::SetF(float f) { this->value.SetF(f); }

void zEnv::SetB(bool b) { this->value.SetB(b); }

void zEnv::SetS(const char* s) { this->value.SetS(s); }

void zEnv::SetO(zObject* o) { this->value.SetO(o); }

void zEnv::SetF4(const float4& f4) { this->value.SetF4(f4); }

int zEnv::GetI() const { return this->value.GetI(); }

float zEnv::GetF() const { return this->value.GetF(); }

bool zEnv::GetB() const { return this->value.GetB(); }

const char* zEnv::GetS() const { return this->value.GetS(); }

zObject* zEnv::GetO() const { return this->value.GetO(); }

float4 zEnv::GetF4() const { return this->value.GetF4(); }

// Every type not listed here, Void included, is named "void". Both gettype and the refusal
// messages use this name.
const char* zEnv::TypeName(zArg::Type t) {
  switch (t) {
    case zArg::Int:
      return "int";
    case zArg::Float:
      return "float";
    case zArg::String:
      return "string";
    case zArg::Bool:
      return "bool";
    case zArg::Object:
      return "object";
    case zArg::Float4:
      return "float4";
    default:
      return "void";
  }
}

bool zEnv::SaveCmds(zPersistServer* ps) {
  // Base-class commands are written first, then one setter that matches the stored type. A value
  // of any other type, Void included, adds nothing. The result is always true.
  zRoot::SaveCmds(ps);
  zCmd* cmd = nullptr;
  switch (this->value.GetType()) {
    case zArg::Int:
      cmd = ps->GetCmd(this, Z_FOURCC('S', 'E', 'T', 'I'));
      cmd->In()->SetI(this->value.GetI());
      break;
    case zArg::Float:
      cmd = ps->GetCmd(this, Z_FOURCC('S', 'E', 'T', 'F'));
      cmd->In()->SetF(this->value.GetF());
      break;
    case zArg::String:
      cmd = ps->GetCmd(this, Z_FOURCC('S', 'E', 'T', 'S'));
      cmd->In()->SetS(this->value.GetS());
      break;
    case zArg::Bool:
      cmd = ps->GetCmd(this, Z_FOURCC('S', 'E', 'T', 'B'));
      cmd->In()->SetB(this->value.GetB());
      break;
    case zArg::Object:
      cmd = ps->GetCmd(this, Z_FOURCC('S', 'E', 'T', 'O'));
      cmd->In()->SetO(this->value.GetO());
      break;
    case zArg::Float4: {
      const float4 f = this->value.GetF4();
      cmd = ps->GetCmd(this, Z_FOURCC('S', 'T', 'V', '4'));
      // The four inputs go in x, y, z, w order, matching "v_setf4_ffff".
      cmd->In()->SetF(f.x);
      cmd->In()->SetF(f.y);
      cmd->In()->SetF(f.z);
      cmd->In()->SetF(f.w);
      break;
    }
    default:
      break;
  }
  // cmd stays null only in the default case.
  if (cmd) ps->PutCmd(cmd);
  return true;
}
