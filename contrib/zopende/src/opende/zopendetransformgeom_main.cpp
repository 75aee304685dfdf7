// The transform geom: holds another geom object's ODE geom by path and
// makes sure ODE never destroys a geom that an object still owns.
#include <cstring>

#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "opende/zopendegeoms.h"

Z_IMPLEMENT_CLASS(zOpendeTransformGeom, zopendetransformgeom, "zopendegeom")

zOpendeTransformGeom::zOpendeTransformGeom() : geomPath("none") {}

// Destroying the transform first gives back any held geom. That way the later destruction of the
// transform's ODE geom cannot take an owned geom with it.
zOpendeTransformGeom::~zOpendeTransformGeom() { this->ReleaseHeld(); }

const char* zOpendeTransformGeom::IdAssertText() const { return "this->id && \"zOpendeTransformGeom::id not valid!\""; }

void zOpendeTransformGeom::Create(const char* spacePath) {
  zOpendeGeom::Create(spacePath);
  // The transform's own ODE geom is created in the parent space and owned by this object.
  this->Own(zOpendeLayer::CreateGeomTransform(this->GetSpaceId()));
}

void zOpendeTransformGeom::ReleaseHeld() {
  // Without an ODE id nothing is detached in ODE, but the holder link below is still cleared.
  dGeomID inner = this->id ? zOpendeLayer::GeomTransformGetGeom(this->id) : nullptr;
  // A geom that no object owns, such as one set through SetGeomId, stays attached and remains
  // ODE's to destroy.
  if (inner && zOpendeGeom::IsOwned(inner)) {
    // With cleanup on ODE would destroy the held geom here: switch it off for the change.
    const bool cleanup = zOpendeLayer::GeomTransformGetCleanup(this->id);
    // The flag read just before is put back afterwards, so the user's cleanup setting outlives the
    // release.
    zOpendeLayer::GeomTransformSetCleanup(this->id, false);
    zOpendeLayer::GeomTransformSetGeom(this->id, nullptr);
    zOpendeLayer::GeomTransformSetCleanup(this->id, cleanup);
  }
  // Clearing the holder lets the released geom join a space, or be taken by another transform,
  // again.
  if (this->held) this->held->SetHolder(nullptr);
  this->held = nullptr;
}

void zOpendeTransformGeom::HeldGeomDestroyed(zOpendeGeom* g) {
  // Calls about a geom this transform does not hold are ignored.
  if (g != this->held) return;
  this->ReleaseHeld();
  // The stored path is reset so that a later save does not name a geom that is gone.
  this->geomPath = "none";
}

void zOpendeTransformGeom::SetGeom(const char* path) {
  this->CheckId();
  // The word none releases the held geom, and none is what gets saved afterwards.
  if (path && 0 == std::strcmp(path, "none")) {
    this->ReleaseHeld();
    this->geomPath = "none";
    return;
  }
  zRoot* temp = zKernelServer::ks->Lookup(path ? path : "");
  zOpendeGeom* g = dynamic_cast<zOpendeGeom*>(temp);
  if (!g) z_assert_failed("temp && temp->IsA( this->kernelServer->FindClass( \"zopendegeom\" ) )", __FILE__, __LINE__);
  const char* why = nullptr;
  // The checks run in this order and the first one that fails names the reason. The last check
  // spares the geom already held, so setting the same path twice passes.
  if (g == this) why = "is the transform itself";
  else if (!g->id) why = "has no ODE geom";
  else if (!g->HasShape("SetGeom")) why = "has no shape yet";
  else if (zOpendeLayer::GeomIsSpace(g->id)) why = "is a space";
  else if (g->GetHolder() && g->GetHolder() != this) why = "is held by another transform";
  else if (g != this->held && (zOpendeLayer::GeomGetSpace(g->id) || zOpendeLayer::GeomGetBody(g->id)))
    why = "lies in a space or on a body (create it in space none)";
  if (why) {
    z_printf("zOpendeTransformGeom::SetGeom: '%s' %s, refused\n", path, why);
    return;
  }
  // Setting the geom that is already held skips the release and the re-attach, and only rewrites
  // the path.
  if (g != this->held) {
    // The release comes first so the old geom is detached and loses its holder link before the new
    // one is attached.
    this->ReleaseHeld();
    zOpendeLayer::GeomTransformSetGeom(this->id, g->id);
    this->held = g;
    g->SetHolder(this);
  }
  this->geomPath = path;
}

// The raw id is attached without becoming the held object. No holder link is set, and geomPath
// keeps whatever it held before.
void zOpendeTransformGeom::SetGeomId(dGeomID g) {
  this->CheckId();
  if (g == this->id) {
    z_printf("zOpendeTransformGeom::SetGeomId: the transform cannot hold itself, refused\n");
    return;
  }
  this->ReleaseHeld();
  zOpendeLayer::GeomTransformSetGeom(this->id, g);
}

dGeomID zOpendeTransformGeom::GetGeomId() {
  this->CheckId();
  return zOpendeLayer::GeomTransformGetGeom(this->id);
}

void zOpendeTransformGeom::SetCleanup(bool on) {
  this->CheckId();
  zOpendeLayer::GeomTransformSetCleanup(this->id, on);
}

bool zOpendeTransformGeom::GetCleanup() {
  this->CheckId();
  return zOpendeLayer::GeomTransformGetCleanup(this->id);
}

void zOpendeTransformGeom::SetInfo(int mode) {
  this->CheckId();
  zOpendeLayer::GeomTransformSetInfo(this->id, mode);
}

int zOpendeTransformGeom::GetInfo() {
  this->CheckId();
  return zOpendeLayer::GeomTransformGetInfo(this->id);
}

// Writes the path, then cleanup, then info, each under the code its setter is registered with, so
// loading replays them in that order. A geom attached through SetGeomId is saved only as the
// stored path.
bool zOpendeTransformGeom::SaveCmds(zPersistServer* ps) {
  if (!zOpendeGeom::SaveCmds(ps)) return false;
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'G', 'E', 'O'));
  cmd->In()->SetS(this->geomPath.Get());
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'C', 'L', 'N'));
  cmd->In()->SetB(this->GetCleanup());
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'I', 'N', 'F'));
  cmd->In()->SetI(this->GetInfo());
  ps->PutCmd(cmd);
  return true;
}

namespace zopendetransformgeom_main {
namespace {

// The handlers are registered only on this class, so the object is cast without a check.
zOpendeTransformGeom* T(zObject* o) { return static_cast<zOpendeTransformGeom*>(o); }

void n_SetGeom(zObject* o, zCmd* cmd) { T(o)->SetGeom(cmd->In()->GetS()); }
void n_GetGeom(zObject* o, zCmd* cmd) { cmd->Out()->SetS(T(o)->GetGeom()); }
void n_SetCleanup(zObject* o, zCmd* cmd) { T(o)->SetCleanup(cmd->In()->GetB()); }
void n_GetCleanup(zObject* o, zCmd* cmd) { cmd->Out()->SetB(T(o)->GetCleanup()); }
void n_SetInfo(zObject* o, zCmd* cmd) { T(o)->SetInfo(cmd->In()->GetI()); }
void n_GetInfo(zObject* o, zCmd* cmd) { cmd->Out()->SetI(T(o)->GetInfo()); }

}  // namespace
}  // namespace zopendetransformgeom_main

// Each signature gives the output types, the command name and the input types. For example,
// s_GetGeom_v returns a string and takes nothing.
void zopendetransformgeom_initcmds(zClass* cl) {
  using namespace zopendetransformgeom_main;
  cl->BeginCmds();
  cl->AddCmd("v_SetGeom_s", Z_FOURCC('S', 'G', 'E', 'O'), n_SetGeom);
  cl->AddCmd("s_GetGeom_v", Z_FOURCC('G', 'G', 'E', 'O'), n_GetGeom);
  cl->AddCmd("v_SetCleanup_b", Z_FOURCC('S', 'C', 'L', 'N'), n_SetCleanup);
  cl->AddCmd("b_GetCleanup_v", Z_FOURCC('G', 'C', 'L', 'N'), n_GetCleanup);
  cl->AddCmd("v_SetInfo_i", Z_FOURCC('S', 'I', 'N', 'F'), n_SetInfo);
  cl->AddCmd("i_GetInfo_v", Z_FOURCC('G', 'I', 'N', 'F'), n_GetInfo);
  cl->EndCmds();
}
