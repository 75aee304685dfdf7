/*
  Device capabilities, pixel formats and the caps provider.

  The graphics server decides its feature set, its buffer formats and its
  vertex processing from what a caps provider answers, in Direct3D 9 terms:
  device caps (shader versions as 0xFFFEmmnn / 0xFFFFmmnn), format checks
  (may this format be a render target, a depth-stencil surface, a texture?),
  depth-stencil matches, the desktop format and the adapter's identity.

  The process has one current provider. By default it is the GL provider,
  which probes OpenGL once through a hidden SDL window and answers from what
  it found. Tests install a zpTableCapsProvider with the answers they want:

      zpTableCapsProvider table;
      table.caps.vertexShaderVersion = zpVertexShaderVersion(1, 1);
      table.Allow(zpUsageDepthStencil, zpResourceType::Surface, zpFormat::D16);
      table.AllowMatch(zpFormat::R5G6B5, zpFormat::R5G6B5, zpFormat::D16);
      zpSetCapsProvider(&table);   // ... and zpSetCapsProvider(nullptr) afterwards

  The provider outlives every user; zpSetCapsProvider(nullptr) goes back to
  the GL provider.
*/
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Pixel formats (the Direct3D 9 names); depth-stencil and index formats too.
enum class zpFormat : int {
  Unknown = 0,
  R8G8B8,
  X8R8G8B8,
  A8R8G8B8,
  R5G6B5,
  X1R5G5B5,
  A1R5G5B5,
  A4R4G4B4,
  P8,
  G16R16,
  DXT1,
  DXT2,
  DXT3,
  DXT4,
  DXT5,
  R16F,
  G16R16F,
  A16B16G16R16F,
  R32F,
  G32R32F,
  A32B32G32R32F,
  A8,
  D24S8,
  D24X4S4,
  D24X8,
  D16,
  Index16,
  Index32,
  Count
};

// Usage bits for creation and format checks (Direct3D values).
enum : unsigned {
  zpUsageRenderTarget = 0x1,
  zpUsageDepthStencil = 0x2,
  zpUsageWriteOnly = 0x8,
  zpUsageSoftwareProcessing = 0x10,
  zpUsageDynamic = 0x200,
};

// Resource kinds for format checks.
enum class zpResourceType : int { Surface = 1, Texture = 3, CubeTexture = 5 };

// The name of a format, as "X8R8G8B8"; "Unknown" for anything else.
const char* zpFormatName(zpFormat fmt);
// Bytes of one pixel (0 for compressed, unknown and index formats).
int zpFormatBytesPerPixel(zpFormat fmt);
// True for DXT1..DXT5.
bool zpFormatIsCompressed(zpFormat fmt);
// True for D24S8, D24X4S4, D24X8, D16.
bool zpFormatIsDepth(zpFormat fmt);
// Stencil bits of a depth format (8, 4 or 0).
int zpFormatStencilBits(zpFormat fmt);
// Depth bits of a depth format (24 or 16; 0 for other formats).
int zpFormatDepthBits(zpFormat fmt);

// A vertex shader version as the caps carry it (0xFFFE0000 | major << 8 | minor).
inline uint32_t zpVertexShaderVersion(unsigned major, unsigned minor) { return 0xFFFE0000u | (major << 8) | minor; }
// A pixel shader version as the caps carry it (0xFFFF0000 | major << 8 | minor).
inline uint32_t zpPixelShaderVersion(unsigned major, unsigned minor) { return 0xFFFF0000u | (major << 8) | minor; }

// What the device can do.
struct zpCaps {
  uint32_t vertexShaderVersion = 0;   // 0 when none
  uint32_t pixelShaderVersion = 0;    // 0 when none
  bool hardwareTransformAndLight = false;
  bool pureDevice = false;
  bool fullscreenGamma = false;
  int maxUserClipPlanes = 0;
  int maxActiveLights = 0;
  int numSimultaneousRTs = 1;
  int maxStreams = 16;
  int maxTextureWidth = 0;
  int maxTextureHeight = 0;
  int maxVertexShaderConst = 0;
  int maxVertexIndex = 0;
};

// Who made the adapter.
struct zpAdapterInfo {
  uint32_t vendorId = 0;   // PCI vendor id, 0 when unknown
  uint32_t deviceId = 0;   // PCI device id, 0 when unknown
  std::string description;
  std::string driver;
};

// Answers the questions the graphics server asks before and while it has a device.
class zpCapsProvider {
 public:
  virtual ~zpCapsProvider() {}
  // The caps of the hardware device; false when they cannot be had.
  virtual bool GetDeviceCaps(zpCaps& caps) = 0;
  // Whether `format` can be a resource of `type` with `usage` bits, on a desktop of `adapterFormat`.
  virtual bool CheckDeviceFormat(zpFormat adapterFormat, unsigned usage, zpResourceType type, zpFormat format) = 0;
  // Whether a depth-stencil format goes with a back-buffer format on a desktop of `adapterFormat`.
  virtual bool CheckDepthStencilMatch(zpFormat adapterFormat, zpFormat backBufferFormat,
                                      zpFormat depthStencilFormat) = 0;
  // The desktop's format; false when it cannot be had.
  virtual bool GetAdapterDisplayFormat(zpFormat& format) = 0;
  // The adapter's identity; false when it cannot be had.
  virtual bool GetAdapterIdentifier(zpAdapterInfo& info) = 0;
};

// A provider that answers from tables that tests fill.
class zpTableCapsProvider : public zpCapsProvider {
 public:
  // Everything unsupported; display format X8R8G8B8; caps as zpCaps' defaults.
  zpTableCapsProvider() {}
  // Allows CheckDeviceFormat(any adapter format, usage, type, format) with exactly these usage bits.
  void Allow(unsigned usage, zpResourceType type, zpFormat format);
  // Allows CheckDepthStencilMatch for this triple.
  void AllowMatch(zpFormat adapterFormat, zpFormat backBufferFormat, zpFormat depthStencilFormat);
  // Describes a hardware shader model 3 device (6 clip planes, 8 lights,
  // 4 render targets, 4096-texel textures, pure when `pure`) whose
  // depth-stencil formats are `depthStencils`, each matching X8R8G8B8.
  void FillShaderModel3(std::initializer_list<zpFormat> depthStencils, bool pure = true);
  // Copies `caps` unless capsFail is set.
  bool GetDeviceCaps(zpCaps& out) override;
  // True when Allow was called with these arguments.
  bool CheckDeviceFormat(zpFormat adapterFormat, unsigned usage, zpResourceType type, zpFormat format) override;
  // True when AllowMatch was called with these arguments.
  bool CheckDepthStencilMatch(zpFormat adapterFormat, zpFormat backBufferFormat, zpFormat depthStencilFormat) override;
  // `displayFormat` unless displayFail is set.
  bool GetAdapterDisplayFormat(zpFormat& format) override;
  // `adapter` unless adapterFail is set.
  bool GetAdapterIdentifier(zpAdapterInfo& info) override;

  zpCaps caps;
  zpFormat displayFormat = zpFormat::X8R8G8B8;
  zpAdapterInfo adapter;
  bool capsFail = false;
  bool displayFail = false;
  bool adapterFail = false;

 private:
  struct FormatEntry {
    unsigned usage;
    zpResourceType type;
    zpFormat format;
  };
  struct MatchEntry {
    zpFormat adapter;
    zpFormat backBuffer;
    zpFormat depthStencil;
  };
  std::vector<FormatEntry> formats;
  std::vector<MatchEntry> matches;
};

// The OpenGL provider: probes OpenGL 3.3 core once (through a hidden SDL window) and answers from it.
zpCapsProvider* zpGetGLCapsProvider();
// Makes `provider` current; null goes back to the GL provider.
void zpSetCapsProvider(zpCapsProvider* provider);
// The current provider.
zpCapsProvider* zpGetCapsProvider();
