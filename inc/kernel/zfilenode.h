// zFileNode: a file that scripts can write to (script class "zfilenode").
//
// A file node is a hierarchy object under /sys/share/files made by the file
// server's CreateFileNode (script: "/sys/servers/file2.createfilenode log").
// Scripts open it, write text with puts and close it:
//   set f [/sys/servers/file2.createfilenode out]
//   $f.open "user:out.txt" "w"; $f.puts "hello"; $f.close
// The node owns its file object while open; releasing the node closes it.
#pragma once

#include "kernel/zroot.h"

class zFile;

class zFileNode : public zRoot {
public:
  // No file open.
  zFileNode();
  // Closes an open file.
  ~zFileNode() override;

  // Opens a file through the file server; false (and no file kept) when it does not open.
  bool Open(const char* filename, const char* accessMode);
  // Closes and releases the file.
  void Close();
  // True while a file is open.
  bool IsOpen() const { return this->file != nullptr; }
  // Writes the text without a line end; true when all of it was written.
  bool PutS(const char* buffer);

private:
  zFile* file;
};
