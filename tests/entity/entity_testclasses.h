// Test classes of the entity tests: a server that records its triggers and
// messages, a component with settable type and message answer, one that
// depends on it and a subclass of it. Every call lands in `EntityTestLog`.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "entity/jcomponent.h"
#include "entity/jentityserver.h"
#include "entity/jrenderablecomponent.h"

class zKernelServer;

// What the test classes saw, in order ("trigger a 0.048", "detach dep 3", ...).
extern std::vector<std::string> EntityTestLog;

class jTestServer : public jEntityServer {
 public:
  void Trigger(float dt) override;
  bool HandleMsg(jServerMsg* msg) override;
  void EntityDeleted(jEntity* entity) override;
  bool answer = true;
};

class jTestComponent : public jComponent {
 public:
  int GetType() override { return this->type; }
  bool AttachToEntity(jEntity* entity) override;
  void DetachFromEntity(jEntity* entity) override;
  bool HandleMsg(jEntityMsg* msg) override;
  void Process(float dt, int pass) override;
  int type = 0;
  bool answer = false;
};

// Needs a "jtestcomponent" attached to the same entity.
class jTestDependent : public jTestComponent {
 public:
  bool CheckDependencies(jEntity* entity) override;
};

class jTestSub : public jTestComponent {};

// A renderable component whose visibility answer is settable; records its Process calls.
class jTestRenderable : public jRenderableComponent {
 public:
  bool IsVisible(jEntity* camera, jEntity* entity) override;
  void Process(float dt, int pass) override;
  bool visibleAnswer = true;
  // Called by IsVisible with the entity asked about, when set (a test's own side effects).
  static std::function<void(jEntity*)> onIsVisible;
};

// Registers "jtestserver", "jtestcomponent", "jtestdependent", "jtestsub" and "jtestrenderable".
void entity_test_package(zKernelServer* ks);
