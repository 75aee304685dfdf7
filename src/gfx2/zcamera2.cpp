// zCamera2: lazily computed right-handed projection with depth 0..1.
#include "gfx2/zcamera2.h"

#include <cmath>

#include "kernel/ztypes.h"

namespace {
const float DegToRad = 3.1415927f / 180.0f;
}  // namespace

// The defaults are a 60-degree view (1.0471976 radians), a 4:3 aspect, and depth from 0.1 to 5000.
zCamera2::zCamera2()
    : type(0),
      width(0.0f),
      height(0.0f),
      angleOfView(1.0471976f),
      aspectRatio(1.3333334f),
      nearPlane(0.1f),
      farPlane(5000.0f),
      projDirty(true) {}

zCamera2::zCamera2(float angleOfViewDegrees, float aspect, float nearP, float farP)
    : type(0),
      width(0.0f),
      height(0.0f),
      angleOfView(angleOfViewDegrees * DegToRad),
      aspectRatio(aspect),
      nearPlane(nearP),
      farPlane(farP),
      projDirty(true) {}

// Every setter only marks the matrix stale. It is rebuilt on the next GetProjection, so several
// changes cost one rebuild.
void zCamera2::SetType(int t) {
  this->type = t;
  this->projDirty = true;
}

void zCamera2::SetWidth(float w) {
  this->width = w;
  this->projDirty = true;
}

void zCamera2::SetHeight(float h) {
  this->height = h;
  this->projDirty = true;
}

void zCamera2::SetAngleOfView(float degrees) {
  this->angleOfView = degrees * DegToRad;
  this->projDirty = true;
}

// The angle is stored in radians and returned in degrees.
float zCamera2::GetAngleOfView() const { return this->angleOfView / DegToRad; }

void zCamera2::SetAspectRatio(float a) {
  this->aspectRatio = a;
  this->projDirty = true;
}

void zCamera2::SetNearPlane(float d) {
  this->nearPlane = d;
  this->projDirty = true;
}

void zCamera2::SetFarPlane(float d) {
  this->farPlane = d;
  this->projDirty = true;
}

const matrix44& zCamera2::GetProjection() {
  if (this->projDirty) this->UpdateProjection();
  return this->projection;
}

// Type 0 builds a perspective matrix from the angle and aspect, and any other type builds an
// orthographic one from width and height. Both map depth so that z = -near gives 0 and z = -far
// gives 1.
void zCamera2::UpdateProjection() {
  z_assert(this->projDirty);
  this->projDirty = false;
  matrix44& m = this->projection;
  // Zeroing first leaves every entry that isn't set below at 0.
  m.Set(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  const float n = this->nearPlane;
  const float f = this->farPlane;
  if (0 == this->type) {
    // h is the cotangent of half the view angle. At 60 degrees that is about 1.732, so with a 4:3
    // aspect m[0][0] is about 1.299.
    const float h = 1.0f / tanf(this->angleOfView * 0.5f);
    m.m[0][0] = h / this->aspectRatio;
    m.m[1][1] = h;
    m.m[2][2] = f / (n - f);
    m.m[2][3] = -1.0f;
    m.m[3][2] = n * f / (n - f);
  } else {
    m.m[0][0] = 2.0f / this->width;
    m.m[1][1] = 2.0f / this->height;
    m.m[2][2] = 1.0f / (n - f);
    m.m[3][2] = n / (n - f);
    m.m[3][3] = 1.0f;
  }
}

// The bounds come from the perspective settings alone, with the x and y extents measured at the
// near plane. For example, 60 degrees and near 0.1 give y from about -0.0577 to 0.0577.
void zCamera2::GetViewVolume(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ) const {
  const float t = tanf(this->angleOfView * 0.5f) * this->nearPlane;
  maxY = t;
  minY = -t;
  maxX = this->aspectRatio * t;
  minX = -maxX;
  minZ = this->nearPlane;
  maxZ = this->farPlane;
}
