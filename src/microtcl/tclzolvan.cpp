// tclzolvan: script files and "source" read through the engine's file server.
#include "microtcl/tclzolvan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zscriptserver.h"
#include "util/zstring.h"

namespace {

// A file evaluated below the top level may end with "return": lower the
// return level by one, as the interpreter's own file evaluation does.
int UpdateReturnCode(Tcl_Interp* interp) {
  Tcl_Obj* options = Tcl_GetReturnOptions(interp, TCL_RETURN);
  Tcl_IncrRefCount(options);
  Tcl_Obj* levelKey = Tcl_NewStringObj("-level", -1);
  Tcl_IncrRefCount(levelKey);
  Tcl_Obj* levelObj = nullptr;
  int level = 1;
  if (Tcl_DictObjGet(interp, options, levelKey, &levelObj) == TCL_OK && levelObj) {
    if (Tcl_GetIntFromObj(nullptr, levelObj, &level) != TCL_OK) level = 1;
  }
  if (level > 0) level--;
  if (Tcl_IsShared(options)) {
    Tcl_Obj* copy = Tcl_DuplicateObj(options);
    Tcl_IncrRefCount(copy);
    Tcl_DecrRefCount(options);
    options = copy;
  }
  Tcl_DictObjPut(nullptr, options, levelKey, Tcl_NewIntObj(level));
  Tcl_DecrRefCount(levelKey);
  // The result value stays as it is; only the code and level change.
  int code = Tcl_SetReturnOptions(interp, options);
  Tcl_DecrRefCount(options);
  return code;
}

// Runs "::info script ?path?" and returns its result with a reference held.
Tcl_Obj* InfoScript(Tcl_Interp* interp, Tcl_Obj* path) {
  Tcl_Obj* objv[3] = {Tcl_NewStringObj("::info", -1), Tcl_NewStringObj("script", -1), path};
  int objc = path ? 3 : 2;
  for (int i = 0; i < objc; i++) Tcl_IncrRefCount(objv[i]);
  Tcl_Obj* result = nullptr;
  if (Tcl_EvalObjv(interp, objc, objv, TCL_EVAL_GLOBAL) == TCL_OK) result = Tcl_GetObjResult(interp);
  if (!result) result = Tcl_NewObj();
  Tcl_IncrRefCount(result);
  for (int i = 0; i < objc; i++) Tcl_DecrRefCount(objv[i]);
  return result;
}

}  // namespace

int zTcl_EvalFile(Tcl_Interp* interp, const char* fileName, bool fatalWhenMissing,
                  const char* encoding) {
  z_assert(interp);
  z_assert(fileName);
  z_assert(zKernelServer::ks);
  zFileServer2* fileServer = zFileServer2::Instance();
  z_assert(fileServer);

  zFile* file = fileServer->NewFileObject();
  z_assert(file);
  if (!file->Open(fileName, "r")) {
    file->Release();
    if (fatalWhenMissing) z_input_error("Tcl_Eval(): could not open tcl script '%s'\n", fileName);
    zString msg;
    msg.Format("Tcl_Eval(): could not open tcl script '%s'", fileName);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(msg.Get(), -1));
    return TCL_ERROR;
  }

  int fileSize = file->GetSize();
  if (fileSize < 0) fileSize = 0;
  char* scriptBuffer = static_cast<char*>(std::calloc(static_cast<size_t>(fileSize) + 1, 1));
  z_assert(scriptBuffer);
  int bytesRead = fileSize > 0 ? file->Read(scriptBuffer, fileSize) : 0;
  file->Close();
  file->Release();
  if (bytesRead != fileSize) {
    // The file changed or failed under us: a script error, not a crash.
    std::free(scriptBuffer);
    zString msg;
    msg.Format("Tcl_Eval(): could not read tcl script '%s'", fileName);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(msg.Get(), -1));
    return TCL_ERROR;
  }

  // While the file runs, [info script] names it (in its native form), as
  // library scripts locate their neighbour files through it.
  Tcl_Obj* scriptPath = Tcl_NewStringObj(fileServer->ManglePath(fileName).Get(), -1);
  Tcl_IncrRefCount(scriptPath);
  Tcl_Obj* oldScript = InfoScript(interp, nullptr);
  Tcl_DecrRefCount(InfoScript(interp, scriptPath));
  Tcl_DecrRefCount(scriptPath);

  int code;
  if (encoding) {
    Tcl_Encoding enc = Tcl_GetEncoding(interp, encoding);
    if (!enc) {
      code = TCL_ERROR;
    } else {
      Tcl_DString ds;
      Tcl_ExternalToUtfDString(enc, scriptBuffer, fileSize, &ds);
      Tcl_FreeEncoding(enc);
      code = Tcl_EvalEx(interp, Tcl_DStringValue(&ds), Tcl_DStringLength(&ds), 0);
      Tcl_DStringFree(&ds);
    }
    std::free(scriptBuffer);
  } else {
    code = Tcl_EvalEx(interp, scriptBuffer, fileSize, 0);
    std::free(scriptBuffer);
  }

  if (code == TCL_RETURN) {
    code = UpdateReturnCode(interp);
  } else if (code == TCL_ERROR) {
    char msg[200];
    std::snprintf(msg, sizeof(msg), "\n    (file \"%.150s\" line %d)", fileName,
                  Tcl_GetErrorLine(interp));
    Tcl_AddErrorInfo(interp, msg);
  }

  // Give [info script] back without touching the result or the error state.
  Tcl_InterpState state = Tcl_SaveInterpState(interp, code);
  Tcl_DecrRefCount(InfoScript(interp, oldScript));
  Tcl_DecrRefCount(oldScript);
  return Tcl_RestoreInterpState(interp, state);
}

int zTcl_SourceObjCmd(ClientData clientData, Tcl_Interp* interp, int objc,
                      Tcl_Obj* const objv[]) {
  const char* encoding = nullptr;
  const char* fileName = nullptr;
  if (objc == 2) {
    fileName = Tcl_GetString(objv[1]);
  } else if (objc == 4 && std::strcmp(Tcl_GetString(objv[1]), "-encoding") == 0) {
    encoding = Tcl_GetString(objv[2]);
    fileName = Tcl_GetString(objv[3]);
  } else {
    Tcl_WrongNumArgs(interp, 1, objv, "?-encoding name? fileName");
    return TCL_ERROR;
  }
  // A missing file ends the program only while the server fails on errors;
  // a line typed at a console (fail-on-error cleared) just gets an error.
  zScriptServer* server = static_cast<zScriptServer*>(clientData);
  bool fatal = server ? server->GetFailOnError() : false;
  return zTcl_EvalFile(interp, fileName, fatal, encoding);
}
