/*
  The kernel of the fuzz targets whose input runs as engine commands: object
  files, Tcl scripts, AI state files and remote console lines. It holds every
  class package of the program (as jovar adds them) and the servers the
  program makes before its first script, unopened (a display that a script
  opens is a recording one in a fake window); the Tcl script server at
  /sys/servers/script runs with fail-on-error off, as the program's consoles
  run lines: a script error is then a logged failure, and fuzzing looks for
  what breaks beneath that. It is made afresh for each input and deleted
  after it, so nothing one input made or changed reaches the next, and
  whatever an input leaked shows in the leak check.

      extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
        zfuzz::ScriptKernel kernel;
        zString result;
        kernel.Script()->Run(text.c_str(), result);
        return 0;
      }

  Such a target is built with SANDBOX (common/sandbox.h): engine commands
  reach files, sockets and servers, and they stay reachable here, since they
  are what is fuzzed. The Tcl interpreters are restricted as well; every
  interpreter made while a ScriptKernel exists (the main one, and any that
  an input makes with "new ztclserver") gets:

    - Tcl_MakeSafe: exec, open, file, socket, glob, cd, pwd, load, unload,
      encoding and fconfigure are hidden, and a script cannot call hidden
      commands (interp invokehidden is refused in a safe interpreter); the
      engine's own "source" (it reads through the file server) and "exit"
      (it only asks the frame loop to end) are shown again;
    - after, vwait and update hidden (an input must not wait); the
      standard channels are not in a safe interpreter, and the process
      keeps its own hold on them, so no input can close them;
    - limits: at most MaxCommands commands and MaxSeconds seconds, and at
      most MaxNesting nested evaluations, per interpreter.
*/
#pragma once

#include "script/ztclserver.h"

class zKernelServer;

namespace zfuzz {

class ScriptKernel {
 public:
  // Most Tcl commands one interpreter runs.
  static const int MaxCommands = 20000;
  // Most seconds one interpreter runs.
  static const int MaxSeconds = 2;
  // Deepest nesting of evaluations.
  static const int MaxNesting = 200;

  // A kernel with the program's packages and the restricted Tcl server at /sys/servers/script.
  ScriptKernel();
  // Deletes the kernel and everything in it.
  ~ScriptKernel();
  ScriptKernel(const ScriptKernel&) = delete;
  ScriptKernel& operator=(const ScriptKernel&) = delete;

  // The kernel.
  zKernelServer* Kernel() const { return this->kernel; }
  // The Tcl server at /sys/servers/script; null once an input has deleted or replaced it.
  zTclServer* Script() const;

  // Applies the restrictions above to an interpreter (the hook of every new Tcl server).
  static void Restrict(Tcl_Interp* interp);

 private:
  zKernelServer* kernel;
};

}  // namespace zfuzz
