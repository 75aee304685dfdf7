// The key tables: virtual-key codes to engine key codes (the window
// handler's table) and SDL keys to virtual-key codes (the SDL backend's).
#include <gtest/gtest.h>

#include <map>

#include "gfx2/zwin32windowhandler.h"
#include "platform/zpwindow_sdl.h"

namespace {

struct KeyCase {
  int vk;
  int code;
};

TEST(WindowKeyTable, VirtualKeysGiveTheEngineKeyCodes) {
  const KeyCase cases[] = {
      {0x01, 1},   {0x02, 2},   {0x04, 3},                               // mouse buttons
      {0x08, 4},   {0x09, 5},   {0x0D, 6},   {0x10, 7},   {0x11, 8},     // bs tab return shift ctrl
      {0x12, 9},   {0x13, 10},  {0x14, 11},  {0x1B, 12},                 // menu pause capital esc
      {0x20, 13},  {0x21, 14},  {0x2C, 25},  {0x2F, 28},                 // space prior snap help
      {0x31, 29},  {0x39, 37},  {0x30, 38},                              // digit 0 after 9
      {0x41, 39},  {0x5A, 64},                                           // a z
      {0x5B, 65},  {0x5D, 67},  {0x60, 68},  {0x69, 77},                 // lwin apps num0 num9
      {0x6A, 78},  {0x6F, 83},  {0x70, 84},  {0x87, 107},                // mult divide f1 f24
      {0x90, 108}, {0x91, 109},                                          // numlock scroll
      {0xBA, 110}, {0xBF, 111}, {0xC0, 112}, {0xDB, 113}, {0xDC, 114},   // punctuation, not in
      {0xDD, 115}, {0xDE, 116}, {0xBC, 117}, {0xBD, 118}, {0xBE, 119},   // virtual-key order
      {0xBB, 120},
      {0x00, 0},   {0x03, 0},   {0x05, 0},   {0x0C, 0},   {0x15, 0},     // keys without a code
      {0x3A, 0},   {0x40, 0},   {0x5E, 0},   {0x88, 0},   {0x92, 0},
      {0xB9, 0},   {0xC1, 0},   {0xDF, 0},   {0xFF, 0},   {-1, 0},   {0x141, 0},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(c.code, zWin32WindowHandler::TranslateKey(c.vk)) << "virtual key 0x" << std::hex << c.vk;
  }
}

TEST(WindowKeyTable, EveryNamedKeyCodeHasExactlyOneVirtualKey) {
  std::map<int, int> seen;  // key code -> virtual keys giving it
  for (int vk = 0; vk < 256; vk++) seen[zWin32WindowHandler::TranslateKey(vk)]++;
  for (int code = 1; code <= 120; code++) EXPECT_EQ(1, seen[code]) << "key code " << code;
  EXPECT_EQ(0, seen.count(121));
}

struct SdlKeyCase {
  SDL_Keycode sym;
  SDL_Scancode scancode;
  bool numLock;
  int vk;
};

TEST(WindowKeyTable, SdlKeysGiveVirtualKeys) {
  const SdlKeyCase cases[] = {
      {SDLK_a, SDL_SCANCODE_A, false, 0x41},
      {SDLK_z, SDL_SCANCODE_Z, false, 0x5A},
      // A French keyboard's A key sits where US keyboards have Q: the symbol decides.
      {SDLK_a, SDL_SCANCODE_Q, false, 0x41},
      {SDLK_0, SDL_SCANCODE_0, false, 0x30},
      {SDLK_9, SDL_SCANCODE_9, false, 0x39},
      {SDLK_F1, SDL_SCANCODE_F1, false, 0x70},
      {SDLK_F12, SDL_SCANCODE_F12, false, 0x7B},
      {SDLK_F13, SDL_SCANCODE_F13, false, 0x7C},
      {SDLK_F24, SDL_SCANCODE_F24, false, 0x87},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, false, 0x0D},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, false, 0x0D},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, false, 0x10},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, false, 0x10},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, false, 0x11},
      {SDLK_LALT, SDL_SCANCODE_LALT, false, 0x12},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false, 0x1B},
      {SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, false, 0x2C},
      {SDLK_LGUI, SDL_SCANCODE_LGUI, false, 0x5B},
      {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, false, 0xC0},
      {SDLK_EQUALS, SDL_SCANCODE_EQUALS, false, 0xBB},
      // The numeric pad: digits with Num Lock, cursor keys without.
      {SDLK_KP_5, SDL_SCANCODE_KP_5, true, 0x65},
      {SDLK_KP_5, SDL_SCANCODE_KP_5, false, 0x0C},
      {SDLK_KP_8, SDL_SCANCODE_KP_8, false, 0x26},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, true, 0x60},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, true, 0x6E},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, false, 0x2E},
      {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, false, 0x6A},
      // Symbols of other scripts fall back to the key's US position.
      {0x0444, SDL_SCANCODE_A, false, 0x41},   // Cyrillic ef
      {0x00DF, SDL_SCANCODE_MINUS, false, 0xBD},  // German sharp s
      {0x00FC, SDL_SCANCODE_LEFTBRACKET, false, 0xDB},
      {0x0661, SDL_SCANCODE_1, false, 0x31},
      {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, false, 0},
      {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, false, 0},
  };
  for (const SdlKeyCase& c : cases) {
    EXPECT_EQ(c.vk, zpSdlWindow::KeyToVirtualKey(c.sym, c.scancode, c.numLock))
        << "SDL key 0x" << std::hex << c.sym << " scancode " << std::dec << c.scancode;
  }
}

}  // namespace
