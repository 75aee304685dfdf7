/*
  tclzolvan: Tcl file evaluation through the engine's file server.

  Script files, and the interpreter's "source" command, are read through
  zFileServer2, so assigns ("home:", "proj:", ...) and archives work in every
  script path. The Tcl server registers zTcl_SourceObjCmd as "source" in its
  interpreter, with itself as the client data.

      int code = zTcl_EvalFile(interp, "proj:data/scripts/startup.tcl", true);

  A file that cannot be opened is a fatal error when `fatalWhenMissing` is
  set, and otherwise a Tcl error with the text
  "Tcl_Eval(): could not open tcl script '<path>'".
*/
#pragma once

#include <tcl.h>

// Reads the whole file through the file server and evaluates it; a Tcl result code.
int zTcl_EvalFile(Tcl_Interp* interp, const char* fileName, bool fatalWhenMissing,
                  const char* encoding = nullptr);

// The "source ?-encoding name? fileName" command; client data is the zScriptServer (or null).
int zTcl_SourceObjCmd(ClientData clientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
