// The SDL2 backend of the input devices.
#include "platform/zpinput_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "kernel/ztypes.h"

namespace {

// A device of the SDL backend; joysticks hold their open SDL joystick.
class zpSdlInputDevice : public zpInputDevice {
 public:
  zpSdlInputDevice(zpInput* owner, const zpInputInstance& inst, const zpInputCaps& caps, SDL_Joystick* joy)
      : zpInputDevice(owner, inst, caps, joy ? (int)SDL_JoystickInstanceID(joy) : -1), joystick(joy) {
    // SDL reports the state of every axis once after opening: that is no motion.
    for (int a = 0; joy && a < this->caps.axes; a++) this->SetAxisState(a, SDL_JoystickGetAxis(joy, a));
  }
  ~zpSdlInputDevice() override { this->CloseJoystick(); }
  // Closes the SDL joystick (before the subsystem goes); the device reads nothing new afterwards.
  void CloseJoystick() {
    if (this->joystick) SDL_JoystickClose(this->joystick);
    this->joystick = nullptr;
  }

 private:
  SDL_Joystick* joystick;
};

}  // namespace

zpInput* zpNewSdlInput() {
  return new zpSdlInput();
}

zpSdlInput::zpSdlInput() : started(false), joysticks(false) {}

zpSdlInput::~zpSdlInput() {
  // Devices still alive are detached by the base; their joysticks are closed
  // here, while the subsystem still runs.
  for (zpInputDevice* d : this->devices) static_cast<zpSdlInputDevice*>(d)->CloseJoystick();
  if (this->joysticks) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

bool zpSdlInput::HasWindowInput() {
  return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetCurrentVideoDriver() != nullptr;
}

int zpSdlInput::Start() {
  if (this->started) return zpDI_OK;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The devices keep the foreground rule from the window's focus events.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    z_printf("zpSdlInput: joysticks cannot be reached (%s)\n", SDL_GetError());
  } else {
    this->joysticks = true;
  }
  this->started = true;
  return zpDI_OK;
}

int zpSdlInput::EnumDevices(std::vector<zpInputInstance>& found) {
  if (!this->started) return zpDIERR_NOTINITIALIZED;
  found.clear();
  if (HasWindowInput()) {
    zpInputInstance kb;
    kb.id = KeyboardId;
    kb.type = zpDevType_Keyboard;
    kb.instanceName = "Keyboard";
    kb.productName = "Keyboard";
    found.push_back(kb);
    zpInputInstance mouse;
    mouse.id = MouseId;
    mouse.type = zpDevType_Mouse;
    mouse.instanceName = "Mouse";
    mouse.productName = "Mouse";
    found.push_back(mouse);
  }
  if (!this->joysticks) return zpDI_OK;
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n; i++) {
    const SDL_JoystickID jid = SDL_JoystickGetDeviceInstanceID(i);
    if (jid < 0) continue;
    zpInputInstance joy;
    joy.id = (unsigned int)jid;
    const bool pad = SDL_JoystickGetDeviceType(i) == SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    joy.type = pad ? zpDevType_Gamepad : zpDevType_Joystick;
    const char* name = SDL_JoystickNameForIndex(i);
    char fallback[32];
    std::snprintf(fallback, sizeof(fallback), "Joystick %d", i + 1);
    joy.instanceName = (name && *name) ? name : fallback;
    joy.productName = joy.instanceName;
    found.push_back(joy);
  }
  return zpDI_OK;
}

int zpSdlInput::CreateDevice(const zpInputInstance& inst, zpInputDevice** device) {
  if (!device) return zpE_POINTER;
  *device = nullptr;
  if (!this->started) return zpDIERR_NOTINITIALIZED;
  zpInputCaps caps;
  if (inst.id == KeyboardId) {
    caps.buttons = 256;
    *device = new zpSdlInputDevice(this, inst, caps, nullptr);
    return zpDI_OK;
  }
  if (inst.id == MouseId) {
    caps.axes = 3;
    caps.buttons = 5;
    *device = new zpSdlInputDevice(this, inst, caps, nullptr);
    return zpDI_OK;
  }
  if (!this->joysticks) return zpDIERR_DEVICENOTREG;
  // Device indices shift as joysticks come and go; the instance id stays.
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n; i++) {
    if (SDL_JoystickGetDeviceInstanceID(i) != (SDL_JoystickID)inst.id) continue;
    SDL_Joystick* joy = SDL_JoystickOpen(i);
    if (!joy) {
      z_printf("zpSdlInput: SDL_JoystickOpen() failed: %s\n", SDL_GetError());
      return zpDIERR_NOTFOUND;
    }
    caps.axes = SDL_JoystickNumAxes(joy);
    caps.buttons = SDL_JoystickNumButtons(joy);
    caps.povs = SDL_JoystickNumHats(joy);
    if (caps.axes < 0 || caps.buttons < 0 || caps.povs < 0) {
      SDL_JoystickClose(joy);
      return zpDIERR_GENERIC;
    }
    caps.axes = std::min(caps.axes, 8);
    caps.povs = std::min(caps.povs, 4);
    caps.buttons = std::min(caps.buttons, 32);
    *device = new zpSdlInputDevice(this, inst, caps, joy);
    return zpDI_OK;
  }
  return zpDIERR_DEVICENOTREG;
}

bool zpSdlInput::IsWindow(unsigned int window) {
  return window != 0 && SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetWindowFromID(window) != nullptr;
}

uint32_t zpSdlInput::Now() {
  return SDL_GetTicks();
}
