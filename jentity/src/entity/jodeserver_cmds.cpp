// Script commands of the physics server.
#include "entity/jodeserver.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace jodeserver_cmds {
namespace {

jODEServer* Self(zObject* o) { return static_cast<jODEServer*>(o); }

// The three floats are read in x, y, z order.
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

// The five floats are read as minX, minZ, maxX, maxZ, floor. The script gets false back when any
// of them is not finite or the box is empty or inverted, and then nothing is stored.
void n_setworldbounds(zObject* o, zCmd* cmd) {
  float v[5];
  for (float& f : v) f = cmd->In()->GetF();
  cmd->Out()->SetB(Self(o)->SetWorldBounds(v[0], v[1], v[2], v[3], v[4]));
}

void n_clearworldbounds(zObject* o, zCmd*) { Self(o)->ClearWorldBounds(); }

// The flag comes first, then the five values. These are whatever the fields hold, even when no
// bounds are set.
void n_getworldbounds(zObject* o, zCmd* cmd) {
  float v[5];
  Self(o)->GetWorldBounds(v[0], v[1], v[2], v[3], v[4]);
  cmd->Out()->SetB(Self(o)->HasWorldBounds());
  for (float f : v) cmd->Out()->SetF(f);
}

}  // namespace
}  // namespace jodeserver_cmds

// Registers the five server commands under their signatures and four-character codes.
void jodeserver_initcmds(zClass* cl) {
  using namespace jodeserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setgravity_fff", Z_FOURCC('S', 'T', 'G', 'V'), n_setgravity);
  cl->AddCmd("fff_getgravity_v", Z_FOURCC('G', 'T', 'G', 'V'), n_getgravity);
  cl->AddCmd("b_setworldbounds_fffff", Z_FOURCC('S', 'W', 'B', 'D'), n_setworldbounds);
  cl->AddCmd("v_clearworldbounds_v", Z_FOURCC('C', 'W', 'B', 'D'), n_clearworldbounds);
  cl->AddCmd("bfffff_getworldbounds_v", Z_FOURCC('G', 'W', 'B', 'D'), n_getworldbounds);
  cl->EndCmds();
}
