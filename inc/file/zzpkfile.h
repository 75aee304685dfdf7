// zZpkFile: a file that is read from disk or, failing that, from a mounted archive.
//
// The archive file server hands these out from NewFileObject. Open tries the
// disk first; when there is no disk file of that path, the path is looked up
// in the mounted archives and the file becomes a read-only archive member:
//   zFile* f = zFileServer2::Instance()->NewFileObject();
//   if (f->Open("proj:data/tex/x.dds", "rb")) { f->Read(buf, n); f->Close(); }
//   f->Release();
// Members share their archive's file handles and seek before every read, so
// any number of members can be open at once. Writing to a member is a fatal
// error; opening a path for writing always makes a disk file. A member must
// be closed before its archive is unmounted.
#pragma once

#include "kernel/zfile.h"

class zZpkTocEntry;

class zZpkFile : public zFile {
public:
  // A closed file.
  zZpkFile();
  // Closes the file when it is still open.
  ~zZpkFile() override;

  // True when the disk file exists or an archive holds a file of that path.
  bool Exists(const char* fileName) override;
  // Opens the disk file, else the archive member of that path.
  bool Open(const char* fileName, const char* accessMode) override;
  // Closes the file.
  void Close() override;
  // Writes to a disk file; fatal for an archive member.
  int Write(const void* buffer, int numBytes) override;
  // Reads up to numBytes bytes (an archive member stops at its end).
  int Read(void* buffer, int numBytes) override;
  // The current position.
  int Tell() override;
  // Moves the position; a member clamps it to 0 .. its length.
  bool Seek(int offset, SeekType origin) override;
  // True at the end of the file.
  bool Eof() override;
  // The size in bytes.
  int GetSize() override;
  // The last-write time; all zero for an archive member.
  zFileTime GetLastWriteTime() override;

  // True while the file is an open archive member.
  bool IsZpkFile() const { return this->isZpkFile; }

private:
  // The archive entry of a native path, or null (needs the archive file server).
  static zZpkTocEntry* FindTocEntry(const char* mangledPath);

  zZpkTocEntry* tocEntry;
  bool isZpkFile;
  bool isAsciiAccess;
  int filePos;
};
