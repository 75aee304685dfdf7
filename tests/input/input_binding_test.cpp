// The script side of the input server: an input binding script declares
// mappings that the frame loop then polls, and the commands check what a
// script hands them instead of stopping the program.
#include <string>

#include "common/testenv.h"
#include "input_fixture.h"

namespace {

class InputBindingTest : public InputTest {
 protected:
  // Runs the binding script through the script server; true when it ran.
  bool RunBindings() {
    zString result;
    const std::string path = ztest::SourceDir() + "/tests/input/input_bindings.tcl";
    const bool ok = tcl->RunScript(path.c_str(), result);
    EXPECT_TRUE(ok) << result.Get() << "\n" << log.text;
    return ok;
  }
};

TEST_F(InputBindingTest, BoundKeysDriveTheNamedStates) {
  ASSERT_EQ("0", Tcl("set ::screenshots 0"));
  ASSERT_TRUE(RunBindings());
  EXPECT_FALSE(is->IsInBeginMap());
  EXPECT_NE(nullptr, ks->Lookup("/sys/share/input/states/MoveForward"));

  // Frame 1: w goes down, the mouse button goes down.
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_W);
  PutButton(Z_INPUT_BUTTON_DOWN, 0);
  Frame(10.0);
  EXPECT_TRUE(is->GetButton("MoveForward"));
  EXPECT_FLOAT_EQ(1.0f, is->GetSlider("MoveForward"));
  EXPECT_TRUE(is->GetButton("MoveForwardUp"));
  EXPECT_TRUE(is->GetButton("PrimaryAction"));
  EXPECT_FALSE(is->GetButton("Recenter"));
  EXPECT_FALSE(is->GetButton("Quit"));

  // Frame 2: w held, up pressed as well, f12 and the button released.
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_UP);
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_F1 + 11);  // f12
  PutButton(Z_INPUT_BUTTON_UP, 0);
  Frame(10.1);
  EXPECT_TRUE(is->GetButton("MoveForward"));
  EXPECT_FLOAT_EQ(1.0f, is->GetSlider("MoveForward"));
  EXPECT_FALSE(is->GetButton("MoveForwardUp"));
  EXPECT_FALSE(is->GetButton("PrimaryAction"));
  EXPECT_EQ("1", Tcl("set ::screenshots"));

  // Frame 3: the button again within 0.4 s (the script's double-click time), esc.
  PutButton(Z_INPUT_BUTTON_DOWN, 0);
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_ESC);
  PutKey(Z_INPUT_KEY_UP, Z_KEY_W);
  PutKey(Z_INPUT_KEY_UP, Z_KEY_UP);
  Frame(10.3);
  EXPECT_TRUE(is->GetButton("Recenter"));
  EXPECT_TRUE(is->GetButton("Quit"));
  EXPECT_FALSE(is->GetButton("MoveForward"));
  EXPECT_FLOAT_EQ(0.0f, is->GetSlider("MoveForward"));

  // The states answer through the script commands too.
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_S);
  Frame(10.4);
  EXPECT_EQ("true", Tcl("/sys/servers/input.getbutton MoveBackward"));
  EXPECT_EQ("false", Tcl("/sys/servers/input.getbutton Quit"));
  EXPECT_EQ("1.0", Tcl("/sys/servers/input.getslider MoveBackward").substr(0, 3));
  EXPECT_EQ("false", Tcl("/sys/servers/input.getbutton NoSuchState"));

  // Running the script again redeclares the same mappings: the held key stays held.
  ASSERT_TRUE(RunBindings());
  Frame(10.5);
  EXPECT_TRUE(is->GetButton("MoveBackward"));
}

TEST_F(InputBindingTest, MappingCommandsOutOfOrderOnlyLog) {
  EXPECT_EQ("false", Tcl("/sys/servers/input.map keyb0:esc.down Quit"));
  EXPECT_NE(std::string::npos, log.text.find("no beginmap before map")) << log.text;
  Tcl("/sys/servers/input.endmap");
  EXPECT_NE(std::string::npos, log.text.find("no beginmap before endmap")) << log.text;
  Tcl("/sys/servers/input.beginmap");
  Tcl("/sys/servers/input.beginmap");
  EXPECT_NE(std::string::npos, log.text.find("a mapping declaration is open already")) << log.text;
  EXPECT_EQ("false", Tcl("/sys/servers/input.map {} Quit"));
  EXPECT_EQ("false", Tcl("/sys/servers/input.map keyb0:esc.down {}"));
  EXPECT_EQ("false", Tcl("/sys/servers/input.map keyb0esc Quit"));
  EXPECT_EQ("true", Tcl("/sys/servers/input.map keyb0:esc.down Quit"));
  Tcl("/sys/servers/input.endmap");
  EXPECT_FALSE(is->IsInBeginMap());
  EXPECT_NE(nullptr, is->FindMapping("keyb0:esc.down_Quit"));
}

TEST_F(InputBindingTest, SettingsCommands) {
  Tcl("/sys/servers/input.setlongpressedtime 2.5");
  EXPECT_DOUBLE_EQ(2.5, is->GetLongPressedTime());
  Tcl("/sys/servers/input.setlongpressedtime -1");
  EXPECT_NE(std::string::npos, log.text.find("invalid time")) << log.text;
  EXPECT_DOUBLE_EQ(2.5, is->GetLongPressedTime());
  Tcl("/sys/servers/input.setdoubleclicktime 0.25");
  EXPECT_EQ("0.25", Tcl("/sys/servers/input.getdoubleclicktime").substr(0, 4));

  log.text.clear();
  Tcl("/sys/servers/input.setmousefactor 2.0");
  EXPECT_EQ("zInputServer::SetMouseFactor(2.000000)\n", log.text);
  EXPECT_FLOAT_EQ(2.0f, is->GetMouseFactor());
  log.text.clear();
  Tcl("/sys/servers/input.setmouseinvert true");
  EXPECT_EQ("zInputServer::SetInvertMouse(true)\n", log.text);
  EXPECT_EQ("true", Tcl("/sys/servers/input.getmouseinvert"));

  EXPECT_EQ("false", Tcl("/sys/servers/input.islogging"));
  Tcl("/sys/servers/input.startlogging");
  EXPECT_EQ("true", Tcl("/sys/servers/input.islogging"));

  PutMouseMove(0.25f, 0.75f);
  Frame(1.0);
  bool ok = false;
  const std::string pos = Tcl("/sys/servers/input.getmousepos", &ok);
  EXPECT_TRUE(ok) << pos;
  EXPECT_EQ("0.25", pos.substr(0, 4));
  EXPECT_NE(std::string::npos, pos.find(" 0.75")) << pos;
}

}  // namespace
