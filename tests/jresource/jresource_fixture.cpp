/*
 * Builds a graphics test kernel that knows the zmesh2 and zd3d9mesh classes, then adds the
 * resource loader, script and Tcl modules and the jresource package. SetUp makes a temporary
 * folder, attaches the device and creates the Tcl server at /sys/servers/script. TearDown releases
 * the loaders, the jmm server and the Tcl server before closing the kernel. Helpers write files
 * into the folder, create mesh resources bound to a loader, and copy vertex or index buffers out
 * under a lock.
 */
#include "jresource_fixture.h"

#include "common/testenv.h"
#include "gfx2/zmesh2.h"
#include "jresource/jresourcepackage.h"
#include "kernel/zclass.h"
#include "kernel/zscriptserver.h"

Z_DECLARE_MODULE(zresourceloader);
Z_DECLARE_MODULE(zscriptserver);
Z_DECLARE_MODULE(ztclserver);

JResourceTest::JResourceTest() : GfxKernel({"zmesh2", "zd3d9mesh"}) {
  Z_ADD_MODULE(this->ks, zresourceloader);
  Z_ADD_MODULE(this->ks, zscriptserver);
  Z_ADD_MODULE(this->ks, ztclserver);
  this->ks->AddPackage(jresource_package);
}

void JResourceTest::SetUp() {
  this->dir = ztest::MakeTempDir("jres");
  this->AttachDevice();
  this->tcl = dynamic_cast<zScriptServer*>(this->ks->New("ztclserver", "/sys/servers/script"));
  ASSERT_NE(nullptr, this->tcl);
  this->tcl->SetFailOnError(false);
}

void JResourceTest::TearDown() {
  // Lookup gives null when a test created no loader or jmm server, so each release is skipped in
  // that case.
  if (zRoot* loaders = this->ks->Lookup("/sys/loaders")) loaders->Release();
  if (zRoot* jmm = this->ks->Lookup("/sys/servers/jmm")) jmm->Release();
  this->ks->SetCwd(nullptr);
  if (this->tcl) this->tcl->Release();
  this->tcl = nullptr;
  this->Close();
}

std::string JResourceTest::Write(const std::string& name, const std::string& data) {
  const std::string path = this->dir + "/" + name;
  EXPECT_TRUE(ztest::WriteFile(path, data));
  return path;
}

zMesh2* JResourceTest::NewMesh(const char* rsrc, const char* file, const char* loader, const char* cls) {
  zMesh2* mesh = dynamic_cast<zMesh2*>(this->rs->NewResource(cls, rsrc, zResource::Mesh));
  EXPECT_NE(nullptr, mesh);
  if (!mesh) return nullptr;
  mesh->SetFilename(file);
  mesh->SetResourceLoader(loader);
  return mesh;
}

std::vector<float> JResourceTest::Vertices(zMesh2* mesh) {
  float* v = mesh->LockVertices();
  // The copy holds vertices times vertex width floats, for example 10 x 3 = 30 for a merged Coord
  // mesh.
  std::vector<float> out(v, v + mesh->GetNumVertices() * mesh->GetVertexWidth());
  mesh->UnlockVertices();
  return out;
}

std::vector<unsigned short> JResourceTest::Indices(zMesh2* mesh) {
  unsigned short* i = mesh->LockIndices();
  std::vector<unsigned short> out(i, i + mesh->GetNumIndices());
  mesh->UnlockIndices();
  return out;
}
