// Script commands of the heightmap terrain loader.
#include "jresource/jheightmaploader.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"

namespace jheightmaploader_cmds {
namespace {

jHeightmapLoader* Self(zObject* o) { return static_cast<jHeightmapLoader*>(o); }

// v_setgridscale_f: world units between neighbouring pixels.
void n_setgridscale(zObject* o, zCmd* cmd) { Self(o)->SetGridScale(cmd->In()->GetF()); }

// f_getgridscale_v
void n_getgridscale(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetGridScale()); }

// v_setheightscale_f: world units per height step.
void n_setheightscale(zObject* o, zCmd* cmd) { Self(o)->SetHeightScale(cmd->In()->GetF()); }

// f_getheightscale_v
void n_getheightscale(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetHeightScale()); }

// v_enablelod_b: level-of-detail windows (true) or one plain mesh.
void n_enablelod(zObject* o, zCmd* cmd) { Self(o)->SetLodEnabled(cmd->In()->GetB()); }

// v_setnumlevels_i: replaces the levels.
void n_setnumlevels(zObject* o, zCmd* cmd) { Self(o)->SetNumLevels(cmd->In()->GetI()); }

// v_setscale_ii: level, pixels between its vertices.
void n_setscale(zObject* o, zCmd* cmd) {
  const int level = cmd->In()->GetI();
  Self(o)->SetScale(level, cmd->In()->GetI());
}

// v_setwindowsize_iii: level, vertices across, vertices down.
void n_setwindowsize(zObject* o, zCmd* cmd) {
  const int level = cmd->In()->GetI();
  const int w = cmd->In()->GetI();
  Self(o)->SetWindowSize(level, w, cmd->In()->GetI());
}

// v_setcenter_iff: level, world x, world z.
void n_setcenter(zObject* o, zCmd* cmd) {
  const int level = cmd->In()->GetI();
  const float x = cmd->In()->GetF();
  Self(o)->SetCenter(level, x, cmd->In()->GetF());
}

// v_update_v: brings the mesh up to date.
void n_update(zObject* o, zCmd*) { Self(o)->Update(); }

}  // namespace
}  // namespace jheightmaploader_cmds

void jheightmaploader_initcmds(zClass* cl) {
  using namespace jheightmaploader_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setgridscale_f", Z_FOURCC('S', 'T', 'G', 'S'), n_setgridscale);
  cl->AddCmd("f_getgridscale_v", Z_FOURCC('G', 'T', 'G', 'S'), n_getgridscale);
  cl->AddCmd("v_setheightscale_f", Z_FOURCC('S', 'T', 'H', 'S'), n_setheightscale);
  cl->AddCmd("f_getheightscale_v", Z_FOURCC('G', 'T', 'H', 'S'), n_getheightscale);
  cl->AddCmd("v_enablelod_b", Z_FOURCC('E', 'L', 'O', 'D'), n_enablelod);
  cl->AddCmd("v_setnumlevels_i", Z_FOURCC('S', 'T', 'N', 'L'), n_setnumlevels);
  cl->AddCmd("v_setscale_ii", Z_FOURCC('S', 'T', 'S', 'C'), n_setscale);
  cl->AddCmd("v_setwindowsize_iii", Z_FOURCC('S', 'T', 'W', 'S'), n_setwindowsize);
  cl->AddCmd("v_setcenter_iff", Z_FOURCC('S', 'T', 'C', 'T'), n_setcenter);
  cl->AddCmd("v_update_v", Z_FOURCC('U', 'P', 'D', 'T'), n_update);
  cl->EndCmds();
}
