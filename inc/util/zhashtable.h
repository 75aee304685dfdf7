// zHashTable: a fixed number of zStrList buckets addressed by z_hash_string.
//
// The bucket count is fixed at construction and the table never rehashes;
// a new node goes to the head of its bucket, so among equal names the one
// added last is found first. Used by zHashList.
//
//   zHashTable table(64);
//   table.Add(&strNode);
//   zStrNode* n = table.Find("zroot");
#pragma once

#include "kernel/ztypes.h"
#include "util/zstrfuncs.h"
#include "util/zstrlist.h"

class zHashTable {
 public:
  // Table of size empty buckets.
  explicit zHashTable(int size);
  // Frees the buckets, which must be empty.
  ~zHashTable();
  zHashTable(const zHashTable&) = delete;
  zHashTable& operator=(const zHashTable&) = delete;

  // Links a named node at the head of its bucket.
  void Add(zStrNode* n);
  // The node of that name, null when absent.
  zStrNode* Find(const char* str) const;
  // Number of buckets.
  int GetSize() const;

 private:
  int size;
  zStrList* buckets;
};

inline zHashTable::zHashTable(int size) : size(size), buckets(nullptr) {
  z_assert(size > 0);
  this->buckets = new zStrList[size];
}

inline zHashTable::~zHashTable() {
  delete[] this->buckets;
}

inline void zHashTable::Add(zStrNode* n) {
  z_assert(n);
  const char* name = n->GetName();
  z_assert(name);
  int h = z_hash_string(name, this->size);
  this->buckets[h].AddHead(n);
}

inline zStrNode* zHashTable::Find(const char* str) const {
  z_assert(str);
  int h = z_hash_string(str, this->size);
  return this->buckets[h].Find(str);
}

inline int zHashTable::GetSize() const {
  return this->size;
}
