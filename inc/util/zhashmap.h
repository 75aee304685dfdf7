/*
  zHashMap: a map from strings to small integer indices.

  Every key gets the next free index (its position in the key list) the
  first time it is looked up; later lookups return the same index. The keys
  are found through a table of buckets holding 16-bit indices. A bucket that
  has grown past maxBucketLength (8) entries doubles the table on the next
  lookup that lands in it.

      zHashMap map;
      int a = map["apple"];          // 0, added
      int b = map["pear"];           // 1, added
      int c = map["apple"];          // 0 again
      if (map.Exists("plum")) ...    // false, nothing added

  Indices are 16 bits wide, so the map holds at most MaxKeys (65,536) keys:
  a further new key is refused with a log line and the index -1 instead of
  wrapping around to an index that already belongs to another key. The
  table stops doubling at MaxBuckets buckets, so keys that share one hash
  value cannot make it grow without end.
*/
#pragma once

#include "util/zarray.h"
#include "util/zfixedarray.h"
#include "util/zstring.h"

class zHashMap {
 public:
  // Most keys the map holds (indices 0..65535).
  static constexpr int MaxKeys = 65536;
  // Bucket count of a new map.
  static constexpr int InitialBuckets = 128;
  // The table never doubles beyond this bucket count.
  static constexpr int MaxBuckets = 65536;

  // An empty map with 128 buckets.
  zHashMap();
  // Frees the buckets and the keys.
  ~zHashMap();
  zHashMap(const zHashMap&) = delete;
  zHashMap& operator=(const zHashMap&) = delete;

  // The key's index, adding the key when absent; -1 (logged) when a new key would exceed MaxKeys.
  int operator[](const char* indexString);
  // True when the key is in the map.
  bool Exists(const char* indexString) const;
  // The key's bucket: the sum of (position + 1) x byte over its characters, modulo the bucket count.
  int Hash(const char* str) const;
  // Rebuilds the table with `size` buckets (logged).
  void Rehash(int size);

  // The number of keys.
  int Size() const { return this->keys.Size(); }
  // The current number of buckets.
  int GetNumBuckets() const { return this->hashTable->Size(); }
  // The key with that index (asserted in range).
  const char* GetKeyAt(int index) const;
  // The number of indices in one bucket (asserted in range).
  int GetBucketLength(int bucket) const;

 private:
  typedef zArray<unsigned short> Bucket;

  // The index of the key in that bucket, or -1.
  int FindInBucket(const Bucket& bucket, const char* key) const;

  int maxBucketLength;
  zFixedArray<Bucket>* hashTable;
  zArray<zString> keys;
};
