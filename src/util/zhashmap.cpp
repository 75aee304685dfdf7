// zHashMap: strings to 16-bit indices through a table of short buckets.
#include "util/zhashmap.h"

#include <cstring>

#include "kernel/ztypes.h"

// keys holds each key once, at the position that is its index; buckets store these indices, not
// the strings.
zHashMap::zHashMap() : maxBucketLength(8), hashTable(nullptr), keys(128, 128) {
  this->keys.SetFlags(zArray<zString>::DoubleGrowSize);
  this->hashTable = new zFixedArray<Bucket>(InitialBuckets);
}

zHashMap::~zHashMap() {
  z_assert(this->hashTable);
  delete this->hashTable;
  this->hashTable = nullptr;
}

int zHashMap::Hash(const char* str) const {
  z_assert(str);
  // Unsigned arithmetic: a long key wraps instead of overflowing.
  unsigned int sum = 0;
  // Weighted byte sum: "ab" gives 1*97 + 2*98 = 293, and a 64-bucket table puts it in bucket 293 %
  // 64 = 37. The bucket depends on the current table size.
  for (unsigned int i = 0; str[i]; i++) sum += (i + 1) * (unsigned int)(unsigned char)str[i];
  return (int)(sum % (unsigned int)this->hashTable->Size());
}

int zHashMap::FindInBucket(const Bucket& bucket, const char* key) const {
  for (int i = 0; i < bucket.Size(); i++) {
    const int index = bucket[i];
    if (0 == strcmp(this->keys[index].Get(), key)) return index;
  }
  return -1;
}

// Returns the index of indexString, adding the key when it is new; indices count up from 0 in
// order of first insertion, and -1 means MaxKeys keys are already held.
int zHashMap::operator[](const char* indexString) {
  z_assert(indexString);
  int bucket = this->Hash(indexString);
  // A bucket longer than maxBucketLength (8 here) doubles the table unless MaxBuckets is reached;
  // the key must then be hashed again for the new size.
  if ((*this->hashTable)[bucket].Size() > this->maxBucketLength &&
      this->hashTable->Size() < MaxBuckets) {
    this->Rehash(this->hashTable->Size() * 2);
    bucket = this->Hash(indexString);
  }
  Bucket& entries = (*this->hashTable)[bucket];
  const int found = this->FindInBucket(entries, indexString);
  if (found >= 0) return found;

  const int index = this->keys.Size();
  if (index >= MaxKeys) {
    z_printf("zHashMap: map is full (%d keys), key '%s' refused\n", MaxKeys, indexString);
    return -1;
  }
  this->keys.Append(zString(indexString));
  entries.Append((unsigned short)index);
  return index;
}

// Looks up only: neither adds the key nor rehashes.
bool zHashMap::Exists(const char* indexString) const {
  z_assert(indexString);
  return this->FindInBucket((*this->hashTable)[this->Hash(indexString)], indexString) >= 0;
}

void zHashMap::Rehash(int size) {
  z_printf("zHashMap: rehashing to size %d\n", size);
  zFixedArray<Bucket>* oldTable = this->hashTable;
  z_assert(oldTable);
  z_assert(size > 0);
  this->hashTable = new zFixedArray<Bucket>(size);
  // Indices are unchanged; keys go back in index order, so each bucket lists its indices in
  // ascending order.
  for (int i = 0; i < this->keys.Size(); i++) {
    (*this->hashTable)[this->Hash(this->keys[i].Get())].Append((unsigned short)i);
  }
  delete oldTable;
}

const char* zHashMap::GetKeyAt(int index) const {
  z_assert((index >= 0) && (index < this->keys.Size()));
  return this->keys[index].Get();
}

int zHashMap::GetBucketLength(int bucket) const { return (*this->hashTable)[bucket].Size(); }
