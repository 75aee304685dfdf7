/*
  zpInput: the platform's input devices (keyboards, mice, joysticks and
  gamepads), read as buffered (offset, data) items, behind one small
  interface.

  The input server (input/zdi8server.h) starts a zpInput once the display
  window exists, enumerates the attached devices with their names and kinds,
  creates a zpInputDevice per device, reads its capabilities (axis, button
  and hat counts), sets its data format, buffer size and axis properties and
  acquires it. Each frame it acquires and polls every device again and
  drains the items buffered since the last frame:

      zpInput* in = zpNewSdlInput();
      in->Start();
      std::vector<zpInputInstance> found;
      in->EnumDevices(found);
      zpInputDevice* dev = nullptr;
      in->CreateDevice(found[0], &dev);
      dev->SetCooperativeLevel(windowId, zpCoop_NonExclusive | zpCoop_Foreground | zpCoop_NoWinKey);
      dev->SetDataFormat(zpFormat_Joystick);
      dev->SetProperty(zpProp_BufferSize, zpHow_Device, 0, 128);
      dev->Acquire();
      ...                                   // every frame, after the window pump:
      zpInputItem items[128];
      int n = 128;
      if (dev->GetDeviceData(sizeof(zpInputItem), items, &n, 0) >= 0) ...
      delete dev;                           // unacquires and closes it
      delete in;

  The window layer's pump drains the platform's one event queue, so the
  devices learn of joystick motion, relative mouse motion, the wheel, mouse
  buttons, keys and focus changes only through PutEvent, which the input
  server calls with every pumped event. A device turns them into items
  while it is acquired: up to its buffer size, further items are dropped
  and the next read reports zpDI_BUFFEROVERFLOW.

  Items, by data format:
    - keyboard: offset = the key's virtual-key code (zpKey), data 0x80 down, 0 up; auto-repeats give nothing.
    - mouse: offsets 0, 4, 8 = x, y, wheel; relative motion in pixels (absolute axis mode: the sum),
      the wheel in steps of 120 per notch, positive away from the user; offsets 12..19 = buttons 0..7
      (0 left, 1 right, 2 middle), data 0x80 down, 0 up.
    - joystick: axes 0..7 at offsets 0 (x), 4 (y), 8 (z), 20 (z rotation), 12 (x rotation),
      16 (y rotation), 24, 28 (sliders), rescaled from the stick's range to the range property
      (default 0..65535) through the dead zone and the saturation (ten-thousandths of the half
      range); hats 0..3 at offsets 32..44, hundredths of a degree clockwise from north, 0xFFFFFFFF
      centred; buttons 0..31 at offsets 48..79, data 0x80 down, 0 up. A report that does not
      change the control's state gives no item.

  Results are the input API's numbers: 0 and above succeed (zpDI_OK, or
  zpDI_NOEFFECT when there was nothing to do), negative values fail.

  Two backends implement it:
    - zpSdlInput (platform/zpinput_sdl.h): SDL2's joystick subsystem, and the window's keyboard
      and mouse when a display is there (offscreen there is none).
    - zpFakeInput (platform/zpinput_fake.h): a device list declared by the test, every call
      recorded, failures on demand, items pushed straight into a device's buffer.
*/
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/zpwindow.h"

// Results of the input calls.
enum zpInputResult : int32_t {
  zpDI_OK = 0,
  zpDI_NOEFFECT = 1,                // also: already acquired, buffer overflowed
  zpDI_BUFFEROVERFLOW = 1,
  zpDI_POLLEDDEVICE = 2,
  zpDI_DOWNLOADSKIPPED = 3,
  zpDI_EFFECTRESTARTED = 4,
  zpDI_TRUNCATED = 8,
  zpDI_SETTINGSNOTSAVED = 0xB,
  zpDI_TRUNCATEDANDRESTARTED = 0xC,
  zpDI_WRITEPROTECT = 0x13,
  zpE_PENDING = (int32_t)0x8000000A,
  zpDIERR_UNSUPPORTED = (int32_t)0x80004001,
  zpDIERR_NOINTERFACE = (int32_t)0x80004002,
  zpE_POINTER = (int32_t)0x80004003,
  zpDIERR_GENERIC = (int32_t)0x80004005,
  zpDIERR_NOAGGREGATION = (int32_t)0x80040110,
  zpDIERR_DEVICENOTREG = (int32_t)0x80040154,
  zpDIERR_DEVICEFULL = (int32_t)0x80040201,
  zpDIERR_MOREDATA = (int32_t)0x80040202,
  zpDIERR_NOTDOWNLOADED = (int32_t)0x80040203,
  zpDIERR_HASEFFECTS = (int32_t)0x80040204,
  zpDIERR_NOTEXCLUSIVEACQUIRED = (int32_t)0x80040205,
  zpDIERR_INCOMPLETEEFFECT = (int32_t)0x80040206,
  zpDIERR_NOTBUFFERED = (int32_t)0x80040207,
  zpDIERR_EFFECTPLAYING = (int32_t)0x80040208,
  zpDIERR_UNPLUGGED = (int32_t)0x80040209,
  zpDIERR_REPORTFULL = (int32_t)0x8004020A,
  zpDIERR_MAPFILEFAIL = (int32_t)0x8004020B,
  zpDIERR_NOTFOUND = (int32_t)0x80070002,
  zpDIERR_OTHERAPPHASPRIO = (int32_t)0x80070005,  // the window is not in the foreground
  zpDIERR_HANDLEEXISTS = (int32_t)0x80070005,
  zpE_HANDLE = (int32_t)0x80070006,
  zpDIERR_NOTACQUIRED = (int32_t)0x8007000C,
  zpDIERR_OUTOFMEMORY = (int32_t)0x8007000E,
  zpDIERR_NOTINITIALIZED = (int32_t)0x80070015,
  zpDIERR_INPUTLOST = (int32_t)0x8007001E,
  zpDIERR_INVALIDPARAM = (int32_t)0x80070057,
  zpDIERR_BADDRIVERVER = (int32_t)0x80070077,
  zpDIERR_ACQUIRED = (int32_t)0x800700AA,
  zpDIERR_OLDDIRECTINPUTVERSION = (int32_t)0x8007047E,
  zpDIERR_BETADIRECTINPUTVERSION = (int32_t)0x80070481,
  zpDIERR_ALREADYINITIALIZED = (int32_t)0x800704DF,
};

// Kinds of device (the low byte of zpInputInstance::type).
enum zpInputDeviceType : int {
  zpDevType_Device = 0x11,  // something that is none of the others
  zpDevType_Mouse = 0x12,
  zpDevType_Keyboard = 0x13,
  zpDevType_Joystick = 0x14,
  zpDevType_Gamepad = 0x15,
};

// Cooperative level bits.
enum zpInputCoop : int {
  zpCoop_Exclusive = 0x01,
  zpCoop_NonExclusive = 0x02,
  zpCoop_Foreground = 0x04,  // data only while the application window has the focus
  zpCoop_Background = 0x08,
  zpCoop_NoWinKey = 0x10,
};

// Data formats.
enum zpInputFormat : int {
  zpFormat_Keyboard = 1,  // 256 keys
  zpFormat_Mouse2 = 2,    // three axes, eight buttons
  zpFormat_Joystick = 3,  // eight axes, four hats, 32 buttons
};

// Properties.
enum zpInputProperty : int {
  zpProp_BufferSize = 1,  // items kept between reads (device-wide); 0 is unbuffered
  zpProp_AxisMode = 2,    // zpAxisMode_Absolute or zpAxisMode_Relative (device-wide)
  zpProp_DeadZone = 3,    // 0..10000 (device-wide or by axis offset)
  zpProp_Saturation = 4,  // 0..10000 (device-wide or by axis offset)
  zpProp_Range = 5,       // minimum and maximum of absolute joystick axes (device-wide or by axis offset)
};

// How a property names its object.
enum zpInputHow : int {
  zpHow_Device = 0,    // the whole device; the object number must be 0
  zpHow_ByOffset = 1,  // the control at that data-format offset
};

// Axis modes.
enum zpInputAxisMode : int {
  zpAxisMode_Absolute = 0,
  zpAxisMode_Relative = 1,
};

// Offsets of the mouse format.
enum zpMouseOffset : int {
  zpMouseOfs_X = 0,
  zpMouseOfs_Y = 4,
  zpMouseOfs_Z = 8,
  zpMouseOfs_Button0 = 12,  // to 19
};

// Offsets of the joystick format.
enum zpJoyOffset : int {
  zpJoyOfs_X = 0,
  zpJoyOfs_Y = 4,
  zpJoyOfs_Z = 8,
  zpJoyOfs_Rx = 12,
  zpJoyOfs_Ry = 16,
  zpJoyOfs_Rz = 20,
  zpJoyOfs_Slider0 = 24,
  zpJoyOfs_Slider1 = 28,
  zpJoyOfs_Pov0 = 32,      // to 44, four apart
  zpJoyOfs_Button0 = 48,   // to 79
};

// Data of a centred hat.
const uint32_t zpHatCentred = 0xFFFFFFFFu;

// One attached device as the enumeration finds it.
struct zpInputInstance {
  unsigned int id = 0;        // the backend's key of the device
  int type = 0;               // zpInputDeviceType in the low byte
  std::string instanceName;   // "Joystick 1", "Mouse", ...
  std::string productName;    // the maker's name of the device
};

// What a device offers.
struct zpInputCaps {
  int axes = 0;
  int buttons = 0;
  int povs = 0;
};

// One buffered item; 20 bytes.
struct zpInputItem {
  uint32_t offset = 0;     // which control (data-format offset)
  uint32_t data = 0;       // its new value, motion or state
  uint32_t timeStamp = 0;  // milliseconds
  uint32_t sequence = 0;   // counts up over every device of the backend
  uint32_t appData = 0;    // unused
};
static_assert(sizeof(zpInputItem) == 20, "an input item is 20 bytes");

class zpInput;

// Flag of GetDeviceData: leave the items in the buffer.
const int zpGetData_Peek = 1;

// One created device. Created by zpInput::CreateDevice; deleting it unacquires and closes it.
class zpInputDevice {
 public:
  zpInputDevice(const zpInputDevice&) = delete;
  zpInputDevice& operator=(const zpInputDevice&) = delete;
  // Unacquires, leaves the backend's device list and closes the device.
  virtual ~zpInputDevice();

  // The device's axis, button and hat counts.
  virtual int GetCapabilities(zpInputCaps& caps);
  // Ties the device to a window (its id) with zpInputCoop bits; one of exclusive/non-exclusive and one of foreground/background.
  virtual int SetCooperativeLevel(unsigned int window, int flags);
  // Sets the data format (the device's own kind only); not while acquired.
  virtual int SetDataFormat(zpInputFormat format);
  // Sets a property; the range takes `value` as minimum and `value2` as maximum.
  virtual int SetProperty(zpInputProperty prop, zpInputHow how, int object, int value, int value2 = 0);
  // Reads a property; the range gives minimum and maximum.
  virtual int GetProperty(zpInputProperty prop, zpInputHow how, int object, int& value, int& value2);
  // Starts collecting items; zpDI_NOEFFECT when acquired already.
  virtual int Acquire();
  // Stops collecting and drops what is buffered; zpDI_NOEFFECT when not acquired.
  virtual int Unacquire();
  // Brings the device's state up to date; zpDI_NOEFFECT (items arrive through the pump).
  virtual int Poll();
  // Copies (and removes, unless zpGetData_Peek) up to *count items; *count becomes the number read.
  virtual int GetDeviceData(int itemSize, zpInputItem* items, int* count, int flags);

  // --- the backend's side ---
  // The device as enumerated.
  const zpInputInstance& GetInstance() const { return this->instance; }
  // The kind (zpInputDeviceType) of the device.
  int GetKind() const { return this->instance.type & 0xFF; }
  // True while items are collected.
  bool IsAcquired() const { return this->acquired; }
  // Items waiting to be read.
  int GetNumBuffered() const { return (int)this->buffer.size(); }
  // Buffers one item while acquired (up to the buffer size; beyond it the overflow is noted).
  void PutItem(uint32_t offset, uint32_t data);
  // Turns one pumped event of this device into items.
  void TakeEvent(const zpWindowEvent& e);
  // The application window lost the focus: a foreground device is lost until acquired again.
  void OnFocusLost();
  // The device went away: it cannot be acquired any more.
  void OnUnplugged();
  // The joystick id the pump's joystick events carry for this device (-1 for others).
  int GetJoyId() const { return this->joyId; }
  // The data a report (-32768..32767) of joystick axis `axis` gives under its range, dead zone and saturation.
  uint32_t ScaleAxis(int axis, int value) const;
  // The hat data (hundredths of a degree, or zpHatCentred) of zpHat bits.
  static uint32_t HatAngle(int bits);
  // The joystick format offset of axis `axis` (0..7), or -1.
  static int JoyAxisOffset(int axis);
  // Forgets the backend (it is going away).
  void Detach() { this->owner = nullptr; }

 protected:
  // A device of that instance with those counts; joystick events with `joyId` reach it.
  zpInputDevice(zpInput* owner, const zpInputInstance& instance, const zpInputCaps& caps, int joyId);
  // Sets the last known state of a joystick axis, so that a report of the same value gives no item.
  void SetAxisState(int axis, int value);
  // The axis (0..7) of a data-format offset of this device, or -1.
  int AxisOfOffset(int offset) const;

  zpInput* owner;
  zpInputInstance instance;
  zpInputCaps caps;
  int joyId;
  unsigned int window;
  int coopFlags;
  int format;
  int bufferSize;
  int axisMode;
  int deadZone[8];               // per axis, ten-thousandths
  int saturation[8];
  int rangeMin[8];
  int rangeMax[8];
  bool acquired;
  bool lost;
  bool unplugged;
  bool overflow;
  std::vector<zpInputItem> buffer;
  std::vector<int> axisState;    // last joystick axis reports
  std::vector<int> hatState;     // last hat bits
  std::vector<bool> buttonState; // last button states
  int mouseSum[3];               // absolute mouse axes
};

// The input service.
class zpInput {
 public:
  zpInput();
  zpInput(const zpInput&) = delete;
  zpInput& operator=(const zpInput&) = delete;
  // Detaches the devices still alive (they stay usable objects but read nothing new).
  virtual ~zpInput();

  // Starts the backend; a failure result when it cannot.
  virtual int Start() = 0;
  // Lists the attached devices in the order found.
  virtual int EnumDevices(std::vector<zpInputInstance>& found) = 0;
  // Creates the device of an enumerated instance.
  virtual int CreateDevice(const zpInputInstance& instance, zpInputDevice** device) = 0;
  // True when `window` names a window devices can be tied to.
  virtual bool IsWindow(unsigned int window) = 0;
  // Milliseconds for the items' time stamps.
  virtual uint32_t Now() = 0;

  // Hands one pumped event over: focus changes, and input of the devices that own it.
  void PutEvent(const zpWindowEvent& e);
  // True unless the application window lost the focus (and has not got it back).
  bool HasFocus() const { return this->focus; }
  // The next sequence number of an item.
  uint32_t NextSequence() { return ++this->sequence; }
  // Adds a device the backend made to the devices that see pumped events.
  void AddDevice(zpInputDevice* d);
  // Takes a device that goes away out of that list.
  void RemoveDevice(zpInputDevice* d);

 protected:
  std::vector<zpInputDevice*> devices;
  bool focus;
  uint32_t sequence;
};

// A new SDL2 backend (not started).
zpInput* zpNewSdlInput();
