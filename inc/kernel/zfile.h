// zFile: the engine's file object.
//
// A zFile opens a path (mangled by the file server, so assigns such as
// "home:" work), reads and writes bytes, seeks, and offers line-wise and typed
// reads and writes on top. Every file format of the engine goes through it;
// archive and memory files derive from it with the same interface.
//
// Files are never created directly: ask the file server for one,
//   zFile* file = zFileServer2::Instance()->NewFileObject();
//   if (file->Open("proj:data/x.txt", "rb")) { ...; file->Close(); }
//   file->Release();
// Mode letters: 'r' read access, 'w' write access (the file is created or
// emptied); every other letter ('b', 't', '+', 'a', ...) is ignored. A mode
// without 'r' and 'w' opens an existing file with no access: reads and
// writes deliver nothing.
// Binary values are read and written little-endian (the machine's order).
// A file opened for reading only reads ahead into a buffer of its own, so
// that line-wise reads (a short read, then a seek back behind the line end)
// and small typed reads cost no system call each.
#pragma once

#include <memory>

#include "kernel/zfiletime.h"
#include "kernel/zrefcounted.h"
#include "kernel/ztypes.h"

class zFile : public zRefCounted {
public:
  // Seek origins.
  enum SeekType {
    CURRENT = 0,  // from the current position
    START = 1,    // from the start of the file
    END = 2,      // from the end (the offset is added to the size)
  };

  // A closed file.
  zFile();
  // Closes the file when it is still open.
  ~zFile() override;

  // True when the (mangled) name is an existing file that can be opened for reading.
  virtual bool Exists(const char* fileName);
  // Opens the file with the access mode text; false leaves it closed.
  virtual bool Open(const char* fileName, const char* accessMode);
  // Closes the file.
  virtual void Close();
  // Writes numBytes bytes; returns the count written.
  virtual int Write(const void* buffer, int numBytes);
  // Reads up to numBytes bytes; returns the count read (0 at the end of the file).
  virtual int Read(void* buffer, int numBytes);
  // The current position.
  virtual int Tell();
  // Moves the position; false when the move is refused.
  virtual bool Seek(int offset, SeekType origin);
  // True when the position equals the file size.
  virtual bool Eof();
  // The size in bytes.
  virtual int GetSize();
  // The last-write time of the open file.
  virtual zFileTime GetLastWriteTime();
  // Appends the rest of another open file (from its position); returns the count appended.
  virtual int AppendFile(zFile* other);

  // True while the file is open.
  bool IsOpen() const { return this->isOpen; }
  // Writes the text without its NUL and without a line end; true when all of it was written.
  bool PutS(const char* buffer);
  // Reads one line (without its '\n') into buffer; see zfile.cpp for the exact rules.
  bool GetS(char* buffer, int numChars);

  // Reads a 32-bit signed integer (0 at the end of the file).
  int GetInt();
  // Reads a 16-bit signed integer (0 when fewer than 2 bytes are left).
  short GetShort();
  // Reads an 8-bit value (0 at the end of the file).
  unsigned char GetChar();
  // Reads a 32-bit float (0.0 when fewer than 4 bytes are left).
  float GetFloat();
  // Writes a 32-bit signed integer; true when all 4 bytes were written.
  bool PutInt(int value);
  // Writes a 16-bit integer; true when both bytes were written.
  bool PutShort(short value);
  // Writes an 8-bit value; true when it was written.
  bool PutChar(unsigned char value);
  // Writes a 32-bit float; true when all 4 bytes were written.
  bool PutFloat(float value);

  // Number of lines read by GetS and written by PutS since the last Open.
  int GetLineNumber() const { return this->lineNumber; }

protected:
  unsigned short lineNumber;
  bool isOpen;

private:
  // Bytes read ahead at a time.
  static constexpr int ReadAheadSize = 4096;
  // Drops what was read ahead and puts the descriptor at the file position.
  void DropReadAhead();
  // True for a file opened for reading only: its reads go through the read-ahead buffer.
  bool ReadsAhead() const { return this->ahead && !this->canWrite; }

  int handle;      // the open file descriptor, -1 while closed
  bool canRead;    // the mode asked for read access
  bool canWrite;   // the mode asked for write access
  // Read ahead (read-only files): bytes [aheadStart, aheadStart + aheadLen) of the file; the file
  // position is aheadStart + aheadPos, the descriptor's is aheadStart + aheadLen.
  std::unique_ptr<char[]> ahead;
  long long aheadStart = 0;
  int aheadLen = 0;
  int aheadPos = 0;
};
