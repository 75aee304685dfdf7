/*
  zVariable: one typed value addressed by an integer handle.

  Render contexts, entities and the variable server's global context carry
  named values without fixed fields. A value's name is resolved once into a
  handle by the variable server (zVariableServer::GetVariableHandleByName or
  DeclareVariable); afterwards the value is found by that handle.

      zVariable::Handle h = zVariableServer::Instance()->GetVariableHandleByName("time");
      zVariable var(h, 1.5f);          // a Float variable
      var.SetFloat(2.0f);              // the type must already be Float
      zVariable copy(var);             // deep copy (strings and matrices too)

  Each typed accessor checks that the variable already holds that type;
  SetType changes the type (and drops the old value). Strings and matrices
  are owned copies; Object and ZolObj pointers are copied as they are and
  hold no reference.
*/
#pragma once

#include "kernel/ztypes.h"
#include "mathlib/float4.h"
#include "mathlib/matrix44.h"
#include "mathlib/vector4.h"

class zObject;

class zVariable {
 public:
  // A handle handed out by the variable server.
  typedef int Handle;
  // The handle of a variable that has none.
  static constexpr Handle InvalidHandle = -1;

  // The kinds of value a variable can hold (the numbers are stable).
  enum Type {
    Void = 0,     // no value
    Int = 1,      // 32-bit integer
    Float = 2,    // 32-bit float
    Float4 = 3,   // float4
    String = 4,   // owned heap copy of a text, may be null
    Object = 5,   // untyped pointer, copied as is
    ZolObj = 6,   // engine object pointer, copied as is (no reference)
    Matrix = 7,   // owned matrix44 block, may be null
    Raw = 8,      // a plain 32-bit value, copied as is
    Vector4 = 9,  // vector4
    NumTypes = 10,
  };

  // Handle -1, type Void, zero value.
  zVariable();
  // A String variable holding a copy of `text` (null stays null).
  zVariable(Handle h, const char* text);
  // A Float variable.
  zVariable(Handle h, float val);
  // An Int variable.
  zVariable(Handle h, int val);
  // An Object variable holding the pointer as is.
  zVariable(Handle h, void* obj);
  // A Float4 variable.
  zVariable(Handle h, const float4& val);
  // A Vector4 variable.
  zVariable(Handle h, const vector4& val);
  // A Matrix variable holding an owned copy of `val`.
  zVariable(Handle h, const matrix44& val);
  // Deep copy of handle, type and value.
  zVariable(const zVariable& rhs);
  // Frees the target's owned value, then deep copies handle, type and value.
  zVariable& operator=(const zVariable& rhs);
  // Frees an owned value; leaves handle -1, type Void.
  ~zVariable();

  // Drops the value (freeing owned data) and gives the variable a new type with a zero value.
  void SetType(Type t);
  // The type.
  Type GetType() const { return this->type; }
  // Sets the handle; the new one must be valid and the old one unset.
  void SetHandle(Handle h);
  // The handle (InvalidHandle when unset).
  Handle GetHandle() const { return this->handle; }

  // Sets the int value (type must be Int).
  void SetInt(int val);
  // The int value (type must be Int).
  int GetInt() const;
  // Sets the float value (type must be Float).
  void SetFloat(float val);
  // The float value (type must be Float).
  float GetFloat() const;
  // Sets the float4 value (type must be Float4).
  void SetFloat4(const float4& val);
  // The float4 value (type must be Float4).
  const float4& GetFloat4() const;
  // Sets the vector4 value (type must be Vector4).
  void SetVector4(const vector4& val);
  // The vector4 value (type must be Vector4).
  vector4 GetVector4() const;
  // Replaces the owned text with a copy of `text`, which must not be null (type must be String).
  void SetString(const char* text);
  // The text, possibly null (type must be String).
  const char* GetString() const;
  // Sets the untyped pointer (type must be Object).
  void SetObj(void* obj);
  // The untyped pointer (type must be Object).
  void* GetObj() const;
  // Sets the engine object pointer, no reference taken (type must be ZolObj).
  void SetZolObj(zObject* obj);
  // The engine object pointer (type must be ZolObj).
  zObject* GetZolObj() const;
  // Replaces the owned matrix with a copy of `val` (type must be Matrix).
  void SetMatrix(const matrix44& val);
  // The owned matrix, possibly null (type must be Matrix).
  const matrix44* GetMatrix() const;

  // The 16 value bytes read as four floats, whatever the type.
  float4 GetRawFloat4() const;

 private:
  // Frees an owned string or matrix and zeroes the value.
  void Delete();
  // Copies handle, type and value from rhs; this must hold no owned value.
  void Copy(const zVariable& rhs);

  Handle handle;
  Type type;
  union {
    int intVal;
    float floatVal;
    float4 float4Val;  // also holds Vector4 values
    char* stringVal;
    void* objectVal;
    zObject* zolObjVal;
    matrix44* matrixVal;
    unsigned int rawVal;
  };
};
