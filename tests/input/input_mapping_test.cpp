// Input mappings and states: the frame-by-frame behaviour of every
// modifier, sliders, focus changes, the "script:" queue and its cap,
// redeclaration, and the checks on texts that scripts hand in.
#include "common/assertbanner.h"
#include <string>
#include <vector>

#include "input_fixture.h"

namespace {

// One frame of a scenario: its time and what happens in it, in order:
// 'D' key down, 'U' key up (of space), 'F' the window loses the focus.
struct FrameStep {
  double time;
  const char* events;
};

struct Scenario {
  const char* name;
  std::vector<FrameStep> frames;
  // One row per modifier ("pressed", "down", "up", "longdown", "long", "double"):
  // '1' where the modifier's state is pressed in that frame.
  std::vector<const char*> expected;
};

const char* const Modifiers[] = {"pressed", "down", "up", "longdown", "long", "double"};

class ModifierTableTest : public InputTest {
 protected:
  // Declares keyb0:space.<modifier> -> state <modifier> for all six modifiers.
  void DeclareAll() {
    is->BeginMap();
    for (const char* m : Modifiers) {
      const std::string ev = std::string("keyb0:space.") + m;
      ASSERT_TRUE(is->Map(ev.c_str(), m));
    }
    is->EndMap();
  }
  // Runs the frames; one row of '0'/'1' per modifier.
  std::vector<std::string> Run(const std::vector<FrameStep>& frames) {
    std::vector<std::string> rows(6);
    for (const FrameStep& f : frames) {
      for (const char* c = f.events; *c; c++) {
        if (*c == 'D') PutKey(Z_INPUT_KEY_DOWN, Z_KEY_SPACE);
        if (*c == 'U') PutKey(Z_INPUT_KEY_UP, Z_KEY_SPACE);
        if (*c == 'F') is->LoseFocus();
      }
      is->Trigger(f.time);
      for (int m = 0; m < 6; m++) rows[m] += is->GetButton(Modifiers[m]) ? '1' : '0';
      is->FlushEvents();
    }
    return rows;
  }
};

TEST_F(ModifierTableTest, EachModifierFiresInItsFrames) {
  const Scenario scenarios[] = {
      {"press and hold, release at 0.3",
       {{0.0, "D"}, {0.1, ""}, {0.2, ""}, {0.3, "U"}, {0.4, ""}},
       {"11100", "10000", "00010", "00000", "00000", "00000"}},
      {"press and release in one frame",
       {{1.0, "DU"}, {1.1, ""}},
       {"00", "10", "10", "00", "00", "00"}},
      {"window key repeat while held",
       {{1.0, "D"}, {1.1, "D"}, {1.2, "D"}, {1.3, "U"}},
       {"1110", "1000", "0001", "0000", "0000", "0000"}},
      {"second press 0.3 s after the first is a double",
       {{1.0, "D"}, {1.1, "U"}, {1.3, "D"}, {1.4, "U"}},
       {"1010", "1010", "0101", "0000", "0000", "0010"}},
      {"second press 0.6 s after the first is none",
       {{1.0, "D"}, {1.1, "U"}, {1.6, "D"}, {1.7, "U"}},
       {"1010", "1010", "0101", "0000", "0000", "0000"}},
      {"held 1.5 s, then a second long press",
       {{1.0, "D"}, {1.5, ""}, {2.0, ""}, {2.1, ""}, {2.3, ""}, {2.5, "U"}, {2.6, ""},
        {3.0, "D"}, {4.1, ""}, {4.2, "U"}},
       {"1111100110", "1000000100", "0000010001", "0001000010", "0001100010", "0000000000"}},
      {"focus lost while held",
       {{1.0, "D"}, {1.1, ""}, {1.2, "F"}, {1.3, ""}},
       {"1100", "1000", "0010", "0000", "0000", "0000"}},
      {"focus lost with a key up in the same frame",
       {{1.0, "D"}, {1.1, "FU"}, {1.2, ""}},
       {"100", "100", "010", "000", "000", "000"}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    // A fresh declaration per scenario: mappings start without history.
    DeclareAll();
    is->BeginMap();
    is->EndMap();
    DeclareAll();
    const std::vector<std::string> rows = Run(s.frames);
    for (int m = 0; m < 6; m++) EXPECT_EQ(s.expected[m], rows[m]) << Modifiers[m];
  }
}

TEST_F(ModifierTableTest, TheFirstPressIsNoDoubleEvenEarlyInTheClock) {
  DeclareAll();
  const std::vector<std::string> rows = Run({{0.1, "D"}, {0.2, "U"}, {0.4, "D"}});
  EXPECT_EQ("001", rows[5]);
}

TEST_F(InputTest, ButtonChannelsDriveMappingsLikeKeys) {
  Declare({{"mouse0:btn0.down", "Fire"}, {"mouse0:btn0.pressed", "Aim"}});
  PutButton(Z_INPUT_BUTTON_DOWN, 0);
  PutButton(Z_INPUT_BUTTON_DOWN, 1);
  Frame(1.0);
  EXPECT_TRUE(is->GetButton("Fire"));
  EXPECT_TRUE(is->GetButton("Aim"));
  Frame(1.1);
  EXPECT_FALSE(is->GetButton("Fire"));
  EXPECT_TRUE(is->GetButton("Aim"));
  PutButton(Z_INPUT_BUTTON_UP, 0);
  Frame(1.2);
  EXPECT_FALSE(is->GetButton("Aim"));
}

TEST_F(InputTest, SlidersSumFiredMappingsAndAxesClampedToOne) {
  PublishChannel("joy0", "+x", "devid=262144 type=5 axis=1");
  PublishChannel("joy0", "-x", "devid=262144 type=5 axis=0");
  Declare({{"keyb0:w.pressed", "Forward"},
           {"keyb0:up.pressed", "Forward"},
           {"joy0:+x", "Right"},
           {"keyb0:d.pressed", "Right"},
           {"joy0:-x", "Left"}});
  EXPECT_FALSE(is->GetButton("Forward"));
  EXPECT_EQ(0.0f, is->GetSlider("Forward"));

  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_W);
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_UP);
  PutAxis(Z_INPUT_DEV_JOY, 1, 0.3f);
  PutAxis(Z_INPUT_DEV_JOY, 0, -0.5f);
  Frame(1.0);
  EXPECT_TRUE(is->GetButton("Forward"));
  EXPECT_FLOAT_EQ(1.0f, is->GetSlider("Forward"));  // two fired mappings: 1, not 2
  EXPECT_FALSE(is->GetButton("Right"));             // an axis alone never fires
  EXPECT_FLOAT_EQ(0.3f, is->GetSlider("Right"));
  EXPECT_FLOAT_EQ(0.0f, is->GetSlider("Left"));     // clamped at 0

  // The axis value stays without new events; a fired mapping on the same state tops it at 1.
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_D);
  Frame(1.1);
  EXPECT_FLOAT_EQ(1.0f, is->GetSlider("Right"));
  PutAxis(Z_INPUT_DEV_JOY, 1, 0.25f);
  PutAxis(Z_INPUT_DEV_JOY, 1, 0.75f);  // the last matching event wins
  PutKey(Z_INPUT_KEY_UP, Z_KEY_D);
  Frame(1.2);
  EXPECT_FLOAT_EQ(0.75f, is->GetSlider("Right"));

  // A focus change resets the axis values.
  is->ObtainFocus();
  Frame(1.3);
  EXPECT_FLOAT_EQ(0.0f, is->GetSlider("Right"));
  EXPECT_FALSE(is->GetButton("Forward"));
}

TEST_F(InputTest, HandledEventsFeedNoMapping) {
  Declare({{"keyb0:a.down", "A"}, {"keyb0:esc.down", "Esc"}});
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_A)->SetHandled(true);
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_ESC);
  Frame(1.0);
  EXPECT_FALSE(is->GetButton("A"));
  EXPECT_TRUE(is->GetButton("Esc"));
}

TEST_F(InputTest, ModifiersOutsideTheSixLogAndNeverFire) {
  is->BeginMap();
  EXPECT_TRUE(is->Map("keyb0:space.jump", "Jump"));
  EXPECT_NE(std::string::npos, log.text.find("zInputServer::Map(keyb0:space.jump,Jump): invalid modifier 'jump'!\n"))
      << log.text;
  log.text.clear();
  EXPECT_TRUE(is->Map("keyb0:space", "Plain"));  // no modifier: no message
  EXPECT_EQ("", log.text);
  is->EndMap();
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_SPACE);
  Frame(1.0);
  EXPECT_FALSE(is->GetButton("Jump"));
  EXPECT_FALSE(is->GetButton("Plain"));
}

TEST_F(InputTest, BadEventTextsMakeNoMapping) {
  is->BeginMap();
  EXPECT_FALSE(is->Map("keyb0space.down", "Jump"));
  EXPECT_NE(std::string::npos, log.text.find("':' expected in input event 'keyb0space'\n")) << log.text;
  log.text.clear();
  EXPECT_FALSE(is->Map("keyb0:nokey.down", "Jump"));
  EXPECT_EQ("", log.text);
  is->EndMap();
  EXPECT_EQ(nullptr, is->FirstMapping());
  EXPECT_EQ(nullptr, is->FindState("Jump"));
}

TEST_F(InputTest, APrefixBeforeAmpersandIsIgnored) {
  Declare({{"x&keyb0:space.down", "Jump"}, {"keyb0:space.down", "Jump2"}, {"a.b&keyb0:space.down", "Jump3"}});
  EXPECT_NE(nullptr, is->FindMapping("x&keyb0:space.down_Jump"));
  EXPECT_NE(nullptr, is->FindMapping("keyb0:space.down_Jump2"));
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_SPACE);
  Frame(1.0);
  EXPECT_TRUE(is->GetButton("Jump"));
  EXPECT_TRUE(is->GetButton("Jump2"));
  EXPECT_TRUE(is->GetButton("Jump3"));
}

TEST_F(InputTest, OverlongTextsAreCutOrRefusedWithALogLine) {
  is->BeginMap();
  // The event text counts to 31 characters: the modifier is cut to "" (which never fires).
  const char* longEvent = "prefixprefixprefix&keyb0:space.down";
  EXPECT_TRUE(is->Map(longEvent, "Cut"));
  EXPECT_NE(std::string::npos, log.text.find("event text longer than 31 characters, cut")) << log.text;
  EXPECT_NE(std::string::npos, log.text.find("invalid modifier ''")) << log.text;
  // A key of 512 characters or more is refused.
  const std::string longState(520, 's');
  log.text.clear();
  EXPECT_FALSE(is->Map("keyb0:space.down", longState.c_str()));
  EXPECT_NE(std::string::npos, log.text.find("mapping key of 537 characters refused")) << log.text;
  // State names must name one object below the states root.
  for (const char* bad : {"a/b", "..", "."}) {
    log.text.clear();
    EXPECT_FALSE(is->Map("keyb0:space.down", bad)) << bad;
    EXPECT_NE(std::string::npos, log.text.find("invalid state name")) << bad;
  }
  is->EndMap();
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_SPACE);
  Frame(1.0);
  EXPECT_FALSE(is->GetButton("Cut"));
  EXPECT_EQ(nullptr, ks->Lookup("/sys/share/input/states/a"));
}

TEST_F(InputTest, RedeclarationDropsStaleMappingsAndTheirOrphanedStates) {
  Declare({{"keyb0:a.pressed", "Keep"}, {"keyb0:b.down", "Gone"}, {"keyb0:c.pressed", "Gone"}});
  zInputMapping* keep = is->FindMapping("keyb0:a.pressed_Keep");
  ASSERT_NE(nullptr, keep);
  EXPECT_EQ(2, is->FindState("Gone")->GetRefCount());
  EXPECT_NE(nullptr, ks->Lookup("/sys/share/input/states/Gone"));

  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_A);
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_C);
  Frame(1.0);
  EXPECT_TRUE(is->GetButton("Keep"));
  EXPECT_TRUE(is->GetButton("Gone"));

  Declare({{"keyb0:a.pressed", "Keep"}});
  // The mapping named again is the same one, still held.
  EXPECT_EQ(keep, is->FindMapping("keyb0:a.pressed_Keep"));
  EXPECT_EQ(keep, is->FirstMapping());
  EXPECT_EQ(nullptr, keep->GetSucc());
  EXPECT_EQ(nullptr, is->FindMapping("keyb0:b.down_Gone"));
  EXPECT_EQ(nullptr, is->FindState("Gone"));
  EXPECT_FALSE(is->GetButton("Gone"));
  // The placeholder object stays.
  EXPECT_NE(nullptr, ks->Lookup("/sys/share/input/states/Gone"));
  Frame(1.1);
  EXPECT_TRUE(is->GetButton("Keep"));
  EXPECT_EQ(1, is->FindState("Keep")->GetRefCount());
}

TEST_F(InputTest, MappingsCopyTheTimesOfTheirCreation) {
  Declare({{"keyb0:a.long", "OldLong"}});
  is->SetLongPressedTime(0.2);
  is->BeginMap();
  ASSERT_TRUE(is->Map("keyb0:a.long", "OldLong"));
  ASSERT_TRUE(is->Map("keyb0:a.long", "NewLong"));
  is->EndMap();
  EXPECT_DOUBLE_EQ(1.0, is->FindMapping("keyb0:a.long_OldLong")->GetLongPressedTime());
  EXPECT_DOUBLE_EQ(0.2, is->FindMapping("keyb0:a.long_NewLong")->GetLongPressedTime());
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_A);
  Frame(1.0);
  Frame(1.5);
  EXPECT_FALSE(is->GetButton("OldLong"));
  EXPECT_TRUE(is->GetButton("NewLong"));
}

TEST_F(InputTest, ResetInputClearsHeldMappingsAndStates) {
  Declare({{"keyb0:a.pressed", "A"}});
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_A);
  Frame(1.0);
  EXPECT_TRUE(is->GetButton("A"));
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_A);  // left in the list: reset flushes it
  is->ResetInput();
  EXPECT_EQ(nullptr, is->FirstEvent());
  EXPECT_FALSE(is->GetButton("A"));
  EXPECT_EQ(0, is->FindMapping("keyb0:a.pressed_A")->GetStateBits());
  Frame(1.1);
  EXPECT_FALSE(is->GetButton("A"));
}

TEST_F(InputTest, FiredScriptCommandsRunInOrderAtMostSixteenAFrame) {
  ASSERT_EQ("", Tcl("set ::order {}"));
  is->BeginMap();
  std::vector<std::string> keys;
  for (int i = 0; i < 20; i++) {
    const std::string ev = std::string("keyb0:") + zInputKeyNameOf(Z_KEY_A + i) + ".down";
    const std::string cmd = "script:lappend ::order " + std::to_string(i);
    ASSERT_TRUE(is->Map(ev.c_str(), cmd.c_str()));
  }
  // A command sees the states of the same frame: commands run after all states are set.
  ASSERT_TRUE(is->Map("keyb0:space.down", "script:set ::seen [/sys/servers/input.getbutton Jump]"));
  ASSERT_TRUE(is->Map("keyb0:space.down", "Jump"));
  is->EndMap();

  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_SPACE);
  for (int i = 19; i >= 0; i--) PutKey(Z_INPUT_KEY_DOWN, Z_KEY_A + i);  // event order does not matter
  Frame(1.0);
  EXPECT_EQ("0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", Tcl("set ::order"));
  EXPECT_EQ(0, is->GetNumQueuedCmds());

  // The queue is empty again for the next frame; the space command fits now.
  ASSERT_EQ("", Tcl("set ::order {}"));
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_SPACE);
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_T);  // index 19, held since frame 1: no second "down"
  PutKey(Z_INPUT_KEY_UP, Z_KEY_A);
  Frame(1.1);
  EXPECT_EQ("", Tcl("set ::order"));
  for (int i = 0; i < 20; i++) PutKey(Z_INPUT_KEY_UP, Z_KEY_A + i);
  PutKey(Z_INPUT_KEY_UP, Z_KEY_SPACE);
  Frame(1.2);
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_SPACE);
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_T);
  Frame(2.0);
  EXPECT_EQ("19", Tcl("set ::order"));
  EXPECT_EQ("true", Tcl("set ::seen"));
}

TEST_F(InputTest, WithoutAScriptServerFiredCommandsAreDroppedWithALogLine) {
  tcl->Release();
  tcl = nullptr;
  Declare({{"keyb0:a.down", "script:puts never"}});
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_A);
  Frame(1.0);
  EXPECT_NE(std::string::npos, log.text.find("no script server, command 'puts never' not run")) << log.text;
}

TEST_F(InputTest, ACommandMayDeleteTheServerThatRunsIt) {
  ASSERT_EQ("", Tcl("set ::after {}"));
  Declare({{"keyb0:a.down", "script:delete /sys/servers/input"}, {"keyb0:b.down", "script:set ::after ran"}});
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_A);
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_B);
  is->Trigger(1.0);  // the server dies inside: the rest of its queue is dropped
  is = nullptr;
  EXPECT_EQ(nullptr, zInputServer::Instance());
  EXPECT_EQ(nullptr, ks->Lookup("/sys/servers/input"));
  EXPECT_EQ("", Tcl("set ::after"));
}

using InputMappingDeathTest = InputTest;

TEST_F(InputMappingDeathTest, MisorderedDeclarationsAreFatalInTheCppInterface) {
  EXPECT_DEATH(is->Map("keyb0:a.down", "A"),
               ZTEST_ASSERT_BANNER "\nexpression: this->in_begin_map");
  is->BeginMap();
  EXPECT_DEATH(is->BeginMap(), ZTEST_ASSERT_BANNER "\nexpression: !this->in_begin_map");
  is->EndMap();
}

TEST_F(InputMappingDeathTest, AskingWhetherAnUnevaluatedMappingFiredIsFatal) {
  Declare({{"keyb0:a.down", "A"}});
  EXPECT_DEATH(is->FirstMapping()->HasFired(),
               ZTEST_ASSERT_BANNER "\nexpression: this->state_valid");
}

}  // namespace
