/*
  zscripthost_packages: the class registration and kernel set-up shared by
  the script tools (zscripthost, zkdemo).

  The kernel registers its own package when it is built; zscripthost_register
  adds the engine's class packages in start-up order (main engine,
  DirectInput 8, Direct3D 9, physics wrapper, octree, entity system, application resources,
  GUI, DirectSound, OpenAL audio, film playback). A new package gets one
  line there.

      zKernelServer* ks = new zKernelServer;
      zScriptHostState state = zscripthost_startup(ks, "/path/to/project");
      state.scriptServer->RunScript("home:data/scripts/demo.tcl", result);
      zscripthost_shutdown(state);
      delete ks;
*/
#pragma once

class zKernelServer;
class zRoot;
class zTclServer;

// What zscripthost_startup created; zscripthost_shutdown releases it.
struct zScriptHostState {
  zRoot* fileServer = nullptr;          // created by the tools only when the kernel made none
  zTclServer* scriptServer = nullptr;   // the Tcl server at /sys/servers/script
};

// Registers every class package the script tools know beyond the kernel's own.
void zscripthost_register(zKernelServer* ks);
// Replaces the kernel's file server by one of class `className` (an archive
// or RAM file server); false, with a message, when that is no file server.
bool zscripthost_replace_fileserver(zKernelServer* ks, const char* className);
// Registers the classes, replaces the file server when `fileServerClass` is
// given, makes sure a file server exists, points "home:" and "proj:" at
// `projDir` and creates the Tcl server (fail-on-error set). When the file
// server cannot be replaced, the returned script server is null.
zScriptHostState zscripthost_startup(zKernelServer* ks, const char* projDir,
                                     const char* fileServerClass = nullptr);
// Releases what zscripthost_startup created.
void zscripthost_shutdown(zScriptHostState& state);
