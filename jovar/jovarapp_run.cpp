// JovarApp::Run: the frame loop.
#include <csignal>

#include "entity/jentitymanager.h"
#include "gfx2/zgfxserver2.h"
#include "gui/zguiserver.h"
#include "jovarapp.h"
#include "kernel/zarg.h"
#include "kernel/zkernelserver.h"
#include "kernel/zremoteserver.h"
#include "kernel/zscriptserver.h"
#include "kernel/ztimeserver.h"
#include "misc/zwatched.h"
#include "variable/zvariableserver.h"

const char* const JovarApp::WorldScript = "home:bin/entity_test.tcl";

namespace {

// The quit signal not yet taken by the frame loop (0: none). Written by a signal handler.
volatile std::sig_atomic_t pendingQuitSignal = 0;

const char* SignalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a quit signal";
  }
}

}  // namespace

void JovarApp::RequestQuitBySignal(int signal) {
  if (pendingQuitSignal == 0) pendingQuitSignal = signal;
}

void JovarApp::Run() {
  this->refVariableServer->GetVariableHandleByName("time");
  zWatched viewerPos("viewerPos", zArg::Float4);

  zTimeServer* timeServer = this->kernelServer->GetTimeServer();
  bool running = true;
  bool firstFrame = true;
  double prevTime = 0.0;
  this->frameCount = 0;
  while (this->refGfxServer->Trigger() && running) {
    if (const int signal = pendingQuitSignal) {
      pendingQuitSignal = 0;
      z_printf("JovarApp::Run(): %s received, quitting\n", SignalName(signal));
      break;
    }
    // Advance the clock first, so a clock locked to fixed steps moves on.
    timeServer->Trigger();
    const double t = timeServer->GetTime();
    if (firstFrame) {
      // A flag, not "previous time is 0": a clock held at 0 would run the world script every frame.
      firstFrame = false;
      zString result;
      this->refScriptServer->RunScript(WorldScript, result);
      prevTime = t;
    }
    float frameTime = (t == prevTime) ? 20.0f : float(t - prevTime);
    if (frameTime < 0.0f) frameTime = 0.0f;
    this->lastFrameTime = frameTime;

    this->refGuiServer->SetTime(t);
    if (zRemoteServer* remote = this->kernelServer->GetRemoteServer()) remote->Trigger();
    running = this->refScriptServer->Trigger();
    this->refEntityManager->Trigger(frameTime);
    // The watched viewer position: where the camera of the frame just drawn stands (w is 1).
    if (zEnv* env = viewerPos.check()) {
      if (zArg::Float4 == env->GetType()) {
        const vector3 eye = this->refGfxServer->GetTransform(zGfxServer2::InvView).Position();
        env->SetF4(float4{eye.x, eye.y, eye.z, 1.0f});
      }
    }
    prevTime = t;
    this->frameCount++;
    z_sleep(0.0008);
  }
}
