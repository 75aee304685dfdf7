// The shader, material, shape, swing and light nodes: commands, resources,
// the swing matrix, the light record, and node trees saved, reloaded and
// saved again byte for byte in both object file forms.
#include "scene_fixture.h"

#include <cmath>

#include "scene/zswingshapenode.h"

namespace scenetest {
namespace {

float F(const std::string& s) { return std::stof(s); }

using ShaderNodeTest = SceneTest;

// The second settexture on DiffMap0 replaces a.dds. Parameters set with settexture never appear in
// the getparams list, which stays at the one setint value.
TEST_F(ShaderNodeTest, ShaderNodeArgumentsTexturesAndUvTransforms) {
  New<zAbstractShaderNode>("zabstractshadernode", "/usr/s");
  Tcl("/usr/s.setint AlphaRef 7; /usr/s.settexture DiffMap0 a.dds; /usr/s.settexture BumpMap0 b.dds;"
      " /usr/s.settexture DiffMap0 c.dds");
  EXPECT_EQ("{AlphaRef i}", Tcl("/usr/s.getparams"));
  EXPECT_EQ("c.dds", Tcl("/usr/s.gettexture DiffMap0"));
  EXPECT_EQ("7", Tcl("/usr/s.getint AlphaRef"));
  EXPECT_EQ("0", Tcl("/usr/s.getint MatDiffuse")) << "a parameter without argument reads zero";
  // A name the shader doesn't know is refused with a warning. The parameter list checked just
  // after is unchanged by it.
  Tcl("/usr/s.setint NoSuchParam 3");
  EXPECT_TRUE(log.Has("WARNING: invalid shader parameter in object 's'"));
  EXPECT_EQ("{AlphaRef i}", Tcl("/usr/s.getparams"));
  // Only layer 2's uv scale changes. The setuvpos on layer 9 is refused because layers run 0..3.
  Tcl("/usr/s.setuvscale 2 3 4; /usr/s.setuvpos 9 1 1");
  EXPECT_TRUE(log.Has("texture layer 9 outside 0..3 refused"));
  std::string again;
  const std::string saved = SaveReloadSave(ks->Lookup("/usr/s"), "ztclserver", again);
  // DiffMap0 is saved ahead of BumpMap0 even though it was set again after BumpMap0. The float
  // arguments print with six decimals.
  EXPECT_TRUE(InOrder(saved, {".setuvscale 2 3.000000 4.000000", ".settexture \"DiffMap0\" \"c.dds\"",
                              ".settexture \"BumpMap0\" \"b.dds\"", ".setint \"AlphaRef\" 7"}))
      << saved;
  // The refused setuvpos left every position at its default, so no setuvpos line is written.
  EXPECT_EQ(std::string::npos, saved.find(".setuvpos")) << "only the changed uv value is saved";
  // Saving the reloaded copy must give the first saved text unchanged, byte for byte.
  EXPECT_EQ(saved, again);
}

TEST_F(ShaderNodeTest, ShapeNodeMeshCommandsAndVertexShaderNeed) {
  New<zShapeNode>("zshapenode", "/usr/s");
  Tcl("/usr/s.setmesh m.zvx2");
  std::string again;
  std::string saved = SaveReloadSave(ks->Lookup("/usr/s"), "ztclserver", again);
  // A fresh shape node still writes its group index and its vertex shader flag. It writes no
  // loader line while none has been set.
  EXPECT_TRUE(InOrder(saved, {".setmesh \"m.zvx2\"", ".setgroupindex 0", ".setvertexshaderneed false"})) << saved;
  EXPECT_EQ(std::string::npos, saved.find("setmeshresourceloader"));
  Tcl("/usr/s.setvertexshaderneed true");
  EXPECT_EQ("true", Tcl("/usr/s.getvertexshaderneed"));
  Tcl("/usr/s.setvertexshaderneed false");
  EXPECT_EQ("false", Tcl("/usr/s.getvertexshaderneed")) << "false clears the flag";
  // A loader path is saved only while an object exists there.
  Tcl("/usr/s.setmeshresourceloader /usr/loader");
  // /usr/loader doesn't exist yet, so the path set just above is left out of the save.
  EXPECT_EQ(std::string::npos, SaveReloadSave(ks->Lookup("/usr/s"), "ztclserver", again).find("setmeshresourceloader"));
  // Creating any object at that path is enough for the loader line to be saved.
  New<zRoot>("zroot", "/usr/loader");
  saved = SaveReloadSave(ks->Lookup("/usr/s"), "ztclserver", again);
  EXPECT_NE(std::string::npos, saved.find(".setmeshresourceloader \"/usr/loader\"")) << saved;
  EXPECT_EQ(saved, again);
}

TEST_F(ShaderNodeTest, ShapeNodesShareTheirMeshByFileAndUsage) {
  // Each Cube below needs a scene on the recording device, here with a 32 by 32 target.
  OpenScene(zpBackend::Recording, SimpleRenderPath(), 32, 32);
  zShapeNode* a = Cube("/usr/a", "shape");
  zShapeNode* b = Cube("/usr/b", "shape");
  // Same mesh file as a and b, but a swing shape node, so the mesh is loaded with another usage.
  zShapeNode* c = Cube("/usr/c", "shape", "zswingshapenode");
  ASSERT_TRUE(a->LoadResources());
  ASSERT_TRUE(b->LoadResources());
  ASSERT_TRUE(c->LoadResources());
  ASSERT_NE(nullptr, a->GetMeshResource());
  EXPECT_EQ(a->GetMeshResource(), b->GetMeshResource());
  EXPECT_NE(a->GetMeshResource(), c->GetMeshResource()) << "another usage, another resource";
  EXPECT_TRUE(a->GetLocalBox().vmax.IsEqual(vector3(0.5f, 0.5f, 0.5f), 1e-6f)) << "the group's box";
  EXPECT_EQ(0, a->GetShaderBucketIndex()) << "shape is the render path's shader 0";
  // A group the mesh lacks leaves the node without a mesh, logged.
  Tcl("/usr/b.setgroupindex 3");
  b->UnloadResources();
  b->LoadResources();
  EXPECT_EQ(nullptr, b->GetMeshResource());
  EXPECT_EQ(-1, b->GetShaderBucketIndex());
  EXPECT_TRUE(log.Has("has no group 3")) << log.text;
  // A loader path naming something that is no resource loader is refused.
  New<zRoot>("zroot", "/usr/notaloader");
  zShapeNode* d = Cube("/usr/d", "shape");
  // The path goes through "..", yet it still loads the cube.
  d->SetMesh("proj:data/meshes/../meshes/cube.zvx2");
  // A zRoot is refused as a loader, but LoadResources still succeeds and the mesh is loaded
  // anyway.
  Tcl("/usr/d.setmeshresourceloader /usr/notaloader");
  EXPECT_TRUE(d->LoadResources());
  EXPECT_NE(nullptr, d->GetMeshResource());
  EXPECT_TRUE(log.Has("'/usr/notaloader' is no resource loader, ignored")) << log.text;
}

TEST_F(ShaderNodeTest, SwingAnglesAndTheSwingMatrix) {
  New<zSwingShapeNode>("zswingshapenode", "/usr/w");
  // 45 rad × 180/π ≈ 2578.31, so getswingangle reports degrees.
  EXPECT_NEAR(2578.31f, F(Tcl("/usr/w.getswingangle")), 0.01f) << "45 radians until set";
  Tcl("/usr/w.setswingangle 90; /usr/w.setswingtime 4");
  EXPECT_NEAR(90.0f, F(Tcl("/usr/w.getswingangle")), 1e-4f);
  std::string again;
  const std::string saved = SaveReloadSave(ks->Lookup("/usr/w"), "ztclserver", again);
  // The swing node saves its vertex shader flag as true. It writes the angle without decimals but
  // the time with six.
  EXPECT_TRUE(InOrder(saved, {".setvertexshaderneed true", ".setswingangle 90", ".setswingtime 4.000000"})) << saved;
  EXPECT_EQ(saved, again);
  // No wind, or wind along y: no rotation at all (not a scaled mesh).
  const vector3 pos(1, 2, 3);
  EXPECT_EQ(matrix44(), zSwingShapeNode::ComputeSwingMatrix(0.5f, 5.0f, 1.0f, vector4(0, 0, 0, 0), pos));
  EXPECT_EQ(matrix44(), zSwingShapeNode::ComputeSwingMatrix(0.5f, 5.0f, 1.0f, vector4(0, 3, 0, 0), pos));
  // Wind along x turns about -z by the swing angle of the moment.
  const float angle = 0.5f * 0.3f + std::sin((1.0 + 2.0 + 3.0 + 1.0) * 6.2831855 / 5.0) * 0.5f * 0.7f;
  const matrix44 m = zSwingShapeNode::ComputeSwingMatrix(0.5f, 5.0f, 1.0f, vector4(2, 0, 0, 0), pos);
  // Multiplying the x unit vector as a row vector by m gives the first row, the rotated x axis.
  const vector3 x = vector3(1, 0, 0) * m;
  EXPECT_NEAR(std::cos(angle), x.x, 1e-5f);
  EXPECT_NEAR(1.0f, x.Length(), 1e-5f) << "a rotation keeps lengths";
}

TEST_F(ShaderNodeTest, LightNodeTypesAndItsRecord) {
  New<zLightNode>("zlightnode", "/usr/l");
  EXPECT_EQ("Point", Tcl("/usr/l.gettype"));
  EXPECT_EQ("false", Tcl("/usr/l.getcastshadows"));
  std::string again;
  std::string saved = SaveReloadSave(ks->Lookup("/usr/l"), "ztclserver", again);
  // A new light already saves its default type and shadow flag.
  EXPECT_TRUE(InOrder(saved, {".settype \"Point\"", ".setcastshadows false"})) << saved;
  Tcl("/usr/l.settype Directional; /usr/l.setcastshadows true; /usr/l.setfloat LightRange 5;"
      " /usr/l.setvector LightDiffuse 1 0.5 0.25 1");
  EXPECT_EQ("Directional", Tcl("/usr/l.gettype"));
  saved = SaveReloadSave(ks->Lookup("/usr/l"), "ztclserver", again);
  // Shader parameters are written before the type and the cast-shadows flag.
  EXPECT_TRUE(InOrder(saved, {".setfloat \"LightRange\" 5", ".setvector \"LightDiffuse\"", ".settype \"Directional\"",
                              ".setcastshadows true"}))
      << saved;
  // An unknown type name (scripts and object files are outside input) is logged and changes nothing.
  Tcl("/usr/l.settype Sun");
  EXPECT_EQ("Directional", Tcl("/usr/l.gettype"));
}

TEST_F(ShaderNodeTest, ALightWithoutItsArgumentsUsesDefaultsInsteadOfStopping) {
  // The "Shader" render path goes with the Shader lighting type set below, under which RenderLight
  // is exercised.
  OpenScene(zpBackend::Recording, SimpleRenderPath("Shader"), 32, 32);
  zLightNode* l = New<zLightNode>("zlightnode", "/usr/l");
  // A negative range counts as not set and falls back to the default.
  l->SetFloat(zShaderState::LightRange, -3.0f);
  zRenderContext rc;
  ASSERT_TRUE(gfx->BeginFrame());
  ASSERT_TRUE(gfx->BeginScene());
  gfx->SetLightingType(zGfxServer2::Shader);
  // The light is rendered without LightDiffuse, LightSpecular or LightAmbient ever being set.
  const zLight& light = l->RenderLight(scene, &rc, matrix44(), vector4(0, 0, 0, 0));
  EXPECT_FLOAT_EQ(1.0f, light.GetRange()) << "a range that is not positive is refused";
  // The light still reaches the device's light array, so rendering goes on.
  EXPECT_EQ(1, gfx->GetLightArray().Size());
  gfx->EndScene();
  gfx->EndFrame();
  EXPECT_TRUE(log.Has("zLightNode 'l': LightRange (positive), LightDiffuse, LightSpecular or LightAmbient not set"));
}

// A whole tree of every class here, built by script, saved, reloaded and saved again.
TEST_F(ShaderNodeTest, TreesSaveReloadAndSaveAgainByteIdenticallyInBothForms) {
  // The script builds the tree with relative names under the selected /usr/tree, then selects /
  // again. Every class covered in this file appears in it.
  Tcl("new ztransformnode /usr/tree; sel /usr/tree; .setposition 1 2 3; .seteuler 10 20 30; .setrenderpri -4;"
      " new zshapenode shape; shape.setshader static; shape.setmesh proj:data/meshes/cube.zvx2;"
      " shape.settexture DiffMap0 proj:data/textures/checker.tga; shape.setvector MatDiffuse 1 0.5 0.25 1;"
      " shape.setbool AlphaBlendEnable true; shape.setuvscale 1 2 2; shape.addanimator ../anim;"
      " new zswingshapenode swing; swing.setswingangle 12.5; swing.setswingtime 3; swing.setgroupindex 0;"
      " new zlightnode light; light.settype Directional; light.setfloat LightRange 40;"
      " light.setvector LightAmbient 0.25 0.25 0.25 1; light.setlocalbox 0 0 0 5 5 5;"
      " new zmaterialnode mat; mat.setshader static; mat.setquat 0 0 0.7071068 0.7071068;"
      " new zanimator anim; anim.setchannel walk; anim.setlooptype clamp; sel /");
  // The same tree goes through the text saver and the binary script saver.
  for (const char* saver : {"ztclserver", "zbinscriptserver"}) {
    SCOPED_TRACE(saver);
    std::string again;
    zRoot* copy = nullptr;
    // copy receives the reloaded root, so its children can be checked below.
    const std::string saved = SaveReloadSave(ks->Lookup("/usr/tree"), saver, again, &copy);
    // Guards against a save that wrote almost nothing and so compares equal trivially.
    EXPECT_GT(saved.size(), 200u);
    EXPECT_EQ(saved, again);
    ASSERT_NE(nullptr, copy);
    zShapeNode* shape = dynamic_cast<zShapeNode*>(copy->Find("shape"));
    ASSERT_NE(nullptr, shape);
    EXPECT_STREQ("proj:data/textures/checker.tga", shape->GetTexture(zShaderState::DiffMap0));
    // The render priority and position set on the root survive the reload.
    EXPECT_EQ(-4, dynamic_cast<zSceneNode*>(copy)->GetRenderPri());
    EXPECT_TRUE(dynamic_cast<zTransformNode*>(copy)->GetPosition().IsEqual(vector3(1, 2, 3), 0.0f));
  }
}

}  // namespace
}  // namespace scenetest
