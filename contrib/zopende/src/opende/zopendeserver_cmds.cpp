// Script commands of the wrapper server.
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "opende/zopendeserver.h"

namespace zopendeserver_cmds {
namespace {

// This unchecked cast is valid only on a zOpendeServer.
zOpendeServer* S(zObject* o) { return static_cast<zOpendeServer*>(o); }

// Reads the id, the file name and then the group, each into its own step so the order of reads
// stays fixed.
void n_NewTriMesh(zObject* o, zCmd* cmd) {
  const char* id = cmd->In()->GetS();
  const char* file = cmd->In()->GetS();
  S(o)->NewTriMesh(id, file, cmd->In()->GetI());
}
void n_DeleteTriMesh(zObject* o, zCmd* cmd) { S(o)->DeleteTriMesh(cmd->In()->GetS()); }
void n_BeginSurfaces(zObject* o, zCmd* cmd) { S(o)->BeginSurfaces(cmd->In()->GetI()); }
// The index is read before the name. The same holds for the next two handlers, which read the
// index first.
void n_AddSurface(zObject* o, zCmd* cmd) {
  const int index = cmd->In()->GetI();
  S(o)->AddSurface(index, cmd->In()->GetS());
}
void n_EnableSurfParam(zObject* o, zCmd* cmd) {
  const int index = cmd->In()->GetI();
  S(o)->EnableSurfaceParam(index, cmd->In()->GetS());
}
void n_SetSurfParam(zObject* o, zCmd* cmd) {
  const int index = cmd->In()->GetI();
  const char* name = cmd->In()->GetS();
  S(o)->SetSurfaceParam(index, name, cmd->In()->GetF());
}
// Takes no arguments.
void n_EndSurfaces(zObject* o, zCmd*) { S(o)->EndSurfaces(); }
void n_GetSurfaceIndex(zObject* o, zCmd* cmd) { cmd->Out()->SetI(S(o)->GetSurfaceIndex(cmd->In()->GetS())); }

}  // namespace
}  // namespace zopendeserver_cmds

// Surfaces are built by BeginSurfaces, then AddSurface, EnableSurfParam and SetSurfParam per
// entry, then EndSurfaces.
void zopendeserver_initcmds(zClass* cl) {
  using namespace zopendeserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_NewTriMesh_ssi", Z_FOURCC('N', 'T', 'M', '_'), n_NewTriMesh);
  cl->AddCmd("v_DeleteTriMesh_s", Z_FOURCC('D', 'T', 'M', '_'), n_DeleteTriMesh);
  cl->AddCmd("v_BeginSurfaces_i", Z_FOURCC('B', 'S', 'U', 'R'), n_BeginSurfaces);
  cl->AddCmd("v_AddSurface_is", Z_FOURCC('A', 'D', 'S', 'F'), n_AddSurface);
  cl->AddCmd("v_EnableSurfParam_is", Z_FOURCC('E', 'S', 'F', 'P'), n_EnableSurfParam);
  cl->AddCmd("v_SetSurfParam_isf", Z_FOURCC('S', 'S', 'F', 'P'), n_SetSurfParam);
  cl->AddCmd("v_EndSurfaces_v", Z_FOURCC('E', 'S', 'U', 'R'), n_EndSurfaces);
  cl->AddCmd("i_GetSurfaceIndex_s", Z_FOURCC('G', 'S', 'F', 'I'), n_GetSurfaceIndex);
  cl->EndCmds();
}
