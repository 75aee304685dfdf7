// A script command of an object for tests: found by name, its inputs filled,
// dispatched and handed back to its prototype when the helper goes away.
//
//     ztest::ScriptCmd c(server, "setfloat");
//     c.S("speed").F(2.5f).Run();
//     EXPECT_EQ(..., c.Out()->GetB());
#pragma once

#include "kernel/zarg.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zcmdproto.h"
#include "kernel/zobject.h"

namespace ztest {

class ScriptCmd {
 public:
  ScriptCmd(zObject* obj, const char* name) : obj(obj), proto(obj->GetClass()->FindCmdByName(name)) {
    if (this->proto) this->cmd = this->proto->NewCmd();
  }
  ~ScriptCmd() {
    if (this->cmd) this->proto->RelCmd(this->cmd);
  }
  ScriptCmd(const ScriptCmd&) = delete;
  ScriptCmd& operator=(const ScriptCmd&) = delete;

  // True when the object's class (or a superclass) has the command.
  bool Found() const { return nullptr != this->cmd; }
  ScriptCmd& S(const char* s) {
    this->cmd->In()->SetS(s);
    return *this;
  }
  ScriptCmd& I(int i) {
    this->cmd->In()->SetI(i);
    return *this;
  }
  ScriptCmd& F(float f) {
    this->cmd->In()->SetF(f);
    return *this;
  }
  ScriptCmd& O(zObject* o) {
    this->cmd->In()->SetO(o);
    return *this;
  }
  ScriptCmd& B(bool b) {
    this->cmd->In()->SetB(b);
    return *this;
  }
  // Dispatches the filled command on the object.
  ScriptCmd& Run() {
    this->obj->Dispatch(this->cmd);
    return *this;
  }
  zArg* Out() { return this->cmd->Out(); }

 private:
  zObject* obj;
  zCmdProto* proto;
  zCmd* cmd = nullptr;
};

}  // namespace ztest
