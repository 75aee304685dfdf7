// envelopecurve: the float curve of three linear segments with its
// sine or cosine modulation, and its maximum.
#include <cmath>

#include "mathlib/envelopecurve.h"
#include "mathtest.h"

namespace {

TEST(FloatEnvelopeCurve, Defaults) {
  envelopecurve c;
  for (float k : c.keyFrameValues) EXPECT_EQ(0.0f, k);
  EXPECT_EQ(0.2f, c.keyFramePos1);
  EXPECT_EQ(0.8f, c.keyFramePos2);
  EXPECT_EQ(0.0f, c.frequency);
  EXPECT_EQ(0.0f, c.amplitude);
  EXPECT_EQ(envelopecurve::Sine, c.modulationFunc);
  EXPECT_EQ(0.0f, c.GetValue(0.5f));
}

TEST(FloatEnvelopeCurve, ThreeSegmentsAndClampedPositions) {
  const envelopecurve c(1.0f, 3.0f, 5.0f, -1.0f, 0.25f, 0.75f, 0.0f, 0.0f, envelopecurve::Sine);
  struct Case {
    float pos, expected;
  } cases[] = {
      {0.0f, 1.0f},   {0.125f, 2.0f}, {0.25f, 3.0f},  {0.5f, 4.0f}, {0.75f, 5.0f},
      {0.875f, 2.0f}, {1.0f, -1.0f},  {-3.0f, 1.0f},  {7.0f, -1.0f}, {NAN, 1.0f},
  };
  for (const Case& k : cases) EXPECT_NEAR(k.expected, c.GetValue(k.pos), 1e-5f) << "pos " << k.pos;
}

TEST(FloatEnvelopeCurve, LastKeyAtOneEndsOnTheLastValue) {
  const envelopecurve c(0.0f, 1.0f, 2.0f, 9.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0);
  EXPECT_EQ(9.0f, c.GetValue(1.0f));
  EXPECT_NEAR(1.5f, c.GetValue(0.75f), 1e-6f);
}

TEST(FloatEnvelopeCurve, SineAndCosineModulationWhileTheAmplitudeIsPositive) {
  // Flat curve at 2 with frequency 1: a quarter of the way the sine is 1, the cosine 0.
  envelopecurve sine(2.0f, 2.0f, 2.0f, 2.0f, 0.2f, 0.8f, 1.0f, 0.5f, envelopecurve::Sine);
  envelopecurve cosine = sine;
  cosine.modulationFunc = envelopecurve::Cosine;
  envelopecurve other = sine;
  other.modulationFunc = 7;  // any value but Sine is the cosine
  EXPECT_NEAR(2.5f, sine.GetValue(0.25f), 1e-5f);
  EXPECT_NEAR(2.0f, cosine.GetValue(0.25f), 1e-5f);
  EXPECT_NEAR(2.5f, cosine.GetValue(0.0f), 1e-5f);
  EXPECT_NEAR(1.5f, cosine.GetValue(0.5f), 1e-5f);
  EXPECT_NEAR(cosine.GetValue(0.1f), other.GetValue(0.1f), 1e-6f);
  sine.amplitude = -0.5f;  // not above 0: no modulation
  EXPECT_EQ(2.0f, sine.GetValue(0.25f));
}

TEST(FloatEnvelopeCurve, MaximumIsTheLargestKeyPlusAPositiveAmplitude) {
  envelopecurve c(1.0f, 4.0f, 2.0f, 3.0f, 0.2f, 0.8f, 3.0f, 0.5f, 0);
  EXPECT_EQ(4.5f, c.GetMaxPossibleValue());
  c.amplitude = -2.0f;  // does not modulate, so it does not lower the bound
  EXPECT_EQ(4.0f, c.GetMaxPossibleValue());
  for (float t = 0.0f; t <= 1.0f; t += 0.01f) {
    c.amplitude = 0.5f;
    EXPECT_LE(c.GetValue(t), c.GetMaxPossibleValue() + 1e-5f) << t;
  }
}

TEST(FloatEnvelopeCurve, SetParametersCopiesEveryField) {
  envelopecurve a(1, 2, 3, 4, 0.3f, 0.6f, 2.0f, 0.25f, 1);
  envelopecurve b;
  b.SetParameters(a);
  for (int i = 0; i < 4; i++) EXPECT_EQ(a.keyFrameValues[i], b.keyFrameValues[i]);
  EXPECT_EQ(0.3f, b.keyFramePos1);
  EXPECT_EQ(0.6f, b.keyFramePos2);
  EXPECT_EQ(2.0f, b.frequency);
  EXPECT_EQ(0.25f, b.amplitude);
  EXPECT_EQ(1, b.modulationFunc);
}

}  // namespace
