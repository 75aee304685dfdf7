// zSharedMemory: named blocks of POSIX shared memory with a lock byte.
#include "file/zsharedmemory.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"

// Registered as "zsharedmemory" under "zroot". This is the class name that zRamFile creates and
// tests for.
Z_IMPLEMENT_CLASS_NOCMDS(zSharedMemory, zsharedmemory, "zroot")

int zSharedMemory::lockTimeout = 5000;

namespace {

// Prefix of the system names of the blocks, so that they never meet other programs' shared memory.
const char* const MappingPrefix = "/zolvan2-";

// Stores v as four little-endian bytes whatever the host order, so every process reads the same
// layout. For example, 0x01020304 is stored as 04 03 02 01.
void PutInt32(unsigned char* p, int v) {
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<unsigned char>(u & 0xff);
  p[1] = static_cast<unsigned char>((u >> 8) & 0xff);
  p[2] = static_cast<unsigned char>((u >> 16) & 0xff);
  p[3] = static_cast<unsigned char>((u >> 24) & 0xff);
}

// Inverse of PutInt32. The bytes are assembled unsigned to avoid shifting into the sign bit.
// Stored values above INT_MAX come back negative, and Open treats those as unpublished or empty.
int GetInt32(const unsigned char* p) {
  uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
               (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int>(u);
}

}  // namespace

// There are two separate mappings. The map fields hold a block opened for reading, and the pub
// fields hold the object this instance last published, which stays mapped until DropPublication. A
// value of -1 or null marks each one as absent.
zSharedMemory::zSharedMemory()
    : readBuffer(nullptr),
      readBufferCapacity(0),
      capacity(0),
      size(0),
      mapHandle(-1),
      mapHeader(nullptr),
      mapBody(nullptr),
      mapLength(0),
      pubHandle(-1),
      pubHeader(nullptr),
      pubLength(0),
      pubDevice(0),
      pubInode(0),
      isOpen(false),
      creating(false) {
  this->SetReadBufferCapacity(DefaultReadBufferCapacity);
}

// Close comes first, because closing a written block publishes it. After that the publication is
// dropped, which unlinks the system name only if it still names that object.
zSharedMemory::~zSharedMemory() {
  if (this->IsOpen()) this->Close();
  if (this->mapHeader) this->CloseMapping();
  this->DropPublication();
  delete[] this->readBuffer;
  this->readBuffer = nullptr;
}

bool zSharedMemory::IsValidName(const char* name) {
  if (!name || !name[0]) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  // A slash would add a second '/' to the shm_open name, and POSIX leaves such names unportable.
  if (std::strchr(name, '/')) return false;
  // The system name, without its leading '/', must fit one file name.
  return std::strlen(MappingPrefix) - 1 + std::strlen(name) <= NAME_MAX;
}

// A null name gives the prefix alone. Open and Publish check IsValidName before they get here.
std::string zSharedMemory::MappingName(const char* name) {
  return std::string(MappingPrefix) + (name ? name : "");
}

int zSharedMemory::GetLockTimeout() {
  return lockTimeout;
}

// A timeout of zero makes Lock try exactly once before it gives up.
void zSharedMemory::SetLockTimeout(int milliseconds) {
  lockTimeout = milliseconds < 0 ? 0 : milliseconds;
}

// Spin lock on header byte 0, shared by every process that maps the block. The exchange writes 1
// and returns the old value, so 0 means this caller took the lock. Failed tries 1 to 63 yield the
// processor, and later ones sleep 0.1 ms. The method returns false once lockTimeout ms have
// passed. Acquire ordering makes the previous holder's writes visible.
bool zSharedMemory::Lock(unsigned char* header) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockTimeout);
  int spins = 0;
  while (__atomic_exchange_n(header, static_cast<unsigned char>(1), __ATOMIC_ACQUIRE) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (++spins < 64) {
      sched_yield();
    } else {
      struct timespec ts = {0, 100000};  // 0.1 ms
      nanosleep(&ts, nullptr);
    }
  }
  return true;
}

// The release store pairs with the acquire in Lock, so header and body writes made under the lock
// are seen by the next holder.
void zSharedMemory::Unlock(unsigned char* header) {
  __atomic_store_n(header, static_cast<unsigned char>(0), __ATOMIC_RELEASE);
}

// Starts a new block inside this process. Any open state, read mapping and earlier publication are
// dropped. Bytes then collect in localBuffer until Close publishes them, starting from size 0.
void zSharedMemory::Create() {
  if (this->IsOpen()) this->Close();
  if (this->mapHeader) this->CloseMapping();
  this->DropPublication();
  this->localBuffer.Clear();
  this->isOpen = true;
  this->creating = true;
  this->capacity = this->localBuffer.Capacity();
  this->size = 0;
}

// Only a block being created can grow. capacity takes what localBuffer actually reserved, which
// can be more than n.
void zSharedMemory::SetCapacity(int n) {
  z_assert(n > 0);
  z_assert(this->Writable(0, this->Capacity() - 1));
  this->localBuffer.Reserve(n);
  this->capacity = this->localBuffer.Capacity();
}

// Maps a published block for reading and keeps its lock until Close. A second opener in any
// process therefore waits up to lockTimeout and then fails.
bool zSharedMemory::Open() {
  z_assert(!this->IsOpen());
  const char* name = this->GetName();
  if (!IsValidName(name)) {
    z_printf("zSharedMemory: '%s' cannot name a shared block.\n", name);
    return false;
  }
  std::string mappingName = MappingName(name);
  // Without O_CREAT this fails when no publication of the name exists.
  int fd = shm_open(mappingName.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) {
    z_printf("Failed to open file mapping (Error: %d).\n", errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < HeaderSize) {
    // Absent, or a publication that is still being made.
    z_printf("zSharedMemory: block '%s' holds no header.\n", name);
    close(fd);
    return false;
  }
  size_t length = static_cast<size_t>(st.st_size);
  // The whole object is mapped, header included, and it needs PROT_WRITE because the lock byte is
  // written.
  void* view = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    int err = errno;
    close(fd);
    z_printf("Failed to map view of file (Error: %d).\n", err);
    return false;
  }
  unsigned char* header = static_cast<unsigned char*>(view);
  if (!Lock(header)) {
    z_printf("zSharedMemory: lock of block '%s' not released within %d ms.\n", name, lockTimeout);
    munmap(view, length);
    close(fd);
    return false;
  }

  // The header is outside input: keep capacity and size inside the mapped body.
  long long bodyBytes = static_cast<long long>(length) - HeaderSize;
  // Sizes are ints, so an object body larger than INT_MAX is treated as INT_MAX bytes.
  if (bodyBytes > INT_MAX) bodyBytes = INT_MAX;
  int headerCapacity = GetInt32(header + 1);
  int headerSize = GetInt32(header + 5);
  if (headerCapacity <= 0) {
    // A fresh object whose publisher has not written its header yet.
    Unlock(header);
    munmap(view, length);
    close(fd);
    z_printf("zSharedMemory: block '%s' is not published yet.\n", name);
    return false;
  }
  // For example, a stored size of 5000 over a 4096-byte body is read as 4096, and a negative size
  // is read as 0.
  int clampedSize = headerSize;
  if (clampedSize < 0) clampedSize = 0;
  if (clampedSize > bodyBytes) clampedSize = static_cast<int>(bodyBytes);
  if (clampedSize != headerSize) {
    z_printf("zSharedMemory: block '%s' claims %d bytes but holds %lld; reading %d.\n", name, headerSize, bodyBytes,
             clampedSize);
  }
  // The lock stays taken from here, and Close releases it.
  this->mapHandle = fd;
  this->mapHeader = header;
  this->mapBody = header + HeaderSize;
  this->mapLength = length;
  // Capacity is clamped to the body in the same way, so Readable and Writable ranges never reach
  // past the mapping.
  this->capacity = headerCapacity > bodyBytes ? static_cast<int>(bodyBytes) : headerCapacity;
  this->size = clampedSize;
  this->isOpen = true;
  this->creating = false;
  return true;
}

// Copies the local bytes into a fresh named object of exactly HeaderSize plus size bytes. Byte 0
// is the lock, bytes 1 to 4 the capacity and bytes 5 to 8 the size, all little-endian, and the
// body starts at HeaderSize.
bool zSharedMemory::Publish() {
  const char* name = this->GetName();
  if (!IsValidName(name)) {
    z_printf("zSharedMemory: '%s' cannot name a shared block.\n", name);
    return false;
  }
  std::string mappingName = MappingName(name);
  // Always a fresh object: an older publication of the name is unlinked (its
  // readers keep their bytes), so a larger block never meets a smaller mapping.
  int fd = shm_open(mappingName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // EEXIST means an older object holds the name. It is unlinked and creation is tried once more,
  // and a second failure is reported below.
  if (fd < 0 && errno == EEXIST) {
    shm_unlink(mappingName.c_str());
    fd = shm_open(mappingName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  if (fd < 0) {
    z_printf("Failed to create file mapping (Error: %d).\n", errno);
    return false;
  }
  size_t length = static_cast<size_t>(HeaderSize) + static_cast<size_t>(this->size);
  int err = 0;
  if (ftruncate(fd, static_cast<off_t>(length)) != 0) err = errno;
  if (!err) {
    // Reserve the pages now, so that a full memory file system fails here and not as a signal later.
    int rc = posix_fallocate(fd, 0, static_cast<off_t>(length));
    // posix_fallocate returns its error instead of setting errno. EOPNOTSUPP and EINVAL mean the
    // file system cannot reserve space ahead, and the object then rests on ftruncate alone.
    if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL) err = rc;
  }
  // Every failure unlinks the half-made object, so the name is never left on an object that was
  // not finished.
  if (err) {
    close(fd);
    shm_unlink(mappingName.c_str());
    z_printf("Failed to create file mapping (Error: %d).\n", err);
    return false;
  }
  void* view = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    err = errno;
    close(fd);
    shm_unlink(mappingName.c_str());
    z_printf("Failed to map view of file (Error: %d).\n", err);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) std::memset(&st, 0, sizeof(st));

  unsigned char* header = static_cast<unsigned char*>(view);
  if (!Lock(header)) {
    // Only an opener that came between creation and this write can hold it,
    // and it lets go at once; a lock that stays taken belongs to a dead process.
    z_printf("zSharedMemory: lock of block '%s' not released within %d ms; taking it over.\n", name, lockTimeout);
  }
  // Until these writes the object reads as zeros, which Open reports as not published yet.
  PutInt32(header + 1, this->capacity);
  PutInt32(header + 5, this->size);
  if (this->size > 0) std::memcpy(header + HeaderSize, this->localBuffer.Data(), static_cast<size_t>(this->size));
  Unlock(header);

  // The mapping and descriptor stay open. Device and inode identify this object, so
  // DropPublication unlinks only this object.
  this->pubHandle = fd;
  this->pubHeader = header;
  this->pubLength = length;
  this->pubDevice = st.st_dev;
  this->pubInode = st.st_ino;
  return true;
}

void zSharedMemory::DropPublication() {
  if (!this->pubHeader) return;
  // If unmapping fails, every pub field is left as it was.
  if (munmap(this->pubHeader, this->pubLength) != 0) {
    z_printf("Failed to unmap view of file (Error: %d).\n", errno);
    return;
  }
  this->pubHeader = nullptr;
  this->pubLength = 0;
  // Unlink the name only while it still stands for this publication.
  std::string mappingName = MappingName(this->GetName());
  // The name is reopened and its device and inode compared. If some other instance has published
  // under the name since, that newer object stays linked.
  int fd = shm_open(mappingName.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd >= 0) {
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_dev == this->pubDevice && st.st_ino == this->pubInode) {
      shm_unlink(mappingName.c_str());
    }
    close(fd);
  }
  if (close(this->pubHandle) != 0) z_printf("Failed to close map handle. (Error: %d)\n", errno);
  this->pubHandle = -1;
  this->pubDevice = 0;
  this->pubInode = 0;
}

void zSharedMemory::Close() {
  z_assert(IsOpen());
  // A written block is published only when it holds bytes. Closing an empty write leaves no named
  // object, since Create has already dropped the earlier publication.
  if (this->creating) {
    if (this->mapHandle >= 0) z_assert_failed("this->mapHandle == 0", __FILE__, __LINE__);
    if (this->size > 0) this->Publish();
  } else {
    if (this->mapHandle < 0) z_assert_failed("this->mapHandle != 0", __FILE__, __LINE__);
    // Unlock comes before unmapping because the lock byte lives inside the mapping.
    Unlock(this->mapHeader);
    this->CloseMapping();
  }
  this->isOpen = false;
  this->creating = false;
}

// On an unmap or close failure it returns early, and the later fields keep their values.
void zSharedMemory::CloseMapping() {
  if (this->mapHeader && munmap(this->mapHeader, this->mapLength) != 0) {
    z_printf("Failed to unmap view of file (Error: %d).\n", errno);
    return;
  }
  this->mapHeader = nullptr;
  this->mapBody = nullptr;
  this->mapLength = 0;
  if (this->mapHandle >= 0 && close(this->mapHandle) != 0) {
    z_printf("Failed to close map handle. (Error: %d)\n", errno);
    return;
  }
  this->mapHandle = -1;
  this->capacity = 0;
  this->size = 0;
}

// Inclusive byte range inside the capacity, allowed only while creating. For example, capacity 8
// allows 0..7.
bool zSharedMemory::Writable(int start, int end) const {
  return this->isOpen && this->creating && 0 <= start && start <= this->capacity - 1 && 0 <= end &&
         end <= this->capacity - 1 && end >= start;
}

// Inclusive range inside the size, allowed both for a block being created and for a mapped one.
bool zSharedMemory::Readable(int start, int end) const {
  return this->isOpen && 0 <= start && start <= this->size - 1 && 0 <= end && end <= this->size - 1 && end >= start;
}

void zSharedMemory::Write(const void* v, int start, int end) {
  z_assert(this->Writable(start, end));
  z_assert(v != 0);
  this->localBuffer.Set(v, start, end);
  // Size becomes the highest written byte plus one. For example, writing bytes 10..19 into a
  // 4-byte block makes the size 20.
  if (end >= this->size) this->size = end + 1;
}

// The bytes land in readBuffer, taken from localBuffer while creating and straight from the
// mapping otherwise. The caller must size the buffer first.
void zSharedMemory::Read(int start, int end) {
  z_assert(this->Readable(start, end));
  z_assert(this->ReadBufferCapacity() >= end - start + 1);
  int n = end - start + 1;
  if (this->creating) {
    this->localBuffer.Get(this->readBuffer, start, end);
  } else {
    std::memcpy(this->readBuffer, this->mapBody + start, static_cast<size_t>(n));
  }
}

// Old contents are thrown away, not copied. The nothrow allocation turns a failure into the assert
// instead of an exception.
void zSharedMemory::SetReadBufferCapacity(int n) {
  z_assert(n > 0);
  delete[] this->readBuffer;
  this->readBuffer = 0;
  this->readBufferCapacity = 0;
  z_assert(this->readBuffer == 0);
  this->readBuffer = new (std::nothrow) unsigned char[static_cast<size_t>(n)];
  z_assert(this->readBuffer != 0);
  this->readBufferCapacity = n;
}

const unsigned char* zSharedMemory::GetReadBuffer() const {
  z_assert(this->readBuffer != 0);
  return this->readBuffer;
}
