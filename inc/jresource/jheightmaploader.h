/*
  jHeightmapLoader: the resource loader that builds terrain meshes from a
  heightmap and a splat map, two 32-bit TGA images of the same size (script
  class "jheightmaploader"). The mesh's name is "<heightmap>|<splat>"; the
  heightmap's first byte per pixel is the height, the splat map's four
  bytes become the vertex colour (layer weights summing to 1).

  Plain mode builds one vertex per pixel once. LOD mode keeps nested
  windows ("levels") around a centre, each sampling every `scale` pixels,
  and rewrites only the rows and columns that entered a window when it
  moves (vertices live in ring-buffer order); coarser levels leave a hole
  of degenerate triangles where the finer level lies:

      new jheightmaploader /sys/loaders/lodheightmaploader
      .enablelod true
      .setnumlevels 2
      .setwindowsize 0 33 33 ; .setscale 0 1
      .setwindowsize 1 33 33 ; .setscale 1 4
      mesh->SetResourceLoader("/sys/loaders/lodheightmaploader");
      mesh->SetFilename("textures:height.tga|textures:splat.tga");
      mesh->Load();
      loader->SetCenter(0, x, z); loader->SetCenter(1, x, z); loader->Update();   // per frame

  Images and settings are checked: scales below 1, windows under 2x2, level
  counts below 0, grid scales that are 0 or not finite are refused with a
  log line; so are maps under 2x2, maps or level sets needing more than
  65536 vertices (16-bit indices), windows larger than the map at their
  scale, and names without a splat path. A window that would reach past the
  map's edge is held at it, logged once until it is free again; along an
  axis where a level or the next finer one is held, the level's hole covers
  the finer window where it really is (all of it on the side of the map's
  edge, less the usual overlap elsewhere), so no coarse level is drawn over
  a finer one there. An all-zero splat pixel gives the
  weights (1, 0, 0, 0). Moves accumulate until Update, which refreshes what
  really changed and locks only the vertex and index ranges it rewrote;
  grid or height scale changes refresh every window, window or scale
  changes rebuild the layout (reloading the mesh).
*/
#pragma once

#include <vector>

#include "jresource/ztgafile.h"
#include "kernel/zref.h"
#include "resource/zresourceloader.h"

class zMesh2;

class jHeightmapLoader : public zResourceLoader {
 public:
  enum { MaxVertices = 65536 };

  // One detail level's window.
  struct Level {
    int windowWidth = 0;
    int windowHeight = 0;
    int scale = 1;
    int originCol = 0;
    int originRow = 0;
    int pendingCols = 0;
    int pendingRows = 0;
    int firstVertex = 0;
    int firstIndex = 0;          // the level's first index in the mesh
    bool indicesDirty = false;   // the level's indices must be written again
    bool refreshWhole = false;  // the next refresh rewrites every vertex, whatever moves come first
    bool hasCenter = false;
    int shiftCol = 0;            // how far the window is held from its centre (inside the map), in level steps
    int shiftRow = 0;
    bool colHeldLogged = false;  // the window is held along x (z) and that has been logged
    bool rowHeldLogged = false;
    float centerX = 0.0f;
    float centerZ = 0.0f;
  };

  jHeightmapLoader();
  // Frees the levels and scratch buffers and closes open images.
  ~jHeightmapLoader() override;
  // Builds the terrain mesh `name` ("heightmap|splat") into `resource`; false (logged) when refused.
  bool Load(const char* name, zResource* resource) override;

  // Sets the world units between neighbouring pixels; 0, negative or not finite is refused (logged).
  void SetGridScale(float s);
  float GetGridScale() const { return this->gridScale; }
  // Sets the world units per height step; not finite is refused (logged).
  void SetHeightScale(float s);
  float GetHeightScale() const { return this->heightScale; }
  // Chooses LOD mode (true) or plain mode for the next load.
  void SetLodEnabled(bool b) { this->lodEnabled = b; }
  bool GetLodEnabled() const { return this->lodEnabled; }
  // LOD only: replaces the levels by `count` new ones; negative counts are refused (logged).
  void SetNumLevels(int count);
  int GetNumLevels() const { return int(this->levels.size()); }
  // Sets a level's sample step in pixels; below 1 refused (logged), unknown levels ignored.
  void SetScale(int level, int scale);
  // Sets a level's window in vertices; under 2 refused (logged), unknown levels ignored.
  void SetWindowSize(int level, int width, int height);
  // LOD only: centres a level's window on world position (x, z), clamped to the map when refreshing.
  void SetCenter(int level, float x, float z);
  // LOD only: rebuilds the layout if needed, refreshes moved windows, rebuilds the indices.
  void Update();

  // A level's state (nullptr for an unknown level).
  const Level* GetLevel(int level) const;
  // True while either image is open.
  bool AreImagesOpen() const { return this->heightmap.IsOpen() || this->splat.IsOpen(); }
  // True after a load that opened two images of equal size.
  bool IsDataLoaded() const { return this->dataLoaded; }
  // Vertices written by refreshes since the loader was made.
  long long GetVerticesWritten() const { return this->verticesWritten; }
  // Vertex and index locks (ranges sent to the mesh) since the loader was made.
  long long GetRangesUploaded() const { return this->rangesUploaded; }

 private:
  // Closes both images and forgets the data.
  void CloseImages();
  // Checks the level set against the opened map; false (logged) when it does not fit.
  bool CheckLevels();
  // The window origin of a level for world position (x, z), held inside the map (logged once a hold); notes
  // how far it is held, and marks the next level's indices when that changes.
  void ComputeOrigin(Level& l, float x, float z, int& col, int& row);
  // Puts every window at its remembered centre and schedules a full refresh.
  void RefreshAll();
  // Sets up the LOD mesh layout on the unloaded mesh and creates its buffers.
  void RebuildLayout(zMesh2* mesh);
  // Writes the rows and columns that entered the moved windows.
  void RefreshWindows(zMesh2* mesh);
  // Writes the indices of the levels that moved.
  void RebuildIndices(zMesh2* mesh);
  // Notes `count` vertices from `first` as written since the last upload.
  void MarkVertices(int first, int count) { this->dirtyVertices.push_back({first, count}); }
  // Sends the written vertex ranges (merged) from the CPU copy to the mesh.
  void UploadVertices(zMesh2* mesh);
  // Reads a pixel rectangle of both images into the scratch buffers at `offset` pixels (zeros when it fails).
  void ReadBand(int x, int y, int w, int h, int offset);
  // Writes one vertex (7 floats) from a heightmap and a splat pixel.
  void WriteVertex(float* dst, float x, float z, const unsigned char* h, const unsigned char* s) const;
  // Builds the whole mesh in plain mode.
  bool LoadPlain(zMesh2* mesh, const char* name);

  bool lodEnabled = false;
  float gridScale = 1.0f;
  float heightScale = 1.0f;
  std::vector<Level> levels;
  zRef<zMesh2> refCurResource;
  zTgaFile heightmap;
  zTgaFile splat;
  // The mesh's contents on the CPU: the loader writes here and locks only the ranges it changed.
  std::vector<float> vertexCopy;
  std::vector<unsigned short> indexCopy;
  struct Range {
    int first, count;
  };
  std::vector<Range> dirtyVertices;
  std::vector<unsigned char> heightScratch;
  std::vector<unsigned char> splatScratch;
  bool rebuildNeeded = true;
  bool indicesDirty = false;
  bool dataLoaded = false;
  bool layoutBuilt = false;
  bool reloading = false;
  long long verticesWritten = 0;
  long long rangesUploaded = 0;
};
