// zEnv: a hierarchy object that holds one typed value (script class "zenv").
//
// The engine uses these as named global variables: the kernel's memory
// statistics under /sys/var, the window handles under /sys/env, the path
// assigns under /sys/share/assigns. A new zEnv holds Void; the first setter
// fixes the type, and a setter or getter of another type afterwards is a
// fatal assertion. An object value is a plain pointer (no reference counted).
//
//     zEnv* env = (zEnv*)kernelServer->New("zenv", "/sys/var/frames");
//     env->SetI(0);
//     env->SetI(env->GetI() + 1);
//
// Scripts use the commands gettype, geti/seti, getf/setf, getb/setb,
// gets/sets, geto/seto and getf4/setf4; the value persists as one set command.
#pragma once

#include "kernel/zarg.h"
#include "kernel/zroot.h"
#include "mathlib/float4.h"

class zPersistServer;

class zEnv : public zRoot {
 public:
  // An environment object holding Void.
  zEnv();
  // Frees the value.
  ~zEnv() override;
  // Writes the value as one set command (nothing for Void, List and Matrix44); always true.
  bool SaveCmds(zPersistServer* persistServer) override;

  // The type of the value.
  zArg::Type GetType() const;
  // Sets an int (value must be Void or Int).
  void SetI(int i);
  // Sets a float (value must be Void or Float).
  void SetF(float f);
  // Sets a bool (value must be Void or Bool).
  void SetB(bool b);
  // Sets a copy of the text (value must be Void or String).
  void SetS(const char* s);
  // Sets an object pointer without a reference (value must be Void or Object).
  void SetO(zObject* o);
  // Sets four floats (value must be Void or Float4).
  void SetF4(const float4& f4);
  // The int value (asserts Int).
  int GetI() const;
  // The float value (asserts Float).
  float GetF() const;
  // The bool value (asserts Bool).
  bool GetB() const;
  // The text, or null (asserts String).
  const char* GetS() const;
  // The object pointer (asserts Object).
  zObject* GetO() const;
  // The four floats (asserts Float4).
  float4 GetF4() const;
  // The script name of a value type: "int", "float", "string", "bool",
  // "object", "float4", and "void" for Void and every other type.
  static const char* TypeName(zArg::Type t);

 private:
  zArg value;
};

// Class-init of "zenv" (proper name "zEnv", superclass "zroot"); the kernel
// package registers it with Z_ADD_MODULE(ks, zenv).
bool zenv_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zenv".
void* zenv_new();
// Builds the command table of "zenv".
void zenv_initcmds(zClass* cl);
