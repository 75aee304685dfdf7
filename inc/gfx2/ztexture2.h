/*
  zTexture2: the abstract texture (script class "ztexture2", superclass
  "zresource"): a shared, named resource holding a 2D or cube image on the
  graphics device, or a render target.

  It carries the texture's type, pixel format, usage bits, size and mip count
  and fixes the operations for locking, surface access and mip generation;
  zD3D9Texture (gfx2/zd3d9texture.h) implements them on the device. Textures
  are made by the graphics server's NewTexture and NewRenderTarget in the
  resource server's texture pool:

      zTexture2* tex = gfx->NewTexture("textures:wood.dds");
      if (!tex->IsLoaded()) { tex->SetFilename("textures:wood.dds"); tex->Load(); }
      zTexture2::LockInfo info;
      if (tex->Lock(zTexture2::ReadOnly, 0, info)) { ...; tex->Unlock(0); }
      tex->Release();

  An empty texture is prepared with SetUsage(CreateEmpty), SetType, SetFormat,
  SetWidth and SetHeight before Load; it then ends in the state Empty.
  A texture may also take its data from a region of a compound file
  (SetCompoundFile with CreateFromRawCompoundFile or CreateFromDDSCompoundFile).
*/
#pragma once

#include "resource/zresource.h"

class zFile;
class zSurface;

class zTexture2 : public zResource {
 public:
  // Texture kinds; 3D exists only in the enumeration.
  enum Type {
    TEXTURE_NOTYPE = 0,
    TEXTURE_2D = 1,
    TEXTURE_3D = 2,
    TEXTURE_CUBE = 3,
  };

  // Pixel formats.
  enum Format {
    NOFORMAT = 0,
    X8R8G8B8 = 1,
    A8R8G8B8 = 2,
    R5G6B5 = 3,
    A1R5G5B5 = 4,
    A4R4G4B4 = 5,
    P8 = 6,
    G16R16 = 7,
    DXT1 = 8,
    DXT2 = 9,
    DXT3 = 10,
    DXT4 = 11,
    DXT5 = 12,
    R16F = 13,
    G16R16F = 14,
    A16B16G16R16F = 15,
    R32F = 16,
    G32R32F = 17,
    A32B32G32R32F = 18,
    A8 = 19,
  };

  // Usage bits.
  enum Usage {
    CreateEmpty = (1 << 0),
    CreateFromRawCompoundFile = (1 << 1),
    CreateFromDDSCompoundFile = (1 << 2),
    RenderTargetColor = (1 << 3),
    RenderTargetDepth = (1 << 4),
    RenderTargetStencil = (1 << 5),
    Dynamic = (1 << 6),
  };

  // Lock kinds.
  enum LockType {
    ReadOnly = 0,
    WriteOnly = 1,
  };

  // What a lock hands back.
  struct LockInfo {
    void* surfPointer = nullptr;  // first texel of the locked level
    int surfPitch = 0;            // bytes per row
  };

  // No type, no format, no usage, size 0.
  zTexture2();
  // Unloads a loaded texture and releases the compound file.
  ~zTexture2() override;

  // Sets the texture kind.
  void SetType(Type t) { this->type = t; }
  // The texture kind.
  Type GetType() const { return this->type; }
  // Sets the pixel format.
  void SetFormat(Format f) { this->format = f; }
  // The pixel format.
  Format GetFormat() const { return this->format; }
  // Sets the usage bits.
  void SetUsage(unsigned short u) { this->usage = u; }
  // The usage bits.
  unsigned short GetUsage() const { return this->usage; }
  // Sets the width.
  void SetWidth(unsigned short w) { this->width = w; }
  // The width.
  unsigned short GetWidth() const { return this->width; }
  // Sets the height.
  void SetHeight(unsigned short h) { this->height = h; }
  // The height.
  unsigned short GetHeight() const { return this->height; }
  // Sets the depth.
  void SetDepth(unsigned short d) { this->depth = d; }
  // The depth.
  unsigned short GetDepth() const { return this->depth; }
  // Sets the number of mip levels.
  void SetNumMipLevels(unsigned short n) { this->numMipLevels = n; }
  // The number of mip levels.
  unsigned short GetNumMipLevels() const { return this->numMipLevels; }
  // True when any render-target usage bit is set.
  bool IsRenderTarget() const { return (this->usage & (RenderTargetColor | RenderTargetDepth | RenderTargetStencil)) != 0; }
  // Bytes of one pixel of the format (compressed and invalid formats are fatal).
  int GetBytesPerPixel() const;
  // The format named exactly `str` (null or an unknown name is fatal).
  static Format StringToFormat(const char* str);
  // The name of a format ("NOFORMAT" for values outside the table).
  static const char* FormatToString(Format f);
  // Attaches the file region that holds the texture's data; the texture keeps one reference to `file`.
  void SetCompoundFile(zFile* file, int offset, int size);
  // The compound file, or null.
  zFile* GetCompoundFile() const { return this->compoundFile; }

  // Locks a mip level of a 2D texture; false in the base.
  virtual bool Lock(LockType lockType, int level, LockInfo& lockInfo);
  // Unlocks a mip level; nothing in the base.
  virtual void Unlock(int level);
  // Locks a mip level of one cube face (0..5); false in the base.
  virtual bool LockCubeFace(LockType lockType, int face, int level, LockInfo& lockInfo);
  // Unlocks a mip level of a cube face; nothing in the base.
  virtual void UnlockCubeFace(int face, int level);
  // Creates a surface object at `objName` for a mip level; nothing in the base.
  virtual void GetSurfaceLevel(const char* objName, int level, zSurface** surface);
  // Builds the mip chain from level 0; nothing in the base.
  virtual void GenerateMipMaps();

 protected:
  Type type;
  Format format;
  unsigned short usage;
  unsigned short width;
  unsigned short height;
  unsigned short depth;
  unsigned short numMipLevels;
  zFile* compoundFile;
  int compoundFileDataOffset;
  int compoundFileDataSize;
};

// Class-init of "ztexture2".
bool ztexture2_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "ztexture2".
void* ztexture2_new();
