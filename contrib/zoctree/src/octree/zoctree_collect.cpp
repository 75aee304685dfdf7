// The octree's collection and the sphere, box and frustum visitors.
#include <cmath>

#include "gfx2/zgfxserver2.h"
#include "kernel/zkernelserver.h"
#include "octree/zoctree.h"

// Answers queries by driving a visitor through zOctree::Collect. Collect parks the caller's array
// in the tree for the length of Visit, so each visitor's collect and
// recurse_collect_nodes_with_flags write into it through StoreCollected. Each visitor starts at
// the root and skips a node whose box misses its shape. When a node lies wholly inside the shape,
// its elements are taken without their own tests; otherwise the node's own elements are tested and
// its children visited. The box and frustum visitors stamp collect_flags (2 and 4) on what they
// gather; the sphere visitor leaves the flags untouched.
Z_IMPLEMENT_CLASS(zOctVisitor, zoctvisitor, "zroot")
Z_IMPLEMENT_CLASS(zOctSphere, zoctsphere, "zoctvisitor")
Z_IMPLEMENT_CLASS(zOctBBox, zoctbbox, "zoctvisitor")
Z_IMPLEMENT_CLASS(zOctFrustum, zoctfrustum, "zoctvisitor")

int zOctree::Collect(zOctVisitor* visitor, zOctElement** array, int size) {
  // Collections cannot nest: a visitor that calls Collect from inside Visit trips the second
  // assert, because the array slot is still taken.
  if (!array) z_assert_failed("ext_array", __FILE__, __LINE__);
  if (this->ext_collect_array) z_assert_failed("NULL == ext_collect_array", __FILE__, __LINE__);
  this->ext_array_index = 0;
  this->ext_collect_array = array;
  this->ext_array_size = size;
  visitor->Visit(this);
  // The array is released before returning so the next Collect passes the assert; ext_array_index
  // is kept and is the returned count, which never exceeds size.
  this->ext_collect_array = nullptr;
  this->ext_array_size = 0;
  return this->ext_array_index;
}

bool zOctree::StoreCollected(zOctElement* oe, const char* overflowMsg) {
  // Elements beyond `size` are dropped and the walk goes on, with the message printed once per
  // dropped element, so a count equal to the capacity may mean some were lost.
  if (this->ext_collect_array && this->ext_array_index < this->ext_array_size) {
    this->ext_collect_array[this->ext_array_index++] = oe;
    return true;
  }
  z_printf("%s", overflowMsg);
  return false;
}

// Runs when a node is wholly inside the query: it takes the node's own list and, when the node has
// children (SplitNode sets all eight and CollapseNode clears all eight), every descendant's list,
// with no tests.
void zOctree::recurse_collect_nodes_with_flags(zOctNode* n, int flags) {
  for (zNode* node = n->elm_list.GetHead(); node; node = node->GetSucc()) {
    zOctElement* oe = static_cast<zOctElement*>(node);
    oe->collect_flags = flags;
    this->StoreCollected(oe, "zOctree::recurse_collect_nodes_with_flags(): Overflow in collect array!\n");
  }
  if (n->c[0]) {
    for (zOctNode* child : n->c) this->recurse_collect_nodes_with_flags(child, flags);
  }
}

// The base visitor collects nothing, so Collect with it returns 0.
void zOctVisitor::Visit(zOctree* tree) { this->octree = tree; }

void zOctVisitor::collect(zOctElement* oe) {
  this->octree->StoreCollected(oe, "zOctVisitor::collect(): Overflow in collect array!\n");
}

// ---- sphere ----

void zOctSphere::Visit(zOctree* tree) {
  this->octree = tree;
  this->VisitNode(tree->GetRoot());
}

void zOctSphere::VisitNode(zOctNode* n) {
  const vector3& c = this->sph.center;
  const float r = this->sph.radius;
  const float r2 = r * r;
  float dist2 = 0.0f, far2 = 0.0f;
  const float cs[3] = {c.x, c.y, c.z};
  const float lo[3] = {n->p0.x, n->p0.y, n->p0.z};
  const float hi[3] = {n->p1.x, n->p1.y, n->p1.z};
  // Per axis, dist2 gathers the squared gap from the centre to the node's slab (zero inside it),
  // and far2 the squared distance to the farther face. The sums are the squared distances to the
  // nearest and the farthest point of the node. Example: centre x 0 and node x [2,6] add 4 and 36.
  for (int a = 0; a < 3; a++) {
    const float d0 = cs[a] - lo[a], d1 = cs[a] - hi[a];
    if (cs[a] < lo[a]) dist2 += d0 * d0;
    else if (cs[a] > hi[a]) dist2 += d1 * d1;
    far2 += (d0 * d0 > d1 * d1) ? d0 * d0 : d1 * d1;
  }
  if (dist2 > r2) return;
  // When even the farthest point is within r, each element in the node is taken without a test;
  // otherwise an element needs its centre within r plus its own radius.
  const bool inside = far2 <= r2;
  for (zNode* node = n->elm_list.GetHead(); node; node = node->GetSucc()) {
    zOctElement* oe = static_cast<zOctElement*>(node);
    if (inside) {
      this->collect(oe);
    } else {
      const vector3 d = oe->pos - c;
      const float rr = r + oe->radius;
      if (d.x * d.x + d.y * d.y + d.z * d.z <= rr * rr) this->collect(oe);
    }
  }
  if (n->c[0]) {
    for (zOctNode* child : n->c) this->VisitNode(child);
  }
}

// ---- box ----

int zOctBBox::Classify(const vector3& a0, const vector3& a1) const {
  const float av0[3] = {a0.x, a0.y, a0.z}, av1[3] = {a1.x, a1.y, a1.z};
  const float q0[3] = {this->box.vmin.x, this->box.vmin.y, this->box.vmin.z};
  const float q1[3] = {this->box.vmax.x, this->box.vmax.y, this->box.vmax.z};
  int codes[3];
  for (int a = 0; a < 3; a++) {
    // A disjoint axis ends the test at once with 0. Per axis, 1 means identical extents, 2 inside
    // the query, 4 covering it and 8 a partial overlap. Mixed codes give 8, so 2 needs all three
    // axes inside. Example: node x [0,10] against query x [2,8] is 4 on that axis.
    if (av1[a] < q0[a] || av0[a] > q1[a]) return 0;
    if (av0[a] == q0[a] && av1[a] == q1[a]) codes[a] = 1;
    else if (av0[a] >= q0[a] && av1[a] <= q1[a]) codes[a] = 2;
    else if (av0[a] <= q0[a] && av1[a] >= q1[a]) codes[a] = 4;
    else codes[a] = 8;
  }
  if (codes[0] == codes[1] && codes[1] == codes[2]) return codes[0];
  return 8;
}

void zOctBBox::Visit(zOctree* tree) {
  this->octree = tree;
  this->VisitNode(tree->GetRoot());
}

void zOctBBox::VisitNode(zOctNode* n) {
  const int cls = this->Classify(n->p0, n->p1);
  // Only code 2 takes the node whole with flag 2; 1, 4 and 8 fall through to per-element tests and
  // descent.
  if (0 == cls) return;
  if (2 == cls) {
    this->octree->recurse_collect_nodes_with_flags(n, 2);
    return;
  }
  for (zNode* node = n->elm_list.GetHead(); node; node = node->GetSucc()) {
    zOctElement* oe = static_cast<zOctElement*>(node);
    if (0 != this->Classify(oe->p0, oe->p1)) {
      oe->collect_flags = 2;
      this->collect(oe);
    }
  }
  if (n->c[0]) {
    for (zOctNode* child : n->c) this->VisitNode(child);
  }
}

// ---- frustum ----

zOctFrustum::zOctFrustum() {
  for (vector4& p : this->planes) p = vector4(0.0f, 0.0f, 0.0f, 0.0f);
}

void zOctFrustum::SetupPlanes(const matrix44& m) {
  auto col = [&m](int c) { return vector4(m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]); };
  const vector4 c0 = col(0), c1 = col(1), c2 = col(2), c3 = col(3);
  // The planes are read from the columns of the row-vector matrix: 0 is clip z >= 0, 1 is z <= w,
  // 2 and 3 are x >= -w and x <= w, 4 is y <= w and 5 is y >= -w. Normalising the xyz part makes
  // each plane's value a signed distance; a zero normal is left as it is.
  this->planes[0] = c2;
  this->planes[1] = c3 - c2;
  this->planes[2] = c3 + c0;
  this->planes[3] = c3 - c0;
  this->planes[4] = c3 - c1;
  this->planes[5] = c3 + c1;
  for (int i = 0; i < 6; i++) {
    vector4& p = this->planes[i];
    const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (len > 0.0f) p = p * (1.0f / len);
  }
}

bool zOctFrustum::BoxPasses(const vector3& p0, const vector3& p1, int mask, int& outMask) const {
  const vector3 cen = (p0 + p1) * 0.5f;
  const vector3 h = p1 - cen;
  outMask = 0;
  int i = 0;
  // Bit i of mask selects plane i, and the loop ends after the highest set bit. r is the box's
  // half size projected on the normal. Example with plane (1,0,0,-10): box x [9,13] has s 1 and r
  // 2, so it straddles and sets its bit; box x [0,4] has s -8 and s + r -6, so it is outside.
  for (int bit = 1; bit <= mask; bit <<= 1, i++) {
    if (!(mask & bit)) continue;
    const vector4& pl = this->planes[i];
    const float r = h.x * std::fabs(pl.x) + h.y * std::fabs(pl.y) + h.z * std::fabs(pl.z);
    const float s = pl.x * cen.x + pl.y * cen.y + pl.z * cen.z + pl.w;
    if (s + r < 0.0f) return false;
    if (s - r < 0.0f) outMask |= bit;
  }
  return true;
}

void zOctFrustum::Visit(zOctree* tree) {
  this->octree = tree;
  zRoot* gfxObj = zKernelServer::Instance()->Lookup("/sys/servers/gfx");
  zGfxServer2* gfx = dynamic_cast<zGfxServer2*>(gfxObj);
  // Without a graphics server there is no camera to cut by: nothing is visible.
  if (!gfx) {
    z_printf("zOctFrustum::Visit(): no graphics server at /sys/servers/gfx, nothing collected\n");
    return;
  }
  matrix44 vp = gfx->GetTransform(zGfxServer2::View) * gfx->GetTransform(zGfxServer2::Projection);
  this->SetupPlanes(vp);
  // Mask 63 asks for all six planes.
  this->VisitNode(tree->GetRoot(), 63);
}

void zOctFrustum::VisitNode(zOctNode* n, int mask) {
  int outMask = 0;
  if (!this->BoxPasses(n->p0, n->p1, mask, outMask)) return;
  // No plane is straddled, so the node and its whole subtree lie inside; all of it is taken with
  // flag 4.
  if (0 == outMask) {
    this->octree->recurse_collect_nodes_with_flags(n, 4);
    return;
  }
  for (zNode* node = n->elm_list.GetHead(); node; node = node->GetSucc()) {
    zOctElement* oe = static_cast<zOctElement*>(node);
    int elmMask = 0;
    // Elements are tested only against the planes this node straddles, and the children get the
    // same mask: a plane the node passes fully is also passed by anything that fits inside it.
    if (this->BoxPasses(oe->p0, oe->p1, outMask, elmMask)) {
      oe->collect_flags = 4;
      this->collect(oe);
    }
  }
  if (n->c[0]) {
    for (zOctNode* child : n->c) this->VisitNode(child, outMask);
  }
}
