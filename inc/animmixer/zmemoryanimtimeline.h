/*
  zMemoryAnimTimeline: the ordinary timeline of the animation mixer; it plays
  one group of a keyframe animation held in memory (script class
  "zmemoryanimtimeline", superclass "zanimtimeline").

  The timeline names its animation file; the animation server loads it as a
  shared resource. The timeline's length and bone count follow the selected
  group (3 curves per bone: translation, rotation quaternion, scale), and
  Sample writes the group's curves for the enabled bones at the timeline's
  current time:

      zMemoryAnimTimeline* tl = ...;       // created by script below its mixer
      tl->SetAnim("anims:walk.zanim2");
      tl->SetAnimState(1);                 // group 1
      tl->Play();

  "0" names no animation (what GetAnim answers without one). Without an
  animation Sample writes nothing; a group the animation does not have is
  refused with a log line.
*/
#pragma once

#include "anim2/zanimation.h"
#include "anim2/zanimationserver.h"
#include "animmixer/zanimtimeline.h"
#include "kernel/zautoref.h"
#include "kernel/zref.h"
#include "util/zstring.h"

class zMemoryAnimTimeline : public zAnimTimeline {
 public:
  // No animation, group 0.
  zMemoryAnimTimeline();
  // Releases the animation.
  ~zMemoryAnimTimeline() override;
  // Writes the timeline's commands, then setanim, setanimstate and every bone's flag.
  bool SaveCmds(zPersistServer* ps) override;

  // Attaches an animation file ("0": none) and sizes the timeline after the group; false (logged) on a load failure.
  virtual bool SetAnim(const char* filename);
  // The animation's file name, "0" when none is set.
  virtual const char* GetAnim() const;
  // Selects the animation group; false (logged) for a group the animation does not have.
  bool SetAnimState(int group);
  // The selected group.
  int GetAnimState() const { return this->animState; }
  // Writes the group's curves of the enabled bones at the current time, within the group and the buffer.
  void Sample(vector4* keys, int numKeys) override;
  // The animation, or null.
  zAnimation* GetAnimation() { return this->refAnim.isvalid() ? this->refAnim.get() : nullptr; }

 private:
  // Length and bone count from the selected group.
  void TakeGroupSize();
  // Drops the animation reference.
  void ReleaseAnim();

  zAutoRef<zAnimationServer> refAnimServer;
  zRef<zAnimation> refAnim;
  zString animName;
  int animState;
};

// Class-init of "zmemoryanimtimeline".
bool zmemoryanimtimeline_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zmemoryanimtimeline".
void* zmemoryanimtimeline_new();
