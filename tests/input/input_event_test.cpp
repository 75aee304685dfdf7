// Input events: key names, the virtual-key translation, channels read back
// into event patterns, matching, the event list and the event log.
#include "common/assertbanner.h"
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "input_fixture.h"
#include "kernel/zenv.h"

namespace {

// The loop walks the name table up to its entry with a null name. Each entry's key must equal
// Z_KEY_BS plus its position, so the table has no gaps and its codes rise one by one. The spot
// checks look up both directions at the edges of each group of keys.
TEST(InputKeys, NameTableRunsInCodeOrderFrom4To120) {
  int count = 0;
  int expect = Z_KEY_BS;
  for (const zInputKeyName* k = zInputKeyTable; k->name; k++, count++, expect++) {
    EXPECT_EQ(expect, k->key) << k->name;
  }
  // Codes 4 through 120 inclusive give 120 - 4 + 1 = 117 entries.
  EXPECT_EQ(117, count);
  const std::vector<std::pair<const char*, int>> spots = {
      {"bs", 4},   {"esc", 12},    {"space", 13}, {"9", 37},       {"0", 38},
      {"a", 39},   {"z", 64},      {"lwin", 65},  {"num0", 68},    {"divide", 83},
      {"f1", 84},  {"f24", 107},   {"numlock", 108}, {"tilde", 112}, {"equality", 120}};
  for (const auto& s : spots) {
    EXPECT_EQ(s.second, zInputKeyByName(s.first)) << s.first;
    EXPECT_STREQ(s.first, zInputKeyNameOf(s.second));
  }
  // An unknown name gives 0. Codes just outside the table, 3 below it and 121 above it, have no
  // name.
  EXPECT_EQ(0, zInputKeyByName("nokey"));
  EXPECT_EQ(nullptr, zInputKeyNameOf(3));
  EXPECT_EQ(nullptr, zInputKeyNameOf(121));
}

TEST(InputKeys, VirtualKeysTranslate) {
  // Each pair is (virtual key, expected key code). The digits keep the name table's order, with
  // "9" at 37 and "0" after it at 38. Virtual keys that the translation does not list, including
  // -1 and 0xFF, must give 0.
  const std::vector<std::pair<int, int>> cases = {
      {0x01, 1},   {0x02, 2},   {0x04, 3},   {0x08, 4},   {0x0D, 6},   {0x12, 9},   {0x1B, 12},
      {0x20, 13},  {0x21, 14},  {0x2F, 28},  {0x31, 29},  {0x39, 37},  {0x30, 38},  {0x41, 39},
      {0x5A, 64},  {0x5D, 67},  {0x60, 68},  {0x69, 77},  {0x6A, 78},  {0x6F, 83},  {0x70, 84},
      {0x87, 107}, {0x90, 108}, {0x91, 109}, {0xBA, 110}, {0xBF, 111}, {0xC0, 112}, {0xDB, 113},
      {0xDC, 114}, {0xDD, 115}, {0xDE, 116}, {0xBC, 117}, {0xBD, 118}, {0xBE, 119}, {0xBB, 120},
      {0x03, 0},   {0x0C, 0},   {0x88, 0},   {0xFF, 0},   {-1, 0}};
  // std::hex prints a failing virtual key in hex, the way the table is written.
  for (const auto& c : cases) EXPECT_EQ(c.second, zInputKeyFromVirtualKey(c.first)) << std::hex << c.first;
}

using InputEventTest = InputTest;

// The fixture's server publishes one node per window device under /sys/share/input/devs. Each
// channel below it is a zEnv whose string holds the fields that GetChannelEvent reads back. keyb0
// has one channel per named key.
TEST_F(InputEventTest, WindowDevicesArePublished) {
  zRoot* inst = ks->Lookup("/sys/share/input/devs/keyb0/inst_name");
  ASSERT_NE(nullptr, inst);
  EXPECT_STREQ("Keyboard 0", static_cast<zEnv*>(inst)->GetS());
  EXPECT_STREQ("Default Mouse", static_cast<zEnv*>(ks->Lookup("/sys/share/input/devs/mouse0/prod_name"))->GetS());
  int keys = 0;
  // Channels are counted by following the sibling links from the first child.
  for (zRoot* c = ks->Lookup("/sys/share/input/devs/keyb0/channels")->GetHead(); c; c = c->GetSucc()) keys++;
  EXPECT_EQ(117, keys);
  EXPECT_STREQ("devid=65536 type=1 key=4",
               static_cast<zEnv*>(ks->Lookup("/sys/share/input/devs/keyb0/channels/bs"))->GetS());
  EXPECT_STREQ("devid=131072 type=6 btn=2",
               static_cast<zEnv*>(ks->Lookup("/sys/share/input/devs/mouse0/channels/btn2"))->GetS());
  EXPECT_NE(nullptr, ks->Lookup("/sys/share/input/states"));
}

// One channel text and what reading it gives.
struct ChannelCase {
  const char* text;
  // The result that GetChannelEvent must return.
  bool ok;
  // The fields the event must hold afterwards; a failed read is expected to leave all three at 0.
  int devid, type, axis;
  const char* logged;  // a text the log must hold, or "" for a silent result
};

// The joystick channel is published only for this test. The "fake" device holds a plain zroot and
// a zenv holding an integer, so both lookups succeed but neither gives channel text. The cases
// cover a missing ':', an unknown device or channel, empty halves, "..", an extra "/" after the
// channel, and an overlong text.
TEST_F(InputEventTest, ChannelTextsReadBackIntoPatterns) {
  PublishChannel("joy0", "+x", "devid=262144 type=5 axis=1");
  ks->New("zroot", "/sys/share/input/devs/fake/channels/plain");
  static_cast<zEnv*>(ks->New("zenv", "/sys/share/input/devs/fake/channels/number"))->SetI(3);
  // That is 6 + 200 = 206 characters.
  const std::string longText = "keyb0:" + std::string(200, 'a');
  const ChannelCase cases[] = {
      {"keyb0:esc", true, 65536, 1, 12, ""},
      {"mouse0:btn2", true, 131072, 6, 2, ""},
      {"joy0:+x", true, 262144, 5, 1, ""},
      {"keyb0esc", false, 0, 0, 0, "':' expected in input event 'keyb0esc'\n"},
      {"keyb9:esc", false, 0, 0, 0, ""},
      {"keyb0:nokey", false, 0, 0, 0, ""},
      {"mouse0:btn3", false, 0, 0, 0, ""},
      {"keyb0:", false, 0, 0, 0, ""},
      {":esc", false, 0, 0, 0, ""},
      {"keyb0:..", false, 0, 0, 0, ""},
      {"..:channels", false, 0, 0, 0, ""},
      {"keyb0:esc/x", false, 0, 0, 0, ""},
      {"fake:plain", false, 0, 0, 0, "is no input channel"},
      {"fake:number", false, 0, 0, 0, "is no input channel"},
      {longText.c_str(), false, 0, 0, 0, "refused"},
  };
  for (const ChannelCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Clearing the log for each case lets the case be checked for its own message, or for silence.
    log.text.clear();
    zInputEvent e;
    EXPECT_EQ(c.ok, is->GetChannelEvent(c.text, &e));
    EXPECT_EQ(c.devid, e.GetDeviceId());
    EXPECT_EQ(c.type, e.GetType());
    EXPECT_EQ(c.axis, e.GetAxis());
    // An empty expected text means the read must print nothing at all.
    if (c.logged[0]) {
      EXPECT_NE(std::string::npos, log.text.find(c.logged)) << log.text;
    } else {
      EXPECT_EQ("", log.text);
    }
  }
  // The lookups leave the current object where it was.
  EXPECT_EQ(ks->GetRoot(), ks->GetCwd());
}

// The value after the word is parsed with a few rules. A word that is missing, or has no '=',
// gives 0. Spaces around '=' and a minus sign are accepted, and a number too large for int
// saturates.
TEST(InputChannelValue, ReadsTheNumberAfterAWord) {
  const char* bs = "devid=65536 type=1 key=4";
  EXPECT_EQ(1, zInputServer::GetChannelValue(bs, "type"));
  EXPECT_EQ(65536, zInputServer::GetChannelValue(bs, "devid"));
  EXPECT_EQ(4, zInputServer::GetChannelValue(bs, "key"));
  EXPECT_EQ(0, zInputServer::GetChannelValue(bs, "btn"));
  EXPECT_EQ(0, zInputServer::GetChannelValue("devid=1 key", "key"));
  // 99999999999999 is above INT_MAX (2147483647), so the result is clamped to INT_MAX.
  EXPECT_EQ(INT_MAX, zInputServer::GetChannelValue("devid=99999999999999", "devid"));
  EXPECT_EQ(-5, zInputServer::GetChannelValue("axis = -5", "axis"));
  // A text longer than the buffer is cut, never overrun.
  const std::string longText = std::string(300, 'x') + " key=9";
  // The word lies after 300 characters, past the cut, so it is not found and the result is 0.
  EXPECT_EQ(0, zInputServer::GetChannelValue(longText.c_str(), "key"));
}

// A pattern read from a key channel matches both down and up events of the same device and key. It
// does not match a char event, another key, another device id or a button type. Setting bit 1 of
// the device id picks a second device of the same kind, as joy|1 shows as joy1 in the log test.
TEST_F(InputEventTest, PatternsMatchBothEdgesOfTheirInputOnly) {
  zInputEvent esc;
  ASSERT_TRUE(is->GetChannelEvent("keyb0:esc", &esc));
  struct {
    int type, dev, axis;
    bool match;
  } cases[] = {
      {Z_INPUT_KEY_DOWN, Z_INPUT_DEV_KEYB, Z_KEY_ESC, true},
      {Z_INPUT_KEY_UP, Z_INPUT_DEV_KEYB, Z_KEY_ESC, true},
      {Z_INPUT_KEY_CHAR, Z_INPUT_DEV_KEYB, Z_KEY_ESC, false},
      {Z_INPUT_KEY_DOWN, Z_INPUT_DEV_KEYB, Z_KEY_SPACE, false},
      {Z_INPUT_KEY_DOWN, Z_INPUT_DEV_KEYB | 1, Z_KEY_ESC, false},
      {Z_INPUT_BUTTON_DOWN, Z_INPUT_DEV_KEYB, Z_KEY_ESC, false},
  };
  for (const auto& c : cases) {
    zInputEvent e;
    e.SetType(c.type);
    e.SetDeviceId(c.dev);
    e.SetAxis(c.axis);
    EXPECT_EQ(c.match, zInputServer::MatchEvent(&esc, &e)) << c.type << " " << c.dev << " " << c.axis;
  }

  // Button patterns compare the button number, so btn2 matches a button-up of button 2 but not of
  // button 1.
  zInputEvent btn;
  ASSERT_TRUE(is->GetChannelEvent("mouse0:btn2", &btn));
  zInputEvent up;
  up.SetType(Z_INPUT_BUTTON_UP);
  up.SetDeviceId(Z_INPUT_DEV_MOUSE);
  up.SetButton(2);
  EXPECT_TRUE(zInputServer::MatchEvent(&btn, &up));
  up.SetButton(1);
  EXPECT_FALSE(zInputServer::MatchEvent(&btn, &up));

  // Mouse moves match whatever their axis fields hold; a double click matches nothing.
  zInputEvent m1, m2;
  m1.SetType(Z_INPUT_MOUSE_MOVE);
  m2.SetType(Z_INPUT_MOUSE_MOVE);
  m1.SetDeviceId(Z_INPUT_DEV_MOUSE);
  m2.SetDeviceId(Z_INPUT_DEV_MOUSE);
  m1.SetAxis(3);
  m2.SetAxis(7);
  EXPECT_TRUE(zInputServer::MatchEvent(&m1, &m2));
  zInputEvent dbl;
  dbl.SetType(Z_INPUT_BUTTON_DBLCLICK);
  dbl.SetDeviceId(Z_INPUT_DEV_MOUSE);
  // Even compared with itself, a double click does not match.
  EXPECT_FALSE(zInputServer::MatchEvent(&dbl, &dbl));
}

// Linked events form a list in the order they were linked. The matching walk skips entries that
// MatchEvent rejects, here the space event b.
TEST_F(InputEventTest, EventListKeepsLinkOrderAndFindsMatches) {
  zInputEvent* a = PutKey(Z_INPUT_KEY_DOWN, Z_KEY_ESC);
  zInputEvent* b = PutKey(Z_INPUT_KEY_DOWN, Z_KEY_SPACE);
  zInputEvent* c = PutKey(Z_INPUT_KEY_UP, Z_KEY_ESC);
  EXPECT_EQ(a, is->FirstEvent());
  EXPECT_EQ(b, is->NextEvent(a));
  EXPECT_EQ(c, is->NextEvent(b));
  EXPECT_EQ(nullptr, is->NextEvent(c));

  zInputEvent esc;
  ASSERT_TRUE(is->GetChannelEvent("keyb0:esc", &esc));
  EXPECT_EQ(a, is->FirstMatchingEvent(&esc));
  EXPECT_EQ(c, is->NextMatchingEvent(&esc, a));
  EXPECT_EQ(nullptr, is->NextMatchingEvent(&esc, c));

  // Unlinking repairs the list, so a's successor becomes c.
  is->UnlinkEvent(b);
  EXPECT_FALSE(b->IsLinked());
  EXPECT_EQ(c, is->NextEvent(a));
  is->ReleaseEvent(b);  // not linked: only deleted
  is->ReleaseEvent(a);  // linked: unlinked and deleted
  EXPECT_EQ(c, is->FirstEvent());
  // FlushEvents leaves the list empty.
  is->FlushEvents();
  EXPECT_EQ(nullptr, is->FirstEvent());
}

TEST_F(InputEventTest, LoggingPrintsOneLinePerEvent) {
  // Stopping while not logging prints a notice instead of doing nothing.
  is->StopLogging();
  EXPECT_EQ("not logging!\n", log.text);
  is->StartLogging();
  is->StartLogging();
  EXPECT_TRUE(is->IsLogging());
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_ESC);
  zInputEvent* ch = PutKey(Z_INPUT_KEY_CHAR, 'a');
  ch->SetHandled(true);  // consumed by the console: logged all the same
  PutMouseMove(0.5f, 0.25f);
  PutAxis(Z_INPUT_DEV_JOY | 1, 3, 0.5f);
  PutAxis(Z_INPUT_DEV_RELMOUSE, 0, 0.25f);
  PutButton(Z_INPUT_BUTTON_UP, 1);
  PutButton(Z_INPUT_BUTTON_DBLCLICK, 0);
  // Only the lines printed during the frame are compared.
  log.text.clear();
  Frame(1.0);
  // The values come from the fixture helpers. The mouse move's abs [320,120] is 0.5 * 640 and 0.25
  // * 480. The relative-mouse device prints as unknown0, and the button's xy [10,20] is
  // PutButton's fixed position. The double click prints only "unknown event!".
  EXPECT_EQ(
      "dev=keyb0 type=key_down key=12\n"
      "dev=keyb0 type=char key=97\n"
      "dev=mouse0 type=mouse_move abs=[320,120] rel=[0.500000,0.250000]\n"
      "dev=joy1 type=axis_move axis=3 val=0.500000\n"
      "dev=unknown0 type=axis_move axis=0 val=0.250000\n"
      "dev=mouse0 type=button_up btn=1 xy=[10,20]\n"
      "unknown event!\n",
      log.text);
  log.text.clear();
  is->StopLogging();
  PutKey(Z_INPUT_KEY_DOWN, Z_KEY_ESC);
  Frame(1.1);
  EXPECT_EQ("", log.text);
}

// The position comes from the last mouse-move of the frame, (0.5, 0.6). The relative-mouse axis
// event between the moves does not change it.
TEST_F(InputEventTest, LastWindowMouseMoveGivesTheMousePosition) {
  PutMouseMove(0.1f, 0.2f);
  PutMouseMove(0.3f, 0.4f);
  PutAxis(Z_INPUT_DEV_RELMOUSE, 0, 0.9f);
  PutMouseMove(0.5f, 0.6f);
  Frame(1.0);
  EXPECT_FLOAT_EQ(0.5f, is->GetMousePos().x);
  EXPECT_FLOAT_EQ(0.6f, is->GetMousePos().y);
  Frame(1.1);  // no move: the position stays
  EXPECT_FLOAT_EQ(0.5f, is->GetMousePos().x);
}

TEST_F(InputEventTest, TheWindowHandlerReachesTheServerThroughItsSink) {
  // The window handler finds the server by path and cross-casts it.
  zWindowInputSink* sink = dynamic_cast<zWindowInputSink*>(ks->Lookup("/sys/servers/input"));
  ASSERT_NE(nullptr, sink);
  // Both mappings are declared before the window events arrive, so the first Frame already sees
  // them fire.
  Declare({{"keyb0:esc.pressed", "Esc"}, {"mouse0:btn1.down", "Menu"}});
  zWindowInputEvent key;
  key.type = zWindowInputEvent::KeyDown;
  key.deviceId = zWindowInputEvent::Keyboard0;
  // Virtual key 0x1B translates to the Esc key code, 12 in the table above.
  key.axis = zInputKeyFromVirtualKey(0x1B);
  // PutWindowEvent turns the window event into a linked zInputEvent and returns true.
  EXPECT_TRUE(sink->PutWindowEvent(key));
  zWindowInputEvent btn;
  btn.type = zWindowInputEvent::ButtonDown;
  btn.deviceId = zWindowInputEvent::Mouse0;
  btn.axis = 1;
  btn.absX = 320;
  btn.absY = 240;
  btn.relX = 0.5f;
  btn.relY = 0.5f;
  EXPECT_TRUE(sink->PutWindowEvent(btn));
  zpWindowEvent raw;
  raw.type = zpEvent_Wheel;
  sink->PutWindowRawEvent(raw);  // nothing for the base server
  // The raw wheel event linked nothing, so the list holds only the key event and then the button
  // event.
  zInputEvent* second = is->NextEvent(is->FirstEvent());
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(Z_INPUT_BUTTON_DOWN, second->GetType());
  EXPECT_EQ(320, second->GetAbsX());
  EXPECT_FLOAT_EQ(0.5f, second->GetRelY());
  EXPECT_EQ(nullptr, is->NextEvent(second));
  Frame(1.0);
  EXPECT_TRUE(is->GetButton("Esc"));
  EXPECT_TRUE(is->GetButton("Menu"));
  // Losing the focus releases the held key at the next pass.
  sink->OnWindowFocus(false);
  Frame(1.1);
  EXPECT_FALSE(is->GetButton("Esc"));
}

using InputEventDeathTest = InputTest;

// LinkEvent asserts that the event is not linked yet, and UnlinkEvent asserts that it is.
TEST_F(InputEventDeathTest, LinkingTwiceOrUnlinkingAnUnlinkedEventIsFatal) {
  zInputEvent* e = PutKey(Z_INPUT_KEY_DOWN, Z_KEY_ESC);
  EXPECT_DEATH(is->LinkEvent(e), ZTEST_ASSERT_BANNER "\nexpression: !e->IsLinked\\(\\)");
  zInputEvent* loose = is->NewEvent();
  EXPECT_DEATH(is->UnlinkEvent(loose), ZTEST_ASSERT_BANNER "\nexpression: e->IsLinked\\(\\)");
  // The loose event was never linked, so releasing it only deletes it.
  is->ReleaseEvent(loose);
}

TEST_F(InputEventDeathTest, ASecondInputServerIsFatal) {
  // The first server is registered as the singleton. Creating another asserts that no singleton
  // exists yet, and so fails.
  EXPECT_DEATH(ks->New("zinputserver", "/sys/servers/input2"),
               ZTEST_ASSERT_BANNER "\nexpression: 0 == Singleton");
}

}  // namespace
