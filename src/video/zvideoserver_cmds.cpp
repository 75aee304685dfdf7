// Script commands of "zvideoserver". They check the server's state before
// calling an operation that would assert, and log instead.
#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "video/zvideoserver.h"

namespace zvideoserver_cmds {
namespace {

zVideoServer* Self(zObject* obj) { return static_cast<zVideoServer*>(obj); }

// b_open_v: opens the server; false when it is open already.
void n_open(zObject* o, zCmd* cmd) {
  zVideoServer* self = Self(o);
  if (self->IsOpen()) {
    z_printf("zVideoServer: open: the server is open already\n");
    cmd->Out()->SetB(false);
    return;
  }
  cmd->Out()->SetB(self->Open());
}

// v_close_v: closes the server.
void n_close(zObject* o, zCmd* cmd) {
  zVideoServer* self = Self(o);
  if (!self->IsOpen()) {
    z_printf("zVideoServer: close: the server is not open\n");
    return;
  }
  self->Close();
}

// b_isopen_v: whether the server is open.
void n_isopen(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsOpen()); }

// b_playfile_s: plays a film file; answers whether it started.
void n_playfile(zObject* o, zCmd* cmd) {
  const char* name = cmd->In()->GetS();
  if (!name || !*name) {
    z_printf("zVideoServer: playfile: no file name\n");
    cmd->Out()->SetB(false);
    return;
  }
  cmd->Out()->SetB(Self(o)->PlayFile(name));
}

// v_stop_v: stops the playing film.
void n_stop(zObject* o, zCmd* cmd) {
  zVideoServer* self = Self(o);
  if (!self->IsPlaying()) {
    z_printf("zVideoServer: stop: no film is playing\n");
    return;
  }
  self->Stop();
}

// b_isplaying_v: whether a film plays.
void n_isplaying(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsPlaying()); }

// v_setenablescaling_b: stretch films over the client area (from the next playfile on).
void n_setenablescaling(zObject* o, zCmd* cmd) { Self(o)->SetEnableScaling(cmd->In()->GetB()); }

// b_getenablescaling_v: whether films are stretched.
void n_getenablescaling(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->GetEnableScaling()); }

}  // namespace
}  // namespace zvideoserver_cmds

void zvideoserver_initcmds(zClass* cl) {
  using namespace zvideoserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("b_open_v", Z_FOURCC('O', 'P', 'E', 'N'), n_open);
  cl->AddCmd("v_close_v", Z_FOURCC('C', 'L', 'O', 'S'), n_close);
  cl->AddCmd("b_isopen_v", Z_FOURCC('I', 'S', 'O', 'P'), n_isopen);
  cl->AddCmd("b_playfile_s", Z_FOURCC('P', 'L', 'F', 'L'), n_playfile);
  cl->AddCmd("v_stop_v", Z_FOURCC('S', 'T', 'O', 'P'), n_stop);
  cl->AddCmd("b_isplaying_v", Z_FOURCC('I', 'S', 'P', 'L'), n_isplaying);
  cl->AddCmd("v_setenablescaling_b", Z_FOURCC('S', 'E', 'S', 'C'), n_setenablescaling);
  cl->AddCmd("b_getenablescaling_v", Z_FOURCC('G', 'E', 'S', 'C'), n_getenablescaling);
  cl->EndCmds();
}
