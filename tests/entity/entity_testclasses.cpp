// Test classes of the entity tests.
#include "entity_testclasses.h"

#include <cstdio>

#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"

// Shared by all the test classes and read by the tests; lines are appended in call order, so tests
// clear it before the step they check and compare whole vectors.
std::vector<std::string> EntityTestLog;

namespace {

// "what name value" as one log line.
void Note(const char* what, const char* name, double value) {
  // The 256-byte buffer truncates longer lines. %g drops trailing zeros, so a dt of 0.048f logs as
  // "0.048" and 0.0f as "0", the strings the tests compare against.
  char buf[256];
  std::snprintf(buf, sizeof(buf), "%s %s %g", what, name, value);
  EntityTestLog.push_back(buf);
}

}  // namespace

void jTestServer::Trigger(float dt) {
  jEntityServer::Trigger(dt);
  Note("trigger", this->GetName(), (double)dt);
}

// Logs arg1 and answers with the settable `answer`, true by default, whatever the message is.
bool jTestServer::HandleMsg(jServerMsg* msg) {
  Note("msg", this->GetName(), (double)msg->arg1);
  return this->answer;
}

void jTestServer::EntityDeleted(jEntity* entity) { Note("deleted", this->GetName(), entity->GetEntityUID()); }

// Logged before the base attach runs, so an attach the base refuses still leaves an "attach" line.
bool jTestComponent::AttachToEntity(jEntity* entity) {
  Note("attach", this->GetName(), entity->GetEntityUID());
  return jComponent::AttachToEntity(entity);
}

void jTestComponent::DetachFromEntity(jEntity* entity) {
  Note("detach", this->GetName(), entity->GetEntityUID());
  jComponent::DetachFromEntity(entity);
}

bool jTestComponent::HandleMsg(jEntityMsg* msg) {
  Note("entitymsg", this->GetName(), msg->receiver ? msg->receiver->GetEntityUID() : -1);
  return this->answer;
}

void jTestComponent::Process(float dt, int pass) {
  jComponent::Process(dt, pass);
  Note("process", this->GetName(), pass);
}

// Fails if the base check fails; otherwise looks for a component of class "jtestcomponent" on the
// entity other than itself, stepping the index from 1 until the lookup returns null.
bool jTestDependent::CheckDependencies(jEntity* entity) {
  if (!jTestComponent::CheckDependencies(entity)) return false;
  // another "jtestcomponent" than this one (which is one itself)
  const int h = this->parentManager->GetVarHandleByName("jtestcomponent");
  for (int n = 1; jComponent* c = entity->GetComponentByClass(h, n); n++) {
    if (c != this) return true;
  }
  return false;
}

std::function<void(jEntity*)> jTestRenderable::onIsVisible;

bool jTestRenderable::IsVisible(jEntity* camera, jEntity* entity) {
  // The hook runs before the answer is returned, so a test can delete entities in the middle of a
  // visibility check.
  if (onIsVisible) onIsVisible(entity);
  return this->visibleAnswer;
}

void jTestRenderable::Process(float dt, int pass) {
  jRenderableComponent::Process(dt, pass);
  char buf[256];
  jEntity* cam = this->GetCameraEntity();
  std::snprintf(buf, sizeof(buf), "process %s %s pass %d camera %s", this->GetName(), this->targetEntity->GetEntityName(), pass,
                cam ? cam->GetEntityName() : "none");
  EntityTestLog.push_back(buf);
}

Z_IMPLEMENT_CLASS_NOCMDS(jTestServer, jtestserver, "jentityserver")
Z_IMPLEMENT_CLASS_NOCMDS(jTestComponent, jtestcomponent, "jcomponent")
Z_IMPLEMENT_CLASS_NOCMDS(jTestDependent, jtestdependent, "jtestcomponent")
Z_IMPLEMENT_CLASS_NOCMDS(jTestSub, jtestsub, "jtestcomponent")
Z_IMPLEMENT_CLASS_NOCMDS(jTestRenderable, jtestrenderable, "jrenderablecomponent")

void entity_test_package(zKernelServer* ks) {
  Z_ADD_MODULE(ks, jtestserver);
  Z_ADD_MODULE(ks, jtestcomponent);
  Z_ADD_MODULE(ks, jtestdependent);
  Z_ADD_MODULE(ks, jtestsub);
  Z_ADD_MODULE(ks, jtestrenderable);
}
