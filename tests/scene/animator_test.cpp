// The keyframe animators: the key sampler, the shader, transform, uv and
// texture animators run through their nodes, their script commands, the
// faults they refuse, and what each saves.
#include "scene_fixture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "common/stbwrite.h"
#include "platform/zpdevicerec.h"
#include "anim2/zanimationserver.h"
#include "scene/zshaderanimator.h"
#include "scene/ztransformcurveanimator.h"
#include "scene/ztextureanimator.h"
#include "scene/ztransformanimator.h"
#include "scene/zuvanimator.h"
#include "util/zanimkeyarray.h"

// Declares the three animation modules that the fixture's constructor registers; the curve
// animator test needs them to load its zanim2 file.
Z_DECLARE_MODULE(zanimationserver);
Z_DECLARE_MODULE(zanimation);
Z_DECLARE_MODULE(zmemoryanimation);

namespace scenetest {
namespace {

// Pushes each pair in the order given and never sorts, so a row can build arrays with repeated or
// falling times on purpose.
template <class T>
zAnimKeyArray<T> Keys(std::initializer_list<std::pair<float, T>> keys) {
  zAnimKeyArray<T> a(0, 4);
  for (const auto& k : keys) a.PushBack(zAnimKey<T>(k.first, k.second));
  return a;
}

// One row of the sampler table: `produced` is the expected return of Sample, and `value` and
// `time` are the key it should write; rows with loop 0 expect wrapping and rows with 1 expect
// clamping.
struct SampleCase {
  const char* what;
  zAnimKeyArray<float> keys;
  int loop;
  float t;
  bool produced;
  float value;
  float time;
};

// Worked numbers on `two` (value 0 at time 0, 1 at time 2): looping, 3 wraps to 1 and gives 0.5,
// and -0.5 wraps to 1.5 and gives 0.75; clamping, 3 stops at 1.999 and gives 0.9995. On `jump`,
// time 0.999 lies between the keys at 0 and 1 (0 to 10) and gives 9.99, and at exactly 1 the
// second of the two keys at time 1 gives 20.
TEST(AnimKeyArray, SamplerTable) {
  const auto two = Keys<float>({{0.0f, 0.0f}, {2.0f, 1.0f}});
  const auto jump = Keys<float>({{0.0f, 0.0f}, {1.0f, 10.0f}, {1.0f, 20.0f}, {2.0f, 30.0f}});
  const std::vector<SampleCase> cases = {
      {"loop past the end wraps", two, 0, 3.0f, true, 0.5f, 1.0f},
      {"loop before the start wraps", two, 0, -0.5f, true, 0.75f, 1.5f},
      {"loop exactly at the end is the start", two, 0, 2.0f, true, 0.0f, 0.0f},
      {"clamp past the end stops just before it", two, 1, 3.0f, true, 0.9995f, 1.999f},
      {"clamp before the start stops at it", two, 1, -1.0f, true, 0.0f, 0.0f},
      {"just below a jump approaches the earlier key", jump, 1, 0.999f, true, 9.99f, 0.999f},
      {"at a jump the later key starts", jump, 1, 1.0f, true, 20.0f, 1.0f},
      {"one key", Keys<float>({{0.0f, 5.0f}}), 0, 0.5f, false, 0.0f, 0.0f},
      {"last key at 0", Keys<float>({{0.0f, 5.0f}, {0.0f, 6.0f}}), 0, 0.5f, false, 0.0f, 0.0f},
      {"first key not at 0", Keys<float>({{1.0f, 5.0f}, {2.0f, 6.0f}}), 1, 1.5f, false, 0.0f, 0.0f},
      {"times that fall", Keys<float>({{0.0f, 0.0f}, {2.0f, 1.0f}, {1.0f, 5.0f}}), 0, 0.5f, false, 0.0f, 0.0f},
      {"a time that is no number", two, 0, std::nanf(""), false, 0.0f, 0.0f},
  };
  // The output key starts at -7 so that a refused row can prove Sample left it untouched.
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.what);
    zAnimKey<float> k(-7.0f, -7.0f);
    ASSERT_EQ(c.produced, c.keys.Sample(c.t, c.loop, k));
    if (!c.produced) {
      EXPECT_EQ(-7.0f, k.value) << "nothing is written";
      continue;
    }
    // Value and time get separate tolerances because the clamped rows land on 1.999, not on the
    // end time.
    EXPECT_NEAR(c.value, k.value, 1e-4f);
    EXPECT_NEAR(c.time, k.time, 1e-5f);
  }
}

// The int keys run from 0 to 3 over one second: 0.5 interpolates to 1.5 and is expected to round
// to 2, while 0.49 gives 1.47 and 1. The quaternions turn from identity to a half turn about z, so
// half way is a quarter turn with z and w both sqrt(0.5).
TEST(AnimKeyArray, IntKeysRoundHalvesUpAndQuaternionsSlerp) {
  const auto ints = Keys<int>({{0.0f, 0}, {1.0f, 3}});
  zAnimKey<int> k;
  ASSERT_TRUE(ints.Sample(0.5f, 1, k));
  EXPECT_EQ(2, k.value) << "1.5 goes up";
  ASSERT_TRUE(ints.Sample(0.49f, 1, k));
  EXPECT_EQ(1, k.value);
  const float s = std::sqrt(0.5f);
  const auto rot = Keys<quaternion>({{0.0f, quaternion()}, {1.0f, quaternion(0, 0, 1, 0)}});
  zAnimKey<quaternion> q;
  ASSERT_TRUE(rot.Sample(0.5f, 1, q));
  EXPECT_NEAR(s, q.value.z, 1e-4f);
  EXPECT_NEAR(s, q.value.w, 1e-4f);
}

// Adds the animation modules for every test, and gives helpers for a render context with "time"
// and "frame" variables and for reading a float shader argument.
class AnimatorTest : public SceneTest {
 protected:
  AnimatorTest() {
    Z_ADD_MODULE(this->ks, zanimationserver);
    Z_ADD_MODULE(this->ks, zanimation);
    Z_ADD_MODULE(this->ks, zmemoryanimation);
  }
  // A context whose "time" is t (and an int "frame" of f).
  std::unique_ptr<zRenderContext> Ctx(float t, int f = 0) {
    auto rc = std::make_unique<zRenderContext>();
    // Both variables are always added, so a test picks the channel through the animator, not
    // through the context.
    rc->AddVariable(zVariable(vs->GetVariableHandleByName("time"), t));
    rc->AddVariable(zVariable(vs->GetVariableHandleByName("frame"), f));
    return rc;
  }
  // Returns -1 when the node has no argument for p, so a missing argument fails the float checks
  // instead of dereferencing null.
  float FloatArg(zAbstractShaderNode* n, zShaderState::Param p) {
    const zShaderArg* a = n->FindArg(p);
    return a ? a->GetFloat() : -1.0f;
  }
};

// The float animator runs Time from 0 to 1 over 2 seconds, so time 3 wraps to 1 and gives 0.5. The
// int animator names AlphaRef through setvectorname and runs 0 to 3 over 1 second, so 0.5 gives
// 1.5, rounded to 2. The vector animator at 0.5 gives half of (1, 2, 3, 4).
TEST_F(AnimatorTest, ShaderAnimatorsWriteTheirParameterAndDegenerateKeysChangeNothing) {
  auto* node = New<zAbstractShaderNode>("zabstractshadernode", "/usr/s");
  Tcl("new zfloatanimator /usr/f; /usr/f.setparamname Time; /usr/f.addkey 0 0; /usr/f.addkey 2 1;"
      " new zintanimator /usr/i; /usr/i.setvectorname AlphaRef; /usr/i.addkey 0 0; /usr/i.addkey 1 3;"
      " new zvectoranimator /usr/v; /usr/v.setparamname MatDiffuse; /usr/v.addkey 0 0 0 0 0;"
      " /usr/v.addkey 1 1 2 3 4; /usr/s.addanimator ../f; /usr/s.addanimator ../i; /usr/s.addanimator ../v");
  EXPECT_EQ(2, dynamic_cast<zAnimator*>(ks->Lookup("/usr/f"))->GetAnimatorType());
  EXPECT_EQ("AlphaRef", Tcl("/usr/i.getparamname"));
  // getkeyat returns the key's time followed by its value.
  EXPECT_EQ((std::vector<float>{1.0f, 3.0f}), Floats(Tcl("/usr/i.getkeyat 1")));
  EXPECT_EQ("2", Tcl("/usr/v.getnumkeys"));
  auto rc = Ctx(3.0f);
  node->InvokeAnimators(zAnimator::Shader, rc.get());
  EXPECT_FLOAT_EQ(0.5f, FloatArg(node, zShaderState::Time));
  EXPECT_EQ(0, node->FindArg(zShaderState::AlphaRef)->GetInt()) << "time 3 wraps to 0 on a 1-second array";
  auto rc2 = Ctx(0.5f);
  node->InvokeAnimators(zAnimator::Shader, rc2.get());
  EXPECT_EQ(2, node->FindArg(zShaderState::AlphaRef)->GetInt());
  EXPECT_TRUE(node->FindArg(zShaderState::MatDiffuse)->GetVector4().IsEqual(vector4(0.5f, 1, 1.5f, 2), 1e-5f));

  // A context without the channel is skipped; so is an array of one key.
  zRenderContext empty;
  // Time is set to 9 first, so any animator that is skipped leaves a visible 9.
  node->SetFloat(zShaderState::Time, 9.0f);
  node->InvokeAnimators(zAnimator::Shader, &empty);
  EXPECT_FLOAT_EQ(9.0f, FloatArg(node, zShaderState::Time));
  // A one-key array is refused by Sample, so `one` writes nothing. Renaming `f` to an unknown
  // parameter clears its name, so with context time 3 neither animator touches Time.
  Tcl("new zfloatanimator /usr/one; /usr/one.setparamname Time; /usr/one.addkey 0 4; /usr/s.addanimator ../one");
  Tcl("/usr/f.setparamname NoSuchParam");
  EXPECT_EQ(nullptr, dynamic_cast<zShaderAnimator*>(ks->Lookup("/usr/f"))->GetParamName());
  node->InvokeAnimators(zAnimator::Shader, rc.get());
  EXPECT_FLOAT_EQ(9.0f, FloatArg(node, zShaderState::Time));
  EXPECT_TRUE(log.Has("WARNING: invalid shader parameter in object 's'")) << "the node refuses the parameter";

  // Two keys allow indices 0 and 1 only; index 2 is refused and logged.
  Tcl("/usr/f.getkeyat 2");
  EXPECT_TRUE(log.Has("zFloatAnimator 'f': key index 2 outside 0..1 refused"));
}

// The rotation goes from identity to a half turn about z, so time 0.5 gives z = w = sqrt(0.5). The
// single position key is refused like any one-key array, so the position set by Tcl stays.
TEST_F(AnimatorTest, RotationKeysChangeOnlyTheRotation) {
  auto* node = New<zTransformNode>("ztransformnode", "/usr/t");
  Tcl("/usr/t.setposition 1 2 3; /usr/t.setscale 2 2 2; new ztransformanimator /usr/a;"
      " /usr/a.addquatkey 0 0 0 0 1; /usr/a.addquatkey 1 0 0 1 0; /usr/a.addposkey 0 5 5 5;"
      " /usr/t.addanimator ../a");
  EXPECT_EQ(1, dynamic_cast<zAnimator*>(ks->Lookup("/usr/a"))->GetAnimatorType());
  // A rotation key reads back as its time followed by x, y, z and w.
  EXPECT_EQ((std::vector<float>{1, 0, 0, 1, 0}), Floats(Tcl("/usr/a.getquatkeyat 1"))) << "five floats";
  auto rc = Ctx(0.5f);
  node->InvokeAnimators(zAnimator::Transform, rc.get());
  const float s = std::sqrt(0.5f);
  const quaternion q = node->GetQuat();
  EXPECT_NEAR(s, q.z, 1e-4f);
  EXPECT_NEAR(s, q.w, 1e-4f);
  EXPECT_TRUE(node->GetPosition().IsEqual(vector3(1, 2, 3), 0.0f)) << "one position key changes nothing";
  EXPECT_TRUE(node->GetScale().IsEqual(vector3(2, 2, 2), 0.0f));

  // Without the channel the transform animator warns and samples time 0.
  zRenderContext empty;
  node->InvokeAnimators(zAnimator::Transform, &empty);
  EXPECT_TRUE(log.Has("Warning: zTransformAnimator::Animate() ChannelVariable 'time' not found!"));
  // Sampling time 0 gives the first, identity rotation, whose w is 1.
  EXPECT_NEAR(1.0f, node->GetQuat().w, 1e-5f);
  // The one position key makes 0..0 the only valid range, so index 3 is refused.
  Tcl("/usr/a.getposkeyat 3");
  EXPECT_TRUE(log.Has("zTransformAnimator 'a': position key index 3 outside 0..0 refused"));
}

// 90 degrees is stored as pi/2 radians and read back as 90 degrees, after the time. The saved
// script lists loop type, position, euler and scale keys in that order and has no rotation keys,
// because euler keys are present.
TEST_F(AnimatorTest, EulerKeysAreStoredInRadiansAndSavedInDegreesInsteadOfRotationKeys) {
  Tcl("new ztransformanimator /usr/a; /usr/a.addeulerkey 0 90 0 0; /usr/a.addeulerkey 1 0 45 0;"
      " /usr/a.addquatkey 0 0 0 0 1; /usr/a.addquatkey 1 0 0 1 0; /usr/a.addscalekey 0 1 1 1;"
      " /usr/a.addposkey 0 1 2 3; /usr/a.setlooptype clamp");
  auto* a = dynamic_cast<zTransformAnimator*>(ks->Lookup("/usr/a"));
  ASSERT_NE(nullptr, a);
  EXPECT_FLOAT_EQ(3.1415927f / 2.0f, a->GetEulerKeys()[0].value.x);
  EXPECT_NEAR(90.0f, Floats(Tcl("/usr/a.geteulerkeyat 0"))[1], 1e-4f);
  EXPECT_EQ("2", Tcl("/usr/a.getnumquatkeys"));
  std::string again;
  const std::string saved = SaveReloadSave(a, "ztclserver", again);
  EXPECT_TRUE(InOrder(saved, {".setlooptype \"clamp\"", ".addposkey 0.000000 1.000000 2.000000 3.000000",
                              ".addeulerkey 0.000000 90.000000 0.000000 0.000000", ".addeulerkey 1.000000 0.000000 45",
                              ".addscalekey 0.000000 1.000000"}))
      << saved;
  EXPECT_EQ(std::string::npos, saved.find("addquatkey")) << "euler keys win";
  // Reloading the saved script and saving again must give the same text.
  EXPECT_EQ(saved, again);
}

// Layer 2 keys run from time 0 to 2, so time 1 is half way: position (0,0) to (1,2) gives (0.5,1),
// 0 to 90 degrees gives 45 degrees (pi/4 in x), and scale 1 to 3 gives 2. The other layers keep
// what setuvpos and setuvscale gave them, or their defaults.
TEST_F(AnimatorTest, UvKeysOnLayerTwoLeaveTheOtherLayers) {
  auto* node = New<zAbstractShaderNode>("zabstractshadernode", "/usr/s");
  Tcl("/usr/s.setuvpos 0 0.25 0.25; /usr/s.setuvscale 3 4 4; new zuvanimator /usr/u;"
      " /usr/u.addposkey 2 0 0 0; /usr/u.addposkey 2 2 1 2; /usr/u.addeulerkey 2 0 0 0; /usr/u.addeulerkey 2 2 90 0;"
      " /usr/u.addscalekey 2 0 1 1; /usr/u.addscalekey 2 2 3 3; /usr/s.addanimator ../u");
  auto rc = Ctx(1.0f);
  node->InvokeAnimators(zAnimator::Shader, rc.get());
  EXPECT_TRUE(node->GetUvPos(2).IsEqual(vector2(0.5f, 1.0f), 1e-5f));
  EXPECT_NEAR(3.1415927f / 4.0f, node->GetUvEuler(2).x, 1e-5f);
  EXPECT_TRUE(node->GetUvScale(2).IsEqual(vector2(2, 2), 1e-5f));
  EXPECT_TRUE(node->GetUvPos(0).IsEqual(vector2(0.25f, 0.25f), 0.0f));
  EXPECT_TRUE(node->GetUvScale(3).IsEqual(vector2(4, 4), 0.0f));
  for (int layer : {0, 1, 3}) {
    EXPECT_TRUE(node->GetUvEuler(layer).IsEqual(vector2(0, 0), 0.0f)) << layer;
  }
  EXPECT_TRUE(node->GetUvPos(1).IsEqual(vector2(0, 0), 0.0f));
  EXPECT_TRUE(node->GetUvScale(1).IsEqual(vector2(1, 1), 0.0f));

  // Layers outside 0..3 are refused by every command.
  Tcl("/usr/u.addposkey 4 0 1 1; /usr/u.addscalekey -1 0 1 1");
  EXPECT_TRUE(log.Has("zUvAnimator 'u': texture layer 4 outside 0..3 refused"));
  EXPECT_TRUE(log.Has("zUvAnimator 'u': texture layer -1 outside 0..3 refused"));
  // Asking for keys on layer 7 returns 0 instead of failing.
  EXPECT_EQ("0", Tcl("/usr/u.getnumposkeys 7"));
  EXPECT_EQ("2", Tcl("/usr/u.getnumeulerkeys 2"));
  // geteulerkeyat takes the layer, then the key index, and returns degrees after the time.
  EXPECT_NEAR(90.0f, Floats(Tcl("/usr/u.geteulerkeyat 2 1"))[1], 1e-4f);
  // Layer 2 has two scale keys, so key index 5 is refused.
  Tcl("/usr/u.getscalekeyat 2 5");
  EXPECT_TRUE(log.Has("zUvAnimator 'u': key index 5 outside 0..1 refused"));
}

// The keys were added in mixed order, yet the saved script runs layer by layer, with position
// before euler before scale inside a layer.
TEST_F(AnimatorTest, UvKeysSaveLayerByLayer) {
  Tcl("new zuvanimator /usr/u; /usr/u.addscalekey 1 0 2 2; /usr/u.addposkey 1 0 1 1; /usr/u.addeulerkey 0 0 90 0;"
      " /usr/u.addposkey 0 0 5 5");
  std::string again;
  const std::string saved = SaveReloadSave(ks->Lookup("/usr/u"), "ztclserver", again);
  EXPECT_TRUE(InOrder(saved, {".addposkey 0 0.000000 5.000000", ".addeulerkey 0 0.000000 90.000000",
                              ".addposkey 1 0.000000 1.000000", ".addscalekey 1 0.000000 2.000000"}))
      << saved;
  EXPECT_EQ(saved, again);
}

// A PNG of w x w pixels in the test folder; its path.
std::string Png(AnimatorTest*, const std::string& dir, const std::string& name, int w) {
  // w * w RGBA pixels of a single grey, with a row stride of w * 4 bytes.
  std::vector<unsigned char> px((size_t)(w * w * 4), 200);
  const std::string path = dir + "/" + name;
  stbi_write_png(path.c_str(), w, w, 4, px.data(), w * 4);
  return path;
}

// One pass with one unlit phase that draws every node with the "static" shader.
std::string StaticPath() {
  return std::string("<RenderPath name=\"anim\" shaderPath=\"proj:data/shaders\">\n"
         "  <Shader name=\"passes\" file=\"shaders:passes.fx\"/>\n"
         "  <Shader name=\"static\" file=\"shaders:static.fx\"/>\n"
         "  <Section name=\"default\">\n"
         "    <Pass name=\"main\" shader=\"passes\" clearColor=\"0 0 0 1\" clearDepth=\"1\">\n"
         "      <Phase name=\"ph\" shader=\"passes\" sort=\"None\" lightMode=\"Off\">\n"
         "        <Sequence shader=\"static\"/>\n"
         "      </Phase>\n"
         "    </Pass>\n"
         "  </Section>\n"
         "</RenderPath>\n");
}

// The animator picks textures by the int "frame" channel, and each context carries its own frame.
// Frame 0 binds texture 0, frame 2 binds texture 2, and frame 3 is past the three textures, so
// texture 1 is never bound. The choice lands in each context's shader overrides, so the node's own
// DiffMap0 stays as the test expects.
TEST_F(AnimatorTest, TwoContextsShowTwoTexturesOfOneNodeInOneFrame) {
  OpenScene(zpBackend::Recording, StaticPath(), 64, 48);
  zShapeNode* cube = Cube("/usr/cube", "static");
  ASSERT_NE(nullptr, cube);
  Tcl("new ztextureanimator /usr/tex; /usr/tex.setchannel frame; /usr/tex.setshaderparam DiffMap0;"
      " /usr/cube.addanimator ../tex");
  auto* anim = dynamic_cast<zTextureAnimator*>(ks->Lookup("/usr/tex"));
  ASSERT_NE(nullptr, anim);
  // Sizes 4, 8 and 16 tell the textures apart in the device's log.
  for (int i = 0; i < 3; i++) anim->AddTexture(Png(this, dir, "t" + std::to_string(i) + ".png", 4 << i).c_str());
  ASSERT_EQ(3, anim->GetNumTextures());
  // Indices on either side of 0..2 return null.
  EXPECT_EQ(nullptr, anim->GetTextureAt(3));
  EXPECT_EQ(nullptr, anim->GetTextureAt(-1));
  std::string names[3];
  for (int i = 0; i < 3; i++) {
    const std::string size = "," + std::to_string(4 << i) + "," + std::to_string(4 << i) + ",";
    for (const std::string& line : Rec()->GetLog()) {
      // rfind with position 0 is a starts-with test; the texture's name is the text after ")=" in
      // the matching CreateTexture line.
      if (line.rfind("CreateTexture(1" + size, 0) == 0) names[i] = line.substr(line.find(")=") + 2);
    }
    ASSERT_FALSE(names[i].empty()) << i << ::testing::PrintToString(Rec()->GetLog());
  }
  auto rc0 = Ctx(0.0f, 0);
  auto rc2 = Ctx(0.0f, 2);
  auto rcBad = Ctx(0.0f, 3);
  for (zRenderContext* rc : {rc0.get(), rc2.get(), rcBad.get()}) {
    rc->SetRootNode(cube);
    rc->SetTransform(matrix44());
  }
  matrix44 view;
  view.SetTranslation(vector3(0, 0, 5));
  // The log is cleared so only this frame's bindings are counted.
  Rec()->ClearLog();
  ASSERT_TRUE(DrawFrame(view, {rc0.get(), rc2.get(), rcBad.get()}));
  std::vector<std::string> bound;
  for (const std::string& line : Rec()->GetLog()) {
    // substr(13) drops the 13 characters of "SetTexture(0,", leaving the name with its closing
    // ")", which `has` appends before it searches.
    if (line.rfind("SetTexture(0,", 0) == 0 && line != "SetTexture(0,null)") bound.push_back(line.substr(13));
  }
  auto has = [&](const std::string& n) { return std::find(bound.begin(), bound.end(), n + ")") != bound.end(); };
  EXPECT_TRUE(has(names[0])) << ::testing::PrintToString(bound);
  EXPECT_TRUE(has(names[2])) << ::testing::PrintToString(bound);
  EXPECT_FALSE(has(names[1])) << ::testing::PrintToString(bound);
  EXPECT_EQ(0, rcBad->GetShaderOverrides().GetNumValidParams()) << "index 3 of 3 selects nothing";
  EXPECT_STREQ("proj:data/textures/checker.tga", cube->GetTexture(zShaderState::DiffMap0)) << "the node is unchanged";
}

// A drawn node runs the shader animators added after earlier draws, and stops
// running one once it is removed.
TEST_F(AnimatorTest, AnimatorsAddedOrRemovedBetweenDrawsTakeEffectAtTheNextDraw) {
  // Diffuse starts at 9 and is untouched by a draw with no animator. After the vector animator is
  // added, the same context time 0.5 gives half of (1, 2, 3, 4). Once it is removed by name, a
  // diffuse of 7 survives the draw.
  OpenScene(zpBackend::Recording, StaticPath(), 64, 48);
  zShapeNode* cube = Cube("/usr/cube", "static");
  ASSERT_NE(nullptr, cube);
  cube->SetVector(zShaderState::MatDiffuse, vector4(9, 9, 9, 9));
  auto rc = Ctx(0.5f);
  rc->SetRootNode(cube);
  rc->SetTransform(matrix44());
  matrix44 view;
  view.SetTranslation(vector3(0, 0, 5));
  auto diffuse = [&] { return cube->FindArg(zShaderState::MatDiffuse)->GetVector4(); };
  ASSERT_TRUE(DrawFrame(view, {rc.get()}));
  EXPECT_TRUE(diffuse().IsEqual(vector4(9, 9, 9, 9), 1e-6f));

  Tcl("new zvectoranimator /usr/v; /usr/v.setparamname MatDiffuse; /usr/v.addkey 0 0 0 0 0;"
      " /usr/v.addkey 1 1 2 3 4; /usr/cube.addanimator ../v");
  ASSERT_TRUE(DrawFrame(view, {rc.get()}));
  EXPECT_TRUE(diffuse().IsEqual(vector4(0.5f, 1, 1.5f, 2), 1e-5f)) << "the draw ran the new animator";

  Tcl("/usr/cube.removeanimator v");
  EXPECT_EQ(0, cube->GetNumAnimators());
  cube->SetVector(zShaderState::MatDiffuse, vector4(7, 7, 7, 7));
  ASSERT_TRUE(DrawFrame(view, {rc.get()}));
  EXPECT_TRUE(diffuse().IsEqual(vector4(7, 7, 7, 7), 1e-6f)) << "the removed animator no longer runs";
}

// addtexture before any scene is opened has no graphics server, so a.png is refused. A refused
// parameter name leaves the parameter as it was, null at first and then DiffMap1. A texture that
// fails to load still counts, which makes missing.png the only texture.
TEST_F(AnimatorTest, TextureAnimatorRefusesWhatItCannotSelect) {
  Tcl("new ztextureanimator /usr/tex; /usr/tex.addtexture a.png");
  EXPECT_TRUE(log.Has("zTextureAnimator 'tex': no graphics server for 'a.png'"));
  OpenScene(zpBackend::Recording, StaticPath(), 64, 48);
  Tcl("/usr/tex.setshaderparam NoSuchParam");
  EXPECT_TRUE(log.Has("zTextureAnimator 'tex': 'NoSuchParam' is no shader parameter, refused"));
  auto* anim = dynamic_cast<zTextureAnimator*>(ks->Lookup("/usr/tex"));
  EXPECT_EQ(nullptr, anim->GetShaderParam());
  Tcl("/usr/tex.setshaderparam DiffMap1; /usr/tex.setshaderparam Bogus");
  EXPECT_STREQ("DiffMap1", anim->GetShaderParam()) << "a refused name keeps the parameter";
  Tcl("/usr/tex.setchannel frame");
  anim->AddTexture("missing.png");
  EXPECT_EQ(1, anim->GetNumTextures()) << "a texture that fails to load is kept";
  // A float channel, a negative index and a node that is no shader node select nothing.
  auto* shader = New<zAbstractShaderNode>("zabstractshadernode", "/usr/s");
  auto* plain = New<zTransformNode>("ztransformnode", "/usr/t");
  auto neg = Ctx(0.0f, -1);
  // Frame -1, a transform node, and a "time" channel that is a float each leave the context's
  // overrides empty; `ok` collects the last two.
  anim->Animate(shader, neg.get());
  auto ok = Ctx(0.0f, 0);
  anim->Animate(plain, ok.get());
  Tcl("/usr/tex.setchannel time");
  anim->Animate(shader, ok.get());
  EXPECT_EQ(0, neg->GetShaderOverrides().GetNumValidParams());
  EXPECT_EQ(0, ok->GetShaderOverrides().GetNumValidParams());
  Tcl("/usr/tex.setchannel frame");
  // Back on the int channel, frame 0 selects the one texture and writes one override.
  anim->Animate(shader, ok.get());
  EXPECT_EQ(1, ok->GetShaderOverrides().GetNumValidParams());
}

// Two groups over the same keys: group 0 (clamp) moves, turns and scales over 1 second; group 1 (repeat)
// has the position curve only.
std::string DoorAnim() {
  // At time 2.5 the clamp group holds its last keys; the repeat group wraps to 0.5 of its second.
  return "type zanim2\nnumgroups 2\nnumkeys 6\n"
         "group 3 0 2 3 1 clamp\n\tcurve linear 0 0 0 0 0\n\tcurve quat 1 0 0 0 1\n\tcurve linear 2 1 1 1 0\n"
         "group 1 0 2 3 1 repeat\n\tcurve linear 0 0 0 0 0\n"
         "key 0 0 0 0\nkey 0 0 0 1\nkey 1 1 1 0\nkey 4 0 0 0\nkey 0 0 1 0\nkey 2 2 2 0\n";
}

TEST_F(AnimatorTest, ACurveAnimatorFollowsItsGroupsLoopTypeAndSkipsWhatTheFileLacks) {
  // The animation server must exist before the animator loads its file.
  ks->New("zanimationserver", "/sys/servers/anim");
  const std::string file = Write("door.zanim2", DoorAnim());
  auto* node = New<zTransformNode>("ztransformnode", "/usr/t");
  Tcl("new ztransformcurveanimator /usr/c; /usr/c.setanimation " + file + "; /usr/t.addanimator ../c");
  auto* anim = dynamic_cast<zTransformCurveAnimator*>(ks->Lookup("/usr/c"));
  ASSERT_NE(nullptr, anim);
  EXPECT_EQ(1, anim->GetAnimatorType());
  auto late = Ctx(2.5f);
  node->InvokeAnimators(zAnimator::Transform, late.get());
  // The file is loaded by the first invocation, not by setanimation.
  ASSERT_NE(nullptr, anim->GetLoadedAnimation()) << log.text;
  // Held at its end, group 0 gives position (4,0,0), a half turn about z and scale 2.
  EXPECT_TRUE(node->GetPosition().IsEqual(vector3(4, 0, 0), 1e-5f)) << "the clamp group holds its last key";
  EXPECT_NEAR(1.0f, node->GetQuat().z, 1e-5f);
  EXPECT_TRUE(node->GetScale().IsEqual(vector3(2, 2, 2), 1e-5f));

  // The repeat group wraps 2.5 to 0.5 and has no rotation or scale curve: those stay.
  Tcl("/usr/c.setanimationgroup 1");
  node->InvokeAnimators(zAnimator::Transform, late.get());
  // Half way through a 1-second loop the position is (2,0,0), half of the clamped end.
  EXPECT_TRUE(node->GetPosition().IsEqual(vector3(2, 0, 0), 1e-5f));
  EXPECT_TRUE(node->GetScale().IsEqual(vector3(2, 2, 2), 1e-5f));

  // A group beyond the file is skipped with one log line.
  Tcl("/usr/c.setanimationgroup 5");
  // Moving the node to (9,9,9) shows that both skipped invocations wrote nothing.
  node->SetPosition(vector3(9, 9, 9));
  node->InvokeAnimators(zAnimator::Transform, late.get());
  node->InvokeAnimators(zAnimator::Transform, late.get());
  EXPECT_TRUE(log.Has("zTransformCurveAnimator 'c': group 5 outside the 2 groups of"));
  EXPECT_TRUE(node->GetPosition().IsEqual(vector3(9, 9, 9), 0.0f));

  // A file that does not load (no animation extension) is logged; the animator then skips its frames.
  const std::string bad = Write("door.anim", DoorAnim());
  Tcl("/usr/c.setanimation " + bad + "; /usr/c.setanimationgroup 0");
  // Unloading makes the next invocation try the new file.
  anim->UnloadResources();
  node->InvokeAnimators(zAnimator::Transform, late.get());
  EXPECT_TRUE(log.Has("zTransformCurveAnimator: Error loading animation '" + bad + "'"));
  EXPECT_EQ(nullptr, anim->GetLoadedAnimation());
  EXPECT_TRUE(node->GetPosition().IsEqual(vector3(9, 9, 9), 0.0f));
}

// Every class built here, in one tree, saved, reloaded and saved again in both object file forms.
TEST_F(AnimatorTest, EveryAnimatorSavesReloadsAndSavesAgainByteIdentically) {
  OpenScene(zpBackend::Recording, StaticPath(), 64, 48);
  // An empty file, so the texture path exists when it is added.
  Write("t0.png", "");
  // `sel /usr/tree` makes each new object a child of the tree; the final `sel /` restores the
  // selection.
  Tcl("new ztransformnode /usr/tree; sel /usr/tree;"
      " new zshaderanimator sh; sh.setparamname Time; sh.setchannel walk;"
      " new zfloatanimator fa; fa.setparamname Time; fa.addkey 0 0.5; fa.addkey 2 1.25;"
      " new zintanimator ia; ia.setparamname AlphaRef; ia.addkey 0 1; ia.addkey 1 7; ia.setlooptype clamp;"
      " new zvectoranimator va; va.setvectorname MatDiffuse; va.addkey 0 1 2 3 4; va.addkey 1 5 6 7 8;"
      " new zuvanimator ua; ua.addposkey 1 0 1 2; ua.addeulerkey 3 0 90 45; ua.addscalekey 0 1 2 2;"
      " new ztransformanimator ta; ta.addposkey 0 1 2 3; ta.addquatkey 0 0 0 0 1; ta.addquatkey 1 0 0.7071068 0 0.7071068;"
      " ta.addscalekey 0 2 2 2;"
      " new ztextureanimator xa; xa.setchannel frame; xa.addtexture " + dir + "/t0.png; xa.addtexture textures:b.png;"
      " xa.setshaderparam DiffMap0;"
      " new zfloatanimator empty; new ztransformcurveanimator ca; ca.setanimation anims:door.zanim2;"
      " ca.setanimationgroup 3; new ztransformcurveanimator unnamed; sel /");
  for (const char* saver : {"ztclserver", "zbinscriptserver"}) {
    SCOPED_TRACE(saver);
    std::string again;
    zRoot* copy = nullptr;
    // `copy` receives the reloaded tree, so the checks read values back through a real load.
    const std::string saved = SaveReloadSave(ks->Lookup("/usr/tree"), saver, again, &copy);
    EXPECT_EQ(saved, again);
    if (std::string("zbinscriptserver") == saver) {
      // The binary form opens with a four-character code, written little-endian.
      EXPECT_EQ("0BOZ", saved.substr(0, 4)) << "the code ZOB0, little-endian";
    }
    ASSERT_NE(nullptr, copy);
    auto* ta = dynamic_cast<zTransformAnimator*>(copy->Find("ta"));
    ASSERT_NE(nullptr, ta);
    EXPECT_EQ(2, ta->GetQuatKeys().Size());
    // The stored rotation component comes back without loss.
    EXPECT_FLOAT_EQ(0.7071068f, ta->GetQuatKeys()[1].value.y);
    auto* xa = dynamic_cast<zTextureAnimator*>(copy->Find("xa"));
    ASSERT_NE(nullptr, xa);
    ASSERT_EQ(2, xa->GetNumTextures());
    EXPECT_STREQ("DiffMap0", xa->GetShaderParam());
    EXPECT_STREQ("frame", xa->GetChannel());
    auto* ia = dynamic_cast<zIntAnimator*>(copy->Find("ia"));
    ASSERT_NE(nullptr, ia);
    EXPECT_EQ(7, ia->GetKeyAt(1).value);
    EXPECT_EQ(zAnimLoopType::Clamp, ia->GetLoopType());
    auto* ua = dynamic_cast<zUvAnimator*>(copy->Find("ua"));
    ASSERT_NE(nullptr, ua);
    // The second angle, 45 degrees, is stored as pi/4 radians.
    EXPECT_NEAR(3.1415927f / 4.0f, ua->GetKeys(zUvAnimator::Euler, 3)[0].value.y, 1e-6f);
  }
  std::string again;
  const std::string tcl = SaveReloadSave(ks->Lookup("/usr/tree"), "ztclserver", again);
  // An animator with nothing set still saves an empty animation name and group 0.
  EXPECT_TRUE(InOrder(tcl, {"new ztransformcurveanimator ca", ".setanimation \"anims:door.zanim2\"",
                            ".setanimationgroup 3", "new ztransformcurveanimator unnamed", ".setanimation \"\"",
                            ".setanimationgroup 0"}))
      << tcl;
  // The vector animator's setvectorname reappears as setparamname.
  EXPECT_TRUE(InOrder(tcl, {".setparamname \"MatDiffuse\"", ".addkey 0.000000 1.000000 2.000000 3.000000 4.000000"}))
      << "setvectorname saves as setparamname";
  // Texture paths are saved as given, followed by the shader parameter.
  EXPECT_TRUE(InOrder(tcl, {".addtexture \"", "t0.png\"", ".addtexture \"textures:b.png\"",
                            ".setshaderparam \"DiffMap0\""}))
      << tcl;
}

}  // namespace
}  // namespace scenetest
