// Message buffer of the kernel's messaging: NUL-terminated texts back to back.
#include "kernel/zipcbuffer.h"

#include <cstdlib>
#include <cstring>

#include "kernel/ztypes.h"

// The buffer is zero-filled and the capacity must be positive.
zIpcBuffer::zIpcBuffer(int capacity) : bufferSize(capacity), size(0), buffer(nullptr), curStringPointer(nullptr) {
  z_assert(capacity > 0);
  this->buffer = (char*)calloc((size_t)capacity, 1);
  z_assert(this->buffer);
}

// Sized to the text plus its NUL, so SetString stores it whole.
zIpcBuffer::zIpcBuffer(const char* text) : bufferSize(0), size(0), buffer(nullptr), curStringPointer(nullptr) {
  z_assert(text);
  this->bufferSize = (int)strlen(text) + 1;
  this->buffer = (char*)calloc((size_t)this->bufferSize, 1);
  z_assert(this->buffer);
  this->SetString(text);
}

zIpcBuffer::zIpcBuffer(const void* bytes, int n) : bufferSize(n), size(0), buffer(nullptr), curStringPointer(nullptr) {
  z_assert(n > 0);
  this->buffer = (char*)calloc((size_t)n, 1);
  z_assert(this->buffer);
  this->Set(bytes, n);
}

zIpcBuffer::~zIpcBuffer() {
  z_assert(this->buffer);
  free(this->buffer);
  this->buffer = nullptr;
}

// Stores at most bufferSize - 1 characters plus a NUL, and size counts the NUL: with capacity 4,
// "hello" becomes "hel" with size 4.
void zIpcBuffer::SetString(const char* str) {
  z_assert(str);
  size_t len = strlen(str);
  if (len > (size_t)(this->bufferSize - 1)) len = (size_t)(this->bufferSize - 1);
  memcpy(this->buffer, str, len);
  this->buffer[len] = 0;
  this->size = (int)len + 1;
  this->curStringPointer = nullptr;
}

// Clamps n into 0..bufferSize, and memmove lets buf lie inside this buffer.
void zIpcBuffer::Set(const void* buf, int n) {
  z_assert(buf);
  if (n < 0) n = 0;
  if (n > this->bufferSize) n = this->bufferSize;
  memmove(this->buffer, buf, (size_t)n);
  this->size = n;
  this->curStringPointer = nullptr;
}

void zIpcBuffer::SetSize(int s) {
  z_assert((s >= 0) && (s < this->bufferSize));
  this->size = s;
  this->curStringPointer = nullptr;
}

int zIpcBuffer::GetSize() const { return this->size; }

int zIpcBuffer::GetBufferSize() const { return this->bufferSize; }

char* zIpcBuffer::GetPtr() const { return this->buffer; }

// The used bytes form a valid string list only when the last of them is NUL; GetNextString's
// strlen relies on this to stay inside them.
bool zIpcBuffer::IsValidString() const { return (this->size > 0) && (0 == this->buffer[this->size - 1]); }

const char* zIpcBuffer::GetFirstString() {
  z_assert(this->buffer);
  if (this->IsValidString()) {
    this->curStringPointer = this->buffer;
  } else {
    this->curStringPointer = nullptr;
  }
  return this->curStringPointer;
}

// Steps past the current string and its NUL: with "a\0bc\0" (size 5) it yields "bc", then null. It
// must follow GetFirstString, because every setter clears the cursor.
const char* zIpcBuffer::GetNextString() {
  z_assert(this->curStringPointer);
  z_assert(this->buffer);
  // The bytes in use end with a NUL (GetFirstString checked), so strlen stays inside.
  char* next = this->curStringPointer + strlen(this->curStringPointer) + 1;
  if (next >= (this->buffer + this->size)) {
    this->curStringPointer = nullptr;
    return nullptr;
  }
  this->curStringPointer = next;
  return next;
}
