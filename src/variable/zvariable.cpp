// zVariable: one typed value addressed by a handle.
#include "variable/zvariable.h"

#include <cstdlib>
#include <cstring>

#include "util/zstrfuncs.h"

zVariable::zVariable() : handle(InvalidHandle), type(Void) {
  // A void variable has an invalid handle and its value bytes zeroed.
  memset(&this->float4Val, 0, sizeof(this->float4Val));
}

zVariable::zVariable(Handle h, const char* text) : handle(h), type(String) {
  memset(&this->float4Val, 0, sizeof(this->float4Val));
  // The variable owns a malloc copy of text, freed in Delete; a null text gives a null string
  // value.
  this->stringVal = text ? z_strdup(text) : nullptr;
}

zVariable::zVariable(Handle h, float val) : handle(h), type(Float) {
  memset(&this->float4Val, 0, sizeof(this->float4Val));
  this->floatVal = val;
}

zVariable::zVariable(Handle h, int val) : handle(h), type(Int) {
  memset(&this->float4Val, 0, sizeof(this->float4Val));
  this->intVal = val;
}

zVariable::zVariable(Handle h, void* obj) : handle(h), type(Object) {
  memset(&this->float4Val, 0, sizeof(this->float4Val));
  // Only the pointer is kept; Delete never frees it.
  this->objectVal = obj;
}

zVariable::zVariable(Handle h, const float4& val) : handle(h), type(Float4) {
  this->float4Val = val;
}

zVariable::zVariable(Handle h, const vector4& val) : handle(h), type(Vector4) {
  // A vector4 is kept in float4 form and rebuilt by GetVector4.
  this->float4Val = val.ToFloat4();
}

zVariable::zVariable(Handle h, const matrix44& val) : handle(h), type(Matrix) {
  memset(&this->float4Val, 0, sizeof(this->float4Val));
  // The matrix is copied into a heap block this variable owns.
  this->matrixVal = new matrix44(val);
}

// Starts as an empty void variable, so Copy finds nothing to release.
zVariable::zVariable(const zVariable& rhs) : handle(InvalidHandle), type(Void) {
  memset(&this->float4Val, 0, sizeof(this->float4Val));
  this->Copy(rhs);
}

zVariable& zVariable::operator=(const zVariable& rhs) {
  if (this != &rhs) {
    // The old string or matrix is released before Copy takes the handle, type and value of rhs.
    this->Delete();
    this->Copy(rhs);
  }
  return *this;
}

zVariable::~zVariable() {
  this->Delete();
  this->handle = InvalidHandle;
  this->type = Void;
}

// Frees the string or matrix this variable owns and zeroes the value bytes; the type is left as it
// is for SetType, Copy or the destructor to set.
void zVariable::Delete() {
  if (String == this->type) {
    if (this->stringVal) free(this->stringVal);
  } else if (Matrix == this->type) {
    delete this->matrixVal;
  }
  memset(&this->float4Val, 0, sizeof(this->float4Val));
}

// Strings and matrices are duplicated, so each variable owns its own copy; object, zolObj and raw
// values are copied as they are. This variable's storage must already be released, and the handle
// is copied too.
void zVariable::Copy(const zVariable& rhs) {
  this->handle = rhs.handle;
  this->type = rhs.type;
  switch (rhs.type) {
    case Void:
      memset(&this->float4Val, 0, sizeof(this->float4Val));
      break;
    case Int:
      this->intVal = rhs.intVal;
      break;
    case Float:
      this->floatVal = rhs.floatVal;
      break;
    case Float4:
    case Vector4:
      this->float4Val = rhs.float4Val;
      break;
    case String:
      this->stringVal = rhs.stringVal ? z_strdup(rhs.stringVal) : nullptr;
      break;
    case Object:
      this->objectVal = rhs.objectVal;
      break;
    case ZolObj:
      this->zolObjVal = rhs.zolObjVal;
      break;
    case Matrix:
      this->matrixVal = rhs.matrixVal ? new matrix44(*rhs.matrixVal) : nullptr;
      break;
    case Raw:
      this->rawVal = rhs.rawVal;
      break;
    default:
      // a type number outside the enumeration
      this->type = Void;
      z_assert(rhs.type < NumTypes);
      break;
  }
}

void zVariable::SetType(Type t) {
  z_assert((t >= Void) && (t < NumTypes));
  // The value is released and zeroed, so e.g. SetType(Matrix) leaves a null matrix until SetMatrix
  // allocates one.
  this->Delete();
  this->type = t;
}

void zVariable::SetHandle(Handle h) {
  // A handle can be given only once, to a variable that has none yet.
  z_assert(InvalidHandle != h);
  z_assert(InvalidHandle == this->handle);
  this->handle = h;
}

void zVariable::SetInt(int val) {
  // Each setter and getter asserts the stored type; none converts between types.
  z_assert(Int == this->type);
  this->intVal = val;
}

int zVariable::GetInt() const {
  z_assert(Int == this->type);
  return this->intVal;
}

void zVariable::SetFloat(float val) {
  z_assert(Float == this->type);
  this->floatVal = val;
}

float zVariable::GetFloat() const {
  z_assert(Float == this->type);
  return this->floatVal;
}

void zVariable::SetFloat4(const float4& val) {
  z_assert(Float4 == this->type);
  this->float4Val = val;
}

const float4& zVariable::GetFloat4() const {
  z_assert(Float4 == this->type);
  return this->float4Val;
}

void zVariable::SetVector4(const vector4& val) {
  z_assert(Vector4 == this->type);
  this->float4Val = val.ToFloat4();
}

vector4 zVariable::GetVector4() const {
  z_assert(Vector4 == this->type);
  return vector4(this->float4Val);
}

void zVariable::SetString(const char* text) {
  z_assert(String == this->type);
  z_assert(text);
  // copy first: text may be the variable's own string
  char* copy = z_strdup(text);
  if (this->stringVal) free(this->stringVal);
  this->stringVal = copy;
}

const char* zVariable::GetString() const {
  z_assert(String == this->type);
  // May return null for a string variable built from a null text.
  return this->stringVal;
}

void zVariable::SetObj(void* obj) {
  z_assert(Object == this->type);
  this->objectVal = obj;
}

void* zVariable::GetObj() const {
  z_assert(Object == this->type);
  return this->objectVal;
}

void zVariable::SetZolObj(zObject* obj) {
  z_assert(ZolObj == this->type);
  this->zolObjVal = obj;
}

zObject* zVariable::GetZolObj() const {
  z_assert(ZolObj == this->type);
  return this->zolObjVal;
}

void zVariable::SetMatrix(const matrix44& val) {
  z_assert(Matrix == this->type);
  // An existing matrix is overwritten in place, so a pointer from GetMatrix stays valid.
  if (this->matrixVal) {
    *this->matrixVal = val;
  } else {
    this->matrixVal = new matrix44(val);
  }
}

const matrix44* zVariable::GetMatrix() const {
  z_assert(Matrix == this->type);
  return this->matrixVal;
}

float4 zVariable::GetRawFloat4() const {
  float4 f;
  // Returns the bytes of float4Val whatever the type, without a type check.
  memcpy(&f, &this->float4Val, sizeof(f));
  return f;
}
