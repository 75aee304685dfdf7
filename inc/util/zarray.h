// zArray: the engine's growable array of values.
//
// Elements live in one contiguous block of `allocSize` constructed slots
// allocated with array new; `numElements` of them are in use. The array grows
// by `growSize` slots (or doubles when the DoubleGrowSize flag is set) and
// never shrinks. An array created with growSize 0 cannot grow: appending past
// its initial size is a fatal assertion.
//
// A slot that an erase or a move vacates is destroyed in place: its element is
// destructed and default-constructed again, so every allocated slot always
// holds a live, assignable element. Slots are value-initialised when
// allocated (plain values start at zero). Elements are copied by assignment;
// an element of the array itself may be passed to Append, Insert or Set.
//
//   zArray<int> a(0, 16);
//   a.Append(3);
//   a.At(10) = 7;          // indexing past the end extends the array
//   for (int v : a) ...
#pragma once

#include <cstring>
#include <new>
#include <type_traits>

#include "kernel/ztypes.h"

template <class TYPE>
class zArray {
 public:
  typedef TYPE* iterator;

  enum {
    DoubleGrowSize = (1 << 0),  // growth doubles the allocated size
  };

  // Empty array with growSize 16; nothing allocated.
  zArray();
  // initialSize slots allocated, none in use.
  zArray(int initialSize, int growSize);
  // initialSize slots allocated, all in use and set to initialValue.
  zArray(int initialSize, int growSize, const TYPE& initialValue);
  // Deep copy.
  zArray(const zArray<TYPE>& rhs);
  // Frees every slot.
  ~zArray();
  // Deep copy; assignment from itself does nothing.
  zArray<TYPE>& operator=(const zArray<TYPE>& rhs);

  // Frees everything, then sets up as the (initialSize, growSize) constructor.
  void Reallocate(int initialSize, int growSize);
  // Sets the flags word (DoubleGrowSize).
  void SetFlags(int f);
  // Returns the flags word.
  int GetFlags() const;
  // Returns the grow size.
  int GetGrowSize() const;

  // Appends a copy of elm at the end, growing when full; returns a pointer to it.
  TYPE* PushBack(const TYPE& elm);
  // Appends a copy of elm at the end, growing when full.
  void Append(const TYPE& elm);
  // Takes num more slots into use (growing first when needed); returns the first.
  TYPE* Reserve(int num);
  // Inserts a copy of elm before index (index == Size() appends).
  void Insert(int index, const TYPE& elm);
  // Sets the element at index, extending the array to index + 1 when needed.
  void Set(int index, const TYPE& elm);

  // Checked access to a used element.
  TYPE& operator[](int index) const;
  // Access that extends the array when index is past the end.
  TYPE& At(int index);
  // First used element.
  TYPE& Front() const;
  // Last used element.
  TYPE& Back() const;

  // Number of used elements.
  int Size() const;
  // Number of allocated slots.
  int AllocSize() const;
  // True when no element is in use.
  bool Empty() const;
  // Pointer to the first element.
  iterator Begin() const;
  // Pointer behind the last used element.
  iterator End() const;
  // Range-for support.
  iterator begin() const { return this->elements; }
  iterator end() const { return this->elements + this->numElements; }

  // Removes the element at index; later elements move one slot forward.
  void Erase(int index);
  // Removes the element the iterator points at; returns the iterator.
  iterator Erase(iterator iter);
  // Removes the element at index without keeping order or destroying anything.
  void EraseQuick(int index);
  // Same, by iterator; returns the iterator.
  iterator EraseQuick(iterator iter);
  // Moves the elements from fromIndex on so that they start at toIndex.
  void Move(int fromIndex, int toIndex);
  // Same as Move, as a raw block copy without growth or destruction.
  void MoveQuick(int fromIndex, int toIndex);

  // Destroys every used element in place; no element stays in use.
  void Clear();
  // Marks every element unused without destroying anything.
  void Reset();

  // Copies another array into this one, which must hold no block yet.
  void Copy(const zArray<TYPE>& src);

  // Pointer to the first element equal to elm, null when there is none.
  iterator Find(const TYPE& elm) const;
  // Index of the first element equal to elm, -1 when there is none.
  int FindIndex(const TYPE& elm) const;

 private:
  // Frees the slots and zeroes every field.
  void Delete();
  // Allocates newSize slots and moves the used elements over.
  void GrowTo(int newSize);
  // Grows by growSize or doubling.
  void Grow();
  // Extends the array so that index is in use.
  void CheckIndex(int index);
  // Destroys the element in place, leaving a default element in the slot.
  static void Destroy(TYPE* elm);
  // True when elm lives inside this array's block.
  bool Owns(const TYPE* elm) const;

  int growSize;
  int allocSize;
  int numElements;
  int flags;
  TYPE* elements;
};

template <class TYPE>
zArray<TYPE>::zArray() : growSize(16), allocSize(0), numElements(0), flags(0), elements(nullptr) {}

template <class TYPE>
zArray<TYPE>::zArray(int initialSize, int growSize)
    : growSize(growSize), allocSize(initialSize), numElements(0), flags(0), elements(nullptr) {
  z_assert(initialSize >= 0);
  if (initialSize > 0) this->elements = new TYPE[initialSize]();
}

template <class TYPE>
zArray<TYPE>::zArray(int initialSize, int growSize, const TYPE& initialValue)
    : growSize(growSize), allocSize(initialSize), numElements(initialSize), flags(0), elements(nullptr) {
  z_assert(initialSize >= 0);
  if (initialSize > 0) {
    this->elements = new TYPE[initialSize]();
    for (int i = 0; i < initialSize; i++) this->elements[i] = initialValue;
  }
}

template <class TYPE>
zArray<TYPE>::zArray(const zArray<TYPE>& rhs)
    : growSize(0), allocSize(0), numElements(0), flags(0), elements(nullptr) {
  this->Copy(rhs);
}

template <class TYPE>
zArray<TYPE>::~zArray() {
  this->Delete();
}

template <class TYPE>
zArray<TYPE>& zArray<TYPE>::operator=(const zArray<TYPE>& rhs) {
  if (this != &rhs) {
    this->Delete();
    this->Copy(rhs);
  }
  return *this;
}

template <class TYPE>
void zArray<TYPE>::Copy(const zArray<TYPE>& src) {
  z_assert(0 == this->elements);
  this->growSize = src.growSize;
  this->allocSize = src.allocSize;
  this->numElements = src.numElements;
  this->flags = src.flags;
  if (this->allocSize > 0) {
    this->elements = new TYPE[this->allocSize]();
    for (int i = 0; i < this->numElements; i++) this->elements[i] = src.elements[i];
  }
}

template <class TYPE>
void zArray<TYPE>::Delete() {
  this->growSize = 0;
  this->allocSize = 0;
  this->numElements = 0;
  this->flags = 0;
  if (this->elements) {
    delete[] this->elements;
    this->elements = nullptr;
  }
}

template <class TYPE>
void zArray<TYPE>::Reallocate(int initialSize, int growSize) {
  this->Delete();
  z_assert(initialSize >= 0);
  this->growSize = growSize;
  this->allocSize = initialSize;
  this->numElements = 0;
  this->flags = 0;
  if (initialSize > 0) this->elements = new TYPE[initialSize]();
}

template <class TYPE>
void zArray<TYPE>::SetFlags(int f) {
  this->flags = f;
}

template <class TYPE>
int zArray<TYPE>::GetFlags() const {
  return this->flags;
}

template <class TYPE>
int zArray<TYPE>::GetGrowSize() const {
  return this->growSize;
}

template <class TYPE>
void zArray<TYPE>::Destroy(TYPE* elm) {
  if constexpr (!std::is_trivially_destructible_v<TYPE>) {
    elm->~TYPE();
    new (elm) TYPE();
  }
}

template <class TYPE>
bool zArray<TYPE>::Owns(const TYPE* elm) const {
  return this->elements && (elm >= this->elements) && (elm < this->elements + this->allocSize);
}

template <class TYPE>
void zArray<TYPE>::GrowTo(int newSize) {
  TYPE* newArray = new TYPE[newSize]();
  if (this->elements) {
    for (int i = 0; i < this->numElements; i++) newArray[i] = this->elements[i];
    delete[] this->elements;
  }
  this->elements = newArray;
  this->allocSize = newSize;
}

template <class TYPE>
void zArray<TYPE>::Grow() {
  z_assert(this->growSize > 0);
  int newSize;
  if ((this->flags & DoubleGrowSize) && (this->allocSize > 0)) {
    newSize = this->allocSize << 1;
  } else {
    newSize = this->allocSize + this->growSize;
  }
  this->GrowTo(newSize);
}

template <class TYPE>
void zArray<TYPE>::CheckIndex(int index) {
  z_assert(index >= 0);
  if (index < this->numElements) return;
  if (index >= this->allocSize) {
    z_assert(this->growSize > 0);
    this->GrowTo(index + this->growSize);
  }
  this->numElements = index + 1;
}

template <class TYPE>
TYPE* zArray<TYPE>::PushBack(const TYPE& elm) {
  if (this->numElements == this->allocSize) {
    if (this->Owns(&elm)) {
      // elm lives in the block that growing frees: keep a copy first
      TYPE keep(elm);
      this->Grow();
      z_assert(this->elements);
      this->elements[this->numElements] = keep;
      return &this->elements[this->numElements++];
    }
    this->Grow();
  }
  z_assert(this->elements);
  this->elements[this->numElements] = elm;
  return &this->elements[this->numElements++];
}

template <class TYPE>
void zArray<TYPE>::Append(const TYPE& elm) {
  this->PushBack(elm);
}

template <class TYPE>
TYPE* zArray<TYPE>::Reserve(int num) {
  z_assert(num > 0);
  while ((this->numElements + num) >= this->allocSize) this->Grow();
  int first = this->numElements;
  this->numElements += num;
  return this->elements + first;
}

template <class TYPE>
void zArray<TYPE>::Move(int fromIndex, int toIndex) {
  z_assert(this->elements);
  z_assert(fromIndex < this->numElements);
  z_assert((fromIndex >= 0) && (toIndex >= 0));
  if (fromIndex == toIndex) return;

  int count = this->numElements - fromIndex;
  while ((toIndex + count) > this->allocSize) this->Grow();

  if (fromIndex > toIndex) {
    // backward: front to back, then destroy the vacated tail slots
    for (int i = 0; i < count; i++) this->elements[toIndex + i] = this->elements[fromIndex + i];
    for (int i = toIndex + count; i < this->numElements; i++) Destroy(&this->elements[i]);
  } else {
    // forward: back to front, then destroy the gap the caller fills next
    for (int i = count - 1; i >= 0; i--) this->elements[toIndex + i] = this->elements[fromIndex + i];
    for (int i = fromIndex; i < toIndex; i++) Destroy(&this->elements[i]);
  }
  this->numElements = toIndex + count;
}

template <class TYPE>
void zArray<TYPE>::MoveQuick(int fromIndex, int toIndex) {
  z_assert(this->elements);
  z_assert(fromIndex < this->numElements);
  z_assert((fromIndex >= 0) && (toIndex >= 0));
  if (fromIndex == toIndex) return;

  int count = this->numElements - fromIndex;
  z_assert((toIndex + count) <= this->allocSize);
  if constexpr (std::is_trivially_copyable_v<TYPE>) {
    memmove(this->elements + toIndex, this->elements + fromIndex, count * sizeof(TYPE));
  } else {
    // elements that own resources must not be duplicated bytewise
    if (fromIndex > toIndex) {
      for (int i = 0; i < count; i++) this->elements[toIndex + i] = this->elements[fromIndex + i];
    } else {
      for (int i = count - 1; i >= 0; i--) this->elements[toIndex + i] = this->elements[fromIndex + i];
    }
  }
  this->numElements = toIndex + count;
}

template <class TYPE>
void zArray<TYPE>::Insert(int index, const TYPE& elm) {
  z_assert((index >= 0) && (index <= this->numElements));
  if (index == this->numElements) {
    this->PushBack(elm);
    return;
  }
  if (this->Owns(&elm)) {
    // the move below shifts or reallocates what elm refers to
    TYPE keep(elm);
    this->Move(index, index + 1);
    this->elements[index] = keep;
  } else {
    this->Move(index, index + 1);
    this->elements[index] = elm;
  }
}

template <class TYPE>
void zArray<TYPE>::Set(int index, const TYPE& elm) {
  if (this->Owns(&elm)) {
    TYPE keep(elm);
    this->At(index) = keep;
  } else {
    this->At(index) = elm;
  }
}

template <class TYPE>
TYPE& zArray<TYPE>::operator[](int index) const {
  z_assert(this->elements && (index >= 0) && (index < this->numElements));
  return this->elements[index];
}

template <class TYPE>
TYPE& zArray<TYPE>::At(int index) {
  this->CheckIndex(index);
  return this->elements[index];
}

template <class TYPE>
TYPE& zArray<TYPE>::Front() const {
  z_assert(this->elements && (this->numElements > 0));
  return this->elements[0];
}

template <class TYPE>
TYPE& zArray<TYPE>::Back() const {
  z_assert(this->elements && (this->numElements > 0));
  return this->elements[this->numElements - 1];
}

template <class TYPE>
int zArray<TYPE>::Size() const {
  return this->numElements;
}

template <class TYPE>
int zArray<TYPE>::AllocSize() const {
  return this->allocSize;
}

template <class TYPE>
bool zArray<TYPE>::Empty() const {
  return (0 == this->numElements);
}

template <class TYPE>
typename zArray<TYPE>::iterator zArray<TYPE>::Begin() const {
  return this->elements;
}

template <class TYPE>
typename zArray<TYPE>::iterator zArray<TYPE>::End() const {
  return this->elements + this->numElements;
}

template <class TYPE>
void zArray<TYPE>::Erase(int index) {
  z_assert(this->elements && (index >= 0) && (index < this->numElements));
  if (index == (this->numElements - 1)) {
    Destroy(&this->elements[index]);
    this->numElements--;
  } else {
    this->Move(index + 1, index);
  }
}

template <class TYPE>
typename zArray<TYPE>::iterator zArray<TYPE>::Erase(iterator iter) {
  z_assert(this->elements && (iter >= this->elements) && (iter < (this->elements + this->numElements)));
  this->Erase(int(iter - this->elements));
  return iter;
}

template <class TYPE>
void zArray<TYPE>::EraseQuick(int index) {
  z_assert(this->elements && (index >= 0) && (index < this->numElements));
  if (index == (this->numElements - 1)) {
    this->numElements--;
  } else {
    this->MoveQuick(index + 1, index);
  }
}

template <class TYPE>
typename zArray<TYPE>::iterator zArray<TYPE>::EraseQuick(iterator iter) {
  z_assert(this->elements && (iter >= this->elements) && (iter < (this->elements + this->numElements)));
  this->EraseQuick(int(iter - this->elements));
  return iter;
}

template <class TYPE>
void zArray<TYPE>::Clear() {
  for (int i = 0; i < this->numElements; i++) Destroy(&this->elements[i]);
  this->numElements = 0;
}

template <class TYPE>
void zArray<TYPE>::Reset() {
  this->numElements = 0;
}

template <class TYPE>
typename zArray<TYPE>::iterator zArray<TYPE>::Find(const TYPE& elm) const {
  for (int i = 0; i < this->numElements; i++) {
    if (this->elements[i] == elm) return &this->elements[i];
  }
  return nullptr;
}

template <class TYPE>
int zArray<TYPE>::FindIndex(const TYPE& elm) const {
  for (int i = 0; i < this->numElements; i++) {
    if (this->elements[i] == elm) return i;
  }
  return -1;
}
