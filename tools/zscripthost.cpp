// zscripthost: runs one Tcl script with the engine's classes and commands.
//
//   zscripthost [-projdir <dir>] [-fileserver <class>] <script.tcl> [script args...]
//
// -fileserver replaces the kernel's file server by an archive or RAM file
// server ("zzpkfileserver", "zramfileserver") before anything else runs.
//
// The kernel starts, the class packages are registered, a Tcl server is
// created at "/sys/servers/script" with fail-on-error set, "home:" and
// "proj:" point at the project folder (the source tree unless -projdir says
// otherwise), and the script runs with ::argv holding the remaining words.
// What the script prints goes to standard output. The exit code is 0 when the
// script ran, 1 when it failed (a failing script with fail-on-error set ends
// the process through the engine's fatal error, which is non-zero as well).
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/zkernelserver.h"
#include "script/ztclserver.h"
#include "zscripthost_packages.h"

#ifndef ZSCRIPTHOST_PROJECT_DIR
#define ZSCRIPTHOST_PROJECT_DIR "."
#endif

int main(int argc, char** argv) {
  const char* projDir = ZSCRIPTHOST_PROJECT_DIR;
  const char* fileServerClass = nullptr;
  int argi = 1;
  while (argi + 1 < argc) {
    if (std::strcmp(argv[argi], "-projdir") == 0) {
      projDir = argv[argi + 1];
    } else if (std::strcmp(argv[argi], "-fileserver") == 0) {
      fileServerClass = argv[argi + 1];
    } else {
      break;
    }
    argi += 2;
  }
  if (argi >= argc) {
    std::fprintf(stderr, "usage: zscripthost [-projdir <dir>] [-fileserver <class>] <script.tcl> [args...]\n");
    return 2;
  }
  const char* scriptPath = argv[argi++];

  zKernelServer* ks = new zKernelServer;
  zScriptHostState state = zscripthost_startup(ks, projDir, fileServerClass);
  if (!state.scriptServer) {
    zscripthost_shutdown(state);
    delete ks;
    return 2;
  }
  Tcl_Interp* interp = state.scriptServer->GetInterp();

  // The script's own arguments, as tclsh passes them.
  Tcl_Obj* argvList = Tcl_NewListObj(0, nullptr);
  for (int i = argi; i < argc; i++) {
    Tcl_ListObjAppendElement(interp, argvList, Tcl_NewStringObj(argv[i], -1));
  }
  Tcl_SetVar2Ex(interp, "argv", nullptr, argvList, TCL_GLOBAL_ONLY);
  Tcl_SetVar2Ex(interp, "argc", nullptr, Tcl_NewIntObj(argc - argi), TCL_GLOBAL_ONLY);
  Tcl_SetVar2Ex(interp, "argv0", nullptr, Tcl_NewStringObj(scriptPath, -1), TCL_GLOBAL_ONLY);

  zString result;
  bool ok = state.scriptServer->RunScript(scriptPath, result);
  std::fflush(stdout);

  zscripthost_shutdown(state);
  delete ks;
  return ok ? 0 : 1;
}
