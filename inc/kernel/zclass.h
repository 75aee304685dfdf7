/*
  zClass: a registered scriptable class.

  The kernel server keeps one zClass per script name (lower case, as
  "zroot"). A class knows its proper name ("zRoot"), its superclass, its
  instance size, its factory and the script commands it answers: its own
  commands by name (a hash list) and, once EndCmds has run, a table of its own
  and every inherited command sorted by four-character code.

  Registering a class: a module supplies a class-init and a factory and the
  package function passes them to zKernelServer::AddModule. The class-init
  names the class, sets its size, links the superclass and builds the
  command table; Z_IMPLEMENT_CLASS writes the class-init and factory:

      // zmything_main.cpp (includes kernel/zkernelserver.h)
      Z_IMPLEMENT_CLASS(zMyThing, zmything, "zroot")
      // zmything_cmds.cpp
      void zmything_initcmds(zClass* cl) {
        cl->BeginCmds();
        cl->AddCmd("v_setsize_i", Z_FOURCC('S', 'S', 'I', 'Z'), n_setsize);
        cl->EndCmds();
      }
      // package function
      Z_ADD_MODULE(kernelServer, zmything);

  A four-character code must be unique along each chain from a class up to
  "zobject": EndCmds stops the program on a collision.
*/
#pragma once

#include "kernel/zcmdprotonative.h"
#include "util/zhashlist.h"
#include "util/zhashnode.h"
#include "util/zkeyarray.h"
#include "util/zstring.h"

class zClass;
class zKernelServer;
class zObject;
class zSignalRegistry;

// A class-init: names the class, sets its size, links its superclass, builds its commands.
typedef bool (*zClassInitFunc)(zClass* cl, zKernelServer* kernelServer);
// A factory: a new constructed instance (a zObject*, converted to void*), or null.
typedef void* (*zClassNewFunc)();

class zClass : public zHashNode {
 public:
  // Names the class, stores the functions, then runs the class-init.
  zClass(const char* scriptName, zKernelServer* kernelServer, zClassInitFunc initFunction,
         zClassNewFunc newFunction);
  // Unlinks from the superclass and frees the command lists; the class must be unreferenced.
  ~zClass();

  // The script name, as "zroot".
  const char* GetName() const { return zHashNode::GetName(); }
  // Sets the proper name, as "zRoot".
  void SetProperName(const char* name) { this->properName = name; }
  // The proper name.
  const char* GetProperName() const { return this->properName.Get(); }
  // Sets the size of one instance in bytes.
  void SetInstanceSize(int size) { this->instanceSize = size; }
  // The size of one instance in bytes.
  int GetInstanceSize() const { return this->instanceSize; }
  // The superclass, null for "zobject".
  zClass* GetSuperClass() const { return this->superClass; }
  // The class's own commands in definition order, null before BeginCmds.
  zHashList* GetCmdList() const { return this->cmdList; }
  // The commands that scripts defined on this class, or null.
  zHashList* GetScriptCmdList() const { return this->scriptCmdList; }
  // The kernel server that created the class.
  zKernelServer* GetKernelServer() const { return this->kernelServer; }

  // Links `sub` as a direct subclass (count + 1).
  void AddSubClass(zClass* sub);
  // Unlinks `sub` (count - 1).
  void RemSubClass(zClass* sub);
  // One more handle on the class.
  void AddRef() { this->refCount++; }
  // One handle less (asserts a positive count).
  void RemRef();
  // Direct subclasses plus open handles (every live object is one).
  int GetRefCount() const { return this->refCount; }

  // A new object of this class with count 1 and its class set; the object holds a class handle while it lives.
  zObject* NewObject();

  // Starts the class's command list.
  void BeginCmds();
  // Adds a command with a C++ handler.
  void AddCmd(const char* protoDef, zFourCC id, zCmdProc cmdProc);
  // Adds a ready prototype at the tail of the command list.
  void AddCmdProto(zCmdProto* cmdProto);
  // Builds the table of own and inherited commands by code; fatal on a code collision.
  void EndCmds();
  // The command of that name in this class or a superclass, or null.
  zCmdProto* FindCmdByName(const char* name) const;
  // The command with that code in this class or a superclass, or null.
  zCmdProto* FindCmdById(zFourCC id) const;
  // The table of own and inherited commands, null before EndCmds.
  zKeyArray<zCmdProto*>* GetCmdTable() const { return this->cmdTable; }
  // True when this class or a superclass has that script name.
  bool IsA(const char* className) const;

  // Starts the list of script-defined commands.
  void BeginScriptCmds(int numBuckets);
  // Adds a script-defined command (the class takes ownership).
  void AddScriptCmd(zCmdProto* cmdProto);
  // Ends the script-defined commands (nothing to do).
  void EndScriptCmds() {}

  // The class's signal registry, kept for the signal module (null until it makes one).
  zSignalRegistry* GetSignalRegistry() const { return this->signalRegistry; }
  // Hands the class a signal registry; the signal module's release hook frees it.
  void SetSignalRegistry(zSignalRegistry* registry) { this->signalRegistry = registry; }

  zClass(const zClass&) = delete;
  zClass& operator=(const zClass&) = delete;

 private:
  // Deletes every prototype of a command list, then the list.
  static void DeleteCmdList(zHashList*& list);

  zSignalRegistry* signalRegistry;
  zKernelServer* kernelServer;
  zClass* superClass;
  zString properName;
  zHashList* cmdList;
  zKeyArray<zCmdProto*>* cmdTable;
  zHashList* scriptCmdList;
  int refCount;
  int instanceSize;
  zClassInitFunc initFunction;
  zClassNewFunc newFunction;
};

// Writes the class-init "<ident>_init" and the factory "<ident>_new" of a
// scriptable class whose command table is built by "<ident>_initcmds".
#define Z_IMPLEMENT_CLASS(CLASS, IDENT, SUPERNAME)                        \
  void IDENT##_initcmds(zClass* cl);                                      \
  bool IDENT##_init(zClass* cl, zKernelServer* ks) {                      \
    cl->SetProperName(#CLASS);                                            \
    cl->SetInstanceSize((int)sizeof(CLASS));                              \
    ks->AddClass(SUPERNAME, cl);                                          \
    IDENT##_initcmds(cl);                                                 \
    return true;                                                          \
  }                                                                       \
  void* IDENT##_new() { return static_cast<zObject*>(new CLASS()); }

// Same for a class without script commands of its own.
#define Z_IMPLEMENT_CLASS_NOCMDS(CLASS, IDENT, SUPERNAME)                 \
  bool IDENT##_init(zClass* cl, zKernelServer* ks) {                      \
    cl->SetProperName(#CLASS);                                            \
    cl->SetInstanceSize((int)sizeof(CLASS));                              \
    ks->AddClass(SUPERNAME, cl);                                          \
    return true;                                                          \
  }                                                                       \
  void* IDENT##_new() { return static_cast<zObject*>(new CLASS()); }

// Declares the class-init and factory of a class for a package function.
#define Z_DECLARE_MODULE(IDENT)                        \
  bool IDENT##_init(zClass* cl, zKernelServer* ks);    \
  void* IDENT##_new()

// Registers a class with the kernel: script name "<ident>", its class-init and factory.
#define Z_ADD_MODULE(KS, IDENT) (KS)->AddModule(#IDENT, IDENT##_init, IDENT##_new)
