// The joint base: creation in a world, attaching by path, parameters by
// name and axis, feedback, the common part of the save and the lifetime
// bond with the world.
#include <cstring>

#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "opende/zopendebody.h"
#include "opende/zopendejoint.h"
#include "opende/zopendeworld.h"

Z_IMPLEMENT_CLASS(zOpendeJoint, zopendejoint, "zroot")

const char* const zOpendeJoint::ParamNames[zOpendeJoint::NumParams] = {
    "lostop", "histop",  "vel",    "fmax",          "fudgefactor",  "bounce",
    "cfm",    "stoperp", "stopcfm", "suspensionerp", "suspensioncfm"};

namespace {

// ODE's parameter constants of the first axis, in the order of ParamNames.
const int kParamConsts[zOpendeJoint::NumParams] = {
    dParamLoStop, dParamHiStop,  dParamVel,     dParamFMax,          dParamFudgeFactor,  dParamBounce,
    dParamCFM,    dParamStopERP, dParamStopCFM, dParamSuspensionERP, dParamSuspensionCFM};

}  // namespace

// Both names start as "none", so an unattached joint saves AttachTo "none" "none", which AttachTo
// treats as a detach.
zOpendeJoint::zOpendeJoint() : body1Name("none"), body2Name("none") {}

// The ODE joint is destroyed before the world is told, and after WorldDestroyed both pointers are
// null, so neither step runs again.
zOpendeJoint::~zOpendeJoint() {
  if (this->id) zOpendeLayer::JointDestroy(this->id);
  this->id = nullptr;
  if (this->world) this->world->RemJoint(this);
  this->world = nullptr;
}

void zOpendeJoint::CheckId() const { z_assert(this->id && "zOpendeJoint::id not valid!"); }

// Clears both pointers without calling JointDestroy or RemJoint, so the later destructor touches
// neither.
void zOpendeJoint::WorldDestroyed() {
  this->id = nullptr;
  this->world = nullptr;
}

// The id must still be null. hasWorldPath records whether a path was given and decides whether
// SaveCmds writes a CREA.
bool zOpendeJoint::Create(const char* worldPath) {
  z_assert(0 == this->id);
  this->ref_World.set(worldPath);
  this->hasWorldPath = worldPath != nullptr;
  z_assert(this->ref_World.isvalid());
  zOpendeWorld* w = dynamic_cast<zOpendeWorld*>(this->ref_World.get());
  if (!w || !w->id) {
    z_printf("zOpendeJoint::Create: '%s' is no zopendeworld, refused\n", worldPath ? worldPath : "");
    return false;
  }
  // Registered at once, so that the world can tell the joint when it dies first.
  this->world = w;
  w->AddJoint(this);
  return true;
}

// Stores the id that the subclass creates after the base Create succeeds.
void zOpendeJoint::Adopt(dJointID joint) { this->id = joint; }

// The base versions ignore the value and return 0; the joint types with parameters override both.
void zOpendeJoint::SetParam(int, float) {}

float zOpendeJoint::GetParam(int) { return 0.0f; }

const char* zOpendeJoint::StepBlocker() { return nullptr; }

// For each name, "none" leaves that slot null. Any other name must be a zopendebody with an ODE
// body in this joint's world. A null name becomes "" and fails the lookup.
void zOpendeJoint::AttachTo(const char* body1, const char* body2) {
  this->CheckId();
  const char* names[2] = {body1 ? body1 : "", body2 ? body2 : ""};
  dBodyID ids[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; i++) {
    if (0 == std::strcmp(names[i], "none")) continue;
    zRoot* temp = zKernelServer::ks->Lookup(names[i]);
    zOpendeBody* body = dynamic_cast<zOpendeBody*>(temp);
    if (!body) {
      if (0 == i)
        z_assert_failed("temp && temp->IsA( this->kernelServer->FindClass( \"zopendebody\" ) ) && \"body1 in call to "
                        "zOpendeJoint::Attach() is invalid!\"",
                        __FILE__, __LINE__);
      z_assert_failed("temp && temp->IsA( this->kernelServer->FindClass( \"zopendebody\" ) ) && \"body2 in call to "
                      "zOpendeJoint::Attach() is invalid!\"",
                      __FILE__, __LINE__);
    }
    if (!body->id) {
      z_printf("zOpendeJoint::AttachTo: '%s' has no ODE body, refused\n", names[i]);
      return;
    }
    if (!this->world || zOpendeLayer::BodyGetWorld(body->id) != this->world->id) {
      z_printf("zOpendeJoint::AttachTo: '%s' lives in another world, refused\n", names[i]);
      return;
    }
    ids[i] = body->id;
  }
  // The same body on both sides is refused; "none" twice passes, since both slots are null, and
  // detaches the joint.
  if (ids[0] && ids[0] == ids[1]) {
    z_printf("zOpendeJoint::AttachTo: '%s' and '%s' are one body, refused\n", names[0], names[1]);
    return;
  }
  // ODE holds a hinge-2 between two bodies or none.
  if (zOpendeLayer::JointGetType(this->id) == dJointTypeHinge2 && (!ids[0] != !ids[1])) {
    z_printf("zOpendeJoint::AttachTo: a hinge-2 joint takes two bodies or none, refused\n");
    return;
  }
  // The names are stored only when ODE accepted the attach, so the saved AT command matches the
  // ODE joint.
  if (!zOpendeLayer::JointAttach(this->id, ids[0], ids[1])) return;
  this->body1Name = names[0];
  this->body2Name = names[1];
}

const char* zOpendeJoint::GetJointType() {
  this->CheckId();
  switch (zOpendeLayer::JointGetType(this->id)) {
    case dJointTypeBall: return "ball";
    case dJointTypeHinge: return "hinge";
    case dJointTypeSlider: return "slider";
    case dJointTypeContact: return "contact";
    case dJointTypeUniversal: return "universal";
    case dJointTypeHinge2: return "hinge2";
    case dJointTypeFixed: return "fixed";
    case dJointTypeAMotor: return "amotor";
    // Scripts compare against these strings, the "uknown" spelling included.
    default: return "uknown";
  }
}

const char* zOpendeJoint::GetBodyName(int index) {
  this->CheckId();
  z_assert((0 == index) || (1 == index));
  return (0 == index) ? this->body1Name.Get() : this->body2Name.Get();
}

bool zOpendeJoint::IsFeedbackEnabled() {
  this->CheckId();
  return nullptr != zOpendeLayer::JointGetFeedbackRecord(this->id);
}

// Copies the force and torque on each body from ODE's feedback record into the four outputs.
void zOpendeJoint::GetFeedback(vector3& f1, vector3& t1, vector3& f2, vector3& t2) {
  this->CheckId();
  dJointFeedback* feedback = zOpendeLayer::JointGetFeedback(this->id);
  zOdeToVector3(feedback->f1, f1);
  zOdeToVector3(feedback->t1, t1);
  zOdeToVector3(feedback->f2, f2);
  zOdeToVector3(feedback->t2, t2);
}

// Finds the name by linear search over ParamNames; an unknown or null name raises an input error
// that names SetParam or GetParam.
int zOpendeJoint::ParamIndex(const char* name, bool forSet) {
  for (int i = 0; i < NumParams; i++)
    if (name && 0 == std::strcmp(name, ParamNames[i])) return i;
  if (forSet) z_input_error("zOpendeJoint::SetParam(): Unknown param %s!\n", name ? name : "");
  z_input_error("zOpendeJoint::GetParam(): Unknown param %s!\n", name ? name : "");
}

// ODE numbers a parameter for axis n as its first-axis constant plus dParamGroup times n, e.g.
// "vel" on axis 1 becomes dParamVel + dParamGroup, dispatched to the virtual SetParam(int, float).
void zOpendeJoint::SetParam(const char* name, int axis, float value) {
  this->CheckId();
  z_assert((0 <= axis) && (axis < 3));
  const int index = ParamIndex(name, true);
  this->SetParam(kParamConsts[index] + dParamGroup * axis, value);
}

float zOpendeJoint::GetParam(const char* name, int axis) {
  this->CheckId();
  z_assert((0 <= axis) && (axis < 3));
  const int index = ParamIndex(name, false);
  return this->GetParam(kParamConsts[index] + dParamGroup * axis);
}

// Attaching by id skips the world and same-body checks of AttachTo, and resets both names to
// "none", so a save records no attachment.
void zOpendeJoint::AttachToIds(dBodyID body1, dBodyID body2) {
  this->CheckId();
  if (zOpendeLayer::JointGetType(this->id) == dJointTypeHinge2 && (!body1 != !body2)) {
    z_printf("zOpendeJoint::AttachToIds: a hinge-2 joint takes two bodies or none, refused\n");
    return;
  }
  if (!zOpendeLayer::JointAttach(this->id, body1, body2)) return;
  this->body1Name = "none";
  this->body2Name = "none";
}

void zOpendeJoint::SetData(void* data) {
  this->CheckId();
  zOpendeLayer::JointSetData(this->id, data);
}

void* zOpendeJoint::GetData() {
  this->CheckId();
  return zOpendeLayer::JointGetData(this->id);
}

int zOpendeJoint::GetType() {
  this->CheckId();
  return zOpendeLayer::JointGetType(this->id);
}

dBodyID zOpendeJoint::GetBodyId(int index) {
  this->CheckId();
  return zOpendeLayer::JointGetBody(this->id, index);
}

void zOpendeJoint::SetFeedbackRecord(dJointFeedback* record) {
  this->CheckId();
  zOpendeLayer::JointSetFeedback(this->id, record);
}

dJointFeedback* zOpendeJoint::GetFeedbackRecord() {
  this->CheckId();
  return zOpendeLayer::JointGetFeedbackRecord(this->id);
}

// Writes one SP command per parameter name, 11 for the given axis, each holding name, axis and
// current value in the order n_SetParam reads them.
void zOpendeJoint::SaveParams(zPersistServer* ps, int axis) {
  for (int i = 0; i < NumParams; i++) {
    zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'P', '_', '_'));
    cmd->In()->SetS(ParamNames[i]);
    cmd->In()->SetI(axis);
    cmd->In()->SetF(this->GetParam(kParamConsts[i] + dParamGroup * axis));
    ps->PutCmd(cmd);
  }
}

// CREA is written only for a joint created with a path whose reference still has a name. AT is
// always written, with the two stored names.
bool zOpendeJoint::SaveCmds(zPersistServer* ps) {
  if (!zRoot::SaveCmds(ps)) return false;
  if (this->hasWorldPath && this->ref_World.getname()) {
    zCmd* cmd = ps->GetCmd(this, Z_FOURCC('C', 'R', 'E', 'A'));
    cmd->In()->SetS(this->ref_World.getname());
    ps->PutCmd(cmd);
  }
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('A', 'T', '_', '_'));
  cmd->In()->SetS(this->GetBodyName(0));
  cmd->In()->SetS(this->GetBodyName(1));
  ps->PutCmd(cmd);
  return true;
}
