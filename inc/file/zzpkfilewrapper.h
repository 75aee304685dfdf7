// zZpkFileWrapper: one mounted zpk archive.
//
// The archive file server keeps one wrapper per mounted archive. Opening a
// wrapper opens the archive file (twice: a binary and a text handle, which
// behave alike because disk files never translate line ends) and reads its
// table of contents; members are then read by seeking these handles.
// Everything read from the archive is checked against the file: a header or
// table that breaks the format, or a member whose data would lie outside the
// file, refuses the archive.
//
// Archive layout (little-endian; a four-character code is stored with its
// first character in the most significant byte):
//   0: 'ZPK0'   4: header length (unused)   8: dataOffset
//   12: records {tag, length} followed by
//       'DIR_': int16 name length, name            begins a directory
//       'FILE': int32 offset, int32 length, int16 name length, name
//               (the offset counts from dataOffset + 8)
//       'DEND':                                     ends the directory
//       any other tag ends the table (at the end of the file the tag reads 0).
// Names are at most 511 bytes, directories nest at most 16 deep, and one
// top-level directory (the root) is expected; a root named "<noname>" takes
// the archive's file name without directory and extension, in lower case.
#pragma once

#include "file/zzpktoc.h"
#include "util/znode.h"
#include "util/zstring.h"

class zFile;
class zFileServer2;

class zZpkFileWrapper : public zNode {
public:
  // Magic code of an archive, and the record tags.
  static const int MAGIC = 0x5A504B30;    // 'ZPK0'
  static const int TAG_DIR = 0x4449525F;  // 'DIR_'
  static const int TAG_FILE = 0x46494C45; // 'FILE'
  static const int TAG_DEND = 0x44454E44; // 'DEND'
  // Longest name of an entry.
  static const int MaxNameLength = 511;

  // A closed wrapper.
  zZpkFileWrapper();
  // Closes an open wrapper; the table dies with it.
  ~zZpkFileWrapper();

  // Opens the archive `absFilename` whose contents appear under `rootPath`; false when refused.
  bool Open(zFileServer2* fs, const char* rootPath, const char* absFilename);
  // Closes both archive files.
  void Close();
  // True while open.
  bool IsOpen() const { return this->isOpen; }
  // The archive's mangled file name.
  const char* GetAbsFilename() const { return this->absFilename.Get(); }
  // The table of contents.
  zZpkToc& GetToc() { return this->toc; }
  // The table of contents.
  const zZpkToc& GetToc() const { return this->toc; }
  // Start of the member data (header dataOffset + 8).
  int GetDataOffset() const { return this->dataOffset; }
  // The archive opened with "rb".
  zFile* GetBinaryFile() const;
  // The archive opened with "r".
  zFile* GetAsciiFile() const;

  zZpkFileWrapper(const zZpkFileWrapper&) = delete;
  zZpkFileWrapper& operator=(const zZpkFileWrapper&) = delete;

private:
  // Reads header and records into the table; false (after a message) when the archive is broken.
  bool ReadToc();
  // Reads the records that follow the header; false for a broken table (the caller reports it).
  bool ReadRecords(int fileSize, int headerDataOffset);
  // Reads exactly n bytes from the binary file; false when fewer are there.
  bool ReadExact(void* buf, int n);
  // Reads a name of `len` bytes into buf (512 bytes); false for a broken name.
  bool ReadName(int len, char* buf);
  // Releases both files, closing the open ones.
  void ReleaseFiles();

  zString absFilename;
  zZpkToc toc;
  int dataOffset;
  zFile* binaryFile;
  zFile* asciiFile;
  bool isOpen;
};
