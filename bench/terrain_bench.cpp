// The level-of-detail terrain loader moving its windows over a 2049 x 2049
// heightmap and splat pair (five levels of 65 x 65 vertices at scales 1 to
// 16, the centre moving one unit a frame for 600 frames) on the OpenGL
// device, against plain code in the same run that keeps both images in
// memory, writes the same entering rows and columns and the same indices
// into arrays and uploads both to GL buffers with glBufferSubData. Prints
// both mean times per frame and `RESULT terrain.update.ratio <loader / raw>`.
#include <epoxy/gl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zmesh2.h"
#include "jresource/jheightmaploader.h"
#include "jresource/jresourcepackage.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "resource/zresourceserver.h"
#include "tests/physics/tgawriter.h"

// Declares the module entry points that main registers with Z_ADD_MODULE; every name declared here
// is added there.
Z_DECLARE_MODULE(zresource);
Z_DECLARE_MODULE(zresourceserver);
Z_DECLARE_MODULE(zresourceloader);
Z_DECLARE_MODULE(zgfxserver2);
Z_DECLARE_MODULE(zd3d9server);
Z_DECLARE_MODULE(zmesh2);
Z_DECLARE_MODULE(zd3d9mesh);

namespace {

// Five levels of 65 x 65 vertices make 21125 vertices, so every vertex index (at most 4 * 4225 +
// 4224 = 21124) fits the unsigned short index type used below.
const int kSide = 2049, kLevels = 5, kWindow = 65, kFrames = 600;
// At scale s a level samples every s-th pixel, giving kSide / s samples per side: 2049 at scale 1,
// 128 at scale 16.
const int kScales[kLevels] = {1, 2, 4, 8, 16};

// oc and orow are the window's first column and row in the level's own sample grid, and pc and pr
// the shift piled up since the last Update. first is the level's first vertex in the shared
// arrays, and whole asks Update to write the full window.
struct Level {
  int oc = 0, orow = 0, pc = 0, pr = 0, first = 0;
  bool whole = true;
};

// The same windows written from images held in memory.
class RawTerrain {
 public:
  // Keeps references to the images, so they must outlive this object. The levels' vertices follow
  // one another, so first is 0, 4225, 8450 and so on, with seven floats per vertex.
  RawTerrain(const std::vector<unsigned char>& h, const std::vector<unsigned char>& s) : height(h), splat(s) {
    int v = 0;
    for (Level& l : this->levels) {
      l.first = v;
      v += kWindow * kWindow;
    }
    this->vertices.assign(size_t(v) * 7, 0.0f);
    // Each level has 64 x 64 cells of two triangles, or 24576 indices, and 5 * 128 * 64 * 3 =
    // 122880 is five times that; the count is fixed because Update writes every cell.
    this->indices.assign(size_t(kLevels) * (2 * kWindow - 2) * (kWindow - 1) * 3, 0);
    // Sizes both GL buffers once, in bytes, so Update can replace their whole contents with
    // glBufferSubData; this needs a current GL context, which main opens first.
    glGenBuffers(2, this->buffers);
    glBindBuffer(GL_ARRAY_BUFFER, this->buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(this->vertices.size() * 4), nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, this->buffers[1]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(this->indices.size() * 2), nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  ~RawTerrain() { glDeleteBuffers(2, this->buffers); }
  void SetCenter(int i, float x, float z) {
    Level& l = this->levels[i];
    const int s = kScales[i];
    // Turns the world position into the window origin that centres it: at scale 1, x = -300 gives
    // -300 + 1024 - 32 = 692. Origins are clamped to 0 .. kSide / s - 65, for example 1984 at
    // scale 1.
    int c = int(x / float(s)) + kSide / (2 * s) - kWindow / 2, r = int(z / float(s)) + kSide / (2 * s) - kWindow / 2;
    const int last = kSide / s - kWindow;
    c = c < 0 ? 0 : (c + kWindow >= kSide / s ? last : c);
    r = r < 0 ? 0 : (r + kWindow >= kSide / s ? last : r);
    // The shift is added, not stored, so several calls before one Update add up.
    l.pc += c - l.oc;
    l.pr += r - l.orow;
    l.oc = c;
    l.orow = r;
  }
  void Update() {
    bool moved = false;
    for (int i = 0; i < kLevels; i++) {
      Level& l = this->levels[i];
      // Levels whose origin did not move are left untouched.
      if (!l.whole && 0 == l.pc && 0 == l.pr) continue;
      moved = true;
      const int W = kWindow, s = kScales[i];
      // Rewriting 65 rows already replaces the whole window, so each shift is clamped to ±65; a
      // whole level counts as a shift of 65 rows.
      const int pc = l.whole ? W : (l.pc < -W ? -W : (l.pc > W ? W : l.pc));
      const int pr = l.whole ? W : (l.pr < -W ? -W : (l.pr > W ? W : l.pr));
      const int apr = pr < 0 ? -pr : pr, apc = pc < 0 ? -pc : pc;
      // First the entering rows across the full width, then the entering columns over the
      // remaining rows only, so no vertex is written twice. Moving one unit in x at scale 1 gives
      // pc = 1 and pr = 0: no rows, and one column of 65 vertices.
      this->Band(l, s, l.oc, pr > 0 ? l.orow + W - pr : l.orow, W, apr);
      if (apr < W && pc != 0) this->Band(l, s, pc > 0 ? l.oc + W - pc : l.oc, pr > 0 ? l.orow : l.orow + apr, apc, W - apr);
      l.pc = l.pr = 0;
      l.whole = false;
    }
    if (!moved) return;
    unsigned short* idx = this->indices.data();
    for (int i = 0; i < kLevels; i++) {
      const Level& l = this->levels[i];
      const int W = kWindow;
      int a = W, b = W;
      // For the coarser levels a middle square of cells is left out. With each scale twice the one
      // before, a = int(32.5 - 16.25 + 2) = 18, so cells 18 to 46 in both directions become
      // zero-index triangles, which keeps the index count fixed.
      if (i > 0) a = b = int(float(W) / 2.0f - (float(W) / 2.0f) * (float(kScales[i - 1]) / float(kScales[i])) + 2.0f);
      for (int j = 0; j + 1 < W; j++) {
        for (int k = 1; k < W; k++) {
          if (i > 0 && a <= j && j < W - a && b <= k && k < W - b) {
            for (int n = 0; n < 6; n++) *idx++ = 0;
            continue;
          }
          // Vertices sit in a ring: logical column k lives in slot (k + oc % 65) % 65, as Band
          // writes them, so triangles stay in window order after a shift.
          const int c0 = (k - 1 + l.oc % W) % W, c1 = (k + l.oc % W) % W, r0 = (j + l.orow % W) % W, r1 = (j + 1 + l.orow % W) % W;
          const int f = l.first;
          const unsigned short t[6] = {(unsigned short)(f + r0 * W + c0), (unsigned short)(f + r1 * W + c0),
                                       (unsigned short)(f + r1 * W + c1), (unsigned short)(f + r0 * W + c1),
                                       (unsigned short)(f + r0 * W + c0), (unsigned short)(f + r1 * W + c1)};
          for (unsigned short v : t) *idx++ = v;
        }
      }
    }
    // Both arrays are uploaded in full on every frame in which any level moved.
    glBindBuffer(GL_ARRAY_BUFFER, this->buffers[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(this->vertices.size() * 4), this->vertices.data());
    glBindBuffer(GL_ARRAY_BUFFER, this->buffers[1]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(this->indices.size() * 2), this->indices.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }

 private:
  void Band(const Level& l, int s, int k0, int r0, int cols, int rows) {
    for (int r = r0; r < r0 + rows; r++) {
      // Ring slot for row r: r - orow and orow % 65 are each below 65, so one subtraction wraps
      // it. With orow = 692 (692 % 65 = 42), row 714 goes to slot 64 and row 715 to slot 0.
      int sr = r - l.orow + l.orow % kWindow;
      if (sr >= kWindow) sr -= kWindow;
      const float z = float(r * s) - float(kSide) / 2.0f;
      for (int k = k0; k < k0 + cols; k++) {
        int sc = k - l.oc + l.oc % kWindow;
        if (sc >= kWindow) sc -= kWindow;
        // Byte offset of the full-resolution pixel under this sample, at four bytes per pixel.
        const size_t px = (size_t(r * s) * kSide + size_t(k * s)) * 4;
        const unsigned char* h = &this->height[px];
        const unsigned char* sp = &this->splat[px];
        float* d = &this->vertices[size_t(l.first + sr * kWindow + sc) * 7];
        d[0] = float(k * s) - float(kSide) / 2.0f;
        // Height comes from channel 0, centred so that 0..255 becomes -128..127.
        d[1] = float(int(h[0]) - 128);
        d[2] = z;
        // The four weights are the splat channels divided by their sum, in the order 2, 1, 0, 3.
        // If all channels are zero, weight 3 gets 1 and the others 0.
        const int sum = sp[0] + sp[1] + sp[2] + sp[3];
        const float fs = sum ? float(sum) : 1.0f;
        d[3] = sum ? float(sp[2]) / fs : 1.0f;
        d[4] = float(sp[1]) / fs;
        d[5] = float(sp[0]) / fs;
        d[6] = float(sp[3]) / fs;
      }
    }
  }

  const std::vector<unsigned char>& height;
  const std::vector<unsigned char>& splat;
  Level levels[kLevels];
  std::vector<float> vertices;
  std::vector<unsigned short> indices;
  GLuint buffers[2] = {0, 0};
};

// Closes the file even after a short write, and returns false on an open, write or close failure.
bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

// Seconds on the steady clock, used for intervals only.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

int main() {
  std::vector<unsigned char> height(size_t(kSide) * kSide * 4), splat(height.size());
  for (int r = 0; r < kSide; r++) {
    for (int c = 0; c < kSide; c++) {
      unsigned char* h = &height[(size_t(r) * kSide + c) * 4];
      unsigned char* s = &splat[(size_t(r) * kSide + c) * 4];
      // Height is a grey pattern with full alpha. The splat channels come from the column, the row
      // and their sum, wrapping at 256, with a fixed fourth channel.
      h[0] = h[1] = h[2] = (unsigned char)((c * 3 + r * 5) ^ (c >> 3));
      h[3] = 255;
      s[0] = (unsigned char)c;
      s[1] = (unsigned char)r;
      s[2] = (unsigned char)(c + r);
      s[3] = 40;
    }
  }
  // The loader reads its input from files, so both images go to temporary TGA files, which are
  // removed at the end.
  const std::string base = zbench::TempPath("zolvan_terrain_");
  if (!WriteFile(base + "_h.tga", ptest::Tga(kSide, kSide, height)) || !WriteFile(base + "_s.tga", ptest::Tga(kSide, kSide, splat))) {
    fprintf(stderr, "cannot write the images\n");
    return 1;
  }
  zKernelServer* ks = new zKernelServer;
  zLogHandler quiet;
  ks->SetLogHandler(&quiet);
  Z_ADD_MODULE(ks, zresource);
  Z_ADD_MODULE(ks, zresourceserver);
  Z_ADD_MODULE(ks, zresourceloader);
  Z_ADD_MODULE(ks, zgfxserver2);
  Z_ADD_MODULE(ks, zd3d9server);
  Z_ADD_MODULE(ks, zmesh2);
  Z_ADD_MODULE(ks, zd3d9mesh);
  ks->AddPackage(jresource_package);
  zResourceServer* rs = static_cast<zResourceServer*>(ks->New("zresourceserver", "/sys/servers/resource"));
  zD3D9Server* gfx = static_cast<zD3D9Server*>(ks->New("zd3d9server", "/sys/servers/gfx"));
  gfx->SetDisplayMode(zDisplayMode2("terrain bench", zDisplayMode2::Windowed, 0, 0, 64, 64, false, true, "Icon"));
  if (!gfx->OpenDisplay()) {
    fprintf(stderr, "no display\n");
    return 1;
  }
  // Uses the same levels, window size and scales as RawTerrain, so both sides write the same
  // windows.
  auto* loader = static_cast<jHeightmapLoader*>(ks->New("jheightmaploader", "/sys/loaders/lodheightmaploader"));
  loader->SetLodEnabled(true);
  loader->SetNumLevels(kLevels);
  for (int i = 0; i < kLevels; i++) {
    loader->SetWindowSize(i, kWindow, kWindow);
    loader->SetScale(i, kScales[i]);
  }
  zMesh2* mesh = gfx->NewMesh("terrain");
  mesh->SetFilename((base + "_h.tga|" + base + "_s.tga").c_str());
  mesh->SetResourceLoader("/sys/loaders/lodheightmaploader");
  int status = 0;
  double engine = 0.0, raw = 0.0;
  if (!mesh->Load()) {
    fprintf(stderr, "the terrain did not load\n");
    status = 1;
  } else {
    RawTerrain plain(height, splat);
    // The first Update on each side writes every window whole; doing it before timing, then
    // finishing the GL queue, keeps that cost out of the measurement.
    for (int i = 0; i < kLevels; i++) plain.SetCenter(i, -300.0f, 100.0f);
    plain.Update();
    for (int i = 0; i < kLevels; i++) loader->SetCenter(i, -300.0f, 100.0f);
    loader->Update();
    glFinish();
    // Alternate the two sides in blocks so that both see the same machine load.
    for (int block = 0; block < 6; block++) {
      // Six blocks of 100 frames each; f runs 0..599, so both sides see centres from x = -299 to
      // 300 in the same order. glFinish before each clock read charges the queued GL work to the
      // side that queued it.
      const int f0 = block * kFrames / 6, f1 = (block + 1) * kFrames / 6;
      double t0 = Now();
      for (int f = f0; f < f1; f++) {
        for (int i = 0; i < kLevels; i++) loader->SetCenter(i, -300.0f + float(f + 1), 100.0f);
        loader->Update();
      }
      glFinish();
      engine += Now() - t0;
      t0 = Now();
      for (int f = f0; f < f1; f++) {
        for (int i = 0; i < kLevels; i++) plain.SetCenter(i, -300.0f + float(f + 1), 100.0f);
        plain.Update();
      }
      glFinish();
      raw += Now() - t0;
    }
  }
  // plain was destroyed at the end of its block, so its GL buffers were deleted while the display
  // was still open.
  mesh->Release();
  loader->Release();
  gfx->Release();
  rs->Release();
  ks->SetLogHandler(nullptr);
  delete ks;
  unlink((base + "_h.tga").c_str());
  unlink((base + "_s.tga").c_str());
  if (status) return status;
  // Mean per frame: seconds / 600 * 1000 gives milliseconds, and a ratio above 1 means the loader
  // is slower.
  printf("loader SetCenter + Update: %8.3f ms per frame (mean of %d)\n", engine / kFrames * 1e3, kFrames);
  printf("raw in-memory update:      %8.3f ms per frame (mean of %d)\n", raw / kFrames * 1e3, kFrames);
  printf("RESULT terrain.update.ratio %.2f\n", engine / raw);
  return 0;
}
