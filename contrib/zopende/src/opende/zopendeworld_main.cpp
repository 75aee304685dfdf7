// The world: its ODE world, the steps, the settings and their saving, and
// the bodies and joints it tells when it dies.
#include <algorithm>
#include <cmath>

#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "opende/zopendebody.h"
#include "opende/zopendejoint.h"
#include "opende/zopendeworld.h"

// Registers the class under the script name zopendeworld with zroot as its parent; SaveCmds below
// calls zRoot::SaveCmds first, in keeping with that.
Z_IMPLEMENT_CLASS(zOpendeWorld, zopendeworld, "zroot")

#define CHECK_WORLD() z_assert(this->id && "zOpendeWorld::id not valid!")

zOpendeWorld::zOpendeWorld() { this->id = zOpendeLayer::WorldCreate(); }

zOpendeWorld::~zOpendeWorld() {
  // ODE frees the bodies and joints with the world: their wrappers forget them.
  std::vector<zOpendeBody*> b;
  // Each list is swapped out before the wrappers are told. A wrapper that calls RemBody or
  // RemJoint back during WorldDestroyed then finds an empty member list instead of changing the
  // vector being walked. Bodies are told before joints.
  b.swap(this->bodies);
  for (zOpendeBody* body : b) body->WorldDestroyed();
  std::vector<zOpendeJoint*> j;
  j.swap(this->joints);
  for (zOpendeJoint* joint : j) joint->WorldDestroyed();
  // The ODE world is destroyed only after every wrapper was told. Clearing id makes CHECK_WORLD
  // fire on any later use of this object.
  if (this->id) zOpendeLayer::WorldDestroy(this->id);
  this->id = nullptr;
}

// The linear search keeps each body at most once: adding the same body twice leaves one entry, so
// a single RemBody takes it out again.
void zOpendeWorld::AddBody(zOpendeBody* body) {
  if (std::find(this->bodies.begin(), this->bodies.end(), body) == this->bodies.end()) this->bodies.push_back(body);
}

void zOpendeWorld::RemBody(zOpendeBody* body) {
  // Erase-remove drops every copy of the pointer; a body that is not in the list leaves it
  // unchanged.
  this->bodies.erase(std::remove(this->bodies.begin(), this->bodies.end(), body), this->bodies.end());
}

void zOpendeWorld::AddJoint(zOpendeJoint* joint) {
  // The same duplicate rule as AddBody, for joints.
  if (std::find(this->joints.begin(), this->joints.end(), joint) == this->joints.end()) this->joints.push_back(joint);
}

void zOpendeWorld::RemJoint(zOpendeJoint* joint) {
  // Removes every copy; an absent joint is a no-op.
  this->joints.erase(std::remove(this->joints.begin(), this->joints.end(), joint), this->joints.end());
}

void zOpendeWorld::SetGravity(const vector3& g) {
  // Like every setter and getter below, it asserts a live world and passes the value to the layer
  // unchanged, with no range check here.
  CHECK_WORLD();
  zOpendeLayer::WorldSetGravity(this->id, g);
}

vector3 zOpendeWorld::GetGravity() {
  CHECK_WORLD();
  return zOpendeLayer::WorldGetGravity(this->id);
}

void zOpendeWorld::SetERP(float erp) {
  CHECK_WORLD();
  zOpendeLayer::WorldSetERP(this->id, erp);
}

float zOpendeWorld::GetERP() {
  CHECK_WORLD();
  return zOpendeLayer::WorldGetERP(this->id);
}

void zOpendeWorld::SetCFM(float cfm) {
  CHECK_WORLD();
  zOpendeLayer::WorldSetCFM(this->id, cfm);
}

float zOpendeWorld::GetCFM() {
  CHECK_WORLD();
  return zOpendeLayer::WorldGetCFM(this->id);
}

// Asks each joint that still has an ODE id for a reason not to step. The first non-null reason is
// printed with the caller's name and ends the scan with false. Joints without an id are skipped,
// and an empty list gives true.
bool zOpendeWorld::JointsCanStep(const char* who) {
  for (zOpendeJoint* joint : this->joints) {
    if (!joint->id) continue;
    const char* why = joint->StepBlocker();
    if (why) {
      z_printf("zOpendeWorld::%s: joint '%s' %s, step refused\n", who, joint->GetFullName().Get(), why);
      return false;
    }
  }
  return true;
}

void zOpendeWorld::Step(float stepSize) {
  CHECK_WORLD();
  // A refused step leaves the world untouched, with no error beyond the printed line.
  if (this->JointsCanStep("Step")) zOpendeLayer::WorldStep(this->id, stepSize);
}

void zOpendeWorld::QuickStep(float stepSize) {
  CHECK_WORLD();
  // Same gate as Step, then ODE's quick stepper with the world's own iteration count.
  if (this->JointsCanStep("QuickStep")) zOpendeLayer::WorldQuickStep(this->id, stepSize);
}

void zOpendeWorld::SetQuickStepNumIterations(int n) {
  CHECK_WORLD();
  zOpendeLayer::WorldSetQuickStepNumIterations(this->id, n);
}

int zOpendeWorld::GetQuickStepNumIterations() {
  CHECK_WORLD();
  return zOpendeLayer::WorldGetQuickStepNumIterations(this->id);
}

vector3 zOpendeWorld::ImpulseToForce(float stepSize, const vector3& impulse) {
  CHECK_WORLD();
  vector3 force(0, 0, 0);
  // The negated comparison also catches NaN, which fails every comparison. Together with isfinite
  // this refuses 0, negatives, NaN and infinity; each gives the zero vector and a message.
  if (!(stepSize > 0) || !std::isfinite(stepSize)) {
    z_printf("zOpendeWorld::ImpulseToForce: step size %g refused, must be above 0\n", (double)stepSize);
    return force;
  }
  // The layer writes the result into force, which keeps its zero value only if the layer leaves it
  // so.
  zOpendeLayer::WorldImpulseToForce(this->id, stepSize, impulse, force);
  return force;
}

void zOpendeWorld::StepFast1(float stepSize, int maxIterations) {
  CHECK_WORLD();
  // Zero or negative counts are refused before anything is read or changed.
  if (maxIterations < 1) {
    z_printf("zOpendeWorld::StepFast1: %d iterations refused, must be 1 or more\n", maxIterations);
    return;
  }
  // ODE has no fast step any more: a quick step with the given iterations stands in.
  const int before = zOpendeLayer::WorldGetQuickStepNumIterations(this->id);
  // stepFastLogged is per world, so the message is printed once per world, on its first accepted
  // call, even when the joints then refuse the step.
  if (!this->stepFastLogged) {
    this->stepFastLogged = true;
    z_printf("zOpendeWorld::StepFast1: runs as a quick step with %d iterations, the world's %d restored after it\n",
             maxIterations, before);
  }
  // A refusal returns before the iteration count is touched, so the world keeps its setting.
  if (!this->JointsCanStep("StepFast1")) return;
  // before was read first, so the world's own count comes back afterwards. For example, with 20
  // set, StepFast1(0.01, 5) sets 5, steps, then sets 20 again.
  zOpendeLayer::WorldSetQuickStepNumIterations(this->id, maxIterations);
  zOpendeLayer::WorldQuickStep(this->id, stepSize);
  zOpendeLayer::WorldSetQuickStepNumIterations(this->id, before);
}

void zOpendeWorld::SetAutoDisableFlag(int flag) {
  CHECK_WORLD();
  // Any non-zero int turns auto-disable on; GetAutoDisableFlag gives back only 0 or 1, so a 7 is
  // saved and reloaded as 1.
  zOpendeLayer::WorldSetAutoDisableFlag(this->id, flag != 0);
}

int zOpendeWorld::GetAutoDisableFlag() {
  CHECK_WORLD();
  return zOpendeLayer::WorldGetAutoDisableFlag(this->id) ? 1 : 0;
}

void zOpendeWorld::SetAutoDisableLinearThreshold(float t) {
  CHECK_WORLD();
  zOpendeLayer::WorldSetAutoDisableLinearThreshold(this->id, t);
}

float zOpendeWorld::GetAutoDisableLinearThreshold() {
  CHECK_WORLD();
  return zOpendeLayer::WorldGetAutoDisableLinearThreshold(this->id);
}

void zOpendeWorld::SetAutoDisableAngularThreshold(float t) {
  CHECK_WORLD();
  zOpendeLayer::WorldSetAutoDisableAngularThreshold(this->id, t);
}

float zOpendeWorld::GetAutoDisableAngularThreshold() {
  CHECK_WORLD();
  return zOpendeLayer::WorldGetAutoDisableAngularThreshold(this->id);
}

void zOpendeWorld::SetAutoDisableSteps(int n) {
  CHECK_WORLD();
  zOpendeLayer::WorldSetAutoDisableSteps(this->id, n);
}

int zOpendeWorld::GetAutoDisableSteps() {
  CHECK_WORLD();
  return zOpendeLayer::WorldGetAutoDisableSteps(this->id);
}

void zOpendeWorld::SetAutoDisableTime(float t) {
  CHECK_WORLD();
  zOpendeLayer::WorldSetAutoDisableTime(this->id, t);
}

float zOpendeWorld::GetAutoDisableTime() {
  CHECK_WORLD();
  return zOpendeLayer::WorldGetAutoDisableTime(this->id);
}

bool zOpendeWorld::SaveCmds(zPersistServer* ps) {
  // A failure in the base class returns false before any world command is written.
  if (!zRoot::SaveCmds(ps)) return false;
  // Each setting is read through the getters, which assert a live world. Each one goes out as one
  // command taken with GetCmd, filled, and handed back with PutCmd. Gravity's command carries
  // three floats, x, y and z in that order.
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'G', 'R', 'V'));
  const vector3 g = this->GetGravity();
  cmd->In()->SetF(g.x);
  cmd->In()->SetF(g.y);
  cmd->In()->SetF(g.z);
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'E', 'R', 'P'));
  cmd->In()->SetF(this->GetERP());
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'C', 'F', 'M'));
  cmd->In()->SetF(this->GetCFM());
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, Z_FOURCC('Q', 'S', 'S', 'I'));
  // The integer settings use SetI and the float ones SetF, matching the getters' return types.
  cmd->In()->SetI(this->GetQuickStepNumIterations());
  ps->PutCmd(cmd);
  // The flag is written before its thresholds, steps and time, so a replay in this order sets it
  // first.
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'A', 'D', 'F'));
  cmd->In()->SetI(this->GetAutoDisableFlag());
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'A', 'L', 'T'));
  cmd->In()->SetF(this->GetAutoDisableLinearThreshold());
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'A', 'A', 'T'));
  cmd->In()->SetF(this->GetAutoDisableAngularThreshold());
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'A', 'D', 'S'));
  cmd->In()->SetI(this->GetAutoDisableSteps());
  ps->PutCmd(cmd);
  cmd = ps->GetCmd(this, Z_FOURCC('S', 'A', 'D', 'T'));
  cmd->In()->SetF(this->GetAutoDisableTime());
  ps->PutCmd(cmd);
  return true;
}
