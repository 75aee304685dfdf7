/*
  zAnimMixer: blends the poses of several animation timelines into one
  character skeleton (script class "zanimmixer", superclass "zroot").

  A mixer is defined by script: its skeleton joint by joint, then the
  timelines it blends (normally its own children, found by path when first
  used) and, optionally, one time variable per timeline. Each frame its owner
  advances the timelines, by a delta (AddTime) or to absolute times read from
  an external variable context (UpdateTime), and then calls Process, which
  blends every playing timeline into the skeleton with its current weight and
  evaluates the joints:

      mixer->BeginJoints(2);
      mixer->SetJoint(0, -1, t0, q0, s0, "hips");
      mixer->SetJoint(1, 0, t1, q1, s1, "spine");
      mixer->EndJoints();
      mixer->AddTimeline("walk");          // the child /.../mixer/walk
      mixer->AddTime(frameTime);
      mixer->Process();
      const matrix44& m = mixer->GetSkeleton().GetJointAt(1).GetSkinMatrix();

  The blend works on at most MaxJoints joints: longer skeletons are refused,
  and timeline bones beyond the skeleton are not blended.
*/
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "animmixer/zanimtimeline.h"
#include "character/zcharskeleton.h"
#include "kernel/zautoref.h"
#include "kernel/zroot.h"
#include "variable/zvariable.h"

class zVariableContext;

class zAnimMixer : public zRoot {
 public:
  // Largest skeleton the blend handles.
  static constexpr int MaxJoints = 100;
  // The index GetJointIndexByHandle returns when no joint has the name.
  static constexpr int InvalidJointIndex = 0xffff;

  // One listed timeline: its path and the handle of its time variable (-1: none).
  struct TimelineEntry {
    zDynAutoRef<zAnimTimeline> refTimeline;
    zVariable::Handle timeVarHandle = zVariable::InvalidHandle;
  };

  // No joints, no timelines, no external context.
  zAnimMixer();
  ~zAnimMixer() override;
  // `p` as a mixer when it points at a live zAnimMixer, else null (checks pointers kept in variables).
  static zAnimMixer* FromPointer(void* p);
  // Writes the joints, the timeline list and the time variables after the object's commands.
  bool SaveCmds(zPersistServer* ps) override;

  // Empties the skeleton and makes room for `count` joints; false (logged) unless 0 < count <= MaxJoints.
  bool BeginJoints(int count);
  // Sets a joint's parent, bind pose and name; false (logged) for a bad joint or parent index.
  bool SetJoint(int index, int parentIndex, const vector3& poseTranslate, const quaternion& poseRotate,
                const vector3& poseScale, const char* name);
  // Ends the skeleton definition (nothing to do).
  void EndJoints() {}
  // Number of joints.
  int GetNumJoints() const { return this->skeleton.GetNumJoints(); }
  // A joint's parent, bind pose and name; false (logged, outputs untouched) for a bad index.
  bool GetJoint(int index, int& parentIndex, vector3& poseTranslate, quaternion& poseRotate, vector3& poseScale,
                const char*& name) const;
  // Index of the first joint with that name handle, InvalidJointIndex when none has it.
  int GetJointIndexByHandle(zVariable::Handle handle) const;
  // The blended skeleton.
  zCharSkeleton& GetSkeleton() { return this->skeleton; }

  // Appends a timeline entry for the child path `name` (duplicates allowed).
  void AddTimeline(const char* name);
  // Removes the first entry for `name`; no match, no change.
  void RemoveTimeline(const char* name);
  // Number of listed timelines.
  int GetNumTimelines() const { return int(this->timelines.size()); }
  // The listed timeline at an index when it exists, else null.
  zAnimTimeline* GetTimelineAt(int index);
  // The child timeline called `name` (one plain path element), or null (also for null, an empty name or
  // one with '/'). Lookups are remembered per name and reused only while the object hierarchy has not
  // changed since (zObject::GetEpoch: no object created, destroyed, moved or renamed anywhere), so the
  // answer is always that of a fresh search.
  zAnimTimeline* FindTimeline(const char* name);
  // Pauses every listed timeline that exists.
  void PauseAll();
  // Stops every listed timeline that exists.
  void StopAll();
  // Ties the entry for `timelineName` to a time variable; no entry, no effect.
  void SetTimeVariable(const char* timelineName, const char* varName);
  // Sets (or clears, with null) the context UpdateTime reads the timelines' times from.
  void SetExternalContext(zVariableContext* ctx) { this->externalContext = ctx; }
  // The external context, or null.
  zVariableContext* GetExternalContext() const { return this->externalContext; }
  // Processes every listed timeline by `delta`; refused (logged) while an external context is set.
  void AddTime(float delta);
  // Moves every listed timeline with a time variable to the context's value of it.
  void UpdateTime();
  // Blends the playing timelines into the skeleton and evaluates it.
  void Process();

 private:
  // Brings a timeline to an absolute time (processing forward, jumping back); true when it was processed.
  static bool SyncTimeline(zAnimTimeline* timeline, float newTime);
  // The path of a child timeline: the mixer's full path, "/" and the name.
  zString TimelinePath(const char* name) const;
  // The first entry whose path equals that of `name`, or null.
  TimelineEntry* FindEntry(const char* name);

  // One remembered FindTimeline answer: the caller's name pointer, a copy of its text, the answer and
  // the hierarchy epoch it was found at.
  struct TimelineLookup {
    const char* key;
    char text[32];
    zAnimTimeline* timeline;
    uint64_t epoch;
  };
  // Most answers kept; further names replace them in turn.
  static constexpr int MaxLookups = 32;

  zCharSkeleton skeleton;
  zVariableContext* externalContext;
  std::vector<TimelineLookup> lookups;
  int nextLookup;
  std::vector<zVariable::Handle> jointNameHandles;
  std::vector<std::unique_ptr<TimelineEntry>> timelines;
};

// Class-init of "zanimmixer".
bool zanimmixer_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zanimmixer".
void* zanimmixer_new();
