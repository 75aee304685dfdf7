// The script commands of "zparticleserver" (the server saves nothing of its own).
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "particle/zparticleserver.h"

namespace zparticleserver_cmds {
namespace {

zParticleServer* Self(zObject* o) { return static_cast<zParticleServer*>(o); }

void n_setenabled(zObject* o, zCmd* cmd) { Self(o)->SetEnabled(cmd->In()->GetB()); }
void n_isenabled(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsEnabled()); }

void n_setglobalacceleration(zObject* o, zCmd* cmd) {
  vector3 a;
  a.x = cmd->In()->GetF();
  a.y = cmd->In()->GetF();
  a.z = cmd->In()->GetF();
  Self(o)->SetGlobalAcceleration(a);
}

void n_getglobalacceleration(zObject* o, zCmd* cmd) {
  const vector3& a = Self(o)->GetGlobalAcceleration();
  cmd->Out()->SetF(a.x);
  cmd->Out()->SetF(a.y);
  cmd->Out()->SetF(a.z);
}

// v_seedrandom_i: seeds the engine's generator (which the effects' tables, the AI's choices and the random
// sounds all draw from) and fills the tables again; a run seeded so plays the same every time.
void n_seedrandom(zObject* o, zCmd* cmd) { Self(o)->SeedRandomTables((unsigned int)cmd->In()->GetI()); }

}  // namespace
}  // namespace zparticleserver_cmds

void zparticleserver_initcmds(zClass* cl) {
  using namespace zparticleserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setenabled_b", Z_FOURCC('S', 'E', 'N', 'B'), n_setenabled);
  cl->AddCmd("b_isenabled_v", Z_FOURCC('G', 'E', 'N', 'B'), n_isenabled);
  cl->AddCmd("v_setglobalacceleration_fff", Z_FOURCC('S', 'G', 'A', 'C'), n_setglobalacceleration);
  cl->AddCmd("fff_getglobalacceleration_v", Z_FOURCC('G', 'G', 'A', 'C'), n_getglobalacceleration);
  cl->AddCmd("v_seedrandom_i", Z_FOURCC('S', 'R', 'N', 'D'), n_seedrandom);
  cl->EndCmds();
}
