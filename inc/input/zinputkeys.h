// The engine's key codes and their names: what key events carry and what
// input mappings name ("esc", "a", "f1", ... in zInputKeyTable). Header
// only, so the window handler's key table (zWin32WindowHandler::TranslateKey,
// from the platform's zpKey codes), the graphics server's window input
// commands and the input server share them without linking.
#pragma once

#include <cstring>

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
inline constexpr zInputKeyName zInputKeyTable[] = {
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

// The key code of a key name, 0 when the name is unknown.
inline int zInputKeyByName(const char* name) {
  if (!name) return Z_KEY_NONE;
  for (const zInputKeyName* k = zInputKeyTable; k->name; k++) {
    if (0 == std::strcmp(k->name, name)) return k->key;
  }
  return Z_KEY_NONE;
}
