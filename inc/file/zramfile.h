// zRamFile: a file whose bytes live in a named block of shared memory.
//
// The RAM file server hands these out from NewFileObject. A RAM file is
// named by the part of its path after the last '/' (else '\', else ':'):
// "textures:a/b.dds" and "c:/b.dds" name the same block
// "/usr/share/memory/b.dds" (see zSharedMemory). Opening with a mode whose
// first 'w' or 'r' is a 'w' starts a new block; writing grows it; Close
// publishes it, so another RAM file (in this or another process) opened with
// 'r' reads it back. When the block cannot be used (nothing was published
// under the name, the name cannot name a block, or another RAM file has the
// block open), the disk file of the same path is opened instead.
//   zFile* f = zFileServer2::Instance()->NewFileObject();
//   f->Open("temp:log.txt", "w"); f->PutS("hello"); f->Close();   // published
//   f->Open("log.txt", "r"); f->GetS(buf, sizeof(buf)); f->Close();
//   f->Release();
// Writing to a RAM file opened for reading is a programming error.
#pragma once

#include "file/zsharedmemory.h"
#include "kernel/zfile.h"
#include "kernel/zref.h"
#include "util/zstring.h"

class zRamFile : public zFile {
public:
  // Where the blocks live in the hierarchy.
  static const char* const MemoryPath;

  // A closed file.
  zRamFile();
  // Closes the file when it is still open.
  ~zRamFile() override;

  // True when a block of that name exists or the disk file exists.
  bool Exists(const char* fileName) override;
  // Opens the block of that name for writing ('w') or reading ('r'), else the disk file.
  bool Open(const char* fileName, const char* accessMode) override;
  // Closes the file (a written block is published).
  void Close() override;
  // Writes bytes at the position, growing the block.
  int Write(const void* buffer, int numBytes) override;
  // Reads up to numBytes bytes from the position.
  int Read(void* buffer, int numBytes) override;
  // The position.
  int Tell() override;
  // Moves the position, clamped to 0 .. size.
  bool Seek(int offset, SeekType origin) override;
  // True when the position stands at or behind the size.
  bool Eof() override;
  // The size in bytes.
  int GetSize() override;
  // No time for a block (all zero).
  zFileTime GetLastWriteTime() override;

  // True while the file is open on the disk file instead of a block.
  bool IsDiskFile() const { return this->diskFile; }
  // The hierarchy path of the block a file name uses, or empty when the name cannot name a block.
  static zString BlockPath(const char* fileName);

private:
  // The open block (asserted).
  zSharedMemory* Memory();

  zRef<zSharedMemory> refSharedMemory;
  int filePos;
  bool diskFile;
};
