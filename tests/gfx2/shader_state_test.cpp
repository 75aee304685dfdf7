// The shader parameter and type name tables.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <set>
#include <string>

#include "gfx2/zshaderstate.h"

namespace {

// Names match only exactly: a lowercase name, a trailing space, the empty string and the name
// "NumParameters" all give 121, which is InvalidParameter. The numbered cases pin the position of
// several parameters in the enumeration.
TEST(ShaderStateTest, StringToParamFindsExactNamesOnly) {
  const struct {
    const char* name;
    int param;
  } cases[] = {
      {"Model", 0},
      {"ModelViewProjection", 7},
      {"MatDiffuse", 20},
      {"DiffMap0", 35},
      {"JointPalette", 63},
      {"Time", 64},
      {"TextureTransform3", 88},
      {"StencilBackPassOp", 110},
      {"HalfPixelSize", 119},
      {"model", 121},
      {"Model ", 121},
      {"", 121},
      {"NumParameters", 121},
  };
  for (const auto& c : cases) EXPECT_EQ(c.param, zShaderState::StringToParam(c.name)) << c.name;
  // The enumeration has 120 parameters, and InvalidParameter is 121.
  EXPECT_EQ(120, zShaderState::NumParameters);
  EXPECT_EQ(121, zShaderState::InvalidParameter);
}

// Every name converts back to its own index, and a set of 120 entries proves that no two
// parameters share a name.
TEST(ShaderStateTest, EveryParameterNameIsItsEnumeratorAndUnique) {
  std::set<std::string> names;
  for (int i = 0; i < zShaderState::NumParameters; i++) {
    const char* name = zShaderState::ParamToString((zShaderState::Param)i);
    ASSERT_NE(nullptr, name);
    EXPECT_EQ(i, zShaderState::StringToParam(name)) << name;
    names.insert(name);
  }
  EXPECT_EQ(120u, names.size());
  // Enumerators and names agree across the table.
  EXPECT_STREQ("LightDiffuse1", zShaderState::ParamToString(zShaderState::LightDiffuse1));
  EXPECT_STREQ("ShadowModMap", zShaderState::ParamToString(zShaderState::ShadowModMap));
  EXPECT_STREQ("SpriteSwingTranslate", zShaderState::ParamToString(zShaderState::SpriteSwingTranslate));
  EXPECT_STREQ("CameraFocus", zShaderState::ParamToString(zShaderState::CameraFocus));
  EXPECT_STREQ("Color3", zShaderState::ParamToString(zShaderState::Color3));
}

// The seven short type names, listed in enumeration order, each convert back to their own index.
TEST(ShaderStateTest, TypeNames) {
  const char* names[] = {"v", "b", "i", "f", "f4", "m44", "t"};
  for (int t = 0; t < zShaderState::NumTypes; t++) {
    EXPECT_STREQ(names[t], zShaderState::TypeToString((zShaderState::Type)t));
    EXPECT_EQ(t, zShaderState::StringToType(names[t]));
  }
  EXPECT_EQ(zShaderState::Matrix44, zShaderState::StringToType("m44"));
  EXPECT_EQ(5, zShaderState::Matrix44);
  // Any unknown name, including one in a different case or the empty string, gives 8.
  EXPECT_EQ(8, zShaderState::StringToType("M44"));
  EXPECT_EQ(8, zShaderState::StringToType("float"));
  EXPECT_EQ(8, zShaderState::StringToType(""));
}

TEST(ShaderStateTest, OutOfRangeLookupsAreFatal) {
  // ParamToString and TypeToString check their ranges; NumParameters, InvalidParameter and
  // NumTypes all lie outside them. The parentheses in the patterns are escaped for the regular
  // expression.
  EXPECT_DEATH(zShaderState::ParamToString(zShaderState::NumParameters),
               ZTEST_ASSERT_BANNER ".*\\(p >= 0\\) && \\(p < zShaderState::NumParameters\\)");
  EXPECT_DEATH(zShaderState::ParamToString(zShaderState::InvalidParameter), ZTEST_ASSERT_BANNER);
  EXPECT_DEATH(zShaderState::TypeToString(zShaderState::NumTypes),
               ZTEST_ASSERT_BANNER ".*\\(t >= 0\\) && \\(t < zShaderState::NumTypes\\)");
  // A null name asserts, in both string lookups.
  EXPECT_DEATH(zShaderState::StringToParam(nullptr), ZTEST_ASSERT_BANNER);
  EXPECT_DEATH(zShaderState::StringToType(nullptr), ZTEST_ASSERT_BANNER);
}

}  // namespace
