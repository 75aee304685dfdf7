/*
  zD3D9Texture: the texture of the Direct3D 9 graphics server (script class
  "zd3d9texture", superclass "ztexture2"), realised on the server's device
  (platform/zpdevice.h).

  Loading, by the first rule that matches the usage bits:
    - a render target (RenderTargetColor and/or RenderTargetDepth): a colour
      texture of one level and/or a D24X8 depth surface of the same size;
    - CreateFromRawCompoundFile: level 0 read as tightly packed rows from the
      compound file region;
    - CreateFromDDSCompoundFile: a 2D image file in the compound file region:
      DDS (its own mip levels) or PNG, JPEG, BMP, TGA, HDR (a full mip chain);
    - CreateEmpty: an empty 2D or cube texture of one level (state Empty);
    - otherwise the image file named by the file name: DDS (2D, cube, its own
      mip levels), PNG, JPEG, BMP, TGA, HDR (platform/zpimagefile.h); a full
      mip chain is generated unless the extension is exactly "dds".
  A file that is missing or malformed is logged and Load returns false.
  Load(file, offset, length) loads such an image from a block of a file the
  caller keeps open (a resource bundle) through the compound file path; the
  texture keeps nothing of the file afterwards (a block texture that is
  Dynamic cannot be made again after a device reset).

  Render targets and Dynamic textures are released when the device is lost
  and made again when it comes back; the others survive untouched.

      zD3D9Texture* rt = (zD3D9Texture*)gfx->NewRenderTarget("shadow", 256, 256,
                                 zTexture2::A8R8G8B8, zTexture2::RenderTargetColor | zTexture2::RenderTargetDepth);
      dev->SetRenderTarget(0, rt->GetRenderTargetSurface());
*/
#pragma once

#include <vector>

#include "gfx2/ztexture2.h"
#include "kernel/zautoref.h"
#include "platform/zpdevice.h"

class zD3D9Server;
struct zpImageData;

class zD3D9Texture : public zTexture2 {
 public:
  // Unloaded, no device objects.
  zD3D9Texture();
  // Unloads a loaded texture.
  ~zD3D9Texture() override;

  // False: the device belongs to the main thread, so textures load there.
  bool CanLoadAsync() const override;
  // An estimate of the bytes the texture takes (0 when not loaded).
  int GetByteSize() override;
  // Loads a DDS, PNG, JPEG, ... image from `length` bytes at `offset` of the open `file`; false (logged) when it fails.
  bool Load(zFile* file, int offset, int length) override;
  using zTexture2::Load;

  // Locks a mip level of a 2D texture (ReadOnly or WriteOnly).
  bool Lock(LockType lockType, int level, LockInfo& lockInfo) override;
  // Unlocks a mip level of a 2D texture.
  void Unlock(int level) override;
  // Locks a mip level of one cube face.
  bool LockCubeFace(LockType lockType, int face, int level, LockInfo& lockInfo) override;
  // Unlocks a mip level of one cube face.
  void UnlockCubeFace(int face, int level) override;
  // Creates a zd3d9surface at `objName` for a level of the 2D texture (the caller owns it).
  void GetSurfaceLevel(const char* objName, int level, zSurface** surface) override;
  // Builds the mip chain from level 0 with a linear filter.
  void GenerateMipMaps() override;

  // The device texture (2D or cube); asserts a loaded texture.
  zpTexture* GetBaseTexture();
  // The device texture of a 2D texture or colour render target; asserts a loaded texture.
  zpTexture* GetTexture2D();
  // Level 0 of a colour render target; asserts a loaded texture.
  zpSurface* GetRenderTargetSurface();
  // The depth surface of a render target with RenderTargetDepth; asserts a loaded texture.
  zpSurface* GetDepthStencilSurface();

  // The Direct3D format of a texture format (Unknown for NOFORMAT and P8).
  static zpFormat ToDeviceFormat(Format f);
  // True when the server's device can make a render target of `format` with
  // `usage` (zTexture2 render-target bits): a colour target needs one of the
  // colour target formats the device takes, a depth target the device's
  // D24X8. What fails here is fatal in Load, so callers holding sizes and
  // formats from files ask first.
  static bool CanCreateRenderTarget(zD3D9Server* gfx, Format format, int usage);
  // Level 0 of a 2D texture as 8-bit RGBA rows, top first (for cursors); false for float formats.
  bool ReadRGBA(std::vector<unsigned char>& rgba, int& w, int& h);

 protected:
  // Picks the loading path by the usage bits.
  bool LoadResource() override;
  // Clears the server's render-target slots that hold the texture, releases the device objects.
  void UnloadResource() override;
  // Render targets and Dynamic textures unload and go Lost.
  void OnLost() override;
  // Render targets and Dynamic textures load again.
  void OnRestored() override;

  // Creates the colour texture and/or the depth surface of a render target.
  bool CreateRenderTarget();
  // Creates an empty texture of one level.
  bool CreateEmptyTexture();
  // Creates an empty texture and fills level 0 from the compound file.
  bool LoadFromRawCompoundFile();
  // Loads a 2D DDS (or other) image file from the compound file region.
  bool LoadFromDDSCompoundFile();
  // Loads the image file named by the file name.
  bool LoadD3DXFile(bool genMipMaps);
  // Makes the device texture from decoded levels; false (logged) when the device refuses.
  bool CreateFromImage(const zpImageData& img, bool genMipMaps, const char* what);
  // Reads size, level count and format back from the device texture.
  void QueryD3DTextureAttributes();
  // The device usage bits for the texture's usage.
  unsigned DeviceUsage() const;
  // The server's device (asserted).
  zpDevice* Device();

  zAutoRef<zD3D9Server> refGfxServer;
  zpTexture* baseTexture;
  zpTexture* texture2D;
  zpTexture* textureCube;
  zpSurface* renderTargetSurface;
  zpDepthStencil* depthStencilSurface;
};

// Class-init of "zd3d9texture".
bool zd3d9texture_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zd3d9texture".
void* zd3d9texture_new();
