// The OpenGL 3.3 core backend of the device layer (through libepoxy).
//
// Implemented: back buffer as a framebuffer object (colour renderbuffer plus
// depth-stencil renderbuffer) blitted upside down into the window on Present;
// clip control with an upper-left origin and z from 0 to 1, so that row 0 of
// every surface is its top; clear, viewport, scissor, every render state of
// zpRS that OpenGL core has (alpha test, dithering, lighting and ambient are
// only kept: shaders do the alpha test); user clip planes through
// gl_ClipDistance; vertex and index buffers with CPU copies; declarations over
// 16 streams with fixed attribute locations; 2D and cube textures (DXT through
// S3TC); render targets (textures) with depth-stencil surfaces; sampler
// objects per stage; GLSL 330 programs; draws; read-back; gamma through SDL.
//
// Instancing: zpStreamIndexedData | n on stream 0 makes every draw n
// instances; streams marked zpStreamInstanceData advance once per instance
// (attribute divisor 1).
//
// Not implemented: multisampling, volume textures, P8.
//
// State reaches GL only when it changes: one vertex-array object per
// declaration, stream set and index buffer (kept with the declaration), the
// program and the framebuffer bound at the draw when they differ from what
// GL holds, uniforms sent when their values changed. zpUsageWriteOnly
// buffers keep no CPU copy; their storage is made from their first bytes.
//
// Uniforms the device fills itself when a program declares them:
//   vec4 zpClipPlanes[6]  the user clip planes (the shader writes gl_ClipDistance)
//   vec4 zpAlphaTest      (enabled 0/1, reference 0..1, zpCmp function, 0)
// Attribute names bound before linking (a layout qualifier works as well):
//   zpPosition 0, zpNormal 1, zpColor0 2, zpColor1 3, zpTexCoord0..7 4..11,
//   zpTangent 12, zpBinormal 13, zpBlendWeight 14, zpBlendIndices 15.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "kernel/ztypes.h"
#include "platform/zppresentarea.h"
#include "platform/zpdevicegl.h"
#include "zpglcount.h"
#include "zpwindow_x11.h"

namespace {

void ARGBToFloats(uint32_t argb, float out[4]) {
  out[0] = float((argb >> 16) & 0xff) / 255.0f;
  out[1] = float((argb >> 8) & 0xff) / 255.0f;
  out[2] = float(argb & 0xff) / 255.0f;
  out[3] = float((argb >> 24) & 0xff) / 255.0f;
}

GLenum CmpOf(uint32_t v) {
  switch (zpCmp(v)) {
    case zpCmp::Never: return GL_NEVER;
    case zpCmp::Less: return GL_LESS;
    case zpCmp::Equal: return GL_EQUAL;
    case zpCmp::LessEqual: return GL_LEQUAL;
    case zpCmp::Greater: return GL_GREATER;
    case zpCmp::NotEqual: return GL_NOTEQUAL;
    case zpCmp::GreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum BlendOf(uint32_t v) {
  switch (zpBlend(v)) {
    case zpBlend::Zero: return GL_ZERO;
    case zpBlend::One: return GL_ONE;
    case zpBlend::SrcColor: return GL_SRC_COLOR;
    case zpBlend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case zpBlend::SrcAlpha: return GL_SRC_ALPHA;
    case zpBlend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case zpBlend::DestAlpha: return GL_DST_ALPHA;
    case zpBlend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case zpBlend::DestColor: return GL_DST_COLOR;
    case zpBlend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case zpBlend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    case zpBlend::BlendFactor: return GL_CONSTANT_COLOR;
    case zpBlend::InvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

GLenum BlendOpOf(uint32_t v) {
  switch (zpBlendOp(v)) {
    case zpBlendOp::Subtract: return GL_FUNC_SUBTRACT;
    case zpBlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case zpBlendOp::Min: return GL_MIN;
    case zpBlendOp::Max: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum StencilOpOf(uint32_t v) {
  switch (zpStencilOp(v)) {
    case zpStencilOp::Zero: return GL_ZERO;
    case zpStencilOp::Replace: return GL_REPLACE;
    case zpStencilOp::IncrSat: return GL_INCR;
    case zpStencilOp::DecrSat: return GL_DECR;
    case zpStencilOp::Invert: return GL_INVERT;
    case zpStencilOp::Incr: return GL_INCR_WRAP;
    case zpStencilOp::Decr: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

GLenum AddressOf(uint32_t v) {
  switch (zpAddress(v)) {
    case zpAddress::Mirror: return GL_MIRRORED_REPEAT;
    case zpAddress::Clamp: return GL_CLAMP_TO_EDGE;
    case zpAddress::Border: return GL_CLAMP_TO_BORDER;
    case zpAddress::MirrorOnce:
      return (epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge"))
                 ? GL_MIRROR_CLAMP_TO_EDGE
                 : GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
  }
}

GLenum ModeOf(zpPrimitive p) {
  switch (p) {
    case zpPrimitive::PointList: return GL_POINTS;
    case zpPrimitive::LineList: return GL_LINES;
    case zpPrimitive::LineStrip: return GL_LINE_STRIP;
    case zpPrimitive::TriangleList: return GL_TRIANGLES;
    case zpPrimitive::TriangleStrip: return GL_TRIANGLE_STRIP;
    case zpPrimitive::TriangleFan: return GL_TRIANGLE_FAN;
  }
  return GL_TRIANGLES;
}

// The GL object behind a surface, whatever kind of surface it is.
struct GLSurfaceInfo {
  virtual ~GLSurfaceInfo() {}
  GLuint name = 0;           // renderbuffer or texture
  bool renderbuffer = true;
  GLenum texTarget = 0;      // GL_TEXTURE_2D or a cube face
};

class GLDevice;

class GLSurface : public zpSurface, public GLSurfaceInfo {
 public:
  GLSurface(int w, int h, zpFormat fmt, zpTexture* tex, int lvl, int fc) : zpSurface(w, h, fmt, tex, lvl, fc) {}
  void Resize(int w, int h, zpFormat fmt) {
    this->width = w;
    this->height = h;
    this->format = fmt;
  }
};

GLSurfaceInfo* InfoOf(zpSurface* s) { return s ? dynamic_cast<GLSurfaceInfo*>(s) : nullptr; }

struct VaoEntry;
class GLDeclaration;

// The GL side shared by vertex and index buffers: one buffer object whose
// storage is made from the buffer's first bytes (its first Unlock, or zeroes
// when it is drawn before it was ever written).
class GLBufferImpl {
 public:
  GLuint name = 0;
  bool storage = false;
  std::vector<VaoEntry*> vaos;  // the vertex-array objects that name this buffer

 protected:
  static GLenum UsageHint(unsigned use) { return (use & zpUsageDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW; }
  GLBufferImpl() { glGenBuffers(1, &this->name); }
  // Sends a range of `bytes` (the whole buffer's CPU bytes), or all of them into fresh storage.
  void UploadGL(const uint8_t* bytes, unsigned total, unsigned use, unsigned offset, unsigned size, bool discard) {
    glBindBuffer(GL_COPY_WRITE_BUFFER, this->name);
    if (discard || !this->storage) {
      glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(total), bytes, UsageHint(use));
      this->storage = true;
    } else {
      glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size), bytes + offset);
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  }
  // Maps `size` bytes at `offset` for a lock with `flags`; the first lock makes the storage (zeroes
  // outside what a discarding locker writes). Reading is allowed except after a later discard.
  uint8_t* MapGL(unsigned total, unsigned use, unsigned offset, unsigned size, unsigned flags) {
    glBindBuffer(GL_COPY_WRITE_BUFFER, this->name);
    uint8_t* p = nullptr;
    if (!this->storage) {
      glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(total), nullptr, UsageHint(use));
      this->storage = true;
      p = static_cast<uint8_t*>(
          glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, GLsizeiptr(total), GL_MAP_READ_BIT | GL_MAP_WRITE_BIT));
      if (p) {
        if (flags & zpLockDiscard) {
          std::memset(p, 0, offset);
          std::memset(p + offset + size, 0, total - offset - size);
        } else {
          std::memset(p, 0, total);
        }
        p += offset;
      }
    } else {
      GLbitfield access = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT;
      if (flags & zpLockReadOnly) access = GL_MAP_READ_BIT;
      else if (flags & zpLockDiscard) access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
      p = static_cast<uint8_t*>(glMapBufferRange(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size), access));
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return p;
  }
  void UnmapGL() {
    glBindBuffer(GL_COPY_WRITE_BUFFER, this->name);
    glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  }
  // Makes the storage of a buffer that is drawn before its first write: its shadow, or zeroes.
  void EnsureStorageGL(const uint8_t* shadowBytes, unsigned total, unsigned use) {
    if (this->storage) return;
    if (shadowBytes) {
      this->UploadGL(shadowBytes, total, use, 0, total, true);
    } else {
      std::vector<uint8_t> zeros(total, 0);
      this->UploadGL(zeros.data(), total, use, 0, total, true);
    }
  }
  ~GLBufferImpl() { glDeleteBuffers(1, &this->name); }
};

// Drops the vertex-array objects in `list` (of a dying buffer or declaration).
void DropVaos(zpDevice* dev, std::vector<VaoEntry*>& list);

class GLVertexBuffer : public zpVertexBuffer, public GLBufferImpl {
 public:
  GLVertexBuffer(zpDevice* dev, unsigned bytes, unsigned use)
      : zpVertexBuffer(dev, bytes, use, (use & zpUsageWriteOnly) == 0) {}
  ~GLVertexBuffer() override { DropVaos(this->device, this->vaos); }
  void EnsureStorage() { this->EnsureStorageGL(this->GetData(), this->GetSize(), this->usage); }

 protected:
  void Upload(unsigned offset, unsigned size, bool discard) override {
    this->UploadGL(this->Bytes(), this->GetSize(), this->usage, offset, size, discard);
  }
  uint8_t* LockDevice(unsigned offset, unsigned size, unsigned flags) override {
    return this->MapGL(this->GetSize(), this->usage, offset, size, flags);
  }
  void UnlockDevice() override { this->UnmapGL(); }
};

class GLIndexBuffer : public zpIndexBuffer, public GLBufferImpl {
 public:
  GLIndexBuffer(zpDevice* dev, unsigned bytes, unsigned use, zpFormat fmt)
      : zpIndexBuffer(dev, bytes, use, fmt, (use & zpUsageWriteOnly) == 0) {}
  ~GLIndexBuffer() override { DropVaos(this->device, this->vaos); }
  void EnsureStorage() { this->EnsureStorageGL(this->GetData(), this->GetSize(), this->usage); }

 protected:
  void Upload(unsigned offset, unsigned size, bool discard) override {
    this->UploadGL(this->Bytes(), this->GetSize(), this->usage, offset, size, discard);
  }
  uint8_t* LockDevice(unsigned offset, unsigned size, unsigned flags) override {
    return this->MapGL(this->GetSize(), this->usage, offset, size, flags);
  }
  void UnlockDevice() override { this->UnmapGL(); }
};

// One vertex-array object: the attribute layout of a declaration over a set
// of stream bindings, and an index buffer.
struct VaoEntry {
  GLDeclaration* decl = nullptr;
  GLIndexBuffer* ib = nullptr;
  GLVertexBuffer* vb[zpMaxStreams] = {};
  unsigned offset[zpMaxStreams] = {};
  unsigned stride[zpMaxStreams] = {};
  unsigned divisor[zpMaxStreams] = {};
  GLuint vao = 0;
};

class GLDeclaration : public zpVertexDeclaration {
 public:
  GLDeclaration(zpDevice* dev, const zpVertexElement* e, int n) : zpVertexDeclaration(dev, e, n) {
    for (int i = 0; i < n; i++) this->streamMask |= 1u << e[i].stream;
  }
  ~GLDeclaration() override { DropVaos(this->device, this->vaos); }
  // The streams the elements read, as bits.
  unsigned streamMask = 0;
  // The vertex-array objects made for this declaration, most recently made last.
  std::vector<VaoEntry*> vaos;
};

// Whether the context clears textures itself (OpenGL 4.4 or ARB_clear_texture).
bool CanClearTextures() {
  static const bool can = epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_clear_texture");
  return can;
}

class GLTexture : public zpTexture {
 public:
  GLTexture(zpDevice* dev, zpTextureType t, int w, int h, int levels, zpFormat fmt, unsigned use)
      : zpTexture(dev, t, w, h, levels, fmt, use) {
    this->gl = zpGLFormatOf(fmt);
    this->target = (t == zpTextureType::Cube) ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glGenTextures(1, &this->name);
    glActiveTexture(GL_TEXTURE0 + zpMaxTextureStages);  // a unit no stage uses
    glBindTexture(this->target, this->name);
    this->SetObjectParams();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int faces = (t == zpTextureType::Cube) ? 6 : 1;
    // Every level reads as zeroes until written: cleared by the driver where it can, else sent.
    if (!this->gl.compressed && CanClearTextures()) {
      for (int f = 0; f < faces; f++) {
        for (int l = 0; l < levels; l++) {
          glTexImage2D(this->FaceTarget(f), l, GLint(this->gl.internalFormat), this->GetLevelWidth(l),
                       this->GetLevelHeight(l), 0, this->gl.format, this->gl.type, nullptr);
        }
      }
      for (int l = 0; l < levels; l++) glClearTexImage(this->name, l, this->gl.format, this->gl.type, nullptr);
      glBindTexture(this->target, 0);
      glActiveTexture(GL_TEXTURE0);
      this->MakeSurfaces();
      return;
    }
    std::vector<uint8_t> zeros;
    for (int f = 0; f < faces; f++) {
      const GLenum tt = this->FaceTarget(f);
      for (int l = 0; l < levels; l++) {
        zeros.assign(size_t(this->GetLevelSize(l)), 0);
        if (this->gl.compressed) {
          glCompressedTexImage2D(tt, l, this->gl.internalFormat, this->GetLevelWidth(l), this->GetLevelHeight(l), 0,
                                 GLsizei(zeros.size()), zeros.data());
        } else {
          glTexImage2D(tt, l, GLint(this->gl.internalFormat), this->GetLevelWidth(l), this->GetLevelHeight(l), 0,
                       this->gl.format, this->gl.type, zeros.data());
        }
      }
    }
    glBindTexture(this->target, 0);
    glActiveTexture(GL_TEXTURE0);
    this->MakeSurfaces();
  }
  ~GLTexture() override {
    // Unbind while this is still a GLTexture: the base destructor would
    // unbind through SetTexture after the GL part is gone.
    this->device->ForgetTexture(this);
    glDeleteTextures(1, &this->name);
  }

  GLenum FaceTarget(int face) const {
    return this->target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D;
  }

  // The parameters that belong to the texture object (the sampler object carries the rest).
  void SetObjectParams() {
    glTexParameteri(this->target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(this->target, GL_TEXTURE_MAX_LEVEL, this->numLevels - 1);
    if (this->gl.alphaOnly) {
      const GLint swz[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
      glTexParameteriv(this->target, GL_TEXTURE_SWIZZLE_RGBA, swz);
    }
  }

  // A dynamic 2D texture of one level, not rendered into: an upload replaces
  // all it holds, so it may go to fresh storage, as a discarding lock does.
  bool RenewsOnUpload() const {
    return (this->usage & zpUsageDynamic) && !(this->usage & zpUsageRenderTarget) && this->numLevels == 1 &&
           this->target == GL_TEXTURE_2D;
  }

  // Puts `src` into a new texture object that takes this one's place on the
  // device's stages. Draws still queued keep reading the old storage, which
  // the driver frees once they are done; writing into the old one would
  // first wait for them (a software rasterizer finishing the last frame).
  void UploadRenewed(const uint8_t* src) {
    GLuint fresh = 0;
    glGenTextures(1, &fresh);
    glActiveTexture(GL_TEXTURE0 + zpMaxTextureStages);
    glBindTexture(GL_TEXTURE_2D, fresh);
    this->SetObjectParams();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (this->gl.compressed) {
      glCompressedTexImage2D(GL_TEXTURE_2D, 0, this->gl.internalFormat, this->width, this->height, 0,
                             this->GetLevelSize(0), src);
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GLint(this->gl.internalFormat), this->width, this->height, 0, this->gl.format,
                   this->gl.type, src);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    for (int stage = 0; stage < zpMaxTextureStages; stage++) {
      if (this->device->GetTexture(stage) != this) continue;
      glActiveTexture(GLenum(GL_TEXTURE0 + stage));
      glBindTexture(GL_TEXTURE_2D, fresh);
    }
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(1, &this->name);
    this->name = fresh;
    for (zpSurface* s : this->surfaces) {
      if (auto* info = InfoOf(s)) info->name = fresh;
    }
  }

  void GenerateMipMaps() override {
    // Made on the CPU where the format allows: a software rasterizer first compiles a program for
    // its own blit, which costs more than the whole chain here.
    if (this->DownsampleLevels()) {
      const int faces = (this->type == zpTextureType::Cube) ? 6 : 1;
      for (int f = 0; f < faces; f++) {
        for (int l = 1; l < this->numLevels; l++) this->Upload(l, f, this->cpuLevels[size_t(this->Slot(l, f))].data());
      }
      return;
    }
    glActiveTexture(GL_TEXTURE0 + zpMaxTextureStages);
    glBindTexture(this->target, this->name);
    glGenerateMipmap(this->target);
    glBindTexture(this->target, 0);
    glActiveTexture(GL_TEXTURE0);
    const int faces = (this->type == zpTextureType::Cube) ? 6 : 1;
    for (int f = 0; f < faces; f++) {
      for (int l = 1; l < this->numLevels; l++) this->stale[size_t(this->Slot(l, f))] = 1;
    }
  }

  GLuint name = 0;
  GLenum target = GL_TEXTURE_2D;
  zpGLFormat gl;

 protected:
  zpSurface* NewSurface(int level, int face) override {
    GLSurface* s = new GLSurface(this->GetLevelWidth(level), this->GetLevelHeight(level), this->format, this, level,
                                 face);
    s->name = this->name;
    s->renderbuffer = false;
    s->texTarget = this->FaceTarget(face);
    return s;
  }

  void Download(int level, int face, uint8_t* dst) override {
    glActiveTexture(GL_TEXTURE0 + zpMaxTextureStages);
    glBindTexture(this->target, this->name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (this->gl.compressed) {
      glGetCompressedTexImage(this->FaceTarget(face), level, dst);
    } else {
      glGetTexImage(this->FaceTarget(face), level, this->gl.format, this->gl.type, dst);
    }
    glBindTexture(this->target, 0);
    glActiveTexture(GL_TEXTURE0);
  }

  void Upload(int level, int face, const uint8_t* src) override {
    if (this->RenewsOnUpload()) {
      this->UploadRenewed(src);
      return;
    }
    glActiveTexture(GL_TEXTURE0 + zpMaxTextureStages);
    glBindTexture(this->target, this->name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (this->gl.compressed) {
      glCompressedTexSubImage2D(this->FaceTarget(face), level, 0, 0, this->GetLevelWidth(level),
                                this->GetLevelHeight(level), this->gl.internalFormat, this->GetLevelSize(level), src);
    } else {
      glTexSubImage2D(this->FaceTarget(face), level, 0, 0, this->GetLevelWidth(level), this->GetLevelHeight(level),
                      this->gl.format, this->gl.type, src);
    }
    glBindTexture(this->target, 0);
    glActiveTexture(GL_TEXTURE0);
  }
};

class GLDepthStencil : public zpDepthStencil, public GLSurfaceInfo {
 public:
  GLDepthStencil(zpDevice* dev, int w, int h, zpFormat fmt, GLenum internal) : zpDepthStencil(dev, w, h, fmt) {
    glGenRenderbuffers(1, &this->name);
    glBindRenderbuffer(GL_RENDERBUFFER, this->name);
    glRenderbufferStorage(GL_RENDERBUFFER, internal, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  }
  ~GLDepthStencil() override { glDeleteRenderbuffers(1, &this->name); }
};

// A GL_SAMPLES_PASSED query.
class GLQuery : public zpQuery {
 public:
  explicit GLQuery(zpDevice* dev) : zpQuery(dev) { glGenQueries(1, &this->name); }
  ~GLQuery() override {
    if (this->counting) glEndQuery(GL_SAMPLES_PASSED);
    glDeleteQueries(1, &this->name);
  }
  bool Begin() override {
    if (this->counting) return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    glBeginQuery(GL_SAMPLES_PASSED, this->name);
    if (glGetError() != GL_NO_ERROR) return false;
    this->counting = true;
    this->issued = false;
    return true;
  }
  bool End() override {
    if (!this->counting) return false;
    glEndQuery(GL_SAMPLES_PASSED);
    this->counting = false;
    this->issued = true;
    return true;
  }
  int GetData(uint32_t& samples, bool flush) override {
    if (!this->issued) return -1;
    GLuint available = 0;
    glGetQueryObjectuiv(this->name, GL_QUERY_RESULT_AVAILABLE, &available);
    if (!available) {
      if (flush) glFlush();
      return 0;
    }
    GLuint count = 0;
    glGetQueryObjectuiv(this->name, GL_QUERY_RESULT, &count);
    samples = count;
    return 1;
  }

 private:
  GLuint name = 0;
  bool counting = false;
  bool issued = false;
};

class GLProgram : public zpProgram {
 public:
  explicit GLProgram(zpDevice* dev) : zpProgram(dev) {}
  ~GLProgram() override {
    ProgramDeleted(this->device, this->name);
    if (this->name) glDeleteProgram(this->name);
  }
  // Tells the device that program `name` goes away (it may be the one GL has current).
  static void ProgramDeleted(zpDevice* dev, GLuint name);
  void ReadInterface() {
    GLProgram* prog = this;
    GLint count = 0, maxLen = 0;
    glGetProgramiv(prog->name, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(prog->name, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLen);
    std::vector<char> buf(size_t(std::max(maxLen, 1)) + 1);
    int samplerUnit = 0;
    for (GLint i = 0; i < count; i++) {
      GLint size = 0;
      GLenum type = 0;
      GLsizei len = 0;
      glGetActiveUniform(prog->name, GLuint(i), GLsizei(buf.size()), &len, &size, &type, buf.data());
      std::string n(buf.data(), size_t(len));
      const GLint loc = glGetUniformLocation(prog->name, n.c_str());
      if (loc < 0) continue;  // in a uniform block
      if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
      zpProgram::Uniform u;
      u.name = n;
      u.arraySize = size;
      u.location = loc;
      u.offset = 0;
      u.words = 0;
      switch (type) {
        case GL_FLOAT: u.type = zpProgram::Float; break;
        case GL_FLOAT_VEC2: u.type = zpProgram::Vec2; break;
        case GL_FLOAT_VEC3: u.type = zpProgram::Vec3; break;
        case GL_FLOAT_VEC4: u.type = zpProgram::Vec4; break;
        case GL_FLOAT_MAT4: u.type = zpProgram::Mat4; break;
        case GL_INT: u.type = zpProgram::Int; break;
        case GL_BOOL: u.type = zpProgram::Bool; break;
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW: u.type = zpProgram::Sampler2D; break;
        case GL_SAMPLER_CUBE: u.type = zpProgram::SamplerCube; break;
        default: u.type = zpProgram::Other; break;
      }
      prog->uniforms.push_back(u);
    }
    prog->LayoutValues();
    for (size_t i = 0; i < prog->uniforms.size(); i++) {
      const zpProgram::Uniform& u = prog->uniforms[i];
      if (u.type == zpProgram::Sampler2D || u.type == zpProgram::SamplerCube) {
        // Samplers take the stages in the order the program lists them, until set otherwise.
        std::vector<int> units(size_t(u.arraySize));
        for (int& x : units) x = samplerUnit++;
        prog->SetInts(int(i), units.data(), int(units.size()));
      }
    }
    prog->clipPlanesIndex = prog->FindUniform("zpClipPlanes");
    prog->alphaTestIndex = prog->FindUniform("zpAlphaTest");
    GLint numAttr = 0, attrLen = 0;
    glGetProgramiv(prog->name, GL_ACTIVE_ATTRIBUTES, &numAttr);
    glGetProgramiv(prog->name, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &attrLen);
    buf.assign(size_t(std::max(attrLen, 1)) + 1, 0);
    for (GLint i = 0; i < numAttr; i++) {
      GLint size = 0;
      GLenum type = 0;
      GLsizei len = 0;
      glGetActiveAttrib(prog->name, GLuint(i), GLsizei(buf.size()), &len, &size, &type, buf.data());
      std::string n(buf.data(), size_t(len));
      prog->attributes.emplace_back(n, glGetAttribLocation(prog->name, n.c_str()));
    }
  }

  // Stages the device's clip planes and alpha test values for the program's own uniforms of them.
  void SetFixedState(const float* clip, const float* alphaTest) {
    if (this->clipPlanesIndex >= 0) this->SetFloats(this->clipPlanesIndex, clip, 4 * zpMaxClipPlanes);
    if (this->alphaTestIndex >= 0) this->SetFloats(this->alphaTestIndex, alphaTest, 4);
  }
  // Sends the uniforms changed since the last upload through `dev`'s entry points.
  void Upload(GLDevice& dev);

  GLuint name = 0;
  uint64_t fixedStateUploaded = 0;  // the device's fixedStateVersion at the last upload of them
  int clipPlanesIndex = -1;
  int alphaTestIndex = -1;
};

const char* const kAttribNames[16] = {"zpPosition",   "zpNormal",     "zpColor0",     "zpColor1",
                                      "zpTexCoord0",  "zpTexCoord1",  "zpTexCoord2",  "zpTexCoord3",
                                      "zpTexCoord4",  "zpTexCoord5",  "zpTexCoord6",  "zpTexCoord7",
                                      "zpTangent",    "zpBinormal",   "zpBlendWeight", "zpBlendIndices"};

GLuint Compile(GLenum kind, const char* src, std::string* log) {
  GLuint sh = glCreateShader(kind);
  glShaderSource(sh, 1, &src, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &len);
    std::string text(size_t(std::max(len, 1)), '\0');
    glGetShaderInfoLog(sh, len, nullptr, text.data());
    if (log) *log += (kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + std::string(text.c_str());
    glDeleteShader(sh);
    return 0;
  }
  return sh;
}

class GLDevice : public zpDevice {
 public:
  GLDevice(const zpPresentParams& p, const zpCaps& c) : zpDevice(p, c) {}

  ~GLDevice() override {
    this->ctx.MakeCurrent();
    if (this->fbo) glDeleteFramebuffers(1, &this->fbo);
    if (this->readFbo) glDeleteFramebuffers(1, &this->readFbo);
    if (this->presentFbo) glDeleteFramebuffers(1, &this->presentFbo);
    if (this->vao) glDeleteVertexArrays(1, &this->vao);
    for (GLuint v : this->vaoNames) glDeleteVertexArrays(1, &v);
    if (this->samplers[0]) glDeleteSamplers(zpMaxTextureStages, this->samplers);
    glDeleteRenderbuffers(1, &this->backColor.name);
    glDeleteRenderbuffers(1, &this->backDepth.name);
    this->ctx.Destroy();
  }

  bool Init(std::string* error) {
    std::string note;
    if (!this->ctx.Create(this->params.window, &note)) {
      if (error) *error = note;
      return false;
    }
    if (!note.empty()) z_printf("zpDevice: %s\n", note.c_str());
    this->presentable = this->ctx.window && this->ctx.window == this->params.window;
    if (this->presentable) SDL_GL_SetSwapInterval(this->params.verticalSync ? 1 : 0);
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // Clockwise on screen is clockwise in clip space under an upper-left origin: front faces are clockwise.
    glFrontFace(GL_CW);
    glGenVertexArrays(1, &this->vao);
    glBindVertexArray(this->vao);
    this->boundVao = this->vao;
    this->gl.uniform1fv = EntryPoint("glUniform1fv", epoxy_glUniform1fv);
    this->gl.uniform2fv = EntryPoint("glUniform2fv", epoxy_glUniform2fv);
    this->gl.uniform3fv = EntryPoint("glUniform3fv", epoxy_glUniform3fv);
    this->gl.uniform4fv = EntryPoint("glUniform4fv", epoxy_glUniform4fv);
    this->gl.uniformMatrix4fv = EntryPoint("glUniformMatrix4fv", epoxy_glUniformMatrix4fv);
    this->gl.uniform1iv = EntryPoint("glUniform1iv", epoxy_glUniform1iv);
    this->gl.drawElementsBaseVertex = EntryPoint("glDrawElementsBaseVertex", epoxy_glDrawElementsBaseVertex);
    this->gl.drawElements = EntryPoint("glDrawElements", epoxy_glDrawElements);
    this->gl.drawArrays = EntryPoint("glDrawArrays", epoxy_glDrawArrays);
    glGenFramebuffers(1, &this->fbo);
    glGenFramebuffers(1, &this->readFbo);
    glGenFramebuffers(1, &this->presentFbo);
    glGenRenderbuffers(1, &this->backColor.name);
    glGenRenderbuffers(1, &this->backDepth.name);
    glGenSamplers(zpMaxTextureStages, this->samplers);
    for (int s = 0; s < zpMaxTextureStages; s++) {
      glBindSampler(GLuint(s), this->samplers[s]);
      for (int i = 0; i < int(zpSS::Count); i++) this->ApplySampler(s, zpSS(i));
    }
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glEnable(GL_PROGRAM_POINT_SIZE);
    if (!this->ResetBackBuffer(this->params)) {
      if (error) *error = "the back buffer could not be made";
      return false;
    }
    for (int i = 0; i < int(zpRS::Count); i++) this->ApplyRenderState(zpRS(i));
    return true;
  }

  zpBackend GetBackend() const override { return zpBackend::GL; }

  std::string GetDescription() const override {
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string("OpenGL ") + (v ? v : "?") + " on " + (r ? r : "?");
  }

  // A window no display shows (SDL's offscreen driver) gets nothing: the blit
  // would be a full-screen pass per frame that nobody can see. The frame stays
  // in the back buffer for read-back either way.
  bool Present() override {
    if (!this->presentable || !this->ctx.shown) return true;
    // A window another program destroyed gets nothing either: every request on it would fail. One destroyed after
    // this look only makes the blit and the swap fail: the driver takes it for 0x0 (zpwindow_x11.h).
    if (zpX11Destroyed(this->ctx.window)) return true;
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(this->ctx.window, &dw, &dh);
    // The picture goes where the window handler reads the mouse (platform/zppresentarea.h).
    const zpPresentArea a = zpGetPresentArea(this->params.width, this->params.height, dw, dh);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, this->presentFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    // Row 0 of the back buffer is its top; the window's row 0 is its bottom.
    glBlitFramebuffer(0, 0, this->params.width, this->params.height, a.x, dh - a.y, a.x + a.w, dh - a.y - a.h,
                      GL_COLOR_BUFFER_BIT,
                      (a.w == this->params.width && a.h == this->params.height) ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(this->ctx.window);
    glBindFramebuffer(GL_FRAMEBUFFER, this->fbo);
    this->ApplyRenderState(zpRS::ScissorTestEnable);
    return true;
  }

  void Clear(unsigned flags, uint32_t argb, float z, uint32_t stencil) override {
    if (!this->BindTargets()) return;
    GLbitfield bits = 0;
    if ((flags & zpClearTarget) && this->renderTargets[0]) bits |= GL_COLOR_BUFFER_BIT;
    zpSurface* ds = this->depthStencil;
    if ((flags & zpClearZBuffer) && ds) bits |= GL_DEPTH_BUFFER_BIT;
    if ((flags & zpClearStencil) && ds && zpFormatStencilBits(ds->GetFormat()) > 0) bits |= GL_STENCIL_BUFFER_BIT;
    if (!bits) return;
    // The viewport, cut by the scissor rectangle when the scissor test is on.
    int x0 = this->viewport.x, y0 = this->viewport.y;
    int x1 = x0 + this->viewport.width, y1 = y0 + this->viewport.height;
    if (this->renderStates[int(zpRS::ScissorTestEnable)]) {
      x0 = std::max(x0, this->scissorRect.left);
      y0 = std::max(y0, this->scissorRect.top);
      x1 = std::min(x1, this->scissorRect.right);
      y1 = std::min(y1, this->scissorRect.bottom);
    }
    if (x1 <= x0 || y1 <= y0) return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xffffffffu);
    float c[4];
    ARGBToFloats(argb, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    glClearStencil(GLint(stencil));
    glClear(bits);
    this->ApplyRenderState(zpRS::ScissorTestEnable);
    this->ApplyRenderState(zpRS::ColorWriteEnable);
    this->ApplyRenderState(zpRS::ZWriteEnable);
    this->ApplyRenderState(zpRS::StencilWriteMask);
  }

  void SetViewport(const zpViewport& vp) override {
    zpDevice::SetViewport(vp);
    glViewport(vp.x, vp.y, vp.width, vp.height);
    glDepthRangef(vp.minZ, vp.maxZ);
  }

  void SetScissorRect(const zpRect& rect) override {
    zpDevice::SetScissorRect(rect);
    glScissor(rect.left, rect.top, std::max(0, rect.right - rect.left), std::max(0, rect.bottom - rect.top));
  }

  void SetRenderState(zpRS state, uint32_t value) override {
    if (int(state) < 0 || int(state) >= int(zpRS::Count)) return;
    if (this->renderStates[int(state)] == value) return;
    zpDevice::SetRenderState(state, value);
    this->ApplyRenderState(state);
  }

  void SetStreamSource(int stream, zpVertexBuffer* vb, unsigned offset, unsigned stride) override {
    if (stream < 0 || stream >= zpMaxStreams) return;
    const Stream& st = this->streams[stream];
    if (st.vb == vb && st.offset == (vb ? offset : 0) && st.stride == (vb ? stride : 0)) return;
    zpDevice::SetStreamSource(stream, vb, offset, stride);
    this->vertexStateDirty = true;
    this->drawReady = false;
  }

  void SetStreamSourceFreq(int stream, unsigned setting) override {
    if (stream < 0 || stream >= zpMaxStreams) return;
    zpDevice::SetStreamSourceFreq(stream, setting);
    unsigned mask = 0;
    for (int i = 0; i < zpMaxStreams; i++) {
      if (this->streams[i].freq & zpStreamInstanceData) mask |= 1u << i;
    }
    if (mask != this->instanceStreams) {
      this->instanceStreams = mask;
      this->vertexStateDirty = true;
      this->drawReady = false;
    }
    // The instances a draw makes: stream 0's count under zpStreamIndexedData, else 1 (a plain draw).
    const unsigned f = this->streams[0].freq;
    this->numInstances = (f & zpStreamIndexedData) ? std::max(1u, f & 0x3fffffffu) : 1u;
  }

  void SetIndices(zpIndexBuffer* ib) override {
    if (ib == this->indices) return;
    zpDevice::SetIndices(ib);
    this->indexSize = ib ? ib->GetIndexSize() : 2u;
    this->indexBytes = ib ? ib->GetSize() : 0u;
    this->vertexStateDirty = true;
    this->drawReady = false;
  }

  void SetVertexDeclaration(zpVertexDeclaration* decl) override {
    if (decl == this->declaration) return;
    zpDevice::SetVertexDeclaration(decl);
    this->vertexStateDirty = true;
  }

  zpVertexBuffer* CreateVertexBuffer(unsigned bytes, unsigned usage) override {
    if (bytes == 0) return nullptr;
    return new GLVertexBuffer(this, bytes, usage);
  }

  zpIndexBuffer* CreateIndexBuffer(unsigned bytes, unsigned usage, zpFormat format) override {
    if (bytes == 0 || (format != zpFormat::Index16 && format != zpFormat::Index32)) return nullptr;
    return new GLIndexBuffer(this, bytes, usage, format);
  }

  zpVertexDeclaration* CreateVertexDeclaration(const zpVertexElement* elements, int num) override {
    if (!elements || num <= 0) return nullptr;
    for (int i = 0; i < num; i++) {
      if (elements[i].stream >= zpMaxStreams || zpDeclTypeSize(elements[i].type) == 0) return nullptr;
    }
    return new GLDeclaration(this, elements, num);
  }

  zpTexture* CreateTexture(zpTextureType type, int width, int height, int levels, zpFormat format,
                           unsigned usage) override {
    const int maxSize = this->caps.maxTextureWidth > 0 ? this->caps.maxTextureWidth : 8192;
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) return nullptr;
    if (type == zpTextureType::Cube && width != height) return nullptr;
    const zpGLFormat gf = zpGLFormatOf(format);
    if (gf.internalFormat == 0 || gf.depth) return nullptr;
    if (gf.compressed && (usage & zpUsageRenderTarget)) return nullptr;
    int maxLevels = 1;
    while ((std::max(width, height) >> maxLevels) > 0) maxLevels++;
    if (levels <= 0 || levels > maxLevels) levels = maxLevels;
    return new GLTexture(this, type, width, height, levels, format, usage);
  }

  zpDepthStencil* CreateDepthStencilSurface(int width, int height, zpFormat format) override {
    const int maxSize = this->caps.maxTextureWidth > 0 ? this->caps.maxTextureWidth : 8192;
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) return nullptr;
    zpGLFormat gf = zpGLFormatOf(format);
    if (format == zpFormat::D24X4S4) gf = zpGLFormatOf(zpFormat::D24S8);
    if (!gf.depth) return nullptr;
    return new GLDepthStencil(this, width, height, format, gf.internalFormat);
  }

  zpSurface* GetBackBuffer() override { return &this->backColor; }

  zpSurface* GetDepthStencilSurface() override { return &this->backDepth; }

  bool SetRenderTarget(int index, zpSurface* surface) override {
    if (!zpDevice::SetRenderTarget(index, surface)) return false;
    this->targetsDirty = true;
    this->drawReady = false;
    return true;
  }

  void SetDepthStencil(zpSurface* surface) override {
    zpDevice::SetDepthStencil(surface);
    this->targetsDirty = true;
    this->drawReady = false;
  }

  void SetTexture(int stage, zpTexture* tex) override {
    if (stage < 0 || stage >= zpMaxTextureStages) return;
    zpTexture* old = this->textures[stage];
    zpDevice::SetTexture(stage, tex);
    glActiveTexture(GLenum(GL_TEXTURE0 + stage));
    if (old && (!tex || static_cast<GLTexture*>(old)->target != static_cast<GLTexture*>(tex)->target)) {
      glBindTexture(static_cast<GLTexture*>(old)->target, 0);
    }
    if (tex) glBindTexture(static_cast<GLTexture*>(tex)->target, static_cast<GLTexture*>(tex)->name);
    glActiveTexture(GL_TEXTURE0);
  }

  void SetSamplerState(int stage, zpSS state, uint32_t value) override {
    if (stage < 0 || stage >= zpMaxTextureStages || int(state) < 0 || int(state) >= int(zpSS::Count)) return;
    zpDevice::SetSamplerState(stage, state, value);
    this->ApplySampler(stage, state);
  }

  zpProgram* CreateProgram(const char* vs, const char* fs, std::string* log) override {
    if (log) log->clear();
    if (!vs || !fs) {
      if (log) *log = "missing shader source";
      return nullptr;
    }
    GLuint v = Compile(GL_VERTEX_SHADER, vs, log);
    GLuint f = v ? Compile(GL_FRAGMENT_SHADER, fs, log) : 0;
    if (!v || !f) {
      if (v) glDeleteShader(v);
      return nullptr;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    for (int i = 0; i < 16; i++) glBindAttribLocation(p, GLuint(i), kAttribNames[i]);
    glLinkProgram(p);
    glDetachShader(p, v);
    glDetachShader(p, f);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
      GLint len = 0;
      glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
      std::string text(size_t(std::max(len, 1)), '\0');
      glGetProgramInfoLog(p, len, nullptr, text.data());
      if (log) *log = "link: " + std::string(text.c_str());
      glDeleteProgram(p);
      return nullptr;
    }
    GLProgram* prog = new GLProgram(this);
    prog->name = p;
    prog->ReadInterface();
    return prog;
  }

  // The program goes to GL at the next draw that differs from what GL has.
  void SetProgram(zpProgram* prog) override { zpDevice::SetProgram(prog); }

  uint64_t GetNumApiCalls() const override { return zpgl::calls + this->hotCalls; }
  uint64_t GetNumUniformWords() const override { return this->uniformWords; }

  // A program goes away: GL must not keep a name that may be handed out again as current.
  void ProgramGone(GLuint name) {
    if (name != 0 && name == this->boundProgram) {
      glUseProgram(0);
      this->boundProgram = 0;
      this->drawReady = false;
    }
  }

  // Drops every vertex-array object of `list`, unlinking each from the other objects it names.
  void DropVaoList(std::vector<VaoEntry*>& list) {
    std::vector<VaoEntry*> doomed;
    doomed.swap(list);
    for (VaoEntry* e : doomed) {
      auto unlink = [e, &list](std::vector<VaoEntry*>& l) {
        if (&l == &list) return;
        l.erase(std::remove(l.begin(), l.end(), e), l.end());
      };
      unlink(e->decl->vaos);
      if (e->ib) unlink(e->ib->vaos);
      for (int i = 0; i < zpMaxStreams; i++) {
        if (e->vb[i]) unlink(e->vb[i]->vaos);
      }
      this->DeleteVao(e);
    }
  }

  void DrawPrimitive(zpPrimitive type, unsigned startVertex, unsigned primCount) override {
    if (!this->PrepareDraw()) return;
    const unsigned n = zpVertexCount(type, primCount);
    if (n == 0) return;
    const unsigned instances = this->numInstances;
    if (instances > 1 || this->instanceStreams) {
      glDrawArraysInstanced(ModeOf(type), GLint(startVertex), GLsizei(n), GLsizei(instances));
    } else {
      this->hotCalls++;
      this->gl.drawArrays(ModeOf(type), GLint(startVertex), GLsizei(n));
    }
  }

  void DrawIndexedPrimitive(zpPrimitive type, int baseVertex, unsigned, unsigned, unsigned startIndex,
                            unsigned primCount) override {
    if (!this->indices || !this->PrepareDraw()) return;
    const unsigned n = zpVertexCount(type, primCount);
    if (n == 0) return;
    const unsigned isz = this->indexSize;
    if ((size_t(startIndex) + n) * isz > this->indexBytes) return;
    const GLenum itype = isz == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const void* first = reinterpret_cast<const void*>(uintptr_t(startIndex) * isz);
    const unsigned instances = this->numInstances;
    if (instances > 1 || this->instanceStreams) {
      glDrawElementsInstancedBaseVertex(ModeOf(type), GLsizei(n), itype, first, GLsizei(instances), baseVertex);
    } else {
      this->hotCalls++;
      // Without a base vertex the plain draw: the driver's shorter path.
      if (0 == baseVertex) {
        this->gl.drawElements(ModeOf(type), GLsizei(n), itype, first);
      } else {
        this->gl.drawElementsBaseVertex(ModeOf(type), GLsizei(n), itype, first, baseVertex);
      }
    }
  }

  bool ReadBack(zpSurface* surface, zpImage& out, zpImage::Layout layout) override {
    GLSurfaceInfo* info = InfoOf(surface);
    if (!info || zpFormatIsDepth(surface->GetFormat()) || zpFormatIsCompressed(surface->GetFormat())) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, this->readFbo);
    if (info->renderbuffer) {
      glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, info->name);
    } else {
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, info->texTarget, info->name,
                             surface->GetLevel());
    }
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    bool ok = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
      out.Allocate(surface->GetWidth(), surface->GetHeight(), layout);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      if (layout == zpImage::BGRA8) {
        glReadPixels(0, 0, out.width, out.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.data.data());
      } else {
        glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_FLOAT, out.data.data());
      }
      ok = glGetError() == GL_NO_ERROR;
    }
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, this->fbo);
    return ok;
  }

  zpQuery* CreateOcclusionQuery(zpQueryError* error) override {
    if (error) *error = zpQueryError::None;
    return new GLQuery(this);
  }

  bool SetGammaRamp(const uint16_t* r, const uint16_t* g, const uint16_t* b) override {
    if (!this->presentable || !r || !g || !b) return false;
    return SDL_SetWindowGammaRamp(this->ctx.window, r, g, b) == 0;
  }

 protected:
  bool ResetBackBuffer(const zpPresentParams& p) override {
    zpFormat colorFmt = p.backBufferFormat;
    zpGLFormat cf = zpGLFormatOf(colorFmt);
    if (cf.internalFormat == 0 || cf.compressed || cf.depth) {
      colorFmt = zpFormat::X8R8G8B8;
      cf = zpGLFormatOf(colorFmt);
    }
    zpFormat depthFmt = p.depthStencilFormat;
    zpGLFormat df = zpGLFormatOf(depthFmt == zpFormat::D24X4S4 ? zpFormat::D24S8 : depthFmt);
    if (!df.depth) {
      depthFmt = zpFormat::D24S8;
      df = zpGLFormatOf(depthFmt);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, this->backColor.name);
    glRenderbufferStorage(GL_RENDERBUFFER, cf.internalFormat, p.width, p.height);
    glBindRenderbuffer(GL_RENDERBUFFER, this->backDepth.name);
    glRenderbufferStorage(GL_RENDERBUFFER, df.internalFormat, p.width, p.height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    this->backColor.Resize(p.width, p.height, colorFmt);
    this->backDepth.Resize(p.width, p.height, depthFmt);
    glBindFramebuffer(GL_FRAMEBUFFER, this->presentFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, this->backColor.name);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, this->fbo);
    if (this->presentable && p.verticalSync != this->params.verticalSync) SDL_GL_SetSwapInterval(p.verticalSync ? 1 : 0);
    this->params.width = p.width;
    this->params.height = p.height;
    for (int i = 1; i < zpMaxRenderTargets; i++) zpDevice::SetRenderTarget(i, nullptr);
    this->SetRenderTarget(0, &this->backColor);
    this->SetDepthStencil(&this->backDepth);
    this->BindTargets();
    return ok;
  }

 private:
  // What every draw reads, first: it lies next to the device's own per-draw fields.
  bool targetsDirty = true;
  bool targetsComplete = false;
  bool vertexStateDirty = true;
  GLuint boundProgram = 0;          // the program GL has current
  unsigned instanceStreams = 0;     // bits of the streams read per instance by the draw being set up
  unsigned numInstances = 1;        // the instances a draw makes (see SetStreamSourceFreq)
  unsigned indexSize = 2;           // bytes of one index of the bound index buffer
  unsigned indexBytes = 0;          // bytes of the bound index buffer (0: none)
  uint64_t hotCalls = 0;            // GL calls made through `gl` (see GetNumApiCalls)
  uint64_t uniformWords = 0;        // 4-byte uniform words sent
  // The GL entry points of every draw, fetched once: called from here, a draw
  // reads neither the far-off dispatch table nor the thread's call counter.
  struct DrawEntryPoints {
    PFNGLUNIFORM1FVPROC uniform1fv;
    PFNGLUNIFORM2FVPROC uniform2fv;
    PFNGLUNIFORM3FVPROC uniform3fv;
    PFNGLUNIFORM4FVPROC uniform4fv;
    PFNGLUNIFORMMATRIX4FVPROC uniformMatrix4fv;
    PFNGLUNIFORM1IVPROC uniform1iv;
    PFNGLDRAWELEMENTSBASEVERTEXPROC drawElementsBaseVertex;
    PFNGLDRAWELEMENTSPROC drawElements;
    PFNGLDRAWARRAYSPROC drawArrays;
  } gl{};
  friend class GLProgram;

  // The entry point `name` of the current context, or epoxy's `fallback` when the window system gives none.
  template <class F>
  static F EntryPoint(const char* name, F fallback) {
    void* p = SDL_GL_GetProcAddress(name);
    return p ? reinterpret_cast<F>(p) : fallback;
  }

  // Attaches the current targets to the drawing framebuffer; false when it cannot be drawn to.
  // Every call that binds another framebuffer binds the drawing one again before it returns.
  bool BindTargets() {
    if (!this->targetsDirty) return this->targetsComplete;
    glBindFramebuffer(GL_FRAMEBUFFER, this->fbo);
    this->targetsDirty = false;
    GLenum draw[zpMaxRenderTargets];
    int numDraw = 0;
    for (int i = 0; i < zpMaxRenderTargets; i++) {
      const GLenum att = GLenum(GL_COLOR_ATTACHMENT0 + i);
      GLSurfaceInfo* info = InfoOf(this->renderTargets[i]);
      if (!info) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, att, GL_RENDERBUFFER, 0);
        draw[i] = GL_NONE;
        continue;
      }
      if (info->renderbuffer) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, att, GL_RENDERBUFFER, info->name);
      } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, att, info->texTarget, info->name, this->renderTargets[i]->GetLevel());
      }
      draw[i] = att;
      numDraw = i + 1;
    }
    glDrawBuffers(std::max(numDraw, 1), draw);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (GLSurfaceInfo* ds = InfoOf(this->depthStencil)) {
      const zpFormat f = this->depthStencil->GetFormat();
      const GLenum att = zpFormatStencilBits(f) > 0 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
      if (ds->renderbuffer) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, att, GL_RENDERBUFFER, ds->name);
      } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, att, ds->texTarget, ds->name, 0);
      }
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    this->targetsComplete = status == GL_FRAMEBUFFER_COMPLETE;
    if (!this->targetsComplete) z_printf("zpDevice: the render targets cannot be drawn to (0x%x)\n", status);
    return this->targetsComplete;
  }

  void ApplyRenderState(zpRS state) {
    const uint32_t* rs = this->renderStates;
    switch (state) {
      case zpRS::CullMode:
        if (rs[int(zpRS::CullMode)] == uint32_t(zpCull::None)) {
          glDisable(GL_CULL_FACE);
        } else {
          glEnable(GL_CULL_FACE);
          glCullFace(rs[int(zpRS::CullMode)] == uint32_t(zpCull::CW) ? GL_FRONT : GL_BACK);
        }
        break;
      case zpRS::ZEnable:
      case zpRS::ZFunc:
        if (rs[int(zpRS::ZEnable)]) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
        glDepthFunc(CmpOf(rs[int(zpRS::ZFunc)]));
        break;
      case zpRS::ZWriteEnable:
        glDepthMask(rs[int(zpRS::ZWriteEnable)] ? GL_TRUE : GL_FALSE);
        break;
      case zpRS::AlphaBlendEnable:
        if (rs[int(zpRS::AlphaBlendEnable)]) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
        break;
      case zpRS::SrcBlend:
      case zpRS::DestBlend:
      case zpRS::BlendOp:
      case zpRS::SeparateAlphaBlendEnable:
      case zpRS::SrcBlendAlpha:
      case zpRS::DestBlendAlpha:
      case zpRS::BlendOpAlpha: {
        const bool sep = rs[int(zpRS::SeparateAlphaBlendEnable)] != 0;
        glBlendFuncSeparate(BlendOf(rs[int(zpRS::SrcBlend)]), BlendOf(rs[int(zpRS::DestBlend)]),
                            BlendOf(rs[int(sep ? zpRS::SrcBlendAlpha : zpRS::SrcBlend)]),
                            BlendOf(rs[int(sep ? zpRS::DestBlendAlpha : zpRS::DestBlend)]));
        glBlendEquationSeparate(BlendOpOf(rs[int(zpRS::BlendOp)]),
                                BlendOpOf(rs[int(sep ? zpRS::BlendOpAlpha : zpRS::BlendOp)]));
        break;
      }
      case zpRS::BlendFactor: {
        float c[4];
        ARGBToFloats(rs[int(zpRS::BlendFactor)], c);
        glBlendColor(c[0], c[1], c[2], c[3]);
        break;
      }
      case zpRS::StencilEnable:
        if (rs[int(zpRS::StencilEnable)]) glEnable(GL_STENCIL_TEST);
        else glDisable(GL_STENCIL_TEST);
        break;
      case zpRS::StencilFail:
      case zpRS::StencilZFail:
      case zpRS::StencilPass:
      case zpRS::StencilFunc:
      case zpRS::StencilRef:
      case zpRS::StencilMask:
      case zpRS::TwoSidedStencilMode:
      case zpRS::CCWStencilFail:
      case zpRS::CCWStencilZFail:
      case zpRS::CCWStencilPass:
      case zpRS::CCWStencilFunc: {
        // Front faces are the clockwise ones; two-sided mode gives the counter-clockwise ones their own set.
        const bool two = rs[int(zpRS::TwoSidedStencilMode)] != 0;
        const GLint ref = GLint(rs[int(zpRS::StencilRef)]);
        const GLuint mask = rs[int(zpRS::StencilMask)];
        glStencilFuncSeparate(GL_FRONT, CmpOf(rs[int(zpRS::StencilFunc)]), ref, mask);
        glStencilOpSeparate(GL_FRONT, StencilOpOf(rs[int(zpRS::StencilFail)]),
                            StencilOpOf(rs[int(zpRS::StencilZFail)]), StencilOpOf(rs[int(zpRS::StencilPass)]));
        glStencilFuncSeparate(GL_BACK, CmpOf(rs[int(two ? zpRS::CCWStencilFunc : zpRS::StencilFunc)]), ref, mask);
        glStencilOpSeparate(GL_BACK, StencilOpOf(rs[int(two ? zpRS::CCWStencilFail : zpRS::StencilFail)]),
                            StencilOpOf(rs[int(two ? zpRS::CCWStencilZFail : zpRS::StencilZFail)]),
                            StencilOpOf(rs[int(two ? zpRS::CCWStencilPass : zpRS::StencilPass)]));
        break;
      }
      case zpRS::StencilWriteMask:
        glStencilMask(rs[int(zpRS::StencilWriteMask)]);
        break;
      case zpRS::ColorWriteEnable: {
        const uint32_t m = rs[int(zpRS::ColorWriteEnable)];
        glColorMask((m & 1) ? GL_TRUE : GL_FALSE, (m & 2) ? GL_TRUE : GL_FALSE, (m & 4) ? GL_TRUE : GL_FALSE,
                    (m & 8) ? GL_TRUE : GL_FALSE);
        break;
      }
      case zpRS::ScissorTestEnable:
        if (rs[int(zpRS::ScissorTestEnable)]) {
          glEnable(GL_SCISSOR_TEST);
          const zpRect& r = this->scissorRect;
          glScissor(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
        } else {
          glDisable(GL_SCISSOR_TEST);
        }
        break;
      case zpRS::FillMode: {
        const uint32_t f = rs[int(zpRS::FillMode)];
        glPolygonMode(GL_FRONT_AND_BACK, f == uint32_t(zpFill::Point) ? GL_POINT
                                         : f == uint32_t(zpFill::Wireframe) ? GL_LINE
                                                                            : GL_FILL);
        break;
      }
      case zpRS::DepthBias:
      case zpRS::SlopeScaleDepthBias: {
        const float bias = std::bit_cast<float>(rs[int(zpRS::DepthBias)]);
        const float slope = std::bit_cast<float>(rs[int(zpRS::SlopeScaleDepthBias)]);
        if (bias != 0.0f || slope != 0.0f) {
          glEnable(GL_POLYGON_OFFSET_FILL);
          glEnable(GL_POLYGON_OFFSET_LINE);
          glEnable(GL_POLYGON_OFFSET_POINT);
          // The bias is in depth units; one GL unit is one step of a 24-bit depth buffer.
          glPolygonOffset(slope, bias * 16777215.0f);
        } else {
          glDisable(GL_POLYGON_OFFSET_FILL);
          glDisable(GL_POLYGON_OFFSET_LINE);
          glDisable(GL_POLYGON_OFFSET_POINT);
        }
        break;
      }
      case zpRS::ClipPlaneEnable: {
        const uint32_t m = rs[int(zpRS::ClipPlaneEnable)];
        for (int i = 0; i < zpMaxClipPlanes; i++) {
          if (i >= this->caps.maxUserClipPlanes) break;
          if (m & (1u << i)) glEnable(GLenum(GL_CLIP_DISTANCE0 + i));
          else glDisable(GLenum(GL_CLIP_DISTANCE0 + i));
        }
        break;
      }
      case zpRS::PointSize:
        glPointSize(std::max(1.0f, std::bit_cast<float>(rs[int(zpRS::PointSize)])));
        break;
      case zpRS::DepthClamp:
        if (rs[int(zpRS::DepthClamp)]) glEnable(GL_DEPTH_CLAMP);
        else glDisable(GL_DEPTH_CLAMP);
        break;
      default:  // kept only: alpha test (shaders), dithering, lighting, ambient
        break;
    }
  }

  void ApplySampler(int stage, zpSS state) {
    const GLuint s = this->samplers[stage];
    const uint32_t* ss = this->samplerStates[stage];
    switch (state) {
      case zpSS::AddressU: glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GLint(AddressOf(ss[int(state)]))); break;
      case zpSS::AddressV: glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GLint(AddressOf(ss[int(state)]))); break;
      case zpSS::AddressW: glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GLint(AddressOf(ss[int(state)]))); break;
      case zpSS::BorderColor: {
        float c[4];
        ARGBToFloats(ss[int(state)], c);
        glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, c);
        break;
      }
      case zpSS::MagFilter:
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER,
                            ss[int(state)] >= uint32_t(zpFilter::Linear) ? GL_LINEAR : GL_NEAREST);
        break;
      case zpSS::MinFilter:
      case zpSS::MipFilter: {
        const bool lin = ss[int(zpSS::MinFilter)] >= uint32_t(zpFilter::Linear);
        const uint32_t mip = ss[int(zpSS::MipFilter)];
        GLenum f;
        if (mip == uint32_t(zpFilter::None)) f = lin ? GL_LINEAR : GL_NEAREST;
        else if (mip == uint32_t(zpFilter::Point)) f = lin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else f = lin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GLint(f));
        break;
      }
      case zpSS::MipMapLodBias: glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, std::bit_cast<float>(ss[int(state)])); break;
      case zpSS::MaxMipLevel: glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, float(ss[int(state)])); break;
      case zpSS::MaxAnisotropy:
        if (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
          glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY, float(std::max<uint32_t>(1, ss[int(state)])));
        }
        break;
      default: break;
    }
  }

  // The GL attribute format of a declaration type.
  static void AttribFormat(zpDeclType t, GLint& size, GLenum& type, GLboolean& norm) {
    size = 4;
    type = GL_FLOAT;
    norm = GL_FALSE;
    switch (t) {
      case zpDeclType::Float1: size = 1; break;
      case zpDeclType::Float2: size = 2; break;
      case zpDeclType::Float3: size = 3; break;
      case zpDeclType::Float4: size = 4; break;
      case zpDeclType::Color: size = GL_BGRA; type = GL_UNSIGNED_BYTE; norm = GL_TRUE; break;
      case zpDeclType::UByte4: type = GL_UNSIGNED_BYTE; break;
      case zpDeclType::UByte4N: type = GL_UNSIGNED_BYTE; norm = GL_TRUE; break;
      case zpDeclType::Short2: size = 2; type = GL_SHORT; break;
      case zpDeclType::Short4: type = GL_SHORT; break;
      case zpDeclType::Short2N: size = 2; type = GL_SHORT; norm = GL_TRUE; break;
      case zpDeclType::Short4N: type = GL_SHORT; norm = GL_TRUE; break;
      case zpDeclType::UShort2N: size = 2; type = GL_UNSIGNED_SHORT; norm = GL_TRUE; break;
      case zpDeclType::UShort4N: type = GL_UNSIGNED_SHORT; norm = GL_TRUE; break;
      case zpDeclType::Float16_2: size = 2; type = GL_HALF_FLOAT; break;
      case zpDeclType::Float16_4: type = GL_HALF_FLOAT; break;
    }
  }

  // True when `e` describes the current declaration, streams and index buffer.
  bool VaoMatches(const VaoEntry* e, const GLDeclaration* decl) const {
    if (e->ib != static_cast<GLIndexBuffer*>(this->indices)) return false;
    for (unsigned m = decl->streamMask; m != 0; m &= m - 1) {
      const int i = __builtin_ctz(m);
      const Stream& st = this->streams[i];
      if (e->vb[i] != static_cast<GLVertexBuffer*>(st.vb) || e->offset[i] != st.offset ||
          e->stride[i] != st.stride || e->divisor[i] != this->StreamDivisor(i)) {
        return false;
      }
    }
    return true;
  }

  // The attribute divisor of a stream: 1 for a per-instance stream while an instanced draw is set up.
  unsigned StreamDivisor(int stream) const { return (this->instanceStreams >> stream) & 1u; }

  // Makes the vertex-array object for the current declaration, streams and index buffer.
  VaoEntry* MakeVao(GLDeclaration* decl) {
    // A declaration used with many stream sets keeps the most recent ones only.
    const size_t maxPerDeclaration = 64;
    if (decl->vaos.size() >= maxPerDeclaration) {
      std::vector<VaoEntry*> oldest(1, decl->vaos.front());
      decl->vaos.erase(decl->vaos.begin());
      oldest.front()->decl = decl;
      this->DropVaoList(oldest);
    }
    VaoEntry* e = new VaoEntry;
    e->decl = decl;
    e->ib = static_cast<GLIndexBuffer*>(this->indices);
    glGenVertexArrays(1, &e->vao);
    this->vaoNames.push_back(e->vao);
    glBindVertexArray(e->vao);
    this->boundVao = e->vao;
    bool used[16] = {};
    for (const zpVertexElement& el : decl->GetElements()) {
      const int loc = zpAttribLocation(el.usage, el.usageIndex);
      const Stream& st = this->streams[el.stream];
      if (loc < 0 || !st.vb || used[loc]) continue;
      used[loc] = true;
      GLint size;
      GLenum type;
      GLboolean norm;
      AttribFormat(el.type, size, type, norm);
      GLVertexBuffer* vb = static_cast<GLVertexBuffer*>(st.vb);
      vb->EnsureStorage();
      glBindBuffer(GL_ARRAY_BUFFER, vb->name);
      glVertexAttribPointer(GLuint(loc), size, type, norm, GLsizei(st.stride),
                            reinterpret_cast<const void*>(uintptr_t(st.offset) + el.offset));
      glEnableVertexAttribArray(GLuint(loc));
      if (this->StreamDivisor(el.stream)) glVertexAttribDivisor(GLuint(loc), 1);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (unsigned m = decl->streamMask; m != 0; m &= m - 1) {
      const int i = __builtin_ctz(m);
      GLVertexBuffer* vb = static_cast<GLVertexBuffer*>(this->streams[i].vb);
      e->vb[i] = vb;
      e->offset[i] = this->streams[i].offset;
      e->stride[i] = this->streams[i].stride;
      e->divisor[i] = this->StreamDivisor(i);
      if (vb && std::find(vb->vaos.begin(), vb->vaos.end(), e) == vb->vaos.end()) vb->vaos.push_back(e);
    }
    if (e->ib) {
      e->ib->EnsureStorage();
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e->ib->name);
      e->ib->vaos.push_back(e);
    }
    decl->vaos.push_back(e);
    return e;
  }

  void DeleteVao(VaoEntry* e) {
    if (this->boundVao == e->vao) {
      this->boundVao = 0;
      this->vertexStateDirty = true;
      this->drawReady = false;
    }
    glDeleteVertexArrays(1, &e->vao);
    this->vaoNames.erase(std::remove(this->vaoNames.begin(), this->vaoNames.end(), e->vao), this->vaoNames.end());
    delete e;
  }

  void ApplyVertexState() {
    if (!this->vertexStateDirty) return;
    this->vertexStateDirty = false;
    GLDeclaration* decl = static_cast<GLDeclaration*>(this->declaration);
    VaoEntry* found = nullptr;
    // The most recently made objects are the likeliest.
    for (auto it = decl->vaos.rbegin(); it != decl->vaos.rend(); ++it) {
      if (this->VaoMatches(*it, decl)) {
        found = *it;
        break;
      }
    }
    if (!found) {
      this->MakeVao(decl);  // leaves it bound
      return;
    }
    if (found->vao != this->boundVao) {
      glBindVertexArray(found->vao);
      this->boundVao = found->vao;
    }
  }

  // Readies a draw; false when it cannot be made. Nothing the set-up reads changed since the last
  // draw: only the uniforms changed since go to GL.
  bool PrepareDraw() {
    if (!this->drawReady) return this->PrepareDrawState();
    static_cast<GLProgram*>(this->program)->Upload(*this);
    return true;
  }

  // The whole set-up of a draw: targets, vertex state, program and its copies of the fixed-function states.
  bool PrepareDrawState() {
    if (!this->inScene || !this->program || !this->declaration) return false;
    if (!this->BindTargets()) return false;
    this->ApplyVertexState();
    GLProgram* prog = static_cast<GLProgram*>(this->program);
    if (prog->name != this->boundProgram) {
      glUseProgram(prog->name);
      this->boundProgram = prog->name;
    }
    this->drawReady = true;
    if (prog->fixedStateUploaded != this->fixedStateVersion) {
      const float at[4] = {this->renderStates[int(zpRS::AlphaTestEnable)] ? 1.0f : 0.0f,
                           float(this->renderStates[int(zpRS::AlphaRef)] & 0xff) / 255.0f,
                           float(this->renderStates[int(zpRS::AlphaFunc)]), 0.0f};
      prog->SetFixedState(&this->clipPlanes[0][0], at);
      prog->fixedStateUploaded = this->fixedStateVersion;
    }
    prog->Upload(*this);
    return true;
  }

  zpGLContext ctx;
  bool presentable = false;
  GLuint vao = 0;
  GLuint fbo = 0;
  GLuint readFbo = 0;
  GLuint presentFbo = 0;
  GLuint samplers[zpMaxTextureStages] = {};
  GLSurface backColor{1, 1, zpFormat::X8R8G8B8, nullptr, 0, 0};
  GLSurface backDepth{1, 1, zpFormat::D24S8, nullptr, 0, 0};
  GLuint boundVao = 0;              // the vertex-array object GL has bound
  std::vector<GLuint> vaoNames;     // every vertex-array object made for draws
};

void DropVaos(zpDevice* dev, std::vector<VaoEntry*>& list) {
  if (!list.empty()) static_cast<GLDevice*>(dev)->DropVaoList(list);
}

void GLProgram::ProgramDeleted(zpDevice* dev, GLuint name) { static_cast<GLDevice*>(dev)->ProgramGone(name); }

void GLProgram::Upload(GLDevice& dev) {
  // Only the uniforms changed since the last upload, in the order they changed.
  const GLDevice::DrawEntryPoints& gl = dev.gl;
  for (const int i : this->dirty) {
    zpProgram::Store& u = this->stores[size_t(i)];
    const int dirtyWords = u.dirtyWords;
    u.dirtyWords = 0;
    const uint32_t* w = &this->values[size_t(u.offset)];
    const float* f = reinterpret_cast<const float*>(w);
    const GLint* n = reinterpret_cast<const GLint*>(w);
    // The elements up to the last changed one (a skin palette sets the joints it has, not all slots).
    const int elementWords = std::max(1, u.elementWords);
    const GLsizei c = 1 == u.arraySize ? 1 : GLsizei(std::min(u.arraySize, (dirtyWords + elementWords - 1) / elementWords));
    dev.uniformWords += uint64_t(c) * uint64_t(elementWords);
    switch (u.type) {
      case zpProgram::Float: gl.uniform1fv(u.location, c, f); break;
      case zpProgram::Vec2: gl.uniform2fv(u.location, c, f); break;
      case zpProgram::Vec3: gl.uniform3fv(u.location, c, f); break;
      case zpProgram::Vec4: gl.uniform4fv(u.location, c, f); break;
      case zpProgram::Mat4: gl.uniformMatrix4fv(u.location, c, GL_FALSE, f); break;
      case zpProgram::Int:
      case zpProgram::Bool:
      case zpProgram::Sampler2D:
      case zpProgram::SamplerCube: gl.uniform1iv(u.location, c, n); break;
      default: continue;
    }
    dev.hotCalls++;
  }
  this->dirty.clear();
}

}  // namespace

zpDevice* zpCreateGLDevice(const zpPresentParams& params, std::string* error) {
  zpCaps caps;
  if (!zpGetGLCapsProvider()->GetDeviceCaps(caps)) {
    if (error) *error = "OpenGL is not available";
    return nullptr;
  }
  GLDevice* dev = new GLDevice(params, caps);
  if (!dev->Init(error)) {
    delete dev;
    return nullptr;
  }
  return dev;
}
