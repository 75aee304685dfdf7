// zArray2: a two-dimensional array of fixed width and height whose every
// access is bounds-checked by assertion. Element (x, y) lives at index
// x + y * width.
//
//   zArray2<zString> cells;
//   cells.SetSize(3, 2);            // 3 columns, 2 rows, default elements
//   cells.Set(2, 1, "last");
//   const zString& s = cells.At(2, 1);
#pragma once

#include "kernel/ztypes.h"

template <class TYPE>
class zArray2 {
 public:
  // Empty: width and height 0, no elements.
  zArray2() : width(0), height(0), elements(nullptr) {}
  // A w x h array of default elements (empty when either is <= 0).
  zArray2(int w, int h) : width(0), height(0), elements(nullptr) { this->SetSize(w, h); }
  // Sets width and height to 0 and frees the elements.
  ~zArray2() { this->Delete(); }
  zArray2(const zArray2&) = delete;
  zArray2& operator=(const zArray2&) = delete;

  // Replaces the elements by w x h default ones (contents are not kept; empty when either is <= 0).
  void SetSize(int w, int h) {
    this->Delete();
    if (w <= 0 || h <= 0) return;
    this->elements = new TYPE[size_t(w) * size_t(h)];
    this->width = w;
    this->height = h;
  }
  // The width (number of columns).
  int GetWidth() const { return this->width; }
  // The height (number of rows).
  int GetHeight() const { return this->height; }
  // True when x lies below the width and y below the height (compared unsigned: negative indices fail).
  bool ValidIndex(int x, int y) const { return unsigned(x) < unsigned(this->width) && unsigned(y) < unsigned(this->height); }
  // The element at (x, y) (asserts a valid index).
  TYPE& At(int x, int y) const {
    z_assert(this->ValidIndex(x, y));
    z_assert(this->elements);
    return this->elements[x + y * this->width];
  }
  // Sets the element at (x, y) (asserts a valid index).
  void Set(int x, int y, const TYPE& value) {
    z_assert(this->ValidIndex(x, y));
    z_assert(this->elements);
    this->elements[x + y * this->width] = value;
  }

 private:
  // Sets width and height to 0 and frees the elements.
  void Delete() {
    this->width = 0;
    this->height = 0;
    delete[] this->elements;
    this->elements = nullptr;
  }

  int width;
  int height;
  TYPE* elements;
};
