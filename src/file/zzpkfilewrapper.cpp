// zZpkFileWrapper: one mounted zpk archive and the reader of its table of contents.
#include "file/zzpkfilewrapper.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>

#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"

namespace {

// Longest full name of an entry (root path, '/', names joined by '/'), so
// that it fits with its terminator into the 512-byte name buffer of listings.
const int MaxFullNameLength = zZpkTocEntry::FullNameBufferSize - 2;

// Name of the root directory that stands for the archive's own file name.
const char* const NoName = "<noname>";

// Builds the value from little-endian bytes whatever the host's byte order. For example
// {0x10,0,0,0} gives 16. A set top bit gives a negative number, such as -1 for four 0xff bytes,
// and the callers' range checks reject it.
int32_t LittleInt32(const unsigned char* b) {
  uint32_t v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
               (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return static_cast<int32_t>(v);
}

// Sign-extends, so a 16-bit length of 0x8000 or more comes out negative and ReadName rejects it.
int16_t LittleInt16(const unsigned char* b) {
  uint16_t v = static_cast<uint16_t>(static_cast<uint16_t>(b[0]) | (static_cast<uint16_t>(b[1]) << 8));
  return static_cast<int16_t>(v);
}

}  // namespace

// The table of contents gets this wrapper so that every entry it creates can point back to the
// archive it came from.
zZpkFileWrapper::zZpkFileWrapper()
    : toc(this), dataOffset(0), binaryFile(nullptr), asciiFile(nullptr), isOpen(false) {}

// ReleaseFiles also handles the handles left by an Open that failed part way. It skips pointers
// that are already null.
zZpkFileWrapper::~zZpkFileWrapper() {
  if (this->isOpen) this->Close();
  this->ReleaseFiles();
}

// Each handle is closed if open, then released, then nulled, so a second call does nothing.
void zZpkFileWrapper::ReleaseFiles() {
  if (this->binaryFile) {
    if (this->binaryFile->IsOpen()) this->binaryFile->Close();
    this->binaryFile->Release();
    this->binaryFile = nullptr;
  }
  if (this->asciiFile) {
    if (this->asciiFile->IsOpen()) this->asciiFile->Close();
    this->asciiFile->Release();
    this->asciiFile = nullptr;
  }
}

// Opens the archive twice, once for binary and once for text reads, and parses its table of
// contents. Any failure releases both handles and leaves isOpen false. The root path must be set
// before ReadToc, because the root entry is built from it and the path-length checks count it.
bool zZpkFileWrapper::Open(zFileServer2* fs, const char* rootPath, const char* absFilename) {
  z_assert(!this->isOpen);
  z_assert(fs);
  z_assert(rootPath);
  z_assert(absFilename);
  this->absFilename = absFilename;

  // Plain disk files: the archive itself never comes from an archive.
  this->binaryFile = fs->zFileServer2::NewFileObject();
  z_assert(this->binaryFile);
  this->asciiFile = fs->zFileServer2::NewFileObject();
  z_assert(this->asciiFile);

  if (!this->binaryFile->Open(absFilename, "rb")) {
    z_printf("zZpkFileWrapper: could not open file '%s' in read binary mode!\n", absFilename);
    this->ReleaseFiles();
    return false;
  }
  if (!this->asciiFile->Open(absFilename, "r")) {
    z_printf("zZpkFileWrapper: could not open file '%s' in ascii binary mode!\n", absFilename);
    this->ReleaseFiles();
    return false;
  }
  this->toc.SetRootPath(rootPath);
  if (!this->ReadToc()) {
    z_printf("zZpkFileWrapper: could not parse table of contents in file '%s'!\n", absFilename);
    this->ReleaseFiles();
    return false;
  }
  this->isOpen = true;
  return true;
}

void zZpkFileWrapper::Close() {
  z_assert(this->isOpen);
  z_assert(this->binaryFile && this->binaryFile->IsOpen());
  z_assert(this->asciiFile && this->asciiFile->IsOpen());
  this->ReleaseFiles();
  this->isOpen = false;
}

zFile* zZpkFileWrapper::GetBinaryFile() const {
  z_assert(this->binaryFile);
  return this->binaryFile;
}

zFile* zZpkFileWrapper::GetAsciiFile() const {
  z_assert(this->asciiFile);
  return this->asciiFile;
}

// True only when all n bytes arrive. A read cut short by the end of the file counts as failure.
bool zZpkFileWrapper::ReadExact(void* buf, int n) {
  return this->binaryFile->Read(buf, n) == n;
}

// buf must hold MaxNameLength + 1 bytes. Valid lengths run from 1 to MaxNameLength.
bool zZpkFileWrapper::ReadName(int len, char* buf) {
  if (len <= 0 || len > MaxNameLength) {
    z_printf("zZpkFileWrapper: name length %d out of range in '%s'\n", len, this->absFilename.Get());
    return false;
  }
  if (!this->ReadExact(buf, len)) {
    z_printf("zZpkFileWrapper: name cut off by the end of '%s'\n", this->absFilename.Get());
    return false;
  }
  buf[len] = 0;
  // A name is one path component: no NUL inside, no separator, no navigation name.
  bool valid = (static_cast<int>(std::strlen(buf)) == len) && !std::strchr(buf, '/') && !std::strchr(buf, '\\') &&
               std::strcmp(buf, ".") != 0 && std::strcmp(buf, "..") != 0;
  if (!valid) {
    z_printf("zZpkFileWrapper: invalid entry name in '%s'\n", this->absFilename.Get());
    return false;
  }
  return true;
}

// The header is 12 bytes: a magic number in bytes 0..3, four bytes that are skipped, and the data
// offset in bytes 8..11. The magic is checked after reading only 4 bytes, so a file that isn't a
// zpk fails early.
bool zZpkFileWrapper::ReadToc() {
  int fileSize = this->binaryFile->GetSize();
  unsigned char header[12];
  if (fileSize < 0 || !this->ReadExact(header, 4) || LittleInt32(header) != MAGIC) {
    z_printf("Error reading header in zpk file '%s'\n", this->absFilename.Get());
    return false;
  }
  if (!this->ReadExact(header + 4, 8)) {
    z_printf("Error reading header in zpk file '%s'\n", this->absFilename.Get());
    return false;
  }
  if (!this->ReadRecords(fileSize, LittleInt32(header + 8))) {
    z_printf("Error parsing table of contents in zpk file '%s'\n", this->absFilename.Get());
    return false;
  }
  return true;
}

// Reads records until the end of the file or an unknown tag. A DIR record pushes a directory, FILE
// adds a file to the current one, and DEND pops. Each tag is followed by four bytes that are read
// and not used.
bool zZpkFileWrapper::ReadRecords(int fileSize, int headerDataOffset) {
  const char* archive = this->absFilename.Get();
  int64_t rawDataOffset = headerDataOffset;
  if (rawDataOffset < 0 || rawDataOffset > fileSize) {
    z_printf("zZpkFileWrapper: data offset %lld outside '%s'\n", static_cast<long long>(rawDataOffset), archive);
    return false;
  }
  // File offsets count from 8 bytes past the header's value. For example, a header value of 100
  // puts the data at 108.
  int64_t dataStart = rawDataOffset + 8;
  // rawDataOffset is at most fileSize, which is at most INT_MAX, so only the added 8 can overflow.
  if (dataStart > INT_MAX) return false;
  this->dataOffset = static_cast<int>(dataStart);

  char name[MaxNameLength + 1];
  for (;;) {
    unsigned char rec[8];
    int got = this->binaryFile->Read(rec, 4);
    if (got == 0) return true;  // the end of the file ends the table
    if (got != 4) {
      z_printf("zZpkFileWrapper: record tag cut off by the end of '%s'\n", archive);
      return false;
    }
    int tag = LittleInt32(rec);
    // The four tag bytes of that block are already consumed when the table ends here.
    if (tag != TAG_DIR && tag != TAG_FILE && tag != TAG_DEND) return true;  // the next block: the table ends
    if (!this->ReadExact(rec + 4, 4)) {
      z_printf("zZpkFileWrapper: record cut off by the end of '%s'\n", archive);
      return false;
    }

    if (tag == TAG_DIR) {
      unsigned char len[2];
      if (!this->ReadExact(len, 2)) {
        z_printf("zZpkFileWrapper: record cut off by the end of '%s'\n", archive);
        return false;
      }
      int nameLen = LittleInt16(len);
      if (!this->ReadName(nameLen, name)) return false;
      // A null current directory means top level. Once the root has been closed by its DEND, a new
      // DIR there is rejected.
      zZpkTocEntry* parent = this->toc.GetCurrentDir();
      if (!parent && this->toc.GetRootDir()) {
        z_printf("zZpkFileWrapper: second top-level directory in '%s'\n", archive);
        return false;
      }
      // For example, "/game/Data.zpk" turns a root named "<noname>" into "data", so entries appear
      // as "/game/data/...".
      if (!parent && std::strcmp(name, NoName) == 0) {
        // The root stands for the archive: its file name without directory and extension.
        zString fileName = this->absFilename.ExtractFileName();
        fileName.StripExtension();
        fileName.ToLower();
        if (fileName.IsEmpty() || fileName.Length() > MaxNameLength) {
          z_printf("zZpkFileWrapper: no root name for '%s'\n", archive);
          return false;
        }
        std::strcpy(name, fileName.Get());
      }
      // This repeats what GetFullNameLength would return. With root path "/game" and name "data"
      // the count is 5 + 1 + 4 = 10. Capping it at MaxFullNameLength keeps GetFullName within its
      // buffer.
      int fullLen = (parent ? parent->GetFullNameLength() : static_cast<int>(std::strlen(this->toc.GetRootPath()))) +
                    1 + static_cast<int>(std::strlen(name));
      if (fullLen > MaxFullNameLength) {
        z_printf("zZpkFileWrapper: path of directory '%s' too long in '%s'\n", name, archive);
        return false;
      }
      if (!this->toc.BeginDirEntry(name)) {
        z_printf("zZpkFileWrapper: directories nest deeper than %d in '%s'\n", zZpkToc::STACKSIZE, archive);
        return false;
      }
    } else if (tag == TAG_FILE) {
      unsigned char fields[10];
      if (!this->ReadExact(fields, 10)) {
        z_printf("zZpkFileWrapper: record cut off by the end of '%s'\n", archive);
        return false;
      }
      // 64-bit values let start + length be tested without overflow. For example, dataOffset 108,
      // offset 20 and length 50 put the data at bytes 128..177, which must fit within fileSize.
      int64_t offset = LittleInt32(fields);
      int64_t length = LittleInt32(fields + 4);
      int nameLen = LittleInt16(fields + 8);
      if (!this->ReadName(nameLen, name)) return false;
      zZpkTocEntry* dir = this->toc.GetCurrentDir();
      if (!dir) {
        z_printf("zZpkFileWrapper: file '%s' outside any directory in '%s'\n", name, archive);
        return false;
      }
      int64_t start = offset + this->dataOffset;
      if (offset < 0 || length < 0 || start + length > fileSize) {
        z_printf("zZpkFileWrapper: data of '%s' (offset %lld, length %lld) lies outside '%s'\n", name,
                 static_cast<long long>(offset), static_cast<long long>(length), archive);
        return false;
      }
      if (dir->GetFullNameLength() + 1 + static_cast<int>(std::strlen(name)) > MaxFullNameLength) {
        z_printf("zZpkFileWrapper: path of file '%s' too long in '%s'\n", name, archive);
        return false;
      }
      // The stored offset is absolute from the start of the file, not relative to the data block.
      this->toc.AddFileEntry(name, static_cast<int>(start), static_cast<int>(length));
    } else {
      // A DEND at top level would pop past the root.
      if (!this->toc.GetCurrentDir()) {
        z_printf("zZpkFileWrapper: directory end without a directory in '%s'\n", archive);
        return false;
      }
      this->toc.EndDirEntry();
    }
  }
}
