/*
  zopende_package: the class package of the scriptable ODE objects. It
  registers, in this order, "zopendebody", "zopendejoint", "zopendeworld",
  then the joint types "zopendeamotorjoint", "zopendeballjoint",
  "zopendefixedjoint", "zopendehinge2joint", "zopendehingejoint",
  "zopendesliderjoint" and "zopendeuniversaljoint". The start-up adds it
  after the Direct3D 9 package:

      ks->AddPackage(zopende_package);
      ks->New("zopendeworld", "/phys/world");
*/
#pragma once

class zKernelServer;

// Registers the scriptable ODE classes with `kernelServer`.
void zopende_package(zKernelServer* kernelServer);
