/*
  zDI8Server: the input server the application creates at
  /sys/servers/input (script class "zdi8server", superclass
  "zinputserver"; no script commands of its own; package zdinput8_package).

  On top of the base server it finds the attached input devices through
  the platform's input service (platform/zpinput.h), wraps each keyboard in
  a zKeyboardDevice, each mouse in a zRelMouseDevice (relmouse<n>) and each
  joystick or gamepad in a zJoystickDevice (joy<n>), which publish their
  channels under /sys/share/input/devs. Each frame Trigger reads the
  devices' buffered items and feeds them to those objects, which link
  input events, before the base trigger interprets the frame. Keyboard
  keys and the window mouse still come from the window handler (keyb0,
  mouse0).

      ks->AddPackage(zmain_package);
      ks->AddPackage(zdinput8_package);
      ks->AddPackage(zd3d9_package);
      zDI8Server* is = (zDI8Server*)ks->New("zdi8server", "/sys/servers/input");
      ...                                    // the window is open: /sys/env/hwnd is set
      is->Open();
      ...                                    // every frame, after the window pump:
      is->Trigger(time);

  The window handler hands every pumped event to PutWindowRawEvent; the
  server passes it on to the platform's devices, which buffer what is
  theirs. Tests put a recording backend in place before Open:

      zpFakeInput* fake = new zpFakeInput;   // the server takes it over
      is->SetInputBackend(fake);

  Devices are looked for once, at Open; a device that cannot be acquired
  in a frame gives nothing in that frame and is tried again in the next.
  Items that name an axis, hat or button beyond the device's counts are
  ignored.
*/
#pragma once

#include "input/zdi8device.h"
#include "input/zinputdevice.h"
#include "input/zinputserver.h"
#include "kernel/zautoref.h"
#include "kernel/zenv.h"
#include "util/zlist.h"

class zpInput;
struct zpInputInstance;
struct zpInputItem;

class zDI8Server : public zInputServer {
 public:
  // Items read from one device per frame.
  static const int BufferSize = 128;
  // Cooperative level of every device: non-exclusive, foreground, no Windows key.
  static const int CoopFlags = 0x16;

  // Closed: no platform service, no devices.
  zDI8Server();
  // Deletes the records and the input devices and stops the platform's service.
  ~zDI8Server() override;

  // Opens the base, then finds and sets up the devices; a failure is the fatal error "zDI8Server: Could not initialize DirectInput8!\n".
  void Open() override;
  // Reads every device's items into events, then runs the base trigger with `time`.
  void Trigger(double time) override;
  // Hands a pumped event to the platform's devices.
  void PutWindowRawEvent(const zpWindowEvent& e) override;

  // Puts the platform's input service in place (before Open; the server takes it over). The SDL one otherwise.
  void SetInputBackend(zpInput* backend);
  // The platform's input service, or null before Open.
  zpInput* GetInputBackend() const { return this->di8; }
  // True once Open set the devices up.
  bool IsOpen() const { return this->opened; }
  // The first device record, or null (walk on with GetSucc).
  zDI8Device* FirstDevice() const { return static_cast<zDI8Device*>(this->di8Devices.GetHead()); }
  // The first input device, or null (walk on with GetSucc).
  zInputDevice* FirstInputDevice() const { return static_cast<zInputDevice*>(this->inputDevices.GetHead()); }
  // The frame time handed to the devices at the last Trigger.
  double GetDeviceFrameTime() const { return this->deviceFrameTime; }
  // The symbolic name of an input result ("DI_OK", "DIERR_INPUTLOST", ...), "UNKNOWN" for others.
  static const char* Error(int result);

 protected:
  // Starts the platform's service, enumerates the devices and makes the input devices; false on failure.
  bool InitDirectInput();
  // Makes and sets up the record of one enumerated device, or logs why it is left out.
  void EnumDevice(const zpInputInstance& instance);
  // The window handle in /sys/env/hwnd, 0 when there is none.
  unsigned int GetHwnd();
  // Makes the input device objects of the records and publishes their channels.
  void InitInputDevices();
  // Re-ties every device to the window when its handle changed.
  void CheckWindow();
  // Feeds one item of a record's device to an input device; items beyond the device's counts are ignored.
  void FeedItem(zDI8Device* rec, zInputDevice* dev, const zpInputItem& item);
  // Deletes the records, the input devices and the platform's service.
  void ShutdownDirectInput();

  zAutoRef<zRoot> refDevices;
  zAutoRef<zEnv> refHwnd;
  zpInput* di8;
  zList di8Devices;
  zList inputDevices;
  unsigned int curHwnd;
  int numKeyboards;
  int numMice;
  int numJoysticks;
  bool opened;
  double deviceFrameTime;
};
