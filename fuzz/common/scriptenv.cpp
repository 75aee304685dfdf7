// The kernel of the targets whose input runs as engine commands; see fuzz/common/scriptenv.h.
#include "common/scriptenv.h"

#include <chrono>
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
  Tcl_Obj* count = nullptr;
  int done = 0;
  if (Tcl_Eval(interp, "info cmdcount") == TCL_OK) {
    count = Tcl_GetObjResult(interp);
    if (Tcl_GetIntFromObj(nullptr, count, &done) != TCL_OK) done = 0;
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
  auto t0 = std::chrono::steady_clock::now();
  zKernelServer* ks = new zKernelServer;
  this->kernel = ks;
  ks->SetLogHandler(QuietLog());
  jovar_add_packages(ks);
  auto t1 = std::chrono::steady_clock::now();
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
  for (const auto& server : servers) { auto a = std::chrono::steady_clock::now(); ks->New(server[0], server[1]); if (getenv("TIMING")) fprintf(stderr, "  %s %.2f ms\n", server[0], std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count()); }
  if (getenv("TIMING")) fprintf(stderr, "kernel+packages %.2f ms\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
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
