// The pick server: rays through the display and the camera, collided
// with geoms and spaces (nested spaces included).
#include <cmath>
#include <cstring>

#include "gfx2/zcamera2.h"
#include "gfx2/zdisplaymode2.h"
#include "kernel/zclass.h"
#include "opende/zopendepickserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zOpendePickServer, zopendepickserver, "zroot")

zOpendePickServer::zOpendePickServer() { this->ray = zOpendeLayer::CreateRay(nullptr, 1.0f); }

zOpendePickServer::~zOpendePickServer() {
  if (this->ray) zOpendeLayer::GeomDestroy(this->ray);
  this->ray = nullptr;
}

// Takes device coordinates in -1..1, with x to the right and y up. It sets `out` from a point on
// the near plane to the matching point on the far plane, both in world space via the inverse view
// matrix.
void zOpendePickServer::MakeRay(float nx, float ny, line3& out) {
  zGfxServer2* gfx = this->ref_GfxServer.get();
  zCamera2& cam = gfx->GetCamera();
  // Any camera type other than 0 returns here with `out` untouched. A near plane that is not
  // positive or a far plane that is not finite does the same below.
  if (cam.GetType() != 0) return;
  const float n = cam.GetNearPlane();
  const float f = cam.GetFarPlane();
  if (!(n > 0) || !std::isfinite(f)) {
    z_printf("zOpendePickServer::GetPickRay: the camera's near plane is not positive, no ray\n");
    return;
  }
  // These are the half height and half width of the near plane. A 90-degree view with near 1 gives
  // h = tan(45°) = 1, aspect 2 gives w = 2, and so nx = 0.5 lands at x = 1.
  const float h = std::tan(cam.GetAngleOfViewRadians() * 0.5f) * n;
  const float w = cam.GetAspectRatio() * h;
  const float x = nx * w;
  const float y = ny * h;
  const matrix44& inv = gfx->GetTransform(zGfxServer2::InvView);
  const vector3 nearPoint = inv.TransformCoord(vector3(x, y, -n));
  // Scaling x and y by f/n keeps the far point on the same line from the eye. With n = 1 and f =
  // 100, (1, 0.5, -1) becomes (100, 50, -100).
  const vector3 farPoint = inv.TransformCoord(vector3(x * f / n, y * f / n, -f));
  out.Set(nearPoint, farPoint);
}

void zOpendePickServer::GetPickRay(int x, int y, line3& out) {
  z_assert(this->ref_GfxServer.isvalid());
  const zDisplayMode2& mode = this->ref_GfxServer->GetDisplayMode();
  const float width = mode.GetWidth(), height = mode.GetHeight();
  if (width <= 0 || height <= 0) {
    z_printf("zOpendePickServer::GetPickRay: the display has no size, no ray\n");
    return;
  }
  // Converts pixels to device coordinates with y flipped. On an 800 by 600 display, (400, 300)
  // maps to (0, 0) and (0, 0) maps to (-1, 1).
  this->MakeRay(x / (width * 0.5f) - 1.0f, 1.0f - y / (height * 0.5f), out);
}

void zOpendePickServer::GetPickRay(float x, float y, line3& out) {
  z_assert(this->ref_GfxServer.isvalid());
  // Takes fractions of the display from 0 to 1, so (0.25, 0) maps to (-0.5, 1) on the top edge.
  this->MakeRay(2.0f * x - 1.0f, 1.0f - 2.0f * y, out);
}

// Points the one shared ray geom from the line's `b` along `m`, sets its length to the line's
// length, and turns the flag bits into ODE's ray settings.
void zOpendePickServer::ConfigureRay(const line3& line, int flags) {
  zOpendeLayer::GeomRaySet(this->ray, line.b, line.m);
  zOpendeLayer::GeomRaySetLength(this->ray, line.Length());
  zOpendeLayer::GeomRaySetParams(this->ray, (flags & FirstContact) != 0, (flags & BackfaceCull) != 0);
  zOpendeLayer::GeomRaySetClosestHit(this->ray, (flags & ClosestHit) != 0);
}

// Hands each pair of the ray with `geom`, or with the geoms of a space, to the caller's callback
// along with `data`. Nothing is counted here.
void zOpendePickServer::Collide(dGeomID geom, void* data, dNearCallback* callback, const line3& line, int flags) {
  if (!geom || !callback) {
    z_printf("zOpendePickServer::Collide: no geom or no callback, refused\n");
    return;
  }
  this->ConfigureRay(line, flags);
  zOpendeLayer::SpaceCollide2(this->ray, geom, data, callback);
}

// Returns the number of contacts written to `contacts`. With neither DirectCollide nor
// ClosestContact set, it collides nothing and returns 0.
int zOpendePickServer::Collide(dGeomID geom, const line3& line, int maxContacts, dContactGeom* contacts, int stride,
                               int flags) {
  z_assert((maxContacts > 0) && contacts);
  if (!geom) return 0;
  this->ConfigureRay(line, flags);
  if (flags & DirectCollide) {
    // ODE's plain collide works on single geoms, so a space is turned away here.
    if (zOpendeLayer::GeomIsSpace(geom)) {
      z_printf("zOpendePickServer::Collide: a space cannot be collided directly, refused\n");
      return 0;
    }
    return zOpendeLayer::Collide(this->ray, geom, maxContacts, contacts, stride);
  }
  if (flags & ClosestContact) {
    // PickNearCallback writes into this record, and a null `g2` marks it as still empty. `contact`
    // is cleared afterwards, so it is only set during this call.
    this->contact = contacts;
    contacts->g2 = nullptr;
    zOpendeLayer::SpaceCollide2(this->ray, geom, this, PickNearCallback);
    const int found = contacts->g2 ? 1 : 0;
    this->contact = nullptr;
    return found;
  }
  return 0;
}

void zOpendePickServer::PickNearCallback(void* data, dGeomID o1, dGeomID o2) {
  zOpendePickServer* self = static_cast<zOpendePickServer*>(data);
  dGeomID rayGeom = o1, other = o2;
  // The ray may come as either argument, so its class decides which one is the other geom.
  if (zOpendeLayer::GeomGetClass(o1) != dRayClass) {
    rayGeom = o2;
    other = o1;
  }
  // A space inside the picked space: look at its geoms too.
  if (zOpendeLayer::GeomIsSpace(other)) {
    zOpendeLayer::SpaceCollide2(rayGeom, other, data, PickNearCallback);
    return;
  }
  dContactGeom local;
  if (zOpendeLayer::Collide(rayGeom, other, 1, &local, (int)sizeof(dContactGeom)) < 1) return;
  dContactGeom* best = self->contact;
  // A ray contact's depth is its distance from the ray's start, so the smallest depth is the
  // nearest hit. The first hit always fills the empty record.
  if (!best->g2 || local.depth < best->depth) *best = local;
}
