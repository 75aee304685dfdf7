// zscripthost_packages: class registration and set-up shared by the script tools.
#include "zscripthost_packages.h"

#include "kernel/zclass.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zscriptserver.h"
#include "script/ztclserver.h"
#include "variable/zvariableserver.h"

#if __has_include("script/zbinscriptserver.h")
#include "script/zbinscriptserver.h"
#define ZSCRIPTHOST_HAVE_BINSCRIPT 1
#else
#define ZSCRIPTHOST_HAVE_BINSCRIPT 0
#endif

Z_DECLARE_MODULE(zvariableserver);
Z_DECLARE_MODULE(ztclserver);
#if ZSCRIPTHOST_HAVE_BINSCRIPT
Z_DECLARE_MODULE(zbinscriptserver);
#endif

void zscripthost_register(zKernelServer* ks) {
  Z_ADD_MODULE(ks, zvariableserver);
  Z_ADD_MODULE(ks, ztclserver);
#if ZSCRIPTHOST_HAVE_BINSCRIPT
  Z_ADD_MODULE(ks, zbinscriptserver);
#endif
}

zScriptHostState zscripthost_startup(zKernelServer* ks, const char* projDir) {
  zScriptHostState state;
  zscripthost_register(ks);
  // The kernel package normally creates the file server itself.
  if (!zFileServer2::Instance()) state.fileServer = ks->New("zfileserver2", "/sys/servers/file2");
  zFileServer2* fs = zFileServer2::Instance();
  z_assert(fs);
  fs->SetAssign("home", projDir);
  fs->SetAssign("proj", projDir);
  state.scriptServer = static_cast<zTclServer*>(ks->New("ztclserver", "/sys/servers/script"));
  state.scriptServer->SetFailOnError(true);
  return state;
}

void zscripthost_shutdown(zScriptHostState& state) {
  if (state.scriptServer) state.scriptServer->Release();
  state.scriptServer = nullptr;
  if (state.fileServer) state.fileServer->Release();
  state.fileServer = nullptr;
}
