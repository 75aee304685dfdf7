// zShaderArg: typed shader values, their assignment and equality.
#include "gfx2/zshaderarg.h"

#include <cstring>

// Compilation stops unless matrix44 is exactly sixteen floats, the layout that the byte-wise copy
// and clearing of the value union and the 4x4 loop in SameValue depend on.
static_assert(sizeof(matrix44) == 16 * sizeof(float), "matrix44 must be sixteen plain floats");

// A default argument is Void, with a zeroed union and no texture.
zShaderArg::zShaderArg() { this->Reset(zShaderState::Void); }

zShaderArg::zShaderArg(zShaderState::Type t) { this->Reset(t); }

// Each typed constructor calls Reset first, so the union bytes outside the member written here are
// zero and no texture is held.
zShaderArg::zShaderArg(bool val) {
  this->Reset(zShaderState::Bool);
  this->value.b = val;
}

zShaderArg::zShaderArg(int val) {
  this->Reset(zShaderState::Int);
  this->value.i = val;
}

zShaderArg::zShaderArg(float val) {
  this->Reset(zShaderState::Float);
  this->value.f = val;
}

zShaderArg::zShaderArg(const float4& val) {
  this->Reset(zShaderState::Float4);
  this->value.f4 = val;
}

// A vector4 is kept as a float4 through ToFloat4, and GetVector4 rebuilds it from the four
// components.
zShaderArg::zShaderArg(const vector4& val) {
  this->Reset(zShaderState::Float4);
  this->value.f4 = val.ToFloat4();
}

// The matrix is passed by pointer, asserted non-null and copied into the union, so the caller
// keeps its own matrix.
zShaderArg::zShaderArg(const matrix44* val) {
  z_assert(val);
  this->Reset(zShaderState::Matrix44);
  this->value.m = *val;
}

// The whole union is copied byte for byte whatever the type, and the copy refers to the same
// texture resource as rhs.
zShaderArg::zShaderArg(const zShaderArg& rhs) : type(rhs.type) {
  memcpy(static_cast<void*>(&this->value), static_cast<const void*>(&rhs.value), sizeof(this->value));
  this->texture.set(rhs.texture.getunsafe());
}

zShaderArg::~zShaderArg() { this->texture.invalidate(); }

// Sets the type, zeroes every byte of the union and drops any texture reference, giving the
// constructors a known starting state.
void zShaderArg::Reset(zShaderState::Type t) {
  this->type = t;
  memset(static_cast<void*>(&this->value), 0, sizeof(this->value));
  this->texture.invalidate();
}

void zShaderArg::SetTextureResource(zResource* res) { this->texture.set(res); }

// Only the union member that belongs to rhs.type is copied; for Texture only the resource
// reference is taken over. A type outside the switch reports z_error.
zShaderArg& zShaderArg::operator=(const zShaderArg& rhs) {
  this->type = rhs.type;
  switch (rhs.type) {
    case zShaderState::Void: break;
    case zShaderState::Bool: this->value.b = rhs.value.b; break;
    case zShaderState::Int: this->value.i = rhs.value.i; break;
    case zShaderState::Float: this->value.f = rhs.value.f; break;
    case zShaderState::Float4: this->value.f4 = rhs.value.f4; break;
    case zShaderState::Matrix44: this->value.m = rhs.value.m; break;
    case zShaderState::Texture: this->texture.set(rhs.texture.getunsafe()); break;
    default: z_error("zShaderArg::operator=(): Invalid argument type!");
  }
  return *this;
}

// The member compared is chosen by this object's type. Floats, float4 and matrix entries use exact
// == comparison, and two textures are equal when they refer to the same resource pointer.
bool zShaderArg::SameValue(const zShaderArg& rhs) const {
  switch (this->type) {
    case zShaderState::Void: return true;
    case zShaderState::Bool: return this->value.b == rhs.value.b;
    case zShaderState::Int: return this->value.i == rhs.value.i;
    case zShaderState::Float: return this->value.f == rhs.value.f;
    case zShaderState::Float4: {
      const float4& a = this->value.f4;
      const float4& b = rhs.value.f4;
      return (a.x == b.x) && (a.y == b.y) && (a.z == b.z) && (a.w == b.w);
    }
    case zShaderState::Matrix44:
      for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
          // The first entry that differs ends the comparison with false.
          if (this->value.m.m[r][c] != rhs.value.m.m[r][c]) return false;
        }
      }
      return true;
    case zShaderState::Texture: return this->texture.getunsafe() == rhs.texture.getunsafe();
    default: z_error("zShaderArg::operator==(): Invalid zShaderArg type!");
  }
}

// The setters change the type and write one member, but unlike the constructors they do not clear
// the rest of the union.
void zShaderArg::SetBool(bool val) {
  this->type = zShaderState::Bool;
  this->value.b = val;
}

void zShaderArg::SetInt(int val) {
  this->type = zShaderState::Int;
  this->value.i = val;
}

void zShaderArg::SetFloat(float val) {
  this->type = zShaderState::Float;
  this->value.f = val;
}

void zShaderArg::SetVector4(const vector4& val) {
  this->type = zShaderState::Float4;
  this->value.f4 = val.ToFloat4();
}

vector4 zShaderArg::GetVector4() const {
  const float4& v = this->value.f4;
  return vector4(v.x, v.y, v.z, v.w);
}
