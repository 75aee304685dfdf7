/*
  zopende_package: the class package of the scriptable ODE objects. It
  registers, in this order, "zopendebody", "zopendegeom", "zopendejoint",
  "zopendepickserver", "zopendeserver", "zopendeworld", the geoms
  ("zopendeboxgeom", "zopendecapsulegeom", "zopendeplanegeom",
  "zopenderaygeom", "zopendespace", "zopendespheregeom",
  "zopendetransformgeom", "zopendetrimeshgeom"), the joint types
  ("zopendeamotorjoint" ... "zopendeuniversaljoint") and the spaces
  ("zopendehashspace", "zopendequadtreespace", "zopendesimplespace"),
  each after its superclass. The start-up adds it
  after the Direct3D 9 package:

      ks->AddPackage(zopende_package);
      ks->New("zopendeworld", "/phys/world");
*/
#pragma once

class zKernelServer;

// Registers the scriptable ODE classes with `kernelServer`.
void zopende_package(zKernelServer* kernelServer);
