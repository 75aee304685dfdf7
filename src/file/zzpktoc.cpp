// zZpkToc: the table of contents of one mounted zpk archive.
#include "file/zzpktoc.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

}  // namespace

// stack[i] holds the directory that was current before the i-th open BeginDirEntry, and
// curStackIndex is the nesting depth.
zZpkToc::zZpkToc(zZpkFileWrapper* wrapper)
    : fileWrapper(wrapper), rootDir(nullptr), curDir(nullptr), curStackIndex(0), stack() {}

// Deleting the root frees the whole tree, since each entry deletes its children.
zZpkToc::~zZpkToc() {
  delete this->rootDir;
  this->rootDir = nullptr;
  this->curDir = nullptr;
}

// Only one trailing separator is removed. "/game/" becomes "/game", and "/" becomes "", so the
// full names of an archive in the file system root start "/data".
void zZpkToc::SetRootPath(const char* path) {
  z_assert(path);
  this->rootPath = path;
  // The root path is joined with '/' to the entry names: keep no separator at its end.
  int len = this->rootPath.Length();
  if (len > 0 && IsSeparator(this->rootPath[len - 1])) this->rootPath.TerminateAtIndex(len - 1);
}

// Pushes the current directory (null for the root) and descends into the new entry. It fails at
// STACKSIZE nesting levels, or when a second top-level directory is attempted.
bool zZpkToc::BeginDirEntry(const char* name) {
  z_assert(name);
  if (this->curStackIndex >= STACKSIZE) return false;
  zZpkTocEntry* entry;
  if (this->curDir) {
    entry = this->curDir->AddDirEntry(name);
  } else {
    if (this->rootDir) return false;  // one top-level directory only
    entry = new zZpkTocEntry(this->fileWrapper, this->rootPath.Get(), nullptr, name, zZpkTocEntry::DIR, 0, 0);
    this->rootDir = entry;
  }
  this->stack[this->curStackIndex++] = this->curDir;
  this->curDir = entry;
  return true;
}

zZpkTocEntry* zZpkToc::AddFileEntry(const char* name, int fileOffset, int fileLength) {
  z_assert(this->curDir);
  return this->curDir->AddFileEntry(name, fileOffset, fileLength);
}

// Returns to the directory saved by the matching BeginDirEntry. After the root's end, that is null
// again.
void zZpkToc::EndDirEntry() {
  z_assert(curDir);
  z_assert(this->curStackIndex > 0);
  this->curDir = this->stack[--this->curStackIndex];
}

// The path must start with the root path and a separator. The rest is lowercased and walked
// component by component, and the first component must equal the root entry's name. For example,
// root path "/game" and "/game/Data/Tex/a.dds" walk "data", "tex", "a.dds". "." is skipped, and
// ".." moves to the parent, failing at the root.
zZpkTocEntry* zZpkToc::FindEntry(const char* path) const {
  if (!path || !this->rootDir) return nullptr;
  size_t rootLen = static_cast<size_t>(this->rootPath.Length());
  size_t pathLen = std::strlen(path);
  // This requires at least the separator and one more character after the root path.
  if (pathLen < rootLen + 2) return nullptr;
  if (std::strncmp(path, this->rootPath.Get(), rootLen) != 0) return nullptr;
  // The root path must end at a separator: "/game/database/x" is not below "/game/data".
  if (!IsSeparator(path[rootLen])) return nullptr;

  std::string rel(path + rootLen + 1);
  for (char& c : rel) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  zZpkTocEntry* cur = nullptr;
  size_t pos = 0;
  while (pos < rel.size()) {
    size_t end = pos;
    while (end < rel.size() && !IsSeparator(rel[end])) end++;
    std::string comp = rel.substr(pos, end - pos);
    pos = end + 1;
    if (comp.empty()) continue;  // runs of separators count as one
    if (!cur) {
      const char* rootName = this->rootDir->GetName();
      if (!rootName || comp != rootName) return nullptr;
      cur = this->rootDir;
      continue;
    }
    // A further component below a FILE entry can't match anything.
    if (cur->GetType() != zZpkTocEntry::DIR) return nullptr;
    if (comp == ".") continue;
    if (comp == "..") {
      cur = cur->GetParent();
      if (!cur) return nullptr;
      continue;
    }
    cur = cur->FindChild(comp.c_str());
    if (!cur) return nullptr;
  }
  return cur;
}
