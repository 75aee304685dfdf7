// The merged-mesh registry: registrations, palettes and the shared readers.
#include "jresource/jjmmserver.h"

#include <cstring>

#include "gfx2/zz3d2loader.h"
#include "gfx2/zzvx2loader.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/zscriptserver.h"

namespace {
// The first registry built. Instance returns it, and the loader takes its records from it.
jJmmServer* theInstance = nullptr;
}

// Ids start at 1 and meshes[0] is the empty record, so each id equals its index in meshes.
jJmmServer::jJmmServer() : tempMeshIndex(-1), z3d2Loader(new zZ3d2Loader), zvx2Loader(new zZvx2Loader), nextId(1) {
  this->meshes.resize(1);  // id 0: the empty record
  // Only the first registry becomes the instance; Instance never returns a later one.
  if (!theInstance) theInstance = this;
  else z_printf("jJmmServer: a registry exists already, this one is not used\n");
}

jJmmServer::~jJmmServer() {
  // The instance is cleared only if it is this object, so destroying a later registry leaves the
  // first in place.
  if (theInstance == this) theInstance = nullptr;
  delete this->z3d2Loader;
  delete this->zvx2Loader;
}

jJmmServer* jJmmServer::Instance() { return theInstance; }

zMeshLoader* jJmmServer::ReaderFor(const char* filename) {
  // Only the text after the last dot counts, and it must match exactly. So "a.b.zvx2" gets the
  // zvx2 reader, while "a.ZVX2" or "a" gets none.
  const char* dot = filename ? std::strrchr(filename, '.') : nullptr;
  if (!dot) return nullptr;
  if (0 == std::strcmp(dot + 1, "zvx2")) return this->zvx2Loader;
  if (0 == std::strcmp(dot + 1, "z3d2")) return this->z3d2Loader;
  return nullptr;
}

int jJmmServer::AddMesh(const char* filename, const char* scriptFile) {
  const zString self = this->GetFullName();
  // tempMeshIndex is non-negative only while a palette script runs, so a registration from inside
  // one is refused.
  if (this->tempMeshIndex >= 0) {
    z_printf("jJmmServer::AddMesh() - '%s' - Error: '%s' cannot be registered from inside a palette script, call failed.\n", self.Get(), filename);
    return 0;
  }
  zMeshLoader* reader = this->ReaderFor(filename);
  if (!reader) {
    z_printf("jJmmServer::AddMesh() - '%s' - Error: could not load mesh '%s', unknown mesh format, call failed.\n", self.Get(), filename);
    return 0;
  }
  const char* format = (reader == this->zvx2Loader) ? "zvx2" : "z3d2";
  zFileServer2* fs = zFileServer2::Instance();
  reader->SetFilename(filename);
  reader->SetIndexType(zMeshLoader::Index16);
  // The file is opened only to read its counts and components, then closed so the shared reader
  // can be used again.
  if (!reader->Open(fs)) {
    z_printf("jJmmServer::AddMesh() - '%s' - Error: could not load mesh '%s', invalid %s file, call failed.\n", self.Get(), filename, format);
    return 0;
  }
  MeshInfo info;
  info.numVertices = reader->GetNumVertices();
  info.numTriangles = reader->GetNumTriangles();
  info.vertexComponents = reader->GetVertexComponents();
  info.filename = filename;
  reader->Close();

  zScriptServer* script = dynamic_cast<zScriptServer*>(zKernelServer::Instance()->Lookup("/sys/servers/script"));
  // The script is checked before an id is taken, so a failed registration uses up no id.
  if (!script || !scriptFile || !fs->FileExists(scriptFile)) {
    z_printf("jJmmServer::AddMesh() - '%s' - Error: palette script '%s' of mesh '%s' cannot be run, call failed.\n", self.Get(),
             scriptFile ? scriptFile : "", filename);
    return 0;
  }
  // Ids grow by one for each successful registration and are never reused.
  info.id = this->nextId++;
  this->meshes.resize(size_t(info.id) + 1);
  this->meshes[size_t(info.id)] = info;

  // Set before the script runs so its palette commands write into this record. It is reset
  // afterwards, so calls outside a script are ignored.
  this->tempMeshIndex = info.id;
  zKernelServer* ks = zKernelServer::Instance();
  // The server is pushed as the current working object while the script runs, and PopCwd restores
  // the previous one.
  ks->PushCwd(this);
  zString result;
  // The script's result is not checked; the id is returned whatever the script does.
  script->RunScript(scriptFile, result);
  ks->PopCwd();
  this->tempMeshIndex = -1;
  return info.id;
}

void jJmmServer::BeginJointPalette(int count) {
  if (this->tempMeshIndex < 0) return;
  if (count < 0 || count > MaxPaletteJoints) {
    z_printf("jJmmServer::BeginJointPalette(): joint count %d is not between 0 and %d, refused\n", count, (int)MaxPaletteJoints);
    return;
  }
  MeshInfo& m = this->meshes[size_t(this->tempMeshIndex)];
  m.numPaletteJoints = count;
  // The size is rounded up to a multiple of eight, at least eight: count 0 or 5 gives 8, 9 gives
  // 16, and 16 stays 16.
  m.fragArraySize = count < 8 ? 8 : (count + 7) / 8 * 8;
  // Every palette entry starts at 0.
  m.palette.assign(size_t(m.fragArraySize), 0);
}

void jJmmServer::SetJointIndices(int offset, const int joints[8]) {
  if (this->tempMeshIndex < 0) return;
  MeshInfo& m = this->meshes[size_t(this->tempMeshIndex)];
  // All eight entries must fit: in a palette of 16, offsets 0 to 8 are accepted.
  if (offset < 0 || offset > m.fragArraySize - 8) {
    z_printf("jJmmServer::SetJointIndices(): offset %d does not leave room for eight entries in a palette of %d, refused\n",
             offset, m.fragArraySize);
    return;
  }
  for (int i = 0; i < 8; i++) m.palette[size_t(offset + i)] = joints[i];
}

const jJmmServer::MeshInfo* jJmmServer::GetMesh(int id) const {
  // Valid ids run from 0 to nextId - 1, and id 0 yields the empty record.
  if (id < 0 || id >= this->nextId) return nullptr;
  return &this->meshes[size_t(id)];
}
