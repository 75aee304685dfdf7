// zZpkTocEntry: one directory or file of a mounted zpk archive.
#include "file/zzpktocentry.h"

#include <cstring>

namespace {
// The name of an entry; "" when it has none.
const char* NameOf(const zZpkTocEntry* e) {
  const char* name = e->GetName();
  return name ? name : "";
}
}  // namespace

// The name goes to zHashNode, which is what FindChild's hash lookup uses. The child list is only
// created on the first AddChild.
zZpkTocEntry::zZpkTocEntry(zZpkFileWrapper* wrapper, const char* rootPath, zZpkTocEntry* parent, const char* name,
                           Type type, int fileOffset, int fileLength)
    : zHashNode(name),
      fileWrapper(wrapper),
      rootPath(rootPath),
      parent(parent),
      type(type),
      fileOffset(fileOffset),
      fileLength(fileLength),
      children(nullptr) {}

// Each removed child's destructor frees its own children in turn, so the whole subtree goes.
zZpkTocEntry::~zZpkTocEntry() {
  if (this->children) {
    while (zHashNode* n = this->children->RemHead()) delete static_cast<zZpkTocEntry*>(n);
    delete this->children;
    this->children = nullptr;
  }
}

// Names aren't checked for duplicates, so a second child with the same name is appended as well.
zZpkTocEntry* zZpkTocEntry::AddChild(zZpkTocEntry* child) {
  if (!this->children) this->children = new zHashList(ChildBuckets);
  this->children->AddTail(child);
  return child;
}

// Children take the parent's wrapper and root path, so every entry of one archive shares them.
zZpkTocEntry* zZpkTocEntry::AddDirEntry(const char* name) {
  z_assert(DIR == this->type);
  return this->AddChild(new zZpkTocEntry(this->fileWrapper, this->rootPath, this, name, DIR, 0, 0));
}

zZpkTocEntry* zZpkTocEntry::AddFileEntry(const char* name, int fileOffset, int fileLength) {
  z_assert(DIR == this->type);
  return this->AddChild(new zZpkTocEntry(this->fileWrapper, this->rootPath, this, name, FILE, fileOffset, fileLength));
}

zZpkTocEntry* zZpkTocEntry::FindChild(const char* name) const {
  if (!this->children || !name) return nullptr;
  return static_cast<zZpkTocEntry*>(this->children->Find(name));
}

zZpkTocEntry* zZpkTocEntry::GetFirstChild() const {
  if (!this->children) return nullptr;
  return static_cast<zZpkTocEntry*>(this->children->GetHead());
}

// Steps through the parent's child list and returns null after the last child.
zZpkTocEntry* zZpkTocEntry::GetNextChild(zZpkTocEntry* cur) const {
  z_assert(cur);
  return static_cast<zZpkTocEntry*>(cur->GetSucc());
}

// Counts the root path, plus one separator and the name for each entry up to the root. For
// example, "/game" with "data" and "a.dds" gives 5 + 5 + 6 = 16, the length of "/game/data/a.dds".
int zZpkTocEntry::GetFullNameLength() const {
  int len = static_cast<int>(std::strlen(this->rootPath));
  for (const zZpkTocEntry* e = this; e; e = e->parent) {
    len += 1 + static_cast<int>(std::strlen(NameOf(e)));
  }
  return len;
}

// Collects the chain from this entry up to MaxDepth ancestors, then writes the root path followed
// by the names from the top down, joined by '/'. bufSize must be at least FullNameBufferSize.
const char* zZpkTocEntry::GetFullName(char* buf, int bufSize) const {
  z_assert(buf && bufSize >= FullNameBufferSize);

  const zZpkTocEntry* chain[MaxDepth];
  int numEntries = 0;
  for (const zZpkTocEntry* e = this; e && numEntries < MaxDepth; e = e->parent) chain[numEntries++] = e;

  int curBufIndex = 0;
  int curNameLen = static_cast<int>(std::strlen(this->rootPath));
  // Each assert keeps one byte free for the terminator written at the end.
  z_assert((curBufIndex + curNameLen + 1) < bufSize);
  std::memcpy(buf + curBufIndex, this->rootPath, static_cast<size_t>(curNameLen));
  curBufIndex += curNameLen;
  buf[curBufIndex++] = '/';
  for (int i = numEntries - 1; i >= 0; i--) {
    const char* name = NameOf(chain[i]);
    curNameLen = static_cast<int>(std::strlen(name));
    z_assert((curBufIndex + curNameLen + 1) < bufSize);
    std::memcpy(buf + curBufIndex, name, static_cast<size_t>(curNameLen));
    curBufIndex += curNameLen;
    if (i > 0) buf[curBufIndex++] = '/';
  }
  buf[curBufIndex] = 0;
  return buf;
}
