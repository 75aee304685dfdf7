/*
  zLight: one light of the current scene, as the graphics server sees it.

  A plain value: the scene's light nodes fill one per light and hand it to
  zGfxServer2::AddLight, which keeps a copy in its light array for the
  current scene. The transform is the light's world transform: row 2 is its
  z axis (a directional or spot light shines along the negated axis), row 3
  its position.

      zLight light;
      light.SetType(zLight::Directional);
      light.SetDiffuse(vector4(1.0f, 0.9f, 0.8f, 1.0f));
      gfx->AddLight(light);
*/
#pragma once

#include "mathlib/matrix44.h"
#include "mathlib/vector4.h"

class zLight {
 public:
  // The kinds of light.
  enum LightType : int {
    Point = 0,
    Directional = 1,
    Spot = 2,
  };

  // The type of a name ("Point", "Directional", "Spot"); any other name is a fatal error.
  static LightType StringToType(const char* str);
  // The name of a type; a value outside the three types is a fatal error.
  static const char* TypeToString(LightType t);
  // Same as StringToType, but false (and t unchanged) for an unknown name.
  static bool TryStringToType(const char* str, LightType& t);

  // An identity transform, a white point light of range 1, no ambient, no shadows.
  zLight()
      : type(Point),
        range(1.0f),
        diffuse(1.0f, 1.0f, 1.0f, 1.0f),
        specular(1.0f, 1.0f, 1.0f, 1.0f),
        ambient(0.0f, 0.0f, 0.0f, 0.0f),
        shadowLightMask(0.0f, 0.0f, 0.0f, 0.0f),
        castShadows(false) {}

  // Sets the world transform (row 2 the z axis, row 3 the position).
  void SetTransform(const matrix44& m) { this->transform = m; }
  // The world transform.
  const matrix44& GetTransform() const { return this->transform; }
  // Sets the kind of light.
  void SetType(LightType t) { this->type = t; }
  // The kind of light.
  LightType GetType() const { return this->type; }
  // Sets the range.
  void SetRange(float r) { this->range = r; }
  // The range.
  float GetRange() const { return this->range; }
  // Sets the diffuse colour.
  void SetDiffuse(const vector4& c) { this->diffuse = c; }
  // The diffuse colour.
  const vector4& GetDiffuse() const { return this->diffuse; }
  // Sets the specular colour.
  void SetSpecular(const vector4& c) { this->specular = c; }
  // The specular colour.
  const vector4& GetSpecular() const { return this->specular; }
  // Sets the ambient colour.
  void SetAmbient(const vector4& c) { this->ambient = c; }
  // The ambient colour.
  const vector4& GetAmbient() const { return this->ambient; }
  // Sets the mask that selects this light's shadow channel.
  void SetShadowLightMask(const vector4& m) { this->shadowLightMask = m; }
  // The shadow channel mask.
  const vector4& GetShadowLightMask() const { return this->shadowLightMask; }
  // Sets whether the light casts shadows.
  void SetCastShadows(bool b) { this->castShadows = b; }
  // Whether the light casts shadows.
  bool GetCastShadows() const { return this->castShadows; }

 private:
  matrix44 transform;
  LightType type;
  float range;
  vector4 diffuse;
  vector4 specular;
  vector4 ambient;
  vector4 shadowLightMask;
  bool castShadows;
};
