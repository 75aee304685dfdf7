// vector2, vector3, vector4 and float4.
#include <type_traits>

#include "mathtest.h"

namespace {

// Value types are copied bitwise and keep their documented layouts.
static_assert(std::is_trivially_copyable_v<vector2> && sizeof(vector2) == 2 * sizeof(float));
// Exact sizes rule out padding and extra members, so an array of these holds exactly that many
// packed floats per element.
static_assert(std::is_trivially_copyable_v<vector3> && sizeof(vector3) == 3 * sizeof(float));
static_assert(std::is_trivially_copyable_v<vector4> && sizeof(vector4) == 4 * sizeof(float));
// float4 has to be fully trivial. The vector types zero themselves in their default constructors,
// so they are only required to be trivially copyable.
static_assert(std::is_trivial_v<float4> && sizeof(float4) == 4 * sizeof(float));
static_assert(std::is_trivially_copyable_v<quaternion> && sizeof(quaternion) == 4 * sizeof(float));
static_assert(std::is_trivially_copyable_v<matrix33> && sizeof(matrix33) == 9 * sizeof(float));
static_assert(std::is_trivially_copyable_v<matrix44> && sizeof(matrix44) == 16 * sizeof(float));
static_assert(std::is_trivially_copyable_v<bbox3> && sizeof(bbox3) == 6 * sizeof(float));
static_assert(std::is_trivially_copyable_v<rectangle> && sizeof(rectangle) == 4 * sizeof(float));

TEST(Vector, DefaultsAreZero) {
  EXPECT_EQ(vector2(), vector2(0, 0));
  EXPECT_EQ(vector3(), vector3(0, 0, 0));
  EXPECT_EQ(vector4(), vector4(0, 0, 0, 0));
}

TEST(Vector3, NormalizeDividesOnlyAboveTheThreshold) {
  // The threshold lies between 1e-8, which is left unchanged, and 2e-7, which is normalised. The
  // zero vector must stay zero rather than turn into NaN.
  struct Case { vector3 in, out; } cases[] = {
      {{1e-8f, 0, 0}, {1e-8f, 0, 0}},       // too short: unchanged
      {{0, 0, 0}, {0, 0, 0}},               // zero stays zero, no NaN
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
      {{0, -2, 0}, {0, -1, 0}},
      {{2e-7f, 0, 0}, {1, 0, 0}},           // just above the threshold
      {{1, 1, 1}, {0.57735027f, 0.57735027f, 0.57735027f}},
  };
  for (const Case& c : cases) {
    vector3 v = c.in;
    v.Normalize();
    EXPECT_TRUE(mtest::Near(v, c.out, 1e-6f)) << "input " << c.in;
  }
}

TEST(Vector3, LengthDotAndCross) {
  vector3 a(3, 0, 4), b(1, 2, 3);
  EXPECT_FLOAT_EQ(a.Length(), 5.0f);
  EXPECT_FLOAT_EQ(a.LengthSquared(), 25.0f);
  // (3, 0, 4) · (1, 2, 3) = 3 + 0 + 12 = 15.
  EXPECT_FLOAT_EQ(a.Dot(b), 15.0f);
  // Right-handed: x cross y = z.
  EXPECT_EQ(vector3::Cross(vector3(1, 0, 0), vector3(0, 1, 0)), vector3(0, 0, 1));
  EXPECT_EQ(vector3::Cross(vector3(0, 1, 0), vector3(0, 0, 1)), vector3(1, 0, 0));
  vector3 c = vector3::Cross(a, b);
  // The cross product of a and b must be perpendicular to both of them.
  EXPECT_FLOAT_EQ(c.Dot(a), 0.0f);
  EXPECT_FLOAT_EQ(c.Dot(b), 0.0f);
}

TEST(Vector3, ArithmeticOperators) {
  vector3 a(1, 2, 3), b(4, 5, 6);
  EXPECT_EQ(a + b, vector3(5, 7, 9));
  EXPECT_EQ(b - a, vector3(3, 3, 3));
  EXPECT_EQ(-a, vector3(-1, -2, -3));
  EXPECT_EQ(a * 2.0f, vector3(2, 4, 6));
  // Scalar multiplication must work with the scalar on either side.
  EXPECT_EQ(2.0f * a, vector3(2, 4, 6));
  EXPECT_EQ(b / 2.0f, vector3(2, 2.5f, 3));
  vector3 c = a;
  c += b;
  c *= 0.5f;
  // The compound operators give (1 + 4, 2 + 5, 3 + 6) * 0.5 = (2.5, 3.5, 4.5), and subtracting (1,
  // 2, 3) leaves 1.5 in each component.
  EXPECT_EQ(c, vector3(2.5f, 3.5f, 4.5f));
  c -= a;
  EXPECT_EQ(c, vector3(1.5f, 1.5f, 1.5f));
}

TEST(Vector3, LerpForms) {
  // Member form: this = from + (this - from) * t.
  vector3 v(10, 20, 30);
  // The argument is the from point, so the result is 2 + (10 - 2) * 0.25 = 4 on x, and likewise 8
  // and 12.
  v.Lerp(vector3(2, 4, 6), 0.25f);
  EXPECT_EQ(v, vector3(4, 8, 12));
  // Two-point form: v0 + (v1 - v0) * t.
  EXPECT_EQ(vector3::Lerp(vector3(0, 0, 0), vector3(4, 8, -4), 0.75f), vector3(3, 6, -3));
  EXPECT_EQ(vector3::Lerp(vector3(1, 2, 3), vector3(4, 8, -4), 0.0f), vector3(1, 2, 3));
}

TEST(Vector3, RotateAboutAxes) {
  const float h = Z_PI / 2;
  // Every case follows the right-hand rule. A turn of 120° about (1, 1, 1) / √3 maps x to y. A
  // negative quarter turn about y takes x to z.
  struct Case { vector3 axis; float angle; vector3 in, out; } cases[] = {
      {{0, 0, 1}, h, {1, 0, 0}, {0, 1, 0}},   // positive turns are counter-clockwise
      {{0, 0, 1}, h, {0, 1, 0}, {-1, 0, 0}},
      {{1, 0, 0}, h, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, h, {0, 0, 1}, {1, 0, 0}},
      {{0, 1, 0}, -h, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, Z_PI, {1, 2, 3}, {-1, -2, 3}},
      {{0.57735027f, 0.57735027f, 0.57735027f}, 2 * Z_PI / 3, {1, 0, 0}, {0, 1, 0}},  // cycles the axes
      {{1, 0, 0}, 0.3f, {5, 0, 0}, {5, 0, 0}},  // a vector on the axis stays
  };
  for (const Case& c : cases) {
    vector3 v = c.in;
    v.Rotate(c.axis, c.angle);
    EXPECT_TRUE(mtest::Near(v, c.out, 1e-5f)) << "axis " << c.axis << " angle " << c.angle;
  }
}

TEST(Vector4, FromVector3AndFloat4) {
  vector4 a(vector3(1, 2, 3));
  // Building a vector4 from a vector3 sets w to 1.
  EXPECT_EQ(a, vector4(1, 2, 3, 1));
  vector4 b(9, 9, 9, 9);
  // Assigning a vector3 also sets w to 1, overwriting the earlier 9.
  b = vector3(4, 5, 6);
  EXPECT_EQ(b, vector4(4, 5, 6, 1));
  // Only the overload with an explicit w can give 0.
  EXPECT_EQ(vector4(vector3(1, 2, 3), 0.0f), vector4(1, 2, 3, 0));
  EXPECT_EQ(b.Xyz(), vector3(4, 5, 6));

  float4 f = {0.5f, 0.25f, 0.125f, 2.0f};
  // float4 converts implicitly to vector4, and ToFloat4 converts back without changing any
  // component.
  vector4 c = f;
  EXPECT_EQ(c, vector4(0.5f, 0.25f, 0.125f, 2.0f));
  float4 g = c.ToFloat4();
  EXPECT_EQ(g.x, 0.5f);
  EXPECT_EQ(g.w, 2.0f);
}

TEST(Vector4, IsEqualWithTolerance) {
  const vector4 base(1, 2, 3, 4);
  // IsEqual allows an absolute difference per component. A difference exactly equal to the
  // tolerance passes, and one out-of-range component, in either direction, fails the whole
  // comparison.
  struct Case { vector4 other; float tol; bool equal; } cases[] = {
      {{1, 2, 3, 4}, 0.0f, true},
      {{1.05f, 1.95f, 3.05f, 3.95f}, 0.1f, true},
      {{1.5f, 2, 3, 4}, 0.5f, true},          // difference equal to the tolerance counts
      {{1, 2, 3, 4.2f}, 0.1f, false},         // only w is off
      {{0.8f, 2, 3, 4}, 0.1f, false},         // below as well as above
  };
  for (const Case& c : cases) EXPECT_EQ(base.IsEqual(c.other, c.tol), c.equal) << c.other << " tol " << c.tol;
}

TEST(Vector4, ArithmeticAndNormalize) {
  vector4 a(1, 2, 3, 4);
  EXPECT_EQ(a * 2.0f, vector4(2, 4, 6, 8));
  EXPECT_EQ(a - a, vector4());
  EXPECT_EQ(a + vector4(1, 1, 1, 1), vector4(2, 3, 4, 5));
  vector4 z;
  // Normalising the zero vector4 leaves it zero. (0, 0, 3, 4) has length 5, so it becomes (0, 0,
  // 0.6, 0.8).
  z.Normalize();
  EXPECT_EQ(z, vector4());
  vector4 n(0, 0, 3, 4);
  n.Normalize();
  EXPECT_TRUE(mtest::Near(n, vector4(0, 0, 0.6f, 0.8f), 1e-6f));
}

TEST(Vector2, ArithmeticAndNormalize) {
  vector2 a(1, 2), b(0.5f, -1);
  EXPECT_EQ(a + b, vector2(1.5f, 1));
  EXPECT_EQ(a - b, vector2(0.5f, 3));
  EXPECT_EQ(a * 2.0f, vector2(2, 4));
  vector2 c(3, 4);
  EXPECT_FLOAT_EQ(c.Length(), 5.0f);
  c.Normalize();
  EXPECT_TRUE(mtest::Near(c, vector2(0.6f, 0.8f), 1e-6f));
  // A length of 1e-9 is below the normalisation threshold, so this vector is left unchanged.
  vector2 tiny(1e-9f, 0);
  tiny.Normalize();
  EXPECT_EQ(tiny, vector2(1e-9f, 0));
}

}  // namespace
