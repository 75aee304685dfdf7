// zZpkFileServer: the file server that also reads zpk archives.
#include "file/zzpkfileserver.h"

#include <cstring>

#include "file/zzpkdirectory.h"
#include "file/zzpkfile.h"
#include "file/zzpkfilewrapper.h"
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "util/zstrfuncs.h"

Z_IMPLEMENT_CLASS(zZpkFileServer, zzpkfileserver, "zfileserver2")

zZpkFileServer::zZpkFileServer() {}

zZpkFileServer::~zZpkFileServer() {
  while (zNode* n = this->fileWrappers.RemHead()) delete static_cast<zZpkFileWrapper*>(n);
}

// Directory objects made through this server are zZpkDirectory. ParseDirectory below calls the
// zFileServer2 version by name to get a plain disk directory instead.
zDirectory* zZpkFileServer::NewDirectoryObject() {
  return new zZpkDirectory;
}

// File objects made through this server are zZpkFile. zZpkFileWrapper::Open calls the zFileServer2
// version by name so that the archive itself is opened as a plain disk file.
zFile* zZpkFileServer::NewFileObject() {
  return new zZpkFile;
}

// Mounts one archive under the directory that holds it. A missing file, or a path that mangles to
// nothing, returns false before anything is mounted. Otherwise the result is MountZpkFile's.
bool zZpkFileServer::AddZpkFile(const zString& path) {
  z_assert(!path.IsEmpty());
  if (!this->FileExists(path)) return false;
  zString absFilename = this->ManglePath(path);
  if (absFilename.IsEmpty()) return false;
  // The archive's contents appear under the directory that holds it.
  zString rootPath;
  const char* text = absFilename.Get();
  // The split is at the last '/'. "/game/data.zpk" gives root "/game", "/data.zpk" gives "/", and
  // "data.zpk" gives ".".
  const char* slash = std::strrchr(text, '/');
  if (slash) {
    rootPath.Set(text, static_cast<int>(slash - text));
    if (rootPath.IsEmpty()) rootPath = "/";  // an archive in the file system's root
  } else {
    rootPath = ".";  // a relative name without directory
  }
  return this->MountZpkFile(rootPath, absFilename);
}

// Mounts every non-directory entry whose extension matches, using the mangled directory as the
// root path. It returns how many mounts succeeded, and 0 when the directory can't be opened.
int zZpkFileServer::ParseDirectory(const zString& dirName, const zString& extension) {
  z_assert(!dirName.IsEmpty());
  z_assert(!extension.IsEmpty());
  zString mangledDir = this->ManglePath(dirName);

  // A plain disk directory: archives are found on disk only.
  zDirectory* dir = this->zFileServer2::NewDirectoryObject();
  z_assert(dir);
  if (mangledDir.IsEmpty() || !dir->Open(mangledDir.Get())) {
    z_printf("zZpkFileServer::ParseDirectory(): could not open dir '%s'\n", mangledDir.Get());
    delete dir;
    return 0;
  }
  int numMounted = 0;
  // The do-while reads the current entry before it advances, so an empty directory must be caught
  // first.
  if (!dir->IsEmpty()) {
    do {
      if (dir->GetEntryType() == zDirectory::DIRECTORY) continue;
      zString path(dir->GetEntryName());
      // The match is exact and case-sensitive, so "a.ZPK" is skipped when the extension is "zpk".
      if (!this->CheckExtension(path.Get(), extension.Get())) continue;
      z_printf("*** Reading zpk file '%s'\n", path.Get());
      if (this->MountZpkFile(mangledDir, path)) numMounted++;
    } while (dir->SetToNextEntry());
  }
  dir->Close();
  delete dir;
  return numMounted;
}

// Deletes each wrapper whose archive name matches. With asPattern the name goes through
// z_strmatch; otherwise the comparison is exact.
void zZpkFileServer::RemoveWrappers(const char* name, bool asPattern) {
  zNode* n = this->fileWrappers.GetHead();
  while (n) {
    // The successor is taken before Remove unlinks and frees n, because n->GetSucc() can't be
    // called afterwards.
    zNode* next = n->GetSucc();
    zZpkFileWrapper* wrapper = static_cast<zZpkFileWrapper*>(n);
    const char* abs = wrapper->GetAbsFilename();
    bool match = asPattern ? z_strmatch(abs, name) : (std::strcmp(abs, name) == 0);
    if (match) {
      wrapper->Remove();
      delete wrapper;
    }
    n = next;
  }
}

void zZpkFileServer::RemoveZpkFile(const zString& pattern) {
  this->RemoveWrappers(pattern.Get(), true);
}

// Any wrapper already mounted for this exact file is dropped first, so mounting the same archive
// twice leaves one copy, now at the tail. The new wrapper joins the list only if Open succeeds;
// otherwise it is deleted.
bool zZpkFileServer::MountZpkFile(const zString& rootPath, const zString& absFilename) {
  z_assert(!rootPath.IsEmpty());
  z_assert(!absFilename.IsEmpty());
  this->RemoveWrappers(absFilename.Get(), false);
  zZpkFileWrapper* fileWrapper = new zZpkFileWrapper;
  z_assert(fileWrapper);
  if (fileWrapper->Open(this, rootPath.Get(), absFilename.Get())) {
    this->fileWrappers.AddTail(fileWrapper);
    return true;
  }
  delete fileWrapper;
  return false;
}

// Archives are searched in mount order, and the first one that has the path wins. A remounted
// archive moves to the end, and so loses to the others.
zZpkTocEntry* zZpkFileServer::FindTocEntry(const char* path) {
  for (zNode* n = this->fileWrappers.GetHead(); n; n = n->GetSucc()) {
    zZpkTocEntry* entry = static_cast<zZpkFileWrapper*>(n)->GetToc().FindEntry(path);
    if (entry) return entry;
  }
  return nullptr;
}

// Only the text after the last '.' is compared. "a.b.zpk" matches "zpk", while a name with no dot,
// or a null extension, gives false.
bool zZpkFileServer::CheckExtension(const char* path, const char* extension) const {
  z_assert(path);
  if (!extension) return false;
  const char* dot = std::strrchr(path, '.');
  if (!dot) return false;
  return std::strcmp(dot + 1, extension) == 0;
}

// Walks the whole list each time, so the cost grows with the number of mounts.
int zZpkFileServer::GetNumZpkFiles() const {
  int num = 0;
  for (zNode* n = this->fileWrappers.GetHead(); n; n = n->GetSucc()) num++;
  return num;
}
