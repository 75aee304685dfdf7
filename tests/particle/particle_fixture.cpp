/*
 * Builds a kernel for the particle tests with no display. It registers the modules, creates the
 * resource, graphics and particle servers at fixed /sys/servers paths, and seeds the particle
 * server's random tables so every run draws the same values. DrawCopyGfx gives its meshes memory
 * buffers and copies each non-indexed draw's vertices into draws. EmitterMesh writes the point
 * meshes that emitters read. NewEmitter gives an emitter flat curves for frequency, lifetime and
 * speed, and Stat reads int counters under /sys/var.
 */
#include "particle_fixture.h"

#include "kernel/zclass.h"
#include "kernel/zenv.h"

Z_DECLARE_MODULE(zresource);
Z_DECLARE_MODULE(zresourceserver);
Z_DECLARE_MODULE(zgfxserver2);
Z_DECLARE_MODULE(zmesh2);
Z_DECLARE_MODULE(zparticleserver);
Z_IMPLEMENT_CLASS_NOCMDS(particletest::MemMesh, ztestparticlemesh, "zmesh2")
Z_IMPLEMENT_CLASS_NOCMDS(particletest::DrawCopyGfx, ztestparticlegfx, "zgfxserver2")

namespace particletest {

zMesh2* DrawCopyGfx::NewMesh(const char* rsrcName) {
  return static_cast<zMesh2*>(this->refResource->NewResource("ztestparticlemesh", rsrcName, zResource::Mesh));
}

// Copies numVertices x vertex width floats from the front of the vertex mesh's memory buffer, so a
// test can read each vertex as a fixed-width run of floats.
void DrawCopyGfx::DrawNS(PrimitiveType t) {
  MemMesh* m = static_cast<MemMesh*>(this->GetVertexMesh());
  Draw d{int(t), this->GetVertexRangeNum(), {}};
  const size_t floats = size_t(d.numVertices) * size_t(m->GetVertexWidth());
  d.vertices.assign(m->vb.begin(), m->vb.begin() + (ptrdiff_t)floats);
  this->draws.push_back(std::move(d));
}

ParticleTest::ParticleTest() {
  ks = new zKernelServer;
  ks->SetLogHandler(&log);
  Z_ADD_MODULE(ks, zresource);
  Z_ADD_MODULE(ks, zresourceserver);
  Z_ADD_MODULE(ks, zgfxserver2);
  Z_ADD_MODULE(ks, zmesh2);
  Z_ADD_MODULE(ks, ztestparticlemesh);
  Z_ADD_MODULE(ks, ztestparticlegfx);
  Z_ADD_MODULE(ks, zparticleserver);
  rs = static_cast<zResourceServer*>(ks->New("zresourceserver", "/sys/servers/resource"));
  gfx = static_cast<DrawCopyGfx*>(ks->New("ztestparticlegfx", "/sys/servers/gfx"));
  server = static_cast<zParticleServer*>(ks->New("zparticleserver", "/sys/servers/particle"));
  server->SeedRandomTables(1234);
}

// The particle server is released before the meshes the tests gave its emitters, and the log
// handler is unhooked before the kernel is deleted.
ParticleTest::~ParticleTest() {
  if (server) server->Release();
  for (zMesh2* m : meshes) m->Release();
  gfx->Release();
  rs->Release();
  ks->SetLogHandler(nullptr);
  delete ks;
}

// Each vertex is three position floats, then three normal floats when normals are given; normals
// must then have as many entries as positions. The mesh is loaded before it is locked and is kept
// in meshes so the fixture releases it.
zMesh2* ParticleTest::EmitterMesh(const char* name, const std::vector<vector3>& positions,
                                  const std::vector<vector3>& normals) {
  zMesh2* mesh = gfx->NewMesh(name);
  const bool hasNormals = !normals.empty();
  mesh->SetUsage(zMesh2::ReadOnly | zMesh2::PointSprite | zMesh2::NeedsVertexShader);
  mesh->SetVertexComponents(hasNormals ? (zMesh2::Coord | zMesh2::Normal) : zMesh2::Coord);
  mesh->SetNumVertices((int)positions.size());
  mesh->SetNumIndices((int)positions.size());
  mesh->SetNumGroups(1);
  zMeshGroup& g = mesh->GetGroupAt(0);
  g.SetFirstVertex(0);
  g.SetNumVertices((int)positions.size());
  g.SetFirstIndex(0);
  g.SetNumIndices((int)positions.size());
  EXPECT_TRUE(mesh->Load());
  float* v = mesh->LockVertices();
  unsigned short* idx = mesh->LockIndices();
  for (size_t i = 0; i < positions.size(); i++) {
    *v++ = positions[i].x;
    *v++ = positions[i].y;
    *v++ = positions[i].z;
    if (hasNormals) {
      *v++ = normals[i].x;
      *v++ = normals[i].y;
      *v++ = normals[i].z;
    }
    idx[i] = (unsigned short)i;
  }
  mesh->UnlockIndices();
  mesh->UnlockVertices();
  meshes.push_back(mesh);
  return mesh;
}

// A missing variable fails the test and returns -1.
int ParticleTest::Stat(const char* name) {
  zEnv* env = dynamic_cast<zEnv*>(ks->Lookup((std::string("/sys/var/") + name).c_str()));
  EXPECT_NE(nullptr, env) << name;
  return env ? env->GetI() : -1;
}

zParticleEmitter* ParticleTest::NewEmitter(zMesh2* mesh, float frequency, float lifeTime, float speed) {
  zParticleEmitter* e = server->NewEmitter();
  e->SetEmitterMesh(mesh);
  e->SetCurve(zParticleEmitter::EmissionFrequency, Flat(frequency));
  e->SetCurve(zParticleEmitter::ParticleLifeTime, Flat(lifeTime));
  e->SetCurve(zParticleEmitter::ParticleStartVelocity, Flat(speed));
  e->SetWind(vector4(0.0f, 0.0f, 0.0f, 0.0f));
  return e;
}

}  // namespace particletest
