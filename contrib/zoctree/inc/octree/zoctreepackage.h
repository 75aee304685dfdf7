/*
  zoctree_package: the octree class package ("zoctree", "zoctvisitor",
  "zoctbbox", "zoctfrustum", "zoctsphere", in this order). The start-up adds
  it after the main engine package and before the entity system's:

      ks->AddPackage(zoctree_package);
      ks->New("zoctree", "/usr/tree");
*/
#pragma once

class zKernelServer;

// Registers the octree classes with `kernelServer`.
void zoctree_package(zKernelServer* kernelServer);
