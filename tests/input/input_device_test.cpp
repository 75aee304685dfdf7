// The input devices and the axis filter: the joystick's filtered axes and
// hats, the relative mouse's movement, wheel and reset, the keyboard that
// adds nothing, and the channels they publish.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/assertbanner.h"
#include "input/zaxisfilter.h"
#include "input/zjoystickdevice.h"
#include "input/zkeyboarddevice.h"
#include "input/zrelmousedevice.h"
#include "input_fixture.h"
#include "kernel/zenv.h"

namespace {

// The assertion banner and the line before the failing expression.
const std::string kBanner = std::string(ztest::kAssertBanner) + "\nexpression: ";

// One linked event, as the tests compare it.
struct Ev {
  int type;
  int dev;
  int axis;
  float value;
};

std::vector<Ev> Take(zInputServer* is) {
  std::vector<Ev> out;
  for (zInputEvent* e = is->FirstEvent(); e; e = is->NextEvent(e)) {
    out.push_back({e->GetType(), e->GetDeviceId(), e->GetAxis(), e->GetAxisValue()});
  }
  is->FlushEvents();
  return out;
}

// The value of the last axis event on half-axis `axis`, or -1 when there is none.
float LastAxis(const std::vector<Ev>& evs, int axis) {
  float v = -1.0f;
  for (const Ev& e : evs) {
    if (e.type == Z_INPUT_AXIS_MOVE && e.axis == axis) v = e.value;
  }
  return v;
}

// The button events (type, button) in order.
std::vector<std::pair<int, int>> Buttons(const std::vector<Ev>& evs) {
  std::vector<std::pair<int, int>> out;
  for (const Ev& e : evs) {
    if (e.type == Z_INPUT_BUTTON_DOWN || e.type == Z_INPUT_BUTTON_UP) out.push_back({e.type, e.axis});
  }
  return out;
}

std::string ChannelText(zKernelServer* ks, const std::string& path) {
  zEnv* env = dynamic_cast<zEnv*>(ks->Lookup(path.c_str()));
  return env ? std::string(env->GetS()) : std::string("<none>");
}

using Btn = std::pair<int, int>;
const int Down = Z_INPUT_BUTTON_DOWN;
const int Up = Z_INPUT_BUTTON_UP;

}  // namespace

TEST(AxisFilterTest, AveragesTheNewestSamples) {
  zAxisFilter f;
  EXPECT_EQ(4, f.GetHistorySize());
  EXPECT_FLOAT_EQ(0.0f, f.GetAverage());
  f.SetHistorySize(3);
  f.Push(3.0f);
  f.Push(6.0f);
  EXPECT_FLOAT_EQ(3.0f, f.GetAverage());
  EXPECT_FLOAT_EQ(6.0f, f.GetSample(0));
  EXPECT_FLOAT_EQ(3.0f, f.GetSample(1));
  EXPECT_FLOAT_EQ(0.0f, f.GetSample(2));
  f.Push(9.0f);
  f.Push(12.0f);  // 3 falls out
  EXPECT_FLOAT_EQ(9.0f, f.GetAverage());
  f.SetHistorySize(20);  // capped, samples cleared
  EXPECT_EQ(8, f.GetHistorySize());
  EXPECT_FLOAT_EQ(0.0f, f.GetAverage());
  for (int i = 0; i < 8; i++) f.Push(1.0f);
  EXPECT_FLOAT_EQ(1.0f, f.GetAverage());
}

TEST(AxisFilterDeathTest, SizeAndIndexAreAsserted) {
  zAxisFilter f;
  EXPECT_DEATH(f.SetHistorySize(1), kBanner + "historySize > 1");
  EXPECT_DEATH(f.GetSample(4), kBanner + "\\(index >= 0\\) && \\(index < this->size\\)");
}

class InputDeviceTest : public InputTest {};

// A stick pushed fully right from rest and let go again, frame by frame.
TEST_F(InputDeviceTest, JoystickAxisRunsThroughTheFilter) {
  zJoystickDevice joy(ks, is, nullptr, 0, 4, 2, 0);
  joy.SetRange(0, 65535);
  const int id = Z_INPUT_DEV_JOY;

  // At the centre: inside the dead band, both halves 0, no buttons.
  joy.BeginFrame(0.02);
  joy.OnAxis(0, 32767);
  std::vector<Ev> evs = Take(is);
  ASSERT_EQ(2u, evs.size());
  EXPECT_EQ(id, evs[0].dev);
  EXPECT_FLOAT_EQ(0.0f, evs[0].value);
  EXPECT_FLOAT_EQ(0.0f, evs[1].value);

  // Full right: 1/9 at once (average 1/3 squared), 4/9 at the end of the frame.
  joy.OnAxis(0, 65535);
  evs = Take(is);
  ASSERT_EQ(3u, evs.size());
  EXPECT_EQ(0, evs[0].axis);
  EXPECT_FLOAT_EQ(0.0f, evs[0].value);
  EXPECT_EQ(1, evs[1].axis);
  EXPECT_NEAR(1.0f / 9.0f, evs[1].value, 1e-6);
  EXPECT_EQ((std::vector<Btn>{{Down, 2 + 1}}), Buttons(evs));  // +xbtn: button B + 1
  joy.EndFrame();
  evs = Take(is);
  ASSERT_EQ(8u, evs.size());  // the four filtered axes, two halves each
  EXPECT_NEAR(4.0f / 9.0f, LastAxis(evs, 1), 1e-6);
  for (int n = 2; n < 8; n++) EXPECT_FLOAT_EQ(0.0f, LastAxis(evs, n)) << n;
  EXPECT_TRUE(Buttons(evs).empty());

  // Held: the next frame settles on 1.0 without a new raw value.
  joy.BeginFrame(0.02);
  joy.EndFrame();
  evs = Take(is);
  EXPECT_NEAR(1.0f, LastAxis(evs, 1), 1e-6);
  EXPECT_TRUE(Buttons(evs).empty());

  // Let go: 4/9, then 1/9, then 0 with the button going up.
  joy.BeginFrame(0.02);
  joy.OnAxis(0, 32768);
  EXPECT_NEAR(4.0f / 9.0f, LastAxis(Take(is), 1), 1e-6);
  joy.EndFrame();
  EXPECT_NEAR(1.0f / 9.0f, LastAxis(Take(is), 1), 1e-6);
  joy.BeginFrame(0.02);
  joy.EndFrame();
  evs = Take(is);
  EXPECT_FLOAT_EQ(0.0f, LastAxis(evs, 1));
  EXPECT_EQ((std::vector<Btn>{{Up, 3}}), Buttons(evs));

  // Full left drives the negative half; axis 4 and beyond are not filtered.
  joy.OnAxis(0, 0);
  evs = Take(is);
  EXPECT_NEAR(1.0f / 9.0f, LastAxis(evs, 0), 1e-6);
  EXPECT_EQ((std::vector<Btn>{{Down, 2}}), Buttons(evs));
}

TEST_F(InputDeviceTest, UnfilteredAxesAndAStickWithoutRange) {
  zJoystickDevice joy(ks, is, nullptr, 1, 6, 0, 0);
  joy.SetRange(-100, 100);
  joy.OnAxis(5, -50);  // v = -0.5 at once: -t gets 0.25
  std::vector<Ev> evs = Take(is);
  EXPECT_EQ(Z_INPUT_DEV_JOY | 1, evs[0].dev);
  EXPECT_FLOAT_EQ(0.25f, LastAxis(evs, 10));
  EXPECT_FLOAT_EQ(0.0f, LastAxis(evs, 11));
  EXPECT_EQ((std::vector<Btn>{{Down, 10}}), Buttons(evs));

  // A device that could not tell its range gives no axis data (no division by an empty range).
  zJoystickDevice none(ks, is, nullptr, 2, 2, 0, 0);
  none.SetRange(0, 0);
  none.OnAxis(0, 1234);
  EXPECT_TRUE(Take(is).empty());
}

struct PovCase {
  int raw;
  int hori;
  int vert;
};

// Every sector boundary of the hat table, both sides of it, and the centred values.
TEST_F(InputDeviceTest, HatTableAtEverySectorBoundary) {
  const PovCase cases[] = {
      {0, 0, -1},      {2250, 0, -1},   {2251, 1, -1},   {4500, 1, -1},   {6750, 1, -1},  {6751, 1, 0},
      {9000, 1, 0},    {11250, 1, 0},   {11251, 1, 1},   {15750, 1, 1},   {15751, 0, 1},  {18000, 0, 1},
      {20250, 0, 1},   {20251, -1, 1},  {24750, -1, 1},  {24751, -1, 0},  {27000, -1, 0}, {29250, -1, 0},
      {29251, -1, -1}, {33750, -1, -1}, {33751, 0, -1},  {35999, 0, -1},  {-1, 0, 0},     {0xFFFF, 0, 0},
      {0x1FFFF, 0, 0},
  };
  for (const PovCase& c : cases) {
    int h = 7;
    int v = 7;
    zJoystickDevice::PovDirection(c.raw, h, v);
    EXPECT_EQ(c.hori, h) << c.raw;
    EXPECT_EQ(c.vert, v) << c.raw;
  }
}

TEST_F(InputDeviceTest, HatDrivesItsFourHalvesAndTheirButtons) {
  // 2 axes, 3 buttons, 2 hats: hat 1 owns half-axes 8..11 and buttons 11..14.
  zJoystickDevice joy(ks, is, nullptr, 0, 2, 3, 2);
  joy.OnPov(1, 4500);  // north-east
  std::vector<Ev> evs = Take(is);
  ASSERT_GE(evs.size(), 4u);
  for (int i = 0; i < 4; i++) EXPECT_EQ(Z_INPUT_AXIS_MOVE, evs[(size_t)i].type);  // the axes first
  EXPECT_FLOAT_EQ(0.0f, LastAxis(evs, 8));   // west
  EXPECT_FLOAT_EQ(1.0f, LastAxis(evs, 9));   // east
  EXPECT_FLOAT_EQ(1.0f, LastAxis(evs, 10));  // north
  EXPECT_FLOAT_EQ(0.0f, LastAxis(evs, 11));  // south
  EXPECT_EQ((std::vector<Btn>{{Down, 12}, {Down, 13}}), Buttons(evs));
  joy.OnPov(1, 0);  // north only: east goes up
  EXPECT_EQ((std::vector<Btn>{{Up, 12}}), Buttons(Take(is)));
  joy.OnPov(1, -1);  // centred
  evs = Take(is);
  EXPECT_EQ((std::vector<Btn>{{Up, 13}}), Buttons(evs));
  for (int n = 8; n < 12; n++) EXPECT_FLOAT_EQ(0.0f, LastAxis(evs, n));
  joy.OnButton(2, true);
  joy.OnButton(2, false);
  EXPECT_EQ((std::vector<Btn>{{Down, 2}, {Up, 2}}), Buttons(Take(is)));
}

// A mouse moved right in one frame and still in the next reports 0 and lets its button go.
TEST_F(InputDeviceTest, MouseGoesQuietWhenItStopsMoving) {
  zRelMouseDevice m(ks, is, nullptr, 0, 3, 5, 0);
  const int id = Z_INPUT_DEV_RELMOUSE;
  m.BeginFrame(0.02);
  m.OnAxis(0, 50);  // 5.0 through a filter of five: 1.0
  std::vector<Ev> evs = Take(is);
  EXPECT_EQ(id, evs[0].dev);
  EXPECT_FLOAT_EQ(0.0f, LastAxis(evs, 0));
  EXPECT_FLOAT_EQ(1.0f, LastAxis(evs, 1));
  EXPECT_EQ((std::vector<Btn>{{Down, 5 + 1}}), Buttons(evs));
  m.EndFrame();  // y did not move: it reads 0; x moved and stays
  evs = Take(is);
  EXPECT_FLOAT_EQ(-1.0f, LastAxis(evs, 0));
  EXPECT_FLOAT_EQ(0.0f, LastAxis(evs, 2));
  EXPECT_FLOAT_EQ(0.0f, LastAxis(evs, 3));
  EXPECT_TRUE(Buttons(evs).empty());

  m.BeginFrame(0.02);
  m.EndFrame();  // no movement at all
  evs = Take(is);
  EXPECT_FLOAT_EQ(0.0f, LastAxis(evs, 0));
  EXPECT_FLOAT_EQ(0.0f, LastAxis(evs, 1));
  EXPECT_FLOAT_EQ(0.0f, LastAxis(evs, 2));
  EXPECT_FLOAT_EQ(0.0f, LastAxis(evs, 3));
  EXPECT_EQ((std::vector<Btn>{{Up, 6}}), Buttons(evs));
}

TEST_F(InputDeviceTest, WheelNotchesClickTheirHalfAxisButtons) {
  zRelMouseDevice m(ks, is, nullptr, 0, 3, 5, 0);
  m.BeginFrame(0.02);
  m.OnAxis(2, -120);  // towards the user: -zbtn, button 5 + 4
  std::vector<Ev> evs = Take(is);
  EXPECT_EQ((std::vector<Btn>{{Down, 9}, {Up, 9}}), Buttons(evs));
  EXPECT_EQ(2u, evs.size());  // no axis event
  m.OnAxis(2, 120);  // away: +zbtn
  EXPECT_EQ((std::vector<Btn>{{Down, 10}, {Up, 10}}), Buttons(Take(is)));
  m.OnAxis(2, 0);  // below 1 counts as towards
  EXPECT_EQ((std::vector<Btn>{{Down, 9}, {Up, 9}}), Buttons(Take(is)));

  // The channels say the same.
  zRoot* devs = ks->Lookup("/sys/share/input/devs");
  m.Export(devs);
  EXPECT_EQ("devid=2097152 type=6 btn=9", ChannelText(ks, "/sys/share/input/devs/relmouse0/channels/-zbtn"));
  EXPECT_EQ("devid=2097152 type=6 btn=10", ChannelText(ks, "/sys/share/input/devs/relmouse0/channels/+zbtn"));
}

TEST_F(InputDeviceTest, InvertFlipsYOnlyAndTheFactorScales) {
  zRelMouseDevice m(ks, is, nullptr, 0, 3, 2, 0);
  is->SetMouseInvert(true);
  is->SetMouseFactor(2.0f);
  m.BeginFrame(0.02);
  m.OnAxis(1, -50);  // upwards: -1.0 after the filter, inverted to +y
  std::vector<Ev> evs = Take(is);
  EXPECT_FLOAT_EQ(0.0f, LastAxis(evs, 2));
  EXPECT_FLOAT_EQ(2.0f, LastAxis(evs, 3));
  m.OnAxis(0, -50);  // left stays left
  evs = Take(is);
  EXPECT_FLOAT_EQ(2.0f, LastAxis(evs, 0));
  EXPECT_FLOAT_EQ(0.0f, LastAxis(evs, 1));

  is->SetMouseInvert(false);
  m.OnAxis(1, -50);  // the filter holds -5 twice: -2.0, times 2 on -y
  evs = Take(is);
  EXPECT_FLOAT_EQ(4.0f, LastAxis(evs, 2));
  EXPECT_FLOAT_EQ(0.0f, LastAxis(evs, 3));
}

TEST_F(InputDeviceTest, KeyboardPublishesNothingAndSendsNothing) {
  zKeyboardDevice kb(ks, is, nullptr, 0, 0, 256, 0);
  zRoot* devs = ks->Lookup("/sys/share/input/devs");
  ASSERT_NE(nullptr, devs);
  int before = 0;
  for (zRoot* c = devs->GetHead(); c; c = c->GetSucc()) before++;
  kb.Export(devs);
  int after = 0;
  for (zRoot* c = devs->GetHead(); c; c = c->GetSucc()) after++;
  EXPECT_EQ(before, after);
  kb.BeginFrame(0.02);
  kb.OnButton(30, true);
  kb.OnButton(30, false);
  kb.EndFrame();
  EXPECT_EQ(nullptr, is->FirstEvent());
}

TEST_F(InputDeviceTest, JoystickChannelsNameHalfAxesButtonsAndHats) {
  // 2 axes, 3 buttons, 4 hats: the fourth hat gets no channels.
  zJoystickDevice joy(ks, is, nullptr, 1, 2, 3, 4);
  joy.Export(ks->Lookup("/sys/share/input/devs"));
  const std::string ch = "/sys/share/input/devs/joy1/channels/";
  const struct {
    const char* name;
    const char* text;
  } expected[] = {
      {"-x", "devid=262145 type=5 axis=0"},   {"+x", "devid=262145 type=5 axis=1"},
      {"-y", "devid=262145 type=5 axis=2"},   {"+ybtn", "devid=262145 type=6 btn=6"},
      {"btn0", "devid=262145 type=6 btn=0"},  {"btn2", "devid=262145 type=6 btn=2"},
      {"-a", "devid=262145 type=5 axis=4"},   {"+a", "devid=262145 type=5 axis=5"},
      {"-b", "devid=262145 type=5 axis=6"},   {"+b", "devid=262145 type=5 axis=7"},
      {"-abtn", "devid=262145 type=6 btn=7"}, {"+bbtn", "devid=262145 type=6 btn=10"},
      {"-c", "devid=262145 type=5 axis=8"},   {"+fbtn", "devid=262145 type=6 btn=18"},
      {"-z", "<none>"},                       {"btn3", "<none>"},
      {"-g", "<none>"},
  };
  for (const auto& e : expected) EXPECT_EQ(e.text, ChannelText(ks, ch + e.name)) << e.name;
  EXPECT_EQ(nullptr, ks->Lookup("/sys/share/input/devs/joy1/inst_name"));

  // A mapping names them like any other channel.
  Declare({{"joy1:+ybtn.down", "Up"}, {"joy1:-b", "North"}});
  joy.OnAxis(1, 10);  // range 0..10 by default: full down
  joy.OnPov(0, 0);
  Frame(1.0);
  EXPECT_TRUE(is->GetButton("Up"));
  EXPECT_FLOAT_EQ(1.0f, is->GetSlider("North"));
}

TEST_F(InputDeviceTest, ValueStoreHoldsTheLastHalves) {
  zJoystickDevice joy(ks, is, nullptr, 0, 1, 0, 1);
  EXPECT_EQ(2 + 4, joy.GetNumValues());
  joy.SetRange(0, 10);
  joy.OnAxis(0, 10);
  EXPECT_NEAR(1.0f / 9.0f, joy.GetValue(1), 1e-6);
  zRelMouseDevice m(ks, is, nullptr, 0, 3, 2, 0);
  EXPECT_EQ(6, m.GetNumValues());
  zKeyboardDevice kb(ks, is, nullptr, 0, 0, 10, 0);
  EXPECT_EQ(0, kb.GetNumValues());
  Take(is);
}

TEST_F(InputDeviceTest, DeviceNumbersAreAssertedOnTheDevices) {
  zJoystickDevice joy(ks, is, nullptr, 0, 2, 2, 1);
  zRelMouseDevice m(ks, is, nullptr, 0, 3, 2, 0);
  const std::string& banner = kBanner;
  EXPECT_DEATH(joy.OnAxis(2, 0), banner + "\\(axisNum >= 0\\) && \\(axisNum < this->numAxes\\)");
  EXPECT_DEATH(joy.OnButton(2, true), banner + "\\(btnNum >= 0\\) && \\(btnNum < this->numButtons\\)");
  EXPECT_DEATH(joy.OnPov(1, 0), banner + "\\(povNum >= 0\\) && \\(povNum < this->numPovs\\)");
  EXPECT_DEATH(m.OnButton(-1, true), banner + "\\(btnNum >= 0\\) && \\(btnNum < this->numButtons\\)");
  EXPECT_DEATH(zKeyboardDevice(ks, is, nullptr, 0, 1, 10, 0), banner + "0 == this->numAxes");
  EXPECT_DEATH(joy.InitValues(4), banner + "0 == this->valueStore");
}
