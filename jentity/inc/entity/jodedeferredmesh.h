/*
  jODEDeferredMesh: the collision triangles of a heightmap geom template,
  whose ODE collision tree is built on a worker thread so that adding the
  heightmap (and the first frames after it) need not wait for the tree.

  Until the tree is needed, the geoms made from the template carry a
  stand-in: triangle data of one triangle with exactly the bounds of the
  real triangles, so the broad phase sees the same boxes and pairs. Before
  a collide pass, MayTouch says from the height grid whether another geom
  can meet any triangle at all: no triangle of a grid cell rises above the
  cell's highest vertex, so a box whose bottom lies above every vertex
  under it cannot touch the surface, and the contacts would be none. When
  one can, Resolve gives the geom the real data (waiting for the build
  when it still runs) before the pass (changing a geom's data inside a
  pass would upset the space's walk); the pass then skips the geoms that
  still carry the stand-in. The results are those of a tree built at once.

      jODEDeferredMesh* mesh = new jODEDeferredMesh(std::move(hm.vertices), std::move(hm.indices), w, h, s);
      dGeomID g = zOpendeLayer::CreateTriMesh(space, mesh->GetStandIn());
      ...                                      // before a collide pass, never inside one:
      if (mesh->MayTouch(g, other)) mesh->Resolve(g);   // else the pass skips g: no contact possible
      ...
      delete mesh;                             // after its geoms; waits for the build

  The worker calls nothing but ODE's build of its own data; everything else
  runs on the caller's thread.
*/
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "mathlib/vector.h"
#include "opende/zopendelayer.h"

class jODEDeferredMesh {
 public:
  // Takes the triangles of a `width` x `height` grid of vertices whose vertex (i, j) (row i, column j,
  // index i * width + j) lies at x = (j - width / 2) * spacing, z = (i - height / 2) * spacing in the
  // geom's frame; makes the stand-in and starts building the real data.
  jODEDeferredMesh(std::vector<vector3> vertices, std::vector<unsigned int> indices, int width, int height,
                   float spacing);
  // Waits for the build; frees both datas (their geoms must be gone).
  ~jODEDeferredMesh();
  jODEDeferredMesh(const jODEDeferredMesh&) = delete;
  jODEDeferredMesh& operator=(const jODEDeferredMesh&) = delete;

  // Whether a grid of this size and spacing can be handled so (else build at once).
  static bool Fits(int width, int height, float spacing);

  // The data new geoms are made with.
  dTriMeshDataID GetStandIn() const { return this->standIn; }
  // The real data, built (waits for the build).
  dTriMeshDataID GetData();
  // True once the worker has built the real data.
  bool IsBuilt() const { return this->built.load(std::memory_order_acquire); }
  // False when `other` (its current bounds) cannot touch any triangle of `geom`, which carries this
  // mesh's triangles at its own position and rotation.
  bool MayTouch(dGeomID geom, dGeomID other) const;
  // Gives `geom` the real data (waits for the build).
  void Resolve(dGeomID geom);

 private:
  // The highest vertex height over rows i0..i1 and columns j0..j1 (inclusive, inside the grid).
  float MaxHeight(int i0, int i1, int j0, int j1) const;
  // The highest vertex height of that range within the level-k block (bi, bj).
  float BlockMax(size_t k, int bi, int bj, int i0, int i1, int j0, int j1) const;
  void Build();

  zOpendeUse odeUse;  // ODE stays initialised while the worker builds
  std::vector<vector3> vertices;
  std::vector<unsigned int> indices;
  int width, height;
  float spacing;
  // Maxima of 2^k x 2^k blocks of vertex heights; level 0 holds the heights themselves.
  std::vector<std::vector<float>> maxLevels;
  std::vector<int> levelWidth;
  vector3 standInVertices[3];
  unsigned int standInIndices[3] = {0, 1, 2};
  dTriMeshDataID standIn = nullptr;
  dTriMeshDataID data = nullptr;
  std::atomic<bool> built{false};
  std::thread builder;
};
