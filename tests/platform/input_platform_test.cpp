// The input devices' platform layer through the recording backend: the
// rules of acquiring, the cooperative level, formats and properties, the
// item buffer with its overflow, focus, and how pumped events become items
// (joystick axes through range, dead zone and saturation; hats; mouse
// motion, wheel and buttons; keys).
#include <gtest/gtest.h>

#include <vector>

#include "platform/zpinput_fake.h"

namespace {

// A fake backend with a device of each kind, formatted, buffered and acquired.
class InputPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys = Make(zpDevType_Keyboard, "Keys", 0, 256, 0, -1, zpFormat_Keyboard);
    mouse = Make(zpDevType_Mouse, "Mouse", 3, 5, 0, -1, zpFormat_Mouse2);
    joy = Make(zpDevType_Joystick, "Stick", 4, 8, 2, 11, zpFormat_Joystick);
  }
  void TearDown() override {
    delete keys;
    delete mouse;
    delete joy;
  }
  // The steps run in this order because the format, the cooperative level and the buffer size are
  // all refused once the device is acquired. joyId is the device number that joystick events
  // carry; it is 11 for the stick.
  zpInputDevice* Make(int type, const char* name, int axes, int buttons, int povs, int joyId, zpInputFormat fmt) {
    const int i = fake.Declare(type, name, axes, buttons, povs, joyId);
    std::vector<zpInputInstance> found;
    EXPECT_EQ(zpDI_OK, fake.EnumDevices(found));
    zpInputDevice* d = nullptr;
    EXPECT_EQ(zpDI_OK, fake.CreateDevice(found.at((size_t)i), &d));
    EXPECT_EQ(zpDI_OK, d->SetCooperativeLevel(3, zpCoop_NonExclusive | zpCoop_Foreground));
    EXPECT_EQ(zpDI_OK, d->SetDataFormat(fmt));
    EXPECT_EQ(zpDI_OK, d->SetProperty(zpProp_BufferSize, zpHow_Device, 0, 16));
    EXPECT_EQ(zpDI_OK, d->Acquire());
    return d;
  }
  // Every item the device buffered, as (offset, data).
  static std::vector<std::pair<uint32_t, uint32_t>> Drain(zpInputDevice* d) {
    // n goes in as the array's capacity and comes back as the number of items read. A flags value
    // of 0 removes the items from the buffer. The status only has to be non-negative, so an
    // overflow report still counts as a successful drain.
    zpInputItem items[64];
    int n = 64;
    EXPECT_GE(d->GetDeviceData((int)sizeof(zpInputItem), items, &n, 0), 0);
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (int i = 0; i < n; i++) out.push_back({items[i].offset, items[i].data});
    return out;
  }
  // Only the common fields are set here. Callers fill in dx, dy, button, key or repeat themselves.
  static zpWindowEvent Ev(zpWindowEventType type, int device = 0, int index = 0, int value = 0) {
    zpWindowEvent e;
    e.type = type;
    e.device = device;
    e.index = index;
    e.value = value;
    return e;
  }

  zpFakeInput fake;
  zpInputDevice* keys = nullptr;
  zpInputDevice* mouse = nullptr;
  zpInputDevice* joy = nullptr;
};

using Items = std::vector<std::pair<uint32_t, uint32_t>>;

}  // namespace

TEST_F(InputPlatformTest, AcquireReadAndTheirFailures) {
  zpInputDevice* d = nullptr;
  std::vector<zpInputInstance> found;
  fake.EnumDevices(found);
  // found[1] is the mouse, the second device SetUp declared. This new device has no format, buffer
  // or acquisition yet.
  ASSERT_EQ(zpDI_OK, fake.CreateDevice(found[1], &d));
  zpInputItem item;
  int n = 1;
  EXPECT_EQ(zpDIERR_INVALIDPARAM, d->Acquire());  // no data format yet
  EXPECT_EQ(zpDIERR_INVALIDPARAM, d->SetDataFormat(zpFormat_Joystick));  // not a mouse's format
  EXPECT_EQ(zpDI_OK, d->SetDataFormat(zpFormat_Mouse2));
  // Reading needs a buffer size first. The later read with item size 16 is refused because 16 is
  // not sizeof(zpInputItem).
  EXPECT_EQ(zpDIERR_NOTBUFFERED, d->GetDeviceData((int)sizeof(item), &item, &n, 0));
  EXPECT_EQ(zpDI_OK, d->SetProperty(zpProp_BufferSize, zpHow_Device, 0, 2));
  EXPECT_EQ(zpDIERR_NOTACQUIRED, d->GetDeviceData((int)sizeof(item), &item, &n, 0));
  EXPECT_EQ(zpDIERR_NOTACQUIRED, d->Poll());
  EXPECT_EQ(zpDI_OK, d->Acquire());
  EXPECT_EQ(zpDI_NOEFFECT, d->Acquire());
  EXPECT_EQ(zpDI_NOEFFECT, d->Poll());
  EXPECT_EQ(zpDIERR_ACQUIRED, d->SetDataFormat(zpFormat_Mouse2));
  EXPECT_EQ(zpDIERR_ACQUIRED, d->SetProperty(zpProp_BufferSize, zpHow_Device, 0, 8));
  EXPECT_EQ(zpDIERR_ACQUIRED, d->SetCooperativeLevel(3, 0x16));
  EXPECT_EQ(zpDIERR_INVALIDPARAM, d->GetDeviceData(16, &item, &n, 0));

  // Two items fit; the third is dropped and the next read says so, once.
  d->PutItem(12, 0x80);
  d->PutItem(12, 0);
  d->PutItem(13, 0x80);
  zpInputItem items[4];
  n = 1;
  // A peek of one item reports the overflow but leaves both items in the buffer.
  EXPECT_EQ(zpDI_BUFFEROVERFLOW, d->GetDeviceData((int)sizeof(zpInputItem), items, &n, zpGetData_Peek));
  EXPECT_EQ(1, n);
  EXPECT_EQ(2, d->GetNumBuffered());
  n = 4;
  // The first removing read still reports the overflow. The read after it returns OK, so the flag
  // is cleared once reported.
  EXPECT_EQ(zpDI_BUFFEROVERFLOW, d->GetDeviceData((int)sizeof(zpInputItem), items, &n, 0));
  ASSERT_EQ(2, n);
  EXPECT_EQ(12u, items[0].offset);
  EXPECT_EQ(0x80u, items[0].data);
  // Sequence numbers rise in the order the items were put.
  EXPECT_LT(items[0].sequence, items[1].sequence);
  n = 4;
  EXPECT_EQ(zpDI_OK, d->GetDeviceData((int)sizeof(zpInputItem), items, &n, 0));
  EXPECT_EQ(0, n);

  // Unacquiring drops what is buffered.
  d->PutItem(12, 0x80);
  // Unacquiring empties the buffer. A second Unacquire has nothing to do and returns NOEFFECT.
  EXPECT_EQ(zpDI_OK, d->Unacquire());
  EXPECT_EQ(zpDI_NOEFFECT, d->Unacquire());
  EXPECT_EQ(0, d->GetNumBuffered());
  delete d;
}

TEST_F(InputPlatformTest, CooperativeLevelsAndProperties) {
  // The cooperative level can only be changed while unacquired, as 357 shows.
  EXPECT_EQ(zpDI_OK, joy->Unacquire());
  // Each of these values is refused, including either named flag on its own.
  const int bad[] = {0, zpCoop_NonExclusive, zpCoop_Foreground, 0x3 | 0x4, 0x2 | 0xC, 0x16 | 0x20};
  for (int flags : bad) EXPECT_EQ(zpDIERR_INVALIDPARAM, joy->SetCooperativeLevel(3, flags)) << flags;
  // A first argument of 0 fails with zpE_HANDLE, a different code from that of bad flags.
  EXPECT_EQ(zpE_HANDLE, joy->SetCooperativeLevel(0, 0x16));
  EXPECT_EQ(zpDI_OK, joy->SetCooperativeLevel(3, 0x16));
  EXPECT_EQ(zpDI_OK, joy->SetCooperativeLevel(3, zpCoop_Exclusive | zpCoop_Background));

  int lo = 0;
  int hi = 0;
  // An axis starts with the range 0 to 65535.
  EXPECT_EQ(zpDI_OK, joy->GetProperty(zpProp_Range, zpHow_ByOffset, zpJoyOfs_X, lo, hi));
  EXPECT_EQ(0, lo);
  EXPECT_EQ(65535, hi);
  // A range whose ends are equal is refused.
  EXPECT_EQ(zpDIERR_INVALIDPARAM, joy->SetProperty(zpProp_Range, zpHow_Device, 0, 5, 5));
  EXPECT_EQ(zpDI_OK, joy->SetProperty(zpProp_Range, zpHow_ByOffset, zpJoyOfs_Rz, -100, 100));
  EXPECT_EQ(zpDI_OK, joy->GetProperty(zpProp_Range, zpHow_ByOffset, zpJoyOfs_Rz, lo, hi));
  EXPECT_EQ(-100, lo);
  EXPECT_EQ(100, hi);
  EXPECT_EQ(zpDI_OK, joy->GetProperty(zpProp_Range, zpHow_ByOffset, zpJoyOfs_X, lo, hi));
  EXPECT_EQ(65535, hi);  // only the named axis changed
  // Offsets the stick has no axis at, device-wide calls with an object, values out of range.
  EXPECT_EQ(zpDIERR_NOTFOUND, joy->GetProperty(zpProp_Range, zpHow_ByOffset, zpJoyOfs_Rx, lo, hi));
  EXPECT_EQ(zpDIERR_NOTFOUND, joy->SetProperty(zpProp_DeadZone, zpHow_ByOffset, 3, 100));
  // A device-wide call must pass 0 as its object.
  EXPECT_EQ(zpDIERR_INVALIDPARAM, joy->SetProperty(zpProp_DeadZone, zpHow_Device, 4, 100));
  // Dead zone and saturation are in hundredths of a percent, so 10000 is the most allowed.
  EXPECT_EQ(zpDIERR_INVALIDPARAM, joy->SetProperty(zpProp_Saturation, zpHow_Device, 0, 10001));
  EXPECT_EQ(zpDIERR_INVALIDPARAM, joy->SetProperty(zpProp_AxisMode, zpHow_Device, 0, 2));
  EXPECT_EQ(zpDIERR_INVALIDPARAM, joy->SetProperty(zpProp_BufferSize, zpHow_Device, 0, -1));
  EXPECT_EQ(zpDIERR_UNSUPPORTED, mouse->SetProperty(zpProp_Range, zpHow_Device, 0, 0, 10));
  // A requested buffer size beyond 1024 is clamped to 1024, as the read-back shows.
  EXPECT_EQ(zpDI_OK, joy->SetProperty(zpProp_BufferSize, zpHow_Device, 0, 1 << 20));
  int v = 0;
  EXPECT_EQ(zpDI_OK, joy->GetProperty(zpProp_BufferSize, zpHow_Device, 0, v, hi));
  EXPECT_EQ(1024, v);
}

struct ScaleCase {
  int report;
  uint32_t data;
};

// Dead zone 2.5 % and saturation 99.99 % of the half range, on 0..65535.
TEST_F(InputPlatformTest, JoystickAxesAreRescaledThroughDeadZoneAndSaturation) {
  ASSERT_EQ(zpDI_OK, joy->SetProperty(zpProp_DeadZone, zpHow_Device, 0, 250));
  ASSERT_EQ(zpDI_OK, joy->SetProperty(zpProp_Saturation, zpHow_Device, 0, 9999));
  // Reports run from -32768 to 32767. The dead zone is 0.025 * 32768 ≈ 819. For 16384: (0.5 -
  // 0.025) / (0.9999 - 0.025) ≈ 0.4872, times 32767.5 is about 15965, and adding 32768 gives 48733
  // to 48734.
  const ScaleCase cases[] = {
      {0, 32768},      {819, 32768},    {-819, 32768},  // inside the dead zone: centred
      {32767, 65535},  {32764, 65535},                  // beyond the saturation: full
      {-32768, 0},     {-32765, 0},
      {16384, 48734},                                   // halfway out: (0.5 - 0.025) / (0.9999 - 0.025)
      {-16384, 16801},
  };
  // The tolerance of 1 absorbs rounding in the rescale.
  for (const ScaleCase& c : cases) EXPECT_NEAR((double)c.data, (double)joy->ScaleAxis(0, c.report), 1.0) << c.report;
  // A device-wide range reaches axis 1 too. A report of 0 lies in the dead zone and maps to the
  // new centre, 0. The negative end compares as its unsigned bit pattern.
  ASSERT_EQ(zpDI_OK, joy->SetProperty(zpProp_Range, zpHow_Device, 0, -1000, 1000));
  EXPECT_EQ((uint32_t)-1000, joy->ScaleAxis(1, -32768));
  EXPECT_EQ(0u, joy->ScaleAxis(1, 0));
  EXPECT_EQ(1000u, joy->ScaleAxis(1, 32767));
}

TEST_F(InputPlatformTest, JoystickEventsBecomeItemsOfTheirDeviceOnly) {
  fake.PutEvent(Ev(zpEvent_JoyAxis, 11, 0, 32767));
  fake.PutEvent(Ev(zpEvent_JoyAxis, 11, 0, 32767));   // the same report again: nothing
  fake.PutEvent(Ev(zpEvent_JoyAxis, 11, 3, -32768));  // the fourth axis sits at the z rotation
  fake.PutEvent(Ev(zpEvent_JoyAxis, 11, 4, 100));     // the stick has four axes
  fake.PutEvent(Ev(zpEvent_JoyAxis, 12, 0, 100));     // another stick
  fake.PutEvent(Ev(zpEvent_JoyHat, 11, 1, zpHat_Left | zpHat_Down));
  fake.PutEvent(Ev(zpEvent_JoyHat, 11, 1, 0));
  fake.PutEvent(Ev(zpEvent_JoyHat, 11, 2, zpHat_Up));  // two hats only
  fake.PutEvent(Ev(zpEvent_JoyButtonDown, 11, 7));
  fake.PutEvent(Ev(zpEvent_JoyButtonDown, 11, 7));
  fake.PutEvent(Ev(zpEvent_JoyButtonUp, 11, 7));
  fake.PutEvent(Ev(zpEvent_JoyButtonDown, 11, 8));  // eight buttons only
  // Only device 11 feeds the stick. A repeated report or button press adds no item, and an index
  // past the stick's axes, hats or buttons is dropped. Axis 0 lands at offset 0 and the fourth
  // axis at 20. Hat 1 lands at 36, with a centred hat sending 0xFFFFFFFF. Button 7 lands at 55.
  EXPECT_EQ((Items{{0, 65535}, {20, 0}, {36, 22500}, {36, 0xFFFFFFFF}, {55, 0x80}, {55, 0}}), Drain(joy));
  EXPECT_TRUE(Drain(mouse).empty());
  EXPECT_TRUE(Drain(keys).empty());
}

TEST_F(InputPlatformTest, HatBitsBecomeHundredthsOfADegree) {
  const struct {
    int bits;
    uint32_t angle;
  } cases[] = {
      {0, zpHatCentred},
      {zpHat_Up, 0},
      {zpHat_Up | zpHat_Right, 4500},
      {zpHat_Right, 9000},
      {zpHat_Right | zpHat_Down, 13500},
      {zpHat_Down, 18000},
      {zpHat_Down | zpHat_Left, 22500},
      {zpHat_Left, 27000},
      {zpHat_Left | zpHat_Up, 31500},
      {zpHat_Left | zpHat_Right, zpHatCentred},
  };
  // Angles run clockwise from up in hundredths of a degree. The opposed bits Left and Right cancel
  // to centred.
  for (const auto& c : cases) EXPECT_EQ(c.angle, zpInputDevice::HatAngle(c.bits)) << c.bits;
}

TEST_F(InputPlatformTest, MouseAndKeyboardTakeTheWindowsEvents) {
  zpWindowEvent move = Ev(zpEvent_MouseMove);
  move.dx = 5;
  move.dy = -3;
  fake.PutEvent(move);
  zpWindowEvent wheel = Ev(zpEvent_Wheel);
  wheel.dy = -2;  // two notches towards the user
  fake.PutEvent(wheel);
  zpWindowEvent button = Ev(zpEvent_ButtonDown);
  button.button = 1;
  fake.PutEvent(button);
  button.type = zpEvent_ButtonUp;
  fake.PutEvent(button);
  button.button = 5;  // the mouse has five buttons
  fake.PutEvent(button);
  zpWindowEvent key = Ev(zpEvent_KeyDown);
  key.key = zpKey_Space;
  fake.PutEvent(key);
  key.repeat = true;
  fake.PutEvent(key);
  key.type = zpEvent_KeyUp;
  fake.PutEvent(key);
  // Wheel data is -240 for -2 notches, 120 per notch. Mouse button 1 lands at offset 13. Button 5
  // is dropped because the mouse has buttons 0 to 4. A key's repeat press adds nothing, and the
  // key lands at its code 0x20.
  EXPECT_EQ((Items{{0, 5}, {4, (uint32_t)-3}, {8, (uint32_t)-240}, {13, 0x80}, {13, 0}}), Drain(mouse));
  EXPECT_EQ((Items{{0x20, 0x80}, {0x20, 0}}), Drain(keys));
  EXPECT_TRUE(Drain(joy).empty());

  // In absolute mode the mouse reports where its axes have got to since it was made.
  ASSERT_EQ(zpDI_OK, mouse->Unacquire());
  // The axis mode is changed only while unacquired. The first absolute report is 10, not 5,
  // because it includes the move pumped earlier in this test.
  ASSERT_EQ(zpDI_OK, mouse->SetProperty(zpProp_AxisMode, zpHow_Device, 0, zpAxisMode_Absolute));
  ASSERT_EQ(zpDI_OK, mouse->Acquire());
  fake.PutEvent(move);
  fake.PutEvent(move);
  EXPECT_EQ((Items{{0, 10}, {4, (uint32_t)-6}, {0, 15}, {4, (uint32_t)-9}}), Drain(mouse));
}

TEST_F(InputPlatformTest, FocusLossAndUnpluggingLoseTheDevices) {
  zpInputDevice* bg = Make(zpDevType_Mouse, "Background", 3, 5, 0, -1, zpFormat_Mouse2);
  ASSERT_EQ(zpDI_OK, bg->Unacquire());
  ASSERT_EQ(zpDI_OK, bg->SetCooperativeLevel(3, zpCoop_NonExclusive | zpCoop_Background));
  ASSERT_EQ(zpDI_OK, bg->Acquire());
  joy->PutItem(48, 0x80);
  // Losing focus drops every foreground device. Reads then say INPUTLOST and reacquiring is
  // refused until focus returns, while the background mouse stays acquired.
  fake.PutEvent(Ev(zpEvent_FocusLost));
  EXPECT_FALSE(fake.HasFocus());
  zpInputItem item;
  int n = 1;
  EXPECT_EQ(zpDIERR_INPUTLOST, joy->GetDeviceData((int)sizeof(item), &item, &n, 0));
  EXPECT_EQ(zpDIERR_OTHERAPPHASPRIO, joy->Acquire());
  EXPECT_TRUE(bg->IsAcquired());  // a background device keeps going
  // This press arrives while the stick is lost, so it is never buffered. Only the later release,
  // button 1 at offset 49, appears.
  fake.PutEvent(Ev(zpEvent_JoyButtonDown, 11, 1));
  fake.PutEvent(Ev(zpEvent_FocusGained));
  EXPECT_EQ(zpDI_OK, joy->Acquire());
  EXPECT_EQ(0, joy->GetNumBuffered());  // nothing arrived while lost
  fake.PutEvent(Ev(zpEvent_JoyButtonUp, 11, 1));
  EXPECT_EQ((Items{{49, 0}}), Drain(joy));

  // Removing stick 11 makes Acquire report UNPLUGGED, while other devices are untouched.
  fake.PutEvent(Ev(zpEvent_JoyRemoved, 11));
  EXPECT_EQ(zpDIERR_UNPLUGGED, joy->Acquire());
  n = 1;
  EXPECT_EQ(zpDIERR_INPUTLOST, joy->GetDeviceData((int)sizeof(item), &item, &n, 0));
  EXPECT_TRUE(bg->IsAcquired());
  delete bg;
}

TEST_F(InputPlatformTest, DevicesOutliveTheirBackendQuietly) {
  zpFakeInput* other = new zpFakeInput;
  other->Declare(zpDevType_Mouse, "Orphan", 3, 5, 0);
  std::vector<zpInputInstance> found;
  other->EnumDevices(found);
  zpInputDevice* d = nullptr;
  ASSERT_EQ(zpDI_OK, other->CreateDevice(found[0], &d));
  // Device(0) returns the device the backend created at index 0.
  EXPECT_EQ(d, other->Device(0));
  delete other;
  // Once its backend is deleted, the device answers with NOTINITIALIZED or zpE_HANDLE, and it can
  // still be deleted on its own.
  EXPECT_EQ(zpDIERR_NOTINITIALIZED, d->Acquire());
  EXPECT_EQ(zpE_HANDLE, d->SetCooperativeLevel(3, 0x16));
  delete d;
}
