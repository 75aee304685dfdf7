// GPU skinning: a bar of two bones, written by the test, drawn offscreen on
// OpenGL through zCharSkinRenderer and read back, straight in the bind pose
// and bent by 90 degrees at its joint; palettes the renderer refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "character/zcharskinrenderer.h"
#include "common/gfxkernel.h"
#include "common/skinshader.h"
#include "common/testenv.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zmesh2.h"
#include "gfx2/zshader2.h"
#include "kernel/zfileserver2.h"

namespace {

using ztest::kAssertBanner;

// Skins each vertex by up to four palette joints; draws it white.
const std::string kSkinFx = std::string(R"(<effect>
  <parameter name="ModelViewProjection" type="float4x4" shared="true"/>
  <parameter name="JointPalette" type="float4" size="216"/>
  <technique name="Skinned">
    <pass>
      <state name="CullMode" value="None"/>
      <state name="ZEnable" value="false"/>
      <vertex><![CDATA[)") + ztest::kSkinVertexGlsl + R"(]]></vertex>
      <fragment>out vec4 color; void main() { color = vec4(1.0); }</fragment>
    </pass>
  </technique>
</effect>
)";

// Drops the alpha byte so that pixel checks compare colour only; for example, 0xff00ff00 becomes
// 0x0000ff00.
uint32_t Rgb(const zpImage& img, int x, int y) { return img.GetARGB(x, y) & 0x00ffffffu; }

// One fixture object serves each test. It holds a two-joint skeleton, an identity palette and one
// skin renderer. The mesh and shader that Bar and Shader create go into owned, so TearDown can
// release them.
class SkinDrawTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  SkinDrawTest() : GfxKernel({"zshader2", "zd3d9shader", "zmesh2", "zd3d9mesh"}) {}

  // The shader files and the "shaders" assign must exist before Shader loads "shaders:skin.fx".
  // Open makes the 64×64 GL back buffer that every pixel constant below assumes.
  void SetUp() override {
    ASSERT_NE(nullptr, this->rs);
    const std::string dir = ztest::MakeTempDir("shaders");
    ASSERT_TRUE(ztest::WriteFile(dir + "/shared.fx", ztest::kSharedEffectXml));
    ASSERT_TRUE(ztest::WriteFile(dir + "/skin.fx", kSkinFx));
    this->ks->GetFileServer()->SetAssign("shaders", dir.c_str());
    GfxKernel::Open(zpBackend::GL, 64, 64);
    ASSERT_NE(nullptr, this->gfx);
    // Joint 0 at the origin, joint 1 one unit along x.
    ASSERT_TRUE(this->skel.BeginJoints(2));
    // The root has parent -1 and the elbow has parent 0, so turning joint 1 carries only the
    // vertices skinned to it.
    ASSERT_TRUE(this->skel.SetJoint(0, -1, vector3(0, 0, 0), quaternion(), vector3(1, 1, 1), "root"));
    ASSERT_TRUE(this->skel.SetJoint(1, 0, vector3(1, 0, 0), quaternion(), vector3(1, 1, 1), "elbow"));
    // Sets each joint's current translation to its pose translation. Until a test sets a rotation,
    // the evaluated skeleton is therefore expected to leave vertices where Bar wrote them.
    for (int i = 0; i < 2; i++) {
      zCharJoint& j = this->skel.GetJointAt(i);
      j.SetTranslate(j.GetPoseTranslate());
    }
    // Palette slot i names skeleton joint i. A vertex's joint index (0 or 1) picks a slot, and the
    // slot picks the skeleton joint.
    this->palette.BeginJoints(2);
    this->palette.SetJointIndex(0, 0);
    this->palette.SetJointIndex(1, 1);
  }

  // The resources go while the server opened in SetUp is still up, and Close runs last.
  void TearDown() override {
    for (zResource* r : this->owned) r->Release();
    this->owned.clear();
    this->Close();
  }

  // A bar from x = 0 to x = 2, 0.4 thick: the half below x = 1 on joint 0, the rest on joint 1.
  zMesh2* Bar() {
    zMesh2* mesh = this->gfx->NewMesh("bar");
    EXPECT_NE(nullptr, mesh);
    // On failure this returns null after recording it; the tests then stop at ASSERT_TRUE(mesh &&
    // shd).
    if (!mesh) return nullptr;
    this->owned.push_back(mesh);
    mesh->SetUsage(zMesh2::WriteOnce);
    // Gives 11 floats per vertex: 3 for the position, 4 weights and 4 joint indices. The vertex
    // literal below follows that layout.
    mesh->SetVertexComponents(zMesh2::Coord | zMesh2::Weights | zMesh2::JIndices);
    // 8 vertices and 12 indices, which make four triangles, two for each half of the bar.
    mesh->SetNumVertices(8);
    mesh->SetNumIndices(12);
    EXPECT_TRUE(mesh->Load()) << this->log.text;
    // x, joint: two vertices (y = -0.2, 0.2) each.
    const float rows[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 1.0f}};
    std::vector<float> verts;
    for (const auto& r : rows) {
      for (float y : {-0.2f, 0.2f}) {
        // Each vertex is x, y, z = 0.5, the weights (1, 0, 0, 0) and the joint indices (joint, 0,
        // 0, 0), so every vertex follows one joint fully. The rows at x = 1 appear twice, once for
        // each joint, so the two halves share no vertex and never blend.
        const float v[11] = {r[0], y, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, r[1], 0.0f, 0.0f, 0.0f};
        verts.insert(verts.end(), v, v + 11);
      }
    }
    // 8 × 11 floats = 352 bytes are copied. If the lock fails, the copy is skipped but the unlock
    // still runs.
    float* dst = mesh->LockVertices();
    EXPECT_NE(nullptr, dst);
    if (dst) std::memcpy(dst, verts.data(), verts.size() * sizeof(float));
    mesh->UnlockVertices();
    // Vertices 0–3 make the joint-0 quad (x 0..1) and vertices 4–7 the joint-1 quad (x 1..2).
    // Winding does not matter, because the effect sets CullMode None.
    const unsigned short idx[12] = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
    unsigned short* di = mesh->LockIndices();
    EXPECT_NE(nullptr, di);
    if (di) std::memcpy(di, idx, sizeof(idx));
    mesh->UnlockIndices();
    // A single group covers the whole mesh. Render(0, …) draws it, and Render(1, …) names a group
    // the mesh lacks.
    mesh->SetNumGroups(1);
    zMeshGroup& g = mesh->GetGroupAt(0);
    g.SetFirstVertex(0);
    g.SetNumVertices(8);
    g.SetFirstIndex(0);
    g.SetNumIndices(12);
    return mesh;
  }

  zShader2* Shader() {
    zShader2* shd = this->gfx->NewShader("skin");
    EXPECT_NE(nullptr, shd);
    if (!shd) return nullptr;
    this->owned.push_back(shd);
    shd->SetFilename("shaders:skin.fx");
    EXPECT_TRUE(shd->Load()) << this->log.text;
    // "Skinned" is the effect's only technique.
    EXPECT_TRUE(shd->SetTechnique("Skinned"));
    return shd;
  }

  // Draws the bar with the skeleton's current pose; the back buffer read back.
  zpImage Draw(zMesh2* mesh, zShader2* shd, const zCharJointPalette& pal, bool* drawn = nullptr) {
    // Evaluate runs first so that the renderer sees whatever rotation the test set on the joints
    // since the last draw.
    this->skel.Evaluate();
    EXPECT_TRUE(this->gfx->BeginFrame());
    EXPECT_TRUE(this->gfx->BeginScene());
    this->gfx->Clear(zGfxServer2::AllBuffers, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
    // Model: scale by 0.5 and move by (-0.5, -0.5); identity view and projection.
    matrix44 model;
    // The pixel constants assume this order gives clip = 0.5 p − 0.5, with identity view and
    // projection.
    model.Scale(vector3(0.5f, 0.5f, 1.0f));
    model.Translate(vector3(-0.5f, -0.5f, 0.0f));
    this->gfx->SetTransform(zGfxServer2::View, matrix44());
    this->gfx->SetTransform(zGfxServer2::Projection, matrix44());
    this->gfx->SetTransform(zGfxServer2::Model, model);
    this->gfx->SetShader(shd);
    // The effect declares one pass, so Begin must report 1.
    const int passes = shd->Begin(true);
    EXPECT_EQ(1, passes);
    shd->BeginPass(0);
    this->renderer.Begin(&this->skel);
    // Group 0 is the whole bar. The result is handed back through drawn, so the refusal tests can
    // check it.
    const bool ok = this->renderer.Render(0, pal);
    if (drawn) *drawn = ok;
    this->renderer.End();
    shd->EndPass();
    shd->End();
    this->gfx->EndScene();
    zpImage img;
    zpDevice* dev = this->gfx->GetDevice();
    // The image is read from the back buffer after EndScene and before PresentScene.
    EXPECT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
    this->gfx->PresentScene();
    this->gfx->EndFrame();
    // Leaves nothing bound, so the mesh and shader released in TearDown are not held by the
    // server.
    this->gfx->SetMesh(nullptr, nullptr);
    this->gfx->SetShader(nullptr);
    return img;
  }

  zCharSkeleton skel;
  zCharJointPalette palette;
  // Initialize may run only once per renderer; the last test dies on a second call.
  zCharSkinRenderer renderer;
  std::vector<zResource*> owned;
};

// Screen pixels of model points: clip = 0.5 p - 0.5; pixel = ((x + 1) 32, (1 - y) 32).
const int kFarEndStraight[2] = {43, 48};  // model (1.8, 0): clip (0.4, -0.5)
// With the bend, joint 1's half turns from x 1..2 to stand along y 0..1 over x 0.8..1.2, so model
// (1.0, 0.8) lies inside it. Its pixel is ((0 + 1)·32, (1 + 0.1)·32) = (32, 35).
const int kFarEndBent[2] = {32, 35};      // model (1.0, 0.8): clip (0, -0.1)
const int kNearHalf[2] = {24, 48};        // model (0.5, 0): clip (-0.25, -0.5)

TEST_F(SkinDrawTest, BentBarDrawsItsFarEndWhereTheBendPutsIt) {
  zMesh2* mesh = this->Bar();
  zShader2* shd = this->Shader();
  ASSERT_TRUE(mesh && shd);
  // The effect's JointPalette holds 216 float4 entries, which is 3 × 72, the size of
  // maxJointPaletteSize.
  ASSERT_TRUE(shd->IsParameterUsed(zShaderState::JointPalette));
  ASSERT_TRUE(this->renderer.Initialize(mesh));

  // In the bind pose the bar lies along y = 0. The near and far halves are lit, and the spot where
  // the bent end would go is still black.
  const zpImage straight = this->Draw(mesh, shd, this->palette);
  ASSERT_EQ(64, straight.width);
  EXPECT_EQ(0xffffffu, Rgb(straight, kNearHalf[0], kNearHalf[1]));
  EXPECT_EQ(0xffffffu, Rgb(straight, kFarEndStraight[0], kFarEndStraight[1])) << "bind pose: straight";
  EXPECT_EQ(0x000000u, Rgb(straight, kFarEndBent[0], kFarEndBent[1]));

  quaternion bend;
  // A quarter turn about z at joint 1, which the bent draw expects to swing the far half up to +y.
  bend.SetRotateAxisAngle(vector3(0, 0, 1), 3.14159265f / 2.0f);
  this->skel.GetJointAt(1).SetRotate(bend);
  const zpImage bent = this->Draw(mesh, shd, this->palette);
  EXPECT_EQ(0xffffffu, Rgb(bent, kNearHalf[0], kNearHalf[1])) << "the first bone does not move";
  EXPECT_EQ(0xffffffu, Rgb(bent, kFarEndBent[0], kFarEndBent[1])) << "the far end turned up";
  EXPECT_EQ(0x000000u, Rgb(bent, kFarEndStraight[0], kFarEndStraight[1]));
  // Pixel row 20 is clip y = 1 − 20/32 = 0.375, which is model y = (0.375 + 0.5)/0.5 = 1.75. That
  // is past the bent tip at y = 1.
  EXPECT_EQ(0x000000u, Rgb(bent, 32, 20)) << "nothing beyond the tip";
}

TEST_F(SkinDrawTest, BadPalettesAndGroupsAreRefused) {
  zMesh2* mesh = this->Bar();
  zShader2* shd = this->Shader();
  ASSERT_TRUE(mesh && shd);
  ASSERT_TRUE(this->renderer.Initialize(mesh));
  quaternion bend;
  bend.SetRotateAxisAngle(vector3(0, 0, 1), 3.14159265f / 2.0f);
  // Joint 1 is turned here, so any palette that skins joint 1 correctly would show the bent bar.
  this->skel.GetJointAt(1).SetRotate(bend);

  // A palette slot naming a joint the skeleton does not have leaves its vertices unskinned.
  zCharJointPalette bad;
  bad.BeginJoints(2);
  bad.SetJointIndex(0, 0);
  bad.SetJointIndex(1, 9);
  bool drawn = false;
  // Render still reports success, yet slot 1's vertices stay where they were written despite the
  // bend. The far end is lit at its straight place and dark at its bent place.
  const zpImage img = this->Draw(mesh, shd, bad, &drawn);
  EXPECT_TRUE(drawn);
  EXPECT_EQ(0xffffffu, Rgb(img, kFarEndStraight[0], kFarEndStraight[1]));
  EXPECT_EQ(0x000000u, Rgb(img, kFarEndBent[0], kFarEndBent[1]));

  zCharJointPalette big;
  // 72 + 1 = 73 slots are refused: Render returns false, nothing is drawn and the pixel stays at
  // the clear colour.
  big.BeginJoints(zCharSkinRenderer::maxJointPaletteSize + 1);
  const zpImage none = this->Draw(mesh, shd, big, &drawn);
  EXPECT_FALSE(drawn);
  EXPECT_EQ(0x000000u, Rgb(none, kNearHalf[0], kNearHalf[1]));
  // A second refused frame must not add a second log line.
  this->Draw(mesh, shd, big, &drawn);
  EXPECT_EQ(1, this->log.Count("joint palette of 73 joints")) << "logged once, not every frame";

  // Exactly 72 slots render.
  zCharJointPalette full;
  full.BeginJoints(zCharSkinRenderer::maxJointPaletteSize);
  // Only slot 1 is set, which is all the bent far-end check reads.
  full.SetJointIndex(1, 1);
  const zpImage all = this->Draw(mesh, shd, full, &drawn);
  EXPECT_TRUE(drawn);
  EXPECT_EQ(0xffffffu, Rgb(all, kFarEndBent[0], kFarEndBent[1]));

  // Render is called here without shd->Begin, and only its return value and the log are checked.
  // The cleanup afterwards mirrors the end of Draw.
  this->skel.Evaluate();
  ASSERT_TRUE(this->gfx->BeginFrame());
  ASSERT_TRUE(this->gfx->BeginScene());
  this->gfx->SetShader(shd);
  this->renderer.Begin(&this->skel);
  // A group outside the mesh fails every frame but is logged once.
  for (int frame = 0; frame < 3; frame++) EXPECT_FALSE(this->renderer.Render(1, this->palette));
  EXPECT_EQ(1, this->log.Count("mesh group 1 outside the 1 groups"));
  this->renderer.End();
  this->gfx->EndScene();
  this->gfx->EndFrame();
  this->gfx->SetMesh(nullptr, nullptr);
  this->gfx->SetShader(nullptr);
}

TEST_F(SkinDrawTest, InitializeNeedsWeightsAndJointIndices) {
  zMesh2* plain = this->gfx->NewMesh("plain");
  ASSERT_NE(nullptr, plain);
  this->owned.push_back(plain);
  // Weights without JIndices fail the component assertion inside Initialize.
  plain->SetVertexComponents(zMesh2::Coord | zMesh2::Weights);
  EXPECT_DEATH(this->renderer.Initialize(plain), "HasAllVertexComponents");
  zMesh2* mesh = this->Bar();
  ASSERT_TRUE(this->renderer.Initialize(mesh));
  // The same renderer, already initialized on this mesh, dies on its second Initialize.
  EXPECT_DEATH(this->renderer.Initialize(mesh), "!this->initialized");
}

}  // namespace
