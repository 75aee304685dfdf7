// zRingBuffer: a fixed-capacity ring of elements.
//
// A ring initialised for n elements has n + 1 slots: it is empty when head
// equals tail and full when the slot after head is tail. Add hands out the
// head slot for the caller to fill; DeleteTail drops the oldest element.
// Walk from the oldest to the newest with GetTail / GetSucc, or back with
// GetHead / GetPred.
//
//   zRingBuffer<zParticle*> ring;
//   ring.Initialize(64);
//   if (!ring.IsFull()) *ring.Add() = particle;
//   for (zParticle** p = ring.GetTail(); p; p = ring.GetSucc(p)) ...
#pragma once

#include "kernel/ztypes.h"

template <class TYPE>
class zRingBuffer {
 public:
  // Uninitialised ring (no slots).
  zRingBuffer();
  // Ring initialised for capacity elements.
  explicit zRingBuffer(int capacity);
  // Frees the slots.
  ~zRingBuffer();
  zRingBuffer(const zRingBuffer&) = delete;
  zRingBuffer& operator=(const zRingBuffer&) = delete;

  // Allocates capacity + 1 slots; the ring must not be initialised yet.
  void Initialize(int capacity);
  // True once initialised.
  bool IsValid() const;
  // True when the ring holds no element.
  bool IsEmpty() const;
  // True when the ring holds capacity elements.
  bool IsFull() const;
  // Hands out the head slot for a new element and advances head.
  TYPE* Add();
  // Drops the oldest element.
  void DeleteTail();
  // The oldest element, null when empty.
  TYPE* GetTail() const;
  // The newest element, null when empty.
  TYPE* GetHead() const;
  // The element after e, null when e is the newest.
  TYPE* GetSucc(TYPE* e) const;
  // The element before e, null when e is the oldest.
  TYPE* GetPred(TYPE* e) const;

 private:
  // The slot after e, wrapping from end to start.
  TYPE* Next(TYPE* e) const { return (e == this->end) ? this->start : e + 1; }
  // The slot before e, wrapping from start to end.
  TYPE* Prev(TYPE* e) const { return (e == this->start) ? this->end : e - 1; }
  // True when e is one of the ring's slots.
  bool IsSlot(const TYPE* e) const { return this->start && (e >= this->start) && (e <= this->end); }

  TYPE* start;
  TYPE* end;
  TYPE* tail;
  TYPE* head;
};

template <class TYPE>
zRingBuffer<TYPE>::zRingBuffer() : start(nullptr), end(nullptr), tail(nullptr), head(nullptr) {}

template <class TYPE>
zRingBuffer<TYPE>::zRingBuffer(int capacity) : start(nullptr), end(nullptr), tail(nullptr), head(nullptr) {
  this->Initialize(capacity);
}

template <class TYPE>
zRingBuffer<TYPE>::~zRingBuffer() {
  delete[] this->start;
  this->start = this->end = this->tail = this->head = nullptr;
}

template <class TYPE>
void zRingBuffer<TYPE>::Initialize(int capacity) {
  z_assert(!this->start);
  z_assert(capacity > 0);
  this->start = new TYPE[capacity + 1]();
  this->end = this->start + capacity;
  this->tail = this->head = this->start;
}

template <class TYPE>
bool zRingBuffer<TYPE>::IsValid() const {
  return (nullptr != this->start);
}

template <class TYPE>
bool zRingBuffer<TYPE>::IsEmpty() const {
  return (this->head == this->tail);
}

template <class TYPE>
bool zRingBuffer<TYPE>::IsFull() const {
  return this->start && (this->Next(this->head) == this->tail);
}

template <class TYPE>
TYPE* zRingBuffer<TYPE>::Add() {
  z_assert(this->start);
  z_assert(!this->IsFull());
  TYPE* slot = this->head;
  this->head = this->Next(this->head);
  return slot;
}

template <class TYPE>
void zRingBuffer<TYPE>::DeleteTail() {
  z_assert(this->start);
  z_assert(!this->IsEmpty());
  this->tail = this->Next(this->tail);
}

template <class TYPE>
TYPE* zRingBuffer<TYPE>::GetTail() const {
  return this->IsEmpty() ? nullptr : this->tail;
}

template <class TYPE>
TYPE* zRingBuffer<TYPE>::GetHead() const {
  return this->IsEmpty() ? nullptr : this->Prev(this->head);
}

template <class TYPE>
TYPE* zRingBuffer<TYPE>::GetSucc(TYPE* e) const {
  z_assert(e);
  z_assert(this->IsSlot(e));
  TYPE* n = this->Next(e);
  return (n == this->head) ? nullptr : n;
}

template <class TYPE>
TYPE* zRingBuffer<TYPE>::GetPred(TYPE* e) const {
  z_assert(e);
  z_assert(this->IsSlot(e));
  if (e == this->tail) return nullptr;
  return this->Prev(e);
}
