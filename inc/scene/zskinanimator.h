/*
  zSkinAnimator: animates skinned characters (script class "zskinanimator",
  superclass "zanimator").

  The animator holds what every instance of a character shares: the
  skeleton's bind pose, the animation, and the animation states (each a
  weighted mix of clips, each clip 3 curves per joint of its state's
  animation group, with optional event tracks). Every render context that
  shows the tree gets a character of its own (a copy of the prototype),
  kept in the render context's local variable "charPointer". A script
  defines it in this order:

      a.beginjoints 2; a.setjoint 0 -1 0 0 0 0 0 0 1 1 1 1 root; ... a.endjoints
      a.beginstates 1; a.setstate 0 0 0.25; a.setstatename 0 walk
      a.beginclips 0 1; a.setclip 0 0 walkWeight; a.endclips 0; a.endstates
      a.setanim anims:hero.zanim2

  Its animator type is 0: the skinned shape nodes (and the skinned shadow
  node) call Animate themselves with the render context they draw. Animate
  switches the character's state when the render context's state channel
  asks for another one (or "chnRestartAnim" is not 0), poses the skeleton at
  the time channel's value once per frame id, and hands the skeleton to the
  node. Indices and sizes from scripts are checked; refusals are logged and
  change nothing.
*/
#pragma once

#include <unordered_set>

#include "anim2/zanimation.h"
#include "anim2/zanimstate.h"
#include "character/zcharacter2.h"
#include "kernel/zref.h"
#include "scene/zanimator.h"
#include "util/zstring.h"

class zClass;

class zSkinAnimator : public zAnimator {
 public:
  // Most joints a skeleton may have (three key slots per joint in the character's key arrays).
  static constexpr int MaxJoints = zCharacter2::MaxKeys / 3;
  // Most states, clips, event tracks or events one command may create.
  static constexpr int MaxEntries = 65536;

  // No joints, no states, no animation; finds the skinned node classes.
  zSkinAnimator();
  // Releases the animation and every character still alive.
  ~zSkinAnimator() override;
  // Writes the animation, joints, state channel, states with clips, and event tracks after the animator's commands.
  bool SaveCmds(zPersistServer* ps) override;
  // The node's resources, then the animation; true.
  bool LoadResources() override;
  // Releases the animation, then the node's resources.
  void UnloadResources() override;
  // Gives the render context a character of its own (local variable "charPointer").
  void RenderContextCreated(zRenderContext* renderContext) override;
  // Releases the render context's character.
  void RenderContextDestroyed(zRenderContext* renderContext) override;
  // Poses the render context's character (once per frame id) and hands its skeleton to the node.
  void Animate(zSceneNode* sceneNode, zRenderContext* renderContext) override;

  // Releases the animation and sets its name (loaded with the resources).
  void SetAnim(const char* name);
  // The animation name ("" when none).
  const char* GetAnim() const { return this->animName.Get() ? this->animName.Get() : ""; }
  // Gives the prototype skeleton `num` joints; false (logged) unless 0 < num <= MaxJoints.
  bool BeginJoints(int num);
  // Sets a joint of the prototype skeleton; false (logged) for a bad index or parent.
  bool SetJoint(int index, int parent, const vector3& t, const quaternion& q, const vector3& s, const char* name);
  // Number of joints of the prototype skeleton.
  int GetNumJoints() { return this->character.GetSkeleton().GetNumJoints(); }
  // A joint's parent and bind pose; false (logged) for a bad index.
  bool GetJoint(int index, int& parent, vector3& t, quaternion& q, vector3& s);
  // Index of the first joint with exactly that name, -1 when none.
  int GetJointIndexByName(const char* name);
  // Sets the state channel (asserted non-null).
  void SetStateChannel(const char* name);
  // The state channel's name, null when unset.
  const char* GetStateChannel() const;
  // Replaces the states by `num` default states; false (logged) unless 0 <= num <= MaxEntries.
  bool BeginStates(int num);
  // Replaces a state by a new one with that group and fade-in; false (logged) for a bad state.
  bool SetState(int state, int animGroup, float fadeInTime);
  // Names a state; false (logged) for a bad state.
  bool SetStateName(int state, const char* name);
  // Number of states.
  int GetNumStates() const { return this->states.GetNumStates(); }
  // A state's group and fade-in; false (logged) for a bad state.
  bool GetStateAt(int state, int& animGroup, float& fadeInTime);
  // A state's name, null (logged) for a bad state.
  const char* GetStateNameAt(int state);
  // Replaces a state's clips by `num` default clips; false (logged) for bad arguments.
  bool BeginClips(int state, int num);
  // Clip `clip` of `state` := curves 3 x joints x clip .. , weighted by the variable; false (logged) when refused.
  bool SetClip(int state, int clip, const char* weightChannel);
  // A state's clip count, -1 (logged) for a bad state.
  int GetNumClips(int state);
  // A clip's weight channel name, null (logged) for bad indices.
  const char* GetClipAt(int state, int clip);
  // Gives a clip `num` event tracks (kept when the count stays); false (logged) for bad arguments.
  bool BeginAnimEventTracks(int state, int clip, int num);
  // Names a track and gives it `numEvents` default events; false (logged) for bad arguments.
  bool BeginAnimEventTrack(int state, int clip, int track, const char* name, int numEvents);
  // Replaces one event; false (logged) for bad indices.
  bool SetAnimEvent(int state, int clip, int track, int event, const zAnimEvent& e);
  // Sets the anim-enabled flag (only stored).
  void SetAnimEnabled(bool b) { this->animEnabled = b; }
  // The anim-enabled flag.
  bool IsAnimEnabled() const { return this->animEnabled; }
  // Index of the character variable in every render context's local variables.
  int GetCharacterVarIndex() const { return this->characterVarIndex; }
  // The render context's character, or null when it has none of this animator.
  zCharacter2* GetCharacter(zRenderContext* renderContext);
  // The prototype character.
  zCharacter2& GetPrototype() { return this->character; }

 private:
  // Logs a refusal (false) unless the state exists.
  bool CheckState(const char* what, int state);
  // Logs a refusal (false) unless the state and clip exist.
  bool CheckClip(const char* what, int state, int clip);
  // The clip's event track, or null (logged) for bad indices.
  zAnimEventTrack* Track(const char* what, int state, int clip, int track);
  // Takes the handles of "charPointer" and "chnRestartAnim" once a variable server exists.
  void FindHandles();
  // Loads the animation when named and not loaded; false (logged) when it fails.
  bool LoadAnim();
  // Releases the animation.
  void UnloadAnim();

  zCharacter2 character;
  zAnimStateArray states;
  zRef<zAnimation> refAnim;
  zString animName;
  int characterVarIndex;
  zVariable::Handle stateChannel;
  zVariable::Handle restartChannel;
  zVariable::Handle charPointerHandle;
  zClass* skinShapeNodeClass;
  zClass* shadowSkinShapeNodeClass;
  bool animEnabled;
  // Characters made for render contexts and not yet released.
  std::unordered_set<zCharacter2*> characters;
  bool loggedNoCharacter;
  bool loggedNoTime;
  bool loggedBadNode;
};

// Class-init of "zskinanimator".
bool zskinanimator_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zskinanimator".
void* zskinanimator_new();
