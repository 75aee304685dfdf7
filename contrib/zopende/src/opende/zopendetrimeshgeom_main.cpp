// The triangle-mesh geom: a shared mesh by id, joining its space only
// while a mesh gives it a shape, temporal coherence and the queries.
#include <cstring>

#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "opende/zopendegeoms.h"
#include "opende/zopendeserver.h"
#include "opende/zopendetrimesh.h"

Z_IMPLEMENT_CLASS(zOpendeTriMeshGeom, zopendetrimeshgeom, "zopendegeom")

zOpendeTriMeshGeom::~zOpendeTriMeshGeom() { this->ReleaseMesh(); }

const char* zOpendeTriMeshGeom::IdAssertText() const { return "this->id && \"zOpendeTriMeshGeom::id not valid!\""; }

void zOpendeTriMeshGeom::Create(const char* spacePath) {
  zOpendeGeom::Create(spacePath);
  // The path is checked now, but the geom joins its space only once it has data.
  this->GetSpaceId();
  // The geom is created with no data and outside any space. SetMesh or SetTriMeshData join it to
  // the space later.
  this->Own(zOpendeLayer::CreateTriMeshWithoutData());
}

bool zOpendeTriMeshGeom::HasShape(const char* who) {
  // A trimesh has a shape only with both an ODE geom and a mesh. Otherwise it prints which call
  // was refused.
  if (this->id && this->triMesh) return true;
  z_printf("zOpendeTriMeshGeom::%s: '%s' has no mesh, refused\n", who, this->GetFullName().Get());
  return false;
}

bool zOpendeTriMeshGeom::SpaceAlive() {
  const char* path = this->ref_Space.getname();
  // With no stored path, or the path none, the geom has no space to join.
  if (!path || 0 == std::strcmp(path, "none")) return false;
  // The referenced object must still exist, still be a space and still have its ODE space, or it
  // cannot take the geom.
  return this->ref_Space.isvalid() && this->ref_Space->IsA("zopendespace") &&
         static_cast<zOpendeGeom*>(this->ref_Space.get())->id != nullptr;
}

void zOpendeTriMeshGeom::JoinSpace() {
  // The geom joins at most once. It needs an id and a mesh, must not already lie in a space, and
  // must not be held by a transform, since held geoms stay out of spaces.
  if (!this->id || !this->triMesh || zOpendeLayer::GeomGetSpace(this->id) || this->GetHolder()) return;
  if (!this->SpaceAlive()) return;
  zOpendeLayer::SpaceAdd(this->GetSpaceId(), this->id);
}

void zOpendeTriMeshGeom::LeaveCollision() {
  if (!this->id) return;
  // The holder is told first, so the transform lets go of this geom before the geom loses its
  // data.
  if (this->GetHolder()) this->GetHolder()->HeldGeomDestroyed(this);
  dSpaceID s = zOpendeLayer::GeomGetSpace(this->id);
  if (s) zOpendeLayer::SpaceRemove(s, this->id);
  // The geom keeps its ODE id but has no data until SetMesh or SetTriMeshData gives it some.
  zOpendeLayer::GeomTriMeshSetData(this->id, nullptr);
}

void zOpendeTriMeshGeom::ReleaseMesh() {
  zOpendeTriMesh* m = this->triMesh;
  // Without a mesh there is nothing to release, so repeated calls from the destructor and SetMesh
  // do nothing.
  if (!m) return;
  // The geom leaves collision before the mesh can be deleted below, so no space or transform still
  // holds it against freed data.
  this->LeaveCollision();
  this->triMesh = nullptr;
  // The user entry goes before the release, so DropUsers never calls back a geom that has already
  // let go.
  m->RemoveUser(this);
  // The last user unlinks the mesh from its hash list and deletes it.
  if (m->Release() == 0) {
    m->Remove();
    delete m;
  }
}

void zOpendeTriMeshGeom::MeshDestroyed(zOpendeTriMesh* m) {
  // This is reached from DropUsers. There is no Release here because DropUsers zeroes the count
  // itself.
  if (m != this->triMesh) return;
  z_printf("zOpendeTriMeshGeom: '%s' loses mesh '%s' with the server\n", this->GetFullName().Get(), m->GetName());
  this->LeaveCollision();
  this->triMesh = nullptr;
}

void zOpendeTriMeshGeom::SetMesh(const char* meshId) {
  this->CheckId();
  zOpendeServer* server = zOpendeServer::Instance();
  if (!server) {
    z_printf("zOpendeTriMeshGeom::SetMesh: no zopendeserver exists, refused\n");
    return;
  }
  zOpendeTriMesh* m = server->FindTriMesh(meshId ? meshId : "");
  // An unknown id goes to the assertion handler. A null id is looked up as the empty string.
  if (!m) z_assert_failed("triMeshId does not match an existing mesh!", __FILE__, __LINE__);
  // The geom's own mesh stays: releasing it first could destroy it.
  if (m == this->triMesh) return;
  // The old mesh is released before the new one gains a reference. A mesh that other geoms still
  // use survives the release.
  this->ReleaseMesh();
  m->AddRef();
  m->AddUser(this);
  this->triMesh = m;
  // The data is set before JoinSpace, which needs the mesh pointer to be in place.
  zOpendeLayer::GeomTriMeshSetData(this->id, m->GetData());
  this->JoinSpace();
}

const char* zOpendeTriMeshGeom::GetMesh() const { return this->triMesh ? this->triMesh->GetName() : "none"; }

void zOpendeTriMeshGeom::SetTriMeshData(dTriMeshDataID d) {
  this->CheckId();
  // Null data only takes the geom out of collision. The mesh pointer and its reference stay.
  if (!d) {
    this->LeaveCollision();
    return;
  }
  zOpendeLayer::GeomTriMeshSetData(this->id, d);
  // JoinSpace still needs triMesh, so raw data on a geom with no mesh keeps it out of its space.
  this->JoinSpace();
}

// Only numbers 0, 1 and 2 map to ODE classes. Every other number gives -1, which the callers below
// treat as off.
int zOpendeTriMeshGeom::TcClass(int geomClass) {
  switch (geomClass) {
    case 0: return dSphereClass;
    case 1: return dBoxClass;
    case 2: return dCapsuleClass;
    default: return -1;  // cylinder, plane, ray, transform and meshes have no coherence
  }
}

namespace {
// The class number of a temporal-coherence class name, in the order they are compared.
int TcNumber(const char* name) {
  // The numbers are those that TcClass takes. Cylinder is 3, which maps to -1, so enabling it has
  // no effect.
  static const struct {
    const char* name;
    int number;
  } names[] = {{"sphere", 0}, {"box", 1},   {"cylinder", 3},  {"capsule", 2},
               {"ray", 5},    {"plane", 4}, {"trimesh", 7},   {"transform", 6}};
  for (const auto& n : names)
    if (name && 0 == std::strcmp(name, n.name)) return n.number;
  // An unknown or null name is reported as an input error.
  z_input_error("%s is not a valid geom class name!", name ? name : "(null)");
}
}  // namespace

void zOpendeTriMeshGeom::EnableTCByClass(int geomClass, bool on) {
  this->CheckId();
  const int cls = TcClass(geomClass);
  if (cls >= 0) zOpendeLayer::GeomTriMeshEnableTC(this->id, cls, on);
}

bool zOpendeTriMeshGeom::IsTCEnabledByClass(int geomClass) {
  this->CheckId();
  const int cls = TcClass(geomClass);
  // Classes without coherence always read false.
  return cls >= 0 && zOpendeLayer::GeomTriMeshIsTCEnabled(this->id, cls);
}

void zOpendeTriMeshGeom::EnableTC(const char* geomClass, bool on) { this->EnableTCByClass(TcNumber(geomClass), on); }

bool zOpendeTriMeshGeom::IsTCEnabled(const char* geomClass) { return this->IsTCEnabledByClass(TcNumber(geomClass)); }

void zOpendeTriMeshGeom::ClearTCCache() {
  this->CheckId();
  zOpendeLayer::GeomTriMeshClearTCCache(this->id);
}

void zOpendeTriMeshGeom::GetTriangle(int index, vector3& v0, vector3& v1, vector3& v2) {
  this->CheckId();
  // The outputs are zeroed first, so every refusal returns three zero vectors.
  v0 = v1 = v2 = vector3(0, 0, 0);
  if (!this->HasShape("GetTriangle")) return;
  // The index is checked against the mesh's face count before ODE is asked. With 12 faces, 0 to 11
  // pass and 12 is refused.
  if (index < 0 || index >= this->triMesh->GetNumFaces()) {
    z_printf("zOpendeTriMeshGeom::GetTriangle: triangle %d outside 0..%d, refused\n", index,
             this->triMesh->GetNumFaces() - 1);
    return;
  }
  zOpendeLayer::GeomTriMeshGetTriangle(this->id, index, v0, v1, v2);
}

vector3 zOpendeTriMeshGeom::GetPoint(int index, float u, float v) {
  this->CheckId();
  if (!this->HasShape("GetPoint")) return vector3(0, 0, 0);
  if (index < 0 || index >= this->triMesh->GetNumFaces()) {
    z_printf("zOpendeTriMeshGeom::GetPoint: triangle %d outside 0..%d, refused\n", index,
             this->triMesh->GetNumFaces() - 1);
    return vector3(0, 0, 0);
  }
  return zOpendeLayer::GeomTriMeshGetPoint(this->id, index, u, v);
}

void zOpendeTriMeshGeom::SetCallback(dTriCallback* cb) {
  this->CheckId();
  zOpendeLayer::GeomTriMeshSetCallback(this->id, cb);
}

dTriCallback* zOpendeTriMeshGeom::GetCallback() {
  this->CheckId();
  return zOpendeLayer::GeomTriMeshGetCallback(this->id);
}

void zOpendeTriMeshGeom::SetArrayCallback(dTriArrayCallback* cb) {
  this->CheckId();
  zOpendeLayer::GeomTriMeshSetArrayCallback(this->id, cb);
}

dTriArrayCallback* zOpendeTriMeshGeom::GetArrayCallback() {
  this->CheckId();
  return zOpendeLayer::GeomTriMeshGetArrayCallback(this->id);
}

void zOpendeTriMeshGeom::SetRayCallback(dTriRayCallback* cb) {
  this->CheckId();
  zOpendeLayer::GeomTriMeshSetRayCallback(this->id, cb);
}

dTriRayCallback* zOpendeTriMeshGeom::GetRayCallback() {
  this->CheckId();
  return zOpendeLayer::GeomTriMeshGetRayCallback(this->id);
}

bool zOpendeTriMeshGeom::SaveCmds(zPersistServer* ps) {
  if (!zOpendeGeom::SaveCmds(ps)) return false;
  zCmd* cmd = nullptr;
  if (this->triMesh) {
    // The mesh is saved by id only, so replaying SetMesh needs a mesh of that id in the server by
    // then.
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'M', 'S', 'H'));
    cmd->In()->SetS(this->triMesh->GetName());
    ps->PutCmd(cmd);
  }
  // Cylinder always saves false because its number maps to no ODE class. TcNumber matches these
  // names again when the file is loaded.
  static const char* const saved[] = {"sphere", "box", "capsule", "cylinder"};
  static const int numbers[] = {0, 1, 2, 3};
  for (int i = 0; i < 4; i++) {
    cmd = ps->GetCmd(this, Z_FOURCC('E', 'T', 'C', '_'));
    cmd->In()->SetS(saved[i]);
    cmd->In()->SetB(this->IsTCEnabledByClass(numbers[i]));
    ps->PutCmd(cmd);
  }
  return true;
}

namespace zopendetrimeshgeom_main {
namespace {

zOpendeTriMeshGeom* M(zObject* o) { return static_cast<zOpendeTriMeshGeom*>(o); }

void n_SetMesh(zObject* o, zCmd* cmd) { M(o)->SetMesh(cmd->In()->GetS()); }
void n_GetMesh(zObject* o, zCmd* cmd) { cmd->Out()->SetS(M(o)->GetMesh()); }
void n_EnableTC(zObject* o, zCmd* cmd) {
  // The class name is read in its own statement so it comes before the flag, since C++ does not
  // fix the order in which function arguments are evaluated.
  const char* cls = cmd->In()->GetS();
  M(o)->EnableTC(cls, cmd->In()->GetB());
}
void n_IsTCEnabled(zObject* o, zCmd* cmd) { cmd->Out()->SetB(M(o)->IsTCEnabled(cmd->In()->GetS())); }
void n_ClearTCCache(zObject* o, zCmd*) { M(o)->ClearTCCache(); }
void n_GetTriangle(zObject* o, zCmd* cmd) {
  vector3 v[3];
  M(o)->GetTriangle(cmd->In()->GetI(), v[0], v[1], v[2]);
  // Nine floats go out: x, y and z of the first corner, then of the second, then of the third.
  for (const vector3& p : v) {
    cmd->Out()->SetF(p.x);
    cmd->Out()->SetF(p.y);
    cmd->Out()->SetF(p.z);
  }
}
void n_GetPoint(zObject* o, zCmd* cmd) {
  const int index = cmd->In()->GetI();
  // u is read before the call for the same reason, which keeps v as the third input.
  const float u = cmd->In()->GetF();
  const vector3 p = M(o)->GetPoint(index, u, cmd->In()->GetF());
  cmd->Out()->SetF(p.x);
  cmd->Out()->SetF(p.y);
  cmd->Out()->SetF(p.z);
}

}  // namespace
}  // namespace zopendetrimeshgeom_main

void zopendetrimeshgeom_initcmds(zClass* cl) {
  using namespace zopendetrimeshgeom_main;
  cl->BeginCmds();
  cl->AddCmd("v_SetMesh_s", Z_FOURCC('S', 'M', 'S', 'H'), n_SetMesh);
  cl->AddCmd("s_GetMesh_v", Z_FOURCC('G', 'M', 'S', 'H'), n_GetMesh);
  cl->AddCmd("v_EnableTC_sb", Z_FOURCC('E', 'T', 'C', '_'), n_EnableTC);
  cl->AddCmd("b_IsTCEnabled_s", Z_FOURCC('I', 'T', 'C', 'E'), n_IsTCEnabled);
  cl->AddCmd("v_ClearTCCache_v", Z_FOURCC('C', 'T', 'C', 'C'), n_ClearTCCache);
  cl->AddCmd("fffffffff_GetTriangle_i", Z_FOURCC('G', 'T', 'R', 'I'), n_GetTriangle);
  cl->AddCmd("fff_GetPoint_iff", Z_FOURCC('G', 'P', 'N', 'T'), n_GetPoint);
  cl->EndCmds();
}
