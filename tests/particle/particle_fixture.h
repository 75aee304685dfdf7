// A kernel for particle tests without a display: the particle server, a
// graphics server whose meshes keep their buffers in memory and which
// copies every non-indexed draw's vertices, and emitter meshes written by
// the tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/capturelog.h"
#include "common/memmesh.h"
#include "gfx2/zgfxserver2.h"
#include "gfx2/zmesh2.h"
#include "kernel/zkernelserver.h"
#include "mathlib/envelopecurve.h"
#include "particle/zparticleemitter.h"
#include "particle/zparticleserver.h"
#include "resource/zresourceserver.h"

namespace particletest {

// A mesh whose buffers are plain memory.
using MemMesh = ztest::MemMesh;

// A graphics server of MemMeshes that keeps a copy of every non-indexed draw.
class DrawCopyGfx : public zGfxServer2 {
 public:
  struct Draw {
    int primType;
    int numVertices;
    std::vector<float> vertices;  // numVertices x vertex width
  };
  std::vector<Draw> draws;
  zMesh2* NewMesh(const char* rsrcName) override;
  void DrawNS(PrimitiveType t) override;
};

// A curve with four equal keys.
inline envelopecurve Flat(float v) { return envelopecurve(v, v, v, v, 0.2f, 0.8f, 0.0f, 0.0f, 0); }

class ParticleTest : public ::testing::Test {
 protected:
  ParticleTest();
  ~ParticleTest() override;
  // An emitter mesh of one group over `positions` (and `normals` when given), indices 0..n-1.
  zMesh2* EmitterMesh(const char* name, const std::vector<vector3>& positions,
                      const std::vector<vector3>& normals = {});
  // An int statistic under /sys/var.
  int Stat(const char* name);
  // A new emitter with the mesh, frequency, lifetime and speed as flat curves.
  zParticleEmitter* NewEmitter(zMesh2* mesh, float frequency, float lifeTime, float speed = 0.0f);

  zKernelServer* ks = nullptr;
  zResourceServer* rs = nullptr;
  DrawCopyGfx* gfx = nullptr;
  zParticleServer* server = nullptr;
  std::vector<zMesh2*> meshes;
  ztest::CaptureLog log;
};

}  // namespace particletest
