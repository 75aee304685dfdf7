// The geom base: creation in a space by path, the body, the pose, the
// bits, the class name and the saved commands.
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "opende/zopendebody.h"
#include "opende/zopendegeoms.h"
#include "zopendecmdargs.h"

Z_IMPLEMENT_CLASS(zOpendeGeom, zopendegeom, "zroot")

namespace {
// Only the literal "none" counts; a null path gives false here, so each caller deals with null on
// its own.
bool IsNone(const char* path) { return path && 0 == std::strcmp(path, "none"); }
// The ODE geoms that geom objects own: a space must never destroy these.
std::mutex ownedMutex;
// Shared by every geom object and guarded by ownedMutex; only non-null ids are ever inserted.
std::unordered_set<dGeomID> owned;
}  // namespace

// The lookup holds the mutex so it never runs while a constructor or destructor is changing the
// set.
bool zOpendeGeom::IsOwned(dGeomID g) {
  std::lock_guard<std::mutex> lock(ownedMutex);
  return owned.count(g) != 0;
}

// The id is stored even when null, but a null id is never added to the set, so Own(nullptr) only
// clears this->id.
void zOpendeGeom::Own(dGeomID g) {
  this->id = g;
  if (!g) return;
  std::lock_guard<std::mutex> lock(ownedMutex);
  owned.insert(g);
}

// bodyPath starts as "none", so a geom never attached saves SetBody "none", which replays as a
// detach.
zOpendeGeom::zOpendeGeom() : bodyPath("none") {}

// The holder hears of the destruction while this object is still whole. The id leaves the owned
// set before GeomDestroy, so the set never names a destroyed geom.
zOpendeGeom::~zOpendeGeom() {
  if (this->holder) this->holder->HeldGeomDestroyed(this);
  this->holder = nullptr;
  if (this->id) {
    {
      std::lock_guard<std::mutex> lock(ownedMutex);
      owned.erase(this->id);
    }
    zOpendeLayer::GeomDestroy(this->id);
  }
  this->id = nullptr;
}

const char* zOpendeGeom::IdAssertText() const { return "this->id && \"zOpendeGeom::id not valid!\""; }

// Reports the text from IdAssertText instead of going through z_assert.
void zOpendeGeom::CheckId() const {
  if (!this->id) z_assert_failed(this->IdAssertText(), __FILE__, __LINE__);
}

// Every pose and body accessor goes through here; a geom with no pose and no body gets a printed
// refusal and false instead of a call into ODE.
bool zOpendeGeom::Placeable(const char* who) const {
  if (zOpendeLayer::IsPlaceable(this->id)) return true;
  z_printf("%s::%s: '%s' has no pose and no body, refused\n", this->GetClass()->GetProperName(), who,
           this->GetFullName().Get());
  return false;
}

// Records the space path and nothing else: no ODE geom is made here, and the assert requires that
// no id exists yet.
void zOpendeGeom::Create(const char* spacePath) {
  z_assert(spacePath);
  z_assert(0 == this->id);
  this->ref_Space.set(spacePath);
}

// Gives null when no path or "none" was recorded; otherwise the reference must resolve to a
// zopendespace, whose geom id is reinterpreted as its space id.
dSpaceID zOpendeGeom::GetSpaceId() {
  const char* path = this->ref_Space.getname();
  if (!path || IsNone(path)) return nullptr;
  z_assert(this->ref_Space.isvalid());
  zRoot* obj = this->ref_Space.get();
  if (!obj->IsA("zopendespace"))
    z_assert_failed("this->ref_Space->IsA( this->kernelServer->FindClass( \"zopendespace\" ) )", __FILE__, __LINE__);
  return reinterpret_cast<dSpaceID>(static_cast<zOpendeGeom*>(obj)->id);
}

// Three outcomes: "none" detaches, a valid body with an ODE body attaches, and anything else is
// refused. Each path either changes both the ODE geom and bodyPath or changes neither.
void zOpendeGeom::SetBody(const char* path) {
  this->CheckId();
  if (!this->Placeable("SetBody")) return;
  if (IsNone(path)) {
    // "none" detaches as well, so that the saved path and the ODE geom agree.
    zOpendeLayer::GeomSetBody(this->id, nullptr);
    this->bodyPath = "none";
    return;
  }
  // A null path becomes an empty name, whose lookup yields no body and so reaches the assert
  // below.
  zRoot* temp = zKernelServer::ks->Lookup(path ? path : "");
  zOpendeBody* body = dynamic_cast<zOpendeBody*>(temp);
  if (!body)
    z_assert_failed("temp && temp->IsA( this->kernelServer->FindClass( \"zopendebody\" ) ) && \"body in call to "
                    "zOpendeGeom::SetBody() is invalid!\"",
                    __FILE__, __LINE__);
  // A body object whose ODE body is missing is refused, and bodyPath keeps its old value.
  if (!body->id) {
    z_printf("%s::SetBody: '%s' has no ODE body, refused\n", this->GetClass()->GetProperName(), path);
    return;
  }
  zOpendeLayer::GeomSetBody(this->id, body->id);
  // The path is stored only after ODE accepted the body, so SaveCmds writes the body the geom
  // really has.
  this->bodyPath = path;
}

void zOpendeGeom::SetPosition(const vector3& p) {
  this->CheckId();
  if (this->Placeable("SetPosition")) zOpendeLayer::GeomSetPosition(this->id, p);
}

void zOpendeGeom::SetRotation(const matrix33& m) {
  this->CheckId();
  if (!this->Placeable("SetRotation")) return;
  // The matrix is validated before ODE sees it; on refusal the old rotation stays.
  if (!zOpendeLayer::IsValidRotation(m)) {
    z_printf("%s::SetRotation: the matrix is no usable rotation, refused\n", this->GetClass()->GetProperName());
    return;
  }
  zOpendeLayer::GeomSetRotation(this->id, m);
}

void zOpendeGeom::SetQuaternion(const quaternion& q) {
  this->CheckId();
  if (!this->Placeable("SetQuaternion")) return;
  if (!zOpendeLayer::IsValidQuaternion(q)) {
    z_printf("%s::SetQuaternion: a zero or non-finite quaternion, refused\n", this->GetClass()->GetProperName());
    return;
  }
  zOpendeLayer::GeomSetQuaternion(this->id, q);
}

vector3 zOpendeGeom::GetPosition() {
  this->CheckId();
  // A geom without a pose yields a zero vector here, and a default matrix or default quaternion
  // from the next two getters, after the printed refusal.
  if (!this->Placeable("GetPosition")) return vector3(0, 0, 0);
  return zOpendeLayer::GeomGetPosition(this->id);
}

matrix33 zOpendeGeom::GetRotation() {
  this->CheckId();
  if (!this->Placeable("GetRotation")) return matrix33();
  return zOpendeLayer::GeomGetRotation(this->id);
}

quaternion zOpendeGeom::GetQuaternion() {
  this->CheckId();
  if (!this->Placeable("GetQuaternion")) return quaternion();
  return zOpendeLayer::GeomGetQuaternion(this->id);
}

// Spaces are checked before the class switch, so a space reports "uknown". Scripts compare against
// these exact strings, that spelling included.
const char* zOpendeGeom::GetGeomClassName() {
  this->CheckId();
  if (zOpendeLayer::GeomIsSpace(this->id)) return "uknown";
  switch (zOpendeLayer::GeomGetClass(this->id)) {
    case dSphereClass: return "sphere";
    case dBoxClass: return "box";
    case dCapsuleClass: return "capsule";
    case dCylinderClass: return "cylinder";
    case dPlaneClass: return "plane";
    case dRayClass: return "ray";
    case dGeomTransformClass: return "transform";
    case dTriMeshClass: return "mesh";
    default: return "uknown";
  }
}

// Zeroed first so the caller always receives a defined box, even when HasShape refuses.
void zOpendeGeom::GetAABB(float aabb[6]) {
  this->CheckId();
  for (int i = 0; i < 6; i++) aabb[i] = 0;
  if (this->HasShape("GetAABB")) zOpendeLayer::GeomGetAABB(this->id, aabb);
}

void zOpendeGeom::SetCategoryBits(int bits) {
  this->CheckId();
  // The cast through long sign-extends: -1 becomes an unsigned long with every bit set, not only
  // the low 32.
  zOpendeLayer::GeomSetCategoryBits(this->id, (unsigned long)(long)bits);
}

void zOpendeGeom::SetCollideBits(int bits) {
  this->CheckId();
  zOpendeLayer::GeomSetCollideBits(this->id, (unsigned long)(long)bits);
}

int zOpendeGeom::GetCategoryBits() {
  this->CheckId();
  // Truncates to the low 32 bits, so an all-ones mask comes back as -1 and an int stored by
  // SetCategoryBits reads back unchanged.
  return (int)(unsigned int)zOpendeLayer::GeomGetCategoryBits(this->id);
}

int zOpendeGeom::GetCollideBits() {
  this->CheckId();
  return (int)(unsigned int)zOpendeLayer::GeomGetCollideBits(this->id);
}

void zOpendeGeom::Enable() {
  this->CheckId();
  zOpendeLayer::GeomEnable(this->id);
}

void zOpendeGeom::Disable() {
  this->CheckId();
  zOpendeLayer::GeomDisable(this->id);
}

bool zOpendeGeom::IsEnabled() {
  this->CheckId();
  return zOpendeLayer::GeomIsEnabled(this->id);
}

// Attaching by id forgets any path: bodyPath becomes "none", so a later save records no body even
// though ODE has one.
void zOpendeGeom::SetBodyId(dBodyID body) {
  this->CheckId();
  if (!this->Placeable("SetBodyId")) return;
  zOpendeLayer::GeomSetBody(this->id, body);
  this->bodyPath = "none";
}

dBodyID zOpendeGeom::GetBodyId() {
  this->CheckId();
  return zOpendeLayer::GeomGetBody(this->id);
}

void zOpendeGeom::SetData(void* data) {
  this->CheckId();
  zOpendeLayer::GeomSetData(this->id, data);
}

void* zOpendeGeom::GetData() {
  this->CheckId();
  return zOpendeLayer::GeomGetData(this->id);
}

int zOpendeGeom::GetGeomClass() {
  this->CheckId();
  return zOpendeLayer::GeomGetClass(this->id);
}

// Unlike the other accessors this one skips CheckId and returns null for a geom without an id.
dSpaceID zOpendeGeom::GetSpace() { return this->id ? zOpendeLayer::GeomGetSpace(this->id) : nullptr; }

// A null geom or callback is refused before the shape check, and nothing reaches ODE.
void zOpendeGeom::Collide2(dGeomID other, void* data, dNearCallback* callback) {
  this->CheckId();
  if (!other || !callback) {
    z_printf("%s::Collide2: no geom or no callback, refused\n", this->GetClass()->GetProperName());
    return;
  }
  if (!this->HasShape("Collide2")) return;
  zOpendeLayer::SpaceCollide2(this->id, other, data, callback);
}

// CREA comes first so that reloading records the space before anything else. SBOD precedes SPOS
// and SQUA, so the pose is applied after the body is attached. The enable state comes last.
bool zOpendeGeom::SaveCmds(zPersistServer* ps) {
  if (!zRoot::SaveCmds(ps)) return false;
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('C', 'R', 'E', 'A'));
  // The recorded path while the geom lies in a space; "none" once that space is gone.
  const char* space = this->ref_Space.getname();
  // A recorded path whose space is no longer alive is saved as "none", so reloading does not look
  // up a missing space.
  cmd->In()->SetS(space && this->SpaceAlive() ? space : "none");
  ps->PutCmd(cmd);
  // Planes have no body and no pose: saving them would abort ODE on reload.
  this->CheckId();
  if (zOpendeLayer::IsPlaceable(this->id)) {
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'B', 'O', 'D'));
    cmd->In()->SetS(this->bodyPath.Get());
    ps->PutCmd(cmd);
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'P', 'O', 'S'));
    zopende::SetV3(cmd, this->GetPosition());
    ps->PutCmd(cmd);
    // The rotation is saved as a quaternion, four floats in x, y, z, w order, instead of the
    // nine-float matrix.
    const quaternion q = this->GetQuaternion();
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'Q', 'U', 'A'));
    cmd->In()->SetF(q.x);
    cmd->In()->SetF(q.y);
    cmd->In()->SetF(q.z);
    cmd->In()->SetF(q.w);
    ps->PutCmd(cmd);
  }
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'C', 'T', 'B'));
  cmd->In()->SetI(this->GetCategoryBits());
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'C', 'L', 'B'));
  cmd->In()->SetI(this->GetCollideBits());
  ps->PutCmd(cmd);
  // Exactly one of ENBL or DSBL is written, matching the current enabled state.
  cmd = ps->GetCmd(this, this->IsEnabled() ? Z_FOURCC('E', 'N', 'B', 'L') : Z_FOURCC('D', 'S', 'B', 'L'));
  ps->PutCmd(cmd);
  return true;
}
