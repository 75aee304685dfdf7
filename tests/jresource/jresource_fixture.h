// The graphics test kernel with the mesh classes, the application resource
// package, a Tcl server (palette scripts) and a recording device attached
// without a display; files are written into the test's own folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gfxkernel.h"
#include "common/meshfiles.h"

class zD3D9Mesh;
class zScriptServer;

class JResourceTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  JResourceTest();
  void SetUp() override;
  void TearDown() override;
  // Writes a file into the test's folder; its full path.
  std::string Write(const std::string& name, const std::string& data);
  // A new "zd3d9mesh" (or `cls`) resource named `rsrc` whose file name is `file` and whose loader is `loader`.
  zMesh2* NewMesh(const char* rsrc, const char* file, const char* loader, const char* cls = "zd3d9mesh");
  // A loaded mesh's vertex buffer (vertices x vertex width floats), read under a lock.
  static std::vector<float> Vertices(zMesh2* mesh);
  // A loaded mesh's index buffer, read under a lock.
  static std::vector<unsigned short> Indices(zMesh2* mesh);

  zScriptServer* tcl = nullptr;
  std::string dir;
};
