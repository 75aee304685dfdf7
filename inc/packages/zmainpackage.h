/*
  zmain_package: the main engine class package.

  Registers the engine's scriptable classes beyond the kernel's own (servers,
  resources, graphics, audio and input bases, preferences, locale, file
  servers) with the kernel, superclasses before subclasses. The start-up adds
  it right after the kernel package and before the device packages:

      zKernelServer* ks = new zKernelServer;   // kernel package included
      ks->AddPackage(zmain_package);
      ks->AddPackage(zd3d9_package);
*/
#pragma once

class zKernelServer;

// Registers the main engine classes with `kernelServer`, in their fixed order.
void zmain_package(zKernelServer* kernelServer);
