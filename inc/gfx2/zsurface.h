/*
  zSurface: one mip level of a 2D texture as an object in the named
  hierarchy (script class "zsurface", superclass "zroot"), that pixel data
  can be loaded into or locked. zD3D9Surface (gfx2/zd3d9surface.h) implements
  it on the device; zTexture2::GetSurfaceLevel makes one:

      zSurface* surf = nullptr;
      tex->GetSurfaceLevel("/tmp/surf0", 0, &surf);
      surf->LoadFromMemory(pixels, zTexture2::A8R8G8B8, 16, 16, 64);
      surf->Release();
*/
#pragma once

#include "gfx2/ztexture2.h"
#include "kernel/zroot.h"

class zSurface : public zRoot {
 public:
  // Nothing to set up.
  zSurface() {}
  // Nothing to release.
  ~zSurface() override {}

  // Converts and copies width x height source pixels (rows `srcPitch` bytes apart) into the whole surface.
  virtual void LoadFromMemory(const void* srcPixels, zTexture2::Format srcFormat, int srcWidth, int srcHeight,
                              int srcPitch);
  // Locks the whole surface, handing back its pitch and first texel.
  virtual void Lock(int& pitch, void*& pointer);
  // Unlocks the surface.
  virtual void Unlock();
};

// Class-init of "zsurface".
bool zsurface_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zsurface".
void* zsurface_new();
