// zInputEvent, the key name table and the key and device naming helpers.
#include "input/zinputevent.h"

#include <cstring>

#include "gfx2/zwin32windowhandler.h"

// Every field starts at zero or Z_INPUT_NONE.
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

// Pairs of key name and key code. The {nullptr, 0} entry ends the scan in zInputKeyByName.
const zInputKeyName zInputKeyTable[] = {
    {"bs", 4},          {"tab", 5},           {"return", 6},       {"shift", 7},
    {"ctrl", 8},        {"menu", 9},          {"pause", 10},       {"capital", 11},
    {"esc", 12},        {"space", 13},        {"prior", 14},       {"next", 15},
    {"end", 16},        {"home", 17},         {"left", 18},        {"up", 19},
    {"right", 20},      {"down", 21},         {"select", 22},      {"print", 23},
    {"exec", 24},       {"snap", 25},         {"insert", 26},      {"delete", 27},
    {"help", 28},       {"1", 29},            {"2", 30},           {"3", 31},
    {"4", 32},          {"5", 33},            {"6", 34},           {"7", 35},
    {"8", 36},          {"9", 37},            {"0", 38},           {"a", 39},
    {"b", 40},          {"c", 41},            {"d", 42},           {"e", 43},
    {"f", 44},          {"g", 45},            {"h", 46},           {"i", 47},
    {"j", 48},          {"k", 49},            {"l", 50},           {"m", 51},
    {"n", 52},          {"o", 53},            {"p", 54},           {"q", 55},
    {"r", 56},          {"s", 57},            {"t", 58},           {"u", 59},
    {"v", 60},          {"w", 61},            {"x", 62},           {"y", 63},
    {"z", 64},          {"lwin", 65},         {"rwin", 66},        {"apps", 67},
    {"num0", 68},       {"num1", 69},         {"num2", 70},        {"num3", 71},
    {"num4", 72},       {"num5", 73},         {"num6", 74},        {"num7", 75},
    {"num8", 76},       {"num9", 77},         {"mult", 78},        {"plus", 79},
    {"sep", 80},        {"minus", 81},        {"decimal", 82},     {"divide", 83},
    {"f1", 84},         {"f2", 85},           {"f3", 86},          {"f4", 87},
    {"f5", 88},         {"f6", 89},           {"f7", 90},          {"f8", 91},
    {"f9", 92},         {"f10", 93},          {"f11", 94},         {"f12", 95},
    {"f13", 96},        {"f14", 97},          {"f15", 98},         {"f16", 99},
    {"f17", 100},       {"f18", 101},         {"f19", 102},        {"f20", 103},
    {"f21", 104},       {"f22", 105},         {"f23", 106},        {"f24", 107},
    {"numlock", 108},   {"scroll", 109},      {"semicolon", 110},  {"slash", 111},
    {"tilde", 112},     {"leftbracket", 113}, {"backslash", 114},  {"rightbracket", 115},
    {"quote", 116},     {"comma", 117},       {"underbar", 118},   {"period", 119},
    {"equality", 120},  {nullptr, 0},
};

int zInputKeyByName(const char* name) {
  if (!name) return Z_KEY_NONE;
  // A linear search with an exact, case-sensitive match; the first matching entry wins, and a null
  // or unknown name gives Z_KEY_NONE.
  for (const zInputKeyName* k = zInputKeyTable; k->name; k++) {
    if (0 == std::strcmp(k->name, name)) return k->key;
  }
  return Z_KEY_NONE;
}

const char* zInputKeyNameOf(int key) {
  // The table runs in code order from 4 without gaps.
  if (key < Z_KEY_BS || key > Z_KEY_EQUALITY) return nullptr;
  // The index is the code minus Z_KEY_BS: code 39 sits 35 entries after "bs", so it gives "a".
  return zInputKeyTable[key - Z_KEY_BS].name;
}

// The translation from virtual keys is left entirely to zWin32WindowHandler::TranslateKey.
int zInputKeyFromVirtualKey(int vk) { return zWin32WindowHandler::TranslateKey(vk); }

const char* zInputEventTypeName(int type) {
  static const char* const names[] = {"key_down", "key_up", "char", "mouse_move",
                                      "axis_move", "button_down", "button_up"};
  // names is indexed from Z_INPUT_KEY_DOWN, so its order must follow the type constants; types
  // outside KEY_DOWN..BUTTON_UP give nullptr.
  if (type < Z_INPUT_KEY_DOWN || type > Z_INPUT_BUTTON_UP) return nullptr;
  return names[type - Z_INPUT_KEY_DOWN];
}

const char* zInputDeviceKindName(int deviceId) {
  // Bits are tested in this order, so an id with several kind bits gets the first one: keyb before
  // mouse, joy, joymouse and padmouse. An id with none of these bits gives "unknown".
  if (deviceId & Z_INPUT_DEV_KEYB) return "keyb";
  if (deviceId & Z_INPUT_DEV_MOUSE) return "mouse";
  if (deviceId & Z_INPUT_DEV_JOY) return "joy";
  if (deviceId & Z_INPUT_DEV_JOYMOUSE) return "joymouse";
  if (deviceId & Z_INPUT_DEV_PADMOUSE) return "padmouse";
  return "unknown";
}
