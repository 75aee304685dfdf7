// The script commands of "zskinanimator".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/zskinanimator.h"

namespace zskinanimator_cmds {
namespace {

zSkinAnimator* Self(zObject* o) { return static_cast<zSkinAnimator*>(o); }

// Each GetF consumes the next argument. The floats are read into locals first because C++ leaves
// the evaluation order of constructor arguments unspecified, and reading them inline could swap x,
// y and z.
vector3 GetV3(zCmd* cmd) {
  const float x = cmd->In()->GetF();
  const float y = cmd->In()->GetF();
  return vector3(x, y, cmd->In()->GetF());
}

// Same as GetV3 for x, y, z and w; w is the fourth float read.
quaternion GetQuat(zCmd* cmd) {
  const float x = cmd->In()->GetF();
  const float y = cmd->In()->GetF();
  const float z = cmd->In()->GetF();
  return quaternion(x, y, z, cmd->In()->GetF());
}

// SetAnim turns a null name into an empty one, which means no animation.
void n_setanim(zObject* o, zCmd* cmd) { Self(o)->SetAnim(cmd->In()->GetS()); }
void n_getanim(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetAnim()); }
void n_beginjoints(zObject* o, zCmd* cmd) { Self(o)->BeginJoints(cmd->In()->GetI()); }
// The argument order follows "iiffffffffffs": joint index, parent index, translation (3 floats),
// rotation (4 floats), scale (3 floats), then the joint name.
void n_setjoint(zObject* o, zCmd* cmd) {
  const int index = cmd->In()->GetI();
  const int parent = cmd->In()->GetI();
  const vector3 t = GetV3(cmd);
  const quaternion q = GetQuat(cmd);
  const vector3 s = GetV3(cmd);
  Self(o)->SetJoint(index, parent, t, q, s, cmd->In()->GetS());
}
// The end commands only close a block in the script. The joints, states, clips and tracks are
// already stored by the set commands, and the arguments registered for some end commands are not
// read here.
void n_endjoints(zObject*, zCmd*) {}
void n_getnumjoints(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetNumJoints()); }
// getjoint: parent, pose translation, rotation and scale (the name is not returned).
void n_getjoint(zObject* o, zCmd* cmd) {
  // GetJoint leaves its outputs untouched when it refuses the index. In that case the reply
  // carries these values: parent -1 and scale 1, 1, 1.
  int parent = -1;
  vector3 t;
  quaternion q;
  vector3 s(1.0f, 1.0f, 1.0f);
  Self(o)->GetJoint(cmd->In()->GetI(), parent, t, q, s);
  cmd->Out()->SetI(parent);
  // Ten floats, in the order of the "iffffffffff" return signature: translation x, y, z; rotation
  // x, y, z, w; scale x, y, z.
  for (float f : {t.x, t.y, t.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z}) cmd->Out()->SetF(f);
}
void n_setstatechannel(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  // A null name is stopped here because SetStateChannel asserts that it gets a name.
  if (!name) {
    z_printf("zSkinAnimator '%s': setstatechannel needs a variable name\n", Self(o)->GetName());
    return;
  }
  Self(o)->SetStateChannel(name);
}
void n_getstatechannel(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetStateChannel()); }
void n_beginstates(zObject* o, zCmd* cmd) { Self(o)->BeginStates(cmd->In()->GetI()); }
// The argument order follows "iif": state index, animation group, fade-in time.
void n_setstate(zObject* o, zCmd* cmd) {
  const int state = cmd->In()->GetI();
  const int group = cmd->In()->GetI();
  Self(o)->SetState(state, group, cmd->In()->GetF());
}
void n_setstatename(zObject* o, zCmd* cmd) {
  const int state = cmd->In()->GetI();
  Self(o)->SetStateName(state, cmd->In()->GetS());
}
void n_endstates(zObject*, zCmd*) {}
void n_getnumstates(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetNumStates()); }
void n_getstateat(zObject* o, zCmd* cmd) {
  // These zeros are returned when GetStateAt refuses an out-of-range state.
  int group = 0;
  float fade = 0.0f;
  Self(o)->GetStateAt(cmd->In()->GetI(), group, fade);
  cmd->Out()->SetI(group);
  cmd->Out()->SetF(fade);
}
void n_getstatenameat(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetStateNameAt(cmd->In()->GetI())); }
// The arguments are the state index, then the number of clips. The state's clips are replaced by
// that many default clips.
void n_beginclips(zObject* o, zCmd* cmd) {
  const int state = cmd->In()->GetI();
  Self(o)->BeginClips(state, cmd->In()->GetI());
}
// The arguments are state, clip and the name of the clip's weight-channel variable.
void n_setclip(zObject* o, zCmd* cmd) {
  const int state = cmd->In()->GetI();
  const int clip = cmd->In()->GetI();
  Self(o)->SetClip(state, clip, cmd->In()->GetS());
}
// endclips: the state index must be in range; nothing else happens.
void n_endclips(zObject* o, zCmd* cmd) { Self(o)->GetNumClips(cmd->In()->GetI()); }
void n_getnumclips(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetNumClips(cmd->In()->GetI())); }
void n_getclipat(zObject* o, zCmd* cmd) {
  const int state = cmd->In()->GetI();
  cmd->Out()->SetS(Self(o)->GetClipAt(state, cmd->In()->GetI()));
}
void n_beginanimeventtracks(zObject* o, zCmd* cmd) {
  const int state = cmd->In()->GetI();
  const int clip = cmd->In()->GetI();
  Self(o)->BeginAnimEventTracks(state, clip, cmd->In()->GetI());
}
// The argument order follows "iiisi": state, clip, track, track name, number of events.
void n_beginanimeventtrack(zObject* o, zCmd* cmd) {
  const int state = cmd->In()->GetI();
  const int clip = cmd->In()->GetI();
  const int track = cmd->In()->GetI();
  const char* name = cmd->In()->GetS();
  Self(o)->BeginAnimEventTrack(state, clip, track, name, cmd->In()->GetI());
}
void n_setanimeevent(zObject* o, zCmd* cmd) {
  const int state = cmd->In()->GetI();
  const int clip = cmd->In()->GetI();
  const int track = cmd->In()->GetI();
  const int event = cmd->In()->GetI();
  zAnimEvent e;
  // Eleven floats follow the four indices: the time, then translation, rotation and scale, read in
  // that order through GetV3, GetQuat and GetV3.
  e.time = cmd->In()->GetF();
  e.translation = GetV3(cmd);
  e.rotation = GetQuat(cmd);
  e.scale = GetV3(cmd);
  Self(o)->SetAnimEvent(state, clip, track, event, e);
}
void n_endanimeventtrack(zObject*, zCmd*) {}
void n_endanimeventtracks(zObject*, zCmd*) {}
void n_setanimenabled(zObject* o, zCmd* cmd) { Self(o)->SetAnimEnabled(cmd->In()->GetB()); }
void n_isanimenabled(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsAnimEnabled()); }

}  // namespace
}  // namespace zskinanimator_cmds

void zskinanimator_initcmds(zClass* cl) {
  using namespace zskinanimator_cmds;
  // Each command gets a prototype string (return types, name, argument types) and a four-character
  // id. zSkinAnimator::SaveCmds writes these ids, so a saved animator replays through the handlers
  // above.
  cl->BeginCmds();
  cl->AddCmd("v_setanim_s", Z_FOURCC('S', 'A', 'N', 'M'), n_setanim);
  cl->AddCmd("s_getanim_v", Z_FOURCC('G', 'A', 'N', 'M'), n_getanim);
  cl->AddCmd("v_beginjoints_i", Z_FOURCC('B', 'J', 'N', 'T'), n_beginjoints);
  cl->AddCmd("v_setjoint_iiffffffffffs", Z_FOURCC('S', 'J', 'N', 'T'), n_setjoint);
  cl->AddCmd("v_endjoints_v", Z_FOURCC('E', 'J', 'N', 'T'), n_endjoints);
  cl->AddCmd("i_getnumjoints_v", Z_FOURCC('G', 'N', 'J', 'T'), n_getnumjoints);
  // The return part "iffffffffff" matches the parent index and the ten floats that n_getjoint
  // writes.
  cl->AddCmd("iffffffffff_getjoint_i", Z_FOURCC('G', 'J', 'N', 'T'), n_getjoint);
  cl->AddCmd("v_setstatechannel_s", Z_FOURCC('S', 'S', 'C', 'N'), n_setstatechannel);
  cl->AddCmd("s_getstatechannel_v", Z_FOURCC('G', 'S', 'C', 'N'), n_getstatechannel);
  cl->AddCmd("v_beginstates_i", Z_FOURCC('B', 'G', 'S', 'T'), n_beginstates);
  cl->AddCmd("v_setstate_iif", Z_FOURCC('S', 'S', 'T', 'T'), n_setstate);
  cl->AddCmd("v_setstatename_is", Z_FOURCC('S', 'S', 'N', 'M'), n_setstatename);
  cl->AddCmd("v_endstates_v", Z_FOURCC('E', 'N', 'D', 'S'), n_endstates);
  cl->AddCmd("i_getnumstates_v", Z_FOURCC('G', 'N', 'S', 'T'), n_getnumstates);
  cl->AddCmd("if_getstateat_i", Z_FOURCC('G', 'S', 'T', 'A'), n_getstateat);
  cl->AddCmd("s_getstatenameat_i", Z_FOURCC('G', 'S', 'N', 'A'), n_getstatenameat);
  cl->AddCmd("v_beginclips_ii", Z_FOURCC('B', 'G', 'C', 'L'), n_beginclips);
  cl->AddCmd("v_setclip_iis", Z_FOURCC('S', 'T', 'C', 'L'), n_setclip);
  cl->AddCmd("v_endclips_i", Z_FOURCC('E', 'D', 'C', 'L'), n_endclips);
  cl->AddCmd("i_getnumclips_i", Z_FOURCC('G', 'N', 'C', 'L'), n_getnumclips);
  cl->AddCmd("s_getclipat_ii", Z_FOURCC('G', 'C', 'L', 'A'), n_getclipat);
  cl->AddCmd("v_beginanimeventtracks_iii", Z_FOURCC('B', 'A', 'T', 'S'), n_beginanimeventtracks);
  cl->AddCmd("v_beginanimeventtrack_iiisi", Z_FOURCC('B', 'A', 'T', 'K'), n_beginanimeventtrack);
  // Four indices and eleven floats, matching what n_setanimeevent reads.
  cl->AddCmd("v_setanimeevent_iiiifffffffffff", Z_FOURCC('S', 'A', 'E', 'T'), n_setanimeevent);
  cl->AddCmd("v_endanimeventtrack_iii", Z_FOURCC('E', 'A', 'T', 'K'), n_endanimeventtrack);
  cl->AddCmd("v_endanimeventtracks_ii", Z_FOURCC('E', 'A', 'T', 'S'), n_endanimeventtracks);
  cl->AddCmd("v_setanimenabled_b", Z_FOURCC('S', 'A', 'N', 'E'), n_setanimenabled);
  cl->AddCmd("b_isanimenabled_v", Z_FOURCC('I', 'A', 'E', 'N'), n_isanimenabled);
  cl->EndCmds();
}
