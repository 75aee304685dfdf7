/*
  zD3D9Surface: a mip level of a zD3D9Texture as a hierarchy object (script
  class "zd3d9surface", superclass "zsurface"); made by
  zD3D9Texture::GetSurfaceLevel. It keeps the texture alive (one counted
  reference) for as long as it exists.

  LoadFromMemory converts between the 8-bit-per-channel and 16-bit colour
  formats and A8; other formats must match the surface's own.
*/
#pragma once

#include "gfx2/zsurface.h"
#include "platform/zpdevice.h"

class zD3D9Texture;

class zD3D9Surface : public zSurface {
 public:
  // No surface.
  zD3D9Surface();
  // Lets go of the texture.
  ~zD3D9Surface() override;

  // Converts and copies source pixels into the whole surface.
  void LoadFromMemory(const void* srcPixels, zTexture2::Format srcFormat, int srcWidth, int srcHeight,
                      int srcPitch) override;
  // Locks the whole surface.
  void Lock(int& pitch, void*& pointer) override;
  // Unlocks the surface.
  void Unlock() override;

  // Binds the surface to a level of a loaded texture (one counted reference on the texture).
  void SetBaseSurface(zD3D9Texture* tex, int level);
  // The device surface, or null.
  zpSurface* GetBaseSurface() const { return this->baseSurface; }

 private:
  // True when the texture still holds the device surface this object was given.
  bool SurfaceAlive();

  zpSurface* baseSurface;
  zD3D9Texture* texture;
  int level;
  bool locked;
};

// Class-init of "zd3d9surface".
bool zd3d9surface_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zd3d9surface".
void* zd3d9surface_new();
