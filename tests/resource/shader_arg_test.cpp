// zShaderArg: construction, equality by type and value, assignment of the
// selected member only, and texture references that empty when the texture dies.
#include <cstring>

#include "gfx2/zshaderarg.h"
#include "gfx2/zshaderparams.h"
#include "resource_fixture.h"

namespace {

// Entry [r][c] holds r*4+c, so every entry is distinct: m[3][3] is 15 and m[1][3] is 7. This shows
// which entries were copied.
matrix44 Counting() {
  matrix44 m;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) m.m[r][c] = (float)(r * 4 + c);
  return m;
}

TEST(ShaderArgTest, DefaultIsVoidAndZero) {
  zShaderArg a;
  EXPECT_EQ(zShaderState::Void, a.GetType());
  EXPECT_EQ(0, a.GetInt());
  EXPECT_EQ(0.0f, a.GetFloat4().w);
  // A default argument has an all-zero value area, so even the matrix reads as zeros.
  EXPECT_EQ(0.0f, a.GetMatrix44()->m[0][0]);  // not the identity
  EXPECT_EQ(nullptr, a.GetTextureResource());
  zShaderArg typed(zShaderState::Float4);
  EXPECT_EQ(zShaderState::Float4, typed.GetType());
  EXPECT_EQ(0.0f, typed.GetFloat4().x);
}

TEST(ShaderArgTest, ConstructorsAndSettersSetTheType) {
  const matrix44 m = Counting();
  const struct {
    // Each case pairs an argument from one constructor with the type it must report. The float4
    // and vector4 constructors both give Float4.
    zShaderArg arg;
    zShaderState::Type type;
  } cases[] = {
      {zShaderArg(true), zShaderState::Bool},
      {zShaderArg(7), zShaderState::Int},
      {zShaderArg(2.5f), zShaderState::Float},
      {zShaderArg(float4{1, 2, 3, 4}), zShaderState::Float4},
      {zShaderArg(vector4(1, 2, 3, 4)), zShaderState::Float4},
      {zShaderArg(&m), zShaderState::Matrix44},
  };
  for (const auto& c : cases) EXPECT_EQ(c.type, c.arg.GetType());

  zShaderArg a;
  a.SetInt(-3);
  EXPECT_EQ(zShaderState::Int, a.GetType());
  EXPECT_EQ(-3, a.GetInt());
  a.SetFloat(0.25f);
  EXPECT_EQ(zShaderState::Float, a.GetType());
  EXPECT_EQ(0.25f, a.GetFloat());
  a.SetFloat4(float4{5, 6, 7, 8});
  EXPECT_EQ(8.0f, a.GetFloat4().w);
  EXPECT_EQ(vector4(5, 6, 7, 8).z, a.GetVector4().z);
  a.SetMatrix44(&m);
  EXPECT_EQ(zShaderState::Matrix44, a.GetType());
  EXPECT_EQ(15.0f, a.GetMatrix44()->m[3][3]);
  a.SetBool(true);
  EXPECT_EQ(zShaderState::Bool, a.GetType());
  EXPECT_TRUE(a.GetBool());
}

TEST(ShaderArgTest, EqualityComparesTypeThenValue) {
  const matrix44 m = Counting();
  matrix44 m2 = Counting();
  m2.m[2][1] += 1.0f;
  int bits;
  const float one = 1.0f;
  // bits now holds the bit pattern of 1.0f as an int. The (one, bits) case shows that equal raw
  // values with different types compare unequal.
  memcpy(&bits, &one, sizeof(bits));

  const struct {
    zShaderArg a, b;
    bool equal;
  } cases[] = {
      {zShaderArg(), zShaderArg(), true},
      {zShaderArg(true), zShaderArg(true), true},
      {zShaderArg(true), zShaderArg(false), false},
      {zShaderArg(5), zShaderArg(5), true},
      {zShaderArg(5), zShaderArg(6), false},
      {zShaderArg(0.5f), zShaderArg(0.5f), true},
      {zShaderArg(0.5f), zShaderArg(0.50001f), false},
      {zShaderArg(one), zShaderArg(bits), false},  // same bits, other type
      {zShaderArg(0), zShaderArg(false), false},
      {zShaderArg(float4{1, 2, 3, 4}), zShaderArg(vector4(1, 2, 3, 4)), true},
      {zShaderArg(float4{1, 2, 3, 4}), zShaderArg(float4{1, 2, 3, 5}), false},
      {zShaderArg(&m), zShaderArg(&m), true},
      {zShaderArg(&m), zShaderArg(&m2), false},
      {zShaderArg(zShaderState::Int), zShaderArg(0), true},
  };
  // Checks that == and != agree for every case; the case index is printed on failure. The last
  // case shows that a type-only argument equals the zero value of that type.
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
    EXPECT_EQ(cases[i].equal, cases[i].a == cases[i].b) << "case " << i;
    EXPECT_EQ(!cases[i].equal, cases[i].a != cases[i].b) << "case " << i;
  }
}

TEST(ShaderArgTest, AssignmentCopiesTheTypeAndOnlyItsMember) {
  zShaderArg dst(float4{1, 2, 3, 4});
  // Assignment copies only the member chosen by the source type. The Int overwrites the start of
  // the float4 area, and y keeps 2.
  dst = zShaderArg(9);
  EXPECT_EQ(zShaderState::Int, dst.GetType());
  EXPECT_EQ(9, dst.GetInt());
  EXPECT_EQ(2.0f, dst.GetFloat4().y);  // the rest of the value area is untouched

  const matrix44 m = Counting();
  dst = zShaderArg(&m);
  EXPECT_TRUE(dst == zShaderArg(&m));
  // Copy construction copies the whole value area.
  zShaderArg copy(dst);
  EXPECT_TRUE(copy == dst);
  // m[1][3] is 1*4+3 = 7, which shows the matrix survived the copy.
  EXPECT_EQ(7.0f, copy.GetMatrix44()->m[1][3]);
}

TEST(ShaderArgTest, InvalidTypesAreFatal) {
  zShaderArg bad(zShaderState::InvalidType);
  zShaderArg other(zShaderState::InvalidType);
  zShaderArg x;
  // Each death statement runs in its own child process, so all three fatal paths are checked in
  // one test.
  EXPECT_DEATH(x = bad, "zShaderArg::operator=\\(\\): Invalid argument type!");
  EXPECT_DEATH((void)(bad == other), "zShaderArg::operator==\\(\\): Invalid zShaderArg type!");
  EXPECT_DEATH(x.SetMatrix44(nullptr), ZTEST_ASSERT_BANNER ".*expression: val");
}

TEST_F(ResourceTest, TextureArgumentsReferToTheTextureWithoutOwningIt) {
  TestResource* t1 = this->NewTest("tex1");
  TestResource* t2 = this->NewTest("tex2");
  zShaderArg a(t1);
  zShaderArg b(t1);
  zShaderArg c(t2);
  EXPECT_EQ(zShaderState::Texture, a.GetType());
  EXPECT_EQ(t1, a.GetTexture<TestResource>());
  EXPECT_EQ(t1, a.GetTextureResource());
  EXPECT_EQ(1, t1->GetRefCount());  // no count taken
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);

  zShaderArg copied(a);
  zShaderArg assigned;
  assigned = c;
  EXPECT_EQ(t1, copied.GetTextureResource());
  EXPECT_EQ(t2, assigned.GetTextureResource());

  // A null texture still sets the Texture type, with an empty reference.
  zShaderArg none(static_cast<TestResource*>(nullptr));
  EXPECT_EQ(zShaderState::Texture, none.GetType());
  EXPECT_EQ(nullptr, none.GetTextureResource());

  // When the textures die every reference empties, and empties compare equal.
  t1->Release();
  t2->Release();
  EXPECT_EQ(nullptr, a.GetTextureResource());
  EXPECT_EQ(nullptr, copied.GetTextureResource());
  EXPECT_EQ(nullptr, c.GetTexture<TestResource>());
  // a and c referred to different textures. Both are now empty, so they compare equal, and also
  // equal to the never-set none.
  EXPECT_TRUE(a == c);
  EXPECT_TRUE(a == none);

  zShaderArg reset(1.0f);
  TestResource* t3 = this->NewTest("tex3");
  // SetTexture switches a Float argument to Texture. This reference also empties when t3 is
  // released.
  reset.SetTexture(t3);
  EXPECT_EQ(zShaderState::Texture, reset.GetType());
  EXPECT_EQ(t3, reset.GetTextureResource());
  t3->Release();
  EXPECT_EQ(nullptr, reset.GetTextureResource());
}

// A block keeps its first pairs inside itself and moves them to the heap when
// it outgrows them: values, order and texture references survive the move,
// copies of either form, and reuse after Clear.
TEST_F(ResourceTest, ParameterBlocksKeepTheirPairsWhenTheyMoveFromInsideToTheHeap) {
  TestResource* tex = this->NewTest("tex");
  const zShaderState::Param extra[] = {zShaderState::Time, zShaderState::Scale, zShaderState::Noise,
                                       zShaderState::LightRange, zShaderState::MatSpecularPower};
  // Two pairs plus these five exceed the inline capacity, so one of the later SetArg calls moves
  // the pairs to the heap.
  static_assert(sizeof(extra) / sizeof(extra[0]) > zShaderParams::InlinePairs);
  zShaderParams block;
  block.SetArg(zShaderState::DiffMap0, zShaderArg(tex));
  block.SetArg(zShaderState::MatDiffuse, zShaderArg(vector4(0.5f, 0.25f, 1.0f, 1.0f)));
  // Copied while the block holds only two pairs, before any move.
  const zShaderParams inside(block);
  for (int i = 0; i < 5; i++) block.SetArg(extra[i], zShaderArg(float(i)));

  // 2 + 5 = 7 pairs, kept in insertion order: DiffMap0 at index 0, MatDiffuse at 1, the extras at
  // 2 to 6.
  ASSERT_EQ(7, block.GetNumValidParams());
  EXPECT_EQ(zShaderState::DiffMap0, block.GetParamByIndex(0));
  EXPECT_EQ(tex, block.GetArg(zShaderState::DiffMap0).GetTextureResource());
  EXPECT_TRUE(block.GetArgByIndex(1) == zShaderArg(vector4(0.5f, 0.25f, 1.0f, 1.0f)));
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(extra[i], block.GetParamByIndex(2 + i));
    EXPECT_EQ(float(i), block.GetArg(extra[i]).GetFloat());
  }
  ASSERT_EQ(2, inside.GetNumValidParams());
  EXPECT_EQ(tex, inside.GetArg(zShaderState::DiffMap0).GetTextureResource());

  // Copies both ways between a block that holds its pairs inside and one on the heap.
  zShaderParams onHeap;
  // onHeap copies a block that holds seven pairs. small starts as such a copy and is then assigned
  // the two-pair block, which covers the other direction.
  onHeap = block;
  zShaderParams small(block);
  small = inside;
  EXPECT_EQ(7, onHeap.GetNumValidParams());
  EXPECT_EQ(2, small.GetNumValidParams());
  // Time was in small's first copy, but assigning the two-pair block replaced all of small's
  // pairs.
  EXPECT_FALSE(small.IsParameterValid(zShaderState::Time));
  EXPECT_EQ(tex, onHeap.GetArgByIndex(0).GetTextureResource());
  EXPECT_EQ(tex, small.GetArgByIndex(0).GetTextureResource());

  // A slot reused after Clear starts Void, whatever it held before.
  block.Clear();
  // After Clear, ArgToSet adds Model as the pair at index 0. The slot that held the texture before
  // reads Void.
  EXPECT_EQ(zShaderState::Void, block.ArgToSet(zShaderState::Model).GetType());
  EXPECT_EQ(zShaderState::Model, block.GetParamByIndex(0));
  EXPECT_EQ(1, block.GetNumValidParams());

  // Every copy's reference empties when the texture dies.
  tex->Release();
  // inside, onHeap and small were all filled by copying, yet each reference still empties when the
  // texture dies.
  EXPECT_EQ(nullptr, inside.GetArg(zShaderState::DiffMap0).GetTextureResource());
  EXPECT_EQ(nullptr, onHeap.GetArg(zShaderState::DiffMap0).GetTextureResource());
  EXPECT_EQ(nullptr, small.GetArg(zShaderState::DiffMap0).GetTextureResource());
}

}  // namespace
