/*
  zVariableServer: hands out variable handles and keeps the global variables
  (script class "zvariableserver", superclass "zroot").

  Exactly one instance exists; the application creates it at
  "/sys/servers/variable" and other code reaches it through Instance().
  Every variable name (and optionally a four-character code) is registered
  once and receives a handle: handles are dense, start at 0, follow the
  registration order and are never reused. Modules resolve their names once
  and then look values up by handle in a zVariableContext.

      zVariableServer* vs = zVariableServer::Instance();
      zVariable::Handle h = vs->DeclareVariable("time", zVariableServer::StringToFourCC("time"));
      vs->SetFloatVariable(h, 1.5f);        // global context
      float t = vs->GetFloatVariable(h);

  Four-character codes here follow the variable server's text convention:
  the first character sits in the least significant byte, and only letters
  and digits are kept (everything else, and missing characters, become
  blanks).

  The script commands (declarevariable, getnumvariables, getvariableat,
  get/set float, int, vector and string variables) address variables by name
  and register a name on first use. Unlike the C++ getters, a script that
  reads a missing variable or gives an unusable argument gets a logged error
  and a zero result instead of ending the program.
*/
#pragma once

#include <vector>

#include "kernel/zroot.h"
#include "util/zarray.h"
#include "util/zhashlist.h"
#include "util/zhashnode.h"
#include "variable/zvariable.h"
#include "variable/zvariablecontext.h"

class zVariableServer : public zRoot {
 public:
  // Registers the singleton (asserts that no other instance exists).
  zVariableServer();
  // Clears the singleton, frees the registry and the global context.
  ~zVariableServer() override;

  // The single instance (asserted to exist).
  static zVariableServer* Instance();
  // True while an instance exists.
  static bool HasInstance() { return nullptr != Singleton; }

  // The code of a text: its first four characters, letters and digits kept, others blank, first in the low byte.
  static zFourCC StringToFourCC(const char* str);
  // Writes the code's four bytes (least significant first) and a NUL into buf; returns buf.
  static const char* FourCCToString(zFourCC fourcc, char* buf, int bufSize);

  // Registers name and code together; the same pair again gives the same handle; fatal when inconsistent.
  zVariable::Handle DeclareVariable(const char* varName, zFourCC varFourCC);
  // True when DeclareVariable(varName, varFourCC) would succeed (both new, or both naming one handle).
  bool IsDeclarationConsistent(const char* varName, zFourCC varFourCC) const;
  // The handle of a name (the empty one too), registering the name (without code) when it is new.
  zVariable::Handle GetVariableHandleByName(const char* varName);
  // The handle of a code, registering it under the name "noname" when it is new.
  zVariable::Handle GetVariableHandleByFourCC(zFourCC fourcc);
  // The handle of a name, or InvalidHandle; never registers.
  zVariable::Handle FindVariableHandleByName(const char* varName) const;
  // The handle of a code, or InvalidHandle; never registers.
  zVariable::Handle FindVariableHandleByFourCC(zFourCC fourcc) const;
  // The registered name of a handle, or null.
  const char* GetVariableName(zVariable::Handle handle) const;
  // The code of a handle, or 0.
  zFourCC GetVariableFourCC(zVariable::Handle handle) const;
  // The number of registered variables.
  int GetNumVariables() const;
  // Name and code of the registration at `index` (registration order); false when out of range.
  bool GetVariableAt(int index, const char*& varName, zFourCC& varFourCC) const;

  // The global variable context.
  zVariableContext& GetGlobalVariableContext() { return this->globalContext; }
  // The global variable of a handle, or null.
  zVariable* FindGlobalVariable(zVariable::Handle handle) const;

  // The Float value of a global variable (fatal when it does not exist).
  float GetFloatVariable(zVariable::Handle handle) const;
  // The Int value of a global variable (fatal when it does not exist).
  int GetIntVariable(zVariable::Handle handle) const;
  // The String value of a global variable (fatal when it does not exist).
  const char* GetStringVariable(zVariable::Handle handle) const;
  // The 16 value bytes of a global variable as a vector, whatever its type (fatal when it does not exist).
  vector4 GetVectorVariable(zVariable::Handle handle) const;
  // Updates the global Float variable, or appends one.
  void SetFloatVariable(zVariable::Handle handle, float value);
  // Updates the global Int variable, or appends one.
  void SetIntVariable(zVariable::Handle handle, int value);
  // Updates the global Vector4 variable, or appends one.
  void SetVectorVariable(zVariable::Handle handle, const vector4& value);
  // Updates the global String variable, or appends one.
  void SetStringVariable(zVariable::Handle handle, const char* value);

  // Marks a global as held by a person's choice (a tool window's setting) or lets it go. While it is held, code
  // that would drive it every frame (the sky's fog colour) leaves it alone; writes through the setters above are
  // not affected. Handles that were never registered are ignored.
  void SetGlobalHeld(zVariable::Handle handle, bool held);
  // True while a global is held.
  bool IsGlobalHeld(zVariable::Handle handle) const;

 private:
  // One registration: the name (hash node name), the handle and the code (0 when none).
  class VariableEntry : public zHashNode {
   public:
    VariableEntry(const char* name, zVariable::Handle h, zFourCC fourcc)
        : zHashNode(name), handle(h), fourcc(fourcc) {}
    zVariable::Handle handle;
    zFourCC fourcc;
  };

  // Adds a registration with the next handle; returns the handle.
  zVariable::Handle NewEntry(const char* varName, zFourCC fourcc);
  // The registration of a handle, or null.
  VariableEntry* GetEntry(zVariable::Handle handle) const;
  // The name of a handle for messages ("" when unknown).
  const char* NameForMessage(zVariable::Handle handle) const;
  // The global variable of a handle; fatal when it does not exist (floatText: the float getter's text).
  zVariable* GetExistingGlobal(zVariable::Handle handle, bool floatText) const;

  static zVariableServer* Singleton;

  zVariableContext globalContext;
  zHashList registry;
  zArray<VariableEntry*> entries;  // by handle, in registration order
  std::vector<bool> heldGlobals;   // by handle: held by a person's choice
  VariableEntry* emptyNameEntry;   // the registration of "" (outside the registry), or null
  zVariable::Handle nextHandle;
};

// Class-init of "zvariableserver".
bool zvariableserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zvariableserver".
void* zvariableserver_new();
