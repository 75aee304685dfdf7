// zscripthost_packages: class registration and set-up shared by the script tools.
#include "zscripthost_packages.h"

#include <cstdio>
#include <cstring>

#include "kernel/zclass.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zscriptserver.h"
#include "script/ztclserver.h"
#include "variable/zvariableserver.h"

#include "audio3/zdsoundserver3.h"
#include "gui/zguipackage.h"
#include "entity/jentitypackage.h"
#include "jresource/jresourcepackage.h"
#include "network/znetworkpackage.h"
#include "octree/zoctreepackage.h"
#include "opende/zopendepackage.h"
#include "packages/zd3d9package.h"
#include "packages/zdinput8package.h"
#include "packages/zdshowpackage.h"
#include "packages/zmainpackage.h"
#include "zopenal/zopenalserver.h"

void zscripthost_register(zKernelServer* ks) {
  // The engine's packages in start-up order (the physics wrapper 5th, after
  // Direct3D 9); DirectSound before OpenAL, then film playback, then the
  // network classes (which only need "zroot").
  ks->AddPackage(zmain_package);
  ks->AddPackage(zdinput8_package);
  ks->AddPackage(zd3d9_package);
  ks->AddPackage(zopende_package);
  ks->AddPackage(zoctree_package);
  ks->AddPackage(jentity_package);
  ks->AddPackage(jresource_package);
  ks->AddPackage(zgui_package);
  ks->AddPackage(zdsound_package);
  ks->AddPackage(zopenal_package);
  ks->AddPackage(zdshow_package);
  ks->AddPackage(znetwork_package);
}

bool zscripthost_replace_fileserver(zKernelServer* ks, const char* className) {
  // The name comes from the command line: only a registered file server
  // class may reach the kernel, whose New is fatal on anything else.
  zClass* cl = ks->FindClass(className);
  bool isFileServer = false;
  for (zClass* c = cl; c; c = c->GetSuperClass()) {
    if (std::strcmp(c->GetName(), "zfileserver2") == 0) isFileServer = true;
  }
  if (!isFileServer) {
    std::fprintf(stderr, "zscripthost: '%s' is not a file server class\n", className);
    return false;
  }
  ks->ReplaceFileServer(className);
  return true;
}

zScriptHostState zscripthost_startup(zKernelServer* ks, const char* projDir, const char* fileServerClass) {
  zScriptHostState state;
  zscripthost_register(ks);
  if (fileServerClass && !zscripthost_replace_fileserver(ks, fileServerClass)) return state;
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
