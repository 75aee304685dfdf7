/*
  jWorldServer: the game clock (script class "jworldserver"). It keeps the
  Float global variable "gameTime" in game hours within a day of
  `dayLength` hours, advancing by dt / 3600 * `timeScale` each frame. Open
  resets the clock to 0; a value above the day length is wrapped at the
  next trigger, before the increment.

      em->NewServer("jworldserver", "world");        // gameTime = 0
      world->SetTimeScale(3600.0f);                  // one game hour per second
      float t = em->GetGlobalFloat(em->GetVarHandleByName("gameTime"));

  Day lengths of 0 or less are refused (the wrap would never end).
*/
#pragma once

#include "entity/jentityserver.h"

class jWorldServer : public jEntityServer {
 public:
  jWorldServer() : gameTimeHandle(-1), stopped(false), timeScale(1.0f), dayLength(24.0f) {}
  // Looks "gameTime" up and sets it to 0.
  void Open() override;
  // Advances the clock unless stopped.
  void Trigger(float dt) override;
  // No message of its own.
  bool HandleMsg(jServerMsg* msg) override;
  // Stops (true) or resumes (false) the clock.
  void StopTime(bool b) { this->stopped = b; }
  // Sets "gameTime" as given.
  void SetTime(float t);
  // Game hours per real hour.
  void SetTimeScale(float s) { this->timeScale = s; }
  // The day length in game hours; false (logged) for 0 or less.
  bool SetDayLength(float l);
  bool IsStopped() const { return this->stopped; }
  float GetTimeScale() const { return this->timeScale; }
  float GetDayLength() const { return this->dayLength; }

 private:
  int gameTimeHandle;
  bool stopped;
  float timeScale;
  float dayLength;
};
