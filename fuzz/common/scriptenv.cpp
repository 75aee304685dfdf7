// The kernel of the targets whose input runs as engine commands; see fuzz/common/scriptenv.h.
#include "common/scriptenv.h"

#include <cstdio>
#include <cstdlib>

#include "common/fuzzenv.h"
#include "jovarmain.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zdisplaymode2.h"
#include "kernel/zkernelserver.h"
#include "misc/zprefserver.h"
#include "platform/zpwindow_fake.h"

namespace zfuzz {

void ScriptKernel::Restrict(Tcl_Interp* interp) {
  // A safe interpreter gives the standard channels back, and Tcl closes a
  // channel that nothing holds: the process keeps a hold on them, or
  // standard error (libFuzzer's reports) would close with the first one.
  static bool held = false;
  if (!held) {
    for (int type : {TCL_STDIN, TCL_STDOUT, TCL_STDERR}) {
      Tcl_Channel chan = Tcl_GetStdChannel(type);
      if (chan) Tcl_RegisterChannel(nullptr, chan);
    }
    held = true;
  }
  if (Tcl_MakeSafe(interp) != TCL_OK) {
    fprintf(stderr, "zfuzz: Tcl_MakeSafe failed: %s\n", Tcl_GetStringResult(interp));
    abort();
  }
  // The engine's own versions of these two do nothing unsafe.
  Tcl_ExposeCommand(interp, "source", "source");
  Tcl_ExposeCommand(interp, "exit", "exit");
  for (const char* name : {"after", "vwait", "update"}) {
    if (Tcl_HideCommand(interp, name, name) != TCL_OK) {
      fprintf(stderr, "zfuzz: could not hide '%s': %s\n", name, Tcl_GetStringResult(interp));
      abort();
    }
  }
  Tcl_ResetResult(interp);

  Tcl_SetRecursionLimit(interp, MaxNesting);
  // The command limit counts from what the interpreter has run so far (its set-up).
  int done = 0;
  if (Tcl_Eval(interp, "info cmdcount") != TCL_OK ||
      Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(interp), &done) != TCL_OK) {
    done = 0;
  }
  Tcl_ResetResult(interp);
  Tcl_LimitSetCommands(interp, done + MaxCommands);
  Tcl_LimitTypeSet(interp, TCL_LIMIT_COMMANDS);
  Tcl_Time until;
  Tcl_GetTime(&until);
  until.sec += MaxSeconds;
  Tcl_LimitSetTime(interp, &until);
  Tcl_LimitTypeSet(interp, TCL_LIMIT_TIME);
}

ScriptKernel::ScriptKernel() {
  zTclServer::SetNewInterpHook(Restrict);
  UseRecordingDevice();
  zKernelServer* ks = new zKernelServer;
  this->kernel = ks;
  ks->SetLogHandler(QuietLog());
  jovar_add_packages(ks);
  // The servers the program makes before it runs any script, unopened.
  const char* const servers[][2] = {
      {"ztclserver", "/sys/servers/script"},          {"zd3d9server", "/sys/servers/gfx"},
      {"zdi8server", "/sys/servers/input"},           {"zconserver", "/sys/servers/console"},
      {"zresourceserver", "/sys/servers/resource"},   {"zsceneserver", "/sys/servers/scene"},
      {"zvariableserver", "/sys/servers/variable"},   {"zanimationserver", "/sys/servers/anim"},
      {"zguiserver", "/sys/servers/gui"},             {"zwin32prefserver", "/sys/servers/pref"},
      {"zshadowserver2", "/sys/servers/shadow2"},     {"zparticleserver", "/sys/servers/particle"},
      {"zdshowserver", "/sys/servers/video"},         {"zcaptureserver", "/sys/servers/capture"},
      {"zopenalserver", "/sys/servers/audio"},        {"jentitymanager", "/sys/servers/entity"},
  };
  for (const auto& server : servers) ks->New(server[0], server[1]);
  // The display is open, as when the program runs its scripts: on the recording device, in a fake window.
  zD3D9Server* gfx = static_cast<zD3D9Server*>(ks->Lookup("/sys/servers/gfx"));
  gfx->GetWindowHandler().SetWindowBackend(new zpFakeWindow);
  gfx->SetDisplayMode(zDisplayMode2("fuzz", zDisplayMode2::Windowed, 0, 0, 64, 64, false, true, "Icon"));
  if (!gfx->OpenDisplay()) {
    fprintf(stderr, "zfuzz: the recording display did not open\n");
    abort();
  }
  zPrefServer* pref = static_cast<zPrefServer*>(ks->Lookup("/sys/servers/pref"));
  pref->SetCompanyName("Tallowmere Works");
  pref->SetApplicationName("Jovar");
  zTclServer* tcl = this->Script();
  if (!tcl) {
    fprintf(stderr, "zfuzz: no Tcl server\n");
    abort();
  }
  tcl->SetFailOnError(false);
}

ScriptKernel::~ScriptKernel() {
  delete this->kernel;
  zTclServer::SetNewInterpHook(nullptr);
}

zTclServer* ScriptKernel::Script() const {
  return dynamic_cast<zTclServer*>(this->kernel->Lookup("/sys/servers/script"));
}

}  // namespace zfuzz
