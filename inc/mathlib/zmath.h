/*
    Scalar math helpers shared by the math types and the rest of the engine:
    constants, clamping, rounding, safe square root and arc functions, and
    the engine's own 15-bit pseudo-random generator.

    All helpers work in single precision. The random generator yields the
    same 0..32767 range on every platform; it is seeded from the clock the
    first time it is used, and z_srand makes a sequence reproducible:

        z_srand(1234);
        int r = z_rand();   // 0 .. Z_RAND_MAX
*/
#pragma once

#include <climits>
#include <cmath>

constexpr float Z_PI = 3.1415926535897932f;
// Largest value returned by z_rand.
constexpr int Z_RAND_MAX = 32767;
// Tolerance used by the math types where a length is considered zero.
constexpr float Z_TINY = 1e-7f;

// Sine of an angle in radians.
inline float z_sin(float a) { return std::sin(a); }
// Cosine of an angle in radians.
inline float z_cos(float a) { return std::cos(a); }
// Tangent of an angle in radians.
inline float z_tan(float a) { return std::tan(a); }
// Square root; a negative argument (or NaN) gives 0.
inline float z_sqrt(float x) { return (x > 0.0f) ? std::sqrt(x) : 0.0f; }
// Arc cosine with its argument clamped to [-1, 1].
inline float z_acos(float x) { return std::acos(x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x)); }
// Arc sine with its argument clamped to [-1, 1].
inline float z_asin(float x) { return std::asin(x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x)); }
// Arc tangent of y / x over all four quadrants.
inline float z_atan2(float y, float x) { return std::atan2(y, x); }
// Absolute value.
inline float z_abs(float x) { return std::fabs(x); }
// Floating-point remainder of x / y with the sign of x (NaN when y is 0).
inline float z_fmod(float x, float y) { return std::fmod(x, y); }
// -1, 0 or 1 after the sign of x.
inline float z_sgn(float x) { return (x < 0.0f) ? -1.0f : ((x > 0.0f) ? 1.0f : 0.0f); }
// The smaller of two values.
template <class T> inline T z_min(T a, T b) { return (a < b) ? a : b; }
// The larger of two values.
template <class T> inline T z_max(T a, T b) { return (a > b) ? a : b; }
// Clamps x to [lo, hi].
template <class T> inline T z_clamp(T x, T lo, T hi) { return (x < lo) ? lo : ((x > hi) ? hi : x); }
// Clamps x to [0, 1]; NaN gives 0.
inline float z_saturate(float x) { return (x > 0.0f) ? ((x < 1.0f) ? x : 1.0f) : 0.0f; }
// Linear blend a + (b - a) * t.
inline float z_lerp(float a, float b, float t) { return a + (b - a) * t; }
// Degrees to radians.
inline float z_deg2rad(float d) { return d * Z_PI / 180.0f; }
// Radians to degrees.
inline float z_rad2deg(float r) { return r * 180.0f / Z_PI; }
// True when |a - b| <= tol.
inline bool z_fequal(float a, float b, float tol) { return std::fabs(a - b) <= tol; }

// Nearest integer, halves rounded up (2.5 -> 3, -2.5 -> -2). Values beyond
// the int range saturate at INT_MIN / INT_MAX and NaN gives 0, so any float
// (from a script or a file) converts safely.
inline int z_round_to_int(float x) {
  if (std::isnan(x)) return 0;
  double r = std::floor((double)x + 0.5);
  if (r >= (double)INT_MAX) return INT_MAX;
  if (r <= (double)INT_MIN) return INT_MIN;
  return (int)r;
}

// Seeds the engine's random generator; the same seed gives the same sequence.
void z_srand(unsigned int seed);
// Next pseudo-random integer in 0 .. Z_RAND_MAX (15 bits); thread-safe.
int z_rand();
// Pseudo-random float in [0, 1] built from z_rand.
inline float z_rand_unit() { return (float)z_rand() / (float)Z_RAND_MAX; }
