// The sphere, box, capsule, plane and ray geoms: creation with their
// default shape, the shape calls and the saved shape commands.
#include "kernel/zcmd.h"
#include "kernel/zpersistserver.h"
#include "opende/zopendegeoms.h"
#include "zopendecmdargs.h"

// All five classes derive from zopendegeom, whose Create and SaveCmds each of them calls first.
Z_IMPLEMENT_CLASS(zOpendeSphereGeom, zopendespheregeom, "zopendegeom")
Z_IMPLEMENT_CLASS(zOpendeBoxGeom, zopendeboxgeom, "zopendegeom")
Z_IMPLEMENT_CLASS(zOpendeCapsuleGeom, zopendecapsulegeom, "zopendegeom")
Z_IMPLEMENT_CLASS(zOpendePlaneGeom, zopendeplanegeom, "zopendegeom")
Z_IMPLEMENT_CLASS(zOpendeRayGeom, zopenderaygeom, "zopendegeom")

// ---- sphere ----
const char* zOpendeSphereGeom::IdAssertText() const { return "this->id && \"zOpendeSphereGeom::id not valid!\""; }

// The base Create runs first so GetSpaceId can answer. The new ODE sphere, of radius 1, is then
// handed to Own.
void zOpendeSphereGeom::Create(const char* spacePath) {
  zOpendeGeom::Create(spacePath);
  this->Own(zOpendeLayer::CreateSphere(this->GetSpaceId(), 1.0f));
}

void zOpendeSphereGeom::SetRadius(float r) {
  this->CheckId();
  zOpendeLayer::GeomSphereSetRadius(this->id, r);
}

float zOpendeSphereGeom::GetRadius() {
  this->CheckId();
  return zOpendeLayer::GeomSphereGetRadius(this->id);
}

float zOpendeSphereGeom::PointDepth(const vector3& p) {
  this->CheckId();
  return zOpendeLayer::GeomSpherePointDepth(this->id, p);
}

// When the base save fails, nothing is written. Otherwise the 'SRAD' command, which the commands
// table maps to SetRadius, replays the radius on load.
bool zOpendeSphereGeom::SaveCmds(zPersistServer* ps) {
  if (!zOpendeGeom::SaveCmds(ps)) return false;
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'R', 'A', 'D'));
  cmd->In()->SetF(this->GetRadius());
  ps->PutCmd(cmd);
  return true;
}

// ---- box ----
const char* zOpendeBoxGeom::IdAssertText() const { return "this->id && \"zOpendeBoxGeom::id not valid!\""; }

// The default box has a length of 1 on each side.
void zOpendeBoxGeom::Create(const char* spacePath) {
  zOpendeGeom::Create(spacePath);
  this->Own(zOpendeLayer::CreateBox(this->GetSpaceId(), vector3(1, 1, 1)));
}

void zOpendeBoxGeom::SetLengths(const vector3& l) {
  this->CheckId();
  zOpendeLayer::GeomBoxSetLengths(this->id, l);
}

vector3 zOpendeBoxGeom::GetLengths() {
  this->CheckId();
  return zOpendeLayer::GeomBoxGetLengths(this->id);
}

float zOpendeBoxGeom::PointDepth(const vector3& p) {
  this->CheckId();
  return zOpendeLayer::GeomBoxPointDepth(this->id, p);
}

// 'SLEN' carries the three lengths, the input of the box's SetLengths command.
bool zOpendeBoxGeom::SaveCmds(zPersistServer* ps) {
  if (!zOpendeGeom::SaveCmds(ps)) return false;
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'L', 'E', 'N'));
  zopende::SetV3(cmd, this->GetLengths());
  ps->PutCmd(cmd);
  return true;
}

// ---- capsule ----
const char* zOpendeCapsuleGeom::IdAssertText() const { return "this->id && \"zOpendeCapsuleGeom::id not valid!\""; }

// The capsule is an ODE CCylinder, created with radius 1 and length 1.
void zOpendeCapsuleGeom::Create(const char* spacePath) {
  zOpendeGeom::Create(spacePath);
  this->Own(zOpendeLayer::CreateCCylinder(this->GetSpaceId(), 1.0f, 1.0f));
}

void zOpendeCapsuleGeom::SetParams(float radius, float length) {
  this->CheckId();
  zOpendeLayer::GeomCCylinderSetParams(this->id, radius, length);
}

void zOpendeCapsuleGeom::GetParams(float& radius, float& length) {
  this->CheckId();
  zOpendeLayer::GeomCCylinderGetParams(this->id, radius, length);
}

float zOpendeCapsuleGeom::PointDepth(const vector3& p) {
  this->CheckId();
  return zOpendeLayer::GeomCCylinderPointDepth(this->id, p);
}

// The radius is written before the length, the order in which c_SetParams reads them back.
bool zOpendeCapsuleGeom::SaveCmds(zPersistServer* ps) {
  if (!zOpendeGeom::SaveCmds(ps)) return false;
  float r = 0, l = 0;
  this->GetParams(r, l);
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'P', 'R', 'M'));
  cmd->In()->SetF(r);
  cmd->In()->SetF(l);
  ps->PutCmd(cmd);
  return true;
}

// ---- plane ----
const char* zOpendePlaneGeom::IdAssertText() const { return "this->id && \"zOpendePlaneGeom::id not valid!\""; }

// Uses ODE's plane form ax + by + cz = d. (0, 1, 0, 0) is the plane y = 0, with its normal
// pointing up.
void zOpendePlaneGeom::Create(const char* spacePath) {
  zOpendeGeom::Create(spacePath);
  this->Own(zOpendeLayer::CreatePlane(this->GetSpaceId(), 0, 1, 0, 0));
}

void zOpendePlaneGeom::SetParams(float a, float b, float c, float d) {
  this->CheckId();
  zOpendeLayer::GeomPlaneSetParams(this->id, a, b, c, d);
}

void zOpendePlaneGeom::GetParams(float p[4]) {
  this->CheckId();
  zOpendeLayer::GeomPlaneGetParams(this->id, p);
}

float zOpendePlaneGeom::PointDepth(const vector3& p) {
  this->CheckId();
  return zOpendeLayer::GeomPlanePointDepth(this->id, p);
}

// Writes the four values a, b, c and d in order, as p_SetParams reads them.
bool zOpendePlaneGeom::SaveCmds(zPersistServer* ps) {
  if (!zOpendeGeom::SaveCmds(ps)) return false;
  float p[4];
  this->GetParams(p);
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'P', 'R', 'M'));
  for (float v : p) cmd->In()->SetF(v);
  ps->PutCmd(cmd);
  return true;
}

// ---- ray ----
const char* zOpendeRayGeom::IdAssertText() const { return "this->id && \"zOpendeRayGeom::id not valid!\""; }

// The default ray has length 1.
void zOpendeRayGeom::Create(const char* spacePath) {
  zOpendeGeom::Create(spacePath);
  this->Own(zOpendeLayer::CreateRay(this->GetSpaceId(), 1.0f));
}

void zOpendeRayGeom::SetLength(float length) {
  this->CheckId();
  zOpendeLayer::GeomRaySetLength(this->id, length);
}

float zOpendeRayGeom::GetLength() {
  this->CheckId();
  return zOpendeLayer::GeomRayGetLength(this->id);
}

void zOpendeRayGeom::Set(const vector3& start, const vector3& dir) {
  this->CheckId();
  zOpendeLayer::GeomRaySet(this->id, start, dir);
}

void zOpendeRayGeom::Get(vector3& start, vector3& dir) {
  this->CheckId();
  zOpendeLayer::GeomRayGet(this->id, start, dir);
}

void zOpendeRayGeom::SetParams(bool firstContact, bool backfaceCull) {
  this->CheckId();
  zOpendeLayer::GeomRaySetParams(this->id, firstContact, backfaceCull);
}

void zOpendeRayGeom::GetParams(bool& firstContact, bool& backfaceCull) {
  this->CheckId();
  zOpendeLayer::GeomRayGetParams(this->id, firstContact, backfaceCull);
}

void zOpendeRayGeom::SetClosestHit(bool on) {
  this->CheckId();
  zOpendeLayer::GeomRaySetClosestHit(this->id, on);
}

bool zOpendeRayGeom::GetClosestHit() {
  this->CheckId();
  return zOpendeLayer::GeomRayGetClosestHit(this->id);
}

// Writes four commands: the length, then the start and direction, then the two ray flags, then
// closest hit. Each uses the code its setter is registered under, so loading replays all four.
bool zOpendeRayGeom::SaveCmds(zPersistServer* ps) {
  if (!zOpendeGeom::SaveCmds(ps)) return false;
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'L', 'E', 'N'));
  cmd->In()->SetF(this->GetLength());
  ps->PutCmd(cmd);
  vector3 start, dir;
  this->Get(start, dir);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'E', 'T', '_'));
  zopende::SetV3(cmd, start);
  zopende::SetV3(cmd, dir);
  ps->PutCmd(cmd);
  bool first = false, cull = false;
  this->GetParams(first, cull);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'P', 'R', 'M'));
  cmd->In()->SetB(first);
  cmd->In()->SetB(cull);
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'C', 'H', 'T'));
  cmd->In()->SetB(this->GetClosestHit());
  ps->PutCmd(cmd);
  return true;
}
