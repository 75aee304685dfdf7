// The shadow tests' fixture: a scene test that writes its own meshes and
// loads shadow casters from them, with lights made from an axis or a point.
#pragma once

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

}  // namespace scenetest
