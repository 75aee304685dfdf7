// zShaderParams: pairs in first-set order, overwriting in place, Clear,
// copies, and the fatal checks on parameters and indices.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include "gfx2/zshaderparams.h"

namespace {

// A first SetArg appends a pair and a later one overwrites its value in place: MatDiffuse keeps
// position 0 after being set again, and the count stays 2.
TEST(ShaderParamsTest, PairsKeepFirstSetOrderAndOverwriteInPlace) {
  zShaderParams p;
  EXPECT_EQ(0, p.GetNumValidParams());
  p.SetArg(zShaderState::MatDiffuse, zShaderArg(vector4(1, 0, 0, 1)));
  p.SetArg(zShaderState::Time, zShaderArg(0.5f));
  p.SetArg(zShaderState::MatDiffuse, zShaderArg(vector4(0, 1, 0, 1)));

  ASSERT_EQ(2, p.GetNumValidParams());
  EXPECT_EQ(zShaderState::MatDiffuse, p.GetParamByIndex(0));
  EXPECT_EQ(zShaderState::Time, p.GetParamByIndex(1));
  EXPECT_TRUE(p.GetArgByIndex(0) == zShaderArg(vector4(0, 1, 0, 1)));
  EXPECT_TRUE(p.GetArg(zShaderState::MatDiffuse) == zShaderArg(vector4(0, 1, 0, 1)));
  EXPECT_EQ(0.5f, p.GetArg(zShaderState::Time).GetFloat());
  EXPECT_TRUE(p.IsParameterValid(zShaderState::Time));
  EXPECT_FALSE(p.IsParameterValid(zShaderState::Model));

  // A later set may change the type too.
  p.SetArg(zShaderState::Time, zShaderArg(3));
  // Setting an int over a float changes the stored type as well, without adding a pair.
  EXPECT_EQ(zShaderState::Int, p.GetArgByIndex(1).GetType());
  EXPECT_EQ(2, p.GetNumValidParams());
}

// After Clear no parameter is valid, and the next SetArg takes position 0 again.
TEST(ShaderParamsTest, ClearForgetsEverythingAndReusesPositionZero) {
  zShaderParams p;
  p.SetArg(zShaderState::Model, zShaderArg(1));
  p.SetArg(zShaderState::HalfPixelSize, zShaderArg(2));
  p.Clear();
  EXPECT_EQ(0, p.GetNumValidParams());
  // All NumParameters parameters are checked, not just the two that were set.
  for (int i = 0; i < zShaderState::NumParameters; i++) {
    EXPECT_FALSE(p.IsParameterValid((zShaderState::Param)i)) << i;
  }
  p.SetArg(zShaderState::HalfPixelSize, zShaderArg(5));
  ASSERT_EQ(1, p.GetNumValidParams());
  EXPECT_EQ(zShaderState::HalfPixelSize, p.GetParamByIndex(0));
  EXPECT_EQ(5, p.GetArg(zShaderState::HalfPixelSize).GetInt());
}

// Setting parameters 119 down to 0 places parameter 119 − k at position k. All 120 (NumParameters)
// can be held at once.
TEST(ShaderParamsTest, EveryParameterOnceInReverseOrder) {
  zShaderParams p;
  for (int i = zShaderState::NumParameters - 1; i >= 0; i--) {
    p.SetArg((zShaderState::Param)i, zShaderArg(i * 10));
  }
  ASSERT_EQ(120, p.GetNumValidParams());
  for (int k = 0; k < 120; k++) {
    EXPECT_EQ(119 - k, p.GetParamByIndex(k));
    EXPECT_EQ((119 - k) * 10, p.GetArg((zShaderState::Param)(119 - k)).GetInt());
  }
}

// The copy constructor and assignment both give independent copies. Assigning a to c replaces c's
// Model pair entirely, so c ends with Scale and Noise only.
TEST(ShaderParamsTest, CopiesAreIndependent) {
  zShaderParams a;
  a.SetArg(zShaderState::Scale, zShaderArg(2.0f));
  zShaderParams b(a);
  zShaderParams c;
  c.SetArg(zShaderState::Model, zShaderArg(1));
  c = a;
  b.SetArg(zShaderState::Scale, zShaderArg(3.0f));
  c.SetArg(zShaderState::Noise, zShaderArg(4.0f));
  EXPECT_EQ(2.0f, a.GetArg(zShaderState::Scale).GetFloat());
  EXPECT_EQ(3.0f, b.GetArg(zShaderState::Scale).GetFloat());
  EXPECT_EQ(1, a.GetNumValidParams());
  EXPECT_EQ(2, c.GetNumValidParams());
  EXPECT_FALSE(c.IsParameterValid(zShaderState::Model));
  EXPECT_FALSE(a.IsParameterValid(zShaderState::Noise));
}

// Each new parameter's value is read by GetArg from the same object whose storage grows during the
// SetArg that stores it. Parameter i gets the value of i − 10, so every one of 10..29 must end up
// with x = i % 10 (for example, 25 takes 15's value, which took 5's).
TEST(ShaderParamsTest, ANewParameterTakesTheValueOfAPairOfTheSameBlockWhileTheBlockGrows) {
  // Past the pairs kept inside the block and past the first heap array, so that the append moves the pairs.
  zShaderParams p;
  for (int i = 0; i < 10; i++) p.SetArg((zShaderState::Param)i, zShaderArg(vector4(float(i), 1, 2, 3)));
  for (int i = 10; i < 30; i++) p.SetArg((zShaderState::Param)i, p.GetArg((zShaderState::Param)(i - 10)));
  ASSERT_EQ(30, p.GetNumValidParams());
  for (int i = 10; i < 30; i++) {
    EXPECT_TRUE(p.GetArg((zShaderState::Param)i) == zShaderArg(vector4(float(i % 10), 1, 2, 3))) << i;
  }
}

// Parameters outside 0..NumParameters−1 (including InvalidParameter), GetArg on a parameter that
// was never set, and indices outside the pair array all assert. With one pair, index 1 is already
// out of range.
TEST(ShaderParamsTest, MisuseIsFatal) {
  zShaderParams p;
  p.SetArg(zShaderState::Time, zShaderArg(1.0f));
  EXPECT_DEATH(p.SetArg(zShaderState::InvalidParameter, zShaderArg(1)),
               ZTEST_ASSERT_BANNER ".*p >= 0 && p < zShaderState::NumParameters");
  EXPECT_DEATH(p.SetArg(zShaderState::NumParameters, zShaderArg(1)), ZTEST_ASSERT_BANNER);
  EXPECT_DEATH(p.GetArg(zShaderState::Model), ZTEST_ASSERT_BANNER ".*Shader parameter wasn't set!.*index != -1");
  // The parentheses in the pattern are escaped because EXPECT_DEATH treats it as a regular
  // expression.
  EXPECT_DEATH(p.GetParamByIndex(1), ZTEST_ASSERT_BANNER ".*index >= 0 && index < this->paramArray.Size\\(\\)");
  EXPECT_DEATH(p.GetArgByIndex(-1), ZTEST_ASSERT_BANNER);
}

}  // namespace
