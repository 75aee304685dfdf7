/*
  jAIServer: drives every component with the AI flag (8) once per frame
  (script class "jaiserver", no commands). Pass i runs, for every entity with
  bit 8 in its type mask, the components whose priority is i, in attach
  order; a pass is followed by another while some component has a higher
  priority. Each pass also sets the entity's Float variable "time" to the
  server's elapsed time.

      em->NewServer("jaiserver", "ai");   // then every frame: em->Trigger(dt)

  Priorities are unsigned; "setpriority" refuses values below 0 or above
  MaxPriority, and the server never runs more than MaxPriority + 1 passes
  (a component set higher from C++ is skipped with a log line).
  Entities deleted by a state are left out of the rest of the walk.
*/
#pragma once

#include "entity/jentityserver.h"

class jAIServer : public jEntityServer {
 public:
  // The highest pass the server runs.
  static const unsigned int MaxPriority = 255;

  jAIServer() : timeHandle(-1) {}
  // Looks "time" up.
  void Open() override;
  // Runs the passes.
  void Trigger(float dt) override;
  // No message of its own.
  bool HandleMsg(jServerMsg* msg) override;
  // Number of passes the last trigger ran.
  int GetLastNumPasses() const { return this->lastNumPasses; }

 private:
  int timeHandle;
  int lastNumPasses = 0;
};
