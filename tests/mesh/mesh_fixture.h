// The graphics test kernel with the
// mesh classes and a Direct3D 9 graphics server whose device is the recording
// device, attached without a display.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/gfxkernel.h"
#include "common/meshfiles.h"
#include "gfx2/zd3d9server.h"
#include "platform/zpdevicerec.h"

class zD3D9Mesh;

namespace meshtest {

using ztest::kAssertBanner;

using ztest::MeshData;
using ztest::Quad;
using ztest::Triangle;
using ztest::Z3d2Text;
using ztest::Zvx2Bytes;

using CaptureLog = ztest::CaptureLog;

// The kernel with the file, resource and graphics servers and the mesh classes.
class MeshTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  MeshTest() : GfxKernel({"zmesh2", "zd3d9mesh", "zmesharray", "zd3d9mesharray"}) {}
  void SetUp() override;
  void TearDown() override;
  // Writes a file into the test's folder and returns its full path.
  std::string Write(const std::string& name, const std::string& data);
  // A new shared "zd3d9mesh" named after `file` (the caller releases it).
  zD3D9Mesh* NewMesh(const std::string& file, int usage);

  // The graphics server as its test class.
  ztest::AttachedGfx* Server() const { return static_cast<ztest::AttachedGfx*>(this->gfx); }

  std::string dir;
};

}  // namespace meshtest
