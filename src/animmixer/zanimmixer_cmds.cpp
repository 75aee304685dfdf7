// The script commands of "zanimmixer".
#include "animmixer/zanimmixer.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace zanimmixer_cmds {
namespace {

// Binds the script commands of zanimmixer to zAnimMixer methods. Each handler reads its arguments
// from the command's input in the order of its signature string and writes any results to its
// output. zanimmixer_initcmds registers the handlers under four-character codes; SaveCmds uses
// those same codes to write a mixer back as these commands.
zAnimMixer* Self(zObject* o) { return static_cast<zAnimMixer*>(o); }

void n_beginjoints(zObject* o, zCmd* cmd) { Self(o)->BeginJoints(cmd->In()->GetI()); }

void n_setjoint(zObject* o, zCmd* cmd) {
  const int index = cmd->In()->GetI();
  const int parent = cmd->In()->GetI();
  vector3 t, s;
  quaternion q;
  t.x = cmd->In()->GetF();
  t.y = cmd->In()->GetF();
  t.z = cmd->In()->GetF();
  q.x = cmd->In()->GetF();
  q.y = cmd->In()->GetF();
  q.z = cmd->In()->GetF();
  q.w = cmd->In()->GetF();
  s.x = cmd->In()->GetF();
  s.y = cmd->In()->GetF();
  s.z = cmd->In()->GetF();
  const char* name = cmd->In()->GetS();
  // A null name argument is passed on as the empty text.
  Self(o)->SetJoint(index, parent, t, q, s, name ? name : "");
}

void n_endjoints(zObject* o, zCmd*) { Self(o)->EndJoints(); }
void n_getnumjoints(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetNumJoints()); }

void n_getjoint(zObject* o, zCmd* cmd) {
  // A refused index answers a root at the origin with identity rotation and scale.
  int parent = -1;
  vector3 t;
  quaternion q;
  vector3 s(1.0f, 1.0f, 1.0f);
  const char* name = nullptr;
  // The outputs are written whether or not GetJoint accepted the index. The joint name is fetched
  // but not returned, since the signature's output holds only the parent and ten floats.
  Self(o)->GetJoint(cmd->In()->GetI(), parent, t, q, s, name);
  cmd->Out()->SetI(parent);
  cmd->Out()->SetF(t.x);
  cmd->Out()->SetF(t.y);
  cmd->Out()->SetF(t.z);
  cmd->Out()->SetF(q.x);
  cmd->Out()->SetF(q.y);
  cmd->Out()->SetF(q.z);
  cmd->Out()->SetF(q.w);
  cmd->Out()->SetF(s.x);
  cmd->Out()->SetF(s.y);
  cmd->Out()->SetF(s.z);
}

// Reads the next text argument; a null one becomes the empty text.
const char* Name(zCmd* cmd) {
  const char* s = cmd->In()->GetS();
  return s ? s : "";
}

void n_addtimeline(zObject* o, zCmd* cmd) { Self(o)->AddTimeline(Name(cmd)); }
void n_remtimeline(zObject* o, zCmd* cmd) { Self(o)->RemoveTimeline(Name(cmd)); }
void n_pauseall(zObject* o, zCmd*) { Self(o)->PauseAll(); }
void n_stopall(zObject* o, zCmd*) { Self(o)->StopAll(); }

void n_settimevariable(zObject* o, zCmd* cmd) {
  // The timeline name is read before the variable name, matching the signature.
  const char* timeline = Name(cmd);
  const char* var = Name(cmd);
  Self(o)->SetTimeVariable(timeline, var);
}

void n_addtime(zObject* o, zCmd* cmd) { Self(o)->AddTime(cmd->In()->GetF()); }
void n_updatetime(zObject* o, zCmd*) { Self(o)->UpdateTime(); }
void n_process(zObject* o, zCmd*) { Self(o)->Process(); }

}  // namespace
}  // namespace zanimmixer_cmds

void zanimmixer_initcmds(zClass* cl) {
  using namespace zanimmixer_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_beginjoints_i", Z_FOURCC('B', 'J', 'N', 'T'), n_beginjoints);
  // The signature lists index, parent, three translation, four rotation and three scale values,
  // then the name, in the order n_setjoint reads them.
  cl->AddCmd("v_setjoint_iiffffffffffs", Z_FOURCC('S', 'J', 'N', 'T'), n_setjoint);
  cl->AddCmd("v_endjoints_v", Z_FOURCC('E', 'J', 'N', 'T'), n_endjoints);
  cl->AddCmd("i_getnumjoints_v", Z_FOURCC('G', 'N', 'J', 'T'), n_getnumjoints);
  cl->AddCmd("iffffffffff_getjoint_i", Z_FOURCC('G', 'J', 'N', 'T'), n_getjoint);
  cl->AddCmd("v_addtimeline_s", Z_FOURCC('A', 'D', 'T', 'L'), n_addtimeline);
  cl->AddCmd("v_remtimeline_s", Z_FOURCC('R', 'M', 'T', 'M'), n_remtimeline);
  cl->AddCmd("v_pauseall_v", Z_FOURCC('P', 'A', 'L', 'L'), n_pauseall);
  cl->AddCmd("v_stopall_v", Z_FOURCC('S', 'A', 'L', 'L'), n_stopall);
  cl->AddCmd("v_settimevariable_ss", Z_FOURCC('S', 'T', 'T', 'V'), n_settimevariable);
  cl->AddCmd("v_addtime_f", Z_FOURCC('A', 'D', 'T', 'M'), n_addtime);
  cl->AddCmd("v_updatetime_v", Z_FOURCC('U', 'P', 'T', 'M'), n_updatetime);
  cl->AddCmd("v_process_v", Z_FOURCC('P', 'R', 'C', 'S'), n_process);
  cl->EndCmds();
}
