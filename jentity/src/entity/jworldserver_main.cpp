// The world server: the game clock in the global variable "gameTime".
#include "entity/jworldserver.h"

#include <cmath>

#include "entity/jentitymanager.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS(jWorldServer, jworldserver, "jentityserver")

void jWorldServer::Open() {
  jEntityServer::Open();
  this->gameTimeHandle = this->parentManager->GetVarHandleByName("gameTime");
  this->parentManager->SetGlobalFloat(this->gameTimeHandle, 0.0f);
}

void jWorldServer::Trigger(float dt) {
  jEntityServer::Trigger(dt);
  if (this->stopped || this->gameTimeHandle < 0) return;
  float t = this->parentManager->GetGlobalFloat(this->gameTimeHandle);
  // A huge value would take forever to wrap step by step: take the remainder first.
  if (t > this->dayLength * 1024.0f) t = std::fmod(t, this->dayLength);
  while (t > this->dayLength) t -= this->dayLength;
  t = t + dt / 3600.0f * this->timeScale;
  this->parentManager->SetGlobalFloat(this->gameTimeHandle, t);
}

bool jWorldServer::HandleMsg(jServerMsg* msg) { return jEntityServer::HandleMsg(msg); }

void jWorldServer::SetTime(float t) {
  if (this->gameTimeHandle < 0) return;
  this->parentManager->SetGlobalFloat(this->gameTimeHandle, t);
}

bool jWorldServer::SetDayLength(float l) {
  if (!(l > 0.0f) || !std::isfinite(l)) {
    z_printf("jWorldServer::SetDayLength(): day length %f refused, must be above 0\n", (double)l);
    return false;
  }
  this->dayLength = l;
  return true;
}
