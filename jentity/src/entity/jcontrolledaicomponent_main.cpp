// The player-controlled AI component: held keys to the movement vector.
#include "entity/jcontrolledaicomponent.h"

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "kernel/zkernelserver.h"
#include "mathlib/float4.h"
#include "mathlib/vector3.h"

// Registered with no script commands of its own, under the parent class "jaicomponent".
Z_IMPLEMENT_CLASS_NOCMDS(jControlledAIComponent, jcontrolledaicomponent, "jaicomponent")

namespace {

// The movement message names, in the order of the handle table.
const char* const kMoveMsgNames[jControlledAIComponent::NumMoveMsgs] = {
    "MovePrimaryAction", "MoveSecondaryAction", "MoveGuard", "MoveForward", "MoveBackward",
    "MoveLeft",          "MoveRight",           "MoveJump",  "ModeToggleCombat"};

// Direction flags.
enum : int { Forward = 1, Backward = 2, Left = 4, Right = 8, Jump = 16 };

}  // namespace

// Every handle stays -1 until Init resolves it.
jControlledAIComponent::jControlledAIComponent() : movementVecVar(-1), movementVecLocalVar(-1), isControllableVar(-1) {
  for (int& h : this->moveMsgs) h = -1;
}

// The base Init runs first, and it asserts the manager that the lookups below use.
void jControlledAIComponent::Init() {
  jAIComponent::Init();
  this->SetGroupVar("aiControlledCurGroup");
  jEntityManager* em = this->parentManager;
  this->movementVecVar = em->GetVarHandleByName("movementVec");
  this->movementVecLocalVar = em->GetVarHandleByName("movementVecLocal");
  this->isControllableVar = em->GetVarHandleByName("isControllable");
  // Order matters: Process reads slots 3 to 7 as forward, backward, left, right and jump.
  for (int i = 0; i < NumMoveMsgs; i++) this->moveMsgs[i] = em->GetVarHandleByName(kMoveMsgNames[i]);
}

// A move message's type is the same handle as the entity variable it drives. A nonzero arg1 adds
// arg1/100000 to that variable, so 100000 adds 1.0 and two such messages give 2.0; a zero arg1
// resets it. The base result is ignored.
bool jControlledAIComponent::HandleMsg(jEntityMsg* msg) {
  jComponent::HandleMsg(msg);
  jEntity* e = msg->receiver;
  if (!e) return false;
  for (int h : this->moveMsgs) {
    if (msg->type != h) continue;
    if (msg->arg1 != 0) {
      e->SetF(h, e->GetF(h) + float(double(msg->arg1) / 100000.0));
    } else {
      e->SetF(h, 0.0f);
    }
    return true;
  }
  return false;
}

void jControlledAIComponent::Process(float dt, int pass) {
  jAIComponent::Process(dt, pass);
  // A state may have deleted the entity.
  jEntity* e = this->GetTargetEntity();
  if (!e) return;

  int flags = 0;
  // A controllable entity is steered by held keys: any nonzero key variable sets its direction
  // bit.
  if (e->GetI(this->isControllableVar) != 0) {
    const int keys[5] = {this->moveMsgs[3], this->moveMsgs[4], this->moveMsgs[5], this->moveMsgs[6], this->moveMsgs[7]};
    const int bits[5] = {Forward, Backward, Left, Right, Jump};
    for (int i = 0; i < 5; i++) {
      if (e->GetF(keys[i]) != 0.0f) flags |= bits[i];
    }
  } else {
    // Without a local movement vector, Process returns and leaves movementVec as it was.
    if (!e->IsVarValid(this->movementVecLocalVar, 0)) return;
    const float4 local = e->GetF4(this->movementVecLocalVar);
    // Only exact unit values count, so a component of 0.5 sets no direction.
    if (local.x == -1.0f) flags |= Left;
    if (local.x == 1.0f) flags |= Right;
    if (local.z == -1.0f) flags |= Forward;
    if (local.z == 1.0f) flags |= Backward;
    if (local.y == 1.0f) flags |= Jump;
  }
  // Opposite directions cancel, so holding left and right together gives no sideways motion.
  if ((flags & Left) && (flags & Right)) flags &= ~(Left | Right);
  if ((flags & Forward) && (flags & Backward)) flags &= ~(Forward | Backward);

  // Rows 0 and 2 of the transform give the side and depth axes; forward runs along minus z.
  const matrix44& m = e->GetTransform();
  const vector3 xAxis(m.m[0][0], m.m[0][1], m.m[0][2]);
  const vector3 zAxis(m.m[2][0], m.m[2][1], m.m[2][2]);
  vector3 v;
  if (flags & Forward) v -= zAxis;
  if (flags & Backward) v += zAxis;
  if (flags & Left) v -= xAxis;
  if (flags & Right) v += xAxis;
  // Normalizing before the jump keeps diagonal moves as fast as straight ones, e.g. forward plus
  // right on orthonormal axes gives about 0.707 on each axis; jump then overwrites y with 1.
  v.Normalize();
  if (flags & Jump) v.y = 1.0f;

  // With no motion left, the variable is removed rather than stored as zero, so IsVarValid on it
  // reports false.
  if (v.x * v.x + v.y * v.y + v.z * v.z != 0.0f) {
    e->SetF4(this->movementVecVar, float4{v.x, v.y, v.z, 0.0f});
  } else {
    e->RemVariable(this->movementVecVar);
  }
}
