// The DirectInput server on the SDL backend: an SDL virtual joystick moved
// between frames reaches the server through a real (offscreen) window's
// pump and comes out of the real trigger as joy<n> input events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gfx2/zwin32windowhandler.h"
#include "input_di8_fixture.h"
#include "kernel/zenv.h"
#include "platform/zpinput_sdl.h"

namespace {

using Btn = std::pair<int, int>;
const int kSdlDown = Z_INPUT_BUTTON_DOWN;
const int kSdlUp = Z_INPUT_BUTTON_UP;
const char* const kStickName = "Zolvan Test Stick";

std::vector<Btn> Sorted(std::vector<Btn> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The first value a frame sends on a device's half-axis, or -1.
float FirstAxis(const std::vector<DI8Ev>& evs, int dev, int axis) {
  for (const DI8Ev& e : evs) {
    if (e.dev == dev && e.type == Z_INPUT_AXIS_MOVE && e.axis == axis) return e.value;
  }
  return -1.0f;
}

// An open offscreen window whose handler pumps into the server, and a virtual gamepad
// (4 axes, 6 buttons, 2 hats) attached before the server looks for devices.
class SdlInputTest : public DI8Test {
 protected:
  void SetUp() override {
    DI8Test::SetUp();
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_JOYSTICK)) << SDL_GetError();
    handler = new zWin32WindowHandler();
    handler->SetDisplayMode(zDisplayMode2("Input Test", zDisplayMode2::Windowed, 0, 0, 320, 240, true, false, nullptr));
    ASSERT_TRUE(handler->OpenWindow());
    handler->AdjustWindowForChange();
    handler->RestoreWindow();
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 4;
    desc.nbuttons = 6;
    desc.nhats = 2;
    desc.name = kStickName;
    index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    stick = SDL_JoystickOpen(index);
    ASSERT_NE(nullptr, stick) << SDL_GetError();
    id = SDL_JoystickInstanceID(stick);
  }
  void TearDown() override {
    if (is) is->Release();
    is = nullptr;
    if (stick) SDL_JoystickClose(stick);
    for (int i = 0; index >= 0 && i < SDL_NumJoysticks(); i++) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    if (handler) {
      if (handler->IsWindowOpen()) handler->CloseWindow();
      delete handler;
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    DI8Test::TearDown();
  }
  // The device id the server gave the virtual gamepad (joysticks count in enumeration order).
  int StickDeviceId() {
    int n = 0;
    for (zDI8Device* rec = is->FirstDevice(); rec; rec = static_cast<zDI8Device*>(rec->GetSucc())) {
      if (rec->GetType() != zDI8Device::Joystick) continue;
      if (std::strcmp(rec->GetInstanceName(), kStickName) == 0) return Z_INPUT_DEV_JOY | n;
      n++;
    }
    return -1;
  }
  // One frame of the application: the window pump, then the input server's trigger.
  std::vector<DI8Ev> AppFrame() {
    handler->Trigger();
    return Frame(time += 0.02);
  }

  zWin32WindowHandler* handler = nullptr;
  SDL_Joystick* stick = nullptr;
  SDL_JoystickID id = -1;
  int index = -1;
  double time = 1.0;
};

}  // namespace

TEST_F(SdlInputTest, VirtualJoystickMovesComeOutAsJoyEvents) {
  NewServer(false);
  is->Open();
  const int dev = StickDeviceId();
  ASSERT_NE(-1, dev);
  // Joysticks are numbered in the order found: alone, the virtual gamepad is joy0.
  if (SDL_NumJoysticks() == 1) {
    EXPECT_EQ(Z_INPUT_DEV_JOY, dev);
  }
  char path[128];
  std::snprintf(path, sizeof(path), "/sys/share/input/devs/joy%d/channels/+x", dev & 0xFFFF);
  EXPECT_NE(nullptr, ks->Lookup(path));
  // The window's mouse is there with the window, offscreen too (what is put into its event queue arrives).
  EXPECT_NE(nullptr, ks->Lookup("/sys/share/input/devs/relmouse0/channels/+x"));

  // At rest: what SDL reports on opening is no motion.
  std::vector<DI8Ev> evs = AppFrame();
  EXPECT_TRUE(ButtonsOf(evs, dev).empty());
  EXPECT_FLOAT_EQ(0.0f, AxisOf(evs, dev, 1));

  // Full right, hat 1 north-east, button 2. B = 6; hat 1 owns half-axes 12..15.
  SDL_JoystickSetVirtualAxis(stick, 0, 32767);
  SDL_JoystickSetVirtualHat(stick, 1, SDL_HAT_RIGHTUP);
  SDL_JoystickSetVirtualButton(stick, 2, 1);
  evs = AppFrame();
  EXPECT_NEAR(1.0f / 9.0f, FirstAxis(evs, dev, 1), 1e-6);
  EXPECT_NEAR(4.0f / 9.0f, AxisOf(evs, dev, 1), 1e-6);
  EXPECT_FLOAT_EQ(1.0f, AxisOf(evs, dev, 13));  // east
  EXPECT_FLOAT_EQ(1.0f, AxisOf(evs, dev, 14));  // north
  EXPECT_EQ(Sorted({{kSdlDown, 2}, {kSdlDown, 6 + 1}, {kSdlDown, 6 + 13}, {kSdlDown, 6 + 14}}), Sorted(ButtonsOf(evs, dev)));
  evs = AppFrame();
  EXPECT_NEAR(1.0f, AxisOf(evs, dev, 1), 1e-6);
  EXPECT_TRUE(ButtonsOf(evs, dev).empty());

  // Back to rest: hat and button at once, the filtered axis two frames later.
  SDL_JoystickSetVirtualAxis(stick, 0, 0);
  SDL_JoystickSetVirtualHat(stick, 1, SDL_HAT_CENTERED);
  SDL_JoystickSetVirtualButton(stick, 2, 0);
  evs = AppFrame();
  EXPECT_EQ(Sorted({{kSdlUp, 2}, {kSdlUp, 6 + 13}, {kSdlUp, 6 + 14}}), Sorted(ButtonsOf(evs, dev)));
  EXPECT_EQ((std::vector<Btn>{{kSdlUp, 6 + 1}}), ButtonsOf(AppFrame(), dev));

  // The left side through a mapping.
  is->BeginMap();
  ASSERT_TRUE(is->Map((std::string("joy") + std::to_string(dev & 0xFFFF) + ":-xbtn.down").c_str(), "Left"));
  is->EndMap();
  SDL_JoystickSetVirtualAxis(stick, 0, -32768);
  handler->Trigger();
  is->Trigger(time += 0.02);
  EXPECT_TRUE(is->GetButton("Left"));
  is->FlushEvents();
}

TEST_F(SdlInputTest, TheBackendListsTheGamepadWithItsCounts) {
  zpSdlInput in;
  ASSERT_EQ(zpDI_OK, in.Start());
  std::vector<zpInputInstance> found;
  ASSERT_EQ(zpDI_OK, in.EnumDevices(found));
  const zpInputInstance* mine = nullptr;
  for (const zpInputInstance& f : found) {
    if (f.instanceName == kStickName) mine = &f;
  }
  ASSERT_NE(nullptr, mine);
  EXPECT_EQ(zpDevType_Gamepad, mine->type);
  EXPECT_EQ((unsigned int)id, mine->id);
  EXPECT_EQ(zpSdlInput::HasWindowInput(), found.size() >= 2 && found[1].type == zpDevType_Mouse);
  zpInputDevice* dev = nullptr;
  ASSERT_EQ(zpDI_OK, in.CreateDevice(*mine, &dev));
  zpInputCaps caps;
  ASSERT_EQ(zpDI_OK, dev->GetCapabilities(caps));
  EXPECT_EQ(4, caps.axes);
  EXPECT_EQ(6, caps.buttons);
  EXPECT_EQ(2, caps.povs);
  EXPECT_EQ(zpE_HANDLE, dev->SetCooperativeLevel(999999, 0x16));
  EXPECT_EQ(zpDI_OK, dev->SetCooperativeLevel(handler->GetHwnd(), 0x16));
  delete dev;
}
