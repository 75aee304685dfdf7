// The collision spaces: creation of the three kinds, geoms added and
// removed by path, and a destruction that leaves owned geoms to their objects.
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "opende/zopendegeoms.h"
#include "opende/zopendespace.h"

Z_IMPLEMENT_CLASS(zOpendeSpace, zopendespace, "zopendegeom")
Z_IMPLEMENT_CLASS_NOCMDS(zOpendeSimpleSpace, zopendesimplespace, "zopendespace")
Z_IMPLEMENT_CLASS(zOpendeHashSpace, zopendehashspace, "zopendespace")
Z_IMPLEMENT_CLASS(zOpendeQuadTreeSpace, zopendequadtreespace, "zopendespace")

zOpendeSpace::~zOpendeSpace() {
  // A space whose ODE space was never created has no id, so there is nothing to empty.
  if (!this->id) return;
  // ODE's cleanup would destroy geoms their objects still own: take those out first.
  dSpaceID s = this->SpaceId();
  // Walks from the last index down to 0 because each removal shifts the later geoms down by one.
  // Counting up would skip the geom that follows each removed one.
  for (int i = zOpendeLayer::SpaceGetNumGeoms(s) - 1; i >= 0; i--) {
    dGeomID g = zOpendeLayer::SpaceGetGeom(s, i);
    // Only geoms that an object owns are taken out. The rest stay in the space and go with it when
    // ODE destroys it.
    if (g && zOpendeGeom::IsOwned(g)) zOpendeLayer::SpaceRemove(s, g);
  }
  // The geom base destroys the ODE space (a space is a geom) and forgets it.
}

// Saves through zRoot directly, so the commands that zOpendeGeom::SaveCmds would write are never
// written for a space.
bool zOpendeSpace::SaveCmds(zPersistServer* ps) { return zRoot::SaveCmds(ps); }

const char* zOpendeSpace::IdAssertText() const { return "this->id && \"zOpendeSpace::id not valid!\""; }

// A null path is looked up as the empty string. If the object found is missing or is not a geom,
// the assertion handler is called.
zOpendeGeom* zOpendeSpace::GeomAt(const char* path) {
  zRoot* temp = zKernelServer::ks->Lookup(path ? path : "");
  zOpendeGeom* g = dynamic_cast<zOpendeGeom*>(temp);
  if (!g) z_assert_failed("temp && temp->IsA( this->kernelServer->FindClass( \"zopendegeom\" ) )", __FILE__, __LINE__);
  return g;
}

void zOpendeSpace::SetCleanup(bool on) {
  this->CheckId();
  zOpendeLayer::SpaceSetCleanup(this->SpaceId(), on);
}

bool zOpendeSpace::GetCleanup() {
  this->CheckId();
  return zOpendeLayer::SpaceGetCleanup(this->SpaceId());
}

void zOpendeSpace::AddGeom(const char* path) {
  this->CheckId();
  zOpendeGeom* g = this->GeomAt(path);
  // A geom object whose ODE geom was never created has nothing to put into a space.
  if (!g->id) {
    z_printf("zOpendeSpace::AddGeom: '%s' has no ODE geom, refused\n", path);
    return;
  }
  // A geom held by a transform must stay out of every space. The transform makes the same demand
  // when it takes a geom.
  if (g->GetHolder()) {
    z_printf("zOpendeSpace::AddGeom: '%s' is held by a transform, refused\n", path);
    return;
  }
  // HasShape prints its own refusal, so nothing more is printed here.
  if (!g->HasShape("AddGeom")) return;
  this->AddGeomId(g->id);
}

void zOpendeSpace::RemoveGeom(const char* path) {
  this->CheckId();
  zOpendeGeom* g = this->GeomAt(path);
  // A geom that lies in another space, or in none, is refused here rather than passed to ODE.
  if (!this->ContainsGeomId(g->id)) {
    z_printf("zOpendeSpace::RemoveGeom: '%s' is not in this space, refused\n", path);
    return;
  }
  this->RemoveGeomId(g->id);
}

bool zOpendeSpace::ContainsGeom(const char* path) {
  this->CheckId();
  return this->ContainsGeomId(this->GeomAt(path)->id);
}

int zOpendeSpace::GetNumGeoms() {
  this->CheckId();
  return zOpendeLayer::SpaceGetNumGeoms(this->SpaceId());
}

void zOpendeSpace::AddGeomId(dGeomID g) {
  this->CheckId();
  zOpendeLayer::SpaceAdd(this->SpaceId(), g);
}

void zOpendeSpace::RemoveGeomId(dGeomID g) {
  this->CheckId();
  // A null id is ignored here, while AddGeomId passes any id through.
  if (g) zOpendeLayer::SpaceRemove(this->SpaceId(), g);
}

bool zOpendeSpace::ContainsGeomId(dGeomID g) {
  this->CheckId();
  return zOpendeLayer::SpaceQuery(this->SpaceId(), g);
}

dGeomID zOpendeSpace::GetGeom(int index) {
  this->CheckId();
  return zOpendeLayer::SpaceGetGeom(this->SpaceId(), index);
}

void zOpendeSpace::Collide(void* data, dNearCallback* callback) {
  this->CheckId();
  // A null callback is refused before ODE could try to call it for each near pair.
  if (!callback) {
    z_printf("zOpendeSpace::Collide: no callback, refused\n");
    return;
  }
  zOpendeLayer::SpaceCollide(this->SpaceId(), data, callback);
}

void zOpendeSimpleSpace::Create(const char* spacePath) {
  zOpendeGeom::Create(spacePath);
  // ODE spaces are geoms, so the new space id is owned as a geom id. It is created inside the
  // parent space that GetSpaceId returns for the path given to the base Create.
  this->Own(reinterpret_cast<dGeomID>(zOpendeLayer::SimpleSpaceCreate(this->GetSpaceId())));
}

void zOpendeHashSpace::Create(const char* spacePath) {
  zOpendeGeom::Create(spacePath);
  this->Own(reinterpret_cast<dGeomID>(zOpendeLayer::HashSpaceCreate(this->GetSpaceId())));
}

void zOpendeHashSpace::SetLevels(int minLevel, int maxLevel) {
  this->CheckId();
  zOpendeLayer::HashSpaceSetLevels(this->SpaceId(), minLevel, maxLevel);
}

void zOpendeHashSpace::GetLevels(int& minLevel, int& maxLevel) {
  this->CheckId();
  zOpendeLayer::HashSpaceGetLevels(this->SpaceId(), minLevel, maxLevel);
}

void zOpendeQuadTreeSpace::Create(const char*) { z_input_error("Not implemented!"); }

// The quadtree space needs a centre, extents and a depth, which the plain Create cannot take, so
// it is built here.
void zOpendeQuadTreeSpace::Create2(const char* spacePath, const vector3& centre, const vector3& extents, int depth) {
  zOpendeGeom::Create(spacePath);
  this->Own(reinterpret_cast<dGeomID>(zOpendeLayer::QuadTreeSpaceCreate(this->GetSpaceId(), centre, extents, depth)));
}
