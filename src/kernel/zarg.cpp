// zArg: typed script-command argument with deep-copy semantics.
#include "kernel/zarg.h"

#include <cstdlib>
#include <cstring>

#include "mathlib/vector4.h"
#include "util/zstrfuncs.h"

zArg::zArg() : type(Void), listLength(0) {
  memset(&this->f4, 0, sizeof(this->f4));
}

// Delegates to the default constructor, so Copy starts from a zeroed Void argument and frees
// nothing.
zArg::zArg(const zArg& rhs) : zArg() {
  this->Copy(rhs);
}

zArg::~zArg() {
  this->Delete();
}

zArg& zArg::operator=(const zArg& rhs) {
  // Self-assignment leaves the argument untouched.
  if (this != &rhs) this->Copy(rhs);
  return *this;
}

// Frees whatever the current type owns: the string text, the 16-float matrix, or the list array.
// It then sets the argument to Void. Other types hold nothing to free.
void zArg::Delete() {
  switch (this->type) {
    case String:
      if (this->s) {
        free(this->s);
        this->s = nullptr;
      }
      break;
    case Matrix44:
      z_assert(this->m44);
      delete[] this->m44;
      this->m44 = nullptr;
      break;
    case List:
      // delete[] runs each element's destructor, so nested lists and their strings are freed too.
      delete[] this->l;
      this->l = nullptr;
      this->listLength = 0;
      break;
    default:
      break;
  }
  this->type = Void;
}

void zArg::Copy(const zArg& rhs) {
  if (this == &rhs) return;
  // A change of type frees the old storage first. When the type stays the same, the cases below
  // reuse or replace what is there.
  if (this->type != rhs.type) {
    this->Delete();
    memset(&this->f4, 0, sizeof(this->f4));
  }
  switch (rhs.type) {
    case Void:
      break;
    case Int:
      this->i = rhs.i;
      break;
    case Float:
      this->f = rhs.f;
      break;
    case Bool:
      this->b = rhs.b;
      break;
    case Object:
      this->o = rhs.o;
      break;
    case String:
      // When the type is already String, the old copy is freed before the new one is made.
      if (this->type == String && this->s) free(this->s);
      this->s = rhs.s ? z_strdup(rhs.s) : nullptr;
      break;
    case List:
      if (this->type == List) {
        delete[] this->l;
        this->l = nullptr;
        this->listLength = 0;
      }
      if (rhs.l && rhs.listLength > 0) {
        this->l = new zArg[rhs.listLength];
        // Each element is copied deeply, recursing into nested lists.
        for (int k = 0; k < rhs.listLength; k++) this->l[k].Copy(rhs.l[k]);
        this->listLength = rhs.listLength;
      } else {
        this->l = nullptr;
        this->listLength = 0;
      }
      break;
    case Float4:
      this->f4 = rhs.f4;
      break;
    case Matrix44:
      z_assert(rhs.m44);
      // A matrix buffer that is already held is reused rather than allocated again.
      if (this->type != Matrix44 || !this->m44) this->m44 = new float[16];
      memcpy(this->m44, rhs.m44, 16 * sizeof(float));
      break;
  }
  // The type is set last, because the cases above test the old type to know what storage exists.
  this->type = rhs.type;
}

// Each letter sets its type's zero value, and other letters leave the argument unchanged. The
// setters accept only a Void argument or one of the same type.
void zArg::Reset(char letter) {
  switch (letter) {
    case 'b':
      this->SetB(false);
      break;
    case 'f':
      this->SetF(0.0f);
      break;
    case 'i':
      this->SetI(0);
      break;
    case 'l':
      this->SetL(nullptr, 0);
      break;
    case 'o':
      this->SetO(nullptr);
      break;
    case 's':
      this->SetS(nullptr);
      break;
    default:
      break;
  }
}

void zArg::SetI(int v) {
  z_assert((Void == this->type) || (Int == this->type));
  this->type = Int;
  this->i = v;
}

void zArg::SetF(float v) {
  z_assert((Void == this->type) || (Float == this->type));
  this->type = Float;
  this->f = v;
}

void zArg::SetB(bool v) {
  z_assert((Void == this->type) || (Bool == this->type));
  this->type = Bool;
  this->b = v;
}

void zArg::SetO(zObject* v) {
  z_assert((Void == this->type) || (Object == this->type));
  this->type = Object;
  this->o = v;
}

void zArg::SetS(const char* v) {
  z_assert((Void == this->type) || (String == this->type));
  // The old text is freed and the new one copied, so the caller keeps its own string.
  if (String == this->type && this->s) free(this->s);
  this->type = String;
  this->s = v ? z_strdup(v) : nullptr;
}

void zArg::SetL(zArg* elements, int count) {
  z_assert((Void == this->type) || (List == this->type));
  // The argument takes over the array, which Delete later frees with delete[]. Passing the array
  // it already holds keeps that array. A null array gives length 0 whatever count is.
  if (List == this->type && this->l != elements) delete[] this->l;
  this->type = List;
  this->l = elements;
  this->listLength = elements ? count : 0;
}

void zArg::SetF4(const float4& v) {
  z_assert((Void == this->type) || (Float4 == this->type));
  this->type = Float4;
  this->f4 = v;
}

void zArg::SetV4(const vector4& v) {
  z_assert((Void == this->type) || (Float4 == this->type));
  this->type = Float4;
  this->f4 = v.ToFloat4();
}

void zArg::SetM44(const float m[16]) {
  z_assert((Void == this->type) || (Matrix44 == this->type));
  z_assert(m);
  // An existing matrix buffer is reused.
  if (Matrix44 != this->type || !this->m44) this->m44 = new float[16];
  this->type = Matrix44;
  memcpy(this->m44, m, 16 * sizeof(float));
}

int zArg::GetI() const {
  z_assert(Int == this->type);
  return this->i;
}

float zArg::GetF() const {
  z_assert(Float == this->type);
  return this->f;
}

bool zArg::GetB() const {
  z_assert(Bool == this->type);
  return this->b;
}

zObject* zArg::GetO() const {
  z_assert(Object == this->type);
  return this->o;
}

const char* zArg::GetS() const {
  z_assert(String == this->type);
  return this->s;
}

int zArg::GetL(zArg*& elements) const {
  z_assert(List == this->type);
  // Returns the owned array itself, not a copy.
  elements = this->l;
  return this->listLength;
}

const float4& zArg::GetF4() const {
  z_assert(Float4 == this->type);
  return this->f4;
}

const float* zArg::GetM44() const {
  z_assert(Matrix44 == this->type);
  return this->m44;
}

// Reads the next variadic value according to the type set beforehand. A Void argument reads
// nothing.
void zArg::SetFromVarArg(va_list& ap) {
  switch (this->type) {
    case Void:
      break;
    case Int:
      this->i = va_arg(ap, int);
      break;
    case Float:
      // Floats reach a variadic function promoted to double, so they are read as double.
      this->f = (float)va_arg(ap, double);
      break;
    case Bool:
      // bool is promoted to int, so any non-zero int gives true.
      this->b = (va_arg(ap, int) != 0);
      break;
    case Object:
      // Object pointers travel at their full width.
      this->o = va_arg(ap, zObject*);
      break;
    case String: {
      const char* text = va_arg(ap, const char*);
      // SetS copies the text, so the caller's string is not kept.
      this->SetS(text);
      break;
    }
    case Float4: {
      // Float4 and Matrix44 values arrive as pointers, and the data they point to is copied.
      const float4* v = va_arg(ap, const float4*);
      z_assert(v);
      this->f4 = *v;
      break;
    }
    case Matrix44: {
      const float* m = va_arg(ap, const float*);
      z_assert(m);
      if (!this->m44) this->m44 = new float[16];
      memcpy(this->m44, m, 16 * sizeof(float));
      break;
    }
    case List:
      // Lists are not read from a variable argument list; this case asserts.
      z_assert(0);
      break;
  }
}
