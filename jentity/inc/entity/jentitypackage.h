/*
  jentity_package: the entity system's class package. It registers the
  classes of the game layer in their fixed order; the start-up adds it after
  the octree package (its entities embed octree elements) and before the
  application resource package, whose "juidserver" the manager creates:

      ks->AddPackage(zoctree_package);
      ks->AddPackage(jentity_package);
      ks->AddPackage(jresource_package);
      ks->New("jentitymanager", "/sys/servers/entity");
*/
#pragma once

class zKernelServer;

// Registers the entity system's classes with `kernelServer`.
void jentity_package(zKernelServer* kernelServer);
