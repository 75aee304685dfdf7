/*
  zd3d9_package: the Direct3D 9 graphics class package.

  Registers the graphics server and the device resources (font, mesh, mesh
  array, shader, surface, texture) that the server's resource factory asks
  the resource server for by name. Their superclasses come from the main
  engine package, so this package is added after zmain_package:

      ks->AddPackage(zmain_package);
      ks->AddPackage(zd3d9_package);
      ks->New("zd3d9server", "/sys/servers/gfx");
*/
#pragma once

class zKernelServer;

// Registers the Direct3D 9 classes with `kernelServer`, in their fixed order.
void zd3d9_package(zKernelServer* kernelServer);
