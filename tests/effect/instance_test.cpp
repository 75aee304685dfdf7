// Instance streams and the declaration a shader builds from its "Instance" parameters.
#include "effect_fixture.h"

namespace fxtest {
namespace {

class InstanceTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    Open();
  }
  // Only a stream that was created goes into held, where tear-down releases it. A null result is
  // returned without being kept.
  zInstanceStream* NewStream(const char* name) {
    zInstanceStream* s = gfx->NewInstanceStream(name);
    if (s) this->held.push_back(s);
    return s;
  }
};

TEST_F(InstanceTest, TheShaderDeclaresItsInstanceParametersOnce) {
  zD3D9Shader* shd = Load("instance", "fx:instance.fx");
  ASSERT_NE(nullptr, shd) << log.text;
  zInstanceStream::Declaration decl;
  // The call returns how many components it added. instance.fx yields two whose types fit: Model
  // as a matrix and MatDiffuse as a float4.
  EXPECT_EQ(2, shd->CreateInstanceStreamDeclaration(decl));
  ASSERT_EQ(2, decl.Size());
  EXPECT_EQ(zShaderState::Model, decl[0].param);
  EXPECT_EQ(zShaderState::Matrix44, decl[0].type);
  EXPECT_EQ(zShaderState::MatDiffuse, decl[1].param);
  EXPECT_EQ(zShaderState::Float4, decl[1].type);
  // The fixture's other instance parameters are refused with a log line each, so they add no
  // component.
  EXPECT_TRUE(log.Has("Invalid data type for instance parameter 'Scale'")) << log.text;
  EXPECT_TRUE(log.Has("instance parameter 'Custom'")) << log.text;
  // A second call on the same declaration finds both parameters already present, so it adds none
  // and returns 0.
  EXPECT_EQ(0, shd->CreateInstanceStreamDeclaration(decl)) << "nothing is added twice";
  EXPECT_EQ(2, decl.Size());
}

TEST_F(InstanceTest, RecordsAreLaidOutByTheDeclaration) {
  zD3D9Shader* shd = Load("instance", "fx:instance.fx");
  ASSERT_NE(nullptr, shd) << log.text;
  zInstanceStream* s = NewStream("trees");
  ASSERT_NE(nullptr, s);
  zInstanceStream::Declaration decl;
  shd->CreateInstanceStreamDeclaration(decl);
  ASSERT_TRUE(s->SetDeclaration(decl));
  ASSERT_TRUE(s->Load());
  EXPECT_EQ(0, s->GetDeclaration()[0].offset);
  EXPECT_EQ(16, s->GetDeclaration()[1].offset);
  // Offsets and stride count floats: the matrix takes 16, so the float4 starts at 16, and 16 + 4
  // gives a stride of 20.
  EXPECT_EQ(20, s->GetStride());
  EXPECT_FALSE(s->SetDeclaration(decl)) << "fixed while loaded";

  s->Lock(zInstanceStream::Write);
  // Each record is written in declaration order, matrix then float4. m[3][0] and x both carry the
  // index, so the read-back can tell records apart.
  for (int i = 0; i < 5; i++) {
    matrix44 m;
    m.m[3][0] = float(i);
    s->WriteMatrix44(m);
    s->WriteFloat4(float4{float(i), 0.5f, 0.25f, 1.0f});
  }
  s->Unlock();
  EXPECT_EQ(5, s->GetCount()) << "100 floats of stride 20";
  // Five records of 20 floats are 100 floats, which is 400 bytes at 4 bytes each. The size is only
  // bounded from below.
  EXPECT_GE(s->GetByteSize(), 400);

  ASSERT_NE(nullptr, s->Lock(zInstanceStream::Read));
  // Records are read in the same order they were written, one matrix then one float4 per record.
  for (int i = 0; i < s->GetCount(); i++) {
    EXPECT_FLOAT_EQ(float(i), s->ReadMatrix44().m[3][0]);
    EXPECT_FLOAT_EQ(float(i), s->ReadFloat4().x);
  }
  s->Unlock();

  s->Lock(zInstanceStream::Append);
  matrix44 m;
  s->WriteMatrix44(m);
  s->WriteFloat4(float4{9, 9, 9, 9});
  s->Unlock();
  EXPECT_EQ(6, s->GetCount()) << "Append keeps the records";
  // Here a Write lock is expected to hand back null, and after the unlock no records remain.
  EXPECT_EQ(nullptr, s->Lock(zInstanceStream::Write));
  s->Unlock();
  EXPECT_EQ(0, s->GetCount()) << "Write empties them";
}

TEST_F(InstanceTest, UnloadingTheServersStreamLeavesTheServerWithout) {
  zInstanceStream* s = NewStream("grass");
  ASSERT_NE(nullptr, s);
  zInstanceStream::Declaration decl;
  decl.Append(zInstanceStream::Component(zShaderState::Float, zShaderState::Intensity0));
  s->SetDeclaration(decl);
  ASSERT_TRUE(s->Load());
  // A single Float component gives a stride of one float.
  EXPECT_EQ(1, s->GetStride());
  gfx->SetInstanceStream(s);
  // Unloading the stream the server currently holds clears the server's pointer to it and zeroes
  // the stream's stride and byte size.
  s->Unload();
  EXPECT_EQ(nullptr, gfx->GetInstanceStream());
  EXPECT_EQ(0, s->GetStride());
  EXPECT_EQ(0, s->GetByteSize());
}

TEST_F(InstanceTest, ReadAndAppendTogetherIsAFatalAssertion) {
  zInstanceStream* s = NewStream("bad");
  ASSERT_NE(nullptr, s);
  zInstanceStream::Declaration decl;
  decl.Append(zInstanceStream::Component(zShaderState::Float4, zShaderState::MatDiffuse));
  s->SetDeclaration(decl);
  ASSERT_TRUE(s->Load());
  // Combining Read with Append trips an assertion. The death test matches the kernel's assertion
  // banner in the dying process's output.
  EXPECT_DEATH(s->Lock(zInstanceStream::Read | zInstanceStream::Append), kAssertBanner);
}

}  // namespace
}  // namespace fxtest
