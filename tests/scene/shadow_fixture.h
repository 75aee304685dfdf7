// The shadow tests' fixture: a scene test that writes its own meshes and
// loads shadow casters from them, with lights made from an axis or a point;
// GlFrameTest adds drawing 160 x 120 frames on OpenGL and reading them back.
#pragma once

#include <vector>

#include "platform/zpdevice.h"
#include "scene_fixture.h"
#include "shadow2/zshadowcaster2.h"
#include "shadow_meshes.h"

namespace scenetest {

class ShadowTest : public SceneTest {
 protected:
  // Writes a mesh and loads a caster of `type` from it; null (with the log) when it does not load.
  zShadowCaster2* Load(const MeshData& mesh, const char* file, zShadowServer2::CasterType type, int group = 0) {
    const std::string path = Write(file, mesh.Zvx2());
    zShadowCaster2* c = shadow->NewShadowCaster(type, nullptr);
    EXPECT_NE(nullptr, c);
    if (!c) return nullptr;
    c->SetMeshGroupIndex(group);
    c->SetFilename(path.c_str());
    if (!c->Load()) {
      c->Release();
      return nullptr;
    }
    return c;
  }
  // A directional light whose z axis (towards the light) is `z`.
  static zLight Directional(const vector3& z) {
    zLight l;
    l.SetType(zLight::Directional);
    matrix44 m;
    m.m[2][0] = z.x;
    m.m[2][1] = z.y;
    m.m[2][2] = z.z;
    l.SetTransform(m);
    return l;
  }
  // A point light at `p`.
  static zLight Point(const vector3& p) {
    zLight l;
    l.SetType(zLight::Point);
    matrix44 m;
    m.SetTranslation(p);
    l.SetTransform(m);
    return l;
  }
  // The indices a caster wrote for a light, with z-fail on or off.
  int Indices(zShadowCaster2* c, const zLight& light, bool zfail) {
    shadow->SetUseZFail(zfail);
    c->SetupShadowVolume(light, light.GetTransform());
    return c->GetNumDrawIndices();
  }
};

// A shadow test that draws frames on the opened display (160 x 120) and reads them back.
class GlFrameTest : public ShadowTest {
 protected:
  static constexpr int kW = 160, kH = 120;

  // Draws the render contexts seen from `viewer` and reads the frame back into `image`.
  void DrawFrame(const matrix44& viewer, const std::vector<zRenderContext*>& contexts) {
    ASSERT_TRUE(scene->BeginScene(viewer));
    for (zRenderContext* c : contexts) scene->Attach(c);
    scene->EndScene();
    scene->RenderScene();
    viewProj = gfx->GetTransform(zGfxServer2::ViewProjection);
    scene->PresentScene();
    zpDevice* dev = gfx->GetDevice();
    ASSERT_TRUE(dev->ReadBack(dev->GetBackBuffer(), image, zpImage::BGRA8));
  }
  // The pixel a world point lands on in the last frame; false when it is less than `margin` from the edge.
  bool PixelOf(const vector3& p, int margin, int& px, int& py) const {
    const vector4 h = vector4(p.x, p.y, p.z, 1.0f) * viewProj;
    px = int((h.x / h.w + 1.0f) * 0.5f * kW);
    py = int((1.0f - h.y / h.w) * 0.5f * kH);
    return px >= margin && px < kW - margin && py >= margin && py < kH - margin;
  }

  matrix44 viewProj;
  zpImage image;
};

}  // namespace scenetest
