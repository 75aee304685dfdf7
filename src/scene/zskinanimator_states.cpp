// zSkinAnimator: the prototype's joints, the states with their clips and
// event tracks (all checked against script input), and what is saved.
#include <cstring>

#include "kernel/zpersistserver.h"
#include "scene/zskinanimator.h"
#include "variable/zvariableserver.h"

bool zSkinAnimator::BeginJoints(int num) {
  // Zero joints is refused here, while states, clips, tracks and events all accept 0.
  if (num <= 0 || num > MaxJoints) {
    z_printf("zSkinAnimator '%s': beginjoints: %d joints outside 1..%d, refused\n", this->GetName(), num, MaxJoints);
    return false;
  }
  return this->character.GetSkeleton().BeginJoints(num);
}

bool zSkinAnimator::SetJoint(int index, int parent, const vector3& t, const quaternion& q, const vector3& s,
                             const char* name) {
  // A null name is stored as an empty one.
  return this->character.GetSkeleton().SetJoint(index, parent, t, q, s, name ? name : "");
}

bool zSkinAnimator::GetJoint(int index, int& parent, vector3& t, quaternion& q, vector3& s) {
  zCharSkeleton& skel = this->character.GetSkeleton();
  // The outputs are left untouched on refusal, so callers see their own defaults.
  if (index < 0 || index >= skel.GetNumJoints()) {
    z_printf("zSkinAnimator '%s': getjoint: joint %d outside the %d joints, refused\n", this->GetName(), index,
             skel.GetNumJoints());
    return false;
  }
  const zCharJoint& j = skel.GetJointAt(index);
  parent = j.GetParentJointIndex();
  t = j.GetPoseTranslate();
  q = j.GetPoseRotate();
  s = j.GetPoseScale();
  return true;
}

// A linear search: the first joint with a matching name wins, joints with null names are skipped,
// and a null name or no match gives -1.
int zSkinAnimator::GetJointIndexByName(const char* name) {
  if (!name) return -1;
  zCharSkeleton& skel = this->character.GetSkeleton();
  for (int i = 0; i < skel.GetNumJoints(); i++) {
    const zString& n = skel.GetJointAt(i).GetName();
    if (n.Get() && 0 == strcmp(n.Get(), name)) return i;
  }
  return -1;
}

void zSkinAnimator::SetStateChannel(const char* name) {
  z_assert(name);
  this->stateChannel = zVariableServer::Instance()->GetVariableHandleByName(name);
}

const char* zSkinAnimator::GetStateChannel() const {
  // Returns null when no state channel is set, so SaveCmds then writes none.
  if (zVariable::InvalidHandle == this->stateChannel) return nullptr;
  return zVariableServer::Instance()->GetVariableName(this->stateChannel);
}

// what is the command name put into the log line. CheckClip builds on this check and Track builds
// on CheckClip, so a bad index is logged once, at the first level that fails.
bool zSkinAnimator::CheckState(const char* what, int state) {
  if (state >= 0 && state < this->states.GetNumStates()) return true;
  z_printf("zSkinAnimator '%s': %s: state %d outside the %d states, refused\n", this->GetName(), what, state,
           this->states.GetNumStates());
  return false;
}

bool zSkinAnimator::CheckClip(const char* what, int state, int clip) {
  if (!this->CheckState(what, state)) return false;
  const int n = this->states.GetStateAt(state).GetNumClips();
  if (clip >= 0 && clip < n) return true;
  z_printf("zSkinAnimator '%s': %s: clip %d outside the %d clips of state %d, refused\n", this->GetName(), what, clip,
           n, state);
  return false;
}

zAnimEventTrack* zSkinAnimator::Track(const char* what, int state, int clip, int track) {
  if (!this->CheckClip(what, state, clip)) return nullptr;
  // The returned pointer goes into the clip's track vector. Resizing the vector in
  // BeginAnimEventTracks moves the tracks, so the pointer is used only right away.
  std::vector<zAnimEventTrack>& tracks = this->states.GetStateAt(state).GetClipAt(clip).GetEventTracks();
  if (track >= 0 && track < int(tracks.size())) return &tracks[size_t(track)];
  z_printf("zSkinAnimator '%s': %s: track %d outside the %d tracks, refused\n", this->GetName(), what, track,
           int(tracks.size()));
  return nullptr;
}

bool zSkinAnimator::BeginStates(int num) {
  if (num < 0 || num > MaxEntries) {
    z_printf("zSkinAnimator '%s': beginstates: %d states outside 0..%d, refused\n", this->GetName(), num, MaxEntries);
    return false;
  }
  // All states, with their clips and event tracks, are replaced by num empty states; nothing of
  // the old states is kept.
  this->states = zAnimStateArray();
  for (int i = 0; i < num; i++) this->states.AddState(zAnimState());
  return true;
}

bool zSkinAnimator::SetState(int state, int animGroup, float fadeInTime) {
  if (!this->CheckState("setstate", state)) return false;
  // The state is replaced by a fresh one, so its name and clips are lost. For that reason setstate
  // must come before setstatename and beginclips, which is the order SaveCmds writes them in.
  zAnimState s;
  s.SetAnimGroupIndex(animGroup);
  s.SetFadeInTime(fadeInTime);
  this->states.GetStateAt(state) = s;
  return true;
}

bool zSkinAnimator::SetStateName(int state, const char* name) {
  if (!this->CheckState("setstatename", state)) return false;
  this->states.GetStateAt(state).SetName(name ? name : "");
  return true;
}

bool zSkinAnimator::GetStateAt(int state, int& animGroup, float& fadeInTime) {
  if (!this->CheckState("getstateat", state)) return false;
  zAnimState& s = this->states.GetStateAt(state);
  animGroup = s.GetAnimGroupIndex();
  fadeInTime = s.GetFadeInTime();
  return true;
}

const char* zSkinAnimator::GetStateNameAt(int state) {
  if (!this->CheckState("getstatenameat", state)) return nullptr;
  const zString& n = this->states.GetStateAt(state).GetName();
  // An empty name is returned as an empty string; null is returned only for a bad index.
  return n.Get() ? n.Get() : "";
}

bool zSkinAnimator::BeginClips(int state, int num) {
  if (!this->CheckState("beginclips", state)) return false;
  if (num < 0 || num > MaxEntries) {
    z_printf("zSkinAnimator '%s': beginclips: %d clips outside 0..%d, refused\n", this->GetName(), num, MaxEntries);
    return false;
  }
  // The name, group and fade-in time are carried over, while the clips are replaced by num default
  // clips.
  zAnimState& old = this->states.GetStateAt(state);
  zAnimState s;
  s.SetName(old.GetName());
  s.SetAnimGroupIndex(old.GetAnimGroupIndex());
  s.SetFadeInTime(old.GetFadeInTime());
  for (int i = 0; i < num; i++) s.AddClip(zAnimClip());
  old = s;
  return true;
}

bool zSkinAnimator::SetClip(int state, int clip, const char* weightChannel) {
  if (!this->CheckClip("setclip", state, clip)) return false;
  // Each joint gives three curves, and clip k starts at curve k times numCurves. For example, 20
  // joints give 60 curves per clip, so clip 2 covers curves 120 to 179.
  const int numCurves = 3 * this->GetNumJoints();
  if (numCurves <= 0) {
    z_printf("zSkinAnimator '%s': setclip: no joints yet, the joints come before the clips; refused\n",
             this->GetName());
    return false;
  }
  if (!weightChannel) {
    z_printf("zSkinAnimator '%s': setclip: no weight channel, refused\n", this->GetName());
    return false;
  }
  zAnimState& s = this->states.GetStateAt(state);
  // Clip 0 must already hold the current curve count, so later clips line up with it. For example,
  // if the joints changed after clip 0 was set, later clips are refused until clip 0 is set again.
  if (clip > 0 && s.GetClipAt(0).GetNumCurves() != numCurves) {
    z_printf("zSkinAnimator '%s': setclip: clip 0 of state %d has %d curves, not %d; set it first, refused\n",
             this->GetName(), state, s.GetClipAt(0).GetNumCurves(), numCurves);
    return false;
  }
  const zVariable::Handle h = zVariableServer::Instance()->GetVariableHandleByName(weightChannel);
  // SaveCmds writes event tracks only after the whole states block, so on load every setclip comes
  // before the tracks of its clip.
  s.SetClip(clip, zAnimClip(numCurves * clip, numCurves, h));
  return true;
}

int zSkinAnimator::GetNumClips(int state) {
  // Returns -1 for a bad state; n_endclips calls this only for the check.
  if (!this->CheckState("getnumclips", state)) return -1;
  return this->states.GetStateAt(state).GetNumClips();
}

const char* zSkinAnimator::GetClipAt(int state, int clip) {
  if (!this->CheckClip("getclipat", state, clip)) return nullptr;
  const zVariable::Handle h = this->states.GetStateAt(state).GetClipAt(clip).GetWeightChannelHandle();
  // Returns null for a clip that has no weight channel, and SaveCmds treats such a clip as never
  // set.
  return zVariable::InvalidHandle == h ? nullptr : zVariableServer::Instance()->GetVariableName(h);
}

bool zSkinAnimator::BeginAnimEventTracks(int state, int clip, int num) {
  if (!this->CheckClip("beginanimeventtracks", state, clip)) return false;
  if (num < 0 || num > MaxEntries) {
    z_printf("zSkinAnimator '%s': beginanimeventtracks: %d tracks outside 0..%d, refused\n", this->GetName(), num,
             MaxEntries);
    return false;
  }
  std::vector<zAnimEventTrack>& tracks = this->states.GetStateAt(state).GetClipAt(clip).GetEventTracks();
  // Existing tracks are kept when the count matches; any other count clears them all and makes num
  // empty tracks. For example, 2 tracks followed by a count of 3 give three empty tracks.
  if (int(tracks.size()) != num) {
    tracks.clear();
    tracks.resize(size_t(num));
  }
  return true;
}

bool zSkinAnimator::BeginAnimEventTrack(int state, int clip, int track, const char* name, int numEvents) {
  zAnimEventTrack* t = this->Track("beginanimeventtrack", state, clip, track);
  if (!t) return false;
  if (numEvents < 0 || numEvents > MaxEntries) {
    z_printf("zSkinAnimator '%s': beginanimeventtrack: %d events outside 0..%d, refused\n", this->GetName(),
             numEvents, MaxEntries);
    return false;
  }
  t->name = name ? name : "";
  // The track's events are replaced by numEvents default events, which setanimeevent then fills by
  // index.
  t->events.assign(size_t(numEvents), zAnimEvent());
  return true;
}

bool zSkinAnimator::SetAnimEvent(int state, int clip, int track, int event, const zAnimEvent& e) {
  zAnimEventTrack* t = this->Track("setanimeevent", state, clip, track);
  if (!t) return false;
  // The event index must be below the count set by beginanimeventtrack.
  if (event < 0 || event >= int(t->events.size())) {
    z_printf("zSkinAnimator '%s': setanimeevent: event %d outside the %d events, refused\n", this->GetName(), event,
             int(t->events.size()));
    return false;
  }
  t->events[size_t(event)] = e;
  return true;
}

// The output follows the order the checks require on load: animation, joints (setclip needs them),
// state channel, then each state with its name and clips, endstates, and last the event tracks.
bool zSkinAnimator::SaveCmds(zPersistServer* ps) {
  if (!zAnimator::SaveCmds(ps)) return false;
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'A', 'N', 'M'));
  cmd->In()->SetS(this->GetAnim());
  ps->PutCmd(cmd);

  zCharSkeleton& skel = this->character.GetSkeleton();
  // Without joints no joints block is written.
  if (skel.GetNumJoints() > 0) {
    cmd = ps->GetCmd(this, Z_FOURCC('B', 'J', 'N', 'T'));
    cmd->In()->SetI(skel.GetNumJoints());
    ps->PutCmd(cmd);
    for (int i = 0; i < skel.GetNumJoints(); i++) {
      const zCharJoint& j = skel.GetJointAt(i);
      cmd = ps->GetCmd(this, Z_FOURCC('S', 'J', 'N', 'T'));
      cmd->In()->SetI(i);
      cmd->In()->SetI(j.GetParentJointIndex());
      const vector3& t = j.GetPoseTranslate();
      const quaternion& q = j.GetPoseRotate();
      const vector3& s = j.GetPoseScale();
      for (float f : {t.x, t.y, t.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z}) cmd->In()->SetF(f);
      cmd->In()->SetS(j.GetName().Get() ? j.GetName().Get() : "");
      ps->PutCmd(cmd);
    }
    // endjoints is written without arguments.
    ps->PutCmd(ps->GetCmd(this, Z_FOURCC('E', 'J', 'N', 'T')));
  }

  if (const char* sc = this->GetStateChannel()) {
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'S', 'C', 'N'));
    cmd->In()->SetS(sc);
    ps->PutCmd(cmd);
  }

  const int numStates = this->states.GetNumStates();
  // With no states, neither the states block nor any track is written.
  if (0 == numStates) return true;
  cmd = ps->GetCmd(this, Z_FOURCC('B', 'G', 'S', 'T'));
  cmd->In()->SetI(numStates);
  ps->PutCmd(cmd);
  for (int si = 0; si < numStates; si++) {
    zAnimState& s = this->states.GetStateAt(si);
    cmd = ps->GetCmd(this, Z_FOURCC('S', 'S', 'T', 'T'));
    cmd->In()->SetI(si);
    cmd->In()->SetI(s.GetAnimGroupIndex());
    cmd->In()->SetF(s.GetFadeInTime());
    ps->PutCmd(cmd);
    // The name command is written only for a state that has a non-empty name.
    if (!s.GetName().IsEmpty()) {
      cmd = ps->GetCmd(this, Z_FOURCC('S', 'S', 'N', 'M'));
      cmd->In()->SetI(si);
      cmd->In()->SetS(s.GetName().Get());
      ps->PutCmd(cmd);
    }
    if (s.GetNumClips() > 0) {
      cmd = ps->GetCmd(this, Z_FOURCC('B', 'G', 'C', 'L'));
      cmd->In()->SetI(si);
      cmd->In()->SetI(s.GetNumClips());
      ps->PutCmd(cmd);
      for (int ci = 0; ci < s.GetNumClips(); ci++) {
        // A clip never set has no weight channel and nothing to say: the default clip is what beginclips makes.
        const char* ch = this->GetClipAt(si, ci);
        if (!ch) continue;
        cmd = ps->GetCmd(this, Z_FOURCC('S', 'T', 'C', 'L'));
        cmd->In()->SetI(si);
        cmd->In()->SetI(ci);
        cmd->In()->SetS(ch);
        ps->PutCmd(cmd);
      }
      // endclips carries the state index, which n_endclips checks on load.
      cmd = ps->GetCmd(this, Z_FOURCC('E', 'D', 'C', 'L'));
      cmd->In()->SetI(si);
      ps->PutCmd(cmd);
    }
  }
  ps->PutCmd(ps->GetCmd(this, Z_FOURCC('E', 'N', 'D', 'S')));

  // Tracks are written in a second pass after endstates, because each beginanimeventtracks checks
  // that its clip exists, and a clip exists only after beginclips for its state has run.
  for (int si = 0; si < numStates; si++) {
    zAnimState& s = this->states.GetStateAt(si);
    for (int ci = 0; ci < s.GetNumClips(); ci++) {
      const std::vector<zAnimEventTrack>& tracks = s.GetClipAt(ci).GetEventTracks();
      if (tracks.empty()) continue;
      cmd = ps->GetCmd(this, Z_FOURCC('B', 'A', 'T', 'S'));
      cmd->In()->SetI(si);
      cmd->In()->SetI(ci);
      cmd->In()->SetI(int(tracks.size()));
      ps->PutCmd(cmd);
      for (size_t ti = 0; ti < tracks.size(); ti++) {
        const zAnimEventTrack& t = tracks[ti];
        cmd = ps->GetCmd(this, Z_FOURCC('B', 'A', 'T', 'K'));
        cmd->In()->SetI(si);
        cmd->In()->SetI(ci);
        cmd->In()->SetI(int(ti));
        cmd->In()->SetS(t.name.Get() ? t.name.Get() : "");
        // The event count is written here, so on load beginanimeventtrack makes room before the
        // setanimeevent commands fill the events by index.
        cmd->In()->SetI(int(t.events.size()));
        ps->PutCmd(cmd);
        for (size_t ei = 0; ei < t.events.size(); ei++) {
          const zAnimEvent& e = t.events[ei];
          cmd = ps->GetCmd(this, Z_FOURCC('S', 'A', 'E', 'T'));
          cmd->In()->SetI(si);
          cmd->In()->SetI(ci);
          cmd->In()->SetI(int(ti));
          cmd->In()->SetI(int(ei));
          // The eleven floats are written in the order n_setanimeevent reads them: time,
          // translation, rotation x, y, z, w, then scale.
          for (float f : {e.time, e.translation.x, e.translation.y, e.translation.z, e.rotation.x, e.rotation.y,
                          e.rotation.z, e.rotation.w, e.scale.x, e.scale.y, e.scale.z}) {
            cmd->In()->SetF(f);
          }
          ps->PutCmd(cmd);
        }
        // endanimeventtrack carries state, clip and track, matching its registered signature,
        // although the handler reads none of them.
        cmd = ps->GetCmd(this, Z_FOURCC('E', 'A', 'T', 'K'));
        cmd->In()->SetI(si);
        cmd->In()->SetI(ci);
        cmd->In()->SetI(int(ti));
        ps->PutCmd(cmd);
      }
      // endanimeventtracks carries state and clip, likewise not read by its handler.
      cmd = ps->GetCmd(this, Z_FOURCC('E', 'A', 'T', 'S'));
      cmd->In()->SetI(si);
      cmd->In()->SetI(ci);
      ps->PutCmd(cmd);
    }
  }
  return true;
}
