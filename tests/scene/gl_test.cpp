// The scene drawn for real: offscreen on OpenGL, through the render path and
// effects under data/, two shape nodes sharing the textured cube mesh under
// a directional light node; the pixels are read back.
#include "scene_fixture.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "common/meshfiles.h"
#include "common/pixel.h"
#include "common/testenv.h"
#include "gfx2/zcamera2.h"
#include "gfx2/zd3d9texture.h"
#include "gfx2/zd3d9shader.h"
#include "gfx2/zeffect.h"
#include "platform/zpdevice.h"
#include "resource/zresourceserver.h"

namespace scenetest {
namespace {

using ztest::Pixel;
using ztest::Rgb;

// The mean luma of a square window.
int MeanLuma(const zpImage& img, int cx, int cy, int half) {
  int sum = 0, n = 0;
  for (int y = cy - half; y <= cy + half; y++) {
    for (int x = cx - half; x <= cx + half; x++) {
      sum += Pixel(img, x, y).Luma();
      n++;
    }
  }
  return sum / n;
}

class SceneGlTest : public SceneTest {};

TEST_F(SceneGlTest, TwoShapesSharingATexturedCubeAreDrawnLitThroughTheRenderPath) {
  const int w = 320, h = 240;
  OpenSceneFile(zpBackend::GL, ztest::SourceDir() + "/data/shaders/renderpath.xml", w, h);
  gfx->SetCamera(zCamera2(60.0f, float(w) / float(h), 0.5f, 50.0f));

  // Two cubes turned by 45 degrees about y: each shows a face turned left and one turned right.
  zTransformNode* world = New<zTransformNode>("ztransformnode", "/usr/world");
  ASSERT_NE(nullptr, world);
  zShapeNode* a = Cube("/usr/world/a");
  zShapeNode* b = Cube("/usr/world/b");
  a->SetPosition(vector3(-1.2f, 0.0f, 0.0f));
  b->SetPosition(vector3(1.2f, 0.0f, 0.0f));
  a->SetEuler(vector3(0.0f, 3.1415927f / 4.0f, 0.0f));
  b->SetEuler(vector3(0.0f, 3.1415927f / 4.0f, 0.0f));
  zRenderContext shapes;
  shapes.SetRootNode(world);

  // The light travels along +x: its z axis (towards the light) is -x.
  zLightNode* light = Light("/usr/sun", "zlightnode", 0.25f);
  zRenderContext lightContext;
  lightContext.SetRootNode(light);
  lightContext.SetTransform(matrix44(vector4(0, 0, 1, 0), vector4(0, 1, 0, 0), vector4(-1, 0, 0, 0),
                                     vector4(0, 0, 0, 1)));

  matrix44 viewer;
  viewer.SetTranslation(vector3(0.0f, 0.0f, 5.0f));
  ASSERT_TRUE(DrawFrame(viewer, {&lightContext, &shapes}));
  EXPECT_EQ(2, Stat("sceneInstanceGroups")) << "two nodes, one run each";
  EXPECT_EQ(2, Stat("sceneInstances"));

  zpImage img;
  zpDevice* dev = gfx->GetDevice();
  ASSERT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
  const Rgb clear = Pixel(img, 2, 2);
  EXPECT_NEAR(26, clear.r, 3);
  EXPECT_NEAR(76, clear.b, 3);

  // Screen centres of the cubes: 1.2 units at distance 5 with a 60-degree view.
  const float unitsPerPixel = 2.0f * 5.0f * 0.57735027f / float(h);
  const int faceOffset = int(0.35f / unitsPerPixel);
  for (float cx : {-1.2f, 1.2f}) {
    SCOPED_TRACE(cx);
    const int px = w / 2 + int(cx / unitsPerPixel);
    const int py = h / 2;
    const int left = MeanLuma(img, px - faceOffset, py, 3);
    const int right = MeanLuma(img, px + faceOffset, py, 3);
    // The face turned towards the light (left) is lit; the other has only the ambient light.
    EXPECT_GT(left, 2 * right) << "left " << left << " right " << right;
    EXPECT_GT(right, 5) << "the unlit face is drawn with the ambient light";
    // The checker shows on the lit face: yellow and blue texels.
    int yellow = 0, blue = 0;
    for (int y = py - 8; y <= py + 8; y++) {
      for (int x = px - faceOffset - 8; x <= px - faceOffset + 8; x++) {
        const Rgb p = Pixel(img, x, y);
        if (p.r > p.b + 60) yellow++;
        if (p.b > p.r + 60) blue++;
      }
    }
    EXPECT_GT(yellow, 10);
    EXPECT_GT(blue, 10);
  }
  // Between the cubes the clear colour shows.
  const Rgb gap = Pixel(img, w / 2, h / 2);
  EXPECT_NEAR(clear.r, gap.r, 3);
  EXPECT_NEAR(clear.b, gap.b, 3);
}

// What one more shape costs on OpenGL, drawn on its own (draw batching off):
// its matrix and its model-space light direction, sent together in one
// call, and the draw. Everything the cubes share (program, mesh, texture,
// light colours, render states) is sent once per frame, whatever the count.
// With batching on, a run of eight or more such cubes is one instanced
// draw: one more cube costs no call at all. The two per-shape uniforms and the colours
// are read by the vertex stage only, so they lie in the program's one array
// of vertex-stage values: a fragment constant that changes at every draw
// makes a software rasterizer copy its whole fragment state per draw, and
// every constant the fragment stage reads costs at each block of pixels.
TEST_F(SceneGlTest, EachFurtherShapeSendsItsTwoUniformsAndTheDraw) {
  const int w = 160, h = 120;
  OpenSceneFile(zpBackend::GL, ztest::SourceDir() + "/data/shaders/renderpath.xml", w, h);
  // Without shadows the path's shadow passes are skipped, so the static shader's program is the last
  // one the frame makes current (the shadow quad would come after it).
  shadow->SetEnableShadows(false);
  gfx->SetCamera(zCamera2(60.0f, float(w) / float(h), 0.5f, 50.0f));
  zTransformNode* world = New<zTransformNode>("ztransformnode", "/usr/world");
  ASSERT_NE(nullptr, world);
  zRenderContext shapes;
  shapes.SetRootNode(world);
  zLightNode* light = Light("/usr/sun", "zlightnode", 0.25f);
  zRenderContext lightContext;
  lightContext.SetRootNode(light);
  matrix44 viewer;
  viewer.SetTranslation(vector3(0.0f, 0.0f, 12.0f));
  zpDevice* dev = gfx->GetDevice();
  GLint program = 0;  // the program GL has current after the last rendering
  // Renders a frame with `n` cubes, each turned its own way; the GL calls of the rendering.
  auto frame = [&](int n) -> uint64_t {
    for (int i = 0; i < n; i++) {
      const std::string path = "/usr/world/c" + std::to_string(i);
      zShapeNode* c = dynamic_cast<zShapeNode*>(this->ks->Lookup(path.c_str()));
      if (!c) c = Cube(path.c_str());
      c->SetPosition(vector3(2.0f * float(i % 4) - 3.0f, 2.0f * float(i / 4) - 1.0f, 0.0f));
      c->SetEuler(vector3(0.3f * float(i), 0.5f + 0.2f * float(i), 0.0f));
    }
    for (int i = n; i < 12; i++) {
      const std::string path = "/usr/world/c" + std::to_string(i);
      if (zRoot* c = this->ks->Lookup(path.c_str())) c->Release();
    }
    EXPECT_TRUE(scene->BeginScene(viewer));
    scene->Attach(&lightContext);
    scene->Attach(&shapes);
    scene->EndScene();
    const uint64_t before = dev->GetNumApiCalls();
    scene->RenderScene();
    const uint64_t calls = dev->GetNumApiCalls() - before;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    scene->PresentScene();
    EXPECT_EQ(n, Stat("sceneInstances"));
    return calls;
  };
  // The cubes are drawn in the order of their nodes' addresses, so the frame of eight may begin with
  // another cube than the frame of twelve did: the batched program takes only the shared values of the
  // batch's first cube, whichever it is, and those are alike.
  frame(12);  // the first frame makes the vertex-array objects and the batched program
  const uint64_t batchedTwelve = frame(12);
  const uint64_t batchedEight = frame(8);
  EXPECT_EQ(batchedTwelve, batchedEight) << "a run of eight or more cubes is one instanced draw";
  scene->SetDrawBatching(false);
  frame(8);
  const uint64_t eight = frame(8);
  const uint64_t four = frame(4);
  ASSERT_GT(eight, four);
  EXPECT_LE(eight - four, 4u * 2u) << "four: " << four << " eight: " << eight;
  EXPECT_LT(batchedEight, eight);
  ASSERT_NE(0, program);
  // The per-shape uniforms and the colours (the material's changes from shape to shape too) are views of
  // the array of vertex-stage values.
  zResource* res = zResourceServer::Instance()->FindResource("shaders:static.fx", zResource::Shader);
  auto* shader = dynamic_cast<zD3D9Shader*>(res);
  ASSERT_NE(nullptr, shader);
  zpProgram* current = shader->GetEffect()->GetProgram(0, 0);
  ASSERT_NE(nullptr, current);
  const int array = current->FindUniform(zEffect::PackedArrayName);
  ASSERT_GE(array, 0);
  for (const char* name : {"ModelViewProjection", "ModelLightPos", "MatDiffuse", "LightAmbient", "LightDiffuse"}) {
    const int u = current->FindUniform(name);
    ASSERT_GE(u, 0) << name;
    const zpProgram::Uniform& view = current->GetUniforms()[size_t(u)];
    EXPECT_EQ(-1, view.location) << name;
    EXPECT_GE(view.offset, current->GetUniforms()[size_t(array)].offset) << name;
  }
  if (epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_program_interface_query")) {
    // The array is read by the vertex stage only; the fragment stage reads nothing but its texture.
    const std::string name = std::string(zEffect::PackedArrayName) + "[0]";
    const GLuint index = glGetProgramResourceIndex(GLuint(program), GL_UNIFORM, name.c_str());
    ASSERT_NE(GL_INVALID_INDEX, index) << name << ": the static shader's program is current";
    const GLenum props[2] = {GL_REFERENCED_BY_VERTEX_SHADER, GL_REFERENCED_BY_FRAGMENT_SHADER};
    GLint refs[2] = {-1, -1};
    glGetProgramResourceiv(GLuint(program), GL_UNIFORM, index, 2, props, 2, nullptr, refs);
    EXPECT_NE(0, refs[0]) << name;
    EXPECT_EQ(0, refs[1]) << name;
    GLint uniforms = 0;
    glGetProgramInterfaceiv(GLuint(program), GL_UNIFORM, GL_ACTIVE_RESOURCES, &uniforms);
    for (GLint i = 0; i < uniforms; i++) {
      char name[64] = "";
      glGetProgramResourceName(GLuint(program), GL_UNIFORM, GLuint(i), sizeof(name), nullptr, name);
      const GLenum prop = GL_REFERENCED_BY_FRAGMENT_SHADER;
      GLint ref = -1;
      glGetProgramResourceiv(GLuint(program), GL_UNIFORM, GLuint(i), 1, &prop, 1, nullptr, &ref);
      EXPECT_EQ(std::string(name) == "DiffMap0", ref != 0) << name;
    }
  }
  // The cubes are drawn: a cube centre differs from the clear colour in the corner.
  zpImage img;
  ASSERT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
  const Rgb clear = Pixel(img, 1, 1);
  const float unitsPerPixel = 2.0f * 12.0f * 0.57735027f / float(h);
  const Rgb cube = Pixel(img, w / 2 + int(-3.0f / unitsPerPixel), h / 2 + int(1.0f / unitsPerPixel));
  EXPECT_GT(std::abs(cube.r - clear.r) + std::abs(cube.g - clear.g) + std::abs(cube.b - clear.b), 60);
}

// The diffuse term per pixel: the same face drawn with the light straight on
// it and turned away by acos(0.6) (no ambient light) differs by that cosine
// in every texel, as the normal and the light direction give it per pixel.
TEST_F(SceneGlTest, AFaceIsLitByTheCosineOfTheLightDirectionPerPixel) {
  const int w = 160, h = 120;
  OpenSceneFile(zpBackend::GL, ztest::SourceDir() + "/data/shaders/renderpath.xml", w, h);
  gfx->SetCamera(zCamera2(60.0f, float(w) / float(h), 0.5f, 50.0f));
  zTransformNode* world = New<zTransformNode>("ztransformnode", "/usr/world");
  ASSERT_NE(nullptr, world);
  Cube("/usr/world/c");
  zRenderContext shapes;
  shapes.SetRootNode(world);
  zLightNode* light = Light("/usr/sun", "zlightnode", 0.0f);
  zRenderContext lightContext;
  lightContext.SetRootNode(light);
  matrix44 viewer;
  viewer.SetTranslation(vector3(0.0f, 0.0f, 2.0f));
  zpDevice* dev = gfx->GetDevice();
  // The light's z axis points back towards it; the cube's +z face looks at the viewer.
  auto frame = [&](const vector3& towardsLight, zpImage& img) {
    const vector3 z = towardsLight;
    const vector3 y(0.0f, z.z, -z.y);
    lightContext.SetTransform(matrix44(vector4(1, 0, 0, 0), vector4(y.x, y.y, y.z, 0), vector4(z.x, z.y, z.z, 0),
                                       vector4(0, 0, 0, 1)));
    ASSERT_TRUE(DrawFrame(viewer, {&lightContext, &shapes}));
    ASSERT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
  };
  zpImage straight, turned;
  frame(vector3(0.0f, 0.0f, 1.0f), straight);
  frame(vector3(0.0f, 0.8f, 0.6f), turned);
  int compared = 0;
  for (int y = h / 2 - 20; y <= h / 2 + 20; y += 2) {
    for (int x = w / 2 - 20; x <= w / 2 + 20; x += 2) {
      const Rgb a = Pixel(straight, x, y), b = Pixel(turned, x, y);
      for (const auto& [full, part] : {std::pair{a.r, b.r}, std::pair{a.g, b.g}, std::pair{a.b, b.b}}) {
        if (full < 40) continue;
        EXPECT_NEAR(0.6 * full, part, 2.0) << "at " << x << ", " << y;
        compared++;
      }
    }
  }
  EXPECT_GT(compared, 500) << "the face covers the window with lit texels";
}

// The static shader's colour: texture * MatDiffuse * (ambient + diffuse *
// cosine) for the first light, each further light adding its own term, alpha
// included (texture alpha * MatDiffuse's alpha per light). Drawn into a
// render target with alpha; the face fills it, the texture is one colour.
TEST_F(SceneGlTest, TheStaticShaderTintsItsTextureByTheMaterialAndEachLightAddsItsColours) {
  const int w = 64, h = 48;
  const std::string shaders = ztest::SourceDir() + "/data/shaders";
  OpenScene(zpBackend::GL,
            "<RenderPath name=\"tint\" shaderPath=\"" + shaders + "\">\n"
            "  <Shader name=\"passes\" file=\"shaders:passes.fx\"/>\n"
            "  <Shader name=\"phase\" file=\"shaders:phase.fx\"/>\n"
            "  <Shader name=\"static\" file=\"shaders:static.fx\"/>\n"
            "  <RenderTarget name=\"tinted\" format=\"A8R8G8B8\" relSize=\"1\"/>\n"
            "  <Section name=\"default\">\n"
            "    <Pass name=\"scene\" shader=\"passes\" renderTarget=\"tinted\" clearColor=\"0 0 0 0\" clearDepth=\"1\""
            " clearStencil=\"0\">\n"
            "      <Phase name=\"lit\" shader=\"phase\" sort=\"FrontToBack\" lightMode=\"Shader\">\n"
            "        <Sequence shader=\"static\" firstLightAlpha=\"false\"/>\n"
            "      </Phase>\n"
            "    </Pass>\n"
            "  </Section>\n"
            "</RenderPath>\n",
            w, h);
  gfx->SetCamera(zCamera2(60.0f, float(w) / float(h), 0.1f, 50.0f));

  // One texel colour everywhere: (200, 120, 240) with alpha 128.
  zTexture2* tex = gfx->NewTexture("statictint");
  ASSERT_NE(nullptr, tex);
  tex->SetUsage(zTexture2::CreateEmpty);
  tex->SetType(zTexture2::TEXTURE_2D);
  tex->SetFormat(zTexture2::A8R8G8B8);
  tex->SetWidth(4);
  tex->SetHeight(4);
  ASSERT_TRUE(tex->Load());
  zTexture2::LockInfo info;
  ASSERT_TRUE(tex->Lock(zTexture2::WriteOnly, 0, info));
  for (int y = 0; y < 4; y++) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<char*>(info.surfPointer) + y * info.surfPitch);
    for (int x = 0; x < 4; x++) row[x] = 0x80c878f0u;
  }
  tex->Unlock(0);
  const float texel[4] = {200.0f / 255.0f, 120.0f / 255.0f, 240.0f / 255.0f, 128.0f / 255.0f};

  zTransformNode* world = New<zTransformNode>("ztransformnode", "/usr/world");
  ASSERT_NE(nullptr, world);
  zShapeNode* cube = Cube("/usr/world/c");
  ASSERT_NE(nullptr, cube);
  cube->SetTexture(zShaderState::DiffMap0, "statictint");
  const float material[4] = {0.5f, 1.0f, 0.75f, 0.5f};
  cube->SetVector(zShaderState::MatDiffuse, vector4(material[0], material[1], material[2], material[3]));
  zRenderContext shapes;
  shapes.SetRootNode(world);

  // The first light comes in at acos(0.6) to the face, the second straight on; their z axes point back
  // towards them, the cube's +z face looks at the viewer.
  struct Lamp {
    float ambient[3], diffuse[3], cosine;
  };
  const Lamp lamps[2] = {{{0.2f, 0.1f, 0.3f}, {0.5f, 0.25f, 0.75f}, 0.6f}, {{0.0f, 0.0f, 0.0f}, {0.25f, 0.5f, 0.125f}, 1.0f}};
  zRenderContext lightContexts[2];
  for (int i = 0; i < 2; i++) {
    zLightNode* light = Light(i == 0 ? "/usr/first" : "/usr/second");
    ASSERT_NE(nullptr, light);
    const Lamp& l = lamps[i];
    light->SetVector(zShaderState::LightAmbient, vector4(l.ambient[0], l.ambient[1], l.ambient[2], 1.0f));
    light->SetVector(zShaderState::LightDiffuse, vector4(l.diffuse[0], l.diffuse[1], l.diffuse[2], 1.0f));
    lightContexts[i].SetRootNode(light);
    const vector3 z(0.0f, std::sqrt(1.0f - lamps[i].cosine * lamps[i].cosine), lamps[i].cosine);
    const vector3 y(0.0f, z.z, -z.y);
    lightContexts[i].SetTransform(matrix44(vector4(1, 0, 0, 0), vector4(y.x, y.y, y.z, 0),
                                           vector4(z.x, z.y, z.z, 0), vector4(0, 0, 0, 1)));
  }
  auto* target = dynamic_cast<zD3D9Texture*>(
      zResourceServer::Instance()->FindResource("tinted", zResource::Texture));
  ASSERT_NE(nullptr, target);
  matrix44 viewer;
  viewer.SetTranslation(vector3(0.0f, 0.0f, 1.1f));
  zpDevice* dev = gfx->GetDevice();

  for (int lit = 1; lit <= 2; lit++) {
    SCOPED_TRACE(lit);
    if (lit == 1) ASSERT_TRUE(DrawFrame(viewer, {&lightContexts[0], &shapes}));
    else ASSERT_TRUE(DrawFrame(viewer, {&lightContexts[0], &lightContexts[1], &shapes}));
    float expect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < lit; i++) {
      for (int k = 0; k < 3; k++) {
        expect[k] += texel[k] * material[k] * (lamps[i].ambient[k] + lamps[i].diffuse[k] * lamps[i].cosine);
      }
      expect[3] += texel[3] * material[3];
    }
    zpImage img;
    ASSERT_TRUE(dev->ReadBack(target->GetRenderTargetSurface(), img, zpImage::BGRA8));
    for (int y = 2; y < h - 2; y += 3) {
      for (int x = 2; x < w - 2; x += 3) {
        const uint32_t c = img.GetARGB(x, y);
        const int got[4] = {int((c >> 16) & 0xff), int((c >> 8) & 0xff), int(c & 0xff), int(c >> 24)};
        for (int k = 0; k < 4; k++) {
          ASSERT_NEAR(255.0f * expect[k], float(got[k]), 2.0f) << "channel " << k << " at " << x << ", " << y;
        }
      }
    }
  }
  tex->Release();
}


// A shape drawn plainly (a shape node without animators) is drawn from what
// the frame's split copied out of its node, and shapes whose parameters hold
// the same values share one block. Whatever changes between two frames (the
// shared block's own node, a texture, a position, a mesh, a shader, an
// animator, a node taken away) shows in the next frame exactly as in a frame
// of the same shapes built afresh, and a shape that shares no block keeps its
// own colours next to one that does.
TEST_F(SceneGlTest, ShapesChangedBetweenFramesDrawAsTheSameShapesBuiltAfresh) {
  const int w = 160, h = 120;
  OpenSceneFile(zpBackend::GL, ztest::SourceDir() + "/data/shaders/renderpath.xml", w, h);
  gfx->SetCamera(zCamera2(60.0f, float(w) / float(h), 0.5f, 50.0f));
  ASSERT_NE(nullptr, PlainTexture("plainblue", 0xff2040f0u));

  zLightNode* light = Light("/usr/sun", "zlightnode", 0.25f);
  zRenderContext lightContext;
  lightContext.SetRootNode(light);
  matrix44 viewer;
  viewer.SetTranslation(vector3(0.0f, 0.0f, 9.0f));
  zpDevice* dev = gfx->GetDevice();
  // Seven cubes on a grid of four by two, each in its own cell (cube i at column i % 4, row i / 4).
  const float unitsPerPixel = 2.0f * 9.0f * 0.57735027f / float(h);
  auto cell = [](int i) { return vector3(2.5f * float(i % 4) - 3.75f, 1.5f - 3.0f * float(i / 4), 0.0f); };
  auto make = [&](const std::string& root) {
    New<zTransformNode>("ztransformnode", root.c_str());
    for (int i = 0; i < 7; i++) {
      zShapeNode* c = Cube((root + "/c" + std::to_string(i)).c_str());
      c->SetPosition(cell(i));
      c->SetEuler(vector3(0.4f, 0.6f, 0.0f));
      // Set on every cube: a shape without it would draw with what the shape before it left.
      c->SetVector(zShaderState::MatDiffuse, vector4(1.0f, 1.0f, 1.0f, 1.0f));
    }
  };
  auto cube = [&](const std::string& root, int i) {
    return dynamic_cast<zShapeNode*>(this->ks->Lookup((root + "/c" + std::to_string(i)).c_str()));
  };
  // The changes, made to the cubes under `root`.
  auto change = [&](const std::string& root) {
    cube(root, 0)->SetVector(zShaderState::MatDiffuse, vector4(1.0f, 0.2f, 0.2f, 1.0f));
    cube(root, 1)->SetTexture(zShaderState::DiffMap0, "plainblue");
    cube(root, 2)->SetPosition(cell(7));
    cube(root, 3)->Release();
    zShapeNode* meshed = cube(root, 4);
    meshed->SetMesh("proj:data/meshes/shadow/sphere.zvx2");
    meshed->LoadResources();
    zShapeNode* unlit = cube(root, 5);
    unlit->SetShader("physvis");
    unlit->UnloadResources();
    Tcl("new zvectoranimator " + root + "/green; " + root + "/green.setparamname MatDiffuse; " + root +
        "/green.addkey 0 0.2 1 0.2 1; " + root + "/green.addkey 1 0.2 1 0.2 1; " +
        root + "/c6.addanimator ../green");
  };
  auto draw = [&](zRenderContext& shapes, zpImage& img) {
    ASSERT_TRUE(DrawFrame(viewer, {&lightContext, &shapes}));
    ASSERT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
  };
  // The mean colour around the screen centre of cell i.
  auto mean = [&](const zpImage& img, int i) {
    const vector3 p = cell(i);
    const int cx = w / 2 + int(p.x / unitsPerPixel), cy = h / 2 - int(p.y / unitsPerPixel);
    int r = 0, g = 0, b = 0, n = 0;
    for (int y = cy - 4; y <= cy + 4; y++) {
      for (int x = cx - 4; x <= cx + 4; x++) {
        const Rgb px = Pixel(img, x, y);
        r += px.r, g += px.g, b += px.b, n++;
      }
    }
    return Rgb{r / n, g / n, b / n};
  };

  // Frame after frame, then changed.
  make("/usr/old");
  zRenderContext oldShapes;
  oldShapes.AddVariable(zVariable(vs->GetVariableHandleByName("time"), 0.5f));
  oldShapes.SetRootNode(dynamic_cast<zSceneNode*>(this->ks->Lookup("/usr/old")));
  zpImage before, after;
  draw(oldShapes, before);
  draw(oldShapes, before);
  EXPECT_EQ(7, Stat("sceneInstances"));
  change("/usr/old");
  draw(oldShapes, after);
  this->ks->Lookup("/usr/old")->Release();

  // Built in the changed state, drawn once.
  make("/usr/fresh");
  change("/usr/fresh");
  zRenderContext freshShapes;
  freshShapes.AddVariable(zVariable(vs->GetVariableHandleByName("time"), 0.5f));
  freshShapes.SetRootNode(dynamic_cast<zSceneNode*>(this->ks->Lookup("/usr/fresh")));
  zpImage fresh;
  draw(freshShapes, fresh);

  int differ = 0;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const Rgb a = Pixel(after, x, y), b = Pixel(fresh, x, y);
      if (a.r != b.r || a.g != b.g || a.b != b.b) differ++;
    }
  }
  EXPECT_EQ(0, differ) << "pixels that differ from the shapes built afresh";
  // Every change shows: each cell but the untouched seventh differs from the first frames.
  for (int i = 0; i < 8; i++) {
    SCOPED_TRACE(i);
    const Rgb a = mean(before, i), b = mean(after, i);
    const int delta = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    if (i == 6 || i == 7) continue;
    EXPECT_GT(delta, 20) << "before " << a.r << " " << a.g << " " << a.b << ", after " << b.r << " " << b.g << " "
                         << b.b;
  }
  // The tinted cube is red, the untouched checker cube next to it keeps its yellow and blue, the blue one is
  // blue, the animated one green.
  const Rgb red = mean(after, 0), moved = mean(after, 7), textured = mean(after, 1), animated = mean(after, 6);
  EXPECT_GT(red.r, 2 * red.g);
  EXPECT_GT(moved.g, red.g + 20) << "the moved cube shares no block with the red one";
  EXPECT_GT(textured.b, textured.r + 40);
  EXPECT_GT(animated.g, animated.r + 20);
}

// Runs of plain shapes that share the shader, mesh and material go to the
// device as instanced draws; the picture is the one drawn shape by shape. The
// scene breaks runs every way it can: shapes with another colour, another
// texture, another mesh, a second light whose pass adds to the first, and
// a mesh that feeds a vertex attribute the batched program reads per
// instance (its runs are drawn one by one).
TEST_F(SceneGlTest, RunsOfPlainShapesDrawAsInstancedDrawsThatMakeTheSamePicture) {
  const int w = 200, h = 150;
  OpenSceneFile(zpBackend::GL, ztest::SourceDir() + "/data/shaders/renderpath.xml", w, h);
  gfx->SetCamera(zCamera2(60.0f, float(w) / float(h), 0.5f, 60.0f));
  // A square facing the viewer (both windings) whose vertices carry a tangent: the attribute location the
  // batched static program takes first for its own values.
  ztest::MeshData tangent;
  tangent.numVertices = 4;
  tangent.vertexWidth = 11;
  tangent.numTriangles = 4;
  tangent.components = zMesh2::Coord | zMesh2::Normal | zMesh2::Uv0 | zMesh2::Tangent;
  tangent.groups = {{0, 4, 0, 4, 0, 0}};
  for (int v = 0; v < 4; v++) {
    const float x = float(v & 1) - 0.5f, y = float(v >> 1) - 0.5f;
    const float vert[11] = {x, y, 0.5f, 0, 0, 1, x + 0.5f, y + 0.5f, 1, 0, 0};
    tangent.vertices.insert(tangent.vertices.end(), vert, vert + 11);
  }
  tangent.indices = {0, 1, 2, 1, 3, 2, 0, 2, 1, 1, 2, 3};
  const std::string dir = ztest::MakeTempDir("batch");
  ASSERT_TRUE(ztest::WriteFile(dir + "/tangent.zvx2", ztest::Zvx2Bytes(tangent)));
  ASSERT_NE(nullptr, PlainTexture("batchblue", 0xff2040f0u));

  // 12 x 8 shapes, each turned its own way.
  New<zTransformNode>("ztransformnode", "/usr/world");
  for (int i = 0; i < 96; i++) {
    zShapeNode* c = Cube(("/usr/world/c" + std::to_string(i)).c_str());
    ASSERT_NE(nullptr, c);
    c->SetPosition(vector3(1.6f * float(i % 12) - 8.8f, 1.6f * float(i / 12) - 5.6f, 0.0f));
    c->SetEuler(vector3(0.3f * float(i), 0.5f + 0.2f * float(i), 0.1f * float(i)));
    c->SetVector(zShaderState::MatDiffuse, vector4(1.0f, 1.0f, 1.0f, 1.0f));
    // The shapes that break runs are drawn after the plain white cubes (in the order of their nodes).
    const bool red = i % 13 == 5, blue = i % 17 == 3, sphere = i % 19 == 7, square = i >= 84;
    if (red || blue || sphere || square) c->SetRenderPri(1);
    if (red) c->SetVector(zShaderState::MatDiffuse, vector4(1.0f, 0.3f, 0.2f, 1.0f));
    if (blue) c->SetTexture(zShaderState::DiffMap0, "batchblue");
    if (sphere) c->SetMesh("proj:data/meshes/shadow/sphere.zvx2");
    if (square) {
      c->SetMesh((dir + "/tangent.zvx2").c_str());
      c->SetEuler(vector3(0.0f, 0.0f, 0.0f));
    }
  }
  zRenderContext shapes;
  shapes.SetRootNode(dynamic_cast<zSceneNode*>(this->ks->Lookup("/usr/world")));
  zLightNode* sun = Light("/usr/sun", "zlightnode", 0.2f);
  zLightNode* fill = Light("/usr/fill", "zlightnode", 0.0f);
  fill->SetVector(zShaderState::LightDiffuse, vector4(0.2f, 0.3f, 0.6f, 1.0f));
  zRenderContext sunContext, fillContext;
  sunContext.SetRootNode(sun);
  fillContext.SetRootNode(fill);
  fillContext.SetTransform(matrix44(vector4(0, 0, 1, 0), vector4(0, 1, 0, 0), vector4(-1, 0, 0, 0),
                                    vector4(0, 0, 0, 1)));
  matrix44 viewer;
  viewer.SetTranslation(vector3(0.0f, 0.0f, 16.0f));
  zpDevice* dev = gfx->GetDevice();
  // Draws two frames; the second one's picture and GL calls.
  auto draw = [&](zpImage& img) -> uint64_t {
    EXPECT_TRUE(DrawFrame(viewer, {&sunContext, &fillContext, &shapes}));
    const uint64_t before = dev->GetNumApiCalls();
    EXPECT_TRUE(DrawFrame(viewer, {&sunContext, &fillContext, &shapes}));
    const uint64_t calls = dev->GetNumApiCalls() - before;
    EXPECT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
    return calls;
  };
  ASSERT_TRUE(scene->GetDrawBatching()) << "on by default";
  zpImage batched, single;
  const uint64_t batchedCalls = draw(batched);
  scene->SetDrawBatching(false);
  const uint64_t singleCalls = draw(single);
  // Some 70 white cubes a light pass, drawn as one instanced draw or with two calls each.
  EXPECT_LT(batchedCalls + 200, singleCalls) << "batched " << batchedCalls << ", shape by shape " << singleCalls;
  ASSERT_EQ(single.width, batched.width);
  ASSERT_EQ(single.height, batched.height);
  int differ = 0, drawn = 0;
  const Rgb clear = Pixel(single, 1, 1);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const Rgb a = Pixel(single, x, y), b = Pixel(batched, x, y);
      if (a.r != b.r || a.g != b.g || a.b != b.b) differ++;
      if (a.r != clear.r || a.g != clear.g || a.b != clear.b) drawn++;
    }
  }
  EXPECT_EQ(0, differ) << "of " << w * h << " pixels";
  EXPECT_GT(drawn, w * h / 4) << "the shapes cover the view";

  // Only the tangent squares: their runs are drawn one by one, so batching saves nothing and changes nothing.
  for (int i = 0; i < 84; i++) this->ks->Lookup(("/usr/world/c" + std::to_string(i)).c_str())->Release();
  zpImage alone, aloneBatched;
  const uint64_t aloneCalls = draw(alone);
  scene->SetDrawBatching(true);
  EXPECT_EQ(aloneCalls, draw(aloneBatched));
  EXPECT_TRUE(alone.data == aloneBatched.data);
  // The square at (0.8, 5.6): 16 units away with a 60-degree view, 9.24 units from the centre to the top.
  const float unitsPerPixel = 2.0f * 16.0f * 0.57735027f / float(h);
  const Rgb square = Pixel(alone, w / 2 + int(0.8f / unitsPerPixel), h / 2 - int(5.6f / unitsPerPixel));
  EXPECT_GT(std::abs(square.r - clear.r) + std::abs(square.g - clear.g) + std::abs(square.b - clear.b), 60)
      << "the squares are drawn";
}

}  // namespace
}  // namespace scenetest
