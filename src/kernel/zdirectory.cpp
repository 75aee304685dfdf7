// zDirectory: directory entries through opendir/readdir, sorted by name.
#include "kernel/zdirectory.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "kernel/zfileserver2.h"

// empty stays true until Open finds at least one entry.
zDirectory::zDirectory() : empty(true), searching(false), current(0) {}

zDirectory::~zDirectory() {
  if (this->IsOpen()) {
    z_printf("Warning: Directory destroyed before closing\n");
    this->Close();
  }
}

// The path goes through the file server's mangling. Only an existing directory opens. A failure
// leaves path empty, so IsOpen reports false.
bool zDirectory::Open(const char* dirName) {
  z_assert(!this->IsOpen());
  z_assert(dirName);
  z_assert(strlen(dirName) > 0);

  zFileServer2* fs = zFileServer2::Instance();
  z_assert2(fs, "zDirectory needs a file server");
  zString mangled = fs->ManglePath(dirName);
  struct stat st;
  if (!mangled.IsEmpty() && ::stat(mangled.Get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    this->path = mangled;
    // The listing is read right away, so IsEmpty answers without a further call.
    this->empty = !this->SetToFirstEntry();
    return true;
  }
  this->path = "";
  return false;
}

void zDirectory::Close() {
  z_assert(this->IsOpen());
  this->searching = false;
  this->entries.clear();
  this->current = 0;
  this->path = "";
}

bool zDirectory::IsOpen() const {
  return !this->path.IsEmpty();
}

bool zDirectory::IsEmpty() {
  z_assert(this->IsOpen());
  return this->empty;
}

// The whole listing is read at once: changes on disk show up only after SetToFirstEntry reads
// again. "." and ".." are left out. It returns false only if opendir fails.
bool zDirectory::ReadEntries() {
  this->entries.clear();
  DIR* dir = ::opendir(this->path.Get());
  if (!dir) return false;
  int dirFd = ::dirfd(dir);
  while (struct dirent* de = ::readdir(dir)) {
    if (std::strcmp(de->d_name, ".") == 0 || std::strcmp(de->d_name, "..") == 0) continue;
    Entry e;
    e.name = de->d_name;
    if (de->d_type == DT_DIR) {
      e.isDirectory = true;
    } else if (de->d_type == DT_REG) {
      e.isDirectory = false;
    } else {
      // Links and file systems without types: ask for the target's type.
      struct stat st;
      // Flags 0 follow links, so a link to a directory counts as a directory. A failed stat counts
      // as a file.
      e.isDirectory = (::fstatat(dirFd, de->d_name, &st, 0) == 0) && S_ISDIR(st.st_mode);
    }
    this->entries.push_back(std::move(e));
  }
  ::closedir(dir);
  // The order is byte-wise: "B" sorts before "a".
  std::sort(this->entries.begin(), this->entries.end(),
            [](const Entry& a, const Entry& b) { return std::strcmp(a.name.c_str(), b.name.c_str()) < 0; });
  return true;
}

bool zDirectory::SetToFirstEntry() {
  z_assert(this->IsOpen());
  this->searching = false;
  this->current = 0;
  if (!this->ReadEntries()) return false;
  // searching becomes true even for an empty listing, so the getters may be called. They then fall
  // back to defaults.
  this->searching = true;
  return !this->entries.empty();
}

bool zDirectory::SetToNextEntry() {
  z_assert(this->IsOpen());
  z_assert(this->searching);
  // With 3 entries and current at 2 this returns false and stays on the last entry.
  if (this->current + 1 >= this->entries.size()) return false;
  this->current++;
  return true;
}

const char* zDirectory::GetEntryName() {
  z_assert(this->IsOpen());
  z_assert(this->searching);
  // The name is the path plus '/' unless the path already ends in one: "/tmp" and "x" give
  // "/tmp/x". The pointer refers to entryName and changes with the next call.
  this->entryName = this->path;
  const char* p = this->path.Get();
  size_t len = std::strlen(p);
  if (len == 0 || p[len - 1] != '/') this->entryName.Append("/");
  if (this->current < this->entries.size()) this->entryName.Append(this->entries[this->current].name.c_str());
  return this->entryName.Get();
}

zDirectory::EntryType zDirectory::GetEntryType() {
  z_assert(this->IsOpen());
  z_assert(this->searching);
  // An empty listing reports FILE.
  if (this->current < this->entries.size() && this->entries[this->current].isDirectory) return DIRECTORY;
  return FILE;
}
