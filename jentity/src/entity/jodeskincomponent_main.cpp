// The character animation component: a mixer and a hard state per entity, stepped in the AI and physics passes.
#include "entity/jodeskincomponent.h"

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "entity/jhardstates.h"
#include "kernel/zkernelserver.h"

// Gives each attached entity an animation mixer, made through `link`, and a jMoveHardState kept in
// the entity's "curHardState" object variable. Init resolves the variable handles by name, so it
// has to run before AttachToEntity stores a state under `curHardStateHandle`. Each Process call
// advances the target's mixer time and steps its hard state, which returns the state to use next.
// It then binds and blends through `link`. `steppingEntity` and `detachedWhileStepping` are shared
// with DetachFromEntity, so a state that is detached during its own step is deleted only after
// that step returns.
Z_IMPLEMENT_CLASS(jODESkinComponent, jodeskincomponent, "jaicomponent")

const char* const jODESkinComponent::VarNames[jODESkinComponent::NumVars] = {
    "attackSpeedMod", "isAlive", "isAttacking", "isAngry", "isPained", "isStunned", "isRebounding", "isBlocking",
    "isControllable", "isStanding", "isRecovering", "isRotatable", "MovePrimaryAction", "MoveSecondaryAction",
    "MoveGuard", "MoveForward", "MoveBackward", "MoveLeft", "MoveRight", "MoveJump", "ModeToggleCombat",
    "movementJumpTimer", "movementVec", "movementVecLocal", "physHorizSpeed", "movementSpeedOverride",
    "movementMaxSpeedOverride", "HeadHealth", "TorsoHealth", "LeftArmHealth", "RightArmHealth", "LegsHealth",
    "painIsPlaying", "curComboPrimKey", "curAttackModifier", "DodgeInitiated", "BlockInitiated", "AttackInitiated"};

jODESkinComponent::jODESkinComponent()
    : link("jODESkinComponent"), timeHandle(-1), curHardStateHandle(-1), steppingEntity(nullptr), detachedWhileStepping(false) {
  // Every handle stays -1 until Init looks it up by name.
  for (int& h : this->handles) h = -1;
}

int jODESkinComponent::GetType() { return 8; }

bool jODESkinComponent::SetTargetEntity(jEntity* entity, bool force) {
  if (!jAIComponent::SetTargetEntity(entity, force)) return false;
  // If the link refuses the entity, the base target is cleared as well, so the two targets never
  // disagree.
  if (!this->link.Target(entity)) {
    this->SetTargetEntity(nullptr, false);
    return false;
  }
  return true;
}

void jODESkinComponent::Init() {
  jAIComponent::Init();
  this->SetGroupVar("aiSkinCurGroup");
  this->timeHandle = this->parentManager->GetVarHandleByName("time");
  this->curHardStateHandle = this->parentManager->GetVarHandleByName("curHardState");
  // handles[i] is the handle of VarNames[i], so the order of the names has to follow index
  // constants such as IsAngry.
  for (int i = 0; i < NumVars; i++) this->handles[i] = this->parentManager->GetVarHandleByName(VarNames[i]);
}

jHardState* jODESkinComponent::GetHardState(jEntity* entity) const {
  // Null once DetachFromEntity has removed the variable, or when it holds something other than an
  // object.
  if (!entity || !entity->IsVarValid(this->curHardStateHandle, jEntity::Object)) return nullptr;
  return static_cast<jHardState*>(entity->GetObj(this->curHardStateHandle));
}

bool jODESkinComponent::AttachToEntity(jEntity* entity) {
  // The checks run cheapest first. If the mixer cannot be made, the base attach is undone, so a
  // failed attach leaves nothing behind.
  if (!this->link.CanAttach(entity)) return false;
  if (!jAIComponent::AttachToEntity(entity)) return false;
  if (!this->link.CreateMixer(entity)) {
    jAIComponent::DetachFromEntity(entity);
    return false;
  }
  entity->SetObj(this->curHardStateHandle, new jMoveHardState);
  return true;
}

void jODESkinComponent::DetachFromEntity(jEntity* entity) {
  jAIComponent::DetachFromEntity(entity);
  this->link.ReleaseMixer(entity);
  jHardState* state = this->GetHardState(entity);
  if (!state) return;
  // The variable goes first, so GetHardState returns null for this entity from here on.
  entity->RemVariable(this->curHardStateHandle);
  // A state that is stepping is destroyed by the step when it returns.
  if (entity == this->steppingEntity) {
    this->detachedWhileStepping = true;
    return;
  }
  delete state;
}

void jODESkinComponent::Process(float dt, int pass) {
  jEntity* entity = this->GetTargetEntity();
  if (!entity) return;
  if (8 == pass) {
    // Entities whose isAngry handle tests valid are stepped in pass 4; pass 8 handles the rest. An
    // invisible entity only has its mixer time advanced: it is not stepped or blended.
    if (entity->IsVarValid(this->handles[IsAngry], 0)) return;
    if (!entity->IsVisible()) {
      if (zAnimMixer* mixer = this->link.GetTargetMixer()) mixer->UpdateTime();
      return;
    }
  } else if (4 == pass) {
    if (!entity->IsVarValid(this->handles[IsAngry], 0)) return;
    // Only pass 4 advances the entity's "time" float. For example, 1.5 plus dt 0.02 gives 1.52.
    entity->SetF(this->timeHandle, entity->GetF(this->timeHandle) + dt);
  }
  zAnimMixer* mixer = this->link.GetTargetMixer();
  if (!mixer) return;
  mixer->UpdateTime();

  jHardState* state = this->GetHardState(entity);
  // The null check keeps a second, nested Process from stepping while a step is already running.
  if (state && !this->steppingEntity) {
    // Held while the state steps: its messages may make a component detach this one or delete the entity.
    entity->AddRef();
    mixer->AddRef();
    this->steppingEntity = entity;
    this->detachedWhileStepping = false;
    jHardState* next = state->Update(entity, mixer, this);
    this->steppingEntity = nullptr;
    // Detach has already removed the variable and left the delete to this point, so both the
    // returned state and the old state are freed here.
    if (this->detachedWhileStepping) {
      if (next != state) delete next;
      delete state;
    } else if (next != state) {
      entity->SetObj(this->curHardStateHandle, next);
      delete state;
    }
    // The flag is read before the references are released, because the releases may destroy the
    // entity.
    const bool gone = this->detachedWhileStepping;
    mixer->Release();
    entity->Release();
    // Blending is skipped if the step detached this component, retargeted it or dropped the mixer.
    if (gone || this->GetTargetEntity() != entity || !this->link.GetTargetMixer()) return;
  }
  this->link.BindAndBlend(entity, this);
}
