/*
 * The doubles record into the shared `Log`, and the fixture builds the kernel, servers and
 * entities the input tests run on. `MsgNames` maps variable handles back to names so
 * `RecComponent` and `RecServer` can log readable lines; SetUp fills it only once the entity
 * manager exists, because `H` asks that manager for handles. `Frame` loads the fake's button and
 * slider tables, clears `Log` and then triggers the entity manager, so `Log` holds exactly one
 * frame's lines. TearDown releases what SetUp made, flushing the engine input server's events
 * before releasing it.
 */
#include "playerinput_fixture.h"

#include "entity/jentity.h"
#include "entity/jentitypackage.h"
#include "entity/jsector.h"
#include "gfx2/zdisplaymode2.h"
#include "gui/zguipackage.h"
#include "input/zconserver.h"
#include "jresource/jresourcepackage.h"
#include "kernel/zclass.h"
#include "octree/zoctreepackage.h"
#include "packages/zd3d9package.h"
#include "packages/zmainpackage.h"
#include "script/ztclserver.h"
#include "variable/zvariableserver.h"

namespace inputtest {

// Shared by every double; SetUp, Frame and TearDown clear it, so a test only ever sees the lines
// of the latest frame or of its own direct calls.
std::vector<std::string> Log;
std::map<int, std::string> MsgNames;

namespace {

// A handle without a registered name logs as "msg" plus its number (handle 42 gives "msg42"), so a
// message outside `kMsgNames` still shows up in `Log`.
std::string Name(int type) {
  auto it = MsgNames.find(type);
  return it == MsgNames.end() ? "msg" + std::to_string(type) : it->second;
}

// SetUp registers these names in `MsgNames`, and LinkAll links an entity to each one except
// "ChangeControlMode", which is only a server message and needs its name for the server log lines.
const char* const kMsgNames[] = {"MovePrimaryAction", "MoveSecondaryAction", "MoveGuard",        "MoveForward",
                                 "MoveBackward",      "MoveLeft",            "MoveRight",        "MoveJump",
                                 "LookZoomOut",       "LookZoomIn",          "LookHori",         "LookVert",
                                 "ModeToggleCombat",  "GuiClickLeft",        "GuiClickRight",    "GuiMouseHori",
                                 "GuiMouseVert",      "ChangeControlMode"};

}  // namespace

// A slider the test did not set reads 0.0f, so a frame given no sliders reports every slider at
// rest.
float FakeInputServer::GetSlider(const char* stateName) {
  auto it = this->sliders.find(stateName);
  return it == this->sliders.end() ? 0.0f : it->second;
}

// Counts the events still listed on the engine input server at the moment of the GUI step; with no
// input server instance it logs "events=0".
void RecGuiServer::Trigger() {
  int n = 0;
  if (zInputServer* is = zInputServer::Instance()) {
    for (zInputEvent* e = is->FirstEvent(); e; e = is->NextEvent(e)) n++;
  }
  Log.push_back("gui.Trigger events=" + std::to_string(n));
}

// Returning false leaves the message unclaimed, so handlers after the recorder still get it; a
// message with no receiver logs as "none", and only `arg1` is logged.
bool RecComponent::HandleMsg(jEntityMsg* msg) {
  Log.push_back(std::string(msg->receiver ? msg->receiver->GetEntityName() : "none") + " " + Name(msg->type) + " " +
                std::to_string(msg->arg1));
  return false;
}

// Also returns false, so server messages such as ChangeControlMode reach every other server after
// the recorder.
bool RecServer::HandleMsg(jServerMsg* msg) {
  Log.push_back("server " + Name(msg->type) + " " + std::to_string(msg->arg1));
  return false;
}

}  // namespace inputtest

// Registers the four doubles under their class names and parent classes, without script commands;
// the constructor adds them as modules.
Z_IMPLEMENT_CLASS_NOCMDS(inputtest::FakeInputServer, ztestfakeinput, "zinputserver")
Z_IMPLEMENT_CLASS_NOCMDS(inputtest::RecGuiServer, ztestrecgui, "zguiserver")
Z_IMPLEMENT_CLASS_NOCMDS(inputtest::RecComponent, jtestinputrec, "jcomponent")
Z_IMPLEMENT_CLASS_NOCMDS(inputtest::RecServer, jtestinputrecserver, "jentityserver")

namespace inputtest {

// Adds the packages whose classes SetUp creates (graphics, octree, entity, resource, GUI), then
// the modules of the four doubles.
InputTest::InputTest() : GfxKernel({}) {
  this->ks->AddPackage(zmain_package);
  this->ks->AddPackage(zd3d9_package);
  this->ks->AddPackage(zoctree_package);
  this->ks->AddPackage(jentity_package);
  this->ks->AddPackage(jresource_package);
  this->ks->AddPackage(zgui_package);
  Z_ADD_MODULE(this->ks, ztestfakeinput);
  Z_ADD_MODULE(this->ks, ztestrecgui);
  Z_ADD_MODULE(this->ks, jtestinputrec);
  Z_ADD_MODULE(this->ks, jtestinputrecserver);
}

void InputTest::SetUp() {
  Log.clear();
  MsgNames.clear();
  this->Open(zpBackend::Recording, 640, 480);
  ASSERT_NE(nullptr, this->gfx);
  this->vs = dynamic_cast<zVariableServer*>(this->ks->New("zvariableserver", "/sys/servers/variable"));
  ASSERT_NE(nullptr, this->vs);
  this->tcl = dynamic_cast<zTclServer*>(this->ks->New("ztclserver", "/sys/servers/script"));
  ASSERT_NE(nullptr, this->tcl);
  this->tcl->SetFailOnError(false);
  // `inputClass` can be changed by a test before SetUp; for a class other than the fake, `input`
  // is null and Frame leaves the button and slider tables alone.
  this->engineInput = dynamic_cast<zInputServer*>(this->ks->New(this->inputClass, "/sys/servers/input"));
  ASSERT_NE(nullptr, this->engineInput);
  this->input = dynamic_cast<FakeInputServer*>(this->engineInput);
  this->con = dynamic_cast<zConServer*>(this->ks->New("zconserver", "/sys/servers/console"));
  ASSERT_NE(nullptr, this->con);
  this->gui = dynamic_cast<RecGuiServer*>(this->ks->New("ztestrecgui", "/sys/servers/gui"));
  ASSERT_NE(nullptr, this->gui);
  this->em = dynamic_cast<jEntityManager*>(this->ks->New("jentitymanager", "/sys/servers/entity"));
  ASSERT_NE(nullptr, this->em);
  // Must follow the creation of `em`, because `H` asks the entity manager for each handle.
  for (const char* n : kMsgNames) MsgNames[H(n)] = n;
  ASSERT_NE(nullptr, this->em->NewServer("jtestinputrecserver", "rec"));
  this->server = dynamic_cast<jInputServer*>(this->em->NewServer("jinputserver", "input"));
  ASSERT_NE(nullptr, this->server);
  ASSERT_NE(nullptr, this->em->NewServer("jrenderserver", "render"));
  // Registers the components that NewPlayer and the tests add by the names "rec" and "control".
  ASSERT_NE(nullptr, this->em->NewComponent("jtestinputrec", "rec"));
  ASSERT_NE(nullptr, this->em->NewComponent("jcontrolledaicomponent", "control"));
  this->sector = this->em->NewSector("world");
  ASSERT_NE(nullptr, this->sector);
  this->player = this->NewPlayer("player", true);
  ASSERT_NE(nullptr, this->player);
}

void InputTest::TearDown() {
  if (this->em) this->em->Release();
  this->em = nullptr;
  if (this->gui) this->gui->Release();
  this->gui = nullptr;
  if (this->con) this->con->Release();
  this->con = nullptr;
  if (this->engineInput) {
    // Drops any events a test linked by hand before the server is released.
    this->engineInput->FlushEvents();
    this->engineInput->Release();
  }
  this->engineInput = nullptr;
  this->input = nullptr;
  if (this->tcl) this->tcl->Release();
  this->tcl = nullptr;
  if (this->vs) this->vs->Release();
  this->vs = nullptr;
  this->Close();
  Log.clear();
  MsgNames.clear();
}

// A failing run fails the test through the expectation but still returns its result text; a null
// result becomes an empty string.
std::string InputTest::Tcl(const std::string& text) {
  zString result;
  const bool ok = this->tcl->Run(text.c_str(), result);
  EXPECT_TRUE(ok) << text << ": " << result.Get();
  return result.Get() ? result.Get() : "";
}

// The tables are replaced, not merged, so any button left out of `pressed` reads as released in
// this frame.
void InputTest::Frame(float dt, std::set<std::string> pressed, std::map<std::string, float> sliders) {
  if (this->input) {
    this->input->buttons = std::move(pressed);
    this->input->sliders = std::move(sliders);
  }
  Log.clear();
  this->em->Trigger(dt);
}

// Null when the graphics server's window backend is not the fake window.
zpFakeWindow* InputTest::Window() { return dynamic_cast<zpFakeWindow*>(this->gfx->GetWindowHandler().GetWindowBackend()); }

// Components are added in this order, recorder first, so the recorder logs every message before
// the controlled component can claim it.
jEntity* InputTest::NewPlayer(const char* name, bool controlled) {
  jEntity* e = this->em->NewEntity(name, this->sector, vector3(0, 0, 0), vector3(1, 1, 1));
  if (!e) return nullptr;
  EXPECT_TRUE(e->AddComponent("rec"));
  if (controlled) {
    EXPECT_TRUE(e->AddComponent("control"));
  }
  return e;
}

void InputTest::LinkAll(jEntity* e) {
  for (const char* n : kMsgNames) {
    if (std::string(n) != "ChangeControlMode") this->server->AddInputLink(H(n), e);
  }
}

}  // namespace inputtest
