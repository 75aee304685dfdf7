// The heightmap terrain loader: plain meshes built once, and level-of-detail
// windows refreshed in ring-buffer order as their centre moves.
#include "jresource/jheightmaploader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "gfx2/zmesh2.h"
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS(jHeightmapLoader, jheightmaploader, "zresourceloader")

namespace {

const int VertexWidth = 7;

// Truncates a real toward zero into an int, saturating far outside the int range.
int TruncSat(double v) {
  if (v >= 1.0e9) return 1000000000;
  if (v <= -1.0e9) return -1000000000;
  return int(v);
}

// The first two "|"-separated tokens of a name (runs count once, leading ones skipped).
bool SplitName(const char* name, std::string& first, std::string& second) {
  std::string tokens[2];
  int n = 0;
  std::string cur;
  for (const char* p = name;; p++) {
    if ('|' == *p || 0 == *p) {
      if (!cur.empty() && n < 2) tokens[n++] = cur;
      cur.clear();
      if (0 == *p) break;
    } else {
      cur.push_back(*p);
    }
  }
  first = tokens[0];
  second = tokens[1];
  return 2 == n;
}

// Along one axis, the quads [q0, q1) of a coarse window (first level coordinate `o`, `n` vertices, scale `s`) that
// lie inside the finer window (first coordinate `fo`, `fn` vertices, scale `fs`), in pixels, less a margin on
// each side where the coarse window reaches past the finer one. The margin is what the centred hole leaves
// (`edge` quads of the hole's own margin), so that the levels overlap as much there as anywhere. Quad `first` + m
// spans level coordinates o + m .. o + m + 1 (columns count from 1, rows from 0).
void HeldHole(int fo, int fn, int fs, int o, int n, int s, int edge, int first, int& q0, int& q1) {
  const double f0 = double(fo) * fs, f1 = double(fo + fn - 1) * fs;
  const double c0 = double(o) * s, c1 = double(o + n - 1) * s;
  const double margin = std::max(0.0, (f1 - f0 - double(n - 2 * edge) * s) / 2.0);
  const double lo = f0 > c0 ? f0 + margin : f0, hi = f1 < c1 ? f1 - margin : f1;
  q0 = std::max(first, int(std::ceil(lo / s)) - o + first);
  q1 = std::min(n - 1 + first, int(std::floor(hi / s)) - o + first);
  if (q1 < q0) q1 = q0;
}

}  // namespace

jHeightmapLoader::jHeightmapLoader() : heightmap(zKernelServer::Instance()), splat(zKernelServer::Instance()) {}

jHeightmapLoader::~jHeightmapLoader() { this->CloseImages(); }

void jHeightmapLoader::CloseImages() {
  if (this->heightmap.IsOpen()) this->heightmap.Close();
  if (this->splat.IsOpen()) this->splat.Close();
  this->dataLoaded = false;
}

void jHeightmapLoader::SetGridScale(float s) {
  if (!std::isfinite(s) || s <= 0.0f) {
    z_printf("jHeightmapLoader::SetGridScale() - Error: grid scale %g must be a finite value above 0.  Call failed.\n", double(s));
    return;
  }
  if (s == this->gridScale) return;
  this->gridScale = s;
  this->RefreshAll();
}

void jHeightmapLoader::SetHeightScale(float s) {
  if (!std::isfinite(s)) {
    z_printf("jHeightmapLoader::SetHeightScale() - Error: height scale must be finite.  Call failed.\n");
    return;
  }
  if (s == this->heightScale) return;
  this->heightScale = s;
  this->RefreshAll();
}

void jHeightmapLoader::SetNumLevels(int count) {
  if (!this->lodEnabled) {
    z_printf("jHeightmapLoader::SetNumLevels() - Error: This call is only valid when LOD is enabled.  Call failed.\n");
    return;
  }
  if (count < 0) {
    z_printf("jHeightmapLoader::SetNumLevels() - Error: level count %d is negative.  Call failed.\n", count);
    return;
  }
  this->levels.assign(size_t(count), Level());
  this->rebuildNeeded = true;
}

void jHeightmapLoader::SetScale(int level, int scale) {
  if (unsigned(level) >= unsigned(this->levels.size())) return;
  if (scale < 1) {
    z_printf("jHeightmapLoader::SetScale() - Error: scale %d of level %d is below 1.  Call failed.\n", scale, level);
    return;
  }
  Level& l = this->levels[size_t(level)];
  if (l.scale == scale) return;
  l.scale = scale;
  this->rebuildNeeded = true;
}

void jHeightmapLoader::SetWindowSize(int level, int width, int height) {
  if (unsigned(level) >= unsigned(this->levels.size())) return;
  if (width < 2 || height < 2) {
    z_printf("jHeightmapLoader::SetWindowSize() - Error: window %d x %d of level %d is below 2 x 2.  Call failed.\n", width, height,
             level);
    return;
  }
  Level& l = this->levels[size_t(level)];
  if (l.windowWidth == width && l.windowHeight == height) return;
  l.windowWidth = width;
  l.windowHeight = height;
  this->rebuildNeeded = true;
}

const jHeightmapLoader::Level* jHeightmapLoader::GetLevel(int level) const {
  return unsigned(level) < unsigned(this->levels.size()) ? &this->levels[size_t(level)] : nullptr;
}

bool jHeightmapLoader::CheckLevels() {
  const int w = this->heightmap.GetWidth(), h = this->heightmap.GetHeight();
  if (this->levels.empty()) {
    z_printf("jHeightmapLoader::Load() - Error: LOD is enabled but no levels are set.  Call failed.\n");
    return false;
  }
  long long vertices = 0;
  for (size_t i = 0; i < this->levels.size(); i++) {
    const Level& l = this->levels[i];
    if (l.windowWidth < 2 || l.windowHeight < 2 || l.scale < 1 || (long long)l.windowWidth * l.scale > w ||
        (long long)l.windowHeight * l.scale > h) {
      z_printf("jHeightmapLoader::Load() - Error: level %d's window %d x %d at scale %d does not fit the %d x %d map.  Call failed.\n",
               int(i), l.windowWidth, l.windowHeight, l.scale, w, h);
      return false;
    }
    vertices += (long long)l.windowWidth * l.windowHeight;
  }
  if (vertices > MaxVertices) {
    z_printf("jHeightmapLoader::Load() - Error: the levels need %lld vertices; 16-bit indices reach %d.  Call failed.\n", vertices,
             int(MaxVertices));
    return false;
  }
  return true;
}

bool jHeightmapLoader::Load(const char* name, zResource* resource) {
  z_assert(resource);
  zMesh2* mesh = dynamic_cast<zMesh2*>(resource);
  const char* shown = name ? name : "";
  if (!mesh) {
    z_printf("jHeightmapLoader::Load() - Error: resource '%s' is no mesh.  Call failed.\n", resource->GetFullName().Get());
    return false;
  }
  this->refCurResource = mesh;
  this->CloseImages();
  this->layoutBuilt = false;

  std::string heightPath, splatPath;
  const bool split = SplitName(shown, heightPath, splatPath);
  if (heightPath.empty() || !this->heightmap.Open(heightPath.c_str())) {
    z_printf("jHeightmapLoader::Load() - Error: Given heightmap filename '%s' appears to be invalid.  Unable to process as a result.  Call failed.\n",
             shown);
    return false;
  }
  if (!split || !this->splat.Open(splatPath.c_str())) {
    this->heightmap.Close();
    z_printf("jHeightmapLoader::Load() - Error: Given splat filename '%s' appears to be invalid.  Unable to process as a result.  Call failed.\n",
             shown);
    return false;
  }
  const int w = this->heightmap.GetWidth(), h = this->heightmap.GetHeight();
  if (w != this->splat.GetWidth() || h != this->splat.GetHeight()) {
    this->CloseImages();
    z_printf("jHeightmapLoader::Load() - Error: The given heightmap and splat texture are of different dimensions.  Identical dimensions on both files are required.  Call failed.\n");
    return false;
  }
  if (w < 2 || h < 2) {
    this->CloseImages();
    z_printf("jHeightmapLoader::Load() - Error: map '%s' of %d x %d pixels is below 2 x 2 and gives no triangles.  Call failed.\n", shown,
             w, h);
    return false;
  }
  if (!this->lodEnabled) return this->LoadPlain(mesh, shown);

  if (!this->CheckLevels()) {
    this->CloseImages();
    return false;
  }
  this->dataLoaded = true;
  this->rebuildNeeded = true;
  this->Update();
  return this->layoutBuilt;
}

bool jHeightmapLoader::LoadPlain(zMesh2* mesh, const char* name) {
  const int w = this->heightmap.GetWidth(), h = this->heightmap.GetHeight();
  if ((long long)w * h > MaxVertices) {
    this->CloseImages();
    z_printf("jHeightmapLoader::Load() - Error: map '%s' of %d x %d pixels needs more vertices than 16-bit indices reach (%d).  Call failed.\n",
             name, w, h, int(MaxVertices));
    return false;
  }
  const int size = w * h * 4;
  std::vector<unsigned char> hp(size_t(size), 0), sp(size_t(size), 0);
  const bool read = this->heightmap.ReadRect(0, 0, w, h, hp.data(), size) && this->splat.ReadRect(0, 0, w, h, sp.data(), size);
  this->CloseImages();
  if (!read) {
    z_printf("jHeightmapLoader::Load() - Error: the pixels of '%s' cannot be read.  Call failed.\n", name);
    return false;
  }
  const int numIndices = (2 * w - 2) * (h - 1) * 3;
  mesh->SetVertexComponents(zMesh2::Coord | zMesh2::Color);
  mesh->SetNumVertices(w * h);
  mesh->SetNumIndices(numIndices);
  mesh->SetNumEdges(0);
  mesh->SetNumGroups(1);
  zMeshGroup& g = mesh->GetGroupAt(0);
  g.SetFirstVertex(0);
  g.SetNumVertices(w * h);
  g.SetFirstIndex(0);
  g.SetNumIndices(numIndices);
  mesh->CreateEmpty();
  if (float* v = mesh->LockVertices()) {
    for (int row = 0; row < h; row++) {
      for (int col = 0; col < w; col++) {
        const int i = row * w + col;
        const float x = (float(col) - float(w - 1) / 2.0f) * this->gridScale;
        const float z = (float(row) - float(h - 1) / 2.0f) * this->gridScale;
        this->WriteVertex(v + size_t(i) * VertexWidth, x, z, &hp[size_t(i) * 4], &sp[size_t(i) * 4]);
      }
    }
    mesh->UnlockVertices();
  }
  if (unsigned short* idx = mesh->LockIndices()) {
    for (int i = 0; i + 1 < h; i++) {
      for (int j = 1; j < w; j++) {
        const int a = i * w + j - 1, b = (i + 1) * w + j - 1, c = (i + 1) * w + j, d = i * w + j;
        *idx++ = (unsigned short)a;
        *idx++ = (unsigned short)b;
        *idx++ = (unsigned short)c;
        *idx++ = (unsigned short)d;
        *idx++ = (unsigned short)a;
        *idx++ = (unsigned short)c;
      }
    }
    mesh->UnlockIndices();
  }
  return true;
}

void jHeightmapLoader::WriteVertex(float* dst, float x, float z, const unsigned char* h, const unsigned char* s) const {
  dst[0] = x;
  dst[1] = float(int(h[0]) - 128) * this->heightScale;
  dst[2] = z;
  const int sum = int(s[0]) + int(s[1]) + int(s[2]) + int(s[3]);
  if (0 == sum) {
    dst[3] = 1.0f;
    dst[4] = dst[5] = dst[6] = 0.0f;
  } else {
    const float fs = float(sum);
    dst[3] = float(s[2]) / fs;
    dst[4] = float(s[1]) / fs;
    dst[5] = float(s[0]) / fs;
    dst[6] = float(s[3]) / fs;
  }
}

void jHeightmapLoader::ComputeOrigin(Level& l, float x, float z, int& col, int& row) {
  const int w = this->heightmap.GetWidth(), h = this->heightmap.GetHeight();
  const double step = double(this->gridScale) * double(l.scale);
  // The window centred on (x, z), then held inside the map. A window that only touches the map's edge is not
  // held; one that is held is said once, and again only after it has been free once more: a camera beyond
  // the reach of a coarse window would otherwise write the same line every frame.
  const int freeCol = TruncSat(double(x) / step) + w / (2 * l.scale) - l.windowWidth / 2;
  const int freeRow = TruncSat(double(z) / step) + h / (2 * l.scale) - l.windowHeight / 2;
  int c = freeCol, r = freeRow;
  const char* heldCol = nullptr;  // the bound a held coordinate is held at
  const char* heldRow = nullptr;
  if (c < 0) {
    heldCol = "min width";
    c = 0;
  } else if (c + l.windowWidth > w / l.scale) {
    heldCol = "max width";
    c = w / l.scale - l.windowWidth;
  }
  if (r < 0) {
    heldRow = "min height";
    r = 0;
  } else if (r + l.windowHeight > h / l.scale) {
    heldRow = "max height";
    r = h / l.scale - l.windowHeight;
  }
  if (heldCol && !l.colHeldLogged) {
    z_printf("jHeightmapLoader::SetCenter() - Error: specified center X coord %f is outside of the bounds of the map data, bounding it to %s value.\n",
             double(x), heldCol);
  }
  if (heldRow && !l.rowHeldLogged) {
    z_printf("jHeightmapLoader::SetCenter() - Error: specified center Y coord %f is outside of the bounds of the map data, bounding it to %s value.\n",
             double(z), heldRow);
  }
  l.colHeldLogged = heldCol != nullptr;
  l.rowHeldLogged = heldRow != nullptr;
  // Where a window is held, the holes follow it (a hole is placed for windows centred on one point).
  if (c - freeCol != l.shiftCol || r - freeRow != l.shiftRow) {
    l.shiftCol = c - freeCol;
    l.shiftRow = r - freeRow;
    // Its own hole and the next level's are placed by these shifts.
    const size_t i = size_t(&l - this->levels.data());
    l.indicesDirty = true;
    if (i + 1 < this->levels.size()) this->levels[i + 1].indicesDirty = true;
    this->indicesDirty = true;
  }
  col = c;
  row = r;
}

void jHeightmapLoader::SetCenter(int level, float x, float z) {
  if (!this->lodEnabled) {
    z_printf("jHeightmapLoader::SetCenter() - Error: This call is only valid when LOD is enabled.  Call failed.\n");
    return;
  }
  if (unsigned(level) >= unsigned(this->levels.size()) || !this->dataLoaded) return;
  if (!std::isfinite(x) || !std::isfinite(z)) {
    z_printf("jHeightmapLoader::SetCenter() - Error: center (%f, %f) is not finite.  Call failed.\n", double(x), double(z));
    return;
  }
  Level& l = this->levels[size_t(level)];
  l.hasCenter = true;
  l.centerX = x;
  l.centerZ = z;
  if (this->rebuildNeeded) return;  // the rebuild places the window at its centre
  int c = 0, r = 0;
  this->ComputeOrigin(l, x, z, c, r);
  // The true displacement since the last refresh; the refresh clamps it to the window.
  l.pendingCols += c - l.originCol;
  l.pendingRows += r - l.originRow;
  l.originCol = c;
  l.originRow = r;
}

void jHeightmapLoader::RefreshAll() {
  if (!this->dataLoaded || this->rebuildNeeded) return;
  for (Level& l : this->levels) {
    if (l.hasCenter) this->ComputeOrigin(l, l.centerX, l.centerZ, l.originCol, l.originRow);
    l.refreshWhole = true;
  }
}

void jHeightmapLoader::Update() {
  zMesh2* mesh = this->refCurResource.getunsafe();
  if (!mesh || !this->dataLoaded) return;
  // A lost mesh has no buffers; its reload after the reset rebuilds everything.
  if (zResource::Lost == mesh->GetState()) return;
  if (!this->lodEnabled) {
    z_printf("jHeightmapLoader::Update() - Error: This call is only valid when LOD is enabled.  Call failed.\n");
    return;
  }
  if (this->rebuildNeeded) {
    if (mesh->IsLoaded()) {
      // A new layout: reload the mesh through this loader, which checks the levels and rebuilds.
      if (this->reloading) return;
      this->reloading = true;
      mesh->Unload();
      mesh->Load();
      this->reloading = false;
      return;
    }
    if (!this->CheckLevels()) {
      this->CloseImages();
      return;
    }
    this->RebuildLayout(mesh);
  }
  this->RefreshWindows(mesh);
  this->UploadVertices(mesh);
  if (this->indicesDirty) this->RebuildIndices(mesh);
}

void jHeightmapLoader::RebuildLayout(zMesh2* mesh) {
  int vertices = 0, indices = 0;
  size_t band = 0;
  for (Level& l : this->levels) {
    l.firstVertex = vertices;
    l.firstIndex = indices;
    vertices += l.windowWidth * l.windowHeight;
    indices += (2 * l.windowWidth - 2) * (l.windowHeight - 1) * 3;
    const size_t b = size_t((l.windowWidth - 1) * l.scale + 1) * size_t((l.windowHeight - 1) * l.scale + 1);
    if (b > band) band = b;
  }
  mesh->SetVertexComponents(zMesh2::Coord | zMesh2::Color);
  mesh->SetNumVertices(vertices);
  mesh->SetNumIndices(indices);
  mesh->SetNumEdges(0);
  mesh->SetNumGroups(1);
  zMeshGroup& g = mesh->GetGroupAt(0);
  g.SetFirstVertex(0);
  g.SetNumVertices(vertices);
  g.SetFirstIndex(0);
  g.SetNumIndices(indices);
  mesh->CreateEmpty();
  this->vertexCopy.assign(size_t(vertices) * VertexWidth, 0.0f);
  this->indexCopy.assign(size_t(indices), 0);
  this->dirtyVertices.clear();
  this->heightScratch.assign(band * 4, 0);
  this->splatScratch.assign(band * 4, 0);
  this->rebuildNeeded = false;
  this->layoutBuilt = true;
  for (Level& l : this->levels) {
    l.originCol = l.originRow = 0;
    l.shiftCol = l.shiftRow = 0;
    if (l.hasCenter) this->ComputeOrigin(l, l.centerX, l.centerZ, l.originCol, l.originRow);
    l.refreshWhole = true;
  }
}

void jHeightmapLoader::ReadBand(int x, int y, int w, int h, int offset) {
  const size_t at = size_t(offset) * 4;
  const int bytes = int(this->heightScratch.size() - at);
  const bool ok = this->heightmap.ReadRect(x, y, w, h, this->heightScratch.data() + at, bytes) &&
                  this->splat.ReadRect(x, y, w, h, this->splatScratch.data() + at, bytes);
  if (!ok) {
    z_printf("jHeightmapLoader::Update() - Error: pixels (%d, %d) of %d x %d cannot be read; the band is written as zeros.\n", x, y, w,
             h);
    std::memset(this->heightScratch.data() + at, 0, size_t(w) * size_t(h) * 4);
    std::memset(this->splatScratch.data() + at, 0, size_t(w) * size_t(h) * 4);
  }
}

void jHeightmapLoader::RefreshWindows(zMesh2*) {
  const int mapW = this->heightmap.GetWidth(), mapH = this->heightmap.GetHeight();
  for (Level& l : this->levels) {
    if (0 == l.pendingCols && 0 == l.pendingRows && !l.refreshWhole) continue;
    const int W = l.windowWidth, H = l.windowHeight, s = l.scale, oc = l.originCol, orow = l.originRow;
    // The true displacement since the last refresh, clamped to the window here only.
    const int pc = l.refreshWhole ? W : (l.pendingCols < -W ? -W : (l.pendingCols > W ? W : l.pendingCols));
    const int pr = l.refreshWhole ? H : (l.pendingRows < -H ? -H : (l.pendingRows > H ? H : l.pendingRows));
    const int apr = pr < 0 ? -pr : pr, apc = pc < 0 ? -pc : pc;
    this->indicesDirty = true;
    l.indicesDirty = true;
    // Where either is held, the next level's hole is placed by where this window is.
    const size_t i = size_t(&l - this->levels.data());
    if (i + 1 < this->levels.size()) {
      Level& next = this->levels[i + 1];
      if (l.shiftCol || l.shiftRow || next.shiftCol || next.shiftRow) next.indicesDirty = true;
    }
    // Bands: (first column, first row, columns, rows) in level coordinates.
    struct Band {
      int k0, r0, cols, rows;
    } bands[2] = {{oc, pr > 0 ? orow + H - pr : orow, W, apr}, {pc > 0 ? oc + W - pc : oc, pr > 0 ? orow : orow + apr, apc, H - apr}};
    const int numBands = (apr < H && pc != 0) ? 2 : 1;
    for (int b = 0; b < numBands; b++) {
      const Band& band = bands[b];
      if (band.cols <= 0 || band.rows <= 0) continue;
      const int pw = (band.cols - 1) * s + 1, ph = (band.rows - 1) * s + 1;
      this->ReadBand(band.k0 * s, band.r0 * s, pw, ph, 0);
      int firstSlotCol = band.k0 - oc + oc % W;
      if (firstSlotCol >= W) firstSlotCol -= W;
      for (int r = band.r0; r < band.r0 + band.rows; r++) {
        int slotRow = r - orow + orow % H;
        if (slotRow >= H) slotRow -= H;
        const float z = (float(r * s) - float(mapH) / 2.0f) * this->gridScale;
        for (int k = band.k0; k < band.k0 + band.cols; k++) {
          int slotCol = k - oc + oc % W;
          if (slotCol >= W) slotCol -= W;
          const size_t px = size_t((r - band.r0) * s) * size_t(pw) + size_t((k - band.k0) * s);
          const float x = (float(k * s) - float(mapW) / 2.0f) * this->gridScale;
          float* dst = &this->vertexCopy[size_t(l.firstVertex + slotRow * W + slotCol) * VertexWidth];
          this->WriteVertex(dst, x, z, &this->heightScratch[px * 4], &this->splatScratch[px * 4]);
          this->verticesWritten++;
        }
        // The row's slots: one run, or two when the ring wraps.
        const int rowStart = l.firstVertex + slotRow * W;
        const int run = firstSlotCol + band.cols <= W ? band.cols : W - firstSlotCol;
        this->MarkVertices(rowStart + firstSlotCol, run);
        if (run < band.cols) this->MarkVertices(rowStart, band.cols - run);
      }
    }
    l.pendingCols = l.pendingRows = 0;
    l.refreshWhole = false;
  }
}

void jHeightmapLoader::UploadVertices(zMesh2* mesh) {
  if (this->dirtyVertices.empty()) return;
  std::sort(this->dirtyVertices.begin(), this->dirtyVertices.end(),
            [](const Range& a, const Range& b) { return a.first < b.first; });
  // Touching or overlapping ranges go in one lock; they are merged in place (no list per update).
  std::vector<Range>& ranges = this->dirtyVertices;
  size_t n = 0;
  for (const Range& r : ranges) {
    if (n > 0 && r.first <= ranges[n - 1].first + ranges[n - 1].count) {
      Range& m = ranges[n - 1];
      m.count = std::max(m.first + m.count, r.first + r.count) - m.first;
    } else {
      ranges[n++] = r;
    }
  }
  for (size_t i = 0; i < n; i++) {
    const Range r = ranges[i];
    float* dst = mesh->LockVertexRange(r.first, r.count);
    if (!dst) break;
    std::memcpy(dst, &this->vertexCopy[size_t(r.first) * VertexWidth], size_t(r.count) * VertexWidth * sizeof(float));
    mesh->UnlockVertices();
    this->rangesUploaded++;
  }
  ranges.clear();
}

void jHeightmapLoader::RebuildIndices(zMesh2* mesh) {
  for (size_t i = 0; i < this->levels.size(); i++) {
    Level& l = this->levels[i];
    if (!l.indicesDirty) continue;
    l.indicesDirty = false;
    const int W = l.windowWidth, H = l.windowHeight;
    int a = H, b = W;  // level 0: no hole
    if (i > 0) {
      const Level& f = this->levels[i - 1];
      const float q = float(f.scale) / float(l.scale);
      a = int(float(H) / 2.0f - (float(f.windowHeight) / 2.0f) * q + 2.0f);
      b = int(float(W) / 2.0f - (float(f.windowWidth) / 2.0f) * q + 2.0f);
    }
    // The hole [a0, a1) x [b0, b1) in quads, in the middle of the window while neither window is held on an axis.
    // Along an axis where either is held (at the map's edge), the hole is placed by where the finer window really
    // is: every quad inside it, less the overlap margin on the sides where the coarser window reaches further.
    int a0 = a, a1 = H - a, b0 = b, b1 = W - b;
    if (i > 0) {
      const Level& f = this->levels[i - 1];
      if (f.shiftCol != 0 || l.shiftCol != 0) HeldHole(f.originCol, f.windowWidth, f.scale, l.originCol, W, l.scale, b, 1, b0, b1);
      if (f.shiftRow != 0 || l.shiftRow != 0) HeldHole(f.originRow, f.windowHeight, f.scale, l.originRow, H, l.scale, a, 0, a0, a1);
    }
    const int cm = l.originCol % W, rm = l.originRow % H;
    const int count = (2 * W - 2) * (H - 1) * 3;
    unsigned short* idx = &this->indexCopy[size_t(l.firstIndex)];
    for (int j = 0; j + 1 < H; j++) {
      for (int k = 1; k < W; k++) {
        if (i > 0 && a0 <= j && j < a1 && b0 <= k && k < b1) {
          for (int n = 0; n < 6; n++) *idx++ = 0;
          continue;
        }
        const int c0 = (k - 1 + cm) % W, c1 = (k + cm) % W, r0 = (j + rm) % H, r1 = (j + 1 + rm) % H;
        const int fv = l.firstVertex;
        *idx++ = (unsigned short)(fv + r0 * W + c0);
        *idx++ = (unsigned short)(fv + r1 * W + c0);
        *idx++ = (unsigned short)(fv + r1 * W + c1);
        *idx++ = (unsigned short)(fv + r0 * W + c1);
        *idx++ = (unsigned short)(fv + r0 * W + c0);
        *idx++ = (unsigned short)(fv + r1 * W + c1);
      }
    }
    unsigned short* dst = mesh->LockIndexRange(l.firstIndex, count);
    if (!dst) break;
    std::memcpy(dst, &this->indexCopy[size_t(l.firstIndex)], size_t(count) * sizeof(unsigned short));
    mesh->UnlockIndices();
    this->rangesUploaded++;
  }
  this->indicesDirty = false;
}
