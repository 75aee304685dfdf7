// zkdemo: a small demonstration of the kernel and the Tcl server.
//
//   zkdemo [-projdir <dir>]
//
// Starts the kernel with the script tools' class packages and runs
// "home:data/scripts/demo.tcl", which builds a few objects, prints the
// hierarchy and, when a persistence server exists, saves and reloads a tree.
// Exits 0 when the script ran.
#include <cstdio>
#include <cstring>

#include "kernel/zkernelserver.h"
#include "script/ztclserver.h"
#include "zscripthost_packages.h"

#ifndef ZSCRIPTHOST_PROJECT_DIR
#define ZSCRIPTHOST_PROJECT_DIR "."
#endif

int main(int argc, char** argv) {
  const char* projDir = ZSCRIPTHOST_PROJECT_DIR;
  if (argc == 3 && std::strcmp(argv[1], "-projdir") == 0) projDir = argv[2];

  zKernelServer* ks = new zKernelServer;
  zScriptHostState state = zscripthost_startup(ks, projDir);
  zString result;
  bool ok = state.scriptServer->RunScript("home:data/scripts/demo.tcl", result);
  std::fflush(stdout);
  zscripthost_shutdown(state);
  delete ks;
  return ok ? 0 : 1;
}
