// zFileServer2: assigns, path mangling, and the factory of files and directories.
//
// The file server is the one place that turns a path as scripts and data name
// it into a native path. A path may begin with an assign, a name of two or
// more characters followed by ':' ("home:", "proj:", "textures:"), which
// stands for a directory; ManglePath replaces assigns by their values,
// repeatedly, turns '\' into '/' and drops one trailing separator. A name
// before ':' that holds '/' or '\' is no assign, so native paths with colons
// stay paths. Assigns are "zenv" objects under /sys/share/assigns holding
// their value as a string that always ends in '/'.
//
// The server is a singleton (script class "zfileserver2") that the kernel
// creates at /sys/servers/file2; reach it with zFileServer2::Instance().
//   zFileServer2* fs = zFileServer2::Instance();
//   fs->SetAssign("data", "home:data");              // "data:" -> "home:data/"
//   zString native = fs->ManglePath("data:x.tga");   // ".../data/x.tga"
//   zFile* f = fs->NewFileObject();                  // count 0: the caller owns it
//   if (f->Open("data:x.tga", "rb")) { ...; f->Close(); }
//   f->Release();
//   std::string text;                                // or the whole file at once, checked:
//   if (fs->ReadWholeFile("data:x.xml", text) != zFileServer2::ReadOk) ...
// Standard assigns made at start-up: "home" (the executable's folder, or two
// levels up when that folder is named "win32" or "win32d"), "bin" (the
// executable's folder), "user" (the documents folder) and "temp" (the
// temporary folder).
// Subclasses (archive and memory file servers) replace NewFileObject and
// NewDirectoryObject; every other operation goes through those two.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "kernel/zref.h"
#include "kernel/zroot.h"
#include "util/zarray.h"
#include "util/zstring.h"

class zFile;
class zDirectory;
class zFileNode;

class zFileServer2 : public zRoot {
public:
  // How many assigns ManglePath resolves inside each other before it gives up.
  static const int MaxAssignDepth = 32;

  // Takes over /sys/share/assigns when it exists, else creates it with the standard assigns.
  zFileServer2();
  // Drops the reference to the assigns (they stay in the hierarchy) and clears the singleton.
  ~zFileServer2() override;
  // The one file server, or null when none exists.
  static zFileServer2* Instance() { return Singleton; }

  // Creates or updates the assign `assignName` with `pathName` (stored ending in '/').
  bool SetAssign(const zString& assignName, const zString& pathName);
  // The assign's value, or null (after a message) when it is not defined.
  const char* GetAssign(const zString& assignName);
  // The native path: assigns resolved, '\' turned into '/', one trailing separator dropped.
  zString ManglePath(const zString& pathName);

  // Creates the directory and every missing directory above it; true when it exists afterwards.
  virtual bool MakePath(const zString& dirName);
  // Copies a file, overwriting (and first un-protecting) an existing destination.
  virtual bool CopyFile(const zString& from, const zString& to);
  // Deletes a file.
  virtual bool DeleteFile(const zString& filename);
  // Deletes an empty directory.
  virtual bool DeleteDirectory(const zString& dirName);
  // CRC-32 of a whole file into crc (0 when the file does not open); true when it opened.
  virtual bool Checksum(const zString& filename, unsigned int& crc);
  // Sets or clears the read-only protection of a file, keeping its other permissions.
  virtual void SetFileReadOnly(const zString& filename, bool readOnly);
  // True when the file exists and is write-protected.
  virtual bool IsFileReadOnly(const zString& filename);
  // Full paths of the files in a directory, sorted by name; empty when it does not open.
  virtual zArray<zString> ListFiles(const zString& dirName);
  // Full paths of the subdirectories of a directory, sorted by name; empty when it does not open.
  virtual zArray<zString> ListDirectories(const zString& dirName);
  // True when the path is an existing file.
  virtual bool FileExists(const zString& pathName);
  // True when the path is an existing directory.
  virtual bool DirectoryExists(const zString& pathName);
  // A new closed directory object on the heap; the caller deletes it.
  virtual zDirectory* NewDirectoryObject();
  // A new closed file object (count 0); the caller releases it.
  virtual zFile* NewFileObject();
  // Creates the script file object /sys/share/files/<name>; an existing one is a fatal error.
  virtual zFileNode* CreateFileNode(const zString& name);

  // What ReadWholeFile found.
  enum ReadResult { ReadOk, ReadNotOpened, ReadTooLarge, ReadShort };
  // Reads a whole file through NewFileObject (disk, archive or memory files alike) into `out`:
  // ReadOk with every byte of it; ReadNotOpened when it does not open; ReadTooLarge, reading
  // nothing, when it holds more than maxSize bytes; ReadShort when fewer bytes came than its size.
  // `out` is empty unless ReadOk.
  ReadResult ReadWholeFile(const zString& filename, std::string& out, int maxSize = 0x7fffffff);

  // Counts bytes that a disk file was asked to read.
  void AddBytesRead(int64_t n) { this->bytesRead += n; }
  // Counts bytes that a disk file was asked to write.
  void AddBytesWritten(int64_t n) { this->bytesWritten += n; }
  // Counts one seek of a disk file.
  void AddSeek() { this->numSeeks++; }
  // Bytes that disk files were asked to read so far.
  int64_t GetBytesRead() const { return this->bytesRead; }
  // Bytes that disk files were asked to write so far.
  int64_t GetBytesWritten() const { return this->bytesWritten; }
  // Seeks of disk files so far.
  int64_t GetNumSeeks() const { return this->numSeeks; }

  // The "home" folder for an executable path: its folder, or two levels above
  // when that folder is named "win32" or "win32d" (any case); ends in '/'.
  static zString HomeFromExecutable(const zString& exePath);

protected:
  // Creates /sys/share/assigns and the four standard assigns.
  void InitAssigns();
  // "home": see HomeFromExecutable.
  void InitHomeAssign();
  // "bin": the executable's folder.
  void InitBinAssign();
  // "user": the user's documents folder.
  void InitUserAssign();
  // "temp": the temporary folder.
  void InitTempAssign();

  zRef<zRoot> assignDir;
  std::atomic<int64_t> bytesRead;
  std::atomic<int64_t> bytesWritten;
  std::atomic<int64_t> numSeeks;

private:
  static zFileServer2* Singleton;
};
