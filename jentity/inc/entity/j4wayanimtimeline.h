/*
  j4WayAnimTimeline: a mixer timeline that plays a directional locomotion
  cycle (script class "j4wayanimtimeline", superclass "zanimtimeline").

  It holds four animations (forward, back, left, right) and blends, bone by
  bone, forward or back with left or right, weighted by the direction the
  character moves in. The direction is a float4 variable of the mixer's
  external context (the entity's variables), named by setmovementvar; the
  timeline turns towards it at deltaSpeed units per second of timeline time.

      /world/e/animmixer/walk4.setforwardanim anims:fwd.zanim2
      /world/e/animmixer/walk4.setleftanim anims:left.zanim2
      /world/e/animmixer/walk4.setmovementvar movementVecLocal
      /world/e/animmixer/walk4.setdeltaspeed 4

  Both animations of the chosen pair are sampled, so each must be set.
  Sampling stays within each animation group's curves and within 300 keys
  (100 bones); a timeline of more than 100 bones samples nothing.
*/
#pragma once

#include "anim2/zanimation.h"
#include "anim2/zanimationserver.h"
#include "animmixer/zanimtimeline.h"
#include "kernel/zautoref.h"
#include "kernel/zref.h"
#include "mathlib/vector3.h"
#include "util/zstring.h"
#include "variable/zvariable.h"

class j4WayAnimTimeline : public zAnimTimeline {
 public:
  // The four directions, in the order of the animation fields.
  enum Dir { Back = 0, Forward = 1, Left = 2, Right = 3, NumDirs = 4 };
  // Keys in the scratch array shared by all instances (100 bones x 3).
  static constexpr int MaxKeys = 300;

  j4WayAnimTimeline();
  // Releases the four animations.
  ~j4WayAnimTimeline() override;

  bool SetBackAnim(const char* filename) { return this->SetAnim(Back, filename); }
  bool SetForwardAnim(const char* filename) { return this->SetAnim(Forward, filename); }
  bool SetLeftAnim(const char* filename) { return this->SetAnim(Left, filename); }
  bool SetRightAnim(const char* filename) { return this->SetAnim(Right, filename); }
  // Loads one direction's animation; false (logged) when it cannot be loaded.
  bool SetAnim(Dir dir, const char* filename);
  // The file name of a direction's animation, "0" when none.
  const char* GetAnim(Dir dir) const;
  // The animation of a direction, or null.
  zAnimation* GetAnimation(Dir dir) const;
  // Names the float4 movement variable (registered with the variable server when new).
  void SetMovementVar(const char* name);
  // The movement variable's name, or null when none is set.
  const char* GetMovementVar() const;
  void SetDeltaSpeed(float s) { this->deltaSpeed = s; }
  float GetDeltaSpeed() const { return this->deltaSpeed; }
  // The current blend direction (x and z used).
  const vector3& GetCurDirection() const { return this->curDirection; }

  // Advances the time, then turns the direction towards the movement variable.
  void Process(float delta) override;
  // Samples the chosen pair into the scratch array and `keys` and blends them into `keys`.
  void Sample(vector4* keys, int numKeys) override;

 private:
  // Samples the enabled ranges of one animation into `keys`, within its group, MaxKeys and numKeys; the end of the written keys.
  int SampleInto(Dir dir, vector4* keys, int numKeys);

  zAutoRef<zAnimationServer> refAnimServer;
  vector3 curDirection;
  float deltaSpeed;
  zRef<zAnimation> anims[NumDirs];
  zString animNames[NumDirs];
  zVariable::Handle movementVar;
  int animGroups[NumDirs];
  bool warnedBones;
};

// Class-init of "j4wayanimtimeline".
bool j4wayanimtimeline_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "j4wayanimtimeline".
void* j4wayanimtimeline_new();
