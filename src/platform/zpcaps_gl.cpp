// The OpenGL caps provider: one probe per process through a hidden window,
// answers from what the probe found. The probe's context is parked for the
// device to take over (zpGLContext::Park).
//
// What it reports: vertex and pixel shader 3.0 for OpenGL 3.3 (GLSL 330
// gives at least what shader model 3 gives), hardware transform and pure
// device, SDL's gamma ramps, clip planes from GL_MAX_CLIP_DISTANCES (at most
// 6), 8 lights (kept for the fixed-function bookkeeping of the server),
// render targets from GL_MAX_DRAW_BUFFERS (at most 4). A format passes as a
// render target when a framebuffer with a texture of it is complete, as a
// texture when the driver takes it, as a depth-stencil surface when it has a
// GL depth form (D24X4S4 has none).
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "kernel/ztypes.h"
#include "platform/zpdevicegl.h"

namespace {

// Results of the one probe, with the format tables indexed by zpFormat value. done is set before
// probing starts, so a failed probe is never repeated and ok stays false for good.
struct Probe {
  bool done = false;
  bool ok = false;
  zpCaps caps;
  zpAdapterInfo adapter;
  zpFormat displayFormat = zpFormat::X8R8G8B8;
  bool displayOk = false;
  bool texture[int(zpFormat::Count)] = {};
  bool cube[int(zpFormat::Count)] = {};
  bool renderTarget[int(zpFormat::Count)] = {};
  bool depthSurface[int(zpFormat::Count)] = {};
  bool depthTexture[int(zpFormat::Count)] = {};
};

// A case-insensitive substring match on the GL vendor string, giving the matching PCI vendor ID.
// "ati " needs the trailing space to match. Null or unknown vendors give 0.
uint32_t VendorIdOf(const char* vendor) {
  if (!vendor) return 0;
  std::string v(vendor);
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (v.find("intel") != std::string::npos) return 0x8086;
  if (v.find("nvidia") != std::string::npos) return 0x10DE;
  if (v.find("amd") != std::string::npos || v.find("ati ") != std::string::npos) return 0x1002;
  return 0;
}

// Whether a texture of `fmt` can be made (and, for render targets, rendered into).
bool TryTexture(zpFormat fmt, GLenum target, bool render) {
  // A zero internal format means the format has no GL form, so nothing can be made.
  zpGLFormat gf = zpGLFormatOf(fmt);
  if (gf.internalFormat == 0) return false;
  // Compressed formats need the S3TC extension and are never offered as render targets.
  if (gf.compressed && !epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc")) return false;
  if (gf.compressed && render) return false;
  // Pending errors are drained so that the check after the upload sees only this upload's error.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(target, tex);
  // A 4x4 image is one block for compressed formats: 8 bytes for DXT1 and 16 for the other DXT
  // formats.
  const int size = 4;
  // A cube map passes only if all six faces can be specified.
  if (target == GL_TEXTURE_CUBE_MAP) {
    for (int f = 0; f < 6; f++) {
      if (gf.compressed) {
        glCompressedTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, gf.internalFormat, size, size, 0,
                               fmt == zpFormat::DXT1 ? 8 : 16, nullptr);
      } else {
        glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, GLint(gf.internalFormat), size, size, 0,
                     gf.format, gf.type, nullptr);
      }
    }
  } else if (gf.compressed) {
    glCompressedTexImage2D(target, 0, gf.internalFormat, size, size, 0, fmt == zpFormat::DXT1 ? 8 : 16, nullptr);
  } else {
    glTexImage2D(target, 0, GLint(gf.internalFormat), size, size, 0, gf.format, gf.type, nullptr);
  }
  bool ok = glGetError() == GL_NO_ERROR;
  // Completeness is the render-target test. Depth formats attach to the depth or depth-stencil
  // point, and draw and read buffers are turned off because there is no colour attachment.
  if (ok && render) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    GLenum attach = gf.depth ? (gf.stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT) : GL_COLOR_ATTACHMENT0;
    glFramebufferTexture2D(GL_FRAMEBUFFER, attach, GL_TEXTURE_2D, tex, 0);
    if (gf.depth) {
      glDrawBuffer(GL_NONE);
      glReadBuffer(GL_NONE);
    }
    ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
  }
  // The test texture is deleted and errors are drained again, so later GL calls start with a clear
  // error state.
  glBindTexture(target, 0);
  glDeleteTextures(1, &tex);
  while (glGetError() != GL_NO_ERROR) {
  }
  return ok;
}

// The current SDL context is saved before the probe makes its own and is restored afterwards. When
// no context can be made, the probe returns with ok false, and every provider query then fails.
void RunProbe(Probe& p) {
  p.done = true;
  zpGLContext ctx;
  std::string err;
  SDL_GLContext previous = nullptr;
  SDL_Window* previousWindow = nullptr;
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    previous = SDL_GL_GetCurrentContext();
    previousWindow = SDL_GL_GetCurrentWindow();
  }
  if (!ctx.Create(nullptr, &err)) {
    z_printf("zpDevice: no OpenGL for the caps probe: %s\n", err.c_str());
    return;
  }
  p.ok = true;

  GLint v = 0;
  // glVersion 33 or more gives shader model 3. Anything lower, for example 32, gives 2.
  const uint32_t sm = ctx.glVersion >= 33 ? 3u : 2u;
  p.caps.vertexShaderVersion = zpVertexShaderVersion(sm, 0);
  p.caps.pixelShaderVersion = zpPixelShaderVersion(sm, 0);
  p.caps.hardwareTransformAndLight = true;
  p.caps.pureDevice = true;
  p.caps.fullscreenGamma = true;
  // v is preset before each query where a fallback matters: 1 draw buffer, 16 attributes, 0 for
  // texture size and uniforms. Results are capped at the device layer's own limits.
  glGetIntegerv(GL_MAX_CLIP_DISTANCES, &v);
  p.caps.maxUserClipPlanes = std::min<int>(v, zpMaxClipPlanes);
  p.caps.maxActiveLights = 8;
  v = 1;
  glGetIntegerv(GL_MAX_DRAW_BUFFERS, &v);
  p.caps.numSimultaneousRTs = std::clamp<int>(v, 1, zpMaxRenderTargets);
  v = 16;
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &v);
  p.caps.maxStreams = std::min<int>(v, zpMaxStreams);
  v = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
  p.caps.maxTextureWidth = p.caps.maxTextureHeight = v;
  v = 0;
  glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &v);
  // Uniform components are counted in floats, and the caps count four-float constants, so 1024
  // components give 256.
  p.caps.maxVertexShaderConst = v / 4;
  p.caps.maxVertexIndex = 0xFFFFFF;

  const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  p.adapter.vendorId = VendorIdOf(vendor);
  p.adapter.deviceId = 0;
  p.adapter.description = renderer ? renderer : "";
  p.adapter.driver = version ? version : "";

  // Index 0 (Unknown) is skipped. Depth formats get a surface flag from having a GL form and a
  // texture flag from a trial texture. Index formats get no flags. Other formats are render
  // targets only if a plain texture of them could be made first.
  for (int i = 1; i < int(zpFormat::Count); i++) {
    const zpFormat f = zpFormat(i);
    if (zpFormatIsDepth(f)) {
      const zpGLFormat gf = zpGLFormatOf(f);
      p.depthSurface[i] = gf.internalFormat != 0;
      p.depthTexture[i] = TryTexture(f, GL_TEXTURE_2D, false);
    } else if (f != zpFormat::Index16 && f != zpFormat::Index32) {
      p.texture[i] = TryTexture(f, GL_TEXTURE_2D, false);
      p.cube[i] = TryTexture(f, GL_TEXTURE_CUBE_MAP, false);
      p.renderTarget[i] = p.texture[i] && TryTexture(f, GL_TEXTURE_2D, true);
    }
  }

  // The desktop pixel format is mapped to the nearest zpFormat. Any format not listed counts as
  // X8R8G8B8.
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    p.displayOk = true;
    switch (mode.format) {
      case SDL_PIXELFORMAT_RGB565: p.displayFormat = zpFormat::R5G6B5; break;
      case SDL_PIXELFORMAT_RGB555: p.displayFormat = zpFormat::X1R5G5B5; break;
      case SDL_PIXELFORMAT_RGB24:
      case SDL_PIXELFORMAT_BGR24: p.displayFormat = zpFormat::R8G8B8; break;
      default: p.displayFormat = zpFormat::X8R8G8B8; break;
    }
  } else {
    // The offscreen driver knows no desktop; it renders 32-bit.
    p.displayOk = true;
    p.displayFormat = zpFormat::X8R8G8B8;
  }
  // The device opened next takes this context over rather than making one of its own.
  ctx.Park();
  // Restores the context that was current before the probe, if there was one.
  if (previous && previousWindow) SDL_GL_MakeCurrent(previousWindow, previous);
}

// The probe runs lazily on the first query. Every answer after that comes from the stored Probe.
class GLCapsProvider : public zpCapsProvider {
 public:
  bool GetDeviceCaps(zpCaps& caps) override {
    Probe& p = this->Get();
    if (!p.ok) return false;
    caps = p.caps;
    return true;
  }

  // Unknown usage bits fail. Dynamic and WriteOnly pass without a check of their own. A
  // depth-stencil usage combined with a render-target usage fails. A texture query also accepts
  // formats that only work as depth textures.
  bool CheckDeviceFormat(zpFormat, unsigned usage, zpResourceType type, zpFormat format) override {
    Probe& p = this->Get();
    const int i = int(format);
    if (!p.ok || i <= 0 || i >= int(zpFormat::Count)) return false;
    const unsigned known = zpUsageRenderTarget | zpUsageDepthStencil | zpUsageDynamic | zpUsageWriteOnly;
    if (usage & ~known) return false;
    if (usage & zpUsageDepthStencil) {
      if (usage & zpUsageRenderTarget) return false;
      return type == zpResourceType::Surface ? p.depthSurface[i] : (type == zpResourceType::Texture && p.depthTexture[i]);
    }
    if (usage & zpUsageRenderTarget) {
      if (type == zpResourceType::CubeTexture) return p.renderTarget[i] && p.cube[i];
      return p.renderTarget[i];
    }
    if (type == zpResourceType::CubeTexture) return p.cube[i];
    if (type == zpResourceType::Texture) return p.texture[i] || p.depthTexture[i];
    return p.texture[i];
  }

  // The adapter format is ignored. A pair matches when the back-buffer format can be rendered to
  // and the depth format has a depth surface form.
  bool CheckDepthStencilMatch(zpFormat, zpFormat backBufferFormat, zpFormat depthStencilFormat) override {
    Probe& p = this->Get();
    const int b = int(backBufferFormat);
    const int d = int(depthStencilFormat);
    if (!p.ok || b <= 0 || d <= 0 || b >= int(zpFormat::Count) || d >= int(zpFormat::Count)) return false;
    return p.renderTarget[b] && p.depthSurface[d];
  }

  bool GetAdapterDisplayFormat(zpFormat& format) override {
    Probe& p = this->Get();
    if (!p.ok || !p.displayOk) return false;
    format = p.displayFormat;
    return true;
  }

  bool GetAdapterIdentifier(zpAdapterInfo& info) override {
    Probe& p = this->Get();
    if (!p.ok) return false;
    info = p.adapter;
    return true;
  }

 private:
  Probe& Get() {
    if (!this->probe.done) RunProbe(this->probe);
    return this->probe;
  }
  Probe probe;
};

}  // namespace

// A function-local static, so there is one provider and one probe per process, made on the first
// call.
zpCapsProvider* zpGetGLCapsProvider() {
  static GLCapsProvider provider;
  return &provider;
}
