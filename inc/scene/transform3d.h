/*
  transform3d: the parts of a transform (translation, rotation as euler
  angles or a quaternion, scale, rotate and scale pivots) and the matrix
  built from them, rebuilt lazily after a change.

      transform3d t;
      t.SetTranslation(vector3(1, 2, 3));
      t.SetEuler(vector3(0, Z_PI / 2, 0));   // rotation now euler based
      const matrix44& m = t.GetMatrix();      // scale, rotate, translate
*/
#pragma once

#include "mathlib/matrix44.h"
#include "mathlib/quaternion.h"
#include "mathlib/vector3.h"

class transform3d {
 public:
  // Flag bits.
  enum : unsigned char {
    Dirty = (1 << 0),
    UseEuler = (1 << 1),
    RotatePivotSet = (1 << 2),
    ScalePivotSet = (1 << 4),
  };

  // Identity parts and matrix.
  transform3d() : scale(1.0f, 1.0f, 1.0f), flags(0) {}

  // Sets the position.
  void SetTranslation(const vector3& v) { this->translation = v; this->flags |= Dirty; }
  // The position.
  const vector3& GetTranslation() const { return this->translation; }
  // Sets the euler angles (radians); the rotation becomes euler based.
  void SetEuler(const vector3& v) { this->euler = v; this->flags |= Dirty | UseEuler; }
  // The euler angles (radians).
  const vector3& GetEuler() const { return this->euler; }
  // Sets the quaternion; the rotation becomes quaternion based.
  void SetQuaternion(const quaternion& q) {
    this->quat = q;
    this->flags = (unsigned char)((this->flags | Dirty) & ~UseEuler);
  }
  // The quaternion.
  const quaternion& GetQuaternion() const { return this->quat; }
  // Sets the scale.
  void SetScale(const vector3& v) { this->scale = v; this->flags |= Dirty; }
  // The scale.
  const vector3& GetScale() const { return this->scale; }
  // Sets the rotate pivot.
  void SetRotatePivot(const vector3& v) { this->rotatePivot = v; this->flags |= Dirty | RotatePivotSet; }
  // The rotate pivot.
  const vector3& GetRotatePivot() const { return this->rotatePivot; }
  // Sets the scale pivot.
  void SetScalePivot(const vector3& v) { this->scalePivot = v; this->flags |= Dirty | ScalePivotSet; }
  // The scale pivot.
  const vector3& GetScalePivot() const { return this->scalePivot; }
  // True once a rotate pivot was set.
  bool HasRotatePivot() const { return 0 != (this->flags & RotatePivotSet); }
  // True once a scale pivot was set.
  bool HasScalePivot() const { return 0 != (this->flags & ScalePivotSet); }
  // True when the rotation comes from the euler angles.
  bool IsEulerRotation() const { return 0 != (this->flags & UseEuler); }
  // The matrix, rebuilt first when a part changed.
  const matrix44& GetMatrix() {
    if (this->flags & Dirty) this->Rebuild();
    return this->matrix;
  }

 private:
  // Builds the matrix from the parts (row vectors; every step multiplies on the right).
  void Rebuild() {
    // The common case, a rotation and a position: the steps below with unit
    // scale and no pivots come to the rotation rows plus the translation
    // (equal values; at most the sign of a zero differs).
    if (!(this->flags & (ScalePivotSet | RotatePivotSet | UseEuler)) && this->scale.x == 1.0f &&
        this->scale.y == 1.0f && this->scale.z == 1.0f) {
      this->matrix.SetFromQuaternion(this->quat);
      this->matrix.Translate(this->translation);
      this->flags = (unsigned char)(this->flags & ~Dirty);
      return;
    }
    matrix44 m;
    if (this->flags & ScalePivotSet) m.Translate(-this->scalePivot);
    m.Scale(this->scale);
    if (this->flags & ScalePivotSet) m.Translate(this->scalePivot);
    if (this->flags & RotatePivotSet) m.Translate(-this->rotatePivot);
    if (this->flags & UseEuler) {
      // A turn by a zero angle changes nothing (at most the sign of a zero): most shapes turn about one axis.
      if (0.0f != this->euler.x) m.RotateX(this->euler.x);
      if (0.0f != this->euler.y) m.RotateY(this->euler.y);
      if (0.0f != this->euler.z) m.RotateZ(this->euler.z);
    } else {
      matrix44 r;
      r.SetFromQuaternion(this->quat);
      m.MultAffine(r);
    }
    if (this->flags & RotatePivotSet) m.Translate(this->rotatePivot);
    m.Translate(this->translation);
    this->matrix = m;
    this->flags = (unsigned char)(this->flags & ~Dirty);
  }

  vector3 translation;
  vector3 euler;
  quaternion quat;
  vector3 scale;
  vector3 rotatePivot;
  vector3 scalePivot;
  matrix44 matrix;
  unsigned char flags;
};
