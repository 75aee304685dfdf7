/*
  zCmdProtoNative: a command prototype bound to a C++ handler.

  Every command of a class's command table is one of these; the class's
  command-table function creates them through zClass::AddCmd. The handler
  reads its inputs from the command with In() and writes its outputs with
  Out(), in prototype order.

      static void n_setname(zObject* o, zCmd* cmd) {
        static_cast<zRoot*>(o)->SetName(cmd->In()->GetS());
      }
      cl->AddCmd("v_setname_s", 'SNAM', n_setname);
*/
#pragma once

#include "kernel/zcmdproto.h"

// A command handler: runs the command on the object.
typedef void (*zCmdProc)(zObject* obj, zCmd* cmd);

class zCmdProtoNative : public zCmdProto {
 public:
  // Parses the prototype and keeps the handler.
  zCmdProtoNative(const char* protoDef, zFourCC id, zCmdProc cmdProc);
  // Nothing beyond the base.
  ~zCmdProtoNative() override;
  // Calls the handler with the object and the command; returns true.
  bool Dispatch(zObject* obj, zCmd* cmd) override;

 private:
  zCmdProc cmd_proc;
};
