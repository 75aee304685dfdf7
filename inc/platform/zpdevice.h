/*
  zpDevice: the graphics device layer under the Direct3D 9 graphics server.

  The engine above this layer thinks in Direct3D 9 terms, and the layer keeps
  them so that the numbers of the graphics code hold on every backend:
  - row-vector matrices with the translation in row 3, uploaded as they are
    (16 floats in memory order; a GLSL shader computes `M * v` with them);
  - clip-space z from 0 to 1; a top-left origin for render targets, texture
    memory, screenshots and read-back (row 0 of every surface is its top);
  - clockwise faces culled by default; 16-bit indices; colours packed as
    32-bit ARGB (memory order B, G, R, A);
  - render state, sampler state, format, primitive, vertex type and usage
    values carry their Direct3D 9 numbers (zpCmp::LessEqual is 4, ...);
  - setting render target 0 resets the viewport to the target's full size.

  Two backends implement the interface (see zpDevice::SetDefaultBackend):
  - zpBackend::GL: OpenGL 3.3 core with clip control through libepoxy, in
    the SDL window it is given, or headless through a hidden window of its own.
    The back buffer is a framebuffer object (colour plus depth-stencil);
    Present shows it in the window.
  - zpBackend::Recording: keeps every buffer in memory, clears its colour
    surfaces in memory, draws nothing, and logs every call (zpdevicerec.h).

      zpPresentParams pp;
      pp.width = 640; pp.height = 480; pp.window = sdlWindow;  // or null
      std::string err;
      zpDevice* dev = zpDevice::Create(pp, &err);
      dev->BeginScene();
      dev->Clear(zpClearTarget | zpClearZBuffer, 0xff000000, 1.0f, 0);
      dev->EndScene();
      dev->Present();
      delete dev;

  Objects made by a device (buffers, declarations, textures, depth-stencil
  surfaces, programs) belong to the caller, who deletes them before the device.
  The device never loses its contents; SimulateDeviceLoss lets tests drive
  the lost and reset paths of the code above.

  Everything runs on the thread that created the device.
*/
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/zpdevicecaps.h"
#include "platform/zpimage.h"

struct SDL_Window;

class zpVertexBuffer;
class zpIndexBuffer;
class zpVertexDeclaration;
class zpTexture;
class zpSurface;
class zpProgram;

// The device backends.
enum class zpBackend : int { GL = 0, Recording = 1 };

// Clear flags (Direct3D values); the same bits as the graphics server's buffer types.
enum : unsigned { zpClearTarget = 1, zpClearZBuffer = 2, zpClearStencil = 4 };

// Lock flags (Direct3D values).
enum : unsigned {
  zpLockReadOnly = 0x10,
  zpLockNoOverwrite = 0x1000,
  zpLockDiscard = 0x2000,
  zpLockNoDirtyUpdate = 0x8000,
};

// Stream frequency flags (Direct3D values) for instanced drawing.
enum : unsigned {
  zpStreamIndexedData = 0x40000000u,   // on stream 0, with the number of instances
  zpStreamInstanceData = 0x80000000u,  // on a per-instance stream, with 1
};

// Answers of TestCooperativeLevel.
enum class zpDeviceState : int { Ok = 0, Lost = 1, NotReset = 2 };

// Primitive types (Direct3D values).
enum class zpPrimitive : int {
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleStrip = 5,
  TriangleFan = 6,
};

// Render states. The values each takes are Direct3D's (see the enums below).
enum class zpRS : int {
  CullMode = 0,         // zpCull; default CW
  ZEnable,              // 0/1; default 1
  ZWriteEnable,         // 0/1; default 1
  ZFunc,                // zpCmp; default LessEqual
  AlphaBlendEnable,     // 0/1; default 0
  SrcBlend,             // zpBlend; default One
  DestBlend,            // zpBlend; default Zero
  BlendOp,              // zpBlendOp; default Add
  SeparateAlphaBlendEnable,  // 0/1; default 0
  SrcBlendAlpha,        // zpBlend; default One
  DestBlendAlpha,       // zpBlend; default Zero
  BlendOpAlpha,         // zpBlendOp; default Add
  BlendFactor,          // ARGB; default 0xffffffff
  AlphaTestEnable,      // 0/1; kept for the shaders, which do the test; default 0
  AlphaRef,             // 0..255; default 0
  AlphaFunc,            // zpCmp; default Always
  StencilEnable,        // 0/1; default 0
  StencilFail,          // zpStencilOp; default Keep
  StencilZFail,         // zpStencilOp; default Keep
  StencilPass,          // zpStencilOp; default Keep
  StencilFunc,          // zpCmp; default Always
  StencilRef,           // default 0
  StencilMask,          // default 0xffffffff
  StencilWriteMask,     // default 0xffffffff
  TwoSidedStencilMode,  // 0/1; default 0
  CCWStencilFail,       // zpStencilOp; default Keep
  CCWStencilZFail,      // zpStencilOp; default Keep
  CCWStencilPass,       // zpStencilOp; default Keep
  CCWStencilFunc,       // zpCmp; default Always
  ColorWriteEnable,     // bits red 1, green 2, blue 4, alpha 8; default 0xf
  ScissorTestEnable,    // 0/1; default 0
  FillMode,             // zpFill; default Solid
  DepthBias,            // float bits; default 0
  SlopeScaleDepthBias,  // float bits; default 0
  ClipPlaneEnable,      // bit i enables user clip plane i; default 0
  DitherEnable,         // 0/1; kept only; default 0
  Lighting,             // 0/1; fixed-function lighting, kept only; default 1
  Ambient,              // ARGB; kept only; default 0
  PointSize,            // float bits; default 1.0
  DepthClamp,           // 0/1; depths past the near and far planes are clamped, not clipped; default 0
  Count
};

// Cull modes.
enum class zpCull : uint32_t { None = 1, CW = 2, CCW = 3 };
// Comparison functions.
enum class zpCmp : uint32_t {
  Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5, NotEqual = 6, GreaterEqual = 7, Always = 8
};
// Blend factors.
enum class zpBlend : uint32_t {
  Zero = 1, One = 2, SrcColor = 3, InvSrcColor = 4, SrcAlpha = 5, InvSrcAlpha = 6, DestAlpha = 7,
  InvDestAlpha = 8, DestColor = 9, InvDestColor = 10, SrcAlphaSat = 11, BlendFactor = 14, InvBlendFactor = 15
};
// Blend operations.
enum class zpBlendOp : uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };
// Stencil operations.
enum class zpStencilOp : uint32_t { Keep = 1, Zero = 2, Replace = 3, IncrSat = 4, DecrSat = 5, Invert = 6, Incr = 7, Decr = 8 };
// Fill modes.
enum class zpFill : uint32_t { Point = 1, Wireframe = 2, Solid = 3 };

// Sampler states.
enum class zpSS : int {
  AddressU = 0,   // zpAddress; default Wrap
  AddressV,       // zpAddress; default Wrap
  AddressW,       // zpAddress; default Wrap
  BorderColor,    // ARGB; default 0
  MagFilter,      // zpFilter; default Point
  MinFilter,      // zpFilter; default Point
  MipFilter,      // zpFilter; default None
  MipMapLodBias,  // float bits; default 0
  MaxMipLevel,    // most detailed level used; default 0
  MaxAnisotropy,  // default 1
  Count
};
// Texture addressing.
enum class zpAddress : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4, MirrorOnce = 5 };
// Texture filters.
enum class zpFilter : uint32_t { None = 0, Point = 1, Linear = 2, Anisotropic = 3 };

// Vertex element types (Direct3D values).
enum class zpDeclType : uint8_t {
  Float1 = 0, Float2 = 1, Float3 = 2, Float4 = 3, Color = 4, UByte4 = 5, Short2 = 6, Short4 = 7,
  UByte4N = 8, Short2N = 9, Short4N = 10, UShort2N = 11, UShort4N = 12, Float16_2 = 15, Float16_4 = 16
};
// Vertex element usages (Direct3D values).
enum class zpDeclUsage : uint8_t {
  Position = 0, BlendWeight = 1, BlendIndices = 2, Normal = 3, PSize = 4, TexCoord = 5, Tangent = 6,
  Binormal = 7, Color = 10
};

// One element of a vertex declaration.
struct zpVertexElement {
  uint16_t stream;     // 0..15
  uint16_t offset;     // bytes from the vertex start
  zpDeclType type;
  zpDeclUsage usage;
  uint8_t usageIndex;
};

// The maximum number of vertex streams.
const int zpMaxStreams = 16;
// The maximum number of texture stages.
const int zpMaxTextureStages = 16;
// The maximum number of user clip planes.
const int zpMaxClipPlanes = 6;
// The maximum number of simultaneous render targets.
const int zpMaxRenderTargets = 4;

// The vertex attribute location a shader declares for a usage and index:
// position 0, normal 1, color0 2, color1 3, texcoord0..7 4..11, tangent 12,
// binormal 13, blendweight 14, blendindices 15; the blend-shape streams share
// them: position1..6 5..10, normal1..5 11..15, normal6 3; -1 for the rest
// (not fed).
int zpAttribLocation(zpDeclUsage usage, int usageIndex);
// The size in bytes of one vertex element type (0 for an unknown type).
int zpDeclTypeSize(zpDeclType type);
// The number of vertices `primCount` primitives of `type` take.
inline unsigned zpVertexCount(zpPrimitive type, unsigned primCount) {
  switch (type) {
    case zpPrimitive::PointList: return primCount;
    case zpPrimitive::LineList: return primCount * 2;
    case zpPrimitive::LineStrip: return primCount ? primCount + 1 : 0;
    case zpPrimitive::TriangleList: return primCount * 3;
    case zpPrimitive::TriangleStrip:
    case zpPrimitive::TriangleFan: return primCount ? primCount + 2 : 0;
  }
  return 0;
}

// A viewport: x, y, width, height in pixels (top-left origin), depth range.
struct zpViewport {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  float minZ = 0.0f;
  float maxZ = 1.0f;
};

// A rectangle in pixels: left, top inclusive; right, bottom exclusive.
struct zpRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// What the device is created with.
struct zpPresentParams {
  int width = 640;
  int height = 480;
  zpFormat backBufferFormat = zpFormat::X8R8G8B8;
  zpFormat depthStencilFormat = zpFormat::D24S8;
  bool windowed = true;
  bool verticalSync = false;
  bool lockableBackBuffer = false;
  SDL_Window* window = nullptr;  // the window to present into; null: headless
};

// Base of everything a device makes.
class zpDeviceObject {
 public:
  // Unlinks from the device's live-object count.
  virtual ~zpDeviceObject();
  zpDeviceObject(const zpDeviceObject&) = delete;
  zpDeviceObject& operator=(const zpDeviceObject&) = delete;

 protected:
  // Counts the object on `dev`.
  explicit zpDeviceObject(class zpDevice* dev);
  class zpDevice* device;
};

// A vertex or index buffer. Most buffers keep a CPU shadow copy of their
// contents; a buffer the backend keeps on the device alone (the GL backend's
// zpUsageWriteOnly buffers) has none: a lock then hands out the device's
// storage itself (GL maps it) or a staging copy that lives until Unlock, and
// the storage is made with the first bytes written into it. A buffer reads as
// zeroes until it is first written.
class zpBuffer : public zpDeviceObject {
 public:
  // The size in bytes.
  unsigned GetSize() const { return this->size; }
  // The usage bits it was made with (zpUsage).
  unsigned GetUsage() const { return this->usage; }
  // A pointer to `size` bytes at `offset` (0, 0: the whole buffer); null on a bad range or a second lock.
  // zpLockDiscard promises that the locker writes every byte it locked: nothing is read or cleared first.
  void* Lock(unsigned offset, unsigned size, unsigned flags);
  // Ends the lock; a lock without zpLockReadOnly sends the locked bytes to the device.
  void Unlock();
  // True between Lock and Unlock.
  bool IsLocked() const { return this->locked; }
  // The shadow copy (what the device holds after the last Unlock); null for a buffer without one.
  const uint8_t* GetData() const { return this->shadow.get(); }
  // True when the buffer keeps a CPU shadow copy.
  bool HasShadow() const { return this->keepShadow; }

  // Unbinds the buffer from the device.
  ~zpBuffer() override;

 protected:
  // A buffer of `bytes`; `shadowed`: with a CPU shadow copy (zeroed).
  zpBuffer(zpDevice* dev, unsigned bytes, unsigned usage, bool shadowed = true);
  // Sends bytes [offset, offset + size) of Bytes() to the device; `discard` when the whole old content may go.
  virtual void Upload(unsigned offset, unsigned size, bool discard) = 0;
  // Reads bytes [offset, offset + size) of the device's copy into `dst` (for the staging copy).
  virtual void Download(unsigned offset, unsigned size, uint8_t* dst);
  // Lock of a buffer without a shadow: `size` bytes at `offset` for `flags`, or null. By default a
  // staging copy of the whole buffer, sent with Upload at UnlockDevice; a backend may map its storage.
  virtual uint8_t* LockDevice(unsigned offset, unsigned size, unsigned flags);
  // Ends LockDevice (lockOffset, lockSize and lockFlags still tell the lock).
  virtual void UnlockDevice();
  // The whole buffer's bytes on the CPU: the shadow, or the staging copy while locked.
  const uint8_t* Bytes() const { return this->shadow ? this->shadow.get() : this->staging.get(); }
  // True once the device holds contents (the first Unlock of a buffer without a shadow).
  bool HasDeviceContents() const { return this->onDevice; }

  std::unique_ptr<uint8_t[]> shadow;   // the whole buffer, or null
  std::unique_ptr<uint8_t[]> staging;  // between Lock and Unlock of a buffer without a shadow
  unsigned size;
  unsigned usage;
  bool keepShadow;
  bool onDevice = false;
  bool locked = false;
  unsigned lockOffset = 0;
  unsigned lockSize = 0;
  unsigned lockFlags = 0;
};

// A vertex buffer.
class zpVertexBuffer : public zpBuffer {
 protected:
  zpVertexBuffer(zpDevice* dev, unsigned bytes, unsigned usage, bool shadowed = true)
      : zpBuffer(dev, bytes, usage, shadowed) {}
};

// An index buffer of 16-bit (zpFormat::Index16) or 32-bit (zpFormat::Index32) indices.
class zpIndexBuffer : public zpBuffer {
 public:
  // zpFormat::Index16 or zpFormat::Index32.
  zpFormat GetFormat() const { return this->format; }
  // Bytes of one index.
  unsigned GetIndexSize() const { return this->format == zpFormat::Index32 ? 4u : 2u; }

 protected:
  zpIndexBuffer(zpDevice* dev, unsigned bytes, unsigned usage, zpFormat fmt, bool shadowed = true)
      : zpBuffer(dev, bytes, usage, shadowed), format(fmt) {}
  zpFormat format;
};

// A vertex declaration: which stream feeds which attribute, in what type.
class zpVertexDeclaration : public zpDeviceObject {
 public:
  // The elements.
  const std::vector<zpVertexElement>& GetElements() const { return this->elements; }
  // Unsets the declaration when it is current.
  ~zpVertexDeclaration() override;

 protected:
  zpVertexDeclaration(zpDevice* dev, const zpVertexElement* elems, int num)
      : zpDeviceObject(dev), elements(elems, elems + num) {}
  std::vector<zpVertexElement> elements;
};

// One level (of one cube face) of a texture, a depth-stencil surface or the back buffer.
class zpSurface {
 public:
  virtual ~zpSurface() {}
  // Width in pixels.
  int GetWidth() const { return this->width; }
  // Height in pixels.
  int GetHeight() const { return this->height; }
  // Pixel format.
  zpFormat GetFormat() const { return this->format; }
  // The texture the surface belongs to, or null.
  zpTexture* GetTexture() const { return this->texture; }
  // Mip level within the texture.
  int GetLevel() const { return this->level; }
  // Cube face within the texture (0 for 2D).
  int GetFace() const { return this->face; }

 protected:
  zpSurface(int w, int h, zpFormat fmt, zpTexture* tex, int lvl, int fc)
      : width(w), height(h), format(fmt), texture(tex), level(lvl), face(fc) {}
  int width;
  int height;
  zpFormat format;
  zpTexture* texture;
  int level;
  int face;
};

// A standalone depth-stencil surface (owned by the caller).
class zpDepthStencil : public zpDeviceObject, public zpSurface {
 public:
  // Unbinds the surface from the device.
  ~zpDepthStencil() override;

 protected:
  zpDepthStencil(zpDevice* dev, int w, int h, zpFormat fmt)
      : zpDeviceObject(dev), zpSurface(w, h, fmt, nullptr, 0, 0) {}
};

// Texture kinds.
enum class zpTextureType : int { Texture2D = 1, Cube = 3 };

// A 2D or cube texture with mip levels; a render-target texture also has surfaces to render into.
class zpTexture : public zpDeviceObject {
 public:
  // 2D or cube.
  zpTextureType GetType() const { return this->type; }
  // Pixel format.
  zpFormat GetFormat() const { return this->format; }
  // Width of level 0.
  int GetWidth() const { return this->width; }
  // Height of level 0.
  int GetHeight() const { return this->height; }
  // Number of mip levels.
  int GetNumLevels() const { return this->numLevels; }
  // Usage bits (zpUsage).
  unsigned GetUsage() const { return this->usage; }
  // The surface of a level (and cube face); owned by the texture; null when out of range.
  zpSurface* GetSurfaceLevel(int level, int face = 0);
  // Width of a level.
  int GetLevelWidth(int level) const;
  // Height of a level.
  int GetLevelHeight(int level) const;
  // Bytes of one row of a level (of compressed blocks for DXT formats).
  int GetLevelPitch(int level) const;
  // Bytes of a whole level.
  int GetLevelSize(int level) const;
  // Locks a whole level (of a face) of the CPU copy; false on a bad level or face, or a level already locked.
  bool Lock(int level, int face, unsigned flags, void*& bits, int& pitch);
  // Ends the lock; unless it was zpLockReadOnly, the level goes to the device.
  void Unlock(int level, int face);
  // Builds levels 1.. from level 0 on the device (and in the CPU copy when it exists).
  virtual void GenerateMipMaps() = 0;
  // Deletes the surfaces and unbinds the texture from the device.
  ~zpTexture() override;

 protected:
  zpTexture(zpDevice* dev, zpTextureType t, int w, int h, int levels, zpFormat fmt, unsigned use);
  // Makes the surface objects; called by the backend's constructor.
  void MakeSurfaces();
  // Makes one surface object.
  virtual zpSurface* NewSurface(int level, int face) = 0;
  // Fills the CPU copy of a level from the device (for locks of render targets).
  virtual void Download(int level, int face, uint8_t* dst) = 0;
  // Sends the CPU copy of a level to the device.
  virtual void Upload(int level, int face, const uint8_t* src) = 0;
  // Makes the CPU copies of levels 1.. from level 0, each texel what a linear blit of the level above
  // gives at its centre; false (nothing made) for formats of other than 8-bit channels, render targets
  // and a level 0 the device holds newer than its copy.
  bool DownsampleLevels();
  // Index of a level and face in the per-level arrays.
  int Slot(int level, int face) const { return face * this->numLevels + level; }

  zpTextureType type;
  int width;
  int height;
  int numLevels;
  zpFormat format;
  unsigned usage;
  std::vector<zpSurface*> surfaces;
  std::vector<std::vector<uint8_t>> cpuLevels;
  std::vector<unsigned> lockFlags;  // per slot; 0xffffffff when not locked
  std::vector<uint8_t> stale;       // per slot; 1 when the device holds newer contents than the CPU copy
};

// Stores `n` 4-byte words from `src` at `dst`; false when `dst` held them already. A value that
// changed usually differs in its first word, so the words are compared up to the first difference.
inline bool zpStoreWords(uint32_t* dst, const void* src, int n) {
  const unsigned char* s = static_cast<const unsigned char*>(src);
  int k = 0;
  for (uint32_t w; k < n; k++) {
    std::memcpy(&w, s + 4 * k, 4);
    if (w != dst[k]) break;
  }
  if (k == n) return false;
  std::memcpy(dst + k, s + 4 * k, size_t(n - k) * 4);
  return true;
}

// A linked GLSL 330 program (vertex and fragment shader) with CPU copies of its uniforms.
// Uniform values set here go to the device at the next draw that uses the program.
class zpProgram : public zpDeviceObject {
 public:
  // Uniform types.
  enum UniformType : int { Float = 0, Vec2, Vec3, Vec4, Mat4, Int, Bool, Sampler2D, SamplerCube, Other };
  // One active uniform.
  struct Uniform {
    std::string name;         // without a trailing "[0]"
    UniformType type;
    int arraySize;            // 1 for non-arrays
    int location;             // backend's location
    int offset;               // into the value store, in 4-byte words
    int words;                // 4-byte words of the whole uniform
  };
  // The active uniforms.
  const std::vector<Uniform>& GetUniforms() const { return this->uniforms; }
  // Index of the active uniform `name` (with or without "[0]"), or -1.
  int FindUniform(const char* name) const;
  // Sets floats of uniform `index` from its start; extra values are dropped. Equal values change nothing;
  // the device receives the elements up to the last one set since the upload before.
  void SetFloats(int index, const float* values, int count) { this->SetWords(index, values, count); }
  // Sets ints (also bools and sampler units) of uniform `index` from its start.
  void SetInts(int index, const int* values, int count) { this->SetWords(index, values, count); }
  // Sets 4-byte words (floats or ints, as the uniform's type says) of uniform `index` from its start;
  // only changed words are marked for upload (inline: an effect stages a matrix or two per draw).
  void SetWords(int index, const void* words, int count) {
    if (index < 0 || index >= int(this->stores.size()) || !words || count <= 0) return;
    const Store& u = this->stores[size_t(index)];
    const int n = std::min(count, u.words);
    // Only a changed value goes to the device again, as part of the uniform that sends it.
    if (!zpStoreWords(this->values.data() + u.offset, words, n)) return;
    Store& sent = this->stores[size_t(u.sentWith)];
    if (0 == sent.dirtyWords) this->dirty.push_back(u.sentWith);
    sent.dirtyWords = std::max(sent.dirtyWords, u.sentFrom + n);
  }

  // The stored words of uniform `index` (floats or ints by its type).
  const uint32_t* GetWords(int index) const;
  // Adds uniform `name` of `type` as a view of the words of array uniform `array` from element `element`
  // on: set like any uniform, it is sent with the array. Its index, or -1 when it does not fit.
  int AddView(const char* name, UniformType type, int array, int element);
  // The names of the vertex attributes the program reads, with their locations.
  const std::vector<std::pair<std::string, int>>& GetAttributes() const { return this->attributes; }
  // Unsets the program when it is current.
  ~zpProgram() override;

 protected:
  explicit zpProgram(zpDevice* dev) : zpDeviceObject(dev) {}
  // Lays the value store out once the uniforms are known.
  void LayoutValues();
  // What setting and sending a uniform reads, apart from its name (one small record each).
  struct Store {
    int location;     // backend's location
    int offset;       // into the value store, in 4-byte words
    int words;        // 4-byte words of the whole uniform
    int arraySize;    // 1 for non-arrays
    int elementWords; // 4-byte words of one element
    UniformType type;
    int dirtyWords;   // the words from its start that changed since its upload (0: none)
    int sentWith;     // the uniform whose upload sends these words: itself, or the array a view lies in ...
    int sentFrom;     // ... from this word of it on
  };

  std::vector<Uniform> uniforms;
  std::vector<std::pair<std::string, int>> attributes;
  // What a draw reads, last, next to a backend's own fields.
  std::vector<Store> stores;     // by uniform index
  std::vector<uint32_t> values;
  std::vector<int> dirty;        // the uniforms with dirtyWords > 0, in the order they changed
};

// Why an occlusion query could not be made.
enum class zpQueryError : int { None = 0, NotAvailable = 1, Failed = 2 };

// An occlusion query: counts the samples that pass the depth and stencil
// tests between Begin and End (one query counting at a time).
class zpQuery : public zpDeviceObject {
 public:
  // Bytes of the result: a 32-bit sample count.
  unsigned GetDataSize() const { return 4; }
  // Starts counting; false when it cannot start.
  virtual bool Begin() = 0;
  // Stops counting; false when it was not counting.
  virtual bool End() = 0;
  // 1 with the count in `samples` when the result is there, 0 while it is not ready yet, -1 on failure.
  virtual int GetData(uint32_t& samples, bool flush) = 0;

 protected:
  explicit zpQuery(zpDevice* dev) : zpDeviceObject(dev) {}
};

// The device.
class zpDevice {
 public:
  // Picks the backend Create makes (process-wide; the GL backend by default).
  static void SetDefaultBackend(zpBackend backend);
  // The backend Create makes.
  static zpBackend GetDefaultBackend();
  // A device of the default backend, or null with a reason in `error`.
  static zpDevice* Create(const zpPresentParams& params, std::string* error);

  // Deletes the device; warns about objects still alive.
  virtual ~zpDevice();
  zpDevice(const zpDevice&) = delete;
  zpDevice& operator=(const zpDevice&) = delete;

  // Which backend this is.
  virtual zpBackend GetBackend() const = 0;
  // The parameters the device was made or last reset with.
  const zpPresentParams& GetPresentParams() const { return this->params; }
  // The capabilities of the device.
  const zpCaps& GetCaps() const { return this->caps; }
  // A short description (renderer and version) for the log.
  virtual std::string GetDescription() const = 0;

  // Ok normally; a simulated loss answers Lost for the given number of calls, then NotReset until Reset.
  zpDeviceState TestCooperativeLevel();
  // Test hook: behaves as if the device was lost; `lostCalls` answers of Lost come before NotReset.
  void SimulateDeviceLoss(int lostCalls = 0);
  // Re-creates the back buffer with new parameters (size, formats); ends a simulated loss.
  bool Reset(const zpPresentParams& params);

  // Opens the scene; false when already open.
  virtual bool BeginScene();
  // Closes the scene; false when not open.
  virtual bool EndScene();
  // Shows the back buffer in the window (nothing headless).
  virtual bool Present() = 0;

  // Clears the viewport of the current targets (within the scissor rectangle when the scissor test is on).
  virtual void Clear(unsigned flags, uint32_t argb, float z, uint32_t stencil) = 0;
  // Sets the viewport.
  virtual void SetViewport(const zpViewport& vp);
  // The viewport.
  const zpViewport& GetViewport() const { return this->viewport; }
  // Sets the scissor rectangle.
  virtual void SetScissorRect(const zpRect& rect);
  // The scissor rectangle.
  const zpRect& GetScissorRect() const { return this->scissorRect; }
  // Sets a render state.
  virtual void SetRenderState(zpRS state, uint32_t value);
  // A render state.
  uint32_t GetRenderState(zpRS state) const { return this->renderStates[int(state)]; }
  // Moves whenever a render state changes: a caller that set states and sees
  // the same number later knows they all still hold.
  uint64_t GetRenderStateVersion() const { return this->renderStateVersion; }
  // Sets user clip plane `index` (0..zpMaxClipPlanes-1); the plane is in clip space.
  virtual void SetClipPlane(int index, const float plane[4]);
  // A user clip plane.
  const float* GetClipPlane(int index) const { return this->clipPlanes[index]; }

  // A vertex buffer of `bytes` (zeroed), or null.
  virtual zpVertexBuffer* CreateVertexBuffer(unsigned bytes, unsigned usage) = 0;
  // An index buffer of `bytes` with zpFormat::Index16 or Index32 indices, or null.
  virtual zpIndexBuffer* CreateIndexBuffer(unsigned bytes, unsigned usage, zpFormat format) = 0;
  // A vertex declaration; null when an element names a stream above 15 or an unknown type.
  virtual zpVertexDeclaration* CreateVertexDeclaration(const zpVertexElement* elements, int num) = 0;
  // Binds a vertex buffer to a stream (null unbinds).
  virtual void SetStreamSource(int stream, zpVertexBuffer* vb, unsigned offset, unsigned stride);
  // The buffer bound to a stream.
  zpVertexBuffer* GetStreamSource(int stream) const { return this->streams[stream].vb; }
  // The byte offset of a stream's binding.
  unsigned GetStreamOffset(int stream) const { return this->streams[stream].offset; }
  // The vertex stride of a stream's binding.
  unsigned GetStreamStride(int stream) const { return this->streams[stream].stride; }
  // Sets how a stream advances (Direct3D values): 1 per vertex (the default); zpStreamIndexedData | n
  // on stream 0 draws the geometry n times; zpStreamInstanceData | 1 advances a stream once per instance.
  virtual void SetStreamSourceFreq(int stream, unsigned setting);
  // How a stream advances.
  unsigned GetStreamSourceFreq(int stream) const { return this->streams[stream].freq; }
  // Binds the index buffer (null unbinds).
  virtual void SetIndices(zpIndexBuffer* ib);
  // The bound index buffer.
  zpIndexBuffer* GetIndices() const { return this->indices; }
  // Sets the vertex declaration (null unsets).
  virtual void SetVertexDeclaration(zpVertexDeclaration* decl);
  // The vertex declaration.
  zpVertexDeclaration* GetVertexDeclaration() const { return this->declaration; }

  // A texture, or null (bad size, unsupported format or usage).
  virtual zpTexture* CreateTexture(zpTextureType type, int width, int height, int levels, zpFormat format,
                                   unsigned usage) = 0;
  // A depth-stencil surface, or null.
  virtual zpDepthStencil* CreateDepthStencilSurface(int width, int height, zpFormat format) = 0;
  // The back buffer's colour surface (owned by the device).
  virtual zpSurface* GetBackBuffer() = 0;
  // The back buffer's depth-stencil surface (owned by the device), null when it has none.
  virtual zpSurface* GetDepthStencilSurface() = 0;
  // Sets colour target `index` (0..3); null at 0 is not allowed (the back buffer is the default).
  virtual bool SetRenderTarget(int index, zpSurface* surface);
  // The colour target of `index`.
  zpSurface* GetRenderTarget(int index) const { return this->renderTargets[index]; }
  // Sets the depth-stencil surface (null: none).
  virtual void SetDepthStencil(zpSurface* surface);
  // The depth-stencil surface.
  zpSurface* GetDepthStencil() const { return this->depthStencil; }
  // Binds a texture to a stage (null unbinds).
  virtual void SetTexture(int stage, zpTexture* tex);
  // The texture of a stage.
  zpTexture* GetTexture(int stage) const { return this->textures[stage]; }
  // Sets a sampler state of a stage.
  virtual void SetSamplerState(int stage, zpSS state, uint32_t value);
  // A sampler state of a stage.
  uint32_t GetSamplerState(int stage, zpSS state) const { return this->samplerStates[stage][int(state)]; }
  // Moves whenever a stage's texture or sampler state changes (as GetRenderStateVersion).
  uint64_t GetTextureStateVersion() const { return this->textureStateVersion; }

  // Compiles and links a GLSL 330 program; null with the compiler's log in `log` on failure.
  virtual zpProgram* CreateProgram(const char* vertexSource, const char* fragmentSource, std::string* log) = 0;
  // Makes a program current for the draws (null: none).
  virtual void SetProgram(zpProgram* prog);
  // The current program.
  zpProgram* GetProgram() const { return this->program; }

  // Draws `primCount` primitives from `startVertex` of the streams; needs a scene, a program and a declaration.
  virtual void DrawPrimitive(zpPrimitive type, unsigned startVertex, unsigned primCount) = 0;
  // Draws indexed primitives from `startIndex`; indices are offset by `baseVertex`.
  virtual void DrawIndexedPrimitive(zpPrimitive type, int baseVertex, unsigned minIndex, unsigned numVertices,
                                    unsigned startIndex, unsigned primCount) = 0;

  // Reads a colour surface (top row first) as 8-bit BGRA or float RGBA; false when it cannot be read.
  virtual bool ReadBack(zpSurface* surface, zpImage& out, zpImage::Layout layout) = 0;
  // Sets the window's gamma ramp (256 entries a channel); false headless or when the display refuses.
  virtual bool SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) = 0;
  // An occlusion query, or null with the reason in `error`; a backend without queries answers NotAvailable.
  virtual zpQuery* CreateOcclusionQuery(zpQueryError* error) {
    if (error) *error = zpQueryError::NotAvailable;
    return nullptr;
  }

  // Number of objects made by the device and not yet deleted.
  int GetNumLiveObjects() const { return this->numLiveObjects; }
  // Called by zpDeviceObject.
  void ObjectCreated() { this->numLiveObjects++; }
  // Called by zpDeviceObject.
  void ObjectDestroyed() { this->numLiveObjects--; }
  // Called by a dying texture or depth-stencil surface: unbinds it everywhere.
  virtual void ForgetSurface(zpSurface* surface);
  // Called by a dying texture: unbinds it from the stages.
  virtual void ForgetTexture(zpTexture* tex);
  // Called by a dying buffer: unbinds it from the streams and indices.
  virtual void ForgetBuffer(zpBuffer* buf);
  // The number of calls into the backend's graphics API so far (0 for a backend without one).
  virtual uint64_t GetNumApiCalls() const { return 0; }
  // 4-byte uniform words the backend has sent to the driver (0 where it does not count them).
  virtual uint64_t GetNumUniformWords() const { return 0; }

 protected:
  // Stores the parameters and caps, sets every state to its default.
  zpDevice(const zpPresentParams& params, const zpCaps& caps);
  // The backend's part of Reset: rebuilds the back buffer for `params`.
  virtual bool ResetBackBuffer(const zpPresentParams& params) = 0;
  // Sets every render and sampler state to its default (no backend call).
  void DefaultStates();
  // The size of colour target 0.
  void TargetSize(int& w, int& h) const;

  struct Stream {
    zpVertexBuffer* vb = nullptr;
    unsigned offset = 0;
    unsigned stride = 0;
    unsigned freq = 1;
  };

  zpPresentParams params;
  zpCaps caps;
  int numLiveObjects = 0;
  int simulatedLostCalls = 0;
  bool simulatedNotReset = false;
  zpViewport viewport;
  zpRect scissorRect;
  uint32_t renderStates[int(zpRS::Count)];
  uint32_t samplerStates[zpMaxTextureStages][int(zpSS::Count)];
  float clipPlanes[zpMaxClipPlanes][4];
  Stream streams[zpMaxStreams];
  zpSurface* renderTargets[zpMaxRenderTargets] = {};
  zpSurface* depthStencil = nullptr;
  zpTexture* textures[zpMaxTextureStages] = {};
  // What every draw and effect commit reads, last, so that it lies next to a backend's own per-draw fields.
  // Moves whenever the clip planes or the alpha test states may have changed:
  // a program uploads its copies of them only when it moved since its last draw.
  uint64_t fixedStateVersion = 1;
  uint64_t renderStateVersion = 1;   // see GetRenderStateVersion
  uint64_t textureStateVersion = 1;  // see GetTextureStateVersion
  zpIndexBuffer* indices = nullptr;
  zpVertexDeclaration* declaration = nullptr;
  zpProgram* program = nullptr;
  bool inScene = false;
  // A backend's draw set-up (scene, targets, vertex state, program, clip planes and alpha test) held at
  // the last draw and nothing it reads has changed since: the next draw sends only the changed uniforms.
  // Every change of those clears it.
  bool drawReady = false;
};
