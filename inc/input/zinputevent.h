/*
  zInputEvent: one input occurrence of the current frame, and the naming
  scheme every producer and consumer of input shares.

  Producers (the window handler for the keyboard and the window mouse, the
  input devices for joysticks and relative mice) ask the input server for a
  new zeroed event, fill it and link it into the frame's event list:

      zInputServer* is = zInputServer::Instance();
      zInputEvent* e = is->NewEvent();
      e->SetType(Z_INPUT_KEY_DOWN);
      e->SetDeviceId(Z_INPUT_DEV_KEYB);          // keyb0
      e->SetKey(zInputKeyFromVirtualKey(vk));
      is->LinkEvent(e);                          // lives until FlushEvents

  Consumers walk the list with zInputServer::FirstEvent / NextEvent. The
  console marks the events it consumed as handled; handled events do not
  feed the input mappings.

  A device id holds the device number (counted from 0 per kind) in its low
  16 bits and the kind bit above them. Key codes 1..3 are the mouse buttons
  as virtual keys, 4..120 the named keys of zInputKeyTable; 0 is no key.
*/
#pragma once

#include "input/zinputkeys.h"
#include "util/znode.h"

// Event types; the words in quotes are what the event log prints.
enum zInputEventType : int {
  Z_INPUT_NONE = 0,
  Z_INPUT_KEY_DOWN = 1,         // "key_down": deviceId, key code
  Z_INPUT_KEY_UP = 2,           // "key_up": deviceId, key code
  Z_INPUT_KEY_CHAR = 3,         // "char": deviceId, character code
  Z_INPUT_MOUSE_MOVE = 4,       // "mouse_move": deviceId, absolute and relative position
  Z_INPUT_AXIS_MOVE = 5,        // "axis_move": deviceId, axis channel number, axis value
  Z_INPUT_BUTTON_DOWN = 6,      // "button_down": deviceId, button; window mice also the position
  Z_INPUT_BUTTON_UP = 7,        // "button_up": as button down
  Z_INPUT_BUTTON_DBLCLICK = 8,  // (no log name) double click of a window mouse button
};

// Kind bits of a device id.
enum zInputDeviceKind : int {
  Z_INPUT_DEV_KEYB = 0x10000,       // "keyb": the application window's keyboard (keyb0)
  Z_INPUT_DEV_MOUSE = 0x20000,      // "mouse": the application window's mouse (mouse0)
  Z_INPUT_DEV_JOY = 0x40000,        // "joy": joysticks and gamepads (joy<n>)
  Z_INPUT_DEV_JOYMOUSE = 0x80000,   // "joymouse": named by the log only
  Z_INPUT_DEV_PADMOUSE = 0x100000,  // "padmouse": named by the log only
  Z_INPUT_DEV_RELMOUSE = 0x200000,  // relative mice (relmouse<n>); the log prints "unknown"
  Z_INPUT_DEV_NUMBER_MASK = 0xFFFF, // the device number part
};

// Bits of zInputEvent flags.
enum zInputEventFlag : int {
  Z_INPUT_EVENT_HANDLED = 1,  // consumed by the console; does not feed mappings
};

// One entry of the key name table.
struct zInputKeyName {
  const char* name;
  int key;
};

// The named keys "bs" (4) to "equality" (120) in code order, ended by { nullptr, 0 }.
extern const zInputKeyName zInputKeyTable[];
// The key code of a key name, 0 when the name is unknown.
int zInputKeyByName(const char* name);
// The name of a key code, null for codes without a name.
const char* zInputKeyNameOf(int key);
// The key code of a virtual-key code (zpKey): the window handler's key table; 0 for keys without one.
int zInputKeyFromVirtualKey(int vk);
// The log word of an event type ("key_down" ... "button_up"), null for other types.
const char* zInputEventTypeName(int type);
// The log word of a device id's kind ("keyb", "mouse", "joy", "joymouse", "padmouse", else "unknown").
const char* zInputDeviceKindName(int deviceId);

class zInputEvent : public zNode {
 public:
  // Every field 0, not linked.
  zInputEvent();

  // Sets the event type (zInputEventType).
  void SetType(int t) { this->type = t; }
  // The event type.
  int GetType() const { return this->type; }
  // Sets all flag bits.
  void SetFlags(int f) { this->flags = f; }
  // The flag bits.
  int GetFlags() const { return this->flags; }
  // Marks the event as consumed (by the console) or not.
  void SetHandled(bool b) { this->flags = b ? (this->flags | Z_INPUT_EVENT_HANDLED) : (this->flags & ~Z_INPUT_EVENT_HANDLED); }
  // True when the event was consumed.
  bool IsHandled() const { return (this->flags & Z_INPUT_EVENT_HANDLED) != 0; }
  // Sets the device id (kind bit | device number).
  void SetDeviceId(int id) { this->deviceId = id; }
  // The device id.
  int GetDeviceId() const { return this->deviceId; }
  // Sets the key code of a key event (the axis field).
  void SetKey(int k) { this->axis = k; }
  // The key code of a key event.
  int GetKey() const { return this->axis; }
  // Sets the character code of a char event (the axis field).
  void SetChar(int c) { this->axis = c; }
  // The character code of a char event.
  int GetChar() const { return this->axis; }
  // Sets the button number of a button event (the axis field).
  void SetButton(int b) { this->axis = b; }
  // The button number of a button event.
  int GetButton() const { return this->axis; }
  // Sets the axis channel number of an axis event.
  void SetAxis(int a) { this->axis = a; }
  // The axis field (key, character, button or axis channel number).
  int GetAxis() const { return this->axis; }
  // Sets the value of an axis event.
  void SetAxisValue(float v) { this->axisValue = v; }
  // The value of an axis event.
  float GetAxisValue() const { return this->axisValue; }
  // Sets the cursor position in pixels of the picture (the client pixels of a window of the display's size).
  void SetAbsPos(int x, int y) { this->absX = x; this->absY = y; }
  // The cursor's x position in picture pixels.
  int GetAbsX() const { return this->absX; }
  // The cursor's y position in picture pixels.
  int GetAbsY() const { return this->absY; }
  // Sets the cursor position across the picture (0..1; the window handler reads it where the picture is shown).
  void SetRelPos(float x, float y) { this->relX = x; this->relY = y; }
  // The cursor's relative x position.
  float GetRelX() const { return this->relX; }
  // The cursor's relative y position.
  float GetRelY() const { return this->relY; }

 private:
  int type;
  int flags;
  int deviceId;
  int axis;
  float axisValue;
  int absX, absY;
  float relX, relY;
};
