// The engine's key codes: what key events carry and what input mappings
// name ("esc", "a", "f1", ... in zInputKeyTable). Header only, so the window
// handler's key table (zWin32WindowHandler::TranslateKey, from the platform's
// zpKey codes) and the input server share the numbers without linking.
#pragma once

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
