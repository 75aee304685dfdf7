/*
  zCmdProto: the prototype of a script command.

  A prototype is parsed from a text of three segments joined by '_': the
  output type letters, the command name and the input type letters, for
  example "v_setname_s" (no output, name "setname", one string input) or
  "s_getrelpath_o". Type letters are i (int), f (float), s (string),
  b (bool), o (object), l (list); 'v' stands for "no argument". Each
  prototype also carries a non-zero four-character code, by which binary
  object files and the persistence code find it.

  A prototype owns a template command pre-typed from its letters. NewCmd
  hands out the template, or a copy when the template is already in flight
  (a command that re-enters itself); RelCmd takes either back. Subclasses
  implement Dispatch, which runs the command on an object.
*/
#pragma once

#include "kernel/zcmd.h"
#include "util/zhashnode.h"
#include "util/zstring.h"

class zObject;

class zCmdProto : public zHashNode {
 public:
  // Longest command name that a prototype may carry, in characters.
  static const int MaxNameLength = 127;

  // Parses `protoDef` (fatal assertion when invalid) and builds the template command.
  zCmdProto(const char* protoDef, zFourCC id);
  // Deletes the template command; the owner unlinks the prototype first.
  virtual ~zCmdProto();
  // Runs `cmd` on `obj`; returns true when it ran.
  virtual bool Dispatch(zObject* obj, zCmd* cmd) = 0;

  // Splits a prototype text into its output letters, name and input letters
  // (each buffer NUL-terminated; letters hold at most zCmd::MaxArgs, the name
  // at most MaxNameLength characters). False for an invalid text, including
  // one that declares more than zCmd::MaxArgs arguments or an empty name.
  static bool ParseProtoDef(const char* protoDef, char* outTypes, char* name, char* inTypes);

  // The four-character code.
  zFourCC GetId() const { return this->id; }
  // The command name.
  const char* GetName() const { return zHashNode::GetName(); }
  // The number of outputs.
  int GetNumOutArgs() const { return this->numOutArgs; }
  // The number of inputs.
  int GetNumInArgs() const { return this->numInArgs; }
  // Inputs plus outputs.
  int GetNumArgs() const { return this->numInArgs + this->numOutArgs; }
  // The whole prototype text.
  const char* GetProtoDef() const { return this->protoDef.Get(); }
  // True while the template command is handed out.
  bool IsCmdLocked() const { return this->cmdLocked; }

  // A command ready to be filled: the template, or a copy of it when the template is in flight.
  zCmd* NewCmd();
  // Takes back a command from NewCmd: unlocks the template, deletes a copy.
  void RelCmd(zCmd* cmd);

  zCmdProto(const zCmdProto&) = delete;
  zCmdProto& operator=(const zCmdProto&) = delete;

 protected:
  zFourCC id;
  unsigned char numInArgs;
  unsigned char numOutArgs;
  bool cmdLocked;
  zCmd* cmdTemplate;
  zString protoDef;
};
