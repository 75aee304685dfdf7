// The recording backend of the device layer: memory only, every call logged.
//
// Implemented: every zpDevice call, logged; buffers and texture levels in
// memory; colour surfaces (the back buffer and render-target texture levels)
// as 32-bit ARGB pixels in memory that Clear fills within the viewport and
// scissor rectangle and that ReadBack returns; programs whose uniforms are
// the names found in "uniform" declarations of the sources.
// Not implemented: rasterizing draws (they are logged and counted only),
// depth and stencil contents, gamma (SetGammaRamp logs and answers false).
#include <cstdio>
#include <cstring>
#include <regex>
#include <set>

#include "kernel/ztypes.h"
#include "platform/zpdevicerec.h"

namespace {

// Formats a value as lower-case hex with a 0x prefix for log entries, e.g. 0xff336699. The 16-byte
// buffer holds the longest form, 0xffffffff, plus its terminator.
std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof(b), "0x%x", v);
  return b;
}

// Formats a float with %g for log entries, to six significant digits: 1.0f logs as "1", 0.5f as
// "0.5" and 1e-7f as "1e-07".
std::string Num(float f) {
  char b[32];
  std::snprintf(b, sizeof(b), "%g", double(f));
  return b;
}

// A colour surface (or the back buffer's depth surface) with pixels in memory.
class RecSurface : public zpSurface {
 public:
  // The pixel array holds one zeroed uint32 per pixel. The width is cast to size_t before the
  // multiply, so 16384 by 16384 does not overflow int. n is the name that log entries use for this
  // surface.
  RecSurface(int w, int h, zpFormat fmt, zpTexture* tex, int lvl, int fc, std::string n)
      : zpSurface(w, h, fmt, tex, lvl, fc), name(std::move(n)) {
    this->pixels.assign(size_t(w) * size_t(h), 0);
  }
  // A device reset uses this for the back buffer. All contents are discarded, so every pixel reads
  // zero afterwards, not only the newly added area.
  void Resize(int w, int h, zpFormat fmt) {
    this->width = w;
    this->height = h;
    this->format = fmt;
    this->pixels.assign(size_t(w) * size_t(h), 0);
  }
  std::string name;
  // Indexed as y * width + x. Clear writes these pixels, and ReadBack and the texture's Download
  // read them. For a depth format the array exists, but nothing here writes it.
  std::vector<uint32_t> pixels;  // ARGB, row 0 at the top
};

class RecDepthStencil : public zpDepthStencil {
 public:
  RecDepthStencil(zpDevice* dev, int w, int h, zpFormat fmt, std::string n)
      : zpDepthStencil(dev, w, h, fmt), name(std::move(n)) {}
  std::string name;
};

class RecVertexBuffer : public zpVertexBuffer {
 public:
  // The buffer keeps the device's log pointer as given, so its uploads land in the same sequence
  // as the device calls around them.
  RecVertexBuffer(zpDevice* dev, unsigned bytes, unsigned use, std::string n, std::vector<std::string>* l)
      : zpVertexBuffer(dev, bytes, use), name(std::move(n)), log(l) {}
  std::string name;

 protected:
  // The base class calls this when data is handed over. Only the offset, size and discard flag are
  // logged, e.g. UploadVertexBuffer(vb1,0,256,1).
  void Upload(unsigned offset, unsigned size, bool discard) override {
    this->log->push_back("UploadVertexBuffer(" + this->name + "," + std::to_string(offset) + "," +
                         std::to_string(size) + "," + (discard ? "1" : "0") + ")");
  }
  std::vector<std::string>* log;
};

class RecIndexBuffer : public zpIndexBuffer {
 public:
  RecIndexBuffer(zpDevice* dev, unsigned bytes, unsigned use, zpFormat fmt, std::string n,
                 std::vector<std::string>* l)
      : zpIndexBuffer(dev, bytes, use, fmt), name(std::move(n)), log(l) {}
  std::string name;

 protected:
  // Logged in the same form as vertex uploads, e.g. UploadIndexBuffer(ib2,0,96,0).
  void Upload(unsigned offset, unsigned size, bool discard) override {
    this->log->push_back("UploadIndexBuffer(" + this->name + "," + std::to_string(offset) + "," +
                         std::to_string(size) + "," + (discard ? "1" : "0") + ")");
  }
  std::vector<std::string>* log;
};

class RecDeclaration : public zpVertexDeclaration {
 public:
  RecDeclaration(zpDevice* dev, const zpVertexElement* e, int n, std::string nm)
      : zpVertexDeclaration(dev, e, n), name(std::move(nm)) {}
  std::string name;
};

class RecTexture : public zpTexture {
 public:
  RecTexture(zpDevice* dev, zpTextureType t, int w, int h, int levels, zpFormat fmt, unsigned use, std::string n,
             std::vector<std::string>* l)
      : zpTexture(dev, t, w, h, levels, fmt, use), name(std::move(n)), log(l) {
    // This runs in the body, after name and log are initialized, because NewSurface below reads
    // this->name.
    this->MakeSurfaces();
  }
  // Only logged. The lower levels' pixels are not derived from level 0.
  void GenerateMipMaps() override { this->log->push_back("GenerateMipMaps(" + this->name + ")"); }
  std::string name;

 protected:
  // Each surface is sized for its level and named texN.lLfF. For example, level 1 of a 256 by 64
  // texture named tex3 is a 128 by 32 surface called tex3.l1f0.
  zpSurface* NewSurface(int level, int face) override {
    return new RecSurface(this->GetLevelWidth(level), this->GetLevelHeight(level), this->format, this, level, face,
                          this->name + ".l" + std::to_string(level) + "f" + std::to_string(face));
  }
  // Copies the whole surface, width * height * 4 bytes, so dst must hold that many. Other formats,
  // or a null surface, leave dst as the caller passed it.
  void Download(int level, int face, uint8_t* dst) override {
    // Render-target pixels come back for 32-bit ARGB formats; others read as zeros.
    RecSurface* s = static_cast<RecSurface*>(this->GetSurfaceLevel(level, face));
    if (s && (this->format == zpFormat::A8R8G8B8 || this->format == zpFormat::X8R8G8B8)) {
      std::memcpy(dst, s->pixels.data(), s->pixels.size() * 4);
    }
  }
  // The data pointer is not read here; only the level and face are logged.
  void Upload(int level, int face, const uint8_t*) override {
    this->log->push_back("UploadTexture(" + this->name + "," + std::to_string(level) + "," + std::to_string(face) +
                         ")");
  }
  std::vector<std::string>* log;
};

class RecProgram : public zpProgram {
 public:
  RecProgram(zpDevice* dev, std::string n) : zpProgram(dev), name(std::move(n)) {}
  // CreateProgram calls this with both sources non-null. Each uniform's location is its position
  // in the list, so the first declaration found is location 0, and the vertex source's uniforms
  // come before the fragment source's.
  void Build(const char* vs, const char* fs) {
    // Uniform declarations of both sources: "uniform <type> <name>[<n>];".
    static const std::regex decl(R"(uniform\s+(\w+)\s+(\w+)\s*(?:\[\s*(\d+)\s*\])?\s*;)");
    std::set<std::string> seen;
    for (const char* src : {vs, fs}) {
      std::string s(src);
      for (std::sregex_iterator it(s.begin(), s.end(), decl), end; it != end; ++it) {
        const std::string type = (*it)[1];
        const std::string nm = (*it)[2];
        // A name declared in both sources is kept once, with the type and array size of its first
        // declaration.
        if (!seen.insert(nm).second) continue;
        Uniform u;
        u.name = nm;
        // "uniform vec4 c[8];" gives arraySize 8. A count of "[0]" is raised to 1, and a
        // declaration without brackets also gets 1.
        u.arraySize = (*it)[3].matched ? std::max(1, std::atoi((*it)[3].str().c_str())) : 1;
        u.location = int(this->uniforms.size());
        // offset and words start at zero; LayoutValues runs only after the whole list is built.
        u.offset = 0;
        u.words = 0;
        if (type == "float") u.type = Float;
        else if (type == "vec2") u.type = Vec2;
        else if (type == "vec3") u.type = Vec3;
        else if (type == "vec4") u.type = Vec4;
        else if (type == "mat4") u.type = Mat4;
        else if (type == "int") u.type = Int;
        else if (type == "bool") u.type = Bool;
        else if (type == "sampler2D" || type == "sampler2DShadow") u.type = Sampler2D;
        else if (type == "samplerCube") u.type = SamplerCube;
        else u.type = Other;
        this->uniforms.push_back(u);
      }
    }
    this->LayoutValues();
  }
  std::string name;
};

// Names a surface for log entries. A null pointer gives "null", the two recording kinds give their
// own name, and anything else gives "?".
std::string NameOf(zpSurface* s) {
  if (!s) return "null";
  if (RecSurface* r = dynamic_cast<RecSurface*>(s)) return r->name;
  if (RecDepthStencil* d = dynamic_cast<RecDepthStencil*>(s)) return d->name;
  return "?";
}

class RecDevice : public zpRecordingDevice {
 public:
  // The back buffer's colour and depth surfaces are members, so the device hands out the same two
  // objects for its whole life. The first log entry is the CreateDevice line, e.g.
  // CreateDevice(640,480,<back format>,<depth format>,1) for a windowed device.
  RecDevice(const zpPresentParams& p, const zpCaps& c)
      : zpRecordingDevice(p, c),
        backColor(p.width, p.height, p.backBufferFormat, nullptr, 0, 0, "backbuffer"),
        backDepth(p.width, p.height, p.depthStencilFormat, nullptr, 0, 0, "backdepth") {
    this->renderTargets[0] = &this->backColor;
    this->depthStencil = &this->backDepth;
    this->log.push_back("CreateDevice(" + std::to_string(p.width) + "," + std::to_string(p.height) + "," +
                        zpFormatName(p.backBufferFormat) + "," + zpFormatName(p.depthStencilFormat) + "," +
                        (p.windowed ? "1" : "0") + ")");
  }

  zpBackend GetBackend() const override { return zpBackend::Recording; }
  std::string GetDescription() const override { return "recording device"; }

  // The base class's bookkeeping decides the result; the entry is logged whether or not it
  // succeeds.
  bool BeginScene() override {
    this->log.push_back("BeginScene");
    return zpDevice::BeginScene();
  }
  bool EndScene() override {
    this->log.push_back("EndScene");
    return zpDevice::EndScene();
  }
  // Nothing is swapped or shown. The back buffer keeps its pixels, and the answer is always true.
  bool Present() override {
    this->log.push_back("Present");
    return true;
  }

  // Only the target flag touches pixels; depth and stencil values are logged only. The area is the
  // viewport, narrowed to the scissor rectangle when the scissor test is on, then clipped to each
  // surface. Example: viewport 0,0,640,480 with scissor 100,50,200,150 fills x 100..199 and y
  // 50..149.
  void Clear(unsigned flags, uint32_t argb, float z, uint32_t stencil) override {
    this->log.push_back("Clear(" + std::to_string(flags) + "," + Hex(argb) + "," + Num(z) + "," +
                        std::to_string(stencil) + ")");
    if (!(flags & zpClearTarget)) return;
    int x0 = this->viewport.x, y0 = this->viewport.y;
    int x1 = x0 + this->viewport.width, y1 = y0 + this->viewport.height;
    if (this->renderStates[int(zpRS::ScissorTestEnable)]) {
      x0 = std::max(x0, this->scissorRect.left);
      y0 = std::max(y0, this->scissorRect.top);
      x1 = std::min(x1, this->scissorRect.right);
      y1 = std::min(y1, this->scissorRect.bottom);
    }
    // Every bound target is filled with the same colour. Empty slots and surfaces of other kinds
    // are skipped.
    for (zpSurface* s : this->renderTargets) {
      RecSurface* r = dynamic_cast<RecSurface*>(s);
      if (!r) continue;
      uint32_t value = argb;
      // Formats without alpha are stored as opaque: clearing an X8R8G8B8 target with 0x00336699
      // stores 0xff336699.
      if (r->GetFormat() == zpFormat::X8R8G8B8 || r->GetFormat() == zpFormat::R5G6B5) value |= 0xff000000u;
      for (int y = std::max(0, y0); y < std::min(y1, r->GetHeight()); y++) {
        for (int x = std::max(0, x0); x < std::min(x1, r->GetWidth()); x++) {
          r->pixels[size_t(y) * size_t(r->GetWidth()) + size_t(x)] = value;
        }
      }
    }
  }

  // Each setter logs first, then hands the value to the base class, which keeps the viewport,
  // scissor rectangle and render states that Clear reads.
  void SetViewport(const zpViewport& vp) override {
    this->log.push_back("SetViewport(" + std::to_string(vp.x) + "," + std::to_string(vp.y) + "," +
                        std::to_string(vp.width) + "," + std::to_string(vp.height) + "," + Num(vp.minZ) + "," +
                        Num(vp.maxZ) + ")");
    zpDevice::SetViewport(vp);
  }
  void SetScissorRect(const zpRect& r) override {
    this->log.push_back("SetScissorRect(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                        std::to_string(r.right) + "," + std::to_string(r.bottom) + ")");
    zpDevice::SetScissorRect(r);
  }
  void SetRenderState(zpRS state, uint32_t value) override {
    this->log.push_back("SetRenderState(" + std::to_string(int(state)) + "," + std::to_string(value) + ")");
    zpDevice::SetRenderState(state, value);
  }
  // A null plane logs as null; otherwise the four coefficients are logged in %g form.
  void SetClipPlane(int index, const float p[4]) override {
    this->log.push_back("SetClipPlane(" + std::to_string(index) + "," + (p ? Num(p[0]) + "," + Num(p[1]) + "," +
                                                                             Num(p[2]) + "," + Num(p[3])
                                                                       : std::string("null")) +
                        ")");
    zpDevice::SetClipPlane(index, p);
  }

  // counter is shared by every Create call and advances even when creation fails, so a failed call
  // uses up a number. If the first call is CreateVertexBuffer(0,...), it logs =null, and the next
  // buffer is named vb2.
  zpVertexBuffer* CreateVertexBuffer(unsigned bytes, unsigned usage) override {
    const std::string n = "vb" + std::to_string(++this->counter);
    this->log.push_back("CreateVertexBuffer(" + std::to_string(bytes) + "," + Hex(usage) + ")=" +
                        (bytes ? n : "null"));
    if (bytes == 0) return nullptr;
    return new RecVertexBuffer(this, bytes, usage, n, &this->log);
  }
  zpIndexBuffer* CreateIndexBuffer(unsigned bytes, unsigned usage, zpFormat format) override {
    // Accepted only with a nonzero size and a 16- or 32-bit index format.
    const bool ok = bytes != 0 && (format == zpFormat::Index16 || format == zpFormat::Index32);
    const std::string n = "ib" + std::to_string(++this->counter);
    this->log.push_back("CreateIndexBuffer(" + std::to_string(bytes) + "," + Hex(usage) + "," + zpFormatName(format) +
                        ")=" + (ok ? n : "null"));
    if (!ok) return nullptr;
    return new RecIndexBuffer(this, bytes, usage, format, n, &this->log);
  }
  zpVertexDeclaration* CreateVertexDeclaration(const zpVertexElement* e, int num) override {
    // Every element must name a stream below zpMaxStreams and a type with a nonzero size. One bad
    // element refuses the whole declaration.
    bool ok = e && num > 0;
    for (int i = 0; ok && i < num; i++) {
      if (e[i].stream >= zpMaxStreams || zpDeclTypeSize(e[i].type) == 0) ok = false;
    }
    const std::string n = "decl" + std::to_string(++this->counter);
    this->log.push_back("CreateVertexDeclaration(" + std::to_string(num) + ")=" + (ok ? n : "null"));
    if (!ok) return nullptr;
    return new RecDeclaration(this, e, num, n);
  }
  void SetStreamSourceFreq(int stream, unsigned setting) override {
    char hex[16];
    snprintf(hex, sizeof(hex), "0x%x", setting);
    this->log.push_back("SetStreamSourceFreq(" + std::to_string(stream) + "," + hex + ")");
    zpDevice::SetStreamSourceFreq(stream, setting);
  }
  // The cast takes vb to be a buffer from this device's CreateVertexBuffer; its name is what the
  // log shows.
  void SetStreamSource(int stream, zpVertexBuffer* vb, unsigned offset, unsigned stride) override {
    this->log.push_back("SetStreamSource(" + std::to_string(stream) + "," +
                        (vb ? static_cast<RecVertexBuffer*>(vb)->name : "null") + "," + std::to_string(offset) + "," +
                        std::to_string(stride) + ")");
    zpDevice::SetStreamSource(stream, vb, offset, stride);
  }
  void SetIndices(zpIndexBuffer* ib) override {
    this->log.push_back("SetIndices(" + (ib ? static_cast<RecIndexBuffer*>(ib)->name : std::string("null")) + ")");
    zpDevice::SetIndices(ib);
  }
  void SetVertexDeclaration(zpVertexDeclaration* d) override {
    this->log.push_back("SetVertexDeclaration(" + (d ? static_cast<RecDeclaration*>(d)->name : std::string("null")) +
                        ")");
    zpDevice::SetVertexDeclaration(d);
  }

  zpTexture* CreateTexture(zpTextureType type, int w, int h, int levels, zpFormat format, unsigned usage) override {
    // Refuses depth, index, palette and unknown formats, cube maps that are not square, and
    // compressed render targets. Each side must be 1 to 16384.
    bool ok = w > 0 && h > 0 && w <= 16384 && h <= 16384 && !zpFormatIsDepth(format) &&
              format != zpFormat::Unknown && format != zpFormat::Index16 && format != zpFormat::Index32 &&
              format != zpFormat::P8 && !(type == zpTextureType::Cube && w != h) &&
              !(zpFormatIsCompressed(format) && (usage & zpUsageRenderTarget));
    const std::string n = "tex" + std::to_string(++this->counter);
    this->log.push_back("CreateTexture(" + std::to_string(int(type)) + "," + std::to_string(w) + "," +
                        std::to_string(h) + "," + std::to_string(levels) + "," + zpFormatName(format) + "," +
                        Hex(usage) + ")=" + (ok ? n : "null"));
    if (!ok) return nullptr;
    // maxLevels counts the halvings of the longer side down to 1: for 256 by 64 it ends at 9 (256,
    // 128, …, 1). A levels count of zero, a negative count or one above that becomes the full
    // chain.
    int maxLevels = 1;
    while ((std::max(w, h) >> maxLevels) > 0) maxLevels++;
    if (levels <= 0 || levels > maxLevels) levels = maxLevels;
    return new RecTexture(this, type, w, h, levels, format, usage, n, &this->log);
  }
  zpDepthStencil* CreateDepthStencilSurface(int w, int h, zpFormat format) override {
    // Accepted only with a depth format; the surface holds no contents.
    const bool ok = w > 0 && h > 0 && w <= 16384 && h <= 16384 && zpFormatIsDepth(format);
    const std::string n = "ds" + std::to_string(++this->counter);
    this->log.push_back("CreateDepthStencilSurface(" + std::to_string(w) + "," + std::to_string(h) + "," +
                        zpFormatName(format) + ")=" + (ok ? n : "null"));
    if (!ok) return nullptr;
    return new RecDepthStencil(this, w, h, format, n);
  }
  zpSurface* GetBackBuffer() override { return &this->backColor; }
  zpSurface* GetDepthStencilSurface() override { return &this->backDepth; }
  // The base class decides whether the binding is taken; the call is logged either way.
  bool SetRenderTarget(int index, zpSurface* s) override {
    this->log.push_back("SetRenderTarget(" + std::to_string(index) + "," + NameOf(s) + ")");
    return zpDevice::SetRenderTarget(index, s);
  }
  void SetDepthStencil(zpSurface* s) override {
    this->log.push_back("SetDepthStencil(" + NameOf(s) + ")");
    zpDevice::SetDepthStencil(s);
  }
  void SetTexture(int stage, zpTexture* t) override {
    this->log.push_back("SetTexture(" + std::to_string(stage) + "," +
                        (t ? static_cast<RecTexture*>(t)->name : std::string("null")) + ")");
    zpDevice::SetTexture(stage, t);
  }
  void SetSamplerState(int stage, zpSS state, uint32_t value) override {
    this->log.push_back("SetSamplerState(" + std::to_string(stage) + "," + std::to_string(int(state)) + "," +
                        std::to_string(value) + ")");
    zpDevice::SetSamplerState(stage, state, value);
  }

  // The error text is set only when a source is missing. Since nothing is compiled, any two
  // non-null sources build, whatever they contain.
  zpProgram* CreateProgram(const char* vs, const char* fs, std::string* l) override {
    const std::string n = "prog" + std::to_string(++this->counter);
    const bool ok = vs && fs;
    this->log.push_back("CreateProgram()=" + (ok ? n : std::string("null")));
    if (!ok) {
      if (l) *l = "missing shader source";
      return nullptr;
    }
    RecProgram* p = new RecProgram(this, n);
    p->Build(vs, fs);
    return p;
  }
  void SetProgram(zpProgram* p) override {
    this->log.push_back("SetProgram(" + (p ? static_cast<RecProgram*>(p)->name : std::string("null")) + ")");
    zpDevice::SetProgram(p);
  }

  // Draws change no pixels. They appear only in the log, where CountCalls and FindCall can find
  // them.
  void DrawPrimitive(zpPrimitive type, unsigned startVertex, unsigned primCount) override {
    this->log.push_back("DrawPrimitive(" + std::to_string(int(type)) + "," + std::to_string(startVertex) + "," +
                        std::to_string(primCount) + ")");
  }
  void DrawIndexedPrimitive(zpPrimitive type, int baseVertex, unsigned minIndex, unsigned numVertices,
                            unsigned startIndex, unsigned primCount) override {
    this->log.push_back("DrawIndexedPrimitive(" + std::to_string(int(type)) + "," + std::to_string(baseVertex) + "," +
                        std::to_string(minIndex) + "," + std::to_string(numVertices) + "," +
                        std::to_string(startIndex) + "," + std::to_string(primCount) + ")");
  }

  // Returns false for depth surfaces and for surfaces not made here. BGRA8 copies each ARGB word
  // as it lies in memory, which on a little-endian machine is B, G, R, A. The other layout writes
  // four floats per pixel in R, G, B, A order, so 0xff336699 becomes 0.2, 0.4, 0.6, 1.
  bool ReadBack(zpSurface* surface, zpImage& out, zpImage::Layout layout) override {
    this->log.push_back("ReadBack(" + NameOf(surface) + ")");
    RecSurface* r = dynamic_cast<RecSurface*>(surface);
    if (!r || zpFormatIsDepth(r->GetFormat())) return false;
    out.Allocate(r->GetWidth(), r->GetHeight(), layout);
    for (int y = 0; y < r->GetHeight(); y++) {
      for (int x = 0; x < r->GetWidth(); x++) {
        const uint32_t c = r->pixels[size_t(y) * size_t(r->GetWidth()) + size_t(x)];
        if (layout == zpImage::BGRA8) {
          std::memcpy(out.data.data() + size_t(y) * out.Pitch() + size_t(x) * 4, &c, 4);
        } else {
          const float f[4] = {float((c >> 16) & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f,
                              float(c & 0xff) / 255.0f, float(c >> 24) / 255.0f};
          std::memcpy(out.data.data() + size_t(y) * out.Pitch() + size_t(x) * 16, f, 16);
        }
      }
    }
    return true;
  }

  // No gamma is applied. The entry logs r[255], the last value of the red ramp, so that ramp is
  // read as 256 entries long; the answer is false.
  bool SetGammaRamp(const uint16_t* r, const uint16_t*, const uint16_t*) override {
    this->log.push_back(std::string("SetGammaRamp(") + (r ? std::to_string(r[255]) : "null") + ")");
    return false;
  }

 protected:
  // After a reset only target 0 is bound, to the resized back buffer. The viewport covers the new
  // size from the origin, with its other fields at their defaults, and all earlier pixels are
  // lost.
  bool ResetBackBuffer(const zpPresentParams& p) override {
    this->log.push_back("Reset(" + std::to_string(p.width) + "," + std::to_string(p.height) + "," +
                        zpFormatName(p.backBufferFormat) + "," + zpFormatName(p.depthStencilFormat) + ")");
    this->backColor.Resize(p.width, p.height, p.backBufferFormat);
    this->backDepth.Resize(p.width, p.height, p.depthStencilFormat);
    for (int i = 1; i < zpMaxRenderTargets; i++) this->renderTargets[i] = nullptr;
    this->renderTargets[0] = &this->backColor;
    this->depthStencil = &this->backDepth;
    zpViewport vp;
    vp.width = p.width;
    vp.height = p.height;
    this->viewport = vp;
    return true;
  }

 private:
  RecSurface backColor;
  RecSurface backDepth;
  // Numbers every created object across all kinds, so names never repeat, e.g. vb1, ib2, tex3.
  int counter = 0;
};

}  // namespace

// Counts entries whose call name equals name exactly. "BeginScene" matches the bare entry
// "BeginScene" and "Clear" matches "Clear(1,0x0,1,0)", but "SetRender" counts no SetRenderState
// entries.
int zpRecordingDevice::CountCalls(const char* name) const {
  const size_t n = std::strlen(name);
  int count = 0;
  for (const std::string& l : this->log) {
    if (l.compare(0, n, name) == 0 && (l.size() == n || l[n] == '(')) count++;
  }
  return count;
}

// Unlike CountCalls, this is a plain prefix test, so "SetRender" finds both SetRenderState and
// SetRenderTarget entries. It returns the first index at or after from, or -1; a negative from
// starts at 0.
int zpRecordingDevice::FindCall(const char* prefix, int from) const {
  const size_t n = std::strlen(prefix);
  for (int i = std::max(0, from); i < int(this->log.size()); i++) {
    if (this->log[size_t(i)].compare(0, n, prefix) == 0) return i;
  }
  return -1;
}

// Caps come from the caps provider when it can supply them; otherwise fixed shader model 3 values
// are filled in. error is never written, because creation here does not fail.
zpDevice* zpCreateRecordingDevice(const zpPresentParams& params, std::string* error) {
  zpCaps caps;
  if (!zpGetCapsProvider()->GetDeviceCaps(caps)) {
    // No caps to be had (no OpenGL for the probe): the recording device claims a shader model 3 device.
    caps.vertexShaderVersion = zpVertexShaderVersion(3, 0);
    caps.pixelShaderVersion = zpPixelShaderVersion(3, 0);
    caps.hardwareTransformAndLight = true;
    caps.maxUserClipPlanes = 6;
    caps.maxActiveLights = 8;
    caps.numSimultaneousRTs = 4;
    caps.maxTextureWidth = caps.maxTextureHeight = 4096;
  }
  (void)error;
  return new RecDevice(params, caps);
}
