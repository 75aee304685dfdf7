// A mesh whose vertex and index buffers are plain memory, for tests that
// read back what was written into a mesh without a graphics device. Each
// test binary registers it under its own class name with
// Z_IMPLEMENT_CLASS_NOCMDS and makes it from its graphics server's NewMesh.
#pragma once

#include <cstddef>
#include <vector>

#include "gfx2/zmesh2.h"

namespace ztest {

class MemMesh : public zMesh2 {
 public:
  std::vector<float> vb;
  std::vector<unsigned short> ib;
  float* LockVertices() override { return vb.data(); }
  void UnlockVertices() override {}
  unsigned short* LockIndices() override { return ib.data(); }
  void UnlockIndices() override {}
  void CreateVertexBuffer() override { vb.assign(size_t(this->vertexBufferByteSize / 4), 0.0f); }
  void CreateIndexBuffer() override { ib.assign(size_t(this->indexBufferByteSize / 2), 0); }
};

}  // namespace ztest
