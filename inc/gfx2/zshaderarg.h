/*
  zShaderArg: one typed value for a shader parameter.

  The type (zShaderState::Type) says which member of the value area is
  meaningful: bool, int, float, float4 or matrix44, or, for Texture, a
  non-owning reference to a texture that reads empty once the texture dies.
  A default argument is Void with an all-zero value. Getters do not check the
  type.

      zShaderArg color(vector4(1, 0, 0, 1));           // Float4
      zShaderArg map(texture);                         // Texture (any zTexture2 or subclass)
      if (arg.GetType() == zShaderState::Texture) arg.GetTexture()->...;
      if (a == b) ...                                  // same type and same value

  Assignment copies the type and only the member that the type selects;
  equality compares by type (textures by identity). Both stop the program on
  a type outside Void..Texture.

  The texture reference is kept as a zRef to the texture's zResource base;
  the texture-typed operations are templates so that this header does not
  need the texture class (gfx2/ztexture2.h) until a caller uses them.
*/
#pragma once

#include <cstddef>
#include <type_traits>

#include "gfx2/zshaderstate.h"
#include "kernel/zref.h"
#include "mathlib/float4.h"
#include "mathlib/matrix44.h"
#include "mathlib/vector4.h"
#include "resource/zresource.h"

class zTexture2;

class zShaderArg {
 public:
  // Void, all-zero value.
  zShaderArg();
  // The given type with an all-zero value (filled in later by its owner).
  explicit zShaderArg(zShaderState::Type t);
  // Bool argument.
  zShaderArg(bool val);
  // Int argument.
  zShaderArg(int val);
  // Float argument.
  zShaderArg(float val);
  // Float4 argument.
  zShaderArg(const float4& val);
  // Float4 argument from a vector4.
  zShaderArg(const vector4& val);
  // Matrix44 argument, copying the sixteen floats (asserted non-null).
  zShaderArg(const matrix44* val);
  // Texture argument; a null pointer leaves the reference empty.
  template <class T, std::enable_if_t<std::is_base_of_v<zResource, T>, int> = 0>
  zShaderArg(T* tex);
  // Copies type, the whole value area and the texture reference.
  zShaderArg(const zShaderArg& rhs);
  // Drops the texture reference.
  ~zShaderArg();

  // Copies the type and the member it selects; fatal on an invalid type.
  zShaderArg& operator=(const zShaderArg& rhs);
  // Same type and same value (textures by identity); fatal on an invalid type.
  bool operator==(const zShaderArg& rhs) const {
    if (this->type != rhs.type) return false;
    switch (this->type) {
      case zShaderState::Texture: return this->texture.getunsafe() == rhs.texture.getunsafe();
      case zShaderState::Float4: {
        const float4& a = this->value.f4;
        const float4& b = rhs.value.f4;
        return (a.x == b.x) && (a.y == b.y) && (a.z == b.z) && (a.w == b.w);
      }
      default: return this->SameValue(rhs);
    }
  }
  // Negation of ==.
  bool operator!=(const zShaderArg& rhs) const { return !(*this == rhs); }

  // The argument's type.
  zShaderState::Type GetType() const { return this->type; }

  // Sets a Bool value.
  void SetBool(bool val);
  // Sets an Int value.
  void SetInt(int val);
  // Sets a Float value.
  void SetFloat(float val);
  // Sets a Float4 value (inline: a shader's record takes one per shape).
  void SetFloat4(const float4& val) {
    this->type = zShaderState::Float4;
    this->value.f4 = val;
  }
  // Sets a Float4 value from a vector4.
  void SetVector4(const vector4& val);
  // Sets a Matrix44 value (asserted non-null; inline: a shader's record takes one per shape).
  void SetMatrix44(const matrix44* val) {
    z_assert(val);
    this->type = zShaderState::Matrix44;
    this->value.m = *val;
  }
  // Sets a Texture reference (null clears it).
  template <class T, std::enable_if_t<std::is_base_of_v<zResource, T>, int> = 0>
  void SetTexture(T* tex);

  // The bool member.
  bool GetBool() const { return this->value.b; }
  // The int member.
  int GetInt() const { return this->value.i; }
  // The float member.
  float GetFloat() const { return this->value.f; }
  // The float4 member.
  const float4& GetFloat4() const { return this->value.f4; }
  // The float4 member as a vector4.
  vector4 GetVector4() const;
  // The matrix44 member.
  const matrix44* GetMatrix44() const { return &this->value.m; }
  // The referenced texture, or null (T defaults to zTexture2; include gfx2/ztexture2.h to use it).
  template <class T = zTexture2>
  T* GetTexture() const;
  // The referenced texture as its resource base, or null.
  zResource* GetTextureResource() const { return this->texture.getunsafe(); }

 private:
  // Sets the type, clears the value area and the texture reference.
  void Reset(zShaderState::Type t);
  // Equality of the values of two arguments of the same type; fatal on an invalid type.
  bool SameValue(const zShaderArg& rhs) const;
  // Points the texture reference at `res` (null clears it).
  void SetTextureResource(zResource* res);

  union Value {
    Value() : m() {}
    bool b;
    int i;
    float f;
    float4 f4;
    matrix44 m;
  };

  // The type and the texture reference come first: every type but Matrix44
  // is read from the argument's first 48 bytes.
  zShaderState::Type type;
  zRef<zResource> texture;
  Value value;
};

template <class T, std::enable_if_t<std::is_base_of_v<zResource, T>, int>>
zShaderArg::zShaderArg(T* tex) {
  this->Reset(zShaderState::Texture);
  this->SetTextureResource(tex);
}

template <class T, std::enable_if_t<std::is_base_of_v<zResource, T>, int>>
void zShaderArg::SetTexture(T* tex) {
  this->type = zShaderState::Texture;
  this->SetTextureResource(tex);
}

template <class T>
T* zShaderArg::GetTexture() const {
  return static_cast<T*>(this->texture.getunsafe());
}
