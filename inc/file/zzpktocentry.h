// zZpkTocEntry: one directory or file of a mounted zpk archive.
//
// The table of contents of an archive (zZpkToc) is a tree of these entries.
// The entry's name is its name inside the archive (stored in lower case);
// directories hold their children in table order in a hash list, files know
// where their bytes lie in the archive file. Entries are made only by the
// table while it reads an archive, and die with it.
//
//   zZpkTocEntry* e = toc.FindEntry("/game/data/tex/x.dds");
//   if (e && e->GetType() == zZpkTocEntry::FILE) read(e->GetFileOffset(), e->GetFileLength());
//   for (zZpkTocEntry* c = dir->GetFirstChild(); c; c = dir->GetNextChild(c)) ...
#pragma once

#include "util/zhashlist.h"
#include "util/zhashnode.h"

class zZpkFileWrapper;

class zZpkTocEntry : public zHashNode {
public:
  // Entry kinds.
  enum Type {
    DIR = 0,
    FILE = 1,
  };
  // Buckets of a directory's child table.
  static const int ChildBuckets = 32;
  // Smallest buffer GetFullName accepts.
  static const int FullNameBufferSize = 512;
  // Most entries GetFullName walks up: 16 nested directories and a file in the deepest.
  static const int MaxDepth = 17;

  // A new unlinked entry of the archive `wrapper`, below `parent` (null for the root).
  zZpkTocEntry(zZpkFileWrapper* wrapper, const char* rootPath, zZpkTocEntry* parent, const char* name, Type type,
               int fileOffset, int fileLength);
  // Deletes the children; the entry must already be unlinked from its parent.
  ~zZpkTocEntry();

  // Adds a directory child at the end of the children (this must be a directory).
  zZpkTocEntry* AddDirEntry(const char* name);
  // Adds a file child at the end of the children (this must be a directory).
  zZpkTocEntry* AddFileEntry(const char* name, int fileOffset, int fileLength);
  // The child of that name, or null.
  zZpkTocEntry* FindChild(const char* name) const;
  // The first child in table order, or null.
  zZpkTocEntry* GetFirstChild() const;
  // The child after `cur`, or null.
  zZpkTocEntry* GetNextChild(zZpkTocEntry* cur) const;
  // Writes root path, '/', and the names from the root down joined by '/'; needs 512 bytes.
  const char* GetFullName(char* buf, int bufSize) const;
  // Length in characters of GetFullName's text for this entry (without the terminator).
  int GetFullNameLength() const;

  // The archive the entry belongs to.
  zZpkFileWrapper* GetFileWrapper() const { return this->fileWrapper; }
  // The table's root path (the archive's directory).
  const char* GetRootPath() const { return this->rootPath; }
  // The parent directory, null for the root.
  zZpkTocEntry* GetParent() const { return this->parent; }
  // DIR or FILE.
  Type GetType() const { return this->type; }
  // Absolute offset of the file's data in the archive file.
  int GetFileOffset() const { return this->fileOffset; }
  // Length of the file's data.
  int GetFileLength() const { return this->fileLength; }

  zZpkTocEntry(const zZpkTocEntry&) = delete;
  zZpkTocEntry& operator=(const zZpkTocEntry&) = delete;

private:
  // Links a new child at the end of the children, creating the child table.
  zZpkTocEntry* AddChild(zZpkTocEntry* child);

  zZpkFileWrapper* fileWrapper;
  const char* rootPath;
  zZpkTocEntry* parent;
  Type type;
  int fileOffset;
  int fileLength;
  zHashList* children;
};
