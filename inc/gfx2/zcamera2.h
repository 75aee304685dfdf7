/*
  zCamera2: the projection of the current view.

  A plain value: the graphics server keeps a copy (zGfxServer2::SetCamera)
  and the device turns its projection into the Projection transform. Type 0
  is a perspective camera described by its vertical angle of view, aspect
  ratio and near and far planes; any other type is an orthogonal camera of
  the given width and height. The projection is right-handed (the camera
  looks along -z) and maps the near plane to depth 0 and the far plane to
  depth 1; it is recomputed lazily after a setter changed something.

      zCamera2 cam;                       // 60 degrees, 4:3, 0.1 .. 5000
      cam.SetAngleOfView(45.0f);
      gfx->SetCamera(cam);
      const matrix44& proj = cam.GetProjection();
*/
#pragma once

#include "mathlib/matrix44.h"

class zCamera2 {
 public:
  // Perspective, 60 degrees, aspect 4:3, near 0.1, far 5000.
  zCamera2();
  // Perspective with the angle of view in degrees, aspect ratio and near and far planes.
  zCamera2(float angleOfViewDegrees, float aspect, float nearPlane, float farPlane);

  // Sets the type: 0 perspective, any other value orthogonal.
  void SetType(int t);
  // The type: 0 perspective, any other value orthogonal.
  int GetType() const { return this->type; }
  // Sets the width of an orthogonal view.
  void SetWidth(float w);
  // The width of an orthogonal view.
  float GetWidth() const { return this->width; }
  // Sets the height of an orthogonal view.
  void SetHeight(float h);
  // The height of an orthogonal view.
  float GetHeight() const { return this->height; }
  // Sets the vertical angle of view in degrees (kept in radians).
  void SetAngleOfView(float degrees);
  // The vertical angle of view in degrees.
  float GetAngleOfView() const;
  // The vertical angle of view in radians.
  float GetAngleOfViewRadians() const { return this->angleOfView; }
  // Sets the aspect ratio (width / height).
  void SetAspectRatio(float a);
  // The aspect ratio.
  float GetAspectRatio() const { return this->aspectRatio; }
  // Sets the near plane distance.
  void SetNearPlane(float d);
  // The near plane distance.
  float GetNearPlane() const { return this->nearPlane; }
  // Sets the far plane distance.
  void SetFarPlane(float d);
  // The far plane distance.
  float GetFarPlane() const { return this->farPlane; }
  // The projection matrix, recomputed first when a setter changed it.
  const matrix44& GetProjection();
  // The view volume at the near plane: minX, maxX, minY, maxY, then minZ = near, maxZ = far.
  void GetViewVolume(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ) const;

 private:
  // Recomputes the projection (asserts that it is dirty) and marks it clean.
  void UpdateProjection();

  int type;
  float width;
  float height;
  float angleOfView;
  float aspectRatio;
  float nearPlane;
  float farPlane;
  bool projDirty;
  matrix44 projection;
};
