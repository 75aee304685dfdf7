// zAnimMixer: skeleton definition, the timeline list, time and persistence.
#include "animmixer/zanimmixer.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"
#include "variable/zvariablecontext.h"
#include "variable/zvariableserver.h"

// Drives a skeleton from a list of named animation timelines. BeginJoints, SetJoint and EndJoints
// define the joints, each with a variable handle for its name, and AddTimeline and RemoveTimeline
// keep entries that refer to child objects by path. AddTime advances every timeline directly,
// while UpdateTime reads each timeline's time from the external variable context. A registry of
// live mixers lets a raw pointer be checked, FindTimeline caches name lookups, and SaveCmds writes
// the state back as script commands.
Z_IMPLEMENT_CLASS(zAnimMixer, zanimmixer, "zroot")

namespace {

// Every mixer alive, so that a pointer kept in a variable can be checked (main thread only).
std::unordered_set<const void*>& LiveMixers() {
  // A function-local static, so the set exists before the first mixer registers itself.
  static std::unordered_set<const void*> live;
  return live;
}

// True when both texts are equal (names are short: compared in place rather than through the library).
inline bool SameText(const char* a, const char* b) {
  // Equal texts end together; e.g. "arm" against "arms" stops with the terminator facing 's' and
  // compares unequal.
  while (*a && *a == *b) {
    a++;
    b++;
  }
  return *a == *b;
}

}  // namespace

zAnimMixer::zAnimMixer() : externalContext(nullptr), nextLookup(0) { LiveMixers().insert(this); }

zAnimMixer::~zAnimMixer() { LiveMixers().erase(this); }

zAnimMixer* zAnimMixer::FromPointer(void* p) {
  // Only addresses of mixers that were constructed and not yet destroyed are accepted; anything
  // else gives null.
  if (!p || !LiveMixers().count(p)) return nullptr;
  return static_cast<zAnimMixer*>(p);
}

bool zAnimMixer::BeginJoints(int count) {
  // The count must lie in 1..MaxJoints, the size of the blend scratch arrays.
  if (count <= 0 || count > MaxJoints) {
    z_printf("zAnimMixer::BeginJoints() - Error: joint count %d outside 1..%d, call failed.\n", count, MaxJoints);
    return false;
  }
  this->skeleton.Clear();
  this->skeleton.BeginJoints(count);
  // One name handle per joint, all invalid until SetJoint sets them.
  this->jointNameHandles.assign(size_t(count), zVariable::InvalidHandle);
  return true;
}

bool zAnimMixer::SetJoint(int index, int parentIndex, const vector3& poseTranslate, const quaternion& poseRotate,
                          const vector3& poseScale, const char* name) {
  // The skeleton gets a fixed placeholder name, and the real name is kept as a variable handle.
  // The handle is written only after the skeleton has accepted the joint.
  if (!this->skeleton.SetJoint(index, parentIndex, poseTranslate, poseRotate, poseScale, "None")) return false;
  zVariable::Handle h = zVariable::InvalidHandle;
  // Without a variable server or a name, the joint stays unnamed.
  if (name && zVariableServer::HasInstance()) h = zVariableServer::Instance()->GetVariableHandleByName(name);
  this->jointNameHandles[size_t(index)] = h;
  return true;
}

bool zAnimMixer::GetJoint(int index, int& parentIndex, vector3& poseTranslate, quaternion& poseRotate,
                          vector3& poseScale, const char*& name) const {
  if (index < 0 || index >= this->skeleton.GetNumJoints()) {
    z_printf("zAnimMixer::GetJoint() - Error: joint index %d outside the %d joints, call failed.\n", index,
             this->skeleton.GetNumJoints());
    return false;
  }
  const zCharJoint& j = this->skeleton.GetJointAt(index);
  parentIndex = j.GetParentJointIndex();
  poseTranslate = j.GetPoseTranslate();
  poseRotate = j.GetPoseRotate();
  poseScale = j.GetPoseScale();
  const zVariable::Handle h = this->jointNameHandles[size_t(index)];
  name = nullptr;
  if (zVariable::InvalidHandle != h && zVariableServer::HasInstance()) {
    name = zVariableServer::Instance()->GetVariableName(h);
  }
  return true;
}

int zAnimMixer::GetJointIndexByHandle(zVariable::Handle handle) const {
  for (size_t i = 0; i < this->jointNameHandles.size(); i++) {
    if (this->jointNameHandles[i] == handle) return int(i);
  }
  return InvalidJointIndex;
}

zString zAnimMixer::TimelinePath(const char* name) const {
  // Timelines are children of the mixer: the path is the mixer's full name, a slash and the
  // timeline name.
  zString path = this->GetFullName();
  path += "/";
  path += name;
  return path;
}

void zAnimMixer::AddTimeline(const char* name) {
  z_assert(name);
  auto entry = std::make_unique<TimelineEntry>();
  // The entry keeps only the path; the users below skip an entry whose check() yields null. Adding
  // a name twice makes two entries, and FindEntry and RemoveTimeline act on the first.
  entry->refTimeline.set(this->TimelinePath(name).Get());
  this->timelines.push_back(std::move(entry));
}

zAnimMixer::TimelineEntry* zAnimMixer::FindEntry(const char* name) {
  const zString path = this->TimelinePath(name);
  for (auto& e : this->timelines) {
    const char* p = e->refTimeline.getname();
    if (p && 0 == strcmp(p, path.Get())) return e.get();
  }
  return nullptr;
}

void zAnimMixer::RemoveTimeline(const char* name) {
  z_assert(name);
  TimelineEntry* e = this->FindEntry(name);
  if (!e) return;
  for (auto it = this->timelines.begin(); it != this->timelines.end(); ++it) {
    if (it->get() == e) {
      this->timelines.erase(it);
      return;
    }
  }
}

zAnimTimeline* zAnimMixer::GetTimelineAt(int index) {
  if (index < 0 || index >= int(this->timelines.size())) return nullptr;
  return this->timelines[size_t(index)]->refTimeline.check();
}

zAnimTimeline* zAnimMixer::FindTimeline(const char* name) {
  if (!name) return nullptr;
  const uint64_t epoch = zObject::GetEpoch();
  TimelineLookup* same = nullptr;
  for (TimelineLookup& l : this->lookups) {
    // Entries are keyed by the caller's text pointer; a hit also needs the current object epoch,
    // so any change of epoch forces a fresh lookup.
    if (l.key != name) continue;
    // The pointer may since name another text (a freed and reused buffer): the copy must match too.
    if (l.epoch == epoch && SameText(l.text, name)) return l.timeline;
    same = &l;
  }
  // Only a plain child name is looked up; an empty name or one with a slash gives null, which is
  // cached like any other result.
  zAnimTimeline* timeline = (*name && !strchr(name, '/')) ? dynamic_cast<zAnimTimeline*>(this->Find(name)) : nullptr;
  const size_t len = strlen(name);
  // Names too long for the copy are never cached and are looked up on every call.
  if (len < sizeof(TimelineLookup::text)) {
    TimelineLookup* l = same;
    // A stale entry for the same pointer is reused; otherwise the list grows to MaxLookups, after
    // which entries are overwritten in round-robin order.
    if (!l && int(this->lookups.size()) < MaxLookups) {
      this->lookups.emplace_back();
      l = &this->lookups.back();
    } else if (!l) {
      l = &this->lookups[size_t(this->nextLookup)];
      this->nextLookup = (this->nextLookup + 1) % MaxLookups;
    }
    l->key = name;
    memcpy(l->text, name, len + 1);
    l->timeline = timeline;
    l->epoch = epoch;
  }
  return timeline;
}

void zAnimMixer::PauseAll() {
  for (auto& e : this->timelines) {
    if (zAnimTimeline* tl = e->refTimeline.check()) tl->Pause();
  }
}

void zAnimMixer::StopAll() {
  for (auto& e : this->timelines) {
    if (zAnimTimeline* tl = e->refTimeline.check()) tl->Stop();
  }
}

void zAnimMixer::SetTimeVariable(const char* timelineName, const char* varName) {
  z_assert(timelineName);
  z_assert(varName);
  TimelineEntry* e = this->FindEntry(timelineName);
  if (!e || !zVariableServer::HasInstance()) return;
  e->timeVarHandle = zVariableServer::Instance()->GetVariableHandleByName(varName);
}

void zAnimMixer::AddTime(float delta) {
  if (this->externalContext) {
    z_printf(
        "zAnimMixer::AddTime() - Error: There is already an external variable context specified.  To avoid "
        "conflicts, all timelines will now take their time values from said context.  If you wish to use AddTime(), "
        "you will need to set a NULL external context to disable that feature.  Call failed.\n");
    return;
  }
  for (auto& e : this->timelines) {
    if (zAnimTimeline* tl = e->refTimeline.check()) tl->Process(delta);
  }
}

void zAnimMixer::UpdateTime() {
  if (!this->externalContext) {
    z_printf("zAnimMixer::UpdateTime() - From: '%s' - Error: No external context was specified, call failed.\n",
             this->GetFullName().Get());
    return;
  }
  // Entries and timelines lie apart in memory: their lines are requested together first, so that the
  // misses overlap instead of following one another.
  for (auto& e : this->timelines) __builtin_prefetch(e.get());
  for (auto& e : this->timelines) {
    // getunsafe serves only the prefetch; the loop below still goes through check().
    if (zAnimTimeline* tl = e->refTimeline.getunsafe()) tl->PrefetchState();
  }
  // Timelines mostly share one time variable: the variable found for an entry serves the next entry with
  // the same handle as long as no timeline code ran in between (only Process could change the context).
  zVariable::Handle lastHandle = zVariable::InvalidHandle;
  zVariable* lastVar = nullptr;
  for (auto& e : this->timelines) {
    if (zVariable::InvalidHandle == e->timeVarHandle) continue;
    zAnimTimeline* tl = e->refTimeline.check();
    if (!tl) continue;
    // The last variable is reused only while the handle repeats; e.g. three timelines on one
    // variable fetch it once, unless one of them ran Process.
    zVariable* var = e->timeVarHandle == lastHandle ? lastVar : this->externalContext->GetVariable(e->timeVarHandle);
    lastHandle = e->timeVarHandle;
    lastVar = var;
    if (var && zVariable::Float == var->GetType() && SyncTimeline(tl, var->GetFloat())) {
      // Process ran timeline code, so the next entry fetches its variable afresh.
      lastHandle = zVariable::InvalidHandle;
    }
  }
}

bool zAnimMixer::SyncTimeline(zAnimTimeline* timeline, float newTime) {
  // e.g. a time of 1.0 moving to 1.5 is a step of 0.5, passed to Process.
  const float step = newTime - timeline->GetActualTime();
  // A step that is not positive reaches Process only on a playing timeline with a repeat time. In
  // every other case, and for any timeline not playing, the time is set directly and no timeline
  // code runs.
  if (timeline->IsPlaying() && (step > 0.0f || 0.0f != timeline->GetRepeatTime())) {
    timeline->Process(step);
    return true;
  }
  timeline->SetActualTime(newTime);
  return false;
}

bool zAnimMixer::SaveCmds(zPersistServer* ps) {
  if (!zRoot::SaveCmds(ps)) return false;
  const int numJoints = this->skeleton.GetNumJoints();
  // With no joints, no joint commands are written.
  if (numJoints > 0) {
    zCmd* cmd = ps->GetCmd(this, Z_FOURCC('B', 'J', 'N', 'T'));
    cmd->In()->SetI(numJoints);
    ps->PutCmd(cmd);
    for (int i = 0; i < numJoints; i++) {
      int parent = -1;
      vector3 t, s;
      quaternion q;
      const char* name = nullptr;
      // i lies within the joints, so GetJoint succeeds and fills every value here.
      this->GetJoint(i, parent, t, q, s, name);
      cmd = ps->GetCmd(this, Z_FOURCC('S', 'J', 'N', 'T'));
      cmd->In()->SetI(i);
      cmd->In()->SetI(parent);
      cmd->In()->SetF(t.x);
      cmd->In()->SetF(t.y);
      cmd->In()->SetF(t.z);
      cmd->In()->SetF(q.x);
      cmd->In()->SetF(q.y);
      cmd->In()->SetF(q.z);
      cmd->In()->SetF(q.w);
      cmd->In()->SetF(s.x);
      cmd->In()->SetF(s.y);
      cmd->In()->SetF(s.z);
      // An unnamed joint is saved with the name "None".
      cmd->In()->SetS(name ? name : "None");
      ps->PutCmd(cmd);
    }
    cmd = ps->GetCmd(this, Z_FOURCC('E', 'J', 'N', 'T'));
    ps->PutCmd(cmd);
  }
  for (auto& e : this->timelines) {
    zAnimTimeline* tl = e->refTimeline.check();
    // Entries whose timeline is not found at save time are left out.
    if (!tl) continue;
    zCmd* cmd = ps->GetCmd(this, Z_FOURCC('A', 'D', 'T', 'L'));
    // The relative path is what AddTimeline appends to the mixer's own name when the commands are
    // replayed.
    const zString rel = this->GetRelPath(tl);
    cmd->In()->SetS(rel.Get());
    ps->PutCmd(cmd);
    if (zVariable::InvalidHandle != e->timeVarHandle && zVariableServer::HasInstance()) {
      const char* varName = zVariableServer::Instance()->GetVariableName(e->timeVarHandle);
      cmd = ps->GetCmd(this, Z_FOURCC('S', 'T', 'T', 'V'));
      // STTV names the timeline by its own name, which FindEntry appends to the mixer's path.
      cmd->In()->SetS(tl->GetName());
      cmd->In()->SetS(varName ? varName : "");
      ps->PutCmd(cmd);
    }
  }
  return true;
}
