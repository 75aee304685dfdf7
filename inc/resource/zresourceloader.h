/*
  zResourceLoader: the base of objects to which a resource hands its loading.

  Procedural shapes, heightmaps and merged meshes are resources whose data
  is made by code rather than read from a file. Such a resource is given the
  hierarchy path of a loader (zResource::SetResourceLoader); its
  LoadResource, when that path resolves, calls the loader's Load with the
  resource's file name (which then describes what to make) and the resource.

      mesh->SetResourceLoader("/sys/loaders/shapes");
      mesh->SetFilename("box 1 2 3");
      mesh->Load();          // zMesh2::LoadResource -> loader->Load("box 1 2 3", mesh)
*/
#pragma once

#include "kernel/zroot.h"

class zResource;

class zResourceLoader : public zRoot {
 public:
  // Nothing to set up.
  zResourceLoader();
  // Nothing to free.
  ~zResourceLoader() override;
  // Fills `resource` from the description `filename`; false in the base.
  virtual bool Load(const char* filename, zResource* resource);
};

// Class-init of "zresourceloader".
bool zresourceloader_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zresourceloader".
void* zresourceloader_new();
