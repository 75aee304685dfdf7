//------------------------------------------------------------------------------
//  zshapegen.cpp
//  Generators of the standard shapes as CPU geometry.
//------------------------------------------------------------------------------
#include "gfx2/zshapegen.h"

#include <cmath>

namespace {

// Pi in float precision, used for all angle steps below.
const float kPi = 3.14159265358979323846f;

struct V3 {
  float x, y, z;
};

// Minimal vector helpers, used only while building geometry.
V3 Sub(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero-length input gives the zero vector instead of dividing by zero, so a vertex can end up
// with a zero normal.
V3 Normalize(const V3& v) {
  float l = std::sqrt(Dot(v, v));
  if (l <= 0.0f) return {0.0f, 0.0f, 0.0f};
  return {v.x / l, v.y / l, v.z / l};
}

// Accepts finite, non-negative sizes. Zero passes, while NaN, infinity and negative values fail.
bool GoodSize(float f) { return std::isfinite(f) && f >= 0.0f; }

// Builds a geometry: vertices with normals, triangles wound so that their
// face normal agrees with the vertex normals (clockwise seen from outside).
class Builder {
 public:
  // The target is cleared on construction, so vertex indices start at 0.
  explicit Builder(zShapeGeometry& g) : geo(g) { geo.Clear(); }

  // Each vertex is six interleaved floats: the position, then the normalized normal. The return
  // value is the new vertex's index, the count minus one.
  int Add(const V3& p, const V3& n) {
    V3 nn = Normalize(n);
    float v[6] = {p.x, p.y, p.z, nn.x, nn.y, nn.z};
    geo.vertices.insert(geo.vertices.end(), v, v + 6);
    return geo.GetNumVertices() - 1;
  }

  // Reads a position back from the interleaved array; Nrm reads the stored, already normalized,
  // normal at offset 3.
  V3 Pos(int i) const {
    const float* v = &geo.vertices[size_t(i) * 6];
    return {v[0], v[1], v[2]};
  }
  V3 Nrm(int i) const {
    const float* v = &geo.vertices[size_t(i) * 6 + 3];
    return {v[0], v[1], v[2]};
  }

  // Appends a triangle; when `skipDegenerate`, one without area is dropped.
  void Tri(int a, int b, int c, bool skipDegenerate = false) {
    // e is the triangle's geometric normal with length twice its area. A squared length below
    // 1e-14 counts as degenerate.
    V3 e = Cross(Sub(Pos(b), Pos(a)), Sub(Pos(c), Pos(a)));
    if (skipDegenerate && Dot(e, e) < 1e-14f) return;
    V3 na = Nrm(a), nb = Nrm(b), nc = Nrm(c);
    // The sum of the three vertex normals gives the side the triangle should face. If e points
    // against it, swapping b and c flips the winding, so the order callers pass in does not decide
    // which way the face points.
    V3 n = {na.x + nb.x + nc.x, na.y + nb.y + nc.y, na.z + nb.z + nc.z};
    if (Dot(e, n) < 0.0f) {
      int t = b;
      b = c;
      c = t;
    }
    // Indices are stored as unsigned short. Cylinder, Sphere and Torus compare their vertex count
    // with MaxVertices before building.
    geo.indices.push_back((unsigned short)a);
    geo.indices.push_back((unsigned short)b);
    geo.indices.push_back((unsigned short)c);
  }

  // Two triangles of the quad a-b-c-d (in order around it).
  void Quad(int a, int b, int c, int d, bool skipDegenerate = false) {
    // The quad is split along the diagonal a-c, and Tri fixes the winding of each half on its own.
    Tri(a, b, c, skipDegenerate);
    Tri(a, c, d, skipDegenerate);
  }

 private:
  // A reference, not owned: the geometry must outlive the builder.
  zShapeGeometry& geo;
};

//------------------------------------------------------------------------------
//  The Newell teapot: ten bicubic patches of 16 control points (indices
//  into the point table); rim, body, lid and bottom are mirrored into all
//  four quadrants, handle and spout across the xz plane. z is up.
//------------------------------------------------------------------------------
const int kTeapotPatches[10][16] = {
    // rim
    {102, 103, 104, 105, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    // body
    {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27},
    {24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40},
    // lid
    {96, 96, 96, 96, 97, 98, 99, 100, 101, 101, 101, 101, 0, 1, 2, 3},
    {0, 1, 2, 3, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117},
    // bottom
    {118, 118, 118, 118, 124, 122, 119, 121, 123, 126, 125, 120, 40, 39, 38, 37},
    // handle
    {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56},
    {53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 28, 65, 66, 67},
    // spout
    {68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83},
    {80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95},
};

// Control points for the patch index table. EvalPatch reads entry i*4+j of a patch as the point
// with u weight i and v weight j.
const float kTeapotPoints[127][3] = {
    {0.2f, 0.0f, 2.7f},          {0.2f, -0.112f, 2.7f},       {0.112f, -0.2f, 2.7f},      {0.0f, -0.2f, 2.7f},
    {1.3375f, 0.0f, 2.53125f},   {1.3375f, -0.749f, 2.53125f}, {0.749f, -1.3375f, 2.53125f}, {0.0f, -1.3375f, 2.53125f},
    {1.4375f, 0.0f, 2.53125f},   {1.4375f, -0.805f, 2.53125f}, {0.805f, -1.4375f, 2.53125f}, {0.0f, -1.4375f, 2.53125f},
    {1.5f, 0.0f, 2.4f},          {1.5f, -0.84f, 2.4f},        {0.84f, -1.5f, 2.4f},       {0.0f, -1.5f, 2.4f},
    {1.75f, 0.0f, 1.875f},       {1.75f, -0.98f, 1.875f},     {0.98f, -1.75f, 1.875f},    {0.0f, -1.75f, 1.875f},
    {2.0f, 0.0f, 1.35f},         {2.0f, -1.12f, 1.35f},       {1.12f, -2.0f, 1.35f},      {0.0f, -2.0f, 1.35f},
    {2.0f, 0.0f, 0.9f},          {2.0f, -1.12f, 0.9f},        {1.12f, -2.0f, 0.9f},       {0.0f, -2.0f, 0.9f},
    {-2.0f, 0.0f, 0.9f},         {2.0f, 0.0f, 0.45f},         {2.0f, -1.12f, 0.45f},      {1.12f, -2.0f, 0.45f},
    {0.0f, -2.0f, 0.45f},        {1.5f, 0.0f, 0.225f},        {1.5f, -0.84f, 0.225f},     {0.84f, -1.5f, 0.225f},
    {0.0f, -1.5f, 0.225f},       {1.5f, 0.0f, 0.15f},         {1.5f, -0.84f, 0.15f},      {0.84f, -1.5f, 0.15f},
    {0.0f, -1.5f, 0.15f},        {-1.6f, 0.0f, 2.025f},       {-1.6f, -0.3f, 2.025f},     {-1.5f, -0.3f, 2.25f},
    {-1.5f, 0.0f, 2.25f},        {-2.3f, 0.0f, 2.025f},       {-2.3f, -0.3f, 2.025f},     {-2.5f, -0.3f, 2.25f},
    {-2.5f, 0.0f, 2.25f},        {-2.7f, 0.0f, 2.025f},       {-2.7f, -0.3f, 2.025f},     {-3.0f, -0.3f, 2.25f},
    {-3.0f, 0.0f, 2.25f},        {-2.7f, 0.0f, 1.8f},         {-2.7f, -0.3f, 1.8f},       {-3.0f, -0.3f, 1.8f},
    {-3.0f, 0.0f, 1.8f},         {-2.7f, 0.0f, 1.575f},       {-2.7f, -0.3f, 1.575f},     {-3.0f, -0.3f, 1.35f},
    {-3.0f, 0.0f, 1.35f},        {-2.5f, 0.0f, 1.125f},       {-2.5f, -0.3f, 1.125f},     {-2.65f, -0.3f, 0.9375f},
    {-2.65f, 0.0f, 0.9375f},     {-2.0f, -0.3f, 0.9f},        {-1.9f, -0.3f, 0.6f},       {-1.9f, 0.0f, 0.6f},
    {1.7f, 0.0f, 1.425f},        {1.7f, -0.66f, 1.425f},      {1.7f, -0.66f, 0.6f},       {1.7f, 0.0f, 0.6f},
    {2.6f, 0.0f, 1.425f},        {2.6f, -0.66f, 1.425f},      {3.1f, -0.66f, 0.825f},     {3.1f, 0.0f, 0.825f},
    {2.3f, 0.0f, 2.1f},          {2.3f, -0.25f, 2.1f},        {2.4f, -0.25f, 2.025f},     {2.4f, 0.0f, 2.025f},
    {2.7f, 0.0f, 2.4f},          {2.7f, -0.25f, 2.4f},        {3.3f, -0.25f, 2.4f},       {3.3f, 0.0f, 2.4f},
    {2.8f, 0.0f, 2.475f},        {2.8f, -0.25f, 2.475f},      {3.525f, -0.25f, 2.49375f}, {3.525f, 0.0f, 2.49375f},
    {2.9f, 0.0f, 2.475f},        {2.9f, -0.15f, 2.475f},      {3.45f, -0.15f, 2.5125f},   {3.45f, 0.0f, 2.5125f},
    {2.8f, 0.0f, 2.4f},          {2.8f, -0.15f, 2.4f},        {3.2f, -0.15f, 2.4f},       {3.2f, 0.0f, 2.4f},
    {0.0f, 0.0f, 3.15f},         {0.8f, 0.0f, 3.15f},         {0.8f, -0.45f, 3.15f},      {0.45f, -0.8f, 3.15f},
    {0.0f, -0.8f, 3.15f},        {0.0f, 0.0f, 2.85f},         {1.4f, 0.0f, 2.4f},         {1.4f, -0.784f, 2.4f},
    {0.784f, -1.4f, 2.4f},       {0.0f, -1.4f, 2.4f},         {0.4f, 0.0f, 2.55f},        {0.4f, -0.224f, 2.55f},
    {0.224f, -0.4f, 2.55f},      {0.0f, -0.4f, 2.55f},        {1.3f, 0.0f, 2.55f},        {1.3f, -0.728f, 2.55f},
    {0.728f, -1.3f, 2.55f},      {0.0f, -1.3f, 2.55f},        {1.3f, 0.0f, 2.4f},         {1.3f, -0.728f, 2.4f},
    {0.728f, -1.3f, 2.4f},       {0.0f, -1.3f, 2.4f},         {0.0f, 0.0f, 0.0f},         {1.425f, -0.798f, 0.0f},
    {1.5f, 0.0f, 0.075f},        {1.425f, 0.0f, 0.0f},        {0.798f, -1.425f, 0.0f},    {0.0f, -1.5f, 0.075f},
    {0.0f, -1.425f, 0.0f},       {1.5f, -0.84f, 0.075f},      {0.84f, -1.5f, 0.075f},
};

// Bernstein weights of t and their derivatives.
void Bernstein(float t, float b[4], float d[4]) {
  // The cubic Bernstein weights in t and their derivatives with respect to t. At t = 0, b =
  // {1,0,0,0} and d = {-3,3,0,0}; at t = 1, b = {0,0,0,1} and d = {0,0,-3,3}.
  float s = 1.0f - t;
  b[0] = s * s * s;
  b[1] = 3.0f * t * s * s;
  b[2] = 3.0f * t * t * s;
  b[3] = t * t * t;
  d[0] = -3.0f * s * s;
  d[1] = 3.0f * s * s - 6.0f * t * s;
  d[2] = 6.0f * t * s - 3.0f * t * t;
  d[3] = 3.0f * t * t;
}

// Point and (unnormalized) surface normal of patch `p` at (u, v).
void EvalPatch(int p, float u, float v, V3& pos, V3& nrm) {
  float bu[4], du[4], bv[4], dv[4];
  Bernstein(u, bu, du);
  Bernstein(v, bv, dv);
  // P is the weighted sum of the sixteen control points, and Pu and Pv are its partial derivatives
  // along u and v.
  V3 P = {0, 0, 0}, Pu = {0, 0, 0}, Pv = {0, 0, 0};
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      const float* c = kTeapotPoints[kTeapotPatches[p][i * 4 + j]];
      float w = bu[i] * bv[j], wu = du[i] * bv[j], wv = bu[i] * dv[j];
      P.x += w * c[0];
      P.y += w * c[1];
      P.z += w * c[2];
      Pu.x += wu * c[0];
      Pu.y += wu * c[1];
      Pu.z += wu * c[2];
      Pv.x += wv * c[0];
      Pv.y += wv * c[1];
      Pv.z += wv * c[2];
    }
  }
  pos = P;
  // Pu x Pv is the surface normal, unnormalized. Its sign depends on how the patch is
  // parameterized, which PatchOrientation corrects.
  nrm = Cross(Pu, Pv);
}

// A usable normal at (u, v): near a collapsed edge, sampled a little inside the patch.
V3 PatchNormal(int p, float u, float v) {
  V3 pos, n;
  EvalPatch(p, u, v, pos, n);
  const float eps = 1e-3f;
  // Where a row of control points collapses to one point (for example the lid row of four repeated
  // entries), a derivative vanishes and the cross product is near zero. The sample then steps 1e-3
  // toward the patch centre in both u and v, for example u = 0 becomes 0.001, then 0.002, then
  // 0.003. After three tries the last normal is returned even if it is still tiny.
  for (int k = 0; k < 3 && Dot(n, n) < 1e-10f; k++) {
    float uu = u < 0.5f ? u + eps : u - eps;
    float vv = v < 0.5f ? v + eps : v - eps;
    EvalPatch(p, uu, vv, pos, n);
    u = uu;
    v = vv;
  }
  return n;
}

// +1 when the derivative normal of patch `p` points outwards, else -1.
float PatchOrientation(int p) {
  V3 pos, n;
  // The normal at the patch centre is compared with a rough outward direction for that patch. A
  // dot product of zero counts as outward.
  EvalPatch(p, 0.5f, 0.5f, pos, n);
  V3 out;
  switch (p) {
    case 0:  // rim: away from the origin
      out = pos;
      break;
    case 1:
    case 2:  // body: away from the axis
      out = {pos.x, pos.y, 0.0f};
      break;
    case 3:
    case 4:  // lid: up
      out = {0.0f, 0.0f, 1.0f};
      break;
    case 5:  // bottom: down
      out = {0.0f, 0.0f, -1.0f};
      break;
    default:  // handle and spout lie on the -y side of their mirror plane
      out = {0.0f, -1.0f, 0.0f};
      break;
  }
  return Dot(n, out) >= 0.0f ? 1.0f : -1.0f;
}

}  // namespace

//------------------------------------------------------------------------------
void zShapeGeometry::Clear() {
  // Empties both arrays; the generators call this first so that a rejected call leaves an empty
  // result.
  this->vertices.clear();
  this->indices.clear();
}

//------------------------------------------------------------------------------
bool zShapeGen::Box(float width, float height, float depth, zShapeGeometry& out) {
  out.Clear();
  // A rejected size returns false with the output already empty.
  if (!GoodSize(width) || !GoodSize(height) || !GoodSize(depth)) return false;
  Builder b(out);
  // The corners are built on the cube [-1,1]^3 and then scaled by these half extents.
  const float hx = width * 0.5f, hy = height * 0.5f, hz = depth * 0.5f;
  // per face: the normal and two axes spanning it
  const V3 normals[6] = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // For each face, u is x on the +y and -y faces and y otherwise, and v = n x u. n ± u ± v is then
  // a corner of the face; for example, n = (-1,0,0) gives u = (0,1,0), v = (0,0,-1) and first
  // corner (-1,-1,1). Each face gets its own four vertices for flat normals: 24 vertices and 36
  // indices in total.
  for (const V3& n : normals) {
    V3 u = std::fabs(n.y) > 0.5f ? V3{1, 0, 0} : V3{0, 1, 0};
    V3 v = Cross(n, u);
    int idx[4];
    const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; k++) {
      V3 p = {n.x + su[k] * u.x + sv[k] * v.x, n.y + su[k] * u.y + sv[k] * v.y, n.z + su[k] * u.z + sv[k] * v.z};
      idx[k] = b.Add({p.x * hx, p.y * hy, p.z * hz}, n);
    }
    b.Quad(idx[0], idx[1], idx[2], idx[3]);
  }
  return true;
}

//------------------------------------------------------------------------------
bool zShapeGen::Cylinder(float radius1, float radius2, float length, int slices, int stacks, zShapeGeometry& out) {
  out.Clear();
  // At least 2 slices and 1 stack are required.
  if (!GoodSize(radius1) || !GoodSize(radius2) || !GoodSize(length) || slices < 2 || stacks < 1) return false;
  // caps: centre + ring each; sides: stacks + 1 rings
  long long numVerts = 2LL * (slices + 1) + (long long)(stacks + 1) * slices;
  // The count is computed in 64 bits so that large slices or stacks cannot overflow int. For 18
  // slices and 1 stack it is 2*19 + 2*18 = 74.
  if (numVerts > MaxVertices) return false;
  Builder b(out);
  // The shape is centred on z = 0; the top cap sits at -z0.
  const float z0 = -length * 0.5f;
  // slope of the side normal: the radius shrinks by (r1 - r2) over the length
  const float slope = length > 0.0f ? (radius1 - radius2) / length : 0.0f;

  // bottom cap (z = -length/2, facing -z)
  int bottomCentre = b.Add({0, 0, z0}, {0, 0, -1});
  int bottomRing = out.GetNumVertices();
  for (int i = 0; i < slices; i++) {
    float t = 2.0f * kPi * float(i) / float(slices);
    b.Add({radius1 * std::cos(t), radius1 * std::sin(t), z0}, {0, 0, -1});
  }
  // The cap is a fan around its centre, and Tri turns it to face -z because all its normals are
  // -z.
  for (int i = 0; i < slices; i++) {
    b.Tri(bottomCentre, bottomRing + i, bottomRing + (i + 1) % slices);
  }

  // sides
  int sideStart = out.GetNumVertices();
  for (int s = 0; s <= stacks; s++) {
    // f runs from 0 to 1 over the stacks, interpolating the radius linearly from radius1 to
    // radius2.
    float f = float(s) / float(stacks);
    float r = radius1 + (radius2 - radius1) * f;
    float z = z0 + length * f;
    for (int i = 0; i < slices; i++) {
      float t = 2.0f * kPi * float(i) / float(slices);
      // The side normal (cos t, sin t, slope) is normalized by Add. With radius1 = 1, radius2 = 0
      // and length 1 the slope is 1, tilting the normal 45 degrees toward +z. Zero length uses
      // slope 0.
      b.Add({r * std::cos(t), r * std::sin(t), z}, {std::cos(t), std::sin(t), slope});
    }
  }
  for (int s = 0; s < stacks; s++) {
    int r0 = sideStart + s * slices, r1 = r0 + slices;
    for (int i = 0; i < slices; i++) {
      // The modulo joins the last slice to the first, so the seam needs no duplicate vertex.
      int j = (i + 1) % slices;
      b.Quad(r0 + i, r0 + j, r1 + j, r1 + i);
    }
  }

  // top cap (z = +length/2, facing +z)
  int topRing = out.GetNumVertices();
  // The top ring uses radius2 and z = +length/2, with its centre added after the ring.
  for (int i = 0; i < slices; i++) {
    float t = 2.0f * kPi * float(i) / float(slices);
    b.Add({radius2 * std::cos(t), radius2 * std::sin(t), -z0}, {0, 0, 1});
  }
  int topCentre = b.Add({0, 0, -z0}, {0, 0, 1});
  for (int i = 0; i < slices; i++) {
    b.Tri(topCentre, topRing + i, topRing + (i + 1) % slices);
  }
  return true;
}

//------------------------------------------------------------------------------
bool zShapeGen::Sphere(float radius, int slices, int stacks, zShapeGeometry& out) {
  out.Clear();
  if (!GoodSize(radius) || slices < 2 || stacks < 2) return false;
  // Each pole is added once, plus stacks-1 rings. For 12 slices and 6 stacks that is 2 + 12*5 = 62
  // vertices.
  long long numVerts = 2LL + (long long)slices * (stacks - 1);
  if (numVerts > MaxVertices) return false;
  Builder b(out);
  int top = b.Add({0, 0, radius}, {0, 0, 1});
  for (int s = 1; s < stacks; s++) {
    // phi runs from 0 at +z to pi at -z; only the inner values s = 1 to stacks-1 produce rings.
    float phi = kPi * float(s) / float(stacks);
    for (int i = 0; i < slices; i++) {
      float t = 2.0f * kPi * float(i) / float(slices);
      V3 n = {std::sin(phi) * std::cos(t), std::sin(phi) * std::sin(t), std::cos(phi)};
      b.Add({n.x * radius, n.y * radius, n.z * radius}, n);
    }
  }
  int bottom = b.Add({0, 0, -radius}, {0, 0, -1});
  for (int i = 0; i < slices; i++) {
    // Ring vertices start at index 1 because the top pole is vertex 0.
    b.Tri(top, 1 + i, 1 + (i + 1) % slices);
  }
  // stacks-1 rings leave stacks-2 bands of quads between them.
  for (int s = 0; s < stacks - 2; s++) {
    int r0 = 1 + s * slices, r1 = r0 + slices;
    for (int i = 0; i < slices; i++) {
      int j = (i + 1) % slices;
      b.Quad(r0 + i, r0 + j, r1 + j, r1 + i);
    }
  }
  // This is the index of the first vertex in the last ring, which the bottom pole fans from.
  int last = 1 + (stacks - 2) * slices;
  for (int i = 0; i < slices; i++) {
    b.Tri(bottom, last + i, last + (i + 1) % slices);
  }
  return true;
}

//------------------------------------------------------------------------------
bool zShapeGen::Torus(float innerRadius, float outerRadius, int sides, int rings, zShapeGeometry& out) {
  out.Clear();
  // At least 3 sides and 3 rings are required.
  if (!GoodSize(innerRadius) || !GoodSize(outerRadius) || sides < 3 || rings < 3) return false;
  // The loops add exactly sides*rings vertices, for example 18*12 = 216.
  if ((long long)sides * rings > MaxVertices) return false;
  Builder b(out);
  for (int r = 0; r < rings; r++) {
    float theta = 2.0f * kPi * float(r) / float(rings);
    float ct = std::cos(theta), st = std::sin(theta);
    for (int s = 0; s < sides; s++) {
      float phi = 2.0f * kPi * float(s) / float(sides);
      float cp = std::cos(phi), sp = std::sin(phi);
      V3 n = {cp * ct, cp * st, sp};
      // theta turns around the z axis and phi around the tube. The tube cross-section has radius
      // innerRadius, and its centre lies outerRadius from the z axis.
      float d = outerRadius + innerRadius * cp;
      b.Add({d * ct, d * st, innerRadius * sp}, n);
    }
  }
  for (int r = 0; r < rings; r++) {
    // The modulo wraps the last ring onto the first, closing the torus without duplicate vertices.
    int r0 = r * sides, r1 = ((r + 1) % rings) * sides;
    for (int s = 0; s < sides; s++) {
      int t = (s + 1) % sides;
      b.Quad(r0 + s, r0 + t, r1 + t, r1 + s);
    }
  }
  return true;
}

//------------------------------------------------------------------------------
bool zShapeGen::Teapot(zShapeGeometry& out) {
  out.Clear();
  Builder b(out);
  // Each patch copy is a 9x9 grid of vertices (81) with 8x8 quads. The 6*4 + 4*2 = 32 copies give
  // 2592 vertices.
  const int steps = 8;
  const float scale = 0.5f;
  // With scale 0.5 the heights 0 to 3.15 map to y from -0.7875 to 0.7875.
  const float zCentre = 1.575f;  // half the height of the pot with its lid
  for (int p = 0; p < 10; p++) {
    const float orient = PatchOrientation(p);
    // The first six patches (rim, body, lid and bottom) get four copies; the handle and spout get
    // two.
    const int copies = p < 6 ? 4 : 2;
    for (int c = 0; c < copies; c++) {
      // copy 0 as given, 1 mirrored in y, 2 in x, 3 in x and y
      const float mx = (c >= 2) ? -1.0f : 1.0f;
      const float my = (c & 1) ? -1.0f : 1.0f;
      int base = out.GetNumVertices();
      for (int i = 0; i <= steps; i++) {
        float u = float(i) / float(steps);
        for (int j = 0; j <= steps; j++) {
          float v = float(j) / float(steps);
          V3 pos, dummy;
          // The position comes from EvalPatch, while the normal is taken from PatchNormal so that
          // collapsed points still get a usable direction.
          EvalPatch(p, u, v, pos, dummy);
          V3 n = PatchNormal(p, u, v);
          // Normals are mirrored along with positions. The grid's index order stays the same
          // because Tri rewinds each triangle from the mirrored normals.
          n = {n.x * orient * mx, n.y * orient * my, n.z * orient};
          pos = {pos.x * mx, pos.y * my, pos.z};
          // z up becomes y up: (x, y, z) -> (x, z, -y)
          b.Add({pos.x * scale, (pos.z - zCentre) * scale, -pos.y * scale}, {n.x, n.z, -n.y});
        }
      }
      for (int i = 0; i < steps; i++) {
        for (int j = 0; j < steps; j++) {
          // a is grid vertex (i, j) in rows of steps+1. The quad visits (i,j), (i+1,j), (i+1,j+1),
          // (i,j+1), and degenerate halves at collapsed edges are dropped.
          int a = base + i * (steps + 1) + j;
          b.Quad(a, a + steps + 1, a + steps + 2, a + 1, true);
        }
      }
    }
  }
  return true;
}

//------------------------------------------------------------------------------
bool zShapeGen::Standard(int shapeType, zShapeGeometry& out) {
  // Shape numbers 0 to 4 produce fixed-size shapes. Any other number clears the output and returns
  // false.
  switch (shapeType) {
    case 0:
      return Box(1.0f, 1.0f, 1.0f, out);
    case 1:
      return Cylinder(1.0f, 1.0f, 1.0f, 18, 1, out);
    case 2:
      return Sphere(1.0f, 12, 6, out);
    case 3:
      return Torus(1.0f, 0.5f, 18, 12, out);
    case 4:
      return Teapot(out);
    default:
      out.Clear();
      return false;
  }
}
