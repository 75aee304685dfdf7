// zBuffer: a growable byte buffer.
//
// The buffer owns one block of `capacity` bytes (4096 for a new or cleared
// buffer) and counts the bytes in use: one more than the highest index ever
// written. Ranges are inclusive (start .. end); writing or reading outside
// the block is a programming error and stops the program.
//
//   zBuffer buf;
//   buf.Reserve(10000);                 // grows, never shrinks
//   buf.Set("abc", 0, 2);               // Count() is 3
//   char out[3]; buf.Get(out, 0, 2);
// The shared-memory block (file/zsharedmemory.h) assembles its data in one.
#pragma once

#include "kernel/ztypes.h"

class zBuffer {
public:
  // Capacity of a new or cleared buffer.
  static const int DefaultCapacity = 4096;

  // A 4096-byte block, nothing in use.
  zBuffer();
  // Copies the capacity and the bytes in use.
  zBuffer(const zBuffer& rhs);
  // Copies the capacity and the bytes in use.
  zBuffer& operator=(const zBuffer& rhs);
  // Frees the block.
  ~zBuffer();

  // A new 4096-byte block, nothing in use.
  void Clear();
  // Grows the block to n bytes (n > 0) when it is smaller, keeping the bytes in use.
  void Reserve(int n);
  // Copies end - start + 1 bytes to index start; the count follows the highest index written.
  void Set(const void* data, int start, int end);
  // Copies the bytes start .. end out.
  void Get(void* out, int start, int end) const;
  // True when 0 <= i <= capacity - 1.
  bool ValidIndex(int i) const;
  // True when both indices are valid and end >= start.
  bool ValidRange(int start, int end) const;

  // Size of the block.
  int Capacity() const;
  // Bytes in use.
  int Count() const;
  // The block.
  const unsigned char* Data() const;

private:
  // A new block of cap bytes.
  static unsigned char* Alloc(int cap);
  // Copies n bytes from b to a (nothing for n == 0).
  static void Copy(unsigned char* a, const unsigned char* b, int n);

  unsigned char* data;
  int capacity;
  int count;
};
