// Script commands of the physics server.
#include "entity/jodeserver.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace jodeserver_cmds {
namespace {

jODEServer* Self(zObject* o) { return static_cast<jODEServer*>(o); }

void n_setgravity(zObject* o, zCmd* cmd) {
  vector3 g;
  g.x = cmd->In()->GetF();
  g.y = cmd->In()->GetF();
  g.z = cmd->In()->GetF();
  Self(o)->SetGravity(g);
}

void n_getgravity(zObject* o, zCmd* cmd) {
  const vector3& g = Self(o)->GetGravity();
  cmd->Out()->SetF(g.x);
  cmd->Out()->SetF(g.y);
  cmd->Out()->SetF(g.z);
}

}  // namespace
}  // namespace jodeserver_cmds

void jodeserver_initcmds(zClass* cl) {
  using namespace jodeserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setgravity_fff", Z_FOURCC('S', 'T', 'G', 'V'), n_setgravity);
  cl->AddCmd("fff_getgravity_v", Z_FOURCC('G', 'T', 'G', 'V'), n_getgravity);
  cl->EndCmds();
}
