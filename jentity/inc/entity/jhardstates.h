/*
  The hard states of the character animation component: a small state
  machine per entity. The component keeps the current state in the
  entity's "curHardState" and calls its Update every step; Update returns
  the state that is current afterwards.

  A state that hands over creates the next state and runs its Update at
  once (HandOver), so a chain (movement -> combat -> dodge roll) completes
  in one step and only the last state returned becomes current. The pain
  and roll states own the state that follows them (`next`) and give it up
  when they hand over to it. A state object is destroyed exactly when it is
  neither current nor held as a `next`.

  A timeline the mixer lacks counts as not playing and is never started,
  stopped or faded.
*/
#pragma once

#include <memory>

#include "entity/jodeskincomponent.h"
#include "mathlib/float4.h"

class jEntity;
class zAnimMixer;
class zAnimTimeline;

// What a state works on during one step, with short forms for the variables and timelines.
struct jHardStateCtx {
  using V = jODESkinComponent::Var;
  jEntity* entity;
  zAnimMixer* mixer;
  jODESkinComponent* comp;

  bool Has(V v) const;
  void Set(V v);
  void Clear(V v);
  float F(V v) const;
  void SetF(V v, float x);
  // The timeline of that name, or null.
  zAnimTimeline* T(const char* name) const;
  // Sends the message of that name to the entity itself.
  void Send(V v);
  // The direction rule: x from left/right, z from backward/forward; true when a key set one of them.
  bool Direction(float4& d) const;
  // The attack speed factor ("attackSpeedMod"; missing or not above 0 counts as 1).
  float SpeedMod() const;
};

class jHardState {
 public:
  virtual ~jHardState();
  // One step; returns the state current afterwards (this one when it keeps control).
  virtual jHardState* Update(jEntity* entity, zAnimMixer* mixer, jODESkinComponent* comp);
  // The state's name (for tests and logs).
  virtual const char* GetName() const { return "jHardState"; }

 protected:
  // Runs `to`'s step and returns the state current afterwards; `to` is destroyed when it handed over in turn.
  static jHardState* HandOver(std::unique_ptr<jHardState> to, jHardStateCtx& c);
  // Starts the dodge roll: restart "roll" (4, 4, time scale 2), the roll speeds, then the roll state.
  static jHardState* DodgeRoll(std::unique_ptr<jHardState> next, const float4& dir, jHardStateCtx& c);
};

class jMoveHardState : public jHardState {
 public:
  jHardState* Update(jEntity* entity, zAnimMixer* mixer, jODESkinComponent* comp) override;
  const char* GetName() const override { return "jMoveHardState"; }
};

class jCombatHardState : public jHardState {
 public:
  jHardState* Update(jEntity* entity, zAnimMixer* mixer, jODESkinComponent* comp) override;
  const char* GetName() const override { return "jCombatHardState"; }
};

class jPainHardState : public jHardState {
 public:
  explicit jPainHardState(std::unique_ptr<jHardState> next) : next(std::move(next)) {}
  jHardState* Update(jEntity* entity, zAnimMixer* mixer, jODESkinComponent* comp) override;
  const char* GetName() const override { return "jPainHardState"; }
  jHardState* GetNext() const { return this->next.get(); }

 private:
  std::unique_ptr<jHardState> next;
};

class jRollHardState : public jHardState {
 public:
  jRollHardState(std::unique_ptr<jHardState> next, const float4& direction) : next(std::move(next)), direction(direction) {}
  jHardState* Update(jEntity* entity, zAnimMixer* mixer, jODESkinComponent* comp) override;
  const char* GetName() const override { return "jRollHardState"; }
  jHardState* GetNext() const { return this->next.get(); }
  const float4& GetDirection() const { return this->direction; }

 private:
  std::unique_ptr<jHardState> next;
  float4 direction;
};

class jGuardHardState : public jHardState {
 public:
  jHardState* Update(jEntity* entity, zAnimMixer* mixer, jODESkinComponent* comp) override;
  const char* GetName() const override { return "jGuardHardState"; }
};

class jParryReboundHardState : public jHardState {
 public:
  jHardState* Update(jEntity* entity, zAnimMixer* mixer, jODESkinComponent* comp) override;
  const char* GetName() const override { return "jParryReboundHardState"; }
};

class jAttackReboundHardState : public jHardState {
 public:
  jHardState* Update(jEntity* entity, zAnimMixer* mixer, jODESkinComponent* comp) override;
  const char* GetName() const override { return "jAttackReboundHardState"; }
};

// The attack states share one rule set; each row of parameters is one class.
struct jAttackParams {
  const char* timeline;
  float damage;
  float lungeTime;
  float holdTime;
  float recoveryTime;
  jODESkinComponent::Var comboKey;  // NumVars: no combo
  const char* comboTimeline;
};

class jAttackHardState : public jHardState {
 public:
  jHardState* Update(jEntity* entity, zAnimMixer* mixer, jODESkinComponent* comp) override;
  // Starts an attack from the combat state: kill, key := 0, the attack variables, play with the speed factor.
  static jHardState* Start(std::unique_ptr<jHardState> attack, const char* timeline, jODESkinComponent::Var key,
                           jHardStateCtx& c);

 protected:
  virtual const jAttackParams& Params() const = 0;
  // The state the combo chains to (null without a combo).
  virtual std::unique_ptr<jHardState> ComboState() const { return nullptr; }
};

class jAttackAHardState : public jAttackHardState {
 public:
  const char* GetName() const override { return "jAttackAHardState"; }
 protected:
  const jAttackParams& Params() const override;
  std::unique_ptr<jHardState> ComboState() const override;
};

class jAttackAAHardState : public jAttackHardState {
 public:
  const char* GetName() const override { return "jAttackAAHardState"; }
 protected:
  const jAttackParams& Params() const override;
  std::unique_ptr<jHardState> ComboState() const override;
};

class jAttackAAAHardState : public jAttackHardState {
 public:
  const char* GetName() const override { return "jAttackAAAHardState"; }
 protected:
  const jAttackParams& Params() const override;
};

class jAttackBHardState : public jAttackHardState {
 public:
  const char* GetName() const override { return "jAttackBHardState"; }
 protected:
  const jAttackParams& Params() const override;
  std::unique_ptr<jHardState> ComboState() const override;
};

class jAttackBBHardState : public jAttackHardState {
 public:
  const char* GetName() const override { return "jAttackBBHardState"; }
 protected:
  const jAttackParams& Params() const override;
};
