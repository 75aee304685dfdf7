/*
  zArg: one typed argument of a script command.

  A command in flight (zCmd) carries up to 16 of these: its outputs first,
  then its inputs. The first setter fixes the type of a Void argument; a
  setter of another type on a typed argument is a fatal assertion, and so is
  a getter of the wrong type. Strings, lists and matrices are owned deep
  copies; objects are plain pointers without a reference.

      zArg* a = cmd->In();
      int n = a->GetI();
      cmd->Out()->SetS("done");
*/
#pragma once

#include <cstdarg>

#include "kernel/ztypes.h"
#include "mathlib/float4.h"

class vector4;

class zObject;

class zArg {
 public:
  // The kinds of value an argument can hold.
  enum Type {
    Void = 0,
    Int = 1,
    Float = 2,
    String = 3,
    Bool = 4,
    Object = 5,
    List = 6,
    Float4 = 7,
    Matrix44 = 8,
  };

  // A Void argument with a zero value.
  zArg();
  // A deep copy of another argument.
  zArg(const zArg& rhs);
  // Frees an owned value.
  ~zArg();
  // Deep copy; the destination ends with the source's type.
  zArg& operator=(const zArg& rhs);

  // The argument's type.
  Type GetType() const { return this->type; }
  // Frees an owned value and makes the argument Void.
  void Delete();
  // Deep copy from another argument.
  void Copy(const zArg& rhs);
  // Sets the default value for a prototype letter (b, f, i, l, o, s).
  void Reset(char letter);

  // Sets an int (argument must be Void or Int).
  void SetI(int v);
  // Sets a float (argument must be Void or Float).
  void SetF(float v);
  // Sets a bool (argument must be Void or Bool).
  void SetB(bool v);
  // Sets an object pointer, no reference taken (argument must be Void or Object).
  void SetO(zObject* v);
  // Sets a heap copy of the text; null stays null (argument must be Void or String).
  void SetS(const char* v);
  // Takes ownership of an array of `count` arguments allocated with new[]; null gives count 0.
  void SetL(zArg* elements, int count);
  // Sets four floats (argument must be Void or Float4).
  void SetF4(const float4& v);
  // Sets four floats from a vector4 (argument must be Void or Float4).
  void SetV4(const vector4& v);
  // Sets a 4x4 float matrix, copied into an owned block (argument must be Void or Matrix44).
  void SetM44(const float m[16]);

  // The int value (asserts Int).
  int GetI() const;
  // The float value (asserts Float).
  float GetF() const;
  // The bool value (asserts Bool).
  bool GetB() const;
  // The object pointer (asserts Object).
  zObject* GetO() const;
  // The text, or null (asserts String).
  const char* GetS() const;
  // The list: returns its length and the element array (asserts List).
  int GetL(zArg*& elements) const;
  // The four floats (asserts Float4).
  const float4& GetF4() const;
  // The 16 matrix floats (asserts Matrix44).
  const float* GetM44() const;

  // Reads one value of the current type from a variable-argument cursor.
  void SetFromVarArg(va_list& ap);

 private:
  Type type;
  union {
    int i;
    float f;
    bool b;
    char* s;
    zObject* o;
    zArg* l;
    float4 f4;
    float* m44;
  };
  int listLength;
};
