/*
 * Implements the fixture's test shader, texture and mesh resources and a graphics server that
 * append each call they receive to gCalls, plus the per-test kernel setup and teardown. SetUp
 * registers the library and test modules, creates the resource, variable and recording graphics
 * servers, and sets a 1024 x 768 display. The render path then makes its resources through
 * RecordingGfx, which asks the resource server for the test classes by their registered names.
 * TearDown unbinds every render target slot and releases the servers before deleting the kernel.
 */
#include "rp_fixture.h"

#include <cstdio>
#include <cstring>

#include "common/testenv.h"

Z_DECLARE_MODULE(zresource);
Z_DECLARE_MODULE(zresourceserver);
Z_DECLARE_MODULE(zgfxserver2);
Z_DECLARE_MODULE(zshader2);
Z_DECLARE_MODULE(ztexture2);
Z_DECLARE_MODULE(zmesh2);
Z_DECLARE_MODULE(zvariableserver);

namespace rptest {

std::vector<std::string> gCalls;

// vsnprintf cuts any text longer than 511 characters so it fits buf.
void Record(const char* fmt, ...) {
  char buf[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buf, sizeof(buf), fmt, args);
  va_end(args);
  gCalls.push_back(buf);
}

int FindCall(const std::string& call, int from) {
  // A negative from converts to a huge size_t, so the loop does not run and -1 is returned.
  for (size_t i = (size_t)from; i < gCalls.size(); i++) {
    if (gCalls[i] == call) return (int)i;
  }
  return -1;
}

bool TestShader::LoadResource() {
  // Any file name containing 'missing' fails the load; the refused-file cases rely on this.
  if (strstr(this->GetFilename().Get(), "missing")) return false;
  this->SetState(Valid);
  return true;
}

void TestShader::UnloadResource() { this->SetState(Unloaded); }

bool TestShader::SetTechnique(const char* name) {
  Record("%s.SetTechnique(%s)", this->GetResourceName(), name);
  return true;
}

void TestShader::SetParams(const zShaderParams& params) {
  this->lastParams = params;
  Record("%s.SetParams(%d)", this->GetResourceName(), params.GetNumValidParams());
}

int TestShader::Begin(bool saveState) {
  Record("%s.Begin(%d)", this->GetResourceName(), saveState ? 1 : 0);
  return this->numPasses;
}

void TestShader::BeginPass(int pass) { Record("%s.BeginPass(%d)", this->GetResourceName(), pass); }

void TestShader::EndPass() { Record("%s.EndPass", this->GetResourceName()); }

void TestShader::End() { Record("%s.End", this->GetResourceName()); }

bool TestTexture::LoadResource() {
  if (strstr(this->GetFilename().Get(), "missing")) return false;
  // Every loaded texture is a 16 x 16 2D texture, whatever its file holds.
  this->SetType(TEXTURE_2D);
  this->SetWidth(16);
  this->SetHeight(16);
  this->SetState(Valid);
  return true;
}

void TestTexture::UnloadResource() { this->SetState(Unloaded); }

bool TestMesh::LoadResource() {
  this->SetState(Valid);
  return true;
}

void TestMesh::UnloadResource() { this->SetState(Unloaded); }

zMesh2* RecordingGfx::NewMesh(const char* rsrcName) {
  // Creates the test classes under the names registered by Z_IMPLEMENT_CLASS_NOCMDS, so the render
  // path only ever gets test resources.
  return static_cast<TestMesh*>(
      zResourceServer::Instance()->NewResource("ztestrpmesh", rsrcName, zResource::Mesh));
}

zTexture2* RecordingGfx::NewTexture(const char* rsrcName) {
  return static_cast<TestTexture*>(
      zResourceServer::Instance()->NewResource("ztestrptexture", rsrcName, zResource::Texture));
}

zShader2* RecordingGfx::NewShader(const char* rsrcName) {
  return static_cast<TestShader*>(
      zResourceServer::Instance()->NewResource("ztestrpshader", rsrcName, zResource::Shader));
}

zTexture2* RecordingGfx::NewRenderTarget(const char* rsrcName, int width, int height, int format, int usageFlags) {
  // Records the request before creating anything, so gCalls holds the exact size asked for. The
  // texture is filled in and marked Valid directly, without LoadResource, with sizes stored as
  // unsigned short.
  Record("NewRenderTarget(%s,%d,%d,%d,%d)", rsrcName, width, height, format, usageFlags);
  TestTexture* tex = static_cast<TestTexture*>(
      zResourceServer::Instance()->NewResource("ztestrptexture", rsrcName, zResource::Texture));
  tex->SetType(zTexture2::TEXTURE_2D);
  tex->SetWidth((unsigned short)width);
  tex->SetHeight((unsigned short)height);
  tex->SetFormat((zTexture2::Format)format);
  tex->SetUsage((unsigned short)usageFlags);
  tex->SetState(zResource::Valid);
  return tex;
}

void RecordingGfx::SetRenderTarget(int index, zTexture2* t) {
  Record("SetRenderTarget(%d,%s)", index, t ? t->GetResourceName() : "none");
  zGfxServer2::SetRenderTarget(index, t);
}

bool RecordingGfx::BeginScene() {
  Record("BeginScene");
  // The call is recorded even when failBeginScene makes it fail.
  if (this->failBeginScene) return false;
  return zGfxServer2::BeginScene();
}

void RecordingGfx::EndScene() {
  Record("EndScene");
  zGfxServer2::EndScene();
}

void RecordingGfx::Clear(int bufferTypes, float red, float green, float blue, float alpha, float z, int stencil) {
  // Only records the call; the base Clear is never called.
  Record("Clear(%d,%g,%g,%g,%g,%g,%d)", bufferTypes, red, green, blue, alpha, z, stencil);
}

void RecordingGfx::SetShader(zShader2* shader) {
  Record("SetShader(%s)", shader ? shader->GetResourceName() : "none");
  zGfxServer2::SetShader(shader);
}

void RecordingGfx::DrawIndexedNS(PrimitiveType primType) {
  // Records the primitive type and the bound vertex and index range counts instead of drawing.
  Record("DrawIndexedNS(%d,%d,%d)", (int)primType, this->GetVertexRangeNum(), this->GetIndexRangeNum());
}

void RecordingGfx::Text(const char* text, const vector4& color, float x, float y) { Record("Text(%s)", text); }

}  // namespace rptest

// Registers the four test classes under the names used by NewResource and ks->New, each deriving
// from its library class.
Z_IMPLEMENT_CLASS_NOCMDS(rptest::TestShader, ztestrpshader, "zshader2")
Z_IMPLEMENT_CLASS_NOCMDS(rptest::TestTexture, ztestrptexture, "ztexture2")
Z_IMPLEMENT_CLASS_NOCMDS(rptest::TestMesh, ztestrpmesh, "zmesh2")
Z_IMPLEMENT_CLASS_NOCMDS(rptest::RecordingGfx, ztestrpgfx, "zgfxserver2")

namespace rptest {

void RpTest::SetUp() {
  // gCalls is global, so it is emptied at the start of each test.
  gCalls.clear();
  this->ks = new zKernelServer;
  this->ks->SetLogHandler(&this->log);
  Z_ADD_MODULE(this->ks, zresource);
  Z_ADD_MODULE(this->ks, zresourceserver);
  Z_ADD_MODULE(this->ks, zgfxserver2);
  Z_ADD_MODULE(this->ks, zshader2);
  Z_ADD_MODULE(this->ks, ztexture2);
  Z_ADD_MODULE(this->ks, zmesh2);
  Z_ADD_MODULE(this->ks, zvariableserver);
  Z_ADD_MODULE(this->ks, ztestrpshader);
  Z_ADD_MODULE(this->ks, ztestrptexture);
  Z_ADD_MODULE(this->ks, ztestrpmesh);
  Z_ADD_MODULE(this->ks, ztestrpgfx);
  // Each New below works only because its class module was added above.
  this->rs = static_cast<zResourceServer*>(this->ks->New("zresourceserver", "/sys/servers/resource"));
  ASSERT_NE(nullptr, this->rs);
  this->vs = static_cast<zVariableServer*>(this->ks->New("zvariableserver", "/sys/servers/variable"));
  ASSERT_NE(nullptr, this->vs);
  this->gfx = static_cast<RecordingGfx*>(this->ks->New("ztestrpgfx", "/sys/servers/gfx"));
  ASSERT_NE(nullptr, this->gfx);
  // relSize render targets are scaled from this 1024 x 768 size.
  this->gfx->SetDisplayMode(zDisplayMode2("rp", zDisplayMode2::Windowed, 0, 0, 1024, 768, false, true, "Icon"));
  this->dir = ztest::MakeTempDir("rp");
}

void RpTest::TearDown() {
  // Unbinds every render target slot before the servers are released. The qualified base call
  // skips the recording override.
  for (int i = 0; i < zGfxServer2::MaxRenderTargets; i++) this->gfx->zGfxServer2::SetRenderTarget(i, nullptr);
  this->gfx->Release();
  this->vs->Release();
  this->rs->Release();
  this->ks->SetLogHandler(nullptr);
  delete this->ks;
}

std::string RpTest::WriteRp(const std::string& name, const std::string& xml) {
  const std::string path = this->dir + "/" + name;
  // A failed write marks the test failed but still returns the path.
  EXPECT_TRUE(ztest::WriteFile(path, xml));
  return path;
}

bool RpTest::Load(zRenderPath2& rp, const std::string& file) {
  rp.SetFilename(file.c_str());
  if (!rp.OpenXml()) return false;
  // CloseXml runs even when Open fails, and the result is Open's.
  const bool ok = rp.Open();
  rp.CloseXml();
  return ok;
}

}  // namespace rptest
