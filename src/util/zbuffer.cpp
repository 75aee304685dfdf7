// zBuffer: a growable byte buffer.
#include "util/zbuffer.h"

#include <cstring>
#include <new>

// The nothrow form returns null instead of throwing, and the assertion stops there, so callers
// always get a usable block of cap bytes.
unsigned char* zBuffer::Alloc(int cap) {
  z_assert(cap > 0);
  unsigned char* result = new (std::nothrow) unsigned char[static_cast<size_t>(cap)];
  z_assert(result != 0);
  return result;
}

// Copies n bytes from b to a; an n of zero or less copies nothing, but both pointers must still be
// non-null.
void zBuffer::Copy(unsigned char* a, const unsigned char* b, int n) {
  z_assert(a != 0);
  z_assert(b != 0);
  if (n > 0) std::memcpy(a, b, static_cast<size_t>(n));
}

zBuffer::zBuffer() : data(Alloc(DefaultCapacity)), capacity(DefaultCapacity), count(0) {}

// Takes the source's capacity but copies only its first count bytes.
zBuffer::zBuffer(const zBuffer& rhs) : data(Alloc(rhs.capacity)), capacity(rhs.capacity), count(rhs.count) {
  Copy(this->data, rhs.data, rhs.count);
}

zBuffer& zBuffer::operator=(const zBuffer& rhs) {
  if (this != &rhs) {
    // The new block is filled before the old one is freed, so the old data stays in place until
    // the copy is complete.
    unsigned char* block = Alloc(rhs.capacity);
    Copy(block, rhs.data, rhs.count);
    delete[] this->data;
    this->data = block;
    this->capacity = rhs.capacity;
    this->count = rhs.count;
  }
  return *this;
}

zBuffer::~zBuffer() {
  delete[] this->data;
}

void zBuffer::Clear() {
  // Gives up the current block and returns to DefaultCapacity, rather than only resetting count.
  unsigned char* block = Alloc(DefaultCapacity);
  delete[] this->data;
  this->data = block;
  this->capacity = DefaultCapacity;
  this->count = 0;
}

void zBuffer::Reserve(int newSize) {
  z_assert(newSize > 0);
  // Only grows: with capacity 64, Reserve(32) returns at once, while Reserve(100) moves the count
  // used bytes into a 100-byte block.
  if (this->capacity >= newSize) return;
  unsigned char* block = Alloc(newSize);
  Copy(block, this->data, this->count);
  delete[] this->data;
  this->data = block;
  this->capacity = newSize;
}

// The inclusive range is checked against capacity, not count, and count grows to end + 1 when the
// write reaches past it; e.g. count 4 and Set(p, 2, 9) copy 8 bytes and make count 10.
void zBuffer::Set(const void* data, int start, int end) {
  z_assert(data != 0);
  z_assert(this->ValidRange(start, end));
  Copy(this->data + start, static_cast<const unsigned char*>(data), end - start + 1);
  if (end >= this->count) this->count = end + 1;
}

void zBuffer::Get(void* out, int start, int end) const {
  z_assert(out != 0);
  z_assert(this->ValidRange(start, end));
  Copy(static_cast<unsigned char*>(out), this->data + start, end - start + 1);
}

bool zBuffer::ValidIndex(int i) const {
  // With capacity 16, index 15 passes and 16 fails.
  return 0 <= i && i <= this->capacity - 1;
}

bool zBuffer::ValidRange(int start, int end) const {
  return this->ValidIndex(start) && this->ValidIndex(end) && end >= start;
}

int zBuffer::Capacity() const {
  z_assert(capacity > 0);
  return this->capacity;
}

int zBuffer::Count() const {
  z_assert(0 <= count && count <= capacity);
  return this->count;
}

const unsigned char* zBuffer::Data() const {
  z_assert(data != 0);
  return this->data;
}
