/*
  zdinput8_package: the DirectInput 8 input class package.

  Registers the input server the application creates at
  /sys/servers/input ("zdi8server"). Its superclass "zinputserver" comes
  from the main engine package, so this package is added after
  zmain_package and before the Direct3D 9 package:

      ks->AddPackage(zmain_package);
      ks->AddPackage(zdinput8_package);
      ks->AddPackage(zd3d9_package);
      ks->New("zdi8server", "/sys/servers/input");
*/
#pragma once

class zKernelServer;

// Registers the DirectInput 8 classes with `kernelServer`.
void zdinput8_package(zKernelServer* kernelServer);
