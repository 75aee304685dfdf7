/*
  zTclServer: the Tcl script server (script class "ztclserver", superclass
  "zscriptserver").

  The server owns one Tcl interpreter with the engine's own commands
  ("puts", "unknown", "new", "delete", "sel", "psel", "get", "exit", "dir",
  "exists", "emit", "post", see ztclcmds.h) and a "source" that reads
  through the file server, so assigns and archives work in script paths. It
  evaluates script text and files, and reads and writes persisted objects as
  Tcl text: an object file is a script that rebuilds the object tree through
  the engine commands when it runs.

      zTclServer* tcl = (zTclServer*)ks->New("ztclserver", "/sys/servers/script");
      zString result;
      tcl->Run("new zroot /usr/a; sel /usr/a; psel", result);   // "/usr/a"
      tcl->RunScript("proj:data/scripts/startup.tcl", result);

  The text object format: three header lines ("# ---",
  "# $parser:ztclserver$ $class:<class>$", "# ---"), one line per command
  (".name arg arg") and per object change ("new <class> <name>",
  "sel <relpath>"), each indented by one tab per nesting level, then the
  trailer "# ---" and "# Eof".

  The interpreter lives on the main thread only. A process that runs
  scripts it does not trust (the fuzz targets) can give every new
  interpreter a set-up of its own with SetNewInterpHook.
*/
#pragma once

#include <tcl.h>

#include <string>

#include "kernel/zscriptserver.h"

class zArg;

class zTclServer : public zScriptServer {
 public:
  // Deepest object nesting that the writer can indent.
  static const int MaxIndentLevel = 63;
  // A function that finishes the set-up of a new interpreter.
  typedef void (*InterpHook)(Tcl_Interp* interp);

  // Calls `hook` on the interpreter of every server made from now on, once its commands are in (null: none).
  static void SetNewInterpHook(InterpHook hook);

  // Creates the interpreter, initialises Tcl and registers the engine commands and "source".
  zTclServer();
  // Removes the engine commands and deletes the interpreter.
  ~zTclServer() override;

  // Evaluates script text; the interpreter's result goes to `result`.
  bool Run(const char* str, zString& result) override;
  // Runs the command made of `objc` words as they stand (nothing parsed), errors handled as by Run.
  bool RunWords(int objc, Tcl_Obj* const objv[], zString& result);
  // Evaluates the procedure name as a script.
  bool RunFunction(const char* funcName, zString& result) override;
  // Runs a script file read through the file server.
  bool RunScript(const char* fileName, zString& result) override;
  // The current working object's full path followed by "> ".
  zString Prompt() override;

  // Opens the object file (replacing an old one) and writes the header; null after logging on failure.
  zFile* WriteBegin(const char* fileName, zObject* obj) override;
  // Writes "new <class> <name>", then selects the new object.
  bool WriteBeginNewObject(zFile* file, zRoot* obj, zRoot* owner) override;
  // Writes the constructor command, then selects the new object.
  bool WriteBeginNewObjectCmd(zFile* file, zRoot* obj, zRoot* owner, zCmd* cmd) override;
  // Selects an object that already exists.
  bool WriteBeginSelObject(zFile* file, zRoot* obj, zRoot* owner) override;
  // Writes ".<name> <inputs...>" for one command.
  bool WriteCmd(zFile* file, zCmd* cmd) override;
  // Writes the "sel" back from the object to its owner.
  bool WriteEndObject(zFile* file, zRoot* obj, zRoot* owner) override;
  // Writes the trailer, closes and releases the file; true when the nesting is balanced.
  bool WriteEnd(zFile* file) override;

  // The interpreter.
  Tcl_Interp* GetInterp() const { return this->interp; }
  // Notes that the engine command that failed in `interp` has already logged
  // `text`: when that error ends the text Run evaluates, Run does not log it again.
  static void NoteLoggedError(Tcl_Interp* interp, const std::string& text);
  // Notes that "puts" printed `text` through the log and made it the result: when it is still the result at
  // the end of Run, GetResultPrinted() answers true.
  void NotePrintedResult(Tcl_Obj* text);

  // Fills the command's inputs from the words (one word per input); false on a mismatch.
  static bool _getInArg(Tcl_Interp* interp, zCmd* cmd, int objc, Tcl_Obj* const objv[]);
  // Sets the interpreter result from the command's outputs.
  static void _putOutArgs(Tcl_Interp* interp, zCmd* cmd);
  // A new Tcl list holding the elements of one List argument.
  static Tcl_Obj* _putOutListArg(Tcl_Interp* interp, zArg* listArg);

 private:
  // Writes `indentLevel` tab characters.
  void WriteIndent(zFile* file);
  // Increments the nesting and writes "sel <path from owner to obj>".
  void WriteSelect(zFile* file, zRoot* obj, zRoot* owner);
  // Applies the fail-on-error rule to a failed evaluation whose message is `msg`.
  bool ReportError(const zString& msg);
  // Runs one evaluation (`eval` answers its Tcl code) for Run and RunWords: the interpreter's result goes to
  // `result`, and an error is reported by ReportError unless the failing engine command logged it already.
  template <class Eval>
  bool Evaluate(Eval eval, zString& result);

  Tcl_Interp* interp;
  int indentLevel;
  // The error text an engine command logged during the current Run.
  std::string loggedError;
  // The text the last "puts" of the current Run printed and answered (a reference held), or null.
  Tcl_Obj* printedResult = nullptr;
};

// Class-init of "ztclserver".
bool ztclserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "ztclserver".
void* ztclserver_new();
