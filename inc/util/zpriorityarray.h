/*
  zPriorityArray: keeps the entries of highest priority among those offered,
  up to a fixed capacity. Entries are not sorted; an entry that beats the
  current minimum overwrites it in place.

      zPriorityArray<int> best(4);
      best.Add(lightIndex, priority);      // for every candidate
      for (int i = 0; i < best.Size(); i++) use(best[i]);
*/
#pragma once

#include "kernel/ztypes.h"

template <class TYPE>
class zPriorityArray {
 public:
  // Room for `size` entries (asserted positive), none used.
  explicit zPriorityArray(int size) : numElements(0), maxElements(size), minElementIndex(0), elements(nullptr) {
    z_assert(size > 0);
    this->elements = new Element[size];
  }
  // Frees the entries.
  ~zPriorityArray() { delete[] this->elements; }
  zPriorityArray(const zPriorityArray&) = delete;
  zPriorityArray& operator=(const zPriorityArray&) = delete;

  // Offers an element: appended while there is room, else it replaces the minimum when strictly greater.
  void Add(const TYPE& elm, float pri) {
    if (this->numElements < this->maxElements) {
      this->elements[this->numElements].element = elm;
      this->elements[this->numElements].priority = pri;
      this->numElements++;
      if (this->numElements == this->maxElements) this->UpdateMinElementIndex();
    } else if (pri > this->elements[this->minElementIndex].priority) {
      this->elements[this->minElementIndex].element = elm;
      this->elements[this->minElementIndex].priority = pri;
      this->UpdateMinElementIndex();
    }
  }
  // The number of entries.
  int Size() const { return this->numElements; }
  // The element at a position (asserted).
  TYPE& operator[](int index) const {
    z_assert((index >= 0) && (index < this->numElements));
    return this->elements[index].element;
  }

 private:
  struct Element {
    TYPE element{};
    float priority = 0.0f;
  };
  // The first entry of lowest priority.
  void UpdateMinElementIndex() {
    this->minElementIndex = 0;
    for (int i = 1; i < this->numElements; i++) {
      if (this->elements[i].priority < this->elements[this->minElementIndex].priority) this->minElementIndex = i;
    }
  }

  int numElements;
  int maxElements;
  int minElementIndex;
  Element* elements;
};
