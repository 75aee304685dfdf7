// zKeyArray: elements kept in ascending order of an integer key and found by
// binary search (the command tables look commands up by four-character code
// this way).
//
// The inner array cannot grow: the owner sizes it for every pair in advance,
// and one pair too many is a fatal assertion. Equal keys keep their insertion
// order; Find answers whichever of them the search meets first.
//
//   zKeyArray<zCmdProto*> table(numCmds);
//   table.Add(proto->GetId(), proto);
//   zCmdProto* p;
//   if (table.Find(id, p)) ...
#pragma once

#include "kernel/ztypes.h"
#include "util/zarray.h"

template <class TYPE>
class zKeyArray {
 public:
  // Empty array with room for initialSize pairs.
  explicit zKeyArray(int initialSize);

  // Inserts the pair behind every pair whose key is not greater.
  void Add(int key, const TYPE& element);
  // Stores the element of key in elm and answers true; false when absent.
  bool Find(int key, TYPE& elm) const;
  // Number of pairs.
  int Size() const;
  // Element of the pair at index.
  TYPE& GetElementAt(int index) const;
  // Key of the pair at index.
  int GetKeyAt(int index) const;
  // Removes the pair at index.
  void RemByIndex(int index);
  // Removes every pair (the capacity stays).
  void Clear();

 private:
  struct zKAElement {
    int key = 0;
    TYPE element = TYPE();
  };

  // Index of a pair with key, -1 when absent.
  int FindIndex(int key) const;

  zArray<zKAElement> elements;
};

template <class TYPE>
zKeyArray<TYPE>::zKeyArray(int initialSize) : elements(initialSize, 0) {}

template <class TYPE>
void zKeyArray<TYPE>::Add(int key, const TYPE& element) {
  zKAElement e;
  e.key = key;
  e.element = element;
  // Searched from the back: pairs added in key order (the command tables) go straight to the end.
  int i = this->elements.Size();
  while (i > 0 && this->elements[i - 1].key > key) i--;
  if (i == this->elements.Size()) {
    this->elements.Append(e);
  } else {
    this->elements.Insert(i, e);
  }
}

template <class TYPE>
int zKeyArray<TYPE>::FindIndex(int key) const {
  z_assert(this->elements.Size() > 0);
  int num = this->elements.Size();
  int lo = 0;
  int hi = num - 1;
  while (lo <= hi) {
    int half = num / 2;
    if (0 == half) {
      if ((0 != num) && (this->elements[lo].key == key)) return lo;
      return -1;
    }
    int mid = lo + ((num & 1) ? half : (half - 1));
    int midKey = this->elements[mid].key;
    if (key < midKey) {
      hi = mid - 1;
      num = (num & 1) ? half : (half - 1);
    } else if (key > midKey) {
      lo = mid + 1;
      num = half;
    } else {
      return mid;
    }
  }
  return -1;
}

template <class TYPE>
bool zKeyArray<TYPE>::Find(int key, TYPE& elm) const {
  if (0 == this->elements.Size()) return false;
  int index = this->FindIndex(key);
  if (-1 == index) return false;
  elm = this->elements[index].element;
  return true;
}

template <class TYPE>
int zKeyArray<TYPE>::Size() const {
  return this->elements.Size();
}

template <class TYPE>
TYPE& zKeyArray<TYPE>::GetElementAt(int index) const {
  z_assert((index >= 0) && (index < this->elements.Size()));
  return this->elements[index].element;
}

template <class TYPE>
int zKeyArray<TYPE>::GetKeyAt(int index) const {
  z_assert((index >= 0) && (index < this->elements.Size()));
  return this->elements[index].key;
}

template <class TYPE>
void zKeyArray<TYPE>::RemByIndex(int index) {
  z_assert((index >= 0) && (index < this->elements.Size()));
  this->elements.Erase(index);
}

template <class TYPE>
void zKeyArray<TYPE>::Clear() {
  this->elements.Clear();
}
