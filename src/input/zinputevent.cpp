// zInputEvent, the key name table and the key and device naming helpers.
#include "input/zinputevent.h"

#include <cstring>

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
  for (const zInputKeyName* k = zInputKeyTable; k->name; k++) {
    if (0 == std::strcmp(k->name, name)) return k->key;
  }
  return Z_KEY_NONE;
}

const char* zInputKeyNameOf(int key) {
  // The table runs in code order from 4 without gaps.
  if (key < Z_KEY_BS || key > Z_KEY_EQUALITY) return nullptr;
  return zInputKeyTable[key - Z_KEY_BS].name;
}

int zInputKeyFromVirtualKey(int vk) {
  switch (vk) {
    case 0x01: return Z_KEY_LBUTTON;
    case 0x02: return Z_KEY_RBUTTON;
    case 0x04: return Z_KEY_MBUTTON;
    case 0x08: return Z_KEY_BS;
    case 0x09: return Z_KEY_TAB;
    case 0x0D: return Z_KEY_RETURN;
    case 0x10: return Z_KEY_SHIFT;
    case 0x11: return Z_KEY_CTRL;
    case 0x12: return Z_KEY_MENU;
    case 0x13: return Z_KEY_PAUSE;
    case 0x14: return Z_KEY_CAPITAL;
    case 0x1B: return Z_KEY_ESC;
    case 0x20: return Z_KEY_SPACE;
    case 0x30: return Z_KEY_0;
    case 0x5B: return Z_KEY_LWIN;
    case 0x5C: return Z_KEY_RWIN;
    case 0x5D: return Z_KEY_APPS;
    case 0x90: return Z_KEY_NUMLOCK;
    case 0x91: return Z_KEY_SCROLL;
    case 0xBA: return Z_KEY_SEMICOLON;
    case 0xBF: return Z_KEY_SLASH;
    case 0xC0: return Z_KEY_TILDE;
    case 0xDB: return Z_KEY_LEFTBRACKET;
    case 0xDC: return Z_KEY_BACKSLASH;
    case 0xDD: return Z_KEY_RIGHTBRACKET;
    case 0xDE: return Z_KEY_QUOTE;
    case 0xBC: return Z_KEY_COMMA;
    case 0xBD: return Z_KEY_UNDERBAR;
    case 0xBE: return Z_KEY_PERIOD;
    case 0xBB: return Z_KEY_EQUALITY;
    default: break;
  }
  if (vk >= 0x21 && vk <= 0x2F) return Z_KEY_PRIOR + (vk - 0x21);  // prior .. help
  if (vk >= 0x31 && vk <= 0x39) return Z_KEY_1 + (vk - 0x31);      // digit keys 1..9
  if (vk >= 0x41 && vk <= 0x5A) return Z_KEY_A + (vk - 0x41);      // letters
  if (vk >= 0x60 && vk <= 0x69) return Z_KEY_NUM0 + (vk - 0x60);   // numeric pad digits
  if (vk >= 0x6A && vk <= 0x6F) return Z_KEY_MULT + (vk - 0x6A);   // mult .. divide
  if (vk >= 0x70 && vk <= 0x87) return Z_KEY_F1 + (vk - 0x70);     // f1 .. f24
  return Z_KEY_NONE;
}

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
