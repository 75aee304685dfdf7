// bbox3, sphere, rectangle, line3 and vector3envelopecurve.
#include "common/assertbanner.h"
#include <cmath>
#include <vector>

#include "mathtest.h"

namespace {

TEST(BBox3, DefaultAndCentreExtentsForm) {
  bbox3 b;
  EXPECT_EQ(b.vmin, vector3(0, 0, 0));
  EXPECT_EQ(b.vmax, vector3(0, 0, 0));
  // The two-vector constructor reads its arguments as centre and extents. Centre (1, 2, 3) ± (0.5,
  // 1, 2) gives (0.5, 1, 1) to (1.5, 3, 5), and Size is twice the extents.
  bbox3 c(vector3(1, 2, 3), vector3(0.5f, 1, 2));
  EXPECT_EQ(c.vmin, vector3(0.5f, 1, 1));
  EXPECT_EQ(c.vmax, vector3(1.5f, 3, 5));
  EXPECT_EQ(c.Center(), vector3(1, 2, 3));
  EXPECT_EQ(c.Extents(), vector3(0.5f, 1, 2));
  EXPECT_EQ(c.Size(), vector3(1, 2, 4));
  // Set also takes a centre and extents: centre (-1, -1, -1) with extents (1, 1, 1) spans -2 to 0
  // on each axis.
  b.Set(vector3(-1, -1, -1), vector3(1, 1, 1));
  EXPECT_EQ(b.vmin, vector3(-2, -2, -2));
  EXPECT_EQ(b.vmax, vector3(0, 0, 0));
}

TEST(BBox3, ExtendBoundsThePoints) {
  // The four cases cover one point, mixed signs, all-negative points, and coordinates just inside
  // ±1e6, which must still move the bounds.
  struct Case { std::vector<vector3> points; vector3 vmin, vmax; } cases[] = {
      {{{2, 3, 4}}, {2, 3, 4}, {2, 3, 4}},
      {{{1, 5, -2}, {-3, 0, 7}, {2, 2, 2}}, {-3, 0, -2}, {2, 5, 7}},
      {{{-5, -6, -7}, {-1, -2, -3}}, {-5, -6, -7}, {-1, -2, -3}},  // all negative
      {{{999999, -999999, 0}, {0, 0, 0}}, {0, -999999, 0}, {999999, 0, 0}},
  };
  for (const Case& c : cases) {
    bbox3 b;
    b.BeginExtend();
    // The three-float and vector3 overloads of Extend must give the same bounds.
    for (const vector3& p : c.points) b.Extend(p.x, p.y, p.z);
    EXPECT_EQ(b.vmin, c.vmin);
    EXPECT_EQ(b.vmax, c.vmax);
    bbox3 v;
    v.BeginExtend();
    for (const vector3& p : c.points) v.Extend(p);
    EXPECT_EQ(v.vmin, c.vmin);
    EXPECT_EQ(v.vmax, c.vmax);
  }
  bbox3 empty;
  empty.BeginExtend();
  // BeginExtend sets vmin to +1e6 and vmax to -1e6 on every axis, so the first point replaces
  // both. Points beyond ±1e6 lie outside the start values.
  EXPECT_EQ(empty.vmin, vector3(1e6f, 1e6f, 1e6f));
  EXPECT_EQ(empty.vmax, vector3(-1e6f, -1e6f, -1e6f));
  // Merging a box into an empty one gives that box.
  empty.Extend(bbox3(vector3(1, 1, 1), vector3(1, 2, 3)));
  EXPECT_EQ(empty.vmin, vector3(0, -1, -2));
  EXPECT_EQ(empty.vmax, vector3(2, 3, 4));
}

TEST(BBox3, ContainsAndIntersectsIncludeTheFaces) {
  // The box spans -1 to 1 on each axis. Points lying on a face or a corner count as inside, while
  // 1.001 on x is outside.
  const bbox3 b(vector3(0, 0, 0), vector3(1, 1, 1));
  struct PointCase { vector3 p; bool inside; } points[] = {
      {{0, 0, 0}, true}, {{1, 1, 1}, true}, {{-1, 0.5f, 1}, true}, {{1.001f, 0, 0}, false}, {{0, 0, -1.5f}, false},
  };
  for (const PointCase& c : points) EXPECT_EQ(b.Contains(c.p), c.inside) << c.p;
  struct BoxCase { bbox3 other; bool hit; } boxes[] = {
      {bbox3(vector3(2, 0, 0), vector3(1, 1, 1)), true},      // touching faces
      {bbox3(vector3(2.5f, 0, 0), vector3(1, 1, 1)), false},  // apart along x only
      {bbox3(vector3(0, 0, 0), vector3(0.1f, 0.1f, 0.1f)), true},
      {bbox3(vector3(0, 0, 5), vector3(10, 10, 1)), false},
  };
  for (const BoxCase& c : boxes) {
    EXPECT_EQ(b.Intersects(c.other), c.hit);
    EXPECT_EQ(c.other.Intersects(b), c.hit);
  }
}

TEST(BBox3, TransformBoundsTheMovedCorners) {
  bbox3 b;
  // SetCorners takes the minimum and maximum corners directly, unlike the centre-and-extents
  // constructor.
  b.SetCorners(vector3(0, 0, 0), vector3(2, 1, 1));
  matrix44 m;
  m.RotateZ(Z_PI / 2);
  m.Translate(vector3(10, 0, 0));
  // Turning 90° about z maps (2, 0, 0) to (0, 2, 0) and (0, 1, 0) to (-1, 0, 0). The expected x
  // range of 9 to 10 shows that the rotation is applied before the translation of +10 on x.
  b.Transform(m);
  EXPECT_TRUE(mtest::Near(b.vmin, vector3(9, 0, 0), 1e-5f));
  EXPECT_TRUE(mtest::Near(b.vmax, vector3(10, 2, 1), 1e-5f));
}

TEST(Sphere, ConstructorsAndTests) {
  const sphere a(vector3(1, 2, 3), 2.0f), b(1, 2, 3, 2.0f);
  EXPECT_EQ(a.center, b.center);
  EXPECT_EQ(a.radius, b.radius);
  // The surface counts as inside: (1, 2, 5) lies exactly at radius 2 from the centre.
  EXPECT_TRUE(a.Contains(vector3(1, 2, 5)));
  EXPECT_FALSE(a.Contains(vector3(1, 2, 5.01f)));
  // Centres 4 apart equal the sum of the two radii, so the spheres touch and count as
  // intersecting.
  EXPECT_TRUE(a.Intersects(sphere(vector3(5, 2, 3), 2.0f)));   // touching
  EXPECT_FALSE(a.Intersects(sphere(vector3(5.1f, 2, 3), 2.0f)));
  // This box starts at x = 3, exactly 2 from the centre, so it touches the sphere.
  EXPECT_TRUE(a.Intersects(bbox3(vector3(4, 2, 3), vector3(1, 1, 1))));
  // The box corner nearest the centre is sqrt(3) * 1.2 away: outside radius 2.
  EXPECT_FALSE(a.Intersects(bbox3(vector3(3.2f, 4.2f, 5.2f), vector3(1, 1, 1))));
}

TEST(Rectangle, SizeMidpointAndContains) {
  // The rectangle is built from two corners, not from a centre and extents, so its width and
  // height are 0.75 - 0.25 and 1.0 - 0.5.
  const rectangle r(vector2(0.25f, 0.5f), vector2(0.75f, 1.0f));
  EXPECT_EQ(r.Width(), 0.5f);
  EXPECT_EQ(r.Height(), 0.5f);
  EXPECT_EQ(r.Size(), vector2(0.5f, 0.5f));
  EXPECT_EQ(r.Midpoint(), vector2(0.5f, 0.75f));
  struct Case { vector2 p; bool inside; } cases[] = {
      {{0.5f, 0.75f}, true},  {{0.25f, 0.5f}, true},  {{0.75f, 1.0f}, true}, {{0.25f, 0.9f}, true},
      {{0.2499f, 0.6f}, false}, {{0.5f, 1.0001f}, false}, {{0.8f, 0.2f}, false},
  };
  // Contains and Inside must agree, and both include the edges and corners.
  for (const Case& c : cases) {
    EXPECT_EQ(r.Contains(c.p), c.inside) << c.p;
    EXPECT_EQ(r.Inside(c.p), c.inside) << c.p;
  }
  // A default rectangle has both corners at the origin.
  EXPECT_EQ(rectangle().corner0, vector2(0, 0));
  EXPECT_EQ(rectangle().corner1, vector2(0, 0));
}

TEST(Line3, StartAndVector) {
  line3 l;
  // Set takes a start and an end. It stores b as the start and m as end - start, so Length is |(3,
  // 4, 0)| = 5 and Ipol(0.5) is b + m / 2.
  l.Set(vector3(1, 1, 1), vector3(4, 5, 1));
  EXPECT_EQ(l.b, vector3(1, 1, 1));
  EXPECT_EQ(l.m, vector3(3, 4, 0));
  EXPECT_EQ(l.End(), vector3(4, 5, 1));
  EXPECT_FLOAT_EQ(l.Length(), 5.0f);
  EXPECT_EQ(l.Ipol(0.5f), vector3(2.5f, 3, 1));
  // ClosestPoint returns the segment parameter clamped to 0 to 1. A point beyond the end gives 1
  // and one before the start gives 0.
  EXPECT_FLOAT_EQ(l.ClosestPoint(vector3(10, 10, 1)), 1.0f);
  EXPECT_FLOAT_EQ(l.ClosestPoint(vector3(-10, -10, 1)), 0.0f);
  // The point (1, 1, 3) lies 2 above the start along z, perpendicular to m, so its distance is 2.
  EXPECT_FLOAT_EQ(l.Distance(vector3(1, 1, 3)), 2.0f);
  const line3 point(vector3(2, 2, 2), vector3(2, 2, 2));
  // A segment of zero length must still give parameter 0 exactly, not NaN.
  EXPECT_EQ(point.ClosestPoint(vector3(0, 0, 0)), 0.0f);
  line2 l2(vector2(1, 1), vector2(4, 5));
  EXPECT_FLOAT_EQ(l2.Length(), 5.0f);
  EXPECT_EQ(l2.End(), vector2(4, 5));
}

class EnvelopeCurve : public ::testing::Test {
 protected:
  // The inner key positions 0.25 and 0.75 split 0 to 1 into three linear segments: k0 to k1, k1 to
  // k2, and k2 to k3.
  const vector3 k0{0, 0, 0}, k1{4, 8, -4}, k2{8, 0, 2}, k3{1, 2, 3};
  const vector3envelopecurve curve{k0, k1, k2, k3, 0.25f, 0.75f};
};

TEST_F(EnvelopeCurve, Defaults) {
  // With every key at (1, 1, 1), the curve returns (1, 1, 1) wherever the inner key positions lie.
  vector3envelopecurve c;
  for (const vector3& k : c.keyFrameValues) EXPECT_EQ(k, vector3(1, 1, 1));
  EXPECT_EQ(c.keyFramePos1, 0.2f);
  EXPECT_EQ(c.keyFramePos2, 0.8f);
  EXPECT_EQ(c.GetValue(0.5f), vector3(1, 1, 1));
}

TEST_F(EnvelopeCurve, ThreeLinearSegments) {
  // The midpoint of each segment must give the average of its two keys, for example 0.125 between
  // k0 and k1.
  struct Case { float pos; vector3 expected; } cases[] = {
      {0.0f, k0},
      {0.125f, (k0 + k1) * 0.5f},
      {0.25f, k1},
      {0.5f, (k1 + k2) * 0.5f},
      {0.75f, k2},
      {0.875f, (k2 + k3) * 0.5f},
      {1.0f, k3},
  };
  for (const Case& c : cases) EXPECT_TRUE(mtest::Near(curve.GetValue(c.pos), c.expected, 1e-5f)) << "pos " << c.pos;
  EXPECT_EQ(curve.GetValue(0.25f), k1);  // exactly the key
}

TEST_F(EnvelopeCurve, ResultsAreIndependentValues) {
  // Two values of one expression must not share storage.
  const vector3 sum = curve.GetValue(0.0f) + curve.GetValue(0.25f);
  EXPECT_EQ(sum, k0 + k1);
  // Binding a const reference to a value that GetValue returns extends its lifetime. The later
  // call at 0.0 must therefore leave held equal to k2.
  const vector3& held = curve.GetValue(0.75f);
  curve.GetValue(0.0f);
  EXPECT_EQ(held, k2);
}

TEST_F(EnvelopeCurve, DegenerateKeyPositionsStayFinite) {
  // Each case makes one segment zero wide: t0 = 0, t1 = 1, or t0 = t1. The value at that position
  // must be finite and equal the named key.
  struct Case { float t0, t1, pos; vector3 expected; } cases[] = {
      {0.25f, 1.0f, 1.0f, k3},   // last segment of zero width ends on k3
      {0.0f, 0.5f, 0.0f, k1},    // first segment of zero width starts on k1
      {0.5f, 0.5f, 0.5f, k2},    // middle segment of zero width
  };
  for (const Case& c : cases) {
    vector3envelopecurve e(k0, k1, k2, k3, c.t0, c.t1);
    const vector3 v = e.GetValue(c.pos);
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << v;
    EXPECT_TRUE(mtest::Near(v, c.expected, 1e-6f)) << "t0 " << c.t0 << " t1 " << c.t1 << " pos " << c.pos;
  }
}

TEST_F(EnvelopeCurve, PositionOutsideTheUnitRangeIsFatal) {
  // GetValue asserts 0 <= pos <= 1. The death output must show the assertion banner followed by
  // the failed condition.
  EXPECT_DEATH(curve.GetValue(1.5f), ZTEST_ASSERT_BANNER ".*pos <= 1\\.0");
  EXPECT_DEATH(curve.GetValue(-0.01f), ZTEST_ASSERT_BANNER ".*pos >= 0\\.0");
}

}  // namespace
