// Script commands of the heightmap mesh component.
#include "entity/jheightmapmeshcomponent.h"
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS(jHeightmapMeshComponent, jheightmapmeshcomponent, "jrenderablecomponent")

namespace jheightmapmeshcomponent_cmds {
namespace {

// The static_cast relies on these handlers being registered only for this class.
jHeightmapMeshComponent* Self(zObject* o) { return static_cast<jHeightmapMeshComponent*>(o); }

// The name argument, "" for none.
const char* NameArg(zCmd* cmd) {
  // A missing string argument becomes "" rather than null; SetMaterial refuses an empty name with
  // a message.
  const char* s = cmd->In()->GetS();
  return s ? s : "";
}

void n_setheightmapfile(zObject* o, zCmd* cmd) { Self(o)->SetHeightmapFile(NameArg(cmd)); }

void n_setsplatfile(zObject* o, zCmd* cmd) { Self(o)->SetSplatFile(NameArg(cmd)); }

// Material commands 1 to 4 reach the diffuse layers 0 to 3 through SetMaterial.
void n_setmaterial1(zObject* o, zCmd* cmd) { Self(o)->SetMaterial(1, NameArg(cmd)); }

void n_setmaterial2(zObject* o, zCmd* cmd) { Self(o)->SetMaterial(2, NameArg(cmd)); }

void n_setmaterial3(zObject* o, zCmd* cmd) { Self(o)->SetMaterial(3, NameArg(cmd)); }

void n_setmaterial4(zObject* o, zCmd* cmd) { Self(o)->SetMaterial(4, NameArg(cmd)); }

void n_setgridscale(zObject* o, zCmd* cmd) { Self(o)->SetGridScale(cmd->In()->GetF()); }

void n_getgridscale(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetGridScale()); }

void n_setheightscale(zObject* o, zCmd* cmd) { Self(o)->SetHeightScale(cmd->In()->GetF()); }

void n_getheightscale(zObject* o, zCmd* cmd) { cmd->Out()->SetF(Self(o)->GetHeightScale()); }

}  // namespace
}  // namespace jheightmapmeshcomponent_cmds

// Each prototype matches its handler: v_…_s takes a string and returns nothing, v_…_f takes a
// float, and f_…_v returns a float and takes nothing. Each command also has a four-character code.
void jheightmapmeshcomponent_initcmds(zClass* cl) {
  using namespace jheightmapmeshcomponent_cmds;
  // All AddCmd calls sit between BeginCmds and EndCmds.
  cl->BeginCmds();
  cl->AddCmd("v_setheightmapfile_s", Z_FOURCC('S', 'T', 'H', 'F'), n_setheightmapfile);
  cl->AddCmd("v_setsplatfile_s", Z_FOURCC('S', 'T', 'S', 'F'), n_setsplatfile);
  cl->AddCmd("v_setmaterial1_s", Z_FOURCC('S', 'T', 'M', '1'), n_setmaterial1);
  cl->AddCmd("v_setmaterial2_s", Z_FOURCC('S', 'T', 'M', '2'), n_setmaterial2);
  cl->AddCmd("v_setmaterial3_s", Z_FOURCC('S', 'T', 'M', '3'), n_setmaterial3);
  cl->AddCmd("v_setmaterial4_s", Z_FOURCC('S', 'T', 'M', '4'), n_setmaterial4);
  cl->AddCmd("v_setgridscale_f", Z_FOURCC('S', 'T', 'G', 'S'), n_setgridscale);
  cl->AddCmd("f_getgridscale_v", Z_FOURCC('G', 'T', 'G', 'S'), n_getgridscale);
  cl->AddCmd("v_setheightscale_f", Z_FOURCC('S', 'T', 'H', 'S'), n_setheightscale);
  cl->AddCmd("f_getheightscale_v", Z_FOURCC('G', 'T', 'H', 'S'), n_getheightscale);
  cl->EndCmds();
}
