// matrix44 and matrix33: conventions, products, rotations, inverses and the
// quaternion conversions.
#include "mathtest.h"

namespace {

// Rotated entries that should be exactly 0 or 1 are only close to them after a quarter turn in
// float, so the rotation checks use tolerances.
const float kHalfPi = Z_PI / 2;

// A default matrix44 is the identity (see the first test), so writing row three gives a pure
// translation.
matrix44 Translation(float x, float y, float z) {
  matrix44 m;
  m.SetTranslation(vector3(x, y, z));
  return m;
}

// SetFromQuaternion also clears the translation row and the fourth column, so the result is a pure
// rotation.
matrix44 FromQuat(const quaternion& q) {
  matrix44 m;
  m.SetFromQuaternion(q);
  return m;
}

quaternion AxisAngle(const vector3& axis, float angle) {
  quaternion q;
  q.SetRotateAxisAngle(axis, angle);
  return q;
}

TEST(Matrix44, LayoutIsRowMajorWithTranslationInRowThree) {
  matrix44 id;
  EXPECT_EQ(id, matrix44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
  matrix44 m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  // Constructor argument i goes to m[i / 4][i % 4], and the rows lie one after another in memory,
  // so flat index 13 is m[3][1].
  for (int i = 0; i < 16; i++) EXPECT_EQ(m.m[i / 4][i % 4], (float)i);
  EXPECT_EQ((&m.m[0][0])[13], 13.0f);

  matrix44 t;
  t.SetTranslation(vector3(7, 8, 9));
  EXPECT_EQ(t.m[3][0], 7.0f);
  EXPECT_EQ(t.m[3][1], 8.0f);
  EXPECT_EQ(t.m[3][2], 9.0f);
  EXPECT_EQ(t.Position(), vector3(7, 8, 9));
  // Translate adds to the position: (7, 8, 9) + (1, 1, -9) gives (8, 9, 0).
  t.Translate(vector3(1, 1, -9));
  EXPECT_EQ(t.Position(), vector3(8, 9, 0));
}

TEST(Matrix44, PointsAreRowVectorsMultipliedFromTheLeft) {
  // x' = x m00 + y m10 + z m20 + m30 (likewise y', z').
  matrix44 m(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 20, 30, 1);
  const vector3 p(1, 1, 2);
  // For p = (1, 1, 2): x' = 1·1 + 1·4 + 2·7 + 10 = 29, y' = 2 + 5 + 16 + 20 = 43, z' = 3 + 6 + 18
  // + 30 = 57.
  const vector3 expected(1 + 4 + 14 + 10, 2 + 5 + 16 + 20, 3 + 6 + 18 + 30);
  EXPECT_EQ(m.TransformCoord(p), expected);
  EXPECT_EQ(p * m, expected);
  EXPECT_EQ(vector4(p) * m, vector4(expected, 1.0f));
  // A direction (w = 0) ignores the translation row.
  EXPECT_EQ(vector4(p, 0.0f) * m, vector4(expected - vector3(10, 20, 30), 0.0f));
  EXPECT_EQ(m.TransformNormal(p), expected - vector3(10, 20, 30));
}

TEST(Matrix44, ProductAppliesLeftOperandFirst) {
  matrix44 rot;
  rot.RotateZ(kHalfPi);
  const matrix44 move = Translation(5, 0, 0);
  const vector3 p(1, 0, 0);
  // With row vectors, p * (A * B) is (p * A) * B. Rotating (1, 0, 0) to (0, 1, 0) and then moving
  // it gives (5, 1, 0). Moving it first gives (6, 0, 0), which the rotation turns to (0, 6, 0).
  struct Case { const char* what; matrix44 m; vector3 expected; } cases[] = {
      {"rotate, then move", rot * move, {5, 1, 0}},
      {"move, then rotate", move * rot, {0, 6, 0}},
  };
  for (const Case& c : cases) EXPECT_TRUE(mtest::Near(p * c.m, c.expected, 1e-5f)) << c.what;

  // A child's world matrix is its local matrix times its parent's.
  const matrix44 parent = Translation(0, 0, 10), local = rot * Translation(1, 0, 0);
  // local turns (1, 0, 0) to (0, 1, 0) and moves it to (1, 1, 0), and then the parent adds 10 in
  // z.
  EXPECT_TRUE(mtest::Near(vector3(1, 0, 0) * (local * parent), vector3(1, 1, 10), 1e-5f));

  matrix44 acc = rot;
  acc *= move;
  EXPECT_EQ(acc, rot * move);
}

TEST(Matrix44, RotationsTurnTheAxisRowsOfTheIdentity) {
  // Row r of the rotated identity is the image of axis r. A positive angle turns x toward y about
  // z, y toward z about x, and z toward x about y.
  struct Case { int axis; int row; vector3 expected; } cases[] = {
      {2, 0, {0, 1, 0}},   // RotateZ: x axis -> y
      {2, 1, {-1, 0, 0}},  // RotateZ: y axis -> -x
      {0, 1, {0, 0, 1}},   // RotateX: y axis -> z
      {0, 2, {0, -1, 0}},  // RotateX: z axis -> -y
      {1, 2, {1, 0, 0}},   // RotateY: z axis -> x
      {1, 0, {0, 0, -1}},  // RotateY: x axis -> -z
  };
  for (const Case& c : cases) {
    matrix44 m;
    if (c.axis == 0) m.RotateX(kHalfPi);
    if (c.axis == 1) m.RotateY(kHalfPi);
    if (c.axis == 2) m.RotateZ(kHalfPi);
    const vector3 row(m.m[c.row][0], m.m[c.row][1], m.m[c.row][2]);
    EXPECT_TRUE(mtest::Near(row, c.expected, 1e-6f)) << "axis " << c.axis << " row " << c.row;
  }
}

TEST(Matrix44, RotateScaleAndTranslateApplyAfterTheMatrix) {
  // Each of them is this = this x (that transform), translation row included.
  mtest::Random rnd(11);
  const vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int n = 0; n < 50; n++) {
    const matrix44 base = rnd.Affine();
    const float a = rnd.Uniform(-3, 3);
    for (int axis = 0; axis < 3; axis++) {
      matrix44 m = base;
      if (axis == 0) m.RotateX(a);
      if (axis == 1) m.RotateY(a);
      if (axis == 2) m.RotateZ(a);
      // The comparison goes through SetRotateAxisAngle and SetFromQuaternion, so RotateX, RotateY
      // and RotateZ must turn in the same sense as a quaternion about that axis.
      ASSERT_TRUE(mtest::Near(m, base * FromQuat(AxisAngle(axes[axis], a)), 1e-4f)) << "axis " << axis;
    }
    const vector3 s = rnd.Vector(0.1f, 3);
    matrix44 scaled = base, sm;
    scaled.Scale(s);
    // sm starts as the identity, so setting its diagonal makes a pure scale.
    sm.m[0][0] = s.x;
    sm.m[1][1] = s.y;
    sm.m[2][2] = s.z;
    ASSERT_TRUE(mtest::Near(scaled, base * sm, 1e-5f));
    const vector3 t = rnd.Vector(-5, 5);
    matrix44 moved = base;
    moved.Translate(t);
    ASSERT_TRUE(mtest::Near(moved, base * Translation(t.x, t.y, t.z), 1e-5f));
  }
}

TEST(Matrix44, MultAffineMatchesTheFullProduct) {
  mtest::Random rnd(12);
  for (int n = 0; n < 100; n++) {
    const matrix44 a = rnd.Affine(), b = rnd.Affine();
    matrix44 m = a;
    m.MultAffine(b);
    ASSERT_TRUE(mtest::Near(m, a * b, 1e-4f)) << "case " << n;
    // MultAffine writes an affine fourth column of (0, 0, 0, 1) exactly, not just within the
    // tolerance.
    ASSERT_EQ(m.m[0][3], 0.0f);
    ASSERT_EQ(m.m[3][3], 1.0f);
  }
  // Whatever the fourth column held, the result is affine.
  matrix44 odd(1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 1, 2, 3, 8);
  // odd's fourth column is (5, 6, 7, 8), but the result is the product with that column taken as
  // (0, 0, 0, 1). The 3 x 3 part stays the identity, and the translation becomes (1 + 1, 2 + 1, 3
  // + 1) = (2, 3, 4).
  odd.MultAffine(Translation(1, 1, 1));
  EXPECT_EQ(odd, matrix44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1));
}

TEST(Matrix44, Determinant) {
  // A translation row does not change the determinant of an affine matrix, so diag(2, 3, 4) gives
  // 2 · 3 · 4 = 24.
  struct Case { matrix44 m; float det; } cases[] = {
      {matrix44(), 1.0f},
      {matrix44(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 9, 9, 9, 1), 24.0f},
      {matrix44(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -1.0f},  // swapped rows
      {matrix44(1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2), 72.0f},
      {matrix44(1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 1, 0, 0, 1), 0.0f},  // equal rows
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.m.Det(), c.det) << c.m;

  mtest::Random rnd(13);
  for (int n = 0; n < 50; n++) {
    const matrix44 a = rnd.Affine(), b = rnd.Affine();
    // The tolerance is relative because determinants of these matrices vary in size with their
    // random scales.
    ASSERT_NEAR((a * b).Det(), a.Det() * b.Det(), 1e-3f * std::fabs(a.Det() * b.Det()));
  }
}

TEST(Matrix44, InvertGivesIdentityProducts) {
  mtest::Random rnd(14);
  for (int n = 0; n < 300; n++) {
    matrix44 m = rnd.Affine();
    // Give some of them a projective fourth column too.
    if (n % 2) {
      // Odd-numbered cases get a nonzero fourth column with m33 in [2, 4], which makes them
      // non-affine and checks the general inverse in both orders.
      m.m[0][3] = rnd.Uniform(-0.3f, 0.3f);
      m.m[1][3] = rnd.Uniform(-0.3f, 0.3f);
      m.m[2][3] = rnd.Uniform(-0.3f, 0.3f);
      m.m[3][3] = rnd.Uniform(2.0f, 4.0f);
    }
    matrix44 inv = m;
    ASSERT_TRUE(inv.Invert()) << m;
    ASSERT_TRUE(mtest::Near(m * inv, matrix44(), 1e-4f)) << "case " << n;
    ASSERT_TRUE(mtest::Near(inv * m, matrix44(), 1e-4f)) << "case " << n;
  }
  // A perspective projection (fourth column (0, 0, -1, 0)) inverts as well.
  const float h = 1.0f / std::tan(0.5f), zn = 0.1f, zf = 5000.0f;
  // h is 1 / tan(0.5) and the aspect ratio is 4/3. Because m33 is 0, this matrix is not affine,
  // and it is checked with a looser tolerance.
  matrix44 proj(h / (4.0f / 3.0f), 0, 0, 0, 0, h, 0, 0, 0, 0, zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0);
  matrix44 pinv = proj;
  ASSERT_TRUE(pinv.Invert());
  EXPECT_TRUE(mtest::Near(proj * pinv, matrix44(), 1e-3f));
}

TEST(Matrix44, SingularMatricesAreLeftUnchanged) {
  const matrix44 cases[] = {
      matrix44(1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3),  // zero row
      matrix44(1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 1, 0, 0, 1),  // equal rows
      matrix44(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  };
  for (const matrix44& c : cases) {
    matrix44 m = c;
    // Invert returns false on a singular matrix and writes nothing, so the matrix still equals the
    // original case.
    EXPECT_FALSE(m.Invert());
    EXPECT_EQ(m, c);
  }
  // InvertAffine looks at the 3 x 3 part only.
  matrix44 flat;
  // Scale(1, 0, 1) zeroes the second column of the 3 x 3 part, so InvertAffine fails even though a
  // translation is set.
  flat.Scale(vector3(1, 0, 1));
  flat.SetTranslation(vector3(1, 2, 3));
  const matrix44 before = flat;
  EXPECT_FALSE(flat.InvertAffine());
  EXPECT_EQ(flat, before);
}

TEST(Matrix44, InvertAffine) {
  mtest::Random rnd(15);
  for (int n = 0; n < 300; n++) {
    const matrix44 m = rnd.Affine();
    matrix44 inv = m;
    // The affine inverse must set the fourth column exactly and agree with the general Invert
    // within 1e-4.
    ASSERT_TRUE(inv.InvertAffine());
    ASSERT_TRUE(mtest::Near(m * inv, matrix44(), 1e-4f)) << "case " << n;
    ASSERT_EQ(inv.m[0][3], 0.0f);
    ASSERT_EQ(inv.m[1][3], 0.0f);
    ASSERT_EQ(inv.m[2][3], 0.0f);
    ASSERT_EQ(inv.m[3][3], 1.0f);
    matrix44 full = m;
    ASSERT_TRUE(full.Invert());
    ASSERT_TRUE(mtest::Near(inv, full, 1e-4f)) << "case " << n;
  }
  // Translation alone inverts to the opposite translation.
  matrix44 t = Translation(1, -2, 3);
  ASSERT_TRUE(t.InvertAffine());
  EXPECT_EQ(t, Translation(-1, 2, -3));
}

TEST(Matrix44, QuaternionOfTheIdentityAndBack) {
  EXPECT_EQ(FromQuat(quaternion(0, 0, 0, 1)), matrix44());
  // The identity and the quaternion (0, 0, 0, 1) convert to each other in both directions.
  EXPECT_EQ(matrix44().GetQuaternion(), quaternion(0, 0, 0, 1));
  // SetFromQuaternion clears any translation and fourth column.
  matrix44 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  m.SetFromQuaternion(quaternion());
  EXPECT_EQ(m, matrix44());
}

TEST(Matrix44, QuaternionRoundTripOverRandomRotations) {
  mtest::Random rnd(16);
  for (int n = 0; n < 2000; n++) {
    const quaternion q = rnd.Rotation();
    const matrix44 m = FromQuat(q);
    const quaternion back = m.GetQuaternion();
    // q and -q are the same rotation, so GetQuaternion may return either sign. SameRotation
    // accepts both, and the length check below still requires a unit quaternion.
    ASSERT_TRUE(mtest::SameRotation(back, q, 1e-5f)) << "case " << n;
    ASSERT_NEAR(back.LengthSquared(), 1.0f, 1e-5f);
    ASSERT_TRUE(mtest::Near(FromQuat(back), m, 1e-5f)) << "case " << n;
  }
  // Matrices built from axis rotations convert and rebuild too.
  for (int n = 0; n < 500; n++) {
    matrix44 m;
    m.RotateX(rnd.Uniform(-Z_PI, Z_PI));
    m.RotateY(rnd.Uniform(-Z_PI, Z_PI));
    m.RotateZ(rnd.Uniform(-Z_PI, Z_PI));
    ASSERT_TRUE(mtest::Near(FromQuat(m.GetQuaternion()), m, 1e-5f)) << "case " << n << " " << m;
  }
}

TEST(Matrix44, QuaternionFromMatricesWithoutPositiveTrace) {
  // Half turns have trace -1 and take the largest-diagonal branch; each
  // case picks a different diagonal element (or a tie).
  const float r = 0.70710678f;
  // r is 1/√2, so every axis here is a unit vector. For a half turn each diagonal element is 2a² −
  // 1 for the axis component a, so (r, r, 0) gives (0, 0, −1), a tie between the first two
  // elements.
  struct Case { vector3 axis; float angle; } cases[] = {
      {{1, 0, 0}, Z_PI}, {{0, 1, 0}, Z_PI}, {{0, 0, 1}, Z_PI}, {{r, r, 0}, Z_PI}, {{0, r, r}, Z_PI},
      {{r, 0, -r}, Z_PI}, {{1, 0, 0}, 3.0f}, {{0, 1, 0}, -3.0f}, {{0.6f, 0, 0.8f}, 2.5f}, {{0.48f, 0.6f, 0.64f}, 3.1f},
  };
  for (const Case& c : cases) {
    const quaternion q = AxisAngle(c.axis, c.angle);
    const matrix44 m = FromQuat(q);
    // The trace of a rotation is 1 + 2 cos(angle), which is at most 0 once |angle| is at least
    // about 2.09. Every case here is 2.5 or larger.
    ASSERT_LE(m.m[0][0] + m.m[1][1] + m.m[2][2], 0.0f);
    EXPECT_TRUE(mtest::SameRotation(m.GetQuaternion(), q, 1e-5f)) << "axis " << c.axis << " angle " << c.angle;
  }
}

TEST(Matrix33, MatchesTheRotationPartOfMatrix44) {
  mtest::Random rnd(17);
  for (int n = 0; n < 200; n++) {
    const quaternion q = rnd.Rotation();
    matrix33 r;
    r.SetFromQuaternion(q);
    const matrix44 m = FromQuat(q);
    // A tolerance of 0 requires matrix33 and the upper part of matrix44 to produce identical
    // floats from the same quaternion.
    ASSERT_TRUE(mtest::Near(r, m.GetMatrix33(), 0.0f));
    ASSERT_TRUE(mtest::SameRotation(r.GetQuaternion(), q, 1e-5f));
    const vector3 v = rnd.Vector(-2, 2);
    ASSERT_TRUE(mtest::Near(v * r, v * m, 1e-5f));
    // A rotation's inverse is its transpose.
    matrix33 inv = r, tr = r;
    ASSERT_TRUE(inv.Invert());
    tr.Transpose();
    ASSERT_TRUE(mtest::Near(inv, tr, 1e-5f));
    ASSERT_TRUE(mtest::Near(r * inv, matrix33(), 1e-5f));
  }
  // The second row is twice the first, so the determinant is 0. Invert returns false and leaves
  // the matrix as it was.
  matrix33 singular(1, 2, 3, 2, 4, 6, 0, 0, 1);
  const matrix33 before = singular;
  EXPECT_FALSE(singular.Invert());
  EXPECT_TRUE(mtest::Near(singular, before, 0.0f));
  matrix33 nine(1, 2, 3, 4, 5, 6, 7, 8, 9);
  // matrix33 is row-major too, and YAxis returns row 1.
  EXPECT_EQ(nine.m[1][0], 4.0f);
  EXPECT_EQ(nine.YAxis(), vector3(4, 5, 6));
}

}  // namespace
