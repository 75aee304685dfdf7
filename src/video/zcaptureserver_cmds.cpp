// Script commands of "zcaptureserver". They check the capture's state and
// the frame time before calling an operation that would assert, and log.
#include <cmath>

#include "kernel/zclass.h"
#include "kernel/zcmd.h"
#include "video/zcaptureserver.h"

namespace zcaptureserver_cmds {
namespace {

zCaptureServer* Self(zObject* obj) { return static_cast<zCaptureServer*>(obj); }

// v_setbasedirectory_s: where sequence directories are made.
void n_setbasedirectory(zObject* o, zCmd* cmd) { Self(o)->SetBaseDirectory(cmd->In()->GetS()); }

// s_getbasedirectory_v: the base directory.
void n_getbasedirectory(zObject* o, zCmd* cmd) { cmd->Out()->SetS(Self(o)->GetBaseDirectory()); }

// v_setframetime_f: the time step of a capture in seconds (positive and finite).
void n_setframetime(zObject* o, zCmd* cmd) {
  const float t = cmd->In()->GetF();
  if (!std::isfinite(t) || !(t > 0.0f)) {
    z_printf("zCaptureServer: setframetime: %g is no usable frame time\n", double(t));
    return;
  }
  Self(o)->SetFrameTime(double(t));
}

// f_getframetime_v: the frame time.
void n_getframetime(zObject* o, zCmd* cmd) { cmd->Out()->SetF(float(Self(o)->GetFrameTime())); }

// v_start_v: starts a capture (its result is not given back).
void n_start(zObject* o, zCmd* cmd) {
  zCaptureServer* self = Self(o);
  if (self->IsCapturing()) {
    z_printf("zCaptureServer: start: a capture is running already\n");
    return;
  }
  self->Start();
}

// v_stop_v: ends the capture.
void n_stop(zObject* o, zCmd* cmd) {
  zCaptureServer* self = Self(o);
  if (!self->IsCapturing()) {
    z_printf("zCaptureServer: stop: no capture is running\n");
    return;
  }
  self->Stop();
}

// v_toggle_v: stops a running capture or starts one.
void n_toggle(zObject* o, zCmd* cmd) { Self(o)->Toggle(); }

// b_iscapturing_v: whether a capture runs.
void n_iscapturing(zObject* o, zCmd* cmd) { cmd->Out()->SetB(Self(o)->IsCapturing()); }

}  // namespace
}  // namespace zcaptureserver_cmds

void zcaptureserver_initcmds(zClass* cl) {
  using namespace zcaptureserver_cmds;
  cl->BeginCmds();
  cl->AddCmd("v_setbasedirectory_s", Z_FOURCC('S', 'B', 'S', 'D'), n_setbasedirectory);
  cl->AddCmd("s_getbasedirectory_v", Z_FOURCC('G', 'B', 'S', 'D'), n_getbasedirectory);
  cl->AddCmd("v_setframetime_f", Z_FOURCC('S', 'F', 'R', 'T'), n_setframetime);
  cl->AddCmd("f_getframetime_v", Z_FOURCC('G', 'F', 'R', 'T'), n_getframetime);
  cl->AddCmd("v_start_v", Z_FOURCC('S', 'T', 'R', 'T'), n_start);
  cl->AddCmd("v_stop_v", Z_FOURCC('S', 'T', 'O', 'P'), n_stop);
  cl->AddCmd("v_toggle_v", Z_FOURCC('T', 'O', 'G', 'L'), n_toggle);
  cl->AddCmd("b_iscapturing_v", Z_FOURCC('I', 'S', 'C', 'P'), n_iscapturing);
  cl->EndCmds();
}
