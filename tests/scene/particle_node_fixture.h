// A scene test kernel with the particle server and the particle shape node
// class: particle nodes emitting from a point mesh written by the test,
// render contexts with "time" and "wind", and whole frames (the particle
// server's cleanup, then the scene) over a render path that draws the
// bucket of shaders:particle.fx.
#pragma once

#include <cstdio>

#include "kernel/zclass.h"
#include "particle/zparticleserver.h"
#include "particle/zparticleshapenode.h"
#include "scene_fixture.h"

Z_DECLARE_MODULE(zparticleserver);
Z_DECLARE_MODULE(zparticleshapenode);

namespace scenetest {

// A render path drawing the bucket of shaders:particle.fx.
inline std::string ParticlePath() {
  return "<RenderPath name=\"particles\" shaderPath=\"proj:data/shaders\">\n"
         "  <Shader name=\"passes\" file=\"shaders:passes.fx\"/>\n"
         "  <Shader name=\"particle\" file=\"shaders:particle.fx\"/>\n"
         "  <Section name=\"default\">\n"
         "    <Pass name=\"main\" shader=\"passes\" clearColor=\"0 0 0 1\" clearDepth=\"1\">\n"
         "      <Phase name=\"ph\" shader=\"passes\" sort=\"BackToFront\" lightMode=\"Off\">\n"
         "        <Sequence shader=\"particle\"/>\n"
         "      </Phase>\n"
         "    </Pass>\n"
         "  </Section>\n"
         "</RenderPath>\n";
}

// A z3d2 mesh of one group: one triangle whose three vertices sit at `p` with the normal `n`.
inline std::string PointMesh(const vector3& p, const vector3& n) {
  char v[160];
  snprintf(v, sizeof(v), "v %g %g %g %g %g %g\n", p.x, p.y, p.z, n.x, n.y, n.z);
  return std::string("type z3d2\nnumgroups 1\nnumvertices 3\nvertexwidth 6\nnumtris 1\nnumedges 0\n"
                     "vertexcomps coord normal\ng 0 3 0 1 0 0\n") +
         v + v + v + "t 0 1 2\n";
}

class ParticleNodeTest : public SceneTest {
 protected:
  ParticleNodeTest() {
    Z_ADD_MODULE(this->ks, zparticleserver);
    Z_ADD_MODULE(this->ks, zparticleshapenode);
  }
  void SetUp() override {
    SceneTest::SetUp();
    particles = dynamic_cast<zParticleServer*>(ks->New("zparticleserver", "/sys/servers/particle"));
    ASSERT_NE(nullptr, particles);
    particles->SeedRandomTables(7);
    timeHandle = vs->GetVariableHandleByName("time");
    windHandle = vs->GetVariableHandleByName("wind");
  }
  void TearDown() override {
    for (zRenderContext* rc : contexts) delete rc;
    contexts.clear();
    if (zRoot* usr = ks->Lookup("/usr")) usr->Release();
    if (particles) particles->Release();
    particles = nullptr;
    SceneTest::TearDown();
  }
  // A particle node at `path` emitting from a point mesh, drawn with the particle shader.
  zParticleShapeNode* Node(const char* path, const char* meshFile = "point.z3d2") {
    if (ztest::ReadFile(dir + "/" + meshFile).empty()) Write(meshFile, PointMesh(vector3(0, 0, 0), vector3(0, 1, 0)));
    zParticleShapeNode* n = New<zParticleShapeNode>("zparticleshapenode", path);
    EXPECT_NE(nullptr, n);
    n->SetShader("particle");
    n->SetMesh((dir + "/" + meshFile).c_str());
    n->SetTexture(zShaderState::DiffMap0, "proj:data/textures/checker.tga");
    n->SetCurve(zParticleEmitter::EmissionFrequency, envelopecurve(10, 10, 10, 10, 0.2f, 0.8f, 0, 0, 0));
    n->SetCurve(zParticleEmitter::ParticleLifeTime, envelopecurve(100, 100, 100, 100, 0.2f, 0.8f, 0, 0, 0));
    n->SetCurve(zParticleEmitter::ParticleScale, envelopecurve(1, 1, 1, 1, 0.2f, 0.8f, 0, 0, 0));
    n->SetCurve(zParticleEmitter::ParticleAlpha, envelopecurve(1, 1, 1, 1, 0.2f, 0.8f, 0, 0, 0));
    return n;
  }
  // A render context of `root` with "time" and "wind" (unless left out); RenderContextCreated called.
  zRenderContext* Context(zSceneNode* root, bool withTime = true, bool withWind = true, bool created = true) {
    auto* rc = new zRenderContext;
    contexts.push_back(rc);
    rc->SetRootNode(root);
    if (withTime) rc->AddVariable(zVariable(timeHandle, 0.0f));
    if (withWind) rc->AddVariable(zVariable(windHandle, vector4(0, 0, 0, 0)));
    if (created) root->RenderContextCreated(rc);
    return rc;
  }
  // One frame at `time`: the particle server's cleanup, then the scene with these contexts.
  void Frame(float time, const std::vector<zRenderContext*>& drawn) {
    particles->Trigger();
    ASSERT_TRUE(scene->BeginScene(viewer));
    for (zRenderContext* rc : drawn) {
      if (zVariable* t = rc->GetVariable(timeHandle)) t->SetFloat(time);
      scene->Attach(rc);
    }
    scene->EndScene();
    scene->RenderScene();
    scene->PresentScene();
  }

  zParticleServer* particles = nullptr;
  zVariable::Handle timeHandle = zVariable::InvalidHandle;
  zVariable::Handle windHandle = zVariable::InvalidHandle;
  std::vector<zRenderContext*> contexts;
  matrix44 viewer;
};

}  // namespace scenetest
