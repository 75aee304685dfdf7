/*
  zBucket: a fixed number of growable arrays, addressed by bucket index.
  The scene server sorts its shape groups into one bucket per render path
  shader:

      zBucket<unsigned short, 64> buckets(0, 1024);
      buckets[shaderIndex].Append(groupIndex);
      buckets.Clear();                    // every bucket emptied, memory kept

  A bucket index outside 0..NUMBUCKETS-1 (negative ones too) is a fatal
  assertion.
*/
#pragma once

#include "kernel/ztypes.h"
#include "util/zarray.h"

template <class TYPE, int NUMBUCKETS>
class zBucket {
 public:
  // Every bucket array created with the initial and grow sizes.
  zBucket(int initialSize, int growSize) {
    for (int i = 0; i < NUMBUCKETS; i++) this->buckets[i].Reallocate(initialSize, growSize);
  }
  // The array of a bucket (index asserted).
  zArray<TYPE>& operator[](int bucketIndex) {
    // Compared unsigned, so negative indices fail too.
    if (!((unsigned int)bucketIndex < (unsigned int)NUMBUCKETS)) {
      z_assert_failed("bucketIndex < NUMBUCKETS", __FILE__, __LINE__);
    }
    return this->buckets[bucketIndex];
  }
  // The number of buckets.
  int Size() const { return NUMBUCKETS; }
  // Empties every bucket, keeping the allocations.
  void Clear() {
    for (int i = 0; i < NUMBUCKETS; i++) this->buckets[i].Reset();
  }

 private:
  zArray<TYPE> buckets[NUMBUCKETS];
};
