// zSharedMemory: a named block of shared memory that RAM files live in.
//
// A block is a hierarchy object (script class "zsharedmemory", superclass
// "zroot") under /usr/share/memory whose name is the name of the shared
// block. Writing happens locally: Create starts an empty block in a local
// buffer, Write fills it, and Close publishes it as named shared memory that
// any process can Open by the same name until this object drops it (at the
// next Create or when the object dies). An opened block reads the shared
// bytes directly.
//
//   zSharedMemory* m = ...;              // "/usr/share/memory/x.txt"
//   m->Create(); m->Write("abc", 0, 2); m->Close();     // published as "x.txt"
//   m->Open(); m->Read(0, 2); use(m->GetReadBuffer()); m->Close();
//
// Shared layout: byte 0 lock (0 free, 1 taken), bytes 1..4 capacity and
// 5..8 size (int32, little-endian), then `size` body bytes. The lock is taken
// with an atomic exchange and waited for at most LockTimeout; an opener holds
// it from Open to Close, the publisher while it writes the block out.
//
// On this platform a block is POSIX shared memory (shm_open, mode 0600) named
// "/zolvan2-" followed by the block's name; names that are empty, "." or ".."
// or too long for the system are refused. A publication is a fresh shared
// object: an older one of the same name (from this or another process) is
// unlinked first, so readers that have it open keep their bytes, and the
// publisher unlinks its object again when it drops it (unless a newer
// publication has taken the name meanwhile). Capacity and size read from a
// shared header are clamped to the bytes that are really mapped.
#pragma once

#include <string>
#include <sys/types.h>

#include "kernel/zroot.h"
#include "util/zbuffer.h"

class zSharedMemory : public zRoot {
public:
  // Size of the shared header: lock, capacity, size.
  static const int HeaderSize = 9;
  // Bytes of the read buffer of a new block.
  static const int DefaultReadBufferCapacity = 1024;

  // A closed block with a 1024-byte read buffer.
  zSharedMemory();
  // Closes an open block (publishing a created one), drops what it holds and frees the read buffer.
  ~zSharedMemory() override;

  // Starts writing a new block locally (capacity 4096, size 0), dropping what was held before.
  void Create();
  // Grows the capacity of a block being created to n bytes.
  void SetCapacity(int n);
  // Opens the published block of this name for reading; false (after a message) when there is none.
  bool Open();
  // Publishes a created block (when it holds bytes), or ends reading an opened one.
  void Close();
  // True while the block is open (created or opened).
  bool IsOpen() const { return this->isOpen; }
  // True while the block is being created.
  bool IsCreating() const { return this->creating; }
  // True while this object holds a publication of its block.
  bool IsPublished() const { return this->pubHeader != nullptr; }
  // The capacity: the local buffer's while creating, the (clamped) shared one while opened.
  int Capacity() const { return this->capacity; }
  // The body bytes in use.
  int GetSize() const { return this->size; }
  // True when the block is being created and start .. end lies inside the capacity.
  bool Writable(int start, int end) const;
  // True when the block is open and start .. end lies inside the size.
  bool Readable(int start, int end) const;
  // Writes bytes start .. end of a block being created.
  void Write(const void* v, int start, int end);
  // Copies bytes start .. end into the read buffer.
  void Read(int start, int end);
  // Replaces the read buffer by one of n bytes.
  void SetReadBufferCapacity(int n);
  // Size of the read buffer.
  int ReadBufferCapacity() const { return this->readBufferCapacity; }
  // The read buffer.
  const unsigned char* GetReadBuffer() const;

  // True when `name` can name a block: not empty, not "." or "..", no '/', short enough.
  static bool IsValidName(const char* name);
  // The system name of the shared memory of a block name.
  static std::string MappingName(const char* name);
  // Milliseconds a lock is waited for (5000 unless changed).
  static int GetLockTimeout();
  // Sets the milliseconds a lock is waited for.
  static void SetLockTimeout(int milliseconds);

private:
  // Drops the view of an opened block.
  void CloseMapping();
  // Drops the publication this object holds, unlinking its name when it is still ours.
  void DropPublication();
  // Writes the local buffer out as a new shared object; false (after a message) when that fails.
  bool Publish();
  // Takes the lock byte of a header; false when it stays taken beyond the timeout.
  static bool Lock(unsigned char* header);
  // Releases the lock byte of a header.
  static void Unlock(unsigned char* header);

  zBuffer localBuffer;
  unsigned char* readBuffer;
  int readBufferCapacity;
  int capacity;
  int size;
  // The view of an opened block.
  int mapHandle;
  unsigned char* mapHeader;
  unsigned char* mapBody;
  size_t mapLength;
  // The block this object published.
  int pubHandle;
  unsigned char* pubHeader;
  size_t pubLength;
  dev_t pubDevice;
  ino_t pubInode;
  bool isOpen;
  bool creating;

  static int lockTimeout;
};
