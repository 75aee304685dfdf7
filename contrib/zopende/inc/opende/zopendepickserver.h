/*
  zOpendePickServer (script class "zopendepickserver", no script commands):
  picking for code that uses the scriptable ODE objects. It turns a point
  on the display into a ray through the graphics server's current camera
  (perspective cameras only) and intersects that ray with an ODE geom or
  space, either through the caller's near callback or into a contact
  array (closest contact found through a space collision with flag 0x10).

      zOpendePickServer* pick = ...;                 // new zopendepickserver /sys/servers/pick
      line3 ray;
      pick->GetPickRay(mouseX, mouseY, ray);
      dContactGeom hit;
      if (pick->Collide(space->id, ray, 1, &hit, sizeof(dContactGeom),
                        zOpendePickServer::ClosestContact)) ...;

  Spaces found inside the picked space are searched as well. A display
  without size or a camera whose near plane is not positive gives no ray.
*/
#pragma once

#include "gfx2/zgfxserver2.h"
#include "kernel/zautoref.h"
#include "kernel/zroot.h"
#include "mathlib/line.h"
#include "opende/zopendelayer.h"

class zOpendePickServer : public zRoot {
 public:
  // Query flags.
  enum Flags {
    FirstContact = 0x1,    // the ray's first-contact parameter
    ClosestHit = 0x2,      // the ray's closest-hit setting
    BackfaceCull = 0x4,    // the ray's backface-cull parameter
    DirectCollide = 0x8,   // collide the ray directly with the given geom
    ClosestContact = 0x10  // the closest contact through a space collision
  };

  // Makes the ray (length 1, in no space).
  zOpendePickServer();
  ~zOpendePickServer() override;

  // The ray through pixel (x, y) of the display, from the near to the far plane.
  void GetPickRay(int x, int y, line3& out);
  // The same for relative coordinates (0 to 1 across the display).
  void GetPickRay(float x, float y, line3& out);
  // Collides the ray with `geom` (a geom or space) through the caller's near callback.
  void Collide(dGeomID geom, void* data, dNearCallback* callback, const line3& line, int flags);
  // Contacts of the ray with `geom` (DirectCollide) or the closest contact (ClosestContact); 0 otherwise.
  int Collide(dGeomID geom, const line3& line, int maxContacts, dContactGeom* contacts, int stride, int flags);
  // The ODE ray geom used for every query.
  dGeomID GetRay() const { return this->ray; }

 private:
  // The ray through normalised display point (nx, ny) into `out`; `out` is left alone without a perspective camera.
  void MakeRay(float nx, float ny, line3& out);
  // Sets the ray from the line and the flags.
  void ConfigureRay(const line3& line, int flags);
  // Keeps the closest contact of the ray with the pair's other geom; descends into spaces.
  static void PickNearCallback(void* data, dGeomID o1, dGeomID o2);

  zOpendeUse odeUse;
  dGeomID ray = nullptr;
  dContactGeom* contact = nullptr;
  zAutoRef<zGfxServer2> ref_GfxServer{"/sys/servers/gfx"};
};
