/*
  zscripthost_packages: the class registration shared by the script tools.

  The kernel registers its own package when it is built; this function adds
  every further class the tools can script (the variable server, the Tcl and
  binary script servers, ...). A new class package gets one line here.

      zKernelServer* ks = new zKernelServer;
      zscripthost_register(ks);
*/
#pragma once

class zKernelServer;

// Registers every class package the script tools know beyond the kernel's own.
void zscripthost_register(zKernelServer* ks);

// Registers the classes, creates the file server when the kernel made none,
// sets "home:" and "proj:" to `projDir` and creates the Tcl server at
// "/sys/servers/script". Returns the objects the caller must release with
// zscripthost_shutdown.
struct zScriptHostState {
  class zRoot* fileServer = nullptr;    // created here, or null when the kernel made it
  class zTclServer* scriptServer = nullptr;
};
// Sets up a kernel for running scripts (see above).
zScriptHostState zscripthost_startup(zKernelServer* ks, const char* projDir);
// Releases what zscripthost_startup created.
void zscripthost_shutdown(zScriptHostState& state);
