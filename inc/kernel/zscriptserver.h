/*
  zScriptServer: the base of every script server (script class
  "zscriptserver", superclass "zroot", no script commands).

  One script server is the program's interpreter, created at
  "/sys/servers/script". The same interface also serves the persistence
  server: as a saver it writes an object tree into an object file
  (WriteBegin, WriteCmd, WriteBeginNewObject..., WriteEndObject, WriteEnd),
  as a loader it runs such a file (RunScript). Every operation of the base
  fails (false, null, empty prompt); a subclass overrides exactly the
  operations it supports.

      zScriptServer* ss = (zScriptServer*)ks->New("ztclserver", "/sys/servers/script");
      zString result;
      ss->SetFailOnError(false);
      if (!ss->Run("psel", result)) ...;
      while (ss->Trigger()) ...;          // false once after a script's "exit"

  Fail-on-error rule for interpreters: a failed evaluation puts the error text
  into the result; with fail-on-error set it is a fatal error, otherwise it is
  logged and the operation returns false. Code that runs lines typed by a user
  saves the flag, clears it, runs the line and restores the flag.

  The current target object is process-wide: the persistence loader sets it
  to the object it loads when that object is not a zRoot, for the duration of
  the load; while it is set, a command word without an object part goes to it
  instead of to the kernel's current working object.
*/
#pragma once

#include "kernel/zroot.h"
#include "util/zstring.h"

class zFile;
class zCmd;

class zScriptServer : public zRoot {
 public:
  // No quit request, fail-on-error set.
  zScriptServer();
  // Nothing beyond the zRoot teardown.
  ~zScriptServer() override;

  // Evaluates script text; `result` receives the interpreter's result. The base returns false.
  virtual bool Run(const char* str, zString& result);
  // Calls a script procedure without arguments. The base returns false.
  virtual bool RunFunction(const char* funcName, zString& result);
  // Runs a script or object file through the file server. The base returns false.
  virtual bool RunScript(const char* fileName, zString& result);

  // Opens an object file for `obj` and writes its header; the open file or null. The base returns null.
  virtual zFile* WriteBegin(const char* fileName, zObject* obj);
  // Writes the entry that creates child `obj` of `owner`. The base returns false.
  virtual bool WriteBeginNewObject(zFile* file, zRoot* obj, zRoot* owner);
  // Writes the entry that creates `obj` through a constructor command. The base returns false.
  virtual bool WriteBeginNewObjectCmd(zFile* file, zRoot* obj, zRoot* owner, zCmd* cmd);
  // Writes the entry that selects an existing `obj`. The base returns false.
  virtual bool WriteBeginSelObject(zFile* file, zRoot* obj, zRoot* owner);
  // Writes one command of the current object. The base returns false.
  virtual bool WriteCmd(zFile* file, zCmd* cmd);
  // Writes the entry that leaves `obj` back to `owner`. The base returns false.
  virtual bool WriteEndObject(zFile* file, zRoot* obj, zRoot* owner);
  // Finishes, closes and releases the file. The base returns false.
  virtual bool WriteEnd(zFile* file);

  // Once per frame: false exactly once after a quit request, true otherwise.
  virtual bool Trigger();
  // The prompt text for interactive consoles. The base returns an empty string.
  virtual zString Prompt();

  // Sets the fail-on-error flag.
  void SetFailOnError(bool b) { this->failOnError = b; }
  // The fail-on-error flag.
  bool GetFailOnError() const { return this->failOnError; }
  // Sets or clears the quit request.
  void SetQuitRequested(bool b) { this->quitRequested = b; }
  // True while a quit request waits for the next Trigger.
  bool GetQuitRequested() const { return this->quitRequested; }
  // True when the result of the last Run is the text that the run's last "puts" printed through the log: a
  // console that echoes results leaves it out, so that the text shows once. The base keeps it false.
  bool GetResultPrinted() const { return this->resultPrinted; }

  // Sets the process-wide current target object (null clears it).
  static void SetCurrentTargetObject(zObject* obj) { currentTargetObject = obj; }
  // The process-wide current target object, or null.
  static zObject* GetCurrentTargetObject() { return currentTargetObject; }

 protected:
  bool quitRequested;
  bool failOnError;
  bool resultPrinted;

 private:
  static zObject* currentTargetObject;
};

// Class-init of "zscriptserver".
bool zscriptserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zscriptserver".
void* zscriptserver_new();
