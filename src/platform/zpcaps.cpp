// Pixel format facts, the table caps provider and the choice of the current provider.
#include "platform/zpdevicecaps.h"

namespace {
// Null means no provider was chosen, so zpGetCapsProvider falls back to the OpenGL one.
zpCapsProvider* g_provider = nullptr;

// Indexed by zpFormat value. The static_assert makes a new enum entry fail to compile until it
// gets a name here.
const char* const kFormatNames[] = {
    "Unknown", "R8G8B8", "X8R8G8B8", "A8R8G8B8", "R5G6B5", "X1R5G5B5", "A1R5G5B5", "A4R4G4B4", "P8",
    "G16R16", "DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "R16F", "G16R16F", "A16B16G16R16F", "R32F", "G32R32F",
    "A32B32G32R32F", "A8", "D24S8", "D24X4S4", "D24X8", "D16", "Index16", "Index32"};
static_assert(sizeof(kFormatNames) / sizeof(kFormatNames[0]) == size_t(zpFormat::Count), "format names");
}  // namespace

// Values outside [0, Count) get "Unknown" instead of indexing past the table.
const char* zpFormatName(zpFormat fmt) {
  const int i = int(fmt);
  if (i < 0 || i >= int(zpFormat::Count)) return "Unknown";
  return kFormatNames[i];
}

// Compressed, index and unknown formats return 0. Texture pitch handles compressed formats
// separately, by 4x4 blocks.
int zpFormatBytesPerPixel(zpFormat fmt) {
  switch (fmt) {
    case zpFormat::R8G8B8: return 3;
    case zpFormat::X8R8G8B8:
    case zpFormat::A8R8G8B8:
    case zpFormat::G16R16:
    case zpFormat::G16R16F:
    case zpFormat::R32F:
    case zpFormat::D24S8:
    case zpFormat::D24X4S4:
    case zpFormat::D24X8: return 4;
    case zpFormat::R5G6B5:
    case zpFormat::X1R5G5B5:
    case zpFormat::A1R5G5B5:
    case zpFormat::A4R4G4B4:
    case zpFormat::R16F:
    case zpFormat::D16: return 2;
    case zpFormat::P8:
    case zpFormat::A8: return 1;
    case zpFormat::A16B16G16R16F:
    case zpFormat::G32R32F: return 8;
    case zpFormat::A32B32G32R32F: return 16;
    default: return 0;
  }
}

// Relies on DXT1 through DXT5 being consecutive in the enum, as in kFormatNames.
bool zpFormatIsCompressed(zpFormat fmt) { return fmt >= zpFormat::DXT1 && fmt <= zpFormat::DXT5; }

// The range D24S8..D16 covers D24S8, D24X4S4, D24X8 and D16.
bool zpFormatIsDepth(zpFormat fmt) { return fmt >= zpFormat::D24S8 && fmt <= zpFormat::D16; }

int zpFormatStencilBits(zpFormat fmt) {
  if (fmt == zpFormat::D24S8) return 8;
  if (fmt == zpFormat::D24X4S4) return 4;
  return 0;
}

int zpFormatDepthBits(zpFormat fmt) {
  if (fmt == zpFormat::D24S8 || fmt == zpFormat::D24X4S4 || fmt == zpFormat::D24X8) return 24;
  if (fmt == zpFormat::D16) return 16;
  return 0;
}

//------------------------------------------------------------------------------
// zpTableCapsProvider

void zpTableCapsProvider::FillShaderModel3(std::initializer_list<zpFormat> depthStencils, bool pure) {
  // Fills the shader-model-3 caps with fixed numbers. Each given depth-stencil format becomes
  // allowed as a depth surface and matched with an X8R8G8B8 adapter and back buffer. Caps fields
  // not set here keep their earlier values.
  this->caps.vertexShaderVersion = zpVertexShaderVersion(3, 0);
  this->caps.pixelShaderVersion = zpPixelShaderVersion(3, 0);
  this->caps.hardwareTransformAndLight = true;
  this->caps.pureDevice = pure;
  this->caps.maxUserClipPlanes = 6;
  this->caps.maxActiveLights = 8;
  this->caps.numSimultaneousRTs = 4;
  this->caps.maxTextureWidth = this->caps.maxTextureHeight = 4096;
  for (zpFormat ds : depthStencils) {
    this->Allow(zpUsageDepthStencil, zpResourceType::Surface, ds);
    this->AllowMatch(zpFormat::X8R8G8B8, zpFormat::X8R8G8B8, ds);
  }
}

// Entries are only appended, and lookups are linear, so a duplicate does no harm.
void zpTableCapsProvider::Allow(unsigned usage, zpResourceType type, zpFormat format) {
  this->formats.push_back({usage, type, format});
}

void zpTableCapsProvider::AllowMatch(zpFormat adapterFormat, zpFormat backBufferFormat, zpFormat depthStencilFormat) {
  this->matches.push_back({adapterFormat, backBufferFormat, depthStencilFormat});
}

// capsFail makes the query fail without touching out.
bool zpTableCapsProvider::GetDeviceCaps(zpCaps& out) {
  if (this->capsFail) return false;
  out = this->caps;
  return true;
}

// The adapter format is ignored. The usage bits must equal an entry exactly, so a combined usage
// has to be allowed as that combination.
bool zpTableCapsProvider::CheckDeviceFormat(zpFormat, unsigned usage, zpResourceType type, zpFormat format) {
  for (const FormatEntry& e : this->formats) {
    if (e.usage == usage && e.type == type && e.format == format) return true;
  }
  return false;
}

bool zpTableCapsProvider::CheckDepthStencilMatch(zpFormat adapterFormat, zpFormat backBufferFormat,
                                                 zpFormat depthStencilFormat) {
  for (const MatchEntry& e : this->matches) {
    if (e.adapter == adapterFormat && e.backBuffer == backBufferFormat && e.depthStencil == depthStencilFormat) {
      return true;
    }
  }
  return false;
}

// displayFail and adapterFail work the same way as capsFail: failure leaves the output untouched.
bool zpTableCapsProvider::GetAdapterDisplayFormat(zpFormat& format) {
  if (this->displayFail) return false;
  format = this->displayFormat;
  return true;
}

bool zpTableCapsProvider::GetAdapterIdentifier(zpAdapterInfo& info) {
  if (this->adapterFail) return false;
  info = this->adapter;
  return true;
}

//------------------------------------------------------------------------------
// The current provider

void zpSetCapsProvider(zpCapsProvider* provider) { g_provider = provider; }

// Passing nullptr to zpSetCapsProvider brings back the OpenGL provider.
zpCapsProvider* zpGetCapsProvider() { return g_provider ? g_provider : zpGetGLCapsProvider(); }
