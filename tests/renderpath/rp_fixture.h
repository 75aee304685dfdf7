// A kernel with a resource server, a variable server and a recording
// graphics server whose shaders, textures and meshes are small test
// resources that log what the render path does with them.
#pragma once

#include "common/assertbanner.h"
#include "common/capturelog.h"
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "gfx2/zgfxserver2.h"
#include "gfx2/zmesh2.h"
#include "gfx2/zshader2.h"
#include "gfx2/ztexture2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "renderpath/zrenderpath2.h"
#include "resource/zresourceserver.h"
#include "variable/zvariableserver.h"

namespace rptest {

using ztest::kAssertBanner;

// The calls of the graphics server and the test resources, in order.
extern std::vector<std::string> gCalls;
// Appends a formatted call to gCalls.
void Record(const char* fmt, ...);
// The index of the first call equal to `call` at or after `from`, -1 when absent.
int FindCall(const std::string& call, int from = 0);

using CaptureLog = ztest::CaptureLog;

// A shader that loads unless its file name contains "missing", has one pass,
// and records what it is asked.
class TestShader : public zShader2 {
 public:
  int numPasses = 1;
  zShaderParams lastParams;
  ~TestShader() override {
    if (this->IsLoaded()) this->Unload();
  }
  bool SetTechnique(const char* name) override;
  void SetParams(const zShaderParams& params) override;
  int Begin(bool saveState) override;
  void BeginPass(int pass) override;
  void EndPass() override;
  void End() override;

 protected:
  bool LoadResource() override;
  void UnloadResource() override;
};

// A texture that loads unless its file name contains "missing".
class TestTexture : public zTexture2 {
 public:
  ~TestTexture() override {
    if (this->IsLoaded()) this->Unload();
  }

 protected:
  bool LoadResource() override;
  void UnloadResource() override;
};

// A mesh with plain memory buffers.
class TestMesh : public zMesh2 {
 public:
  float vertices[64] = {};
  unsigned short indices[16] = {};
  ~TestMesh() override {
    if (this->IsLoaded()) this->Unload();
  }
  float* LockVertices() override { return this->vertices; }
  unsigned short* LockIndices() override { return this->indices; }

 protected:
  bool LoadResource() override;
  void UnloadResource() override;
};

// The graphics server of the tests.
class RecordingGfx : public zGfxServer2 {
 public:
  zDisplayMode2 mode;
  int stencilBits = 8;
  bool failBeginScene = false;

  void SetDisplayMode(const zDisplayMode2& m) override { this->mode = m; }
  const zDisplayMode2& GetDisplayMode() const override { return this->mode; }
  int GetNumStencilBits() const override { return this->stencilBits; }
  zMesh2* NewMesh(const char* rsrcName) override;
  zTexture2* NewTexture(const char* rsrcName) override;
  zShader2* NewShader(const char* rsrcName) override;
  zTexture2* NewRenderTarget(const char* rsrcName, int width, int height, int format, int usageFlags) override;
  void SetRenderTarget(int index, zTexture2* t) override;
  bool BeginScene() override;
  void EndScene() override;
  void Clear(int bufferTypes, float red, float green, float blue, float alpha, float z, int stencil) override;
  void SetShader(zShader2* shader) override;
  void DrawIndexedNS(PrimitiveType primType) override;
  void Text(const char* text, const vector4& color, float x, float y) override;
};

class RpTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes a render path file into the test's folder and returns its path.
  std::string WriteRp(const std::string& name, const std::string& xml);
  // Reads and opens `file` into `rp`: OpenXml, Open, CloseXml; false when either step fails.
  static bool Load(zRenderPath2& rp, const std::string& file);

  zKernelServer* ks = nullptr;
  zResourceServer* rs = nullptr;
  zVariableServer* vs = nullptr;
  RecordingGfx* gfx = nullptr;
  CaptureLog log;
  std::string dir;
};

}  // namespace rptest
