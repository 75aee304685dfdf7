// Skinned drawing for real, offscreen on OpenGL through the scene server: a
// bar of two bones in a zSkinShapeNode2 whose mixer bends it by 90 degrees
// through the palette [1, 0], and a cube under a zAttachmentNode2 on the
// bending joint; the pixels are read back.
#include "animmixer/zanimmixer.h"
#include "common/skinshader.h"
#include "gfx2/zcamera2.h"
#include "platform/zpdevice.h"
#include "scene/zattachmentnode2.h"
#include "scene/zskinshapenode2.h"
#include "shadow_fixture.h"

Z_DECLARE_MODULE(zanimationserver);
Z_DECLARE_MODULE(zanimation);
Z_DECLARE_MODULE(zmemoryanimation);
Z_DECLARE_MODULE(zanimmixer);
Z_DECLARE_MODULE(zanimtimeline);
Z_DECLARE_MODULE(zmemoryanimtimeline);

namespace scenetest {
namespace {

// Skins each vertex by up to four palette slots; white.
const std::string kSkinFx = std::string(R"(<?xml version="1.0"?>
<effect>
  <include file="shaders:lib/sharedparams.fx"/>
  <parameter name="JointPalette" type="float4" size="216"/>
  <technique name="skinned">
    <pass>
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="false"/>
      <state name="AlphaBlendEnable" value="false"/>
      <vertex><![CDATA[)") + ztest::kSkinVertexGlsl + R"(]]></vertex>
      <fragment>out vec4 color; void main() { color = vec4(1.0); }</fragment>
    </pass>
  </technique>
</effect>
)";

// Unskinned, red.
const char* kPlainFx = R"(<?xml version="1.0"?>
<effect>
  <include file="shaders:lib/sharedparams.fx"/>
  <technique name="plain">
    <pass>
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="false"/>
      <state name="AlphaBlendEnable" value="false"/>
      <vertex><![CDATA[
layout(location = 0) in vec3 position;
void main() { gl_Position = ModelViewProjection * vec4(position, 1.0); }
]]></vertex>
      <fragment>out vec4 color; void main() { color = vec4(1.0, 0.0, 0.0, 1.0); }</fragment>
    </pass>
  </technique>
</effect>
)";

std::string SkinRenderPath(const std::string& skinFx, const std::string& plainFx) {
  const std::string shaders = ztest::SourceDir() + "/data/shaders";
  return "<RenderPath name=\"skin\" shaderPath=\"" + shaders + "\">\n"
         "  <Shader name=\"passes\" file=\"shaders:passes.fx\"/>\n"
         "  <Shader name=\"skin\" file=\"" + skinFx + "\"/>\n"
         "  <Shader name=\"plain\" file=\"" + plainFx + "\"/>\n"
         "  <Section name=\"default\">\n"
         "    <Pass name=\"main\" clearColor=\"0 0 0 1\" clearDepth=\"1\" clearStencil=\"0\">\n"
         "      <Phase name=\"p\" shader=\"passes\" sort=\"FrontToBack\" lightMode=\"Off\">\n"
         "        <Sequence shader=\"skin\" technique=\"skinned\"/>\n"
         "        <Sequence shader=\"plain\" technique=\"plain\"/>\n"
         "      </Phase>\n"
         "    </Pass>\n"
         "  </Section>\n"
         "</RenderPath>\n";
}

// A bar from x = 0 to x = 2, 0.4 high, in the plane z = 0. Through the palette [1, 0] the
// half below x = 1 names slot 1 (joint 0) and the rest slot 0 (joint 1).
MeshData Bar() {
  MeshData m;
  m.components = 1 | 512 | 1024;
  m.width = 11;
  const float rows[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {2.0f, 0.0f}};
  for (const auto& r : rows) {
    for (float y : {-0.2f, 0.2f}) m.AddVertex({r[0], y, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, r[1], 0.0f, 0.0f, 0.0f});
  }
  m.indices = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
  m.Finish();
  return m;
}

// One group of 2 joints: joint 0 at rest, joint 1 one unit along x turned by `degrees` about z.
std::string BendAnim(float degrees) {
  const float half = degrees * 3.14159265f / 360.0f;
  char q[96];
  snprintf(q, sizeof(q), "curve quat -1 0 0 %.9g %.9g\n", double(std::sin(half)), double(std::cos(half)));
  return std::string("type zanim2\nnumgroups 1\nnumkeys 2\ngroup 6 0 2 1 1.0 repeat\n") +
         "curve linear -1 0 0 0 0\ncurve quat -1 0 0 0 1\ncurve linear -1 1 1 1 0\n" +
         "curve linear -1 1 0 0 0\n" + q + "curve linear -1 1 1 1 0\nkey 0 0 0 0\nkey 0 0 0 0\n";
}

class SkinGlTest : public GlFrameTest {
 protected:
  SkinGlTest() {
    Z_ADD_MODULE(this->ks, zanimationserver);
    Z_ADD_MODULE(this->ks, zanimation);
    Z_ADD_MODULE(this->ks, zmemoryanimation);
    Z_ADD_MODULE(this->ks, zanimmixer);
    Z_ADD_MODULE(this->ks, zanimtimeline);
    Z_ADD_MODULE(this->ks, zmemoryanimtimeline);
  }

  void SetUp() override {
    ShadowTest::SetUp();
    ks->New("zanimationserver", "/sys/servers/anim");
    OpenScene(zpBackend::GL, SkinRenderPath(Write("skin.fx", kSkinFx), Write("plain.fx", kPlainFx)), kW, kH);
    gfx->SetCamera(zCamera2(60.0f, float(kW) / float(kH), 0.1f, 100.0f));
  }

  // A mixer at /usr/mixer with joints root and elbow, playing the bend animation.
  zAnimMixer* Mixer(float degrees) {
    const std::string anim = Write("bend.zanim2", BendAnim(degrees));
    Tcl("new zanimmixer /usr/mixer; sel /usr/mixer; new zmemoryanimtimeline bend; bend.setanim " + anim +
        "; bend.setloop true 0; bend.play; sel /usr; mixer.beginjoints 2;"
        " mixer.setjoint 0 -1 0 0 0 0 0 0 1 1 1 1 root; mixer.setjoint 1 0 1 0 0 0 0 0 1 1 1 1 elbow;"
        " mixer.addtimeline bend; sel /");
    auto* mixer = dynamic_cast<zAnimMixer*>(ks->Lookup("/usr/mixer"));
    EXPECT_NE(nullptr, mixer);
    if (mixer) {
      mixer->AddTime(0.25f);
      mixer->Process();
    }
    return mixer;
  }

  // The tree: /usr/world/bar (the skinned bar, palette [1, 0]) / hat (joint "elbow", 1.3 along it) / cube.
  void Tree() {
    const std::string bar = Write("bar.zvx2", Bar().Zvx2());
    const std::string cube = Write("cube.zvx2", BoxMesh(vector3(-0.1f, -0.1f, -0.1f), vector3(0.1f, 0.1f, 0.1f)).Zvx2());
    Tcl("new ztransformnode /usr/world; sel /usr/world; new zskinshapenode2 bar; bar.setshader skin;"
        " bar.setmesh " + bar + "; bar.setanimmixervar mixer; bar.beginfragments 1; bar.setfraggroupindex 0 0;"
        " bar.beginjointpalette 0 2; bar.setjointindices 0 0 1 0 0 0 0 0 0 0; bar.endjointpalette 0;"
        " bar.endfragments; sel bar; new zattachmentnode2 hat; hat.setposition 1.3 0 0; hat.setjointbyname elbow;"
        " sel hat; new zshapenode cube; cube.setshader plain; cube.setmesh " + cube + "; sel /");
    world.SetRootNode(dynamic_cast<zSceneNode*>(ks->Lookup("/usr/world")));
  }

  void Frame() {
    matrix44 viewer;
    viewer.SetTranslation(vector3(1.0f, 0.5f, 5.0f));
    DrawFrame(viewer, {&world});
  }

  // The colour (0xRRGGBB) at the pixel a world point lands on.
  uint32_t At(const vector3& p) {
    int px = 0, py = 0;
    const bool onScreen = PixelOf(p, 0, px, py);
    EXPECT_TRUE(onScreen) << px << " " << py;
    if (!onScreen) return 0xdeadbeef;
    return image.GetARGB(px, py) & 0x00ffffffu;
  }

  zRenderContext world;
};

constexpr uint32_t kWhite = 0xffffff, kRed = 0xff0000, kBlack = 0x000000;

TEST_F(SkinGlTest, TheMixerBendsTheBarThroughThePaletteAndTheAttachmentFollowsTheJoint) {
  zAnimMixer* mixer = Mixer(90.0f);
  ASSERT_NE(nullptr, mixer);
  Tree();
  world.AddVariable(zVariable(vs->GetVariableHandleByName("mixer"), static_cast<void*>(mixer)));
  Frame();
  EXPECT_EQ(kWhite, At(vector3(0.5f, 0.0f, 0.0f))) << "the first bone stays";
  EXPECT_EQ(kWhite, At(vector3(1.0f, 0.8f, 0.0f))) << "the far end turned up";
  EXPECT_EQ(kBlack, At(vector3(1.8f, 0.0f, 0.0f))) << "nothing where the straight bar would end";
  EXPECT_EQ(kRed, At(vector3(1.0f, 1.3f, 0.0f))) << "the cube at the bar's end, 1.3 along the bent bone";
  EXPECT_EQ(kBlack, At(vector3(2.3f, 0.0f, 0.0f))) << "not where the straight joint would put it";
  auto* hat = dynamic_cast<zAttachmentNode2*>(ks->Lookup("/usr/world/bar/hat"));
  ASSERT_NE(nullptr, hat);
  EXPECT_TRUE(hat->IsJointValid());
  EXPECT_EQ(1, hat->GetJointIndex());
}

TEST_F(SkinGlTest, AStraightMixerDrawsTheBarStraightAndWithoutAMixerNothingIsSkinned) {
  zAnimMixer* mixer = Mixer(0.0f);
  ASSERT_NE(nullptr, mixer);
  Tree();
  zRenderContext* rc = &world;
  rc->AddVariable(zVariable(vs->GetVariableHandleByName("mixer"), static_cast<void*>(mixer)));
  Frame();
  EXPECT_EQ(kWhite, At(vector3(1.8f, 0.0f, 0.0f))) << "straight";
  EXPECT_EQ(kBlack, At(vector3(1.0f, 0.8f, 0.0f)));
  EXPECT_EQ(kRed, At(vector3(2.3f, 0.0f, 0.0f)));
  // A variable holding no mixer: the bar is not drawn and the cube stays at its local place.
  rc->GetVariable(vs->GetVariableHandleByName("mixer"))->SetObj(rc);
  Frame();
  EXPECT_EQ(kBlack, At(vector3(0.5f, 0.0f, 0.0f)));
  EXPECT_EQ(kRed, At(vector3(1.3f, 0.0f, 0.0f))) << "the cube at its local place";
  EXPECT_TRUE(log.Has("the variable holds no anim mixer")) << log.text;
}

}  // namespace
}  // namespace scenetest
