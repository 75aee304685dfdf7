// tclzolvan: script files and "source" read through the engine's file server.
#include "script/tclzolvan.h"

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
    if (fatalWhenMissing) z_error("Tcl_Eval(): could not open tcl script '%s'\n", fileName);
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

  int code;
  if (encoding) {
    Tcl_Encoding enc = Tcl_GetEncoding(interp, encoding);
    if (!enc) {
      std::free(scriptBuffer);
      return TCL_ERROR;
    }
    Tcl_DString ds;
    Tcl_ExternalToUtfDString(enc, scriptBuffer, fileSize, &ds);
    Tcl_FreeEncoding(enc);
    std::free(scriptBuffer);
    code = Tcl_EvalEx(interp, Tcl_DStringValue(&ds), Tcl_DStringLength(&ds), 0);
    Tcl_DStringFree(&ds);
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
  return code;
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
