// Scalar helpers and the engine's 15-bit random generator.
#include <climits>
#include <cmath>
#include <limits>
#include <set>

#include "mathtest.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(ZMath, SaturateClampsToUnitRange) {
  struct Case { float in, out; } cases[] = {
      {-1.0f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {7.5f, 1.0f}, {-kInf, 0.0f}, {kInf, 1.0f}, {kNaN, 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(z_saturate(c.in), c.out) << "input " << c.in;
}

TEST(ZMath, RoundToIntIsNearestAndSafeForAnyFloat) {
  // Halves round towards positive infinity: 2.5 gives 3 and -2.5 gives -2. 0.49999997 must give 0,
  // which floor(x + 0.5) in float would get wrong. Out-of-range values and infinities saturate to
  // INT_MAX or INT_MIN, and NaN gives 0.
  struct Case { float in; int out; } cases[] = {
      {0.0f, 0},          {0.4f, 0},         {0.5f, 1},          {0.49999997f, 0}, {1.5f, 2},
      {2.5f, 3},          {-0.4f, 0},        {-0.6f, -1},        {-2.5f, -2},      {-2.6f, -3},
      {1e6f + 0.5f, 1000001}, {3e9f, INT_MAX}, {-3e9f, INT_MIN}, {kInf, INT_MAX},  {-kInf, INT_MIN},
      {kNaN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(z_round_to_int(c.in), c.out) << "input " << c.in;
}

TEST(ZMath, FmodKeepsTheSignOfX) {
  // The result keeps the sign of x, as C fmod does. -5.5 mod 2 is -1.5, while the sign of y has no
  // effect.
  struct Case { float x, y, out; } cases[] = {
      {5.5f, 2.0f, 1.5f}, {-5.5f, 2.0f, -1.5f}, {5.5f, -2.0f, 1.5f}, {6.0f, 3.0f, 0.0f}, {1.0f, 4.0f, 1.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(z_fmod(c.x, c.y), c.out) << c.x << " mod " << c.y;
}

TEST(ZMath, SqrtAndArcFunctionsStayInTheirDomains) {
  // Negative and NaN inputs give 0 rather than NaN.
  EXPECT_EQ(z_sqrt(-4.0f), 0.0f);
  EXPECT_EQ(z_sqrt(kNaN), 0.0f);
  EXPECT_FLOAT_EQ(z_sqrt(9.0f), 3.0f);
  // Rounding can push a dot product of unit vectors just past 1.
  EXPECT_EQ(z_acos(1.0000001f), 0.0f);
  // Arguments outside -1 to 1 are clamped, so acos(-1.5) = π and asin(2) = π/2.
  EXPECT_FLOAT_EQ(z_acos(-1.5f), Z_PI);
  EXPECT_FLOAT_EQ(z_asin(2.0f), Z_PI / 2);
  EXPECT_FLOAT_EQ(z_deg2rad(180.0f), Z_PI);
  EXPECT_FLOAT_EQ(z_rad2deg(Z_PI / 2), 90.0f);
}

TEST(ZRandom, SeededSequenceIsReproducibleAndMatchesTheGenerator) {
  // Reference values of the 32-bit LCG (x = x * 214013 + 2531011, result
  // bits 16..30) started from seed 1.
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  z_srand(1);
  for (int e : expected) EXPECT_EQ(z_rand(), e);

  // Reseeding with the same value must repeat the sequence exactly.
  z_srand(12345);
  int first[8];
  for (int& v : first) v = z_rand();
  z_srand(12345);
  for (int v : first) EXPECT_EQ(z_rand(), v);
}

TEST(ZRandom, CoversTheFifteenBitRange) {
  z_srand(7);
  // Across 50000 draws, every value must lie within 0 to Z_RAND_MAX, and both ends must come
  // within 100. Roughly half the values must be odd, to within 2500. The mean must be within 500
  // of the midpoint, and more than 20000 distinct values must occur.
  int lo = Z_RAND_MAX, hi = 0, odd = 0;
  double sum = 0;
  std::set<int> distinct;
  const int n = 50000;
  for (int i = 0; i < n; i++) {
    int r = z_rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, Z_RAND_MAX);
    lo = std::min(lo, r);
    hi = std::max(hi, r);
    odd += r & 1;
    sum += r;
    distinct.insert(r);
  }
  EXPECT_LT(lo, 100);
  EXPECT_GT(hi, Z_RAND_MAX - 100);
  EXPECT_NEAR(odd, n / 2, n / 20);
  EXPECT_NEAR(sum / n, Z_RAND_MAX / 2.0, 500.0);
  EXPECT_GT(distinct.size(), 20000u);
  // z_rand_unit must lie within 0 to 1 inclusive.
  float u = z_rand_unit();
  EXPECT_GE(u, 0.0f);
  EXPECT_LE(u, 1.0f);
}

}  // namespace
