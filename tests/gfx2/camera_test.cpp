// zCamera2: projection into clip space with depth 0..1, the view volume and
// the lazy recomputation.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx2/zcamera2.h"
#include "mathlib/vector4.h"

namespace {

// Clip-space position of a view-space point, divided by w.
vector3 Project(zCamera2& cam, const vector3& p) {
  // The point is extended with w = 1 and multiplied as a row vector by the projection, giving
  // clip-space coordinates before any divide.
  const vector4 c = vector4(p, 1.0f) * cam.GetProjection();
  // Dividing by w turns clip space into normalised coordinates, where the tests expect x and y in
  // -1..1 at the frustum edges and depth in 0..1.
  return vector3(c.x / c.w, c.y / c.w, c.z / c.w);
}

TEST(Camera2Test, DefaultsArePerspectiveSixtyDegreesFourThirds) {
  zCamera2 cam;
  EXPECT_EQ(0, cam.GetType());
  EXPECT_FLOAT_EQ(60.0f, cam.GetAngleOfView());
  // 1.0471976 is 60 * pi / 180, so the radians getter converts the stored degree value.
  EXPECT_FLOAT_EQ(1.0471976f, cam.GetAngleOfViewRadians());
  EXPECT_FLOAT_EQ(4.0f / 3.0f, cam.GetAspectRatio());
  EXPECT_FLOAT_EQ(0.1f, cam.GetNearPlane());
  EXPECT_FLOAT_EQ(5000.0f, cam.GetFarPlane());
}

struct PerspectiveCase {
  float degrees, aspect, nearPlane, farPlane;
};

TEST(Camera2Test, PerspectiveMapsNearToZeroFarToOneAndTheFrustumEdgesToOne) {
  // The three cases cover a large far-to-near ratio (5000 / 0.1), a square 90-degree frustum and a
  // widescreen 45-degree one.
  const PerspectiveCase cases[] = {
      {60.0f, 4.0f / 3.0f, 0.1f, 5000.0f},
      {90.0f, 1.0f, 1.0f, 100.0f},
      {45.0f, 16.0f / 9.0f, 0.5f, 50.0f},
  };
  for (const PerspectiveCase& c : cases) {
    SCOPED_TRACE(c.degrees);
    zCamera2 cam(c.degrees, c.aspect, c.nearPlane, c.farPlane);
    // Right-handed: the camera looks along -z.
    EXPECT_NEAR(0.0f, Project(cam, vector3(0.0f, 0.0f, -c.nearPlane)).z, 1e-5f);
    EXPECT_NEAR(1.0f, Project(cam, vector3(0.0f, 0.0f, -c.farPlane)).z, 1e-5f);
    // Perspective depth is not linear in distance, so only the open range 0..1 is checked for the
    // midpoint, not the value 0.5.
    const float mid = Project(cam, vector3(0.0f, 0.0f, -(c.nearPlane + c.farPlane) * 0.5f)).z;
    EXPECT_GT(mid, 0.0f);
    EXPECT_LT(mid, 1.0f);
    // The top right corner of the view volume at the near plane lands on (1, 1, 0).
    float minX, maxX, minY, maxY, minZ, maxZ;
    // The view volume comes back through out parameters; minZ and maxZ are positive distances,
    // while the projected points lie at negative z.
    cam.GetViewVolume(minX, maxX, minY, maxY, minZ, maxZ);
    EXPECT_FLOAT_EQ(c.nearPlane, minZ);
    EXPECT_FLOAT_EQ(c.farPlane, maxZ);
    EXPECT_FLOAT_EQ(-maxX, minX);
    EXPECT_FLOAT_EQ(-maxY, minY);
    // Width follows height through the aspect ratio; in the 90-degree case with near 1, maxY is
    // tan(45) * 1 = 1, so maxX is 1 too.
    EXPECT_NEAR(c.aspect * maxY, maxX, 1e-6f);
    const vector3 corner = Project(cam, vector3(maxX, maxY, -c.nearPlane));
    EXPECT_NEAR(1.0f, corner.x, 1e-4f);
    EXPECT_NEAR(1.0f, corner.y, 1e-4f);
    EXPECT_NEAR(0.0f, corner.z, 1e-4f);
  }
}

TEST(Camera2Test, OrthogonalMapsTheBoxToTheUnitRangeAndDepthZeroToOne) {
  zCamera2 cam;
  // Type 1 selects the orthogonal projection; the defaults test above shows 0 as the perspective
  // type.
  cam.SetType(1);
  cam.SetWidth(10.0f);
  cam.SetHeight(5.0f);
  cam.SetNearPlane(1.0f);
  cam.SetFarPlane(101.0f);
  // Width 10 and height 5 span -5..5 and -2.5..2.5, so this near corner maps to x = y = 1 and
  // depth 0, and w stays 1 because an orthogonal projection needs no divide.
  const vector4 nearCorner = vector4(5.0f, 2.5f, -1.0f, 1.0f) * cam.GetProjection();
  EXPECT_FLOAT_EQ(1.0f, nearCorner.x);
  EXPECT_FLOAT_EQ(1.0f, nearCorner.y);
  EXPECT_NEAR(0.0f, nearCorner.z, 1e-6f);
  EXPECT_FLOAT_EQ(1.0f, nearCorner.w);
  // The opposite corner at the far plane, 100 units past near, lands at -1, -1 and depth 1.
  const vector4 farCorner = vector4(-5.0f, -2.5f, -101.0f, 1.0f) * cam.GetProjection();
  EXPECT_FLOAT_EQ(-1.0f, farCorner.x);
  EXPECT_FLOAT_EQ(-1.0f, farCorner.y);
  EXPECT_NEAR(1.0f, farCorner.z, 1e-6f);
  EXPECT_FLOAT_EQ(1.0f, farCorner.w);
}

TEST(Camera2Test, SettersTakeEffectAtTheNextGetProjection) {
  zCamera2 cam(90.0f, 1.0f, 1.0f, 100.0f);
  // m[1][1] is the vertical scale 1 / tan(half angle); 90 degrees gives tan(45) = 1.
  EXPECT_NEAR(1.0f, cam.GetProjection().m[1][1], 1e-6f);  // 1 / tan(45 degrees)
  cam.SetAngleOfView(60.0f);
  // 0.5235988 is 30 degrees in radians, half of the new angle; the matrix is rebuilt when
  // GetProjection is next called.
  EXPECT_NEAR(1.0f / tanf(0.5235988f), cam.GetProjection().m[1][1], 1e-5f);
  cam.SetAspectRatio(2.0f);
  // m[0][0] is the vertical scale divided by the aspect ratio, so aspect 2 halves it.
  EXPECT_NEAR(1.0f / tanf(0.5235988f) / 2.0f, cam.GetProjection().m[0][0], 1e-5f);
  cam.SetFarPlane(10.0f);
  EXPECT_NEAR(1.0f, Project(cam, vector3(0.0f, 0.0f, -10.0f)).z, 1e-5f);
  // A copy keeps the state, clean or dirty.
  cam.SetNearPlane(2.0f);
  // The copy is taken after SetNearPlane but before any GetProjection, so the pending change must
  // travel with it for near 2 to map to depth 0.
  zCamera2 copy = cam;
  EXPECT_NEAR(0.0f, Project(copy, vector3(0.0f, 0.0f, -2.0f)).z, 1e-5f);
}

}  // namespace
