// The text entry and its line editor: typing, length limits, file-name and
// IP modes, activation and acceptance, the cursor box on the recording
// device, the script commands; and zEditLine's own editing operations.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/scriptcmd.h"
#include "gfx2/zfont2.h"
#include "gui/zguitextentry.h"
#include "gfx2/zwindowinput.h"
#include "gui_fixture.h"
#include "input/zinputkeys.h"
#include "kernel/zcmdproto.h"
#include "util/zeditline.h"

namespace guitest {
namespace {

class GuiTextEntryTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    root = static_cast<zGuiWindow*>(NewChild(ks->Lookup("/gui"), "zguiwindow", "Root"));
    gui->SetRootWindow("Root");
    listener = static_cast<TestWidget*>(NewChild(ks->Lookup("/gui"), "zguitestwidget", "listener"));
    gui->RegisterEventListener(listener);
    entry = static_cast<zGuiTextEntry*>(NewChild(root, "zguitextentry", "entry"));
    entry->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.5f, 0.15f)));
  }
  // Types every character of `text` through the entry's OnChar.
  static void Type(zGuiTextEntry* e, const char* text) {
    for (const char* p = text; *p; ++p) e->OnChar(static_cast<unsigned char>(*p));
  }

  zGuiWindow* root = nullptr;
  TestWidget* listener = nullptr;
  zGuiTextEntry* entry = nullptr;
};

// One row: entry class, max-length command (0: none), file-name mode, start text, cursor moves left after it,
// typed text, expected line, expected max length.
struct TypingCase {
  const char* cls;
  int maxLength;
  bool fileMode;
  const char* start;
  int cursorLeft;
  const char* typed;
  const char* expected;
  int expectedSize;
};

TEST_F(GuiTextEntryTest, TypingLengthLimitsAndCharacterModes) {
  const std::string fortySevenY(47, 'y');
  const std::string fortyEight(48, 'y');
  const TypingCase cases[] = {
      // 47 characters by default; the 48th is dropped.
      {"zguitextentry", 0, false, "", 0, fortyEight.c_str(), fortySevenY.c_str(), 48},
      // After max length 10: 9 fit, a 10th at the end is dropped.
      {"zguitextentry", 10, false, "", 0, "abcdefghij", "abcdefghi", 10},
      // Typing into the middle of a full line pushes the last character out.
      {"zguitextentry", 10, false, "abcdefghi", 5, "X", "abcdXefgh", 10},
      // File-name mode: the full stop is refused, so are the other file-name specials.
      {"zguitextentry", 0, true, "", 0, "a.b", "ab", 48},
      {"zguitextentry", 0, true, "", 0, "a\\/:*?\"<>|b", "ab", 48},
      // A leading space is refused in file-name mode, a later one taken.
      {"zguitextentry", 0, true, "", 0, " a b", "a b", 48},
      // Control characters are refused in every mode.
      {"zguitextentry", 0, false, "", 0, "a\tb\x01", "ab", 48},
      // The IP entry takes digits and full stops only.
      {"zguiipaddressentry", 0, false, "", 0, "abc192.168.0.1xyz", "192.168.0.1", 48},
      // setmaxlength 0, -1 and 10^9 are refused: the entry keeps its line and its size.
      {"zguitextentry", -1, false, "keep", 0, "!", "keep!", 48},
  };
  int n = 0;
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << n);
    const std::string name = "e" + std::to_string(n++);
    zGuiTextEntry* e = static_cast<zGuiTextEntry*>(NewChild(root, c.cls, name.c_str()));
    ASSERT_NE(nullptr, e);
    if (c.maxLength > 0) {
      Tcl("/gui/Root/" + name + ".setmaxlength " + std::to_string(c.maxLength));
      EXPECT_STREQ("", e->GetText());  // the old content is lost
    }
    e->SetFileMode(c.fileMode);
    e->SetText(c.start);
    if (c.maxLength < 0) {
      for (const char* bad : {"0", "-1", "1000000000"}) {
        Tcl("/gui/Root/" + name + ".setmaxlength " + bad);
        EXPECT_STREQ(c.start, e->GetText());
      }
    }
    e->SetActive(true);  // cursor to the end
    for (int i = 0; i < c.cursorLeft; i++) EXPECT_TRUE(e->OnKeyDown(Z_KEY_LEFT));
    Type(e, c.typed);
    EXPECT_STREQ(c.expected, e->GetText());
    EXPECT_EQ(std::to_string(c.expectedSize), Tcl("/gui/Root/" + name + ".getmaxlength"));
  }
  // An inactive entry takes no characters and no keys.
  zGuiTextEntry* idle = static_cast<zGuiTextEntry*>(NewChild(root, "zguitextentry", "idle"));
  Type(idle, "abc");
  EXPECT_STREQ("", idle->GetText());
  EXPECT_FALSE(idle->OnKeyDown(Z_KEY_HOME));
}

TEST_F(GuiTextEntryTest, EditingKeysAndOverstrike) {
  entry->SetText("hello");
  entry->SetActive(true);
  EXPECT_EQ(5, entry->GetLineEditor()->GetCursorPos());
  const struct {
    int key;
    bool handled;
    const char* text;
    int cursor;
  } steps[] = {
      {Z_KEY_BS, true, "hell", 4},    {Z_KEY_HOME, true, "hell", 0},  {Z_KEY_DELETE, true, "ell", 0},
      {Z_KEY_RIGHT, true, "ell", 1},  {Z_KEY_LEFT, true, "ell", 0},   {Z_KEY_LEFT, true, "ell", 0},
      {Z_KEY_END, true, "ell", 3},    {Z_KEY_RIGHT, true, "ell", 3},  {Z_KEY_DELETE, true, "ell", 3},
      {Z_KEY_A, false, "ell", 3},     {Z_KEY_INSERT, true, "ell", 3},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(s.handled, entry->OnKeyDown(s.key)) << s.key;
    EXPECT_STREQ(s.text, entry->GetText()) << s.key;
    EXPECT_EQ(s.cursor, entry->GetLineEditor()->GetCursorPos()) << s.key;
  }
  // Insert switched the line editor to overstrike, not the entry's own flag.
  EXPECT_TRUE(entry->GetLineEditor()->GetOverstrike());
  EXPECT_FALSE(entry->GetOverstrike());
  entry->OnKeyDown(Z_KEY_HOME);
  Type(entry, "ABCD");
  EXPECT_STREQ("ABCD", entry->GetText());
  // A new line editor from setmaxlength carries the entry's overstrike mode.
  Tcl("/gui/Root/entry.setoverstrike true");
  EXPECT_TRUE(entry->GetLineEditor()->GetOverstrike());
  Tcl("/gui/Root/entry.setmaxlength 20");
  EXPECT_TRUE(entry->GetLineEditor()->GetOverstrike());
  EXPECT_EQ(20, entry->GetLineEditor()->GetSize());
}

TEST_F(GuiTextEntryTest, ReturnEscClickElsewhereAndHidingAccept) {
  entry->SetCommand("set ::accepted [/gui/Root/entry.gettext]");
  Tcl("/gui/Root/entry.setemptytext none");
  EXPECT_EQ("none", Tcl("/gui/Root/entry.getemptytext"));

  // A click inside activates; Return in the same frame (not drawn yet) is not handled.
  Move(0.2f, 0.12f);
  Press(0, 0.2f, 0.12f);
  EXPECT_TRUE(entry->GetActive());
  EXPECT_FALSE(entry->OnKeyDown(Z_KEY_RETURN));
  EXPECT_TRUE(entry->GetActive());
  EXPECT_EQ(0, listener->CountEvents(zGuiEvent::Action, entry));
  // The entry posts no ButtonDown of its own.
  EXPECT_EQ(0, listener->CountEvents(zGuiEvent::ButtonDown, entry));
  Release(0, 0.2f, 0.12f);
  RenderFrame();
  // Return accepts the empty line as "none": one Action event, inactive.
  EXPECT_TRUE(entry->OnKeyDown(Z_KEY_RETURN));
  EXPECT_FALSE(entry->GetActive());
  EXPECT_STREQ("none", entry->GetText());
  EXPECT_EQ("none", Tcl("set ::accepted"));
  EXPECT_EQ(1, listener->CountEvents(zGuiEvent::Action, entry));

  // Esc accepts as well.
  entry->SetText("");
  entry->SetActive(true);
  RenderFrame();
  Type(entry, "typed");
  EXPECT_TRUE(entry->OnKeyDown(Z_KEY_ESC));
  EXPECT_FALSE(entry->GetActive());
  EXPECT_EQ("typed", Tcl("set ::accepted"));
  EXPECT_EQ(2, listener->CountEvents(zGuiEvent::Action, entry));

  // A click elsewhere accepts, and goes on to other widgets.
  Tcl("/gui/Root/entry.setactive true");
  EXPECT_EQ("true", Tcl("/gui/Root/entry.getactive"));
  Move(0.8f, 0.8f);
  Press(0, 0.8f, 0.8f);
  Release(0, 0.8f, 0.8f);
  EXPECT_FALSE(entry->GetActive());
  EXPECT_EQ(3, listener->CountEvents(zGuiEvent::Action, entry));

  // Hiding accepts, and runs no hide command.
  entry->SetHideCommand("set ::hidden 1");
  entry->SetActive(true);
  entry->Hide();
  EXPECT_FALSE(entry->GetActive());
  EXPECT_EQ(4, listener->CountEvents(zGuiEvent::Action, entry));
  EXPECT_EQ("0", Tcl("info exists ::hidden"));
  entry->Show();

  // setactive switches without any action.
  Tcl("/gui/Root/entry.setactive true");
  Tcl("/gui/Root/entry.setactive false");
  EXPECT_EQ(4, listener->CountEvents(zGuiEvent::Action, entry));
}

TEST_F(GuiTextEntryTest, AnActionThatReleasesTheEntryEndsTheAcceptance) {
  entry->SetCommand("delete /gui/Root/entry");
  entry->SetActive(true);
  RenderFrame();
  zRef<zGuiWidget> ref(entry);
  EXPECT_TRUE(entry->OnKeyDown(Z_KEY_RETURN));
  EXPECT_FALSE(ref.isvalid());
}

TEST_F(GuiTextEntryTest, TheInitialCursorPositionAndItsScriptCommand) {
  entry->SetText("abc");
  Tcl("/gui/Root/entry.setinitialcursorpos left");
  entry->SetActive(true);
  EXPECT_EQ(0, entry->GetLineEditor()->GetCursorPos());
  entry->SetActive(false);
  Tcl("/gui/Root/entry.setinitialcursorpos right");
  entry->SetActive(true);
  EXPECT_EQ(3, entry->GetLineEditor()->GetCursorPos());
}

TEST_F(GuiTextEntryTest, WithRightAlignmentTheCursorBoxStandsRightOfTheTextOneSpaceWide) {
  entry->SetDefaultBrush("textentry_n");
  entry->SetPressedBrush("textentry_p");
  entry->SetHighlightBrush("textentry_h");
  Tcl("/gui/Root/entry.setcursorbrush textcursor");
  EXPECT_EQ("textcursor", Tcl("/gui/Root/entry.getcursorbrush"));
  entry->SetAlignment(zGuiTextLabel::Right);
  entry->SetText("Some text");
  entry->SetActive(true);
  Rec()->ClearLog();
  RenderFrame();
  // The entry brush and the cursor box are one batch: quads 0 and 1 of the GUI mesh.
  zMesh2* mesh = gui->GetDrawMesh();
  ASSERT_NE(nullptr, mesh);
  const int w = mesh->GetVertexWidth();
  const float* v = mesh->LockVertices();
  ASSERT_NE(nullptr, v);
  const float entryLeft = v[0], entryRight = v[w];
  const float cursorLeft = v[6 * w], cursorRight = v[7 * w];
  mesh->UnlockVertices();
  // Mesh x is linear in screen x: map the box back to screen units with the entry's own quad.
  const rectangle er = entry->GetScreenSpaceRect();
  const float scale = (entryRight - entryLeft) / (er.corner1.x - er.corner0.x);
  const float boxLeft = er.corner0.x + (cursorLeft - entryLeft) / scale;
  const float boxRight = er.corner0.x + (cursorRight - entryLeft) / scale;
  gfx->SetFont(static_cast<zFont2*>(rs->FindResource(entry->GetFont(), zResource::Font)));
  const float space = gfx->GetTextExtent(" ").x;
  const float textRight = er.corner1.x - entry->GetBorder().x;  // right-aligned text ends here
  EXPECT_GT(space, 0.0f);
  EXPECT_NEAR(textRight, boxLeft, 1e-4f);
  EXPECT_NEAR(space, boxRight - boxLeft, 1e-4f);
  const rectangle box = entry->GetCursorRect();
  EXPECT_NEAR(box.corner0.x, boxLeft, 1e-4f);
  // Left alignment with the cursor at 0: the box starts at the text's left edge, as wide as the first letter.
  entry->SetAlignment(zGuiTextLabel::Left);
  entry->OnKeyDown(Z_KEY_HOME);
  const rectangle leftBox = entry->GetCursorRect();
  EXPECT_NEAR(er.corner0.x + entry->GetBorder().x, leftBox.corner0.x, 1e-5f);
  EXPECT_NEAR(gfx->GetTextExtent("S").x, leftBox.corner1.x - leftBox.corner0.x, 1e-5f);
}

// Typed through the window's event queue into a field narrower than the line (as the watcher's pattern field
// gets a long pattern): after every character, Home, End, Left and Backspace the cursor box lies inside the
// field, the text drawn starts at the first shown character and runs on past the cursor, and a line that fits
// again is drawn whole from its start.
class GuiTextEntryScrollTest : public GuiTextEntryTest {
 protected:
  GuiTextEntryScrollTest() { gfxClass = "zguitestdrawgfx"; }
  DrawLogGfx* DrawLog() const { return static_cast<DrawLogGfx*>(gfx); }
};

TEST_F(GuiTextEntryScrollTest, TheCursorStaysInsideTheFieldWhenTheLineIsLongerThanIt) {
  entry->SetFont("GuiSmall");
  entry->SetAlignment(zGuiTextLabel::Left);
  entry->SetDefaultBrush("textentry_n");
  entry->SetPressedBrush("textentry_p");
  entry->SetHighlightBrush("textentry_h");
  entry->SetCursorBrush("textcursor");
  entry->SetText("*");
  // About ten letters wide.
  entry->SetRect(rectangle(vector2(0.1f, 0.1f), vector2(0.2f, 0.14f)));
  const rectangle field = entry->GetScreenSpaceRect();
  const vector2 mid = field.Midpoint();
  ASSERT_TRUE(input->PostMouse(zWindowInputEvent::MouseMove, 0, mid.x, mid.y));
  ASSERT_TRUE(input->PostMouse(zWindowInputEvent::ButtonDown, 0, mid.x, mid.y));
  ASSERT_TRUE(input->PostMouse(zWindowInputEvent::ButtonUp, 0, mid.x, mid.y));
  PumpWindow();
  ASSERT_TRUE(entry->GetActive()) << "the click through the window activates the entry";
  RenderFrame();

  const std::string typed = "gfxNumRenderStateChanges*profGUI_GetTextExtent";
  std::string expected = "*";
  // What the entry drew last, and where its cursor box is, checked against the field.
  auto check = [&](const std::string& step) {
    SCOPED_TRACE(step);
    DrawLog()->ClearDrawLog();
    RenderFrame();
    EXPECT_EQ(expected, entry->GetText());
    const rectangle box = entry->GetCursorRect();
    EXPECT_GE(box.corner0.x, field.corner0.x - 1e-5f);
    EXPECT_LE(box.corner1.x, field.corner1.x + 1e-5f);
    EXPECT_EQ(1u, DrawLog()->texts.size());
    if (DrawLog()->texts.empty()) return 0;
    const std::string drawn = DrawLog()->texts[0].text;
    const int first = entry->GetFirstShown();
    const int cursor = entry->GetLineEditor()->GetCursorPos();
    EXPECT_EQ(expected.substr(size_t(first)), drawn);
    EXPECT_LE(first, cursor);
    if (first > 0) {
      EXPECT_TRUE(DrawLog()->texts[0].flags & zGfxServer2::Left) << "a scrolled line is drawn from its left";
    }
    gfx->SetFont(static_cast<zFont2*>(rs->FindResource("GuiSmall", zResource::Font)));
    const float fits = entry->GetScreenSpaceRect().Width() - 2.0f * entry->GetBorder().x;
    if (gfx->GetTextExtent(expected.c_str()).x <= fits) {
      EXPECT_EQ(0, first) << "a line that fits is not scrolled";
    }
    return first;
  };
  int maxFirst = 0;
  for (char c : typed) {
    ASSERT_EQ(1, input->PostText(std::string(1, c).c_str()));
    PumpWindow();
    expected += c;
    maxFirst = std::max(maxFirst, check(std::string("typed ") + c));
  }
  EXPECT_GT(maxFirst, 20) << "the line was scrolled";
  const struct {
    const char* key;
    const char* what;
  } keys[] = {{"home", "home"}, {"right", "right"}, {"end", "end"}, {"left", "left"}, {"left", "left again"}};
  const auto press = [&](const char* key) {
    const std::string channel = std::string("keyb0:") + key;
    EXPECT_TRUE(input->PostKey(channel.c_str(), true));
    EXPECT_TRUE(input->PostKey(channel.c_str(), false));
  };
  for (const auto& k : keys) {
    press(k.key);
    PumpWindow();
    check(k.what);
  }
  // Backspace at the end until the line fits again: it is drawn whole from its start.
  while (expected.size() > 3) {
    press("end");
    press("bs");
    PumpWindow();
    expected.pop_back();
    check("backspace to " + std::to_string(expected.size()));
  }
  EXPECT_EQ(0, entry->GetFirstShown());
}

TEST_F(GuiTextEntryTest, EveryScriptCommandReachesTheEntryAndIsFoundByItsCode) {
  const struct {
    const char* name;
    const char* code;
  } cmds[] = {
      {"setcursorbrush", "SCBR"}, {"getcursorbrush", "GCBR"}, {"setmaxlength", "SMXL"},
      {"getmaxlength", "GMXL"},   {"setactive", "STEA"},      {"getactive", "GTEA"},
      {"setemptytext", "SEMT"},   {"getemptytext", "GEMT"},   {"setoverstrike", "SOVS"},
      {"setinitialcursorpos", "SICP"},
  };
  zClass* cl = entry->GetClass();
  for (const auto& c : cmds) {
    zCmdProto* byName = cl->FindCmdByName(c.name);
    ASSERT_NE(nullptr, byName) << c.name;
    const zFourCC id = Z_FOURCC(c.code[0], c.code[1], c.code[2], c.code[3]);
    EXPECT_EQ(byName, cl->FindCmdById(id)) << c.name;
  }
  // The IP entry inherits them.
  zGuiTextEntry* ip = static_cast<zGuiTextEntry*>(NewChild(root, "zguiipaddressentry", "ip"));
  Tcl("/gui/Root/ip.setmaxlength 16");
  EXPECT_EQ(16, ip->GetMaxLength());
  EXPECT_EQ(":null:", Tcl("/gui/Root/entry.getcursorbrush"));  // no brush: a null result
  Tcl("/gui/Root/entry.setoverstrike true");
  EXPECT_TRUE(entry->GetOverstrike());
  Tcl("/gui/Root/entry.settext {from tcl}");
  EXPECT_STREQ("from tcl", entry->GetText());
  EXPECT_EQ("from tcl", Tcl("/gui/Root/entry.gettext"));
}

using GuiTextEntryDeathTest = GuiTextEntryTest;

TEST_F(GuiTextEntryDeathTest, AnUnknownInitialCursorStringIsFatal) {
  zString result;
  EXPECT_DEATH(tcl->Run("/gui/Root/entry.setinitialcursorpos center", result),
               "zguitextentry.setinitialcursorpos: Invalid string 'center'");
}

// ---- the line editor alone ----

TEST(EditLine, DeleteLeftUntilOverstrikeAndSetContent) {
  zEditLine line(16);
  EXPECT_EQ(16, line.GetSize());
  line.InsertString("cd /sys/ser");
  line.DeleteLeftUntil(" /");
  EXPECT_STREQ("cd /sys/", line.GetContent());
  EXPECT_EQ(8, line.GetCursorPos());
  line.DeleteLeftUntil(" /");  // a separator left of the cursor: nothing
  EXPECT_STREQ("cd /sys/", line.GetContent());
  line.SetContent("0123456789abcdefghij");  // truncated to 15
  EXPECT_STREQ("0123456789abcde", line.GetContent());
  EXPECT_EQ(0, line.GetCursorPos());
  line.SetOverstrike(true);
  line.InsertString("XY");
  EXPECT_STREQ("XY23456789abcde", line.GetContent());
  // Overstrike at the end extends the line.
  line.SetContent("ab");
  line.CursorEnd();
  line.InsertString("cd");
  EXPECT_STREQ("abcd", line.GetContent());
  // A one-byte line holds nothing.
  zEditLine tiny(1);
  tiny.InsertString("abc");
  EXPECT_STREQ("", tiny.GetContent());
  EXPECT_EQ(0, tiny.GetCursorPos());
}

}  // namespace
}  // namespace guitest
