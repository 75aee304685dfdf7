// The script commands of "zsceneserver".
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "scene/zsceneserver.h"

namespace zsceneserver_cmds {
namespace {

// Every handler below casts its object with this unchecked static cast. That is sound only because
// zsceneserver_initcmds registers these handlers on the zsceneserver class.
zSceneServer* Self(zObject* o) { return static_cast<zSceneServer*>(o); }

void n_setrenderpathfilename(zObject* o, zCmd* cmd) {
  // A missing string argument reaches the server as an empty filename, never as a null pointer.
  const char* name = cmd->In()->GetS();
  Self(o)->SetRenderPathFilename(name ? name : "");
}
// The getter returns whatever filename the server holds, including an empty one set by a null
// argument.
void n_getrenderpathfilename(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetRenderPathFilename()); }
// Each boolean pair below follows one pattern: the setter reads its first input with GetB, and the
// getter writes its one output with SetB.
void n_setobeylightlinks(zObject* o, zCmd* cmd) { Self(o)->SetObeyLightLinks(cmd->In()->GetB()); }
void n_getobeylightlinks(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetObeyLightLinks()); }
void n_setrenderdebug(zObject* o, zCmd* cmd) { Self(o)->SetRenderDebug(cmd->In()->GetB()); }
void n_getrenderdebug(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetRenderDebug()); }
void n_setocclusionquery(zObject* o, zCmd* cmd) { Self(o)->SetOcclusionQuery(cmd->In()->GetB()); }
void n_getocclusionquery(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetOcclusionQuery()); }
void n_setskipblacklights(zObject* o, zCmd* cmd) { Self(o)->SetSkipBlackLights(cmd->In()->GetB()); }
void n_getskipblacklights(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetSkipBlackLights()); }
void n_setdrawbatching(zObject* o, zCmd* cmd) { Self(o)->SetDrawBatching(cmd->In()->GetB()); }
void n_getdrawbatching(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetDrawBatching()); }

}  // namespace
}  // namespace zsceneserver_cmds

// Each command name spells its output type, the command and its input type (v none, s string, b
// bool), matching what its handler reads and writes. The twelve four-character codes are all
// distinct.
void zsceneserver_initcmds(zClass* cl) {
  using namespace zsceneserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setrenderpathfilename_s", Z_FOURCC('S', 'R', 'P', 'F'), n_setrenderpathfilename);
  cl->AddCmd("s_getrenderpathfilename_v", Z_FOURCC('G', 'R', 'P', 'F'), n_getrenderpathfilename);
  cl->AddCmd("v_setobeylightlinks_b", Z_FOURCC('S', 'O', 'L', 'L'), n_setobeylightlinks);
  cl->AddCmd("b_getobeylightlinks_v", Z_FOURCC('G', 'O', 'L', 'L'), n_getobeylightlinks);
  cl->AddCmd("v_setrenderdebug_b", Z_FOURCC('S', 'D', 'B', 'G'), n_setrenderdebug);
  cl->AddCmd("b_getrenderdebug_v", Z_FOURCC('G', 'D', 'B', 'G'), n_getrenderdebug);
  cl->AddCmd("v_setocclusionquery_b", Z_FOURCC('S', 'O', 'C', 'Q'), n_setocclusionquery);
  cl->AddCmd("b_getocclusionquery_v", Z_FOURCC('G', 'O', 'C', 'Q'), n_getocclusionquery);
  cl->AddCmd("v_setskipblacklights_b", Z_FOURCC('S', 'S', 'B', 'L'), n_setskipblacklights);
  cl->AddCmd("b_getskipblacklights_v", Z_FOURCC('G', 'S', 'B', 'L'), n_getskipblacklights);
  cl->AddCmd("v_setdrawbatching_b", Z_FOURCC('S', 'D', 'B', 'T'), n_setdrawbatching);
  cl->AddCmd("b_getdrawbatching_v", Z_FOURCC('G', 'D', 'B', 'T'), n_getdrawbatching);
  cl->EndCmds();
}
