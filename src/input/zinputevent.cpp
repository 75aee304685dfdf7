// zInputEvent, the key name table and the key and device naming helpers.
#include "input/zinputevent.h"

#include "gfx2/zwin32windowhandler.h"

zInputEvent::zInputEvent()
    : type(Z_INPUT_NONE),
      flags(0),
      deviceId(0),
      axis(0),
      axisValue(0.0f),
      absX(0),
      absY(0),
      relX(0.0f),
      relY(0.0f) {}

const char* zInputKeyNameOf(int key) {
  // The table runs in code order from 4 without gaps.
  if (key < Z_KEY_BS || key > Z_KEY_EQUALITY) return nullptr;
  return zInputKeyTable[key - Z_KEY_BS].name;
}

int zInputKeyFromVirtualKey(int vk) { return zWin32WindowHandler::TranslateKey(vk); }

const char* zInputEventTypeName(int type) {
  static const char* const names[] = {"key_down", "key_up", "char", "mouse_move",
                                      "axis_move", "button_down", "button_up"};
  if (type < Z_INPUT_KEY_DOWN || type > Z_INPUT_BUTTON_UP) return nullptr;
  return names[type - Z_INPUT_KEY_DOWN];
}

const char* zInputDeviceKindName(int deviceId) {
  if (deviceId & Z_INPUT_DEV_KEYB) return "keyb";
  if (deviceId & Z_INPUT_DEV_MOUSE) return "mouse";
  if (deviceId & Z_INPUT_DEV_JOY) return "joy";
  if (deviceId & Z_INPUT_DEV_JOYMOUSE) return "joymouse";
  if (deviceId & Z_INPUT_DEV_PADMOUSE) return "padmouse";
  return "unknown";
}
