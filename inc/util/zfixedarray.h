// zFixedArray: an array whose size is set once (or reset, discarding the
// contents) and whose every access is bounds-checked by assertion.
//
//   zFixedArray<float> weights(8);
//   weights.Clear(0.0f);
//   weights[3] = 1.0f;
#pragma once

#include "kernel/ztypes.h"

template <class TYPE>
class zFixedArray {
 public:
  // Empty array.
  zFixedArray();
  // Array of size default elements (empty when size <= 0).
  explicit zFixedArray(int size);
  // Deep copy.
  zFixedArray(const zFixedArray<TYPE>& rhs);
  // Deep copy; assignment from itself does nothing.
  zFixedArray<TYPE>& operator=(const zFixedArray<TYPE>& rhs);
  // Frees the slots.
  ~zFixedArray();

  // Checked access.
  TYPE& operator[](int index) const;
  // Replaces the slots by n new default ones (contents are not kept); nothing when n == Size().
  void SetSize(int n);
  // Number of slots.
  int Size() const;
  // Assigns value to every slot.
  void Clear(const TYPE& value);

 private:
  // Frees the slots.
  void Delete();
  // Copies another array into this empty one.
  void Copy(const zFixedArray<TYPE>& src);

  int size;
  TYPE* elements;
};

template <class TYPE>
zFixedArray<TYPE>::zFixedArray() : size(0), elements(nullptr) {}

template <class TYPE>
zFixedArray<TYPE>::zFixedArray(int size) : size(0), elements(nullptr) {
  this->SetSize(size);
}

template <class TYPE>
zFixedArray<TYPE>::zFixedArray(const zFixedArray<TYPE>& rhs) : size(0), elements(nullptr) {
  this->Copy(rhs);
}

template <class TYPE>
zFixedArray<TYPE>& zFixedArray<TYPE>::operator=(const zFixedArray<TYPE>& rhs) {
  if (this != &rhs) {
    this->Delete();
    this->Copy(rhs);
  }
  return *this;
}

template <class TYPE>
zFixedArray<TYPE>::~zFixedArray() {
  this->Delete();
}

template <class TYPE>
void zFixedArray<TYPE>::Delete() {
  delete[] this->elements;
  this->elements = nullptr;
  this->size = 0;
}

template <class TYPE>
void zFixedArray<TYPE>::Copy(const zFixedArray<TYPE>& src) {
  if (src.size > 0) {
    this->elements = new TYPE[src.size]();
    this->size = src.size;
    for (int i = 0; i < src.size; i++) this->elements[i] = src.elements[i];
  }
}

template <class TYPE>
TYPE& zFixedArray<TYPE>::operator[](int index) const {
  z_assert(this->elements && (index >= 0) && (index < this->size));
  return this->elements[index];
}

template <class TYPE>
void zFixedArray<TYPE>::SetSize(int n) {
  if (n == this->size) return;
  this->Delete();
  if (n > 0) {
    this->elements = new TYPE[n]();
    this->size = n;
  }
}

template <class TYPE>
int zFixedArray<TYPE>::Size() const {
  return this->size;
}

template <class TYPE>
void zFixedArray<TYPE>::Clear(const TYPE& value) {
  for (int i = 0; i < this->size; i++) this->elements[i] = value;
}
