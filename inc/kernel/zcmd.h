/*
  zCmd: a script command in flight.

  A command is taken from its prototype (zCmdProto::NewCmd), its inputs are
  set through In() in prototype order, it is dispatched on an object
  (zObject::Dispatch), its outputs are read through Out(), and it is handed
  back with zCmdProto::RelCmd. The first GetNumOutArgs() slots are the
  outputs, the following ones the inputs; there are 16 slots in all.

      zCmd* cmd = proto->NewCmd();
      cmd->In()->SetS("newname");
      obj->Dispatch(cmd);
      proto->RelCmd(cmd);
*/
#pragma once

#include <cstdarg>

#include "kernel/zarg.h"

class zCmdProto;

class zCmd {
 public:
  // The number of argument slots of every command.
  static const int MaxArgs = 16;

  // A command of `proto` with 16 Void arguments and rewound cursors.
  explicit zCmd(zCmdProto* proto);
  // Same prototype and cursors, deep copy of the declared arguments.
  zCmd(const zCmd& rhs);
  // Frees the values of all arguments.
  ~zCmd();
  zCmd& operator=(const zCmd&) = delete;

  // The prototype this command belongs to.
  zCmdProto* GetProto() const { return this->cmdProto; }
  // The prototype's four-character code.
  zFourCC GetId() const;
  // The number of output arguments.
  int GetNumOutArgs() const;
  // The number of input arguments.
  int GetNumInArgs() const;
  // Resets both read cursors to the first output and the first input.
  void Rewind();
  // The next input argument.
  zArg* In();
  // The next output argument.
  zArg* Out();
  // Argument slot `index` (outputs first), without moving the cursors.
  zArg* GetArg(int index);

  // Fills the inputs in order from a variable-argument cursor (types fixed by the prototype).
  void SetInArgsFromVarArgs(va_list& ap);
  // Copies the inputs of another command with the same input count and types.
  void CopyInArgsFrom(zCmd* other);

 private:
  zCmdProto* cmdProto;
  int outArgIndex;
  int inArgIndex;
  zArg args[MaxArgs];
};
