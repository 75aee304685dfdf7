// The wrapper server: the mesh registry and the named contact surfaces.
#include <cfloat>
#include <cstring>

#include "kernel/zfileserver2.h"
#include "kernel/zpersistserver.h"
#include "opende/zopendeserver.h"

Z_IMPLEMENT_CLASS(zOpendeServer, zopendeserver, "zroot")

zOpendeServer* zOpendeServer::instance = nullptr;

// Only the first server becomes `instance`. A later one logs and runs, but the first stays the one
// in use.
zOpendeServer::zOpendeServer() {
  if (!instance) instance = this;
  else z_printf("zOpendeServer: a server exists already; the first one stays in use\n");
}

zOpendeServer::~zOpendeServer() {
  // Every mesh goes, whether geoms still count on it or not: those geoms forget it first.
  while (zOpendeTriMesh* m = static_cast<zOpendeTriMesh*>(this->meshes.GetHead())) {
    // DropUsers runs before the mesh is deleted, so that its geoms forget it first.
    m->DropUsers();
    m->Remove();
    delete m;
  }
  delete[] this->surfaces;
  this->surfaces = nullptr;
  this->numSurfaces = 0;
  if (instance == this) instance = nullptr;
  // odeUse, destroyed after this body, makes the close that matches the constructor's init.
}

void zOpendeServer::NewTriMesh(const char* id, const char* filename, int group) {
  z_assert(id);
  // A repeated id is ignored silently, and the first mesh stays.
  if (this->FindTriMesh(id)) return;  // an id already registered keeps its mesh
  zFileServer2* fs = zFileServer2::Instance();
  zOpendeTriMesh* m = new zOpendeTriMesh(id);
  // A missing file server or file name fails here just as a failed Load does. The unregistered
  // mesh is deleted either way.
  if (!fs || !filename || !m->Load(fs, filename, group)) {
    z_printf("zOpendeServer::NewTriMesh: '%s' from '%s' group %d: failed to load mesh\n", id,
             filename ? filename : "(null)", group);
    delete m;
    return;
  }
  this->meshes.AddTail(m);
}

void zOpendeServer::DeleteTriMesh(const char* id) {
  z_assert(id);
  zOpendeTriMesh* m = this->FindTriMesh(id);
  if (!m) return;
  // The mesh has to be unused; z_assert_failed is reached while any reference is still counted.
  if (m->GetRef() != 0) z_assert_failed("TriMesh is still in use!", __FILE__, __LINE__);
  m->Remove();
  delete m;
}

zOpendeTriMesh* zOpendeServer::FindTriMesh(const char* id) {
  z_assert(id);
  return static_cast<zOpendeTriMesh*>(this->meshes.Find(id));
}

// Counts by walking the whole mesh list.
int zOpendeServer::GetNumTriMeshes() const {
  int n = 0;
  for (zHashNode* m = this->meshes.GetHead(); m; m = m->GetSucc()) n++;
  return n;
}

void zOpendeServer::BeginSurfaces(int num) {
  z_assert(!this->inBeginSurfaces);
  // The count must lie between 1 and MaxSurfaces. A refused count leaves inBeginSurfaces false, so
  // the per-entry calls later fail their assert.
  if (num <= 0 || num > MaxSurfaces) {
    z_printf("zOpendeServer::BeginSurfaces: %d entries, 1 to %d allowed, refused\n", num, MaxSurfaces);
    return;
  }
  this->inBeginSurfaces = true;
  this->surfaces = new Surface[num];
  // Every parameter (and the padding) starts at zero, whatever ODE's record holds.
  for (int i = 0; i < num; i++) std::memset(&this->surfaces[i].params, 0, sizeof(dSurfaceParameters));
  this->numSurfaces = num;
}

// Valid entries run from 0 to numSurfaces - 1. With 4 entries, index 4 is refused with the message
// "outside 0..3".
bool zOpendeServer::CheckSurface(int index, const char* who) {
  z_assert(this->inBeginSurfaces);
  if (index >= 0 && index < this->numSurfaces) return true;
  z_printf("zOpendeServer::%s: entry %d outside 0..%d, refused\n", who, index, this->numSurfaces - 1);
  return false;
}

void zOpendeServer::AddSurface(int index, const char* name) {
  // A null name is stored as the empty string.
  if (this->CheckSurface(index, "AddSurface")) this->surfaces[index].name = name ? name : "";
}

void zOpendeServer::EnableSurfaceParam(int index, const char* flag) {
  if (!this->CheckSurface(index, "EnableSurfaceParam")) return;
  static const struct {
    const char* name;
    int bit;
  } flags[] = {{"fdir1", dContactFDir1},
               {"approxfdir1", dContactApprox1_1},
               {"approxfdir2", dContactApprox1_2},
               {"approxfboth", dContactApprox1_1 | dContactApprox1_2}};
  for (const auto& f : flags) {
    // The first matching flag name ORs its bit into the entry's mode. A null or unknown name falls
    // through to an input error.
    if (flag && 0 == std::strcmp(flag, f.name)) {
      this->surfaces[index].params.mode |= f.bit;
      return;
    }
  }
  z_input_error("zOpendeServer::EnableSurfaceParam() - unrecognized param %s", flag ? flag : "(null)");
}

void zOpendeServer::SetSurfaceParam(int index, const char* param, float value) {
  if (!this->CheckSurface(index, "SetSurfaceParam")) return;
  dSurfaceParameters& p = this->surfaces[index].params;
  // ODE's infinite friction, as the largest finite float.
  const dReal v = value;
  // Only mu and mu2 take `friction`, so a negative value such as -1 becomes FLT_MAX while 0.5
  // stays 0.5. Every other parameter takes the value as given.
  const dReal friction = value < 0 ? (dReal)FLT_MAX : v;
  const char* n = param ? param : "";
  // mu sets no mode bit, while every other name also sets its mode bit; bounce and bvel share
  // dContactBounce.
  if (0 == std::strcmp(n, "mu")) p.mu = friction;
  else if (0 == std::strcmp(n, "mu2")) p.mu2 = friction, p.mode |= dContactMu2;
  else if (0 == std::strcmp(n, "cfm")) p.soft_cfm = v, p.mode |= dContactSoftCFM;
  else if (0 == std::strcmp(n, "erp")) p.soft_erp = v, p.mode |= dContactSoftERP;
  else if (0 == std::strcmp(n, "bounce")) p.bounce = v, p.mode |= dContactBounce;
  else if (0 == std::strcmp(n, "bvel")) p.bounce_vel = v, p.mode |= dContactBounce;
  else if (0 == std::strcmp(n, "motion1")) p.motion1 = v, p.mode |= dContactMotion1;
  else if (0 == std::strcmp(n, "motion2")) p.motion2 = v, p.mode |= dContactMotion2;
  else if (0 == std::strcmp(n, "slip1")) p.slip1 = v, p.mode |= dContactSlip1;
  else if (0 == std::strcmp(n, "slip2")) p.slip2 = v, p.mode |= dContactSlip2;
  else z_input_error("zOpendeServer::SetSurfaceParam() - unrecognized param %s", n);
}

void zOpendeServer::EndSurfaces() { z_assert(this->inBeginSurfaces); }

// A null name matches an empty one. The first matching entry wins, and -1 means no match.
int zOpendeServer::GetSurfaceIndex(const char* name) {
  z_assert(this->inBeginSurfaces);
  for (int i = 0; i < this->numSurfaces; i++) {
    const char* n = this->surfaces[i].name.Get();
    if (0 == std::strcmp(n ? n : "", name ? name : "")) return i;
  }
  return -1;
}

// An out-of-range index logs and returns null.
dSurfaceParameters* zOpendeServer::GetSurface(int index) {
  return this->CheckSurface(index, "GetSurface") ? &this->surfaces[index].params : nullptr;
}
