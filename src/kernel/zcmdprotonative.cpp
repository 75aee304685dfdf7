// zCmdProtoNative: a prototype that dispatches to a C++ handler.
#include "kernel/zcmdprotonative.h"

zCmdProtoNative::zCmdProtoNative(const char* def, zFourCC cmdId, zCmdProc cmdProc)
    : zCmdProto(def, cmdId), cmd_proc(cmdProc) {}

zCmdProtoNative::~zCmdProtoNative() {}

bool zCmdProtoNative::Dispatch(zObject* obj, zCmd* cmd) {
  z_assert(this->cmd_proc);
  this->cmd_proc(obj, cmd);
  return true;
}
