// zResourceBundle: reads a 'ZRB0' file's table and loads or finds the mesh,
// texture and animation of every entry from its block of the file.
#include "gfx2/zresourcebundle.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "anim2/zanimationserver.h"
#include "gfx2/zgfxserver2.h"
#include "gfx2/zmesh2.h"
#include "gfx2/ztexture2.h"
#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zResourceBundle, zresourcebundle, "zresource")

namespace {

// Grow size (and first size) of the array of held resources.
const int ResourceArrayStep = 128;
// Usage bits a mesh entry's flags may carry; others are dropped.
const int KnownMeshUsage = zMesh2::WriteOnce | zMesh2::ReadOnly | zMesh2::WriteOnly | zMesh2::SystemDynamic |
                           zMesh2::NPatch | zMesh2::RTPatch | zMesh2::PointSprite | zMesh2::NeedsVertexShader;
// Magic number of the zax2 animation format, as a little-endian integer.
const int Zax2Magic = 0x5A415832;

// A little-endian 32-bit integer at `p`.
int GetInt(const unsigned char* p) {
  return int(unsigned(p[0]) | (unsigned(p[1]) << 8) | (unsigned(p[2]) << 16) | (unsigned(p[3]) << 24));
}

}  // namespace

zResourceBundle::zResourceBundle()
    : refAnimServer("/sys/servers/anim"), resources(ResourceArrayStep, ResourceArrayStep), copyCounter(0) {}

zResourceBundle::~zResourceBundle() {
  if (this->IsLoaded()) this->Unload();
}

bool zResourceBundle::LoadResource() {
  z_assert(!this->IsLoaded());
  const zString filename = this->GetFilename();
  zFileServer2* fs = zFileServer2::Instance();
  z_assert(fs);

  zFile* file = fs->NewFileObject();
  if (!file->Open(filename.Get(), "rb")) {
    // The bundle stays Unloaded, so a later load (or the server's load walk) tries again.
    z_printf("zResourceBundle: could not open file '%s'\n", filename.Get());
    file->Release();
    return false;
  }
  zFile* dataFile = fs->NewFileObject();
  if (!dataFile->Open(filename.Get(), "rb")) {
    z_printf("zResourceBundle: could not open file '%s' a second time\n", filename.Get());
    file->Close();
    file->Release();
    dataFile->Release();
    return false;
  }
  auto closeFiles = [&]() {
    file->Close();
    file->Release();
    dataFile->Close();
    dataFile->Release();
  };

  // The header, checked against the file's size in 64-bit arithmetic.
  const long long fileSize = file->GetSize();
  unsigned char header[HeaderSize];
  if (fileSize < HeaderSize || file->Read(header, HeaderSize) != HeaderSize) {
    z_printf("zResourceBundle: file '%s' is too short for a bundle header\n", filename.Get());
    closeFiles();
    return false;
  }
  if (GetInt(header) != Magic) {
    z_printf("zResourceBundle: magic number mismatch in file '%s'\n", filename.Get());
    closeFiles();
    return false;
  }
  const int numEntries = GetInt(header + 4);
  if (numEntries < 0 || HeaderSize + (long long)numEntries * EntrySize > fileSize) {
    z_printf("zResourceBundle: bad entry count %d in file '%s' (%lld bytes)\n", numEntries, filename.Get(), fileSize);
    closeFiles();
    return false;
  }

  for (int i = 0; i < numEntries; i++) {
    unsigned char entry[EntrySize];
    if (file->Read(entry, EntrySize) != EntrySize) {
      // The count was checked against the size, so only a failing read gets here.
      z_printf("zResourceBundle: could not read entry %d of file '%s'\n", i, filename.Get());
      break;
    }
    const int type = GetInt(entry);
    char resId[NameSize + 1];
    memset(resId, 0, sizeof(resId));
    memcpy(resId, entry + 4, NameSize);
    const int dataOffset = GetInt(entry + 36);
    const int dataSize = GetInt(entry + 40);
    const int flags = GetInt(entry + 44);

    bool ok;
    if (0 == resId[0]) {
      z_printf("zResourceBundle: entry %d of file '%s' has no name\n", i, filename.Get());
      ok = false;
    } else if (dataOffset <= 0 || dataSize <= 0 || (long long)dataOffset + (long long)dataSize > fileSize) {
      z_printf("zResourceBundle: entry '%s' of file '%s' has a bad data block (offset %d, size %d, file %lld bytes)\n",
               resId, filename.Get(), dataOffset, dataSize, fileSize);
      ok = false;
    } else {
      ok = this->LoadEntry(type, resId, dataOffset, dataSize, flags, dataFile);
    }
    if (!ok) z_printf("WARNING: Failed to load resource '%s'\n", resId);
  }

  closeFiles();
  this->RemoveCopyDir();
  this->SetState(Valid);
  return true;
}

bool zResourceBundle::LoadEntry(int type, const char* resId, int dataOffset, int dataSize, int flags,
                                zFile* dataFile) {
  z_assert(resId && dataFile);
  z_assert(dataOffset > 0);
  z_assert(dataSize > 0);

  unsigned char head[16];
  memset(head, 0, sizeof(head));
  const int headLen = dataSize < int(sizeof(head)) ? dataSize : int(sizeof(head));
  if (!PeekBlock(dataFile, dataOffset, dataSize, head, int(sizeof(head)))) {
    z_printf("zResourceBundle: could not read the data of '%s'\n", resId);
    return false;
  }

  zResource* res = nullptr;
  const char* what = nullptr;
  bool ok = true;
  if (TypeMesh == type || TypeTexture == type) {
    zGfxServer2* gfx = zGfxServer2::Singleton;
    if (!gfx) {
      z_printf("zResourceBundle: no graphics server for '%s'\n", resId);
      return false;
    }
    if (TypeMesh == type) {
      what = "mesh";
      zMesh2* mesh = gfx->NewMesh(resId);
      z_assert(mesh);
      res = mesh;
      if (!mesh->IsLoaded()) {
        // The mesh remembers its block under the bundle's file name, so a reload
        // (after Unload, or a WriteOnly mesh after a device reset) reads it again.
        mesh->SetUsage(flags & KnownMeshUsage);
        mesh->SetFilename(this->GetFilename().Get());
        ok = mesh->Load(dataFile, dataOffset, dataSize);
      }
    } else {
      what = "texture";
      zTexture2* tex = gfx->NewTexture(resId);
      z_assert(tex);
      res = tex;
      if (!tex->IsLoaded()) ok = tex->Load(dataFile, dataOffset, dataSize);
    }
  } else if (TypeAnimation == type) {
    zAnimationServer* animServer = this->refAnimServer.check();
    if (!animServer) {
      z_printf("zResourceBundle: no animation server for '%s'\n", resId);
      return false;
    }
    what = "anim";
    zAnimation* anim = animServer->NewMemoryAnimation(resId);
    z_assert(anim);
    res = anim;
    if (!anim->IsLoaded()) {
      if (headLen >= 4 && GetInt(head) == Zax2Magic) {
        // The memory animation reads a zax2 block of an open file by itself.
        ok = anim->Load(dataFile, dataOffset, dataSize);
      } else {
        // The memory animation reads zanim2 text by file name only.
        ok = this->LoadThroughCopy(anim, dataFile, dataOffset, dataSize, "zanim2");
      }
    }
  } else {
    z_printf("zResourceBundle: entry '%s' has the unknown type 0x%08x\n", resId, unsigned(type));
    return false;
  }

  if (!ok) {
    z_printf("zResourceBundler: failed to load %s data '%s'!\n", what, resId);
    res->Release();
    return false;
  }
  this->resources.Append(res);
  return true;
}

bool zResourceBundle::PeekBlock(zFile* dataFile, int dataOffset, int dataSize, unsigned char* buf, int bufSize) {
  const int len = dataSize < bufSize ? dataSize : bufSize;
  return dataFile->Seek(dataOffset, zFile::START) && dataFile->Read(buf, len) == len;
}

bool zResourceBundle::LoadThroughCopy(zResource* res, zFile* dataFile, int dataOffset, int dataSize,
                                      const char* ext) {
  // The resource classes read their data by file name: the block is copied
  // into a file of a folder private to this process (mkdtemp, mode 0700),
  // loaded from there and removed again.
  if (this->copyDir.empty()) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string templ = (base / "zrb-XXXXXX").string();
    if (!mkdtemp(templ.data())) {
      z_printf("zResourceBundle: could not make a folder for the data of '%s'\n", this->GetFilename().Get());
      return false;
    }
    this->copyDir = templ;
  }
  // The copy's name repeats the folder's random part: a memory file server
  // names its files by the last part of the path alone.
  const std::string dirName = std::filesystem::path(this->copyDir).filename().string();
  char name[64];
  snprintf(name, sizeof(name), "-%d.%s", ++this->copyCounter, ext);
  const std::string path = this->copyDir + "/" + dirName + name;

  FILE* out = fopen(path.c_str(), "wbx");
  bool ok = nullptr != out && dataFile->Seek(dataOffset, zFile::START);
  char chunk[65536];
  for (int left = dataSize; ok && left > 0;) {
    const int n = left < int(sizeof(chunk)) ? left : int(sizeof(chunk));
    ok = dataFile->Read(chunk, n) == n && fwrite(chunk, 1, size_t(n), out) == size_t(n);
    left -= n;
  }
  if (out && 0 != fclose(out)) ok = false;
  if (ok) {
    res->SetFilename(path.c_str());
    ok = res->Load();
  } else {
    z_printf("zResourceBundle: could not copy the data of '%s'\n", res->GetName());
  }
  unlink(path.c_str());
  return ok;
}

void zResourceBundle::RemoveCopyDir() {
  if (this->copyDir.empty()) return;
  rmdir(this->copyDir.c_str());
  this->copyDir.clear();
}

void zResourceBundle::UnloadResource() {
  if (this->IsLoaded()) {
    for (int i = 0; i < this->resources.Size(); i++) {
      zResource* res = this->resources[i];
      this->resources[i] = nullptr;
      if (res) res->Release();
    }
    this->resources.Clear();
  }
  this->SetState(Unloaded);
}
