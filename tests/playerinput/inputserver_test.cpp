// The entity input server on a fake engine input server: the first frame's
// mode change, the press / release pairs, the sliders, the zoom chain, the
// GUI-mode messages, the system keys, the control modes with the cursor,
// the GUI step before the flush, and the links of message names to entities.
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "entity/jentity.h"
#include "input/zconserver.h"
#include "playerinput_fixture.h"
#include "script/ztclserver.h"

namespace inputtest {
namespace {

using Lines = std::vector<std::string>;

TEST_F(InputTest, FirstFrameSwitchesToGameModeBeforeAnyMessage) {
  this->server->AddInputLink(H("MoveForward"), this->player);
  EXPECT_EQ(jInputServer::GuiMode, this->server->GetControlMode()) << "constructed in GUI mode";
  EXPECT_EQ(400, this->server->GetCursorX());
  // Before the first frame, the cursor position reads 400,400.
  EXPECT_EQ(400, this->server->GetCursorY());

  Frame(0.016f, {"MoveForward"});
  // The values are held seconds times 100000, truncated: 0.016 s gives 1600. The mode change comes
  // first, then entity messages, then the GUI step.
  EXPECT_EQ((Lines{"server ChangeControlMode 0", "player MoveForward 1600", "gui.Trigger events=0"}), Log);
  EXPECT_EQ(jInputServer::GameMode, this->server->GetControlMode());
  ASSERT_EQ(1u, this->input->triggers.size());
  EXPECT_DOUBLE_EQ(double(0.016f), this->input->triggers[0]) << "the engine input server runs at the elapsed time";

  // Later frames send no mode change; the press keeps counting the held time.
  Frame(0.016f, {"MoveForward"});
  EXPECT_EQ((Lines{"player MoveForward 1600", "gui.Trigger events=0"}), Log);
  // Trigger gets the running total of frame times (0.016 + 0.016), not each frame's dt.
  EXPECT_DOUBLE_EQ(double(0.016f) + double(0.016f), this->input->triggers[1]);
  // The controlled component on the player adds up held seconds over both frames: 0.016 + 0.016 =
  // 0.032.
  EXPECT_NEAR(0.032f, this->player->GetF(H("MoveForward")), 1e-6f);
}

// One row per press / release pair of game mode.
struct PairCase {
  // `down` and `up` are the fake's button names; `msg` is the entity message the pair sends.
  const char* down;
  const char* up;
  const char* msg;
};

TEST_F(InputTest, GameModePairsSendPressOrReleaseNeverBoth) {
  const PairCase cases[] = {
      {"PrimaryAction", "PrimaryActionUp", "MovePrimaryAction"},
      {"SecondaryAction", "SecondaryActionUp", "MoveSecondaryAction"},
      {"MoveGuard", "MoveGuardUp", "MoveGuard"},
      {"MoveForward", "MoveForwardUp", "MoveForward"},
      {"MoveBackward", "MoveBackwardUp", "MoveBackward"},
      {"MoveLeft", "MoveLeftUp", "MoveLeft"},
      {"MoveRight", "MoveRightUp", "MoveRight"},
      {"MoveJump", "MoveJumpUp", "MoveJump"},
      {"ModeToggleCombat", "ModeToggleCombatUp", "ModeToggleCombat"},
  };
  jEntity* rec = NewPlayer("rec", false);
  LinkAll(rec);
  // The first frame only enters game mode, so the pairs below run in game mode.
  Frame(0.01f, {});
  for (const PairCase& c : cases) {
    const std::string name = c.msg;
    Frame(0.016f, {c.down});
    EXPECT_EQ((Lines{"rec " + name + " 1600", "gui.Trigger events=0"}), Log) << c.down;
    // A release sends 0 whatever the frame time.
    Frame(0.048f, {c.up});
    EXPECT_EQ((Lines{"rec " + name + " 0", "gui.Trigger events=0"}), Log) << c.up;
    Frame(0.016f, {c.down, c.up});
    EXPECT_EQ((Lines{"rec " + name + " 1600", "gui.Trigger events=0"}), Log) << "press and release: only the press";
  }
  // The frame time is clamped by the manager and truncated: 0.1 s sends 4800, 0.0000099 s sends 0.
  Frame(0.1f, {"MoveJump"});
  // 0.1 s is clamped to 0.048 s, giving 4800; 0.0000099 s times 100000 is 0.99, which truncates to
  // 0.
  EXPECT_EQ((Lines{"rec MoveJump 4800", "gui.Trigger events=0"}), Log);
  Frame(0.0000099f, {"MoveJump"});
  EXPECT_EQ((Lines{"rec MoveJump 0", "gui.Trigger events=0"}), Log);
  // Truncated, not rounded: the float 0.01 lies just below 0.01.
  Frame(0.01f, {"MoveJump"});
  EXPECT_EQ((Lines{"rec MoveJump 999", "gui.Trigger events=0"}), Log);
  // All pressed at once: table order.
  std::set<std::string> all;
  for (const PairCase& c : cases) all.insert(c.down);
  // With all nine pressed, each message is sent once, each with 0.025 s, giving 2500.
  Frame(0.025f, all);
  EXPECT_EQ((Lines{"rec MovePrimaryAction 2500", "rec MoveSecondaryAction 2500", "rec MoveGuard 2500", "rec MoveForward 2500",
                   "rec MoveBackward 2500", "rec MoveLeft 2500", "rec MoveRight 2500", "rec MoveJump 2500",
                   "rec ModeToggleCombat 2500", "gui.Trigger events=0"}),
            Log);
}

// The cases show the order LookZoomOut, LookZoomOutUp, LookZoomIn, LookZoomInUp: the first one
// pressed is the only message sent. For example, OutUp with In sends "LookZoomOut 0".
TEST_F(InputTest, ZoomChainSendsOnlyTheFirstPressedState) {
  struct ZoomCase {
    std::set<std::string> pressed;
    const char* expected;
  };
  const ZoomCase cases[] = {
      {{"LookZoomOut"}, "rec LookZoomOut 1600"},
      {{"LookZoomOut", "LookZoomIn"}, "rec LookZoomOut 1600"},
      {{"LookZoomOutUp", "LookZoomIn"}, "rec LookZoomOut 0"},
      {{"LookZoomIn", "LookZoomInUp"}, "rec LookZoomIn 1600"},
      {{"LookZoomInUp"}, "rec LookZoomIn 0"},
      {{"LookZoomOut", "LookZoomOutUp", "LookZoomIn", "LookZoomInUp"}, "rec LookZoomOut 1600"},
  };
  jEntity* rec = NewPlayer("rec", false);
  LinkAll(rec);
  Frame(0.01f, {});
  for (const ZoomCase& c : cases) {
    Frame(0.016f, c.pressed);
    EXPECT_EQ((Lines{c.expected, "gui.Trigger events=0"}), Log) << c.expected;
  }
}

TEST_F(InputTest, SlidersSendTheirDifferenceWhenNotZero) {
  jEntity* rec = NewPlayer("rec", false);
  LinkAll(rec);
  Frame(0.01f, {});
  // LookHori is MouseLeft minus MouseRight and LookVert is MouseDown minus MouseUp, each times
  // 100000: (0.25 − 0.125) gives 12500, and (0 − 0.5) gives −50000.
  Frame(0.016f, {}, {{"MouseLeft", 0.25f}, {"MouseRight", 0.125f}, {"MouseDown", 0.0f}, {"MouseUp", 0.5f}});
  EXPECT_EQ((Lines{"rec LookHori 12500", "rec LookVert -50000", "gui.Trigger events=0"}), Log);
  // A tiny difference is still sent, truncated to 0; an exact 0 sends nothing.
  Frame(0.016f, {}, {{"MouseLeft", 0.000005f}, {"MouseDown", 0.3f}, {"MouseUp", 0.3f}});
  EXPECT_EQ((Lines{"rec LookHori 0", "gui.Trigger events=0"}), Log);
  // Huge or not-a-number sliders from a device stay in range.
  Frame(0.016f, {}, {{"MouseLeft", 1e30f}, {"MouseDown", std::nanf("")}});
  // 1e30 saturates to the largest int, and NaN is sent as 0.
  EXPECT_EQ((Lines{"rec LookHori 2147483647", "rec LookVert 0", "gui.Trigger events=0"}), Log);
}

TEST_F(InputTest, GuiModeSendsClicksAndMouseOnly) {
  jEntity* rec = NewPlayer("rec", false);
  LinkAll(rec);
  Frame(0.01f, {});
  // The first frame entered game mode, so this toggle goes back to GUI mode.
  Frame(0.01f, {"ToggleControlMode"});
  ASSERT_EQ(jInputServer::GuiMode, this->server->GetControlMode());
  // Movement, zoom and combat-toggle buttons are ignored here. PrimaryAction maps to GuiClickLeft,
  // SecondaryActionUp to GuiClickRight 0, and the mouse differences to GuiMouseHori (0 − 0.5) and
  // GuiMouseVert (0.25 − 0).
  Frame(0.016f, {"PrimaryAction", "SecondaryActionUp", "MoveForward", "LookZoomOut", "ModeToggleCombat"},
        {{"MouseRight", 0.5f}, {"MouseDown", 0.25f}});
  EXPECT_EQ((Lines{"rec GuiClickLeft 1600", "rec GuiClickRight 0", "rec GuiMouseHori -50000", "rec GuiMouseVert 25000",
                   "gui.Trigger events=0"}),
            Log);
  // The press-wins rule holds in GUI mode as well: SecondaryAction together with its Up sends only
  // the press.
  Frame(0.016f, {"PrimaryActionUp", "SecondaryAction", "SecondaryActionUp"});
  EXPECT_EQ((Lines{"rec GuiClickLeft 0", "rec GuiClickRight 1600", "gui.Trigger events=0"}), Log);
}

TEST_F(InputTest, ControlledComponentCountsHeldSecondsAndClaimsTheMessage) {
  // "control" is added before "rec", so here the controlled component sees each message before the
  // recorder, unlike on the player.
  jEntity* second = this->em->NewEntity("second", this->sector, vector3(0, 0, 0), vector3(1, 1, 1));
  ASSERT_TRUE(second->AddComponent("control"));
  ASSERT_TRUE(second->AddComponent("rec"));
  this->server->AddInputLink(H("MoveLeft"), second);
  this->server->AddInputLink(H("LookHori"), second);
  Frame(0.016f, {"MoveLeft"}, {{"MouseLeft", 0.5f}});
  Frame(0.016f, {"MoveLeft"});
  Frame(0.016f, {"MoveLeft"});
  // Three held frames of 0.016 s add up to 0.048 s.
  EXPECT_NEAR(0.048f, second->GetF(H("MoveLeft")), 1e-6f);
  // The controlled component claims the movement messages: the recorder behind it sees only the others.
  Frame(0.016f, {"MoveLeft"}, {{"MouseLeft", 0.5f}});
  EXPECT_EQ((Lines{"second LookHori 50000", "gui.Trigger events=0"}), Log);
  Frame(0.016f, {"MoveLeftUp"});
  // A release sets the variable to 0; it stays a valid float.
  EXPECT_EQ(0.0f, second->GetF(H("MoveLeft")));
  EXPECT_TRUE(second->IsVarValid(H("MoveLeft"), jEntity::Float)) << "released keys read 0";
}

TEST_F(InputTest, QuitConsoleAndScreenshotKeys) {
  const std::string dir = ztest::MakeTempDir("shots");
  // Screenshots are written to the working directory, so the test moves into a temporary folder
  // that already holds jovar000 and jovar001.
  char old[4096];
  ASSERT_NE(nullptr, getcwd(old, sizeof(old)));
  ASSERT_EQ(0, chdir(dir.c_str()));
  for (const char* f : {"jovar000.bmp", "jovar001.bmp"}) std::ofstream(dir + "/" + f) << "old";

  Frame(0.01f, {});
  EXPECT_FALSE(this->tcl->GetQuitRequested());
  Frame(0.01f, {"Quit"});
  EXPECT_TRUE(this->tcl->GetQuitRequested()) << "Quit runs the script command exit";

  EXPECT_FALSE(this->con->IsOpen());
  // Each Console press toggles the console: the first opens it, the second closes it.
  Frame(0.01f, {"Console"});
  EXPECT_TRUE(this->con->IsOpen());
  Frame(0.01f, {"Console"});
  EXPECT_FALSE(this->con->IsOpen());

  Frame(0.01f, {"Screenshot"});
  // The file checks are captured in bools first, so the working directory is restored before any
  // expectation can report.
  const bool made = std::ifstream(dir + "/jovar002.bmp").good();
  Frame(0.01f, {"Screenshot"});
  const bool next = std::ifstream(dir + "/jovar003.bmp").good();
  const std::string oldText = ztest::ReadFile(dir + "/jovar001.bmp");
  ASSERT_EQ(0, chdir(old));
  EXPECT_TRUE(made) << "the first free number after jovar000 and jovar001" << this->log.text;
  EXPECT_TRUE(next);
  EXPECT_EQ("old", oldText) << "existing screenshots are kept";
  EXPECT_EQ("jovar000.bmp", std::string(this->server->NextScreenshotName("jovar").Get()))
      << "back in a folder without screenshots";
}

TEST_F(InputTest, ControlModesSwitchTheCursor) {
  zpFakeWindow* window = Window();
  ASSERT_NE(nullptr, window);
  window->cursorX = 10;
  window->cursorY = 20;
  window->ClearCalls();

  // The first frame enters game mode: the cursor position is saved, hidden and held there.
  Frame(0.01f, {});
  EXPECT_EQ(jInputServer::GameMode, this->server->GetControlMode());
  EXPECT_EQ(zGfxServer2::None, this->gfx->GetCursorVisibility());
  EXPECT_EQ(10, this->server->GetCursorX());
  EXPECT_EQ(20, this->server->GetCursorY());
  EXPECT_TRUE(window->Called("WarpCursor 10,20"));
  window->cursorX = 300;
  window->cursorY = 200;
  window->ClearCalls();
  Frame(0.01f, {});
  EXPECT_TRUE(window->Called("WarpCursor 10,20")) << "game mode holds the cursor every frame";

  // ToggleControlMode: GUI mode, the custom cursor shown, the cursor put back once, then left alone.
  window->ClearCalls();
  Frame(0.01f, {"ToggleControlMode"});
  EXPECT_EQ((Lines{"server ChangeControlMode 1", "gui.Trigger events=0"}), Log);
  EXPECT_EQ(jInputServer::GuiMode, this->server->GetControlMode());
  EXPECT_EQ(zGfxServer2::Custom, this->gfx->GetCursorVisibility());
  // Two warps to 10,20: the game-mode hold in this frame, then the restore done by the change to
  // GUI mode.
  EXPECT_EQ(2, window->CountCalls("WarpCursor 10,20")) << "held this frame, then put back by the mode change";
  window->cursorX = 55;
  window->cursorY = 66;
  window->ClearCalls();
  Frame(0.01f, {});
  // `rfind(..., 0)` is 0 only for a call that starts with "WarpCursor", so this checks that no
  // warp happened.
  for (const std::string& c : window->calls) EXPECT_NE(0u, c.rfind("WarpCursor", 0)) << "GUI mode lets the cursor move: " << c;

  // Back to game mode: the new position is held.
  Frame(0.01f, {"ToggleControlMode"});
  EXPECT_EQ((Lines{"server ChangeControlMode 0", "gui.Trigger events=0"}), Log);
  EXPECT_EQ(zGfxServer2::None, this->gfx->GetCursorVisibility());
  window->ClearCalls();
  Frame(0.01f, {});
  EXPECT_TRUE(window->Called("WarpCursor 55,66"));

  // A position the window system cannot give keeps the last one.
  window->cursorPosOk = false;
  window->cursorX = 1;
  // Entering game mode with no readable position keeps the saved 55 rather than taking cursorX.
  Frame(0.01f, {"ToggleControlMode"});
  Frame(0.01f, {"ToggleControlMode"});
  EXPECT_EQ(55, this->server->GetCursorX());

  // Other arguments and other messages change nothing.
  jServerMsg odd(H("ChangeControlMode"), 7);
  // Only arguments 0 and 1 change the mode; 7 is refused, and the mode stays game.
  EXPECT_FALSE(this->server->HandleMsg(&odd));
  jServerMsg other(H("SomethingElse"), 1);
  EXPECT_FALSE(this->server->HandleMsg(&other));
  EXPECT_EQ(jInputServer::GameMode, this->server->GetControlMode());
}

TEST_F(InputTest, GuiRunsOnTheFrameEventsThenTheyAreFlushed) {
  // Events are linked by hand onto the fake's list; the fake's Trigger never touches that list.
  for (int i = 0; i < 3; i++) {
    zInputEvent* e = this->input->NewEvent();
    this->input->LinkEvent(e);
  }
  Frame(0.01f, {});
  EXPECT_EQ((Lines{"server ChangeControlMode 0", "gui.Trigger events=3"}), Log);
  // The list is empty after the frame, so the flush happens after the GUI step has counted three
  // events.
  EXPECT_EQ(nullptr, this->input->FirstEvent()) << "flushed after the GUI step";
  Frame(0.01f, {});
  EXPECT_EQ((Lines{"gui.Trigger events=0"}), Log);
}

TEST_F(InputTest, LinksKeepOrderDropDeadEntitiesAndRecords) {
  jEntity* a = NewPlayer("a", false);
  jEntity* b = NewPlayer("b", false);
  const int fwd = H("MoveForward");
  const int jump = H("MoveJump");
  this->server->AddInputLink(jump, a);
  this->server->AddInputLink(fwd, b);
  this->server->AddInputLink(fwd, a);
  // The same link added twice is kept twice. Records are one per message type, ordered by first
  // link: jump, then forward.
  this->server->AddInputLink(fwd, b);
  ASSERT_EQ(2, this->server->GetNumLinkRecords());
  EXPECT_EQ(jump, this->server->GetLinkRecordType(0));
  EXPECT_EQ(fwd, this->server->GetLinkRecordType(1));
  Frame(0.01f, {});
  Frame(0.016f, {"MoveForward", "MoveJump"});
  EXPECT_EQ((Lines{"b MoveForward 1600", "a MoveForward 1600", "b MoveForward 1600", "a MoveJump 1600", "gui.Trigger events=0"}), Log)
      << "link order; a second link delivers twice";

  // Removing takes the first link only; unknown types and entities change nothing.
  this->server->RemInputLink(fwd, b);
  this->server->RemInputLink(fwd, this->player);
  this->server->RemInputLink(H("LookVert"), a);
  EXPECT_EQ(2, this->server->GetNumLinks(fwd));
  Frame(0.016f, {"MoveForward"});
  EXPECT_EQ((Lines{"a MoveForward 1600", "b MoveForward 1600", "gui.Trigger events=0"}), Log);

  // The only entity of a record removed: the record goes; linking again appends a new one.
  this->server->RemInputLink(jump, a);
  ASSERT_EQ(1, this->server->GetNumLinkRecords());
  this->server->AddInputLink(jump, b);
  ASSERT_EQ(2, this->server->GetNumLinkRecords());
  EXPECT_EQ(fwd, this->server->GetLinkRecordType(0));
  EXPECT_EQ(jump, this->server->GetLinkRecordType(1));

  // A deleted entity gets nothing and its links are dropped when met.
  ASSERT_TRUE(this->em->DelEntity(b->GetEntityUID()));
  // b was deleted, so its forward link and its jump record, whose only entity it was, are dropped
  // on this frame.
  Frame(0.016f, {"MoveForward", "MoveJump"});
  EXPECT_EQ((Lines{"a MoveForward 1600", "gui.Trigger events=0"}), Log);
  EXPECT_EQ(1, this->server->GetNumLinkRecords()) << "the jump record lost its only entity";
  EXPECT_EQ(1, this->server->GetNumLinks(fwd));
}

TEST_F(InputTest, ScriptCommandsLinkByName) {
  const std::string path = this->player->GetFullName().Get();
  Tcl("/sys/servers/entity/servers/input.addinputlink LookVert " + path);
  // BrandNewMsg has no handle yet; addinputlink makes one.
  Tcl("/sys/servers/entity/servers/input.addinputlink BrandNewMsg " + path);
  EXPECT_EQ(1, this->server->GetNumLinks(H("LookVert")));
  EXPECT_EQ(1, this->server->GetNumLinks(H("BrandNewMsg"))) << "a new name gets a handle";
  Frame(0.01f, {}, {{"MouseUp", 0.5f}});
  // This is the fixture's first frame, so the mode change comes first; MouseUp 0.5 gives LookVert
  // 0 − 0.5, that is −50000.
  EXPECT_EQ((Lines{"server ChangeControlMode 0", "player LookVert -50000", "gui.Trigger events=0"}), Log);
  Tcl("/sys/servers/entity/servers/input.reminputlink LookVert " + path);
  EXPECT_EQ(0, this->server->GetNumLinks(H("LookVert")));
  // Not an entity: refused with a log line.
  Tcl("/sys/servers/entity/servers/input.addinputlink LookVert /sys/servers/entity");
  EXPECT_TRUE(this->log.Has("jinputserver.addinputlink: needs a message name and an entity, refused"));
  EXPECT_EQ(0, this->server->GetNumLinks(H("LookVert")));
}

}  // namespace
}  // namespace inputtest
