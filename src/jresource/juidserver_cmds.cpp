// Script commands of the unique-id server.
#include "jresource/juidserver.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace juidserver_cmds {
namespace {

jUIDServer* Self(zObject* o) { return static_cast<jUIDServer*>(o); }

// i_getnewid_v: a released id (oldest first) or the next fresh one.
void n_getnewid(zObject* o, zCmd* cmd) { cmd->Out()->SetI(Self(o)->GetNewID()); }

// v_releaseid_i: gives an id in use back.
void n_releaseid(zObject* o, zCmd* cmd) { Self(o)->ReleaseID(cmd->In()->GetI()); }

}  // namespace
}  // namespace juidserver_cmds

void juidserver_initcmds(zClass* cl) {
  using namespace juidserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("i_getnewid_v", Z_FOURCC('I', 'D', 'G', 'N'), n_getnewid);
  cl->AddCmd("v_releaseid_i", Z_FOURCC('I', 'D', 'R', 'L'), n_releaseid);
  cl->EndCmds();
}
