// The console inside the input server's frame: the keys it consumes and
// those it passes on to the mappings, running typed lines through the Tcl
// server with fail-on-error off, the echo with the prompt, and the script
// commands.
#include <set>
#include <string>

#include "console_fixture.h"

namespace contest {
namespace {

TEST_F(ConsoleTest, ConsumedKeysAreTheEditingKeysDigitsLettersAndNumPad) {
  std::set<int> expected = {Z_KEY_BS, Z_KEY_RETURN, Z_KEY_SHIFT, Z_KEY_CTRL, Z_KEY_SPACE, Z_KEY_END,
                            Z_KEY_HOME, Z_KEY_LEFT, Z_KEY_UP, Z_KEY_RIGHT, Z_KEY_DOWN, Z_KEY_INSERT,
                            Z_KEY_DELETE};
  for (int k = Z_KEY_1; k <= Z_KEY_Z; k++) expected.insert(k);
  for (int k = Z_KEY_NUM0; k <= Z_KEY_DIVIDE; k++) expected.insert(k);
  ASSERT_EQ(65u, expected.size());
  for (int k = 0; k <= 130; k++) {
    EXPECT_EQ(expected.count(k) == 1, zConServer::IsConsumedKey(k)) << "key " << k << " " << (zInputKeyNameOf(k) ? zInputKeyNameOf(k) : "");
  }
}

TEST_F(ConsoleTest, OpenConsoleMarksItsKeysHandledAndPassesTheOthersToMappings) {
  is->BeginMap();
  ASSERT_TRUE(is->Map("keyb0:esc.down", "Quit"));
  ASSERT_TRUE(is->Map("keyb0:a.down", "KeyA"));
  ASSERT_TRUE(is->Map("keyb0:f1.down", "Help"));
  is->EndMap();

  struct Expect {
    zInputEvent* e;
    bool handled;
    const char* what;
  };
  // Closed: nothing is taken, the mappings see everything.
  zInputEvent* a = PutEvent(Z_INPUT_KEY_DOWN, Z_KEY_A);
  zInputEvent* ch = PutEvent(Z_INPUT_KEY_CHAR, 'a');
  is->Trigger(1.0);
  EXPECT_FALSE(a->IsHandled());
  EXPECT_FALSE(ch->IsHandled());
  EXPECT_TRUE(is->GetButton("KeyA"));
  EXPECT_STREQ("", con->GetEditLine());
  is->FlushEvents();
  is->Trigger(1.1);
  is->FlushEvents();

  con->Open();
  const Expect events[] = {
      {PutEvent(Z_INPUT_KEY_DOWN, Z_KEY_A), true, "a down"},
      {PutEvent(Z_INPUT_KEY_CHAR, 'a'), true, "char a"},
      {PutEvent(Z_INPUT_KEY_UP, Z_KEY_A), true, "a up"},
      {PutEvent(Z_INPUT_KEY_CHAR, 8), false, "char below 32 (backspace)"},
      {PutEvent(Z_INPUT_KEY_DOWN, Z_KEY_ESC), false, "esc down"},
      {PutEvent(Z_INPUT_KEY_DOWN, Z_KEY_F1), false, "f1 down"},
      {PutEvent(Z_INPUT_KEY_DOWN, Z_KEY_TAB), false, "tab down"},
      {PutEvent(Z_INPUT_KEY_DOWN, Z_KEY_COMMA), false, "comma down"},
      {PutEvent(Z_INPUT_KEY_DOWN, Z_KEY_NUM0 + 5), true, "num5 down"},
      {PutEvent(Z_INPUT_KEY_UP, Z_KEY_SHIFT), true, "shift up"},
      {PutEvent(Z_INPUT_BUTTON_DOWN, 0), false, "button down"},
  };
  is->Trigger(2.0);
  for (const Expect& x : events) EXPECT_EQ(x.handled, x.e->IsHandled()) << x.what;
  EXPECT_STREQ("a", con->GetEditLine());
  EXPECT_TRUE(is->GetButton("Quit"));
  EXPECT_TRUE(is->GetButton("Help"));
  EXPECT_FALSE(is->GetButton("KeyA"));
  is->FlushEvents();

  // Ctrl follows key events only while the console is open.
  PutEvent(Z_INPUT_KEY_DOWN, Z_KEY_CTRL);
  is->Trigger(3.0);
  is->FlushEvents();
  EXPECT_TRUE(con->IsCtrlDown());
  con->Close();
  PutEvent(Z_INPUT_KEY_UP, Z_KEY_CTRL);
  is->Trigger(3.1);
  is->FlushEvents();
  EXPECT_TRUE(con->IsCtrlDown());
  // Closing keeps the edit line.
  EXPECT_STREQ("a", con->GetEditLine());
}

TEST_F(ConsoleTest, TypedLineRunsThroughTclWithFailOnErrorOffAndIsEchoed) {
  con->Open();
  ASSERT_TRUE(tcl->GetFailOnError());

  Enter("expr 6*7");
  EXPECT_EQ(1, log.Count("/> expr 6*7\n42\n")) << log.text;

  // A failing line is logged, not fatal (fail-on-error is off while it runs), and the flag comes back.
  log.text.clear();
  Enter("no_such_command_here 1 2");
  EXPECT_EQ(1, log.Count("/> no_such_command_here 1 2\n")) << log.text;
  EXPECT_TRUE(tcl->GetFailOnError());
  tcl->SetFailOnError(false);
  Enter("no_such_command_here 3");
  EXPECT_FALSE(tcl->GetFailOnError());
  tcl->SetFailOnError(true);

  // A "%" in the line reaches the log and the interpreter literally.
  log.text.clear();
  Enter("set pct 100%d%s");
  EXPECT_EQ(1, log.Count("/> set pct 100%d%s\n100%d%s\n")) << log.text;
  zString result;
  ASSERT_TRUE(tcl->Run("set pct", result));
  EXPECT_STREQ("100%d%s", result.Get());

  // The prompt follows the kernel's current object.
  log.text.clear();
  ks->PushCwd(ks->Lookup("/sys/servers"));
  Enter("set here 1");
  ks->PopCwd();
  EXPECT_EQ(1, log.Count("/sys/servers> set here 1\n")) << log.text;

  // An empty line echoes the prompt only and runs nothing.
  log.text.clear();
  Enter("");
  EXPECT_EQ("/> \n", log.text);

  // After a line the edit state starts over.
  EXPECT_STREQ("", con->GetEditLine());
  EXPECT_EQ(0, con->GetCursorPos());
  EXPECT_EQ(0, con->GetScrollOffset());
}

TEST_F(ConsoleTest, TypedLineMayReleaseTheConsoleWhileTheFrameIsHandled) {
  con->Open();
  const char* line = "delete /sys/servers/console";
  for (const char* p = line; *p; p++) PutEvent(Z_INPUT_KEY_CHAR, static_cast<unsigned char>(*p));
  PutEvent(Z_INPUT_KEY_DOWN, Z_KEY_RETURN);
  zInputEvent* after = PutEvent(Z_INPUT_KEY_DOWN, Z_KEY_A);
  is->Trigger(1.0);
  // The events after the line are still offered to the console of this frame.
  EXPECT_TRUE(after->IsHandled());
  is->FlushEvents();
  con = nullptr;  // released by the line
  EXPECT_EQ(nullptr, zConServer::Instance());
  EXPECT_EQ(nullptr, ks->Lookup("/sys/servers/console"));
  // The next frame runs without a console.
  zInputEvent* next = PutEvent(Z_INPUT_KEY_DOWN, Z_KEY_A);
  is->Trigger(2.0);
  EXPECT_FALSE(next->IsHandled());
  is->FlushEvents();
}

TEST_F(ConsoleTest, ScriptCommandsOpenCloseToggleAndWatch) {
  struct Step {
    const char* script;
    bool open;
    bool watching;
  };
  const Step steps[] = {
      {"/sys/servers/console.open", true, false},   {"/sys/servers/console.close", false, false},
      {"/sys/servers/console.toggle", true, false}, {"/sys/servers/console.toggle", false, false},
      {"/sys/servers/console.watch gfx*", false, true}, {"/sys/servers/console.unwatch", false, false},
  };
  for (const Step& s : steps) {
    zString result;
    ASSERT_TRUE(tcl->Run(s.script, result)) << s.script << ": " << result.Get();
    EXPECT_EQ(s.open, con->IsOpen()) << s.script;
    EXPECT_EQ(s.watching, con->AreWatchersOpen()) << s.script;
  }
  EXPECT_STREQ("gfx*", con->GetWatchPattern());
}

TEST_F(ConsoleTest, SecondConsoleIsFatal) {
  EXPECT_DEATH(ks->New("zconserver", "/sys/servers/console2"), std::string(kAssertBanner) + "\nexpression: 0 == Singleton");
}

}  // namespace
}  // namespace contest
