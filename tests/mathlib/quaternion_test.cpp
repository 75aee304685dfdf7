// quaternion: rotation of vectors, Hamilton product, inverse, slerp.
#include "mathtest.h"

namespace {

// The default constructor has to produce the identity, which is (0, 0, 0, 1) with w stored last.
// Rotating by it must therefore return the vector unchanged, component for component.
TEST(Quaternion, DefaultIsIdentity) {
  quaternion q;
  EXPECT_EQ(q, quaternion(0, 0, 0, 1));
  EXPECT_EQ(q.Rotate(vector3(1, 2, 3)), vector3(1, 2, 3));
}

TEST(Quaternion, HamiltonProductOfBasisUnits) {
  const quaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0), one(0, 0, 0, 1);
  // The table covers the cyclic products (i*j = k and so on), their reversed orders, which flip
  // the sign, the squares of i, j and k, which give -1, and the identity on either side, which
  // must leave k as it is.
  struct Case { quaternion a, b, product; } cases[] = {
      {i, j, k}, {j, k, i}, {k, i, j}, {j, i, -k}, {k, j, -i}, {i, k, -j},
      {i, i, -one}, {j, j, -one}, {k, k, -one}, {one, k, k}, {k, one, k},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a * c.b, c.product) << c.a << " * " << c.b;
  quaternion q = i;
  // The compound form must give the same result as the binary product: i *= j leaves k.
  q *= j;
  EXPECT_EQ(q, k);
}

// Each of the 500 seeded cases reaches one rotation by three routes and compares them. The routes
// are quaternion Rotate, vector3::Rotate about the same axis and angle, and v used as a row vector
// times the matrix built from q. Rotation also has to keep the vector's length.
TEST(Quaternion, RotateAgreesWithAxisAngleAndMatrixOverRandomRotations) {
  mtest::Random rnd(101);
  for (int n = 0; n < 500; n++) {
    const vector3 axis = rnd.UnitVector();
    const float angle = rnd.Uniform(-Z_PI, Z_PI);
    const vector3 v = rnd.Vector(-5, 5);
    quaternion q;
    q.SetRotateAxisAngle(axis, angle);

    vector3 byRodrigues = v;
    byRodrigues.Rotate(axis, angle);
    matrix44 m;
    m.SetFromQuaternion(q);

    const vector3 byQuat = q.Rotate(v);
    ASSERT_TRUE(mtest::Near(byQuat, byRodrigues, 1e-4f)) << "case " << n;
    ASSERT_TRUE(mtest::Near(v * m, byRodrigues, 1e-4f)) << "case " << n;
    ASSERT_NEAR(byQuat.Length(), v.Length(), 1e-4f);
  }
}

TEST(Quaternion, ProductComposesRightOperandFirst) {
  mtest::Random rnd(202);
  for (int n = 0; n < 200; n++) {
    const quaternion q1 = rnd.Rotation(), q2 = rnd.Rotation();
    const vector3 v = rnd.Vector(-3, 3);
    // The product q2 * q1 must act as q1 first and then q2, so the right operand is applied first.
    ASSERT_TRUE(mtest::Near((q2 * q1).Rotate(v), q2.Rotate(q1.Rotate(v)), 1e-4f)) << "case " << n;

    // Matrices multiply in application order: M(q1) x M(q2) == M(q2 * q1).
    matrix44 m1, m2, m21;
    m1.SetFromQuaternion(q1);
    m2.SetFromQuaternion(q2);
    m21.SetFromQuaternion(q2 * q1);
    ASSERT_TRUE(mtest::Near(m1 * m2, m21, 1e-5f)) << "case " << n;
  }
}

TEST(Quaternion, InvertAndConjugate) {
  mtest::Random rnd(303);
  for (int n = 0; n < 100; n++) {
    // Scaling a unit rotation by 0.2 to 3 makes its length differ from one. For such a quaternion,
    // q times its plain conjugate gives |q|² rather than the identity, so these checks fail if
    // Invert only conjugates.
    quaternion q = rnd.Rotation() * rnd.Uniform(0.2f, 3.0f);  // not unit length
    quaternion inv = q;
    // Invert returns true when it succeeds, and both q * inv and inv * q must then come out as the
    // identity.
    ASSERT_TRUE(inv.Invert());
    ASSERT_TRUE(mtest::Near(q * inv, quaternion(), 1e-5f));
    ASSERT_TRUE(mtest::Near(inv * q, quaternion(), 1e-5f));
  }
  quaternion q(1, 2, 3, 4);
  quaternion c = q;
  c.Conjugate();
  EXPECT_EQ(c, quaternion(-1, -2, -3, 4));
  EXPECT_EQ(q.GetConjugate(), c);
  // The squared length of (1, 2, 3, 4) is 1 + 4 + 9 + 16 = 30.
  EXPECT_FLOAT_EQ(q.LengthSquared(), 30.0f);

  // A zero quaternion has no inverse: it is left as it is.
  quaternion zero(0, 0, 0, 0);
  EXPECT_FALSE(zero.Invert());
  EXPECT_EQ(zero, quaternion(0, 0, 0, 0));
}

// Each component is compared against the tolerance separately. The second case is 0.05 off in x
// and in w, which is within 0.06. The third is 0.1 off in w alone and the fourth 0.1 off in x
// alone, and both exceed 0.05.
TEST(Quaternion, IsEqualWithTolerance) {
  const quaternion q(0.1f, 0.2f, 0.3f, 0.9f);
  EXPECT_TRUE(q.IsEqual(quaternion(0.1f, 0.2f, 0.3f, 0.9f), 0.0f));
  EXPECT_TRUE(q.IsEqual(quaternion(0.15f, 0.2f, 0.3f, 0.85f), 0.06f));
  EXPECT_FALSE(q.IsEqual(quaternion(0.1f, 0.2f, 0.3f, 0.8f), 0.05f));
  EXPECT_FALSE(q.IsEqual(quaternion(0.0f, 0.2f, 0.3f, 0.9f), 0.05f));
}

// Two results of this helper differ only in their angle, so interpolating between them must give
// the rotation about z at the interpolated angle.
quaternion AboutZ(float angle) {
  quaternion q;
  q.SetRotateAxisAngle(vector3(0, 0, 1), angle);
  return q;
}

TEST(Quaternion, SlerpCases) {
  const quaternion a = AboutZ(0.4f), b = AboutZ(2.0f);
  // Halfway between 0.4 and 2.0 is 1.2, and a quarter of the way from 0 to 2 is 0.5. When both
  // inputs are the same rotation, including the pair q and -q, the cases require q1 for every t,
  // even a t outside 0 to 1.
  struct Case { const char* what; quaternion q0, q1; float t; quaternion expected; } cases[] = {
      {"identical at t=0.3", a, a, 0.3f, a},
      {"identical at t=1.7", a, a, 1.7f, a},
      {"q and -q at t=0 give -q", a, -a, 0.0f, -a},
      {"q and -q at t=1", a, -a, 1.0f, -a},
      {"start", a, b, 0.0f, a},
      {"end", a, b, 1.0f, b},
      {"halfway turns halfway", a, b, 0.5f, AboutZ(1.2f)},
      {"quarter", AboutZ(0.0f), AboutZ(2.0f), 0.25f, AboutZ(0.5f)},
      // Opposite hemisphere: the shorter arc through -b, i.e. the same rotations.
      {"shortest arc", a, -b, 0.5f, -AboutZ(1.2f)},
  };
  for (const Case& c : cases) {
    quaternion r;
    r.Slerp(c.q0, c.q1, c.t);
    EXPECT_TRUE(mtest::Near(r, c.expected, 1e-5f)) << c.what;
  }
}

// The blend is checked to 1e-7 against (q0 + q1) / 2. Its squared length is (2 + 2 * 0.97) / 4 =
// 0.985, which shows that the result is not rescaled back to unit length.
TEST(Quaternion, SlerpOfCloseRotationsBlendsLinearlyWithoutRenormalising) {
  // cos(half angle) = 0.97: within 0.05 of 1, so the linear blend applies.
  const float angle = 2.0f * std::acos(0.97f);
  const quaternion q0, q1 = AboutZ(angle);
  quaternion r;
  r.Slerp(q0, q1, 0.5f);
  EXPECT_TRUE(mtest::Near(r, (q0 + q1) * 0.5f, 1e-7f));
  EXPECT_LT(r.LengthSquared(), 0.999f);
  // Further apart (cos 0.9), the spherical weights keep unit length.
  quaternion s;
  // The identity and this rotation have a dot product of 0.9. That is 0.1 from one, outside the
  // 0.05 window, so this pair takes the spherical path.
  s.Slerp(q0, AboutZ(2.0f * std::acos(0.9f)), 0.5f);
  EXPECT_NEAR(s.LengthSquared(), 1.0f, 1e-5f);
}

}  // namespace
