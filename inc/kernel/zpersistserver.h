/*
  zPersistServer: saving, cloning and loading objects (script class
  "zpersistserver", created by the kernel at "/sys/servers/persist").

  An object persists as a script of its own commands. SaveAs and Clone on an
  object (zobject_persist.cpp) drive the protocol

      ps->BeginObject(obj, name, isObjNamed);   // isObjNamed: obj is a zRoot
      obj->SaveCmds(ps);                        // GetCmd, fill inputs, PutCmd
      ...children's SaveAs / Clone...
      ps->EndObject(isObjNamed);

  In save mode (0, the default) a saver script server turns the commands into
  one object file per saved tree; in clone mode (1) the same commands are
  dispatched on a freshly created copy, so Clone copies an object and its
  children inside the hierarchy.

  A class saves itself in SaveCmds:

      bool zMyNode::SaveCmds(zPersistServer* ps) {
        if (!zRoot::SaveCmds(ps)) return false;
        zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'S', 'I', 'Z'));
        cmd->In()->SetI(this->size);
        ps->PutCmd(cmd);
        return true;
      }

  Loading (zKernelServer::Load / LoadAs) reads the file header, whose first
  255 bytes hold the entries "$parser:<script server class>$" and
  "$class:<object class>$", creates the object, and runs the file with the
  script server that the header names (the main one at /sys/servers/script
  when its class matches, else a private one created under this server).

  The saver is the main script server until SetSaverClass names another
  script server class ("zbinscriptserver" writes the binary format).
*/
#pragma once

#include "kernel/zautoref.h"
#include "kernel/zroot.h"
#include "util/zstack.h"
#include "util/zstring.h"

class zCmd;
class zFile;
class zScriptServer;

class zPersistServer : public zRoot {
 public:
  // The save modes.
  enum SaveMode {
    SaveModeFold = 0,   // commands go into an object file
    SaveModeClone = 1,  // commands go to a fresh copy of the object
  };
  // Longest header value, with its NUL, that the loader reads.
  static const int MaxHeaderValue = 128;

  // Save mode, save level 0, saver "/sys/servers/script".
  zPersistServer();
  // Asserts that no object file is still open.
  ~zPersistServer() override;

  // Makes the script server of that class the saver (the main one when its class matches, else a private one).
  void SetSaverClass(const zString& saverClass);
  // The script class name of the saver.
  zString GetSaverClass();
  // The script server that runs files of that parser class (main one or private one, created on demand).
  zScriptServer* GetLoader(const char* loaderClass);

  // Commands put below this level are dropped.
  void SetSaveLevel(int level) { this->saveLevel = level; }
  // The save level.
  int GetSaveLevel() const { return this->saveLevel; }
  // 0 save into a file, 1 clone.
  void SetSaveMode(int mode) { this->saveMode = mode; }
  // The save mode.
  int GetSaveMode() const { return this->saveMode; }

  // Begins an object (a zRoot exactly when isObjNamed); false when it could not be begun.
  bool BeginObject(zObject* obj, const char* name, bool isObjNamed);
  // Begins a named object that a constructor command creates (null command: select an existing one).
  bool BeginObjectWithCmd(zRoot* obj, zCmd* cmd, const char* name);
  // Ends the innermost object begun; closes the file after the outermost one.
  bool EndObject(bool isObjNamed);

  // A command of the object's class (or a superclass) with this code, ready for its inputs; unknown codes are fatal.
  zCmd* GetCmd(zObject* obj, zFourCC id);
  // Writes or dispatches the command at level 0, then returns it to its prototype.
  void PutCmd(zCmd* cmd);
  // Writes or dispatches the command when level >= the save level, then returns it to its prototype.
  void PutCmd(int level, zCmd* cmd);
  // After a clone: the copy.
  zObject* GetClone() const { return this->cloneTarget; }

  // Loads an object file; the object is named `name`, or after the file for a null name. Null on failure.
  zObject* LoadObject(const char* fileName, const char* name);
  // True when the name is a registered script server class (checks names that come from files and scripts).
  static bool IsScriptServerClass(const char* className);
  // The header value of `key` from the first 255 bytes of the file, copied into buf; null when absent.
  // A malformed entry (unclosed or without a colon) is shown as a message naming the file.
  const char* ReadHeaderValue(const char* fileName, const char* key, char* buf, int bufSize);

 private:
  // Save mode half of BeginObject.
  bool BeginObjectSave(zObject* obj, zCmd* cmd, const char* name, bool selOnly, bool isObjNamed);
  // Save mode half of EndObject.
  bool EndObjectSave(bool isObjNamed);
  // Clone mode half of BeginObject.
  bool BeginObjectClone(zObject* obj, const char* name, bool isObjNamed);
  // Clone mode half of EndObject.
  bool EndObjectClone(bool isObjNamed);
  // The script server of that class: the main one when its class matches, else this server's child (created on demand); null when it is no script server.
  zRoot* FindOrCreateScriptServer(const char* className);
  // What reading one header entry found.
  enum class HeaderRead { Found, NoFile, Absent, Malformed };
  // ReadHeaderValue's work, telling why no value was found.
  HeaderRead ReadHeaderEntry(const char* fileName, const char* key, char* buf, int bufSize);
  // Creates the object and runs the file on it with the loader; the object or null.
  zObject* RunObjectFile(const char* fileName, const char* name, const char* parser, const char* className);

  zDynAutoRef<zScriptServer> saverRef;
  zFile* file;
  zStack<zObject*> objectStack;
  int saveMode;
  zObject* cloneTarget;
  zRoot* cloneStartCwd;
  int saveLevel;
};

// Class-init of "zpersistserver".
bool zpersistserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zpersistserver".
void* zpersistserver_new();
