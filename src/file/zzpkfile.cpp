// zZpkFile: a disk file or a read-only member of a mounted zpk archive.
#include "file/zzpkfile.h"

#include <cstdint>
#include <cstring>

#include "file/zzpkfileserver.h"
#include "file/zzpkfilewrapper.h"
#include "file/zzpktocentry.h"

namespace {

// The installed file server when it reads archives, else null.
zZpkFileServer* FileZpkServer() {
  zFileServer2* fs = zFileServer2::Instance();
  // Returns null unless the installed server is a "zzpkfileserver", so the cast is done only on
  // that class.
  if (!fs || !fs->IsA("zzpkfileserver")) return nullptr;
  return static_cast<zZpkFileServer*>(fs);
}

}  // namespace

// tocEntry and isZpkFile are set only while an archive member is open. filePos is the offset
// inside that member.
zZpkFile::zZpkFile() : tocEntry(nullptr), isZpkFile(false), isAsciiAccess(false), filePos(0) {}

zZpkFile::~zZpkFile() {
  // Close here: the base destructor would close an archive member as a disk file.
  if (this->IsOpen()) this->Close();
}

// Only FILE entries count. A directory at the path gives null, as do a null or empty path and a
// server that does not read archives.
zZpkTocEntry* zZpkFile::FindTocEntry(const char* mangledPath) {
  zZpkFileServer* fs = FileZpkServer();
  if (!fs || !mangledPath || !mangledPath[0]) return nullptr;
  zZpkTocEntry* entry = fs->FindTocEntry(mangledPath);
  if (entry && entry->GetType() == zZpkTocEntry::FILE) return entry;
  return nullptr;
}

bool zZpkFile::Exists(const char* fileName) {
  z_assert(fileName != 0);
  // The disk is checked first, then the mangled path in the archive TOC.
  if (zFile::Exists(fileName)) return true;
  zString mangled = zFileServer2::Instance()->ManglePath(fileName);
  return FindTocEntry(mangled.Get()) != nullptr;
}

bool zZpkFile::Open(const char* fileName, const char* accessMode) {
  z_assert(!this->IsOpen());
  z_assert(fileName);
  z_assert(accessMode);
  this->tocEntry = nullptr;
  this->isZpkFile = false;
  this->isAsciiAccess = false;
  this->filePos = 0;
  this->lineNumber = 0;

  // The disk first: a disk file hides an archive member of the same path,
  // and opening for writing always makes a disk file.
  if (zFile::Open(fileName, accessMode)) return true;
  // A mode with write access never falls back to a member: archives are read-only.
  if (std::strchr(accessMode, 'w') || std::strchr(accessMode, 'W')) return false;

  // Members are found by the mangled path. Nothing is opened here, because reads go through the
  // entry's file wrapper.
  zString mangled = zFileServer2::Instance()->ManglePath(fileName);
  zZpkTocEntry* entry = FindTocEntry(mangled.Get());
  if (!entry) return false;
  this->tocEntry = entry;
  this->isZpkFile = true;
  // Without 'b' the member is read through the wrapper's ASCII file, and with it through the
  // binary file.
  this->isAsciiAccess = (std::strchr(accessMode, 'b') == nullptr);
  this->filePos = 0;
  this->isOpen = true;
  return true;
}

// A member holds no handle of its own, so closing it only clears the fields.
void zZpkFile::Close() {
  if (!this->isZpkFile) {
    zFile::Close();
    return;
  }
  z_assert(this->IsOpen());
  z_assert(this->tocEntry);
  this->tocEntry = nullptr;
  this->isZpkFile = false;
  this->isAsciiAccess = false;
  this->filePos = 0;
  this->isOpen = false;
}

int zZpkFile::Write(const void* buffer, int numBytes) {
  // Disk files write as usual, while a member reports writing through z_input_error.
  if (!this->isZpkFile) return zFile::Write(buffer, numBytes);
  z_assert(this->IsOpen());
  z_assert(this->tocEntry);
  z_input_error("zZpkFile: Writing to zpk files not supported!");
}

// Every read seeks the wrapper file to the member's offset plus filePos first. Members that share
// one wrapper file therefore keep separate positions.
int zZpkFile::Read(void* buffer, int numBytes) {
  if (!this->isZpkFile) return zFile::Read(buffer, numBytes);
  z_assert(this->IsOpen());
  z_assert(this->tocEntry);
  zZpkFileWrapper* fileWrapper = this->tocEntry->GetFileWrapper();
  z_assert(fileWrapper);
  zFile* file = this->isAsciiAccess ? fileWrapper->GetAsciiFile() : fileWrapper->GetBinaryFile();
  z_assert(file);

  int fileLength = this->tocEntry->GetFileLength();
  z_assert(this->filePos <= fileLength);
  if (!buffer || numBytes <= 0) return 0;
  // Clamped to the bytes that remain. For example, length 100, position 90 and 20 bytes asked give
  // 10.
  if (static_cast<int64_t>(this->filePos) + numBytes >= fileLength) numBytes = fileLength - this->filePos;
  if (numBytes <= 0) return 0;
  if (!file->Seek(this->tocEntry->GetFileOffset() + this->filePos, zFile::START)) return 0;
  int numRead = file->Read(buffer, numBytes);
  // The position moves only by the bytes actually read.
  if (numRead > 0) this->filePos += numRead;
  return numRead;
}

int zZpkFile::Tell() {
  if (!this->isZpkFile) return zFile::Tell();
  z_assert(this->IsOpen());
  z_assert(this->tocEntry);
  return this->filePos;
}

// The target is clamped to the range 0..length. An unknown origin goes to 0 and still returns
// true.
bool zZpkFile::Seek(int offset, SeekType origin) {
  if (!this->isZpkFile) return zFile::Seek(offset, origin);
  z_assert(this->IsOpen());
  z_assert(this->tocEntry);
  int64_t fileLength = this->tocEntry->GetFileLength();
  int64_t pos;
  switch (origin) {
    case CURRENT: pos = static_cast<int64_t>(this->filePos) + offset; break;
    case START: pos = offset; break;
    case END: pos = fileLength + offset; break;
    default: pos = 0; break;
  }
  if (pos < 0) pos = 0;
  if (pos > fileLength) pos = fileLength;
  this->filePos = static_cast<int>(pos);
  return true;
}

bool zZpkFile::Eof() {
  if (!this->isZpkFile) return zFile::Eof();
  z_assert(this->IsOpen());
  z_assert(this->tocEntry);
  // True once the position reaches the member length from the TOC entry.
  return this->filePos >= this->tocEntry->GetFileLength();
}

int zZpkFile::GetSize() {
  if (!this->isZpkFile) return zFile::GetSize();
  z_assert(this->IsOpen());
  z_assert(this->tocEntry);
  return this->tocEntry->GetFileLength();
}

// Members carry no time here, so a default zFileTime is returned.
zFileTime zZpkFile::GetLastWriteTime() {
  if (!this->isZpkFile) return zFile::GetLastWriteTime();
  z_assert(this->IsOpen());
  z_assert(this->tocEntry);
  return zFileTime();
}
