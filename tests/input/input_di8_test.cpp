// The DirectInput server on the recording input backend: set-up of each
// kind of device, the per-frame reading and its offset table, the frame
// time handed to the devices, failures of single devices and of the whole
// set-up, and data that names controls a device does not have.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "input/zjoystickdevice.h"
#include "input_di8_fixture.h"
#include "kernel/zenv.h"
#include "kernel/zloghandler.h"

namespace {

using Btn = std::pair<int, int>;
const int kDi8Down = Z_INPUT_BUTTON_DOWN;
const int kDi8Up = Z_INPUT_BUTTON_UP;
const int Joy0 = Z_INPUT_DEV_JOY;
const int Rel0 = Z_INPUT_DEV_RELMOUSE;

}  // namespace

TEST_F(DI8Test, OpenSetsUpEveryKindOfDevice) {
  NewServer();
  fake->Declare(zpDevType_Keyboard, "Keys", 0, 256, 0);
  fake->Declare(zpDevType_Device, "Tablet", 2, 2, 0);
  fake->Declare(zpDevType_Mouse, "Mouse A", 3, 5, 0);
  fake->Declare(zpDevType_Gamepad | 0x100, "Pad", 4, 12, 1, 3);  // the kind is the low byte
  is->Open();
  EXPECT_TRUE(is->IsOpen());

  // Skipped kinds are never created; each device is tied to the window, formatted and acquired.
  EXPECT_FALSE(fake->Called("CreateDevice Tablet"));
  for (const char* name : {"Keys", "Mouse A", "Pad"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fake->Called(std::string("CreateDevice ") + name));
    EXPECT_TRUE(fake->Called(std::string("GetCapabilities ") + name));
    EXPECT_TRUE(fake->Called(std::string("SetCooperativeLevel ") + name + " 7 0x16"));
    EXPECT_TRUE(fake->Called(std::string("Acquire ") + name));
  }
  EXPECT_TRUE(fake->Called("SetDataFormat Keys 1"));
  EXPECT_EQ(0, fake->CountCalls("SetProperty Keys 1 0 0 128"));
  EXPECT_TRUE(fake->Called("SetDataFormat Mouse A 2"));
  EXPECT_TRUE(fake->Called("SetProperty Mouse A 1 0 0 128"));
  EXPECT_TRUE(fake->Called("SetProperty Mouse A 2 0 0 1"));
  EXPECT_TRUE(fake->Called("SetDataFormat Pad 3"));
  EXPECT_TRUE(fake->Called("SetProperty Pad 1 0 0 128"));
  EXPECT_TRUE(fake->Called("SetProperty Pad 2 0 0 0"));
  EXPECT_TRUE(fake->Called("SetProperty Pad 3 0 0 250"));
  EXPECT_TRUE(fake->Called("SetProperty Pad 4 0 0 9999"));
  EXPECT_TRUE(fake->Called("GetProperty Pad 5 1 0"));

  // The records in enumeration order, with their kinds, names, counts and ranges.
  zDI8Device* rec = is->FirstDevice();
  ASSERT_NE(nullptr, rec);
  EXPECT_EQ(zDI8Device::Keyboard, rec->GetType());
  EXPECT_STREQ("Keys product", rec->GetProductName());
  rec = static_cast<zDI8Device*>(rec->GetSucc());
  ASSERT_NE(nullptr, rec);
  EXPECT_EQ(zDI8Device::Mouse, rec->GetType());
  EXPECT_EQ(-50, rec->GetMinRange());
  EXPECT_EQ(50, rec->GetMaxRange());
  rec = static_cast<zDI8Device*>(rec->GetSucc());
  ASSERT_NE(nullptr, rec);
  EXPECT_EQ(zDI8Device::Joystick, rec->GetType());
  EXPECT_STREQ("Pad", rec->GetInstanceName());
  EXPECT_EQ(0, rec->GetMinRange());
  EXPECT_EQ(65535, rec->GetMaxRange());
  EXPECT_EQ(12, rec->GetNumButtons());
  EXPECT_EQ(nullptr, rec->GetSucc());

  // relmouse0 and joy0 publish channels; the keyboard publishes nothing.
  EXPECT_NE(nullptr, ks->Lookup("/sys/share/input/devs/relmouse0/channels/+x"));
  EXPECT_NE(nullptr, ks->Lookup("/sys/share/input/devs/joy0/channels/-abtn"));
  EXPECT_EQ(nullptr, ks->Lookup("/sys/share/input/devs/keyb1"));
  int devices = 0;
  for (zInputDevice* d = is->FirstInputDevice(); d; d = static_cast<zInputDevice*>(d->GetSucc())) devices++;
  EXPECT_EQ(3, devices);
}

struct OffsetCase {
  const char* what;
  int device;  // 0 the mouse, 1 the joystick
  uint32_t offset;
  uint32_t data;
  std::vector<Btn> buttons;  // the button events of the frame
  int axis;                  // a half-axis expected to carry `value` (-1: none)
  float value;
};

// The offset table: each item alone in a frame. The joystick has 4 axes, 20 buttons
// (B = 20) and 2 hats; the mouse 3 axes and 5 buttons.
TEST_F(DI8Test, ItemsBecomeEventsByTheOffsetTable) {
  NewServer();
  const int mouse = fake->Declare(zpDevType_Mouse, "Mouse", 3, 5, 0);
  const int joy = fake->Declare(zpDevType_Joystick, "Stick", 4, 20, 2, 0);
  is->Open();
  const OffsetCase cases[] = {
      {"mouse button 1 down", 0, 13, 0x80, {{kDi8Down, 1}}, -1, 0},
      {"mouse button 1 up", 0, 13, 0x00, {{kDi8Up, 1}}, -1, 0},
      {"mouse button 7", 0, 19, 0x80, {}, -1, 0},  // beyond the mouse's five buttons
      {"mouse x right", 0, 0, 50, {{kDi8Down, 5 + 1}}, 1, 1.0f},
      {"mouse wheel away", 0, 8, 120, {{kDi8Down, 10}, {kDi8Up, 10}}, -1, 0},
      {"joystick x", 1, 0, 65535, {{kDi8Down, 21}}, 1, 1.0f / 9.0f},
      {"joystick z rotation is axis 3", 1, 20, 0, {{kDi8Down, 26}}, 6, 1.0f / 9.0f},
      {"joystick x rotation is ignored", 1, 12, 0, {}, -1, 0},
      {"joystick hat 1 east", 1, 36, 9000, {{kDi8Down, 20 + 13}}, 13, 1.0f},
      {"joystick hat 1 centred", 1, 36, 0xFFFFFFFF, {{kDi8Up, 20 + 13}}, 13, 0.0f},
      {"joystick button 0", 1, 48, 0x80, {{kDi8Down, 0}}, -1, 0},
      {"joystick button 15", 1, 63, 0x80, {{kDi8Down, 15}}, -1, 0},
      {"joystick offset 64 is no button", 1, 64, 0x80, {}, -1, 0},
  };
  double t = 1.0;
  Frame(t);
  for (const OffsetCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int dev = c.device == 0 ? Rel0 : Joy0;
    // A quiet frame first, so that filters and half-axis buttons are at rest.
    for (int i = 0; i < 4; i++) Frame(t += 0.02);
    ASSERT_TRUE(fake->PushItem(c.device == 0 ? mouse : joy, c.offset, c.data));
    const std::vector<DI8Ev> evs = Frame(t += 0.02);
    EXPECT_EQ(c.buttons, ButtonsOf(evs, dev));
    if (c.axis >= 0) {
      float first = -1.0f;
      for (const DI8Ev& e : evs) {
        if (e.dev == dev && e.type == Z_INPUT_AXIS_MOVE && e.axis == c.axis) {
          first = e.value;
          break;
        }
      }
      EXPECT_NEAR(c.value, first, 1e-6);
    }
    if (c.buttons.empty()) {
      for (const DI8Ev& e : evs) EXPECT_FLOAT_EQ(0.0f, e.value) << "half-axis " << e.axis;
    }
    // Let go of what the item pressed.
    if (c.device == 1 && c.offset < 32 && c.offset != 12) fake->PushItem(joy, c.offset, 32768);
    if (c.device == 1 && c.offset >= 48 && c.offset < 64) fake->PushItem(joy, c.offset, 0);
  }
}

TEST_F(DI8Test, MappingsSeeTheDevicesThroughTheRealTrigger) {
  NewServer();
  const int mouse = fake->Declare(zpDevType_Mouse, "Mouse", 3, 5, 0);
  is->Open();
  is->BeginMap();
  ASSERT_TRUE(is->Map("relmouse0:btn1.down", "Fire"));
  ASSERT_TRUE(is->Map("relmouse0:+x", "TurnRight"));
  is->EndMap();
  fake->PushItem(mouse, 13, 0x80);
  fake->PushItem(mouse, 0, 30);  // 3.0 through the filter of five: 0.6
  is->Trigger(1.0);
  EXPECT_TRUE(is->GetButton("Fire"));
  EXPECT_NEAR(0.6f, is->GetSlider("TurnRight"), 1e-6);
  is->FlushEvents();
}

TEST_F(DI8Test, FrameTimeIsTheIntervalClampedForTheDevices) {
  NewServer();
  fake->Declare(zpDevType_Mouse, "Mouse", 3, 5, 0);
  is->Open();
  const struct {
    double t;
    float dt;
  } frames[] = {
      {10.00, 0.0001f},  // the first frame after 0 s: 10 s is too long
      {10.02, 0.02f},
      {10.02, 0.0001f},  // no time passed
      {15.02, 0.0001f},  // five seconds
      {17.02, 2.0f},     // exactly two seconds still counts
      {17.00, 0.0001f},  // backwards
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(f.t);
    Frame(f.t);
    EXPECT_FLOAT_EQ(f.dt, (float)is->GetDeviceFrameTime());
    EXPECT_FLOAT_EQ(f.dt, (float)is->FirstInputDevice()->GetFrameTime());
    EXPECT_DOUBLE_EQ(f.t, is->GetTime());  // the base trigger gets the time itself
  }
}

TEST_F(DI8Test, ASecondMouseIsRelmouse1AndNoJoystickMeansNoJoyDirectory) {
  NewServer();
  const int a = fake->Declare(zpDevType_Mouse, "Mouse A", 3, 5, 0);
  const int b = fake->Declare(zpDevType_Mouse, "Mouse B", 3, 5, 0);
  is->Open();
  EXPECT_NE(nullptr, ks->Lookup("/sys/share/input/devs/relmouse0/channels/btn4"));
  EXPECT_NE(nullptr, ks->Lookup("/sys/share/input/devs/relmouse1/channels/btn4"));
  EXPECT_EQ(nullptr, ks->Lookup("/sys/share/input/devs/joy0"));
  fake->PushItem(b, 12, 0x80);
  std::vector<DI8Ev> evs = Frame(1.0);
  EXPECT_EQ((std::vector<Btn>{{kDi8Down, 0}}), ButtonsOf(evs, 0x200000 + 1));
  EXPECT_TRUE(ButtonsOf(evs, Rel0).empty());
  fake->PushItem(a, 12, 0x80);
  evs = Frame(1.02);
  EXPECT_EQ((std::vector<Btn>{{kDi8Down, 0}}), ButtonsOf(evs, Rel0));
}

// Items naming an axis, hat or button beyond what the device declared are dropped, not fatal.
TEST_F(DI8Test, ItemsBeyondTheDeviceCountsAreIgnored) {
  NewServer();
  const int joy = fake->Declare(zpDevType_Joystick, "Small", 2, 4, 0);
  const int mouse = fake->Declare(zpDevType_Mouse, "Two axes", 2, 2, 0);
  is->Open();
  const uint32_t joyItems[] = {8, 20, 32, 44, 48 + 4, 48 + 15};
  for (uint32_t ofs : joyItems) fake->PushItem(joy, ofs, 0x80);
  const uint32_t mouseItems[] = {8, 12 + 2, 12 + 7};
  for (uint32_t ofs : mouseItems) fake->PushItem(mouse, ofs, 0x80);
  fake->PushItem(joy, 48 + 3, 0x80);  // the last real button still counts
  std::vector<DI8Ev> evs = Frame(1.0);
  EXPECT_EQ((std::vector<Btn>{{kDi8Down, 3}}), ButtonsOf(evs, Joy0));
  EXPECT_TRUE(ButtonsOf(evs, Rel0).empty());
  for (const DI8Ev& e : evs) EXPECT_FLOAT_EQ(0.0f, e.value);
}

TEST_F(DI8Test, ASingleDeviceThatFailsIsLoggedAndLeftOut) {
  NewServer();
  const int broken = fake->Declare(zpDevType_Joystick, "Broken", 2, 2, 0);
  const int noCaps = fake->Declare(zpDevType_Joystick, "No caps", 2, 2, 0);
  const int good = fake->Declare(zpDevType_Joystick, "Good", 2, 2, 0);
  const int lonely = fake->Declare(zpDevType_Mouse, "Lonely", 3, 2, 0);
  fake->Entry(broken).failCreate = zpDIERR_DEVICENOTREG;
  fake->Entry(noCaps).failCaps = zpDIERR_GENERIC;
  fake->Entry(lonely).failCoop = zpE_HANDLE;
  is->Open();
  EXPECT_NE(std::string::npos, log.text.find("zDI8Server: CreateDevice() failed on 'Broken' with 'DIERR_DEVICENOTREG'"));
  EXPECT_NE(std::string::npos, log.text.find("zDI8Server: GetCapabilities() failed!\n"));
  EXPECT_TRUE(fake->Called("Release No caps"));
  EXPECT_NE(std::string::npos, log.text.find("SetCooperativeLevel() failed on 'Lonely' with 'E_HANDLE'\n"));
  // The good joystick is joy0; the mouse without a cooperative level stays in use.
  EXPECT_EQ(nullptr, fake->Device(broken));
  EXPECT_EQ(nullptr, fake->Device(noCaps));
  EXPECT_EQ(nullptr, ks->Lookup("/sys/share/input/devs/joy1"));
  fake->PushItem(good, 48, 0x80);
  fake->PushItem(lonely, 12, 0x80);
  const std::vector<DI8Ev> evs = Frame(1.0);
  EXPECT_EQ((std::vector<Btn>{{kDi8Down, 0}}), ButtonsOf(evs, Joy0));
  EXPECT_EQ((std::vector<Btn>{{kDi8Down, 0}}), ButtonsOf(evs, Rel0));
}

TEST_F(DI8Test, AStickWithoutRangeGivesButtonsButNoAxes) {
  NewServer();
  const int joy = fake->Declare(zpDevType_Joystick, "Rangeless", 2, 2, 0);
  fake->Entry(joy).failRange = zpDIERR_UNSUPPORTED;
  is->Open();
  EXPECT_EQ(0, is->FirstDevice()->GetMinRange());
  EXPECT_EQ(0, is->FirstDevice()->GetMaxRange());
  fake->PushItem(joy, 0, 65535);
  fake->PushItem(joy, 49, 0x80);
  const std::vector<DI8Ev> evs = Frame(1.0);
  EXPECT_EQ((std::vector<Btn>{{kDi8Down, 1}}), ButtonsOf(evs, Joy0));
  for (const DI8Ev& e : evs) EXPECT_FLOAT_EQ(0.0f, e.value);
}

// Without the focus a foreground device cannot be acquired: nothing that frame, data again once it is back.
TEST_F(DI8Test, ADeviceNotAcquiredGivesNothingAndIsTriedAgain) {
  NewServer();
  const int mouse = fake->Declare(zpDevType_Mouse, "Mouse", 3, 5, 0);
  is->Open();
  fake->PushItem(mouse, 12, 0x80);
  zpWindowEvent focus;
  focus.type = zpEvent_FocusLost;
  is->PutWindowRawEvent(focus);  // the buffered press is lost with the device
  EXPECT_FALSE(fake->Device(mouse)->IsAcquired());
  fake->PushItem(mouse, 13, 0x80);
  EXPECT_EQ(0, fake->Device(mouse)->GetNumBuffered());
  fake->ClearCalls();
  std::vector<DI8Ev> evs = Frame(1.0);
  EXPECT_TRUE(ButtonsOf(evs, Rel0).empty());
  EXPECT_TRUE(fake->Called("Acquire Mouse"));
  EXPECT_FALSE(fake->Called("GetDeviceData Mouse 20 128"));

  focus.type = zpEvent_FocusGained;
  is->PutWindowRawEvent(focus);
  evs = Frame(1.02);  // acquired again in this frame
  fake->PushItem(mouse, 14, 0x80);
  evs = Frame(1.04);
  EXPECT_EQ((std::vector<Btn>{{kDi8Down, 2}}), ButtonsOf(evs, Rel0));

  // A read that fails gives nothing either, and the next one works.
  fake->Entry(mouse).failGetData = zpDIERR_INPUTLOST;
  fake->PushItem(mouse, 14, 0x00);
  EXPECT_TRUE(ButtonsOf(Frame(1.06), Rel0).empty());
  fake->Entry(mouse).failGetData = 0;
  EXPECT_EQ((std::vector<Btn>{{kDi8Up, 2}}), ButtonsOf(Frame(1.08), Rel0));
}

TEST_F(DI8Test, ANewWindowIsFollowedAtTheNextTrigger) {
  NewServer();
  const int mouse = fake->Declare(zpDevType_Mouse, "Mouse", 3, 5, 0);
  is->Open();
  Frame(1.0);
  EXPECT_EQ(0, fake->CountCalls("Unacquire Mouse"));
  SetHwnd(9);
  fake->ClearCalls();
  Frame(1.02);
  ASSERT_GE(fake->calls.size(), 3u);
  EXPECT_EQ("Unacquire Mouse", fake->calls[0]);
  EXPECT_EQ("SetCooperativeLevel Mouse 9 0x16", fake->calls[1]);
  EXPECT_EQ("Acquire Mouse", fake->calls[2]);
  fake->PushItem(mouse, 12, 0x80);
  EXPECT_EQ((std::vector<Btn>{{kDi8Down, 0}}), ButtonsOf(Frame(1.04), Rel0));
  fake->ClearCalls();
  Frame(1.06);
  EXPECT_EQ(0, fake->CountCalls("Unacquire Mouse"));
}

TEST_F(DI8Test, ErrorNames) {
  EXPECT_STREQ("DI_OK", zDI8Server::Error(0));
  EXPECT_STREQ("DI_BUFFEROVERFLOW", zDI8Server::Error(1));
  EXPECT_STREQ("DIERR_INPUTLOST", zDI8Server::Error(zpDIERR_INPUTLOST));
  EXPECT_STREQ("DIERR_ALREADYINITIALIZED", zDI8Server::Error(zpDIERR_ALREADYINITIALIZED));
  EXPECT_STREQ("E_HANDLE", zDI8Server::Error(zpE_HANDLE));
  EXPECT_STREQ("UNKNOWN", zDI8Server::Error(12345));
  EXPECT_STREQ("UNKNOWN", zDI8Server::Error(-1));
}

TEST_F(DI8Test, AServerNeverOpenedTriggersAndGoesQuietly) {
  NewServer(false);
  EXPECT_FALSE(is->IsOpen());
  EXPECT_EQ(nullptr, is->GetInputBackend());
  zpWindowEvent e;
  e.type = zpEvent_JoyAxis;
  is->PutWindowRawEvent(e);
  EXPECT_TRUE(Frame(1.0).empty());
  is->Release();
  is = nullptr;
  EXPECT_EQ(nullptr, zInputServer::Instance());
}

// Prints what the engine logs on standard error, where death tests read it.
class StderrLog : public zLogHandler {
 public:
  void Print(const char* msg, va_list args) override { std::vfprintf(stderr, msg, args); }
  void Error(const char* msg, va_list args) override { std::vfprintf(stderr, msg, args); }
};

struct FatalCase {
  const char* what;
  int startResult;
  int enumResult;
  int hwnd;
  const char* expected;  // what standard error shows
};

TEST_F(DI8Test, SetUpFailuresAreFatal) {
  const FatalCase cases[] = {
      {"no service", zpDIERR_GENERIC, 0, 7,
       "zDI8Server: DirectInput8Create\\(\\) failed with 'DIERR_GENERIC'!\n.*"
       "zDI8Server: Could not initialize DirectInput8!"},
      {"no enumeration", 0, zpDIERR_NOTINITIALIZED, 7,
       "zDI8Server: EnumDevices\\(\\) failed with 'DIERR_NOTINITIALIZED'\nzDI8Server: Failed to initialize DInput "
       "devices!\n.*zDI8Server: Could not initialize DirectInput8!"},
      {"no window", 0, 0, 0,
       "/sys/env/hwnd is NULL -- perhaps zWin32WindowHandler::OpenWindow\\(\\) has not been called."},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(
        {
          StderrLog err;
          ks->SetLogHandler(&err);
          SetHwnd(c.hwnd);
          NewServer();
          fake->startResult = c.startResult;
          fake->enumResult = c.enumResult;
          fake->Declare(zpDevType_Mouse, "Mouse", 3, 5, 0);
          is->Open();
        },
        c.expected);
  }
}
