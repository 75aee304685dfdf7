/*
  zgui_package: the GUI class package. Registers the GUI classes with the
  kernel in their fixed order (superclasses first). The start-up adds it
  after the application's resource package and before the video package:

      ks->AddPackage(zgui_package);
*/
#pragma once

class zKernelServer;

// Registers the GUI classes with `kernelServer`.
void zgui_package(zKernelServer* kernelServer);
