// The entity input server on the engine's own input server: key events
// mapped by a binding script become entity messages, the mode key switches
// to GUI mode, and the frame's events are gone afterwards.
#include <string>
#include <vector>

#include "entity/jentity.h"
#include "input/zinputevent.h"
#include "input/zinputkeys.h"
#include "playerinput_fixture.h"
#include "script/ztclserver.h"

namespace inputtest {
namespace {

class EngineInputTest : public InputTest {
 protected:
  // Makes the fixture run on the engine's zinputserver.
  EngineInputTest() { this->inputClass = "zinputserver"; }
  // Queues one keyboard event on the engine input server; the next Frame consumes it.
  void Key(int type, int key) {
    zInputEvent* e = this->engineInput->NewEvent();
    e->SetType(type);
    e->SetDeviceId(Z_INPUT_DEV_KEYB);
    e->SetKey(key);
    this->engineInput->LinkEvent(e);
  }
};

TEST_F(EngineInputTest, MappedKeysBecomeEntityMessages) {
  // w held sends MoveForward each frame, w released sends MoveForwardUp, tab down toggles the
  // mode, and esc down quits.
  Tcl("set i /sys/servers/input\n"
      "$i.beginmap\n"
      "$i.map keyb0:w.pressed MoveForward\n"
      "$i.map keyb0:w.up MoveForwardUp\n"
      "$i.map keyb0:tab.down ToggleControlMode\n"
      "$i.map keyb0:esc.down Quit\n"
      "$i.endmap\n");
  Tcl("/sys/servers/entity/servers/input.addinputlink MoveForward " + std::string(this->player->GetFullName().Get()));
  this->player->SetI(H("isControllable"), 1);

  Key(Z_INPUT_KEY_DOWN, Z_KEY_W);
  Frame(0.016f, {});
  EXPECT_EQ((std::vector<std::string>{"server ChangeControlMode 0", "player MoveForward 1600", "gui.Trigger events=1"}), Log);
  EXPECT_EQ(nullptr, this->engineInput->FirstEvent());
  Frame(0.016f, {});
  // No new event, but w is still held, so MoveForward comes again and the float sums to 0.032.
  EXPECT_EQ((std::vector<std::string>{"player MoveForward 1600", "gui.Trigger events=0"}), Log) << "w is held";
  EXPECT_NEAR(0.032f, this->player->GetF(H("MoveForward")), 1e-6f);

  Key(Z_INPUT_KEY_UP, Z_KEY_W);
  Key(Z_INPUT_KEY_DOWN, Z_KEY_TAB);
  Frame(0.016f, {});
  // Releasing w zeroes MoveForward, and tab switches to GUI mode; the frame carried two events.
  EXPECT_EQ((std::vector<std::string>{"player MoveForward 0", "server ChangeControlMode 1", "gui.Trigger events=2"}), Log);
  EXPECT_EQ(0.0f, this->player->GetF(H("MoveForward")));
  EXPECT_EQ(jInputServer::GuiMode, this->server->GetControlMode());
  // Three frames of 0.016 each have passed.
  EXPECT_DOUBLE_EQ(double(0.016f) * 3.0, this->engineInput->GetTime()) << "the input server runs at the elapsed time";
  // esc was never pressed, so no quit is requested.
  EXPECT_FALSE(this->tcl->GetQuitRequested());
}

}  // namespace
}  // namespace inputtest
