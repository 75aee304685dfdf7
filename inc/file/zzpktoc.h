// zZpkToc: the table of contents of one mounted zpk archive.
//
// The table is filled while the archive is read (zZpkFileWrapper): each
// 'DIR_' record begins a directory (the first one is the root), 'FILE'
// records add files to the current directory and 'DEND' returns to the
// directory that was current before. The contents appear under the root
// path, the directory that holds the archive:
//   root path "/game", root "data"  ->  "/game/data/tex/x.dds" is member "tex/x.dds".
// The root path compares exactly; the rest of a path is lower-cased before it
// is compared with the (lower-case) names of the archive.
#pragma once

#include "file/zzpktocentry.h"
#include "util/zstring.h"

class zZpkFileWrapper;

class zZpkToc {
public:
  // Most directories open at once while reading (the root included).
  static const int STACKSIZE = 16;

  // An empty table of `wrapper`'s archive.
  explicit zZpkToc(zZpkFileWrapper* wrapper);
  // Deletes the whole entry tree.
  ~zZpkToc();

  // Sets the directory that holds the archive (mangled, no trailing separator).
  void SetRootPath(const char* path);
  // The root path.
  const char* GetRootPath() const { return this->rootPath.Get(); }
  // Begins a directory inside the current one (or the root); false when it cannot be placed.
  bool BeginDirEntry(const char* name);
  // Adds a file to the current directory; the current directory must exist.
  zZpkTocEntry* AddFileEntry(const char* name, int fileOffset, int fileLength);
  // Ends the current directory; the one before becomes current again.
  void EndDirEntry();
  // The current directory while reading, or null.
  zZpkTocEntry* GetCurrentDir() const { return this->curDir; }
  // The number of directories that BeginDirEntry pushed.
  int GetStackDepth() const { return this->curStackIndex; }
  // The root directory, or null.
  zZpkTocEntry* GetRootDir() const { return this->rootDir; }
  // The entry that a native path names, or null.
  zZpkTocEntry* FindEntry(const char* path) const;

  zZpkToc(const zZpkToc&) = delete;
  zZpkToc& operator=(const zZpkToc&) = delete;

private:
  zZpkFileWrapper* fileWrapper;
  zZpkTocEntry* rootDir;
  zString rootPath;
  zZpkTocEntry* curDir;
  int curStackIndex;
  zZpkTocEntry* stack[STACKSIZE];
};
