// zRamFile: files in named blocks of shared memory, with the disk as fallback.
#include "file/zramfile.h"

#include <cstdint>
#include <cstring>

#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"

// Directory in the kernel object namespace under which BlockPath places each block, so the kernel
// holds one block object per file name.
const char* const zRamFile::MemoryPath = "/usr/share/memory";

namespace {

// Largest block a RAM file grows to (the capacity doubles up to this).
const int64_t MaxBlockSize = int64_t(1) << 30;

}  // namespace

// filePos is the read and write offset into the block. diskFile records that Open fell back to
// zFile, and from then on every method hands the call to the base class.
zRamFile::zRamFile() : filePos(0), diskFile(false) {}

zRamFile::~zRamFile() {
  // Close here: the base destructor would close a block as a disk file.
  if (this->IsOpen()) this->Close();
}

// Only the extracted file name is kept, so paths that differ only in their directory lead to the
// same block. An empty result, returned for a null name, a name zSharedMemory rejects or a path
// longer than MaxPathLength, tells callers to use the disk.
zString zRamFile::BlockPath(const char* fileName) {
  if (!fileName) return zString();
  zString name(fileName);
  zString base = name.ExtractFileName();
  if (!zSharedMemory::IsValidName(base.Get())) return zString();
  zString path(MemoryPath);
  path.Append("/");
  path.Append(base);
  if (path.Length() > zKernelServer::MaxPathLength) return zString();
  return path;
}

// Valid only while a block is open. The assert catches calls on a closed or disk-backed file.
zSharedMemory* zRamFile::Memory() {
  z_assert(this->refSharedMemory.isvalid());
  return this->refSharedMemory.get();
}

// A block counts as existing as soon as its kernel object exists, even before it holds bytes.
// Otherwise the disk decides.
bool zRamFile::Exists(const char* fileName) {
  z_assert(fileName != 0);
  zString path = BlockPath(fileName);
  zKernelServer* ks = zKernelServer::Instance();
  if (!path.IsEmpty() && ks && ks->Lookup(path.Get())) return true;
  return zFile::Exists(fileName);
}

bool zRamFile::Open(const char* filename, const char* accessMode) {
  z_assert(filename != 0);
  z_assert(accessMode != 0);
  z_assert(!this->refSharedMemory.isvalid());
  // Reset first, so that a reused object starts at position zero in block mode.
  this->filePos = 0;
  this->diskFile = false;
  this->lineNumber = 0;

  // The first 'w' or 'r' of the mode decides: write a new block or read a published one.
  char action = 0;
  // Only the first 'w' or 'r' counts, so "rw" reads. A mode such as "a" with neither sends the
  // file straight to the disk.
  for (const char* c = accessMode; *c && !action; c++) {
    if (*c == 'w' || *c == 'r') action = *c;
  }

  zSharedMemory* mem = nullptr;
  zString path = BlockPath(filename);
  zKernelServer* ks = zKernelServer::Instance();
  if (action && !path.IsEmpty() && ks) {
    zRoot* obj = ks->Lookup(path.Get());
    // A missing object is created under the block path, and the result is still checked below.
    if (!obj) obj = ks->NewNoFail("zsharedmemory", path.Get());
    // An object of some other class at that path is left alone, and the file falls back to the
    // disk.
    if (obj && obj->IsA("zsharedmemory")) {
      mem = static_cast<zSharedMemory*>(obj);
    } else if (obj) {
      z_printf("zRamFile: '%s' is no shared memory block; using the disk file.\n", path.Get());
    }
  }
  if (mem && mem->IsOpen()) {
    // Another RAM file reads or writes this block: leave it alone.
    z_printf("zRamFile: block '%s' is in use; using the disk file.\n", path.Get());
    mem = nullptr;
  }

  if (mem) {
    this->refSharedMemory = mem;
    z_assert(this->refSharedMemory.isvalid());
    // Writing starts an empty local buffer that Close publishes. Reading maps a block that an
    // earlier writer published, and fails if there is none.
    if (action == 'w') {
      mem->Create();
    } else {
      mem->Open();
    }
    if (mem->IsOpen()) {
      this->isOpen = true;
      this->filePos = 0;
      return true;
    }
    // On failure the reference is dropped before the fallback, so Memory() is never reached for a
    // disk file.
    this->refSharedMemory.invalidate();
    // A block that holds nothing goes again; one that holds a publication stays.
    if (!mem->IsPublished()) mem->Release();
  }

  // Fallback to the same name and mode on disk. diskFile then routes every later call to zFile.
  bool opened = zFile::Open(filename, accessMode);
  this->diskFile = opened;
  return opened;
}

// For a block, closing a written block publishes its bytes, and closing a read block releases its
// lock. The block object itself is not released here, so a later reader can still find it.
void zRamFile::Close() {
  z_assert(IsOpen());
  if (this->diskFile) {
    zFile::Close();
  } else {
    if (this->refSharedMemory.isvalid()) {
      zSharedMemory* mem = this->refSharedMemory.get();
      if (mem->IsOpen()) mem->Close();
    }
    this->refSharedMemory.invalidate();
    this->isOpen = false;
  }
  this->filePos = 0;
  this->diskFile = false;
}

int zRamFile::Read(void* buffer, int numBytes) {
  if (this->diskFile) return zFile::Read(buffer, numBytes);
  z_assert(this->IsOpen());
  z_assert(buffer != 0);
  z_assert(numBytes > 0);
  if (this->Eof()) return 0;
  zSharedMemory* mem = this->Memory();
  int start = this->filePos;
  // Done in 64 bits so that a start plus a large numBytes cannot wrap. Example: with size 10,
  // position 8 and 5 bytes asked, end becomes 9 and 2 bytes are copied.
  int64_t end64 = static_cast<int64_t>(start) + numBytes - 1;
  int end = (end64 > mem->GetSize() - 1) ? mem->GetSize() - 1 : static_cast<int>(end64);
  if (!mem->Readable(start, end)) end = mem->GetSize() - 1;
  int length = end - start + 1;
  // The block's read buffer grows to this request so that the copy below fits in it.
  if (mem->ReadBufferCapacity() < length) mem->SetReadBufferCapacity(length);
  mem->Read(start, end);
  std::memcpy(buffer, mem->GetReadBuffer(), static_cast<size_t>(length));
  this->filePos += length;
  return length;
}

int zRamFile::Write(const void* buffer, int numBytes) {
  if (this->diskFile) return zFile::Write(buffer, numBytes);
  z_assert(this->IsOpen());
  z_assert(buffer != 0);
  if (numBytes <= 0) return 0;
  zSharedMemory* mem = this->Memory();
  int64_t end = static_cast<int64_t>(this->filePos) + numBytes - 1;
  // Ends at or beyond MaxBlockSize write nothing and return 0. This also keeps the int casts below
  // within range.
  if (end >= MaxBlockSize) {
    z_printf("zRamFile: block '%s' cannot grow beyond %lld bytes.\n", mem->GetName(),
             static_cast<long long>(MaxBlockSize));
    return 0;
  }
  while (!mem->Writable(this->filePos, static_cast<int>(end))) mem->SetCapacity(mem->Capacity() * 2);
  mem->Write(buffer, this->filePos, static_cast<int>(end));
  this->filePos += numBytes;
  return numBytes;
}

int zRamFile::Tell() {
  if (this->diskFile) return zFile::Tell();
  z_assert(this->IsOpen());
  return this->filePos;
}

// The target is clamped to the range 0..size, so seeking past the end lands on it and Eof becomes
// true. An unknown origin keeps the position and returns false.
bool zRamFile::Seek(int offset, SeekType origin) {
  if (this->diskFile) return zFile::Seek(offset, origin);
  z_assert(this->IsOpen());
  int64_t fileSize = this->Memory()->GetSize();
  int64_t pos;
  switch (origin) {
    case CURRENT: pos = static_cast<int64_t>(this->filePos) + offset; break;
    case START: pos = offset; break;
    case END: pos = fileSize + offset; break;
    default:
      z_printf("zRamFile::Seek(): invalid seek origin %d\n", static_cast<int>(origin));
      return false;
  }
  if (pos < 0) pos = 0;
  if (pos > fileSize) pos = fileSize;
  this->filePos = static_cast<int>(pos);
  return true;
}

bool zRamFile::Eof() {
  if (this->diskFile) return zFile::Eof();
  z_assert(this->IsOpen());
  return this->filePos >= this->Memory()->GetSize();
}

int zRamFile::GetSize() {
  if (this->diskFile) return zFile::GetSize();
  z_assert(this->IsOpen());
  return this->Memory()->GetSize();
}

// Blocks carry no time stamp, so a default zFileTime is returned.
zFileTime zRamFile::GetLastWriteTime() {
  if (this->diskFile) return zFile::GetLastWriteTime();
  z_assert(this->IsOpen());
  return zFileTime();
}
