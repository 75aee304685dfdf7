// zD3D9Server: no script commands of its own; the table holds those of "zgfxserver2" and above.
#include "gfx2/zd3d9server.h"
#include "kernel/zclass.h"

void zd3d9server_initcmds(zClass* cl) {
  cl->BeginCmds();
  cl->EndCmds();
}
