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

// Key codes (the names are those of zInputKeyTable).
enum zInputKey : int {
  Z_KEY_NONE = 0,
  Z_KEY_LBUTTON = 1, Z_KEY_RBUTTON = 2, Z_KEY_MBUTTON = 3,
  Z_KEY_BS = 4, Z_KEY_TAB = 5, Z_KEY_RETURN = 6, Z_KEY_SHIFT = 7, Z_KEY_CTRL = 8,
  Z_KEY_MENU = 9, Z_KEY_PAUSE = 10, Z_KEY_CAPITAL = 11, Z_KEY_ESC = 12, Z_KEY_SPACE = 13,
  Z_KEY_PRIOR = 14, Z_KEY_NEXT = 15, Z_KEY_END = 16, Z_KEY_HOME = 17, Z_KEY_LEFT = 18,
  Z_KEY_UP = 19, Z_KEY_RIGHT = 20, Z_KEY_DOWN = 21, Z_KEY_SELECT = 22, Z_KEY_PRINT = 23,
  Z_KEY_EXEC = 24, Z_KEY_SNAP = 25, Z_KEY_INSERT = 26, Z_KEY_DELETE = 27, Z_KEY_HELP = 28,
  Z_KEY_1 = 29, Z_KEY_2 = 30, Z_KEY_3 = 31, Z_KEY_4 = 32, Z_KEY_5 = 33,
  Z_KEY_6 = 34, Z_KEY_7 = 35, Z_KEY_8 = 36, Z_KEY_9 = 37, Z_KEY_0 = 38,
  Z_KEY_A = 39, Z_KEY_B, Z_KEY_C, Z_KEY_D, Z_KEY_E, Z_KEY_F, Z_KEY_G, Z_KEY_H, Z_KEY_I,
  Z_KEY_J, Z_KEY_K, Z_KEY_L, Z_KEY_M, Z_KEY_N, Z_KEY_O, Z_KEY_P, Z_KEY_Q, Z_KEY_R,
  Z_KEY_S, Z_KEY_T, Z_KEY_U, Z_KEY_V, Z_KEY_W, Z_KEY_X, Z_KEY_Y, Z_KEY_Z = 64,
  Z_KEY_LWIN = 65, Z_KEY_RWIN = 66, Z_KEY_APPS = 67,
  Z_KEY_NUM0 = 68, Z_KEY_NUM9 = 77,
  Z_KEY_MULT = 78, Z_KEY_PLUS = 79, Z_KEY_SEP = 80, Z_KEY_MINUS = 81, Z_KEY_DECIMAL = 82,
  Z_KEY_DIVIDE = 83,
  Z_KEY_F1 = 84, Z_KEY_F24 = 107,
  Z_KEY_NUMLOCK = 108, Z_KEY_SCROLL = 109,
  Z_KEY_SEMICOLON = 110, Z_KEY_SLASH = 111, Z_KEY_TILDE = 112, Z_KEY_LEFTBRACKET = 113,
  Z_KEY_BACKSLASH = 114, Z_KEY_RIGHTBRACKET = 115, Z_KEY_QUOTE = 116, Z_KEY_COMMA = 117,
  Z_KEY_UNDERBAR = 118, Z_KEY_PERIOD = 119, Z_KEY_EQUALITY = 120,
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
// The key code of a Windows virtual-key code (the window handler's translation); 0 for keys without one.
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
  // Sets the cursor position in window client pixels.
  void SetAbsPos(int x, int y) { this->absX = x; this->absY = y; }
  // The cursor's x position in client pixels.
  int GetAbsX() const { return this->absX; }
  // The cursor's y position in client pixels.
  int GetAbsY() const { return this->absY; }
  // Sets the cursor position divided by the display size (0..1).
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
