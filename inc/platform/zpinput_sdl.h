/*
  zpSdlInput: the SDL2 backend of the input devices (see zpinput.h).

  Start brings up SDL's joystick subsystem (counted, so other users of SDL
  are not disturbed). The foreground rule is kept by the devices
  themselves from the window's focus events, so SDL is told to report
  joystick events whatever window has the focus; a machine where joysticks
  cannot be reached still starts, with none.

  The enumeration lists, while SDL's video runs (on a display, or offscreen,
  where only events put into the window's queue arrive), the window's
  keyboard ("Keyboard") and mouse ("Mouse"; three axes, five buttons), then
  every joystick SDL knows, by its name, as a gamepad when SDL takes it for a
  game controller, else as a joystick. SDL cannot tell two mice or two
  keyboards apart, so there is at most one of each. Creating a joystick
  opens it; its capabilities are SDL's counts, at most eight axes, four hats
  and 32 buttons (what the joystick format carries).

      zpInput* in = zpNewSdlInput();
      in->Start();
      int idx = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 4, 6, 1);  // in tests
      std::vector<zpInputInstance> found;
      in->EnumDevices(found);                    // ..., "Virtual Controller" (gamepad)

  SDL's events reach the devices only through the window's pump and
  zpInput::PutEvent: joystick events carry the joystick's instance id.
*/
#pragma once

#include "platform/zpinput.h"

class zpSdlInput : public zpInput {
 public:
  // Not started.
  zpSdlInput();
  // Closes the devices still open and stops the joystick subsystem when it was started here.
  ~zpSdlInput() override;

  int Start() override;
  int EnumDevices(std::vector<zpInputInstance>& found) override;
  int CreateDevice(const zpInputInstance& instance, zpInputDevice** device) override;
  bool IsWindow(unsigned int window) override;
  uint32_t Now() override;

  // True while SDL's video runs: the window's event queue carries keyboard and mouse input.
  static bool HasWindowInput();

  // Instance ids of the window's keyboard and mouse (joysticks: their SDL instance id).
  static const unsigned int KeyboardId = 0x10000000u;
  static const unsigned int MouseId = 0x20000000u;

 private:
  bool started;
  bool joysticks;
};
