// Test doubles and the fixture of the entity input tests.
//
// FakeInputServer ("ztestfakeinput", a zInputServer) answers GetButton and
// GetSlider from the tables a test fills, notes the times of its Triggers and
// leaves its event list alone (a test links events itself).
// RecGuiServer ("ztestrecgui") notes each Trigger with the number of input
// events it could see. RecComponent ("jtestinputrec") and RecServer
// ("jtestinputrecserver") note every entity and server message they see.
// Everything noted goes into `Log` as "<entity> <message> <value>",
// "server <message> <value>" and "gui.Trigger events=<n>".
//
// The fixture: the recording graphics server on a fake window, the variable
// and Tcl servers, the fake input server, the console, the GUI double, an
// entity manager with the recording server, the input server "input" and a
// render server, and the entity "player" (recorder, then the controlled AI
// component "control").
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/gfxkernel.h"
#include "entity/jcomponent.h"
#include "entity/jentityserver.h"
#include "entity/jentitymanager.h"
#include "entity/jinputserver.h"
#include "gui/zguiserver.h"
#include "input/zinputserver.h"
#include "platform/zpwindow_fake.h"

class jEntity;
class jSector;
class zConServer;
class zTclServer;
class zVariableServer;

namespace inputtest {

extern std::vector<std::string> Log;
// Names of message handles for the log (filled by the fixture).
extern std::map<int, std::string> MsgNames;

class FakeInputServer : public zInputServer {
 public:
  bool GetButton(const char* stateName) override { return this->buttons.count(stateName) != 0; }
  float GetSlider(const char* stateName) override;
  void Trigger(double time) override { this->triggers.push_back(time); }
  std::set<std::string> buttons;
  std::map<std::string, float> sliders;
  std::vector<double> triggers;
};

class RecGuiServer : public zGuiServer {
 public:
  void Trigger() override;
};

class RecComponent : public jComponent {
 public:
  bool HandleMsg(jEntityMsg* msg) override;
};

class RecServer : public jEntityServer {
 public:
  bool HandleMsg(jServerMsg* msg) override;
};

class InputTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  InputTest();
  void SetUp() override;
  void TearDown() override;
  // The handle of a name.
  int H(const char* name) { return this->em->GetVarHandleByName(name); }
  // Runs Tcl text; its result (a script error fails the test).
  std::string Tcl(const std::string& text);
  // One frame with these buttons pressed (and the sliders set, on the fake); clears the log first.
  void Frame(float dt, std::set<std::string> pressed, std::map<std::string, float> sliders = {});
  // The recording window.
  zpFakeWindow* Window();
  // A new entity with the recorder and, when `controlled`, the controlled component.
  jEntity* NewPlayer(const char* name, bool controlled);
  // Links the entity to every message name the server sends.
  void LinkAll(jEntity* e);

  // The class of the engine input server SetUp makes (the fake unless a test says otherwise).
  const char* inputClass = "ztestfakeinput";
  zVariableServer* vs = nullptr;
  zTclServer* tcl = nullptr;
  // The engine input server, and the same as the fake (null for another class).
  zInputServer* engineInput = nullptr;
  FakeInputServer* input = nullptr;
  zConServer* con = nullptr;
  RecGuiServer* gui = nullptr;
  jEntityManager* em = nullptr;
  jInputServer* server = nullptr;
  jSector* sector = nullptr;
  jEntity* player = nullptr;
};

}  // namespace inputtest
