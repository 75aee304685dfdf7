// zZpkDirectory: a directory on disk or inside a mounted zpk archive.
#include "file/zzpkdirectory.h"

#include "file/zzpkfileserver.h"
#include "file/zzpktocentry.h"

namespace {

// The installed file server when it reads archives, else null.
zZpkFileServer* ZpkServer() {
  zFileServer2* fs = zFileServer2::Instance();
  // IsA checks the class, so the cast below is done only on an archive-reading server.
  if (!fs || !fs->IsA("zzpkfileserver")) return nullptr;
  return static_cast<zZpkFileServer*>(fs);
}

}  // namespace

// isZpkDir marks a directory that lies inside an archive. inArchive marks a current disk entry
// that is a mounted archive, shown through its TOC entry.
zZpkDirectory::zZpkDirectory() : isZpkDir(false), inArchive(false), tocEntry(nullptr), curSearchEntry(nullptr) {}

zZpkDirectory::~zZpkDirectory() {
  // Close here: the base destructor does not see an archive directory as open.
  if (this->IsOpen()) {
    z_printf("Warning: Directory destroyed before closing\n");
    this->Close();
  }
}

// The disk is tried first. Only when that fails does the name go through the server's path
// mangling and TOC lookup, and the result must be a DIR entry. The cursor then starts at the first
// child, and empty follows from it.
bool zZpkDirectory::Open(const char* dirName) {
  z_assert(dirName);
  z_assert(!this->IsOpen());
  this->isZpkDir = false;
  this->inArchive = false;
  this->tocEntry = nullptr;
  this->curSearchEntry = nullptr;

  if (zDirectory::Open(dirName)) return true;

  zZpkFileServer* fs = ZpkServer();
  if (!fs) return false;
  zString mangled = fs->ManglePath(dirName);
  if (mangled.IsEmpty()) return false;
  zZpkTocEntry* entry = fs->FindTocEntry(mangled.Get());
  if (!entry || entry->GetType() != zZpkTocEntry::DIR) return false;
  this->isZpkDir = true;
  this->tocEntry = entry;
  this->curSearchEntry = entry->GetFirstChild();
  this->empty = (this->curSearchEntry == nullptr);
  return true;
}

// An archive directory holds no system handle, so closing it only clears fields.
void zZpkDirectory::Close() {
  if (this->isZpkDir) {
    z_assert(this->tocEntry);
    this->isZpkDir = false;
  } else {
    zDirectory::Close();
  }
  this->inArchive = false;
  this->tocEntry = nullptr;
  this->curSearchEntry = nullptr;
}

bool zZpkDirectory::IsOpen() const {
  return this->isZpkDir || zDirectory::IsOpen();
}

bool zZpkDirectory::IsEmpty() {
  if (!this->isZpkDir) return zDirectory::IsEmpty();
  z_assert(this->tocEntry);
  return this->tocEntry->GetFirstChild() == nullptr;
}

// A disk FILE with the zpk extension that the server finds in its TOC is shown through that TOC
// entry. GetEntryName then gives the entry's full name, and GetEntryType gives DIRECTORY or FILE
// from the entry instead of from the disk.
void zZpkDirectory::CheckDiskEntry() {
  this->curSearchEntry = nullptr;
  this->inArchive = false;
  if (zDirectory::GetEntryType() != FILE) return;
  zString name(zDirectory::GetEntryName());
  if (!name.CheckExtension("zpk")) return;
  zZpkFileServer* fs = ZpkServer();
  if (!fs) return;
  zZpkTocEntry* entry = fs->FindTocEntry(name.Get());
  if (entry) {
    this->inArchive = true;
    this->curSearchEntry = entry;
  }
}

bool zZpkDirectory::SetToFirstEntry() {
  if (this->isZpkDir) {
    z_assert(this->tocEntry);
    this->curSearchEntry = this->tocEntry->GetFirstChild();
    return this->curSearchEntry != nullptr;
  }
  // For a disk directory every step runs CheckDiskEntry again, so the archive view follows the
  // cursor.
  bool found = zDirectory::SetToFirstEntry();
  if (found) {
    this->CheckDiskEntry();
  } else {
    this->curSearchEntry = nullptr;
    this->inArchive = false;
  }
  return found;
}

bool zZpkDirectory::SetToNextEntry() {
  if (this->isZpkDir) {
    z_assert(this->isZpkDir);
    z_assert(this->tocEntry);
    z_assert(this->curSearchEntry);
    // Needs an earlier successful step. After the last child the cursor becomes null and false is
    // returned.
    this->curSearchEntry = this->tocEntry->GetNextChild(this->curSearchEntry);
    return this->curSearchEntry != nullptr;
  }
  bool found = zDirectory::SetToNextEntry();
  if (found) this->CheckDiskEntry();
  return found;
}

const char* zZpkDirectory::GetEntryName() {
  if (this->isZpkDir || this->inArchive) {
    z_assert(this->curSearchEntry);
    char buf[zZpkTocEntry::FullNameBufferSize];
    // The name is built in a stack buffer and copied into fullName, so the returned pointer stays
    // valid until the next call.
    this->fullName = this->curSearchEntry->GetFullName(buf, sizeof(buf));
    return this->fullName.Get();
  }
  return zDirectory::GetEntryName();
}

zDirectory::EntryType zZpkDirectory::GetEntryType() {
  if (this->isZpkDir || this->inArchive) {
    z_assert(this->curSearchEntry);
    return (this->curSearchEntry->GetType() == zZpkTocEntry::DIR) ? DIRECTORY : FILE;
  }
  return zDirectory::GetEntryType();
}
