// Heightmap collision triangles whose ODE tree is built on a worker thread.
#include "entity/jodedeferredmesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kernel/ztypes.h"

jODEDeferredMesh::jODEDeferredMesh(std::vector<vector3> verts, std::vector<unsigned int> idx, int w, int h, float s)
    : vertices(std::move(verts)), indices(std::move(idx)), width(w), height(h), spacing(s) {
  z_assert(Fits(w, h, s));
  z_assert(this->vertices.size() == size_t(w) * size_t(h));
  // The height pyramid.
  std::vector<float> base(this->vertices.size());
  for (size_t i = 0; i < base.size(); i++) base[i] = this->vertices[i].y;
  this->maxLevels.push_back(std::move(base));
  this->levelWidth.push_back(w);
  for (int lw = w, lh = h; lw > 1 || lh > 1;) {
    const int nw = (lw + 1) / 2, nh = (lh + 1) / 2;
    const std::vector<float>& prev = this->maxLevels.back();
    std::vector<float> next(size_t(nw) * size_t(nh));
    for (int i = 0; i < nh; i++) {
      for (int j = 0; j < nw; j++) {
        const int i0 = 2 * i, i1 = std::min(2 * i + 1, lh - 1), j0 = 2 * j, j1 = std::min(2 * j + 1, lw - 1);
        next[size_t(i) * size_t(nw) + size_t(j)] =
            std::max(std::max(prev[size_t(i0) * size_t(lw) + size_t(j0)], prev[size_t(i0) * size_t(lw) + size_t(j1)]),
                     std::max(prev[size_t(i1) * size_t(lw) + size_t(j0)], prev[size_t(i1) * size_t(lw) + size_t(j1)]));
      }
    }
    this->maxLevels.push_back(std::move(next));
    this->levelWidth.push_back(nw);
    lw = nw;
    lh = nh;
  }
  // The stand-in: one triangle through the lowest and the highest corner of the real bounds.
  vector3 lo = this->vertices[0], hi = this->vertices[0];
  for (const vector3& v : this->vertices) {
    lo.Set(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
    hi.Set(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
  }
  this->standInVertices[0] = lo;
  this->standInVertices[1] = hi;
  this->standInVertices[2] = vector3(lo.x, hi.y, hi.z);
  this->standIn = zOpendeLayer::GeomTriMeshDataCreate();
  zOpendeLayer::GeomTriMeshDataBuildSingle(this->standIn, &this->standInVertices[0].x, int(sizeof(vector3)), 3,
                                           this->standInIndices, 3, int(3 * sizeof(unsigned int)));
  this->data = zOpendeLayer::GeomTriMeshDataCreate();
  this->builder = std::thread([this] { this->Build(); });
}

jODEDeferredMesh::~jODEDeferredMesh() {
  if (this->builder.joinable()) this->builder.join();
  zOpendeLayer::GeomTriMeshDataDestroy(this->data);
  zOpendeLayer::GeomTriMeshDataDestroy(this->standIn);
}

bool jODEDeferredMesh::Fits(int w, int h, float s) { return w >= 2 && h >= 2 && std::isfinite(s) && s > 0.0f; }

void jODEDeferredMesh::Build() {
  static_assert(sizeof(vector3) == 12, "tri-mesh vertices are three packed floats");
  // ODE keeps some data per thread; the build itself touches only this mesh's data.
  const bool threadData = zOpendeLayer::AllocateDataForThread();
  zOpendeLayer::GeomTriMeshDataBuildSingle(this->data, &this->vertices[0].x, int(sizeof(vector3)),
                                           int(this->vertices.size()), this->indices.data(), int(this->indices.size()),
                                           int(3 * sizeof(unsigned int)));
  if (threadData) zOpendeLayer::CleanupDataForThread();
  this->built.store(true, std::memory_order_release);
}


dTriMeshDataID jODEDeferredMesh::GetData() {
  if (this->builder.joinable()) this->builder.join();
  return this->data;
}

void jODEDeferredMesh::Resolve(dGeomID geom) {
  zOpendeLayer::GeomTriMeshSetData(geom, this->GetData());
  // New triangles leave the geom's bounds stale without telling its space, whose clean-up reaches only the geoms it
  // was told of (ODE ends the process on a pair with stale bounds): the geom goes back into its space, which then
  // takes it as a new one.
  if (dSpaceID space = zOpendeLayer::GeomGetSpace(geom)) {
    zOpendeLayer::SpaceRemove(space, geom);
    zOpendeLayer::SpaceAdd(space, geom);
  }
}

float jODEDeferredMesh::MaxHeight(int i0, int i1, int j0, int j1) const {
  // From the single block of the coarsest level down. Only the range's own vertices count: a bound taken from
  // blocks reaching past it would hold every geom near a hill, and make the first steps wait for the tree.
  return this->BlockMax(this->maxLevels.size() - 1, 0, 0, i0, i1, j0, j1);
}

float jODEDeferredMesh::BlockMax(size_t k, int bi, int bj, int i0, int i1, int j0, int j1) const {
  const int r0 = bi << k, c0 = bj << k;
  const int r1 = std::min(((bi + 1) << k) - 1, this->height - 1), c1 = std::min(((bj + 1) << k) - 1, this->width - 1);
  if (r0 > i1 || r1 < i0 || c0 > j1 || c1 < j0) return -std::numeric_limits<float>::infinity();
  // A block wholly inside the range gives its maximum; one on the range's edge is split into its quarters.
  if (0 == k || (r0 >= i0 && r1 <= i1 && c0 >= j0 && c1 <= j1)) {
    return this->maxLevels[k][size_t(bi) * size_t(this->levelWidth[k]) + size_t(bj)];
  }
  float m = -std::numeric_limits<float>::infinity();
  for (int ci = 2 * bi; ci <= 2 * bi + 1 && (ci << (k - 1)) < this->height; ci++) {
    for (int cj = 2 * bj; cj <= 2 * bj + 1 && (cj << (k - 1)) < this->width; cj++) {
      m = std::max(m, this->BlockMax(k - 1, ci, cj, i0, i1, j0, j1));
    }
  }
  return m;
}

bool jODEDeferredMesh::MayTouch(dGeomID geom, dGeomID other) const {
  float box[6];
  zOpendeLayer::GeomGetAABB(other, box);
  for (float v : box) {
    if (!std::isfinite(v)) return true;
  }
  // The other geom's bounds in this geom's frame (world = local * rotation + position).
  const vector3 pos = zOpendeLayer::GeomGetPosition(geom);
  const matrix33 rot = zOpendeLayer::GeomGetRotation(geom);
  vector3 lo(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
             std::numeric_limits<float>::infinity());
  vector3 hi = -lo;
  for (int c = 0; c < 8; c++) {
    const vector3 d(box[(c & 1) ? 1 : 0] - pos.x, box[(c & 2) ? 3 : 2] - pos.y, box[(c & 4) ? 5 : 4] - pos.z);
    const vector3 l(d.x * rot.m[0][0] + d.y * rot.m[0][1] + d.z * rot.m[0][2],
                    d.x * rot.m[1][0] + d.y * rot.m[1][1] + d.z * rot.m[1][2],
                    d.x * rot.m[2][0] + d.y * rot.m[2][1] + d.z * rot.m[2][2]);
    lo.Set(std::min(lo.x, l.x), std::min(lo.y, l.y), std::min(lo.z, l.z));
    hi.Set(std::max(hi.x, l.x), std::max(hi.y, l.y), std::max(hi.z, l.z));
  }
  // The columns and rows under it, one more on each side against rounding.
  const float cx = float(this->width) / 2.0f, cz = float(this->height) / 2.0f;
  const float u0 = lo.x / this->spacing + cx, u1 = hi.x / this->spacing + cx;
  const float v0 = lo.z / this->spacing + cz, v1 = hi.z / this->spacing + cz;
  if (u1 < -1.0f || v1 < -1.0f || u0 > float(this->width) || v0 > float(this->height)) return false;
  const float lastColumn = float(this->width - 1), lastRow = float(this->height - 1);
  const int j0 = int(std::clamp(std::floor(u0) - 1.0f, 0.0f, lastColumn));
  const int j1 = int(std::clamp(std::ceil(u1) + 1.0f, 0.0f, lastColumn));
  const int i0 = int(std::clamp(std::floor(v0) - 1.0f, 0.0f, lastRow));
  const int i1 = int(std::clamp(std::ceil(v1) + 1.0f, 0.0f, lastRow));
  const float top = this->MaxHeight(i0, i1, j0, j1);
  // A margin far above the rounding of the bounds and the colliders' own.
  return lo.y <= top + 0.01f + 1e-4f * std::fabs(top);
}
