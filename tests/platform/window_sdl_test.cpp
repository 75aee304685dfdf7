// The SDL backend on SDL's offscreen driver (the test main chooses it): a
// real window opens, places, goes fullscreen, carries an OpenGL 3.3 core
// context and pumps without waiting; SDL events become neutral events; the
// window handler runs on it and publishes the window's id.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/zenv.h"
#include "platform/zpwindow_sdl.h"
#include "window_fixture.h"

namespace {

bool Offscreen() {
  const char* d = zpSdlWindow::GetVideoDriver();
  return d && std::strcmp(d, "offscreen") == 0;
}

// An open SDL window with the events SDL queued by itself drained.
class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win.Open("sdl test", 320, 240, zpWindow::StyleWindowed));
    std::vector<zpWindowEvent> drained;
    win.Pump(drained);
  }
  void TearDown() override { win.Close(); }

  void Push(SDL_Event e) { ASSERT_EQ(1, SDL_PushEvent(&e)); }
  SDL_Event Event(Uint32 type) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    return e;
  }
  std::vector<zpWindowEvent> PumpAll() {
    std::vector<zpWindowEvent> events;
    win.Pump(events);
    return events;
  }

  zpSdlWindow win;
};

TEST_F(SdlWindowTest, OpensPlacesAndPumpsWithoutWaiting) {
  EXPECT_TRUE(win.IsOpen());
  EXPECT_NE(0u, win.GetId());
  ASSERT_NE(nullptr, win.GetSdlWindow());
  EXPECT_EQ((void*)win.GetSdlWindow(), win.GetNativeHandle());
  EXPECT_TRUE(SDL_GetWindowFlags(win.GetSdlWindow()) & SDL_WINDOW_OPENGL);
  EXPECT_TRUE(SDL_GetWindowFlags(win.GetSdlWindow()) & SDL_WINDOW_HIDDEN);
  EXPECT_FALSE(win.Open("again", 10, 10, zpWindow::StyleWindowed));

  win.SetTitle("placed");
  EXPECT_STREQ("placed", SDL_GetWindowTitle(win.GetSdlWindow()));
  win.Restore();
  win.Place(10, 20, 200, 100, true);
  int w = 0;
  int h = 0;
  win.GetClientSize(w, h);
  EXPECT_EQ(200, w);
  EXPECT_EQ(100, h);
  win.SetFullscreen(true, 320, 240);
  EXPECT_TRUE(win.IsFullscreen());
  win.Place(0, 0, 160, 120, false);
  EXPECT_FALSE(win.IsFullscreen());
  win.Minimize();
  win.Restore();

  // Nothing queued: every pump returns at once. A pump that waits for events
  // waits in every call; one the machine merely delays is one of a few, so
  // the middle of 200 pump times tells them apart under any load.
  std::vector<double> times;
  for (int i = 0; i < 200; i++) {
    const auto start = std::chrono::steady_clock::now();
    PumpAll();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + 100, times.end());
  EXPECT_LT(times[100], 0.001);
}

TEST_F(SdlWindowTest, CarriesAnOpenGlCoreContext) {
  void* ctx = win.CreateGLContext();
  ASSERT_NE(nullptr, ctx);
  EXPECT_TRUE(win.MakeGLCurrent(ctx));
  typedef const unsigned char* (*GetStringFn)(unsigned int);
  typedef void (*GetIntegervFn)(unsigned int, int*);
  GetStringFn getString = reinterpret_cast<GetStringFn>(win.GetGLProcAddress("glGetString"));
  GetIntegervFn getIntegerv = reinterpret_cast<GetIntegervFn>(win.GetGLProcAddress("glGetIntegerv"));
  ASSERT_NE(nullptr, getString);
  ASSERT_NE(nullptr, getIntegerv);
  int major = 0;
  int minor = 0;
  int profile = 0;
  getIntegerv(0x821B, &major);  // GL_MAJOR_VERSION
  getIntegerv(0x821C, &minor);  // GL_MINOR_VERSION
  getIntegerv(0x9126, &profile);  // GL_CONTEXT_PROFILE_MASK
  EXPECT_GE(major * 10 + minor, 33) << getString(0x1F02);
  EXPECT_TRUE(profile & 1) << "core profile";
  int dw = 0;
  int dh = 0;
  win.GetDrawableSize(dw, dh);
  EXPECT_EQ(320, dw);
  EXPECT_EQ(240, dh);
  win.SwapGLBuffers();
  win.DeleteGLContext(ctx);
}

TEST_F(SdlWindowTest, CursorAndGammaAreRefusedWhereThePlatformHasNone) {
  const unsigned char pixels[4 * 4 * 4] = {};
  EXPECT_FALSE(win.SetCustomCursor(nullptr, 4, 4, 0, 0));
  EXPECT_FALSE(win.SetCustomCursor(pixels, 0, 4, 0, 0));
  EXPECT_FALSE(win.SetCustomCursor(pixels, 4000, 4000, 0, 0));
  win.SetCursorMode(zpWindow::CursorHidden);
  win.SetCursorMode(zpWindow::CursorCustom);
  win.SetCursorMode(zpWindow::CursorSystem);
  win.WarpCursor(5, 5);
  int x = -1;
  int y = -1;
  EXPECT_TRUE(win.GetCursorPos(x, y));
  unsigned short ramp[256];
  for (int i = 0; i < 256; i++) ramp[i] = (unsigned short)(i * 256);
  EXPECT_FALSE(win.SetGammaRamp(nullptr, ramp, ramp));
  if (Offscreen()) {
    // Offscreen there is neither a cursor nor a display ramp.
    EXPECT_FALSE(win.SetCustomCursor(pixels, 4, 4, 1, 1));
    EXPECT_FALSE(win.SetGammaRamp(ramp, ramp, ramp));
  }
}

TEST_F(SdlWindowTest, SdlEventsBecomeNeutralEvents) {
  const Uint32 id = win.GetId();
  SDL_Event e = Event(SDL_KEYDOWN);
  e.key.windowID = id;
  e.key.keysym.sym = SDLK_RETURN;
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  e.key.keysym.mod = KMOD_LALT;
  e.key.repeat = 1;
  Push(e);
  e = Event(SDL_KEYUP);
  e.key.windowID = id;
  e.key.keysym.sym = SDLK_KP_4;
  e.key.keysym.scancode = SDL_SCANCODE_KP_4;
  e.key.keysym.mod = KMOD_NUM | KMOD_RSHIFT;
  Push(e);
  // Text input: one event per code point of 32 and above; malformed bytes and control characters are dropped.
  e = Event(SDL_TEXTINPUT);
  e.text.windowID = id;
  std::strcpy(e.text.text, "A\xC3\xA9\xE2\x82\xAC\x01\xFF\xC0\xAF z");
  Push(e);
  e = Event(SDL_MOUSEMOTION);
  e.motion.windowID = id;
  e.motion.x = 10;
  e.motion.y = 20;
  e.motion.xrel = 3;
  e.motion.yrel = -4;
  Push(e);
  e = Event(SDL_MOUSEBUTTONDOWN);
  e.button.windowID = id;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.clicks = 2;  // a double click is still a button down
  e.button.x = 7;
  e.button.y = 8;
  Push(e);
  e = Event(SDL_MOUSEBUTTONUP);
  e.button.windowID = id;
  e.button.button = SDL_BUTTON_X1;
  Push(e);
  e = Event(SDL_MOUSEWHEEL);
  e.wheel.windowID = id;
  e.wheel.y = -1;
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  Push(e);
  // Another window's event, a quit request and a stale minimize are not reported.
  e = Event(SDL_KEYDOWN);
  e.key.windowID = id + 100;
  e.key.keysym.sym = SDLK_b;
  Push(e);
  Push(Event(SDL_QUIT));
  e = Event(SDL_WINDOWEVENT);
  e.window.windowID = id;
  e.window.event = SDL_WINDOWEVENT_MINIMIZED;
  Push(e);
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  Push(e);
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  Push(e);
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  Push(e);
  e = Event(SDL_JOYAXISMOTION);
  e.jaxis.which = 3;
  e.jaxis.axis = 1;
  e.jaxis.value = -32768;
  Push(e);

  const std::vector<zpWindowEvent> got = PumpAll();
  std::vector<zpWindowEventType> types;
  for (const zpWindowEvent& ev : got) types.push_back(ev.type);
  const std::vector<zpWindowEventType> expected = {
      zpEvent_KeyDown, zpEvent_KeyUp,       zpEvent_Char,    zpEvent_Char,
      zpEvent_Char,    zpEvent_Char,        zpEvent_Char,    zpEvent_MouseMove,
      zpEvent_ButtonDown, zpEvent_ButtonUp, zpEvent_Wheel,   zpEvent_FocusGained,
      zpEvent_Exposed, zpEvent_Close,       zpEvent_JoyAxis,
  };
  ASSERT_EQ(expected, types);
  EXPECT_EQ(zpKey_Return, got[0].key);
  EXPECT_EQ(zpMod_Alt, got[0].mods);
  EXPECT_TRUE(got[0].repeat);
  EXPECT_EQ(zpKey_Numpad0 + 4, got[1].key);
  EXPECT_EQ(zpMod_Shift | zpMod_NumLock, got[1].mods);
  EXPECT_EQ('A', got[2].code);
  EXPECT_EQ(0xE9, got[3].code);
  EXPECT_EQ(0x20AC, got[4].code);
  EXPECT_EQ(' ', got[5].code);
  EXPECT_EQ('z', got[6].code);
  EXPECT_EQ(10, got[7].x);
  EXPECT_EQ(20, got[7].y);
  EXPECT_EQ(3, got[7].dx);
  EXPECT_EQ(-4, got[7].dy);
  EXPECT_EQ(1, got[8].button);
  EXPECT_EQ(7, got[8].x);
  EXPECT_EQ(8, got[8].y);
  EXPECT_EQ(3, got[9].button);
  EXPECT_EQ(1, got[10].dy);
  EXPECT_EQ(3, got[14].device);
  EXPECT_EQ(1, got[14].index);
  EXPECT_EQ(-32768, got[14].value);
}

// A handler that ends the pump on a close request, as the graphics device's does.
class QuittingHandler : public zWin32WindowHandler {
 public:
  bool OnCloseRequested() override { return true; }
};

// Events posted on the window's own queue come out of the pump as the window system's would, after what was
// queued before them; a key is given by its virtual key code (its SDL symbol and scan code are found).
TEST_F(SdlWindowTest, PostedInputComesOutOfThePumpInOrder) {
  Push(Event(SDL_KEYMAPCHANGED));  // something of SDL's own, queued first
  zpWindowEvent key;
  key.type = zpEvent_KeyDown;
  key.key = zpKey_F1 + 1;
  key.mods = zpMod_Shift;
  zpWindowEvent letter = key;
  letter.type = zpEvent_KeyUp;
  letter.key = 'Q';
  letter.mods = 0;
  zpWindowEvent ch;
  ch.type = zpEvent_Char;
  ch.code = 0xe9;  // e with an acute accent: two bytes of UTF-8 on the way
  zpWindowEvent move;
  move.type = zpEvent_MouseMove;
  move.x = 31;
  move.y = 17;
  move.dx = 3;
  move.dy = -2;
  zpWindowEvent down;
  down.type = zpEvent_ButtonDown;
  down.button = 1;
  down.x = 31;
  down.y = 17;
  zpWindowEvent wheel;
  wheel.type = zpEvent_Wheel;
  wheel.dy = -1;
  for (const zpWindowEvent& e : {key, letter, ch, move, down, wheel}) EXPECT_TRUE(win.PostEvent(e)) << e.type;
  zpWindowEvent close;
  close.type = zpEvent_Close;
  EXPECT_FALSE(win.PostEvent(close)) << "only input is posted";
  zpWindowEvent noKey = key;
  noKey.key = 0x07;
  EXPECT_FALSE(win.PostEvent(noKey)) << "a virtual key no key gives";

  const std::vector<zpWindowEvent> got = PumpAll();
  ASSERT_EQ(6u, got.size());
  EXPECT_EQ(zpEvent_KeyDown, got[0].type);
  EXPECT_EQ(zpKey_F1 + 1, got[0].key);
  EXPECT_EQ(zpMod_Shift, got[0].mods & zpMod_Shift);
  EXPECT_EQ(zpEvent_KeyUp, got[1].type);
  EXPECT_EQ('Q', got[1].key);
  EXPECT_EQ(zpEvent_Char, got[2].type);
  EXPECT_EQ(0xe9, got[2].code);
  EXPECT_EQ(zpEvent_MouseMove, got[3].type);
  EXPECT_EQ(31, got[3].x);
  EXPECT_EQ(17, got[3].y);
  EXPECT_EQ(3, got[3].dx);
  EXPECT_EQ(-2, got[3].dy);
  EXPECT_EQ(zpEvent_ButtonDown, got[4].type);
  EXPECT_EQ(1, got[4].button);
  EXPECT_EQ(zpEvent_Wheel, got[5].type);
  EXPECT_EQ(-1, got[5].dy);

  win.Close();
  EXPECT_FALSE(win.PostEvent(key)) << "closed";
}

TEST_F(WindowKernelTest, HandlerRunsOnARealWindow) {
  zTestInputSink* sink = NewSink();
  ASSERT_NE(nullptr, sink);
  QuittingHandler handler;
  handler.SetDisplayMode(zDisplayMode2("Jovar", zDisplayMode2::Windowed, 0, 0, 320, 240, true, false, nullptr));
  ASSERT_TRUE(handler.OpenWindow());
  zpSdlWindow* sdl = dynamic_cast<zpSdlWindow*>(handler.GetWindowBackend());
  ASSERT_NE(nullptr, sdl);
  zEnv* hwnd = dynamic_cast<zEnv*>(ks->Lookup("/sys/env/hwnd"));
  ASSERT_NE(nullptr, hwnd);
  EXPECT_NE(0, hwnd->GetI());
  EXPECT_EQ((int)SDL_GetWindowID(sdl->GetSdlWindow()), hwnd->GetI());
  handler.AdjustWindowForChange();
  handler.RestoreWindow();
  EXPECT_FALSE(handler.IsWindowMinimized());
  for (int i = 0; i < 10; i++) EXPECT_TRUE(handler.Trigger());

  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_KEYDOWN;
  e.key.windowID = handler.GetHwnd();
  e.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&e);
  sink->events.clear();
  EXPECT_TRUE(handler.Trigger());
  ASSERT_EQ(1u, sink->events.size());
  EXPECT_EQ(zWindowInputEvent::KeyDown, sink->events[0].type);
  EXPECT_EQ(12, sink->events[0].axis);

  SDL_zero(e);
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = handler.GetHwnd();
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
  EXPECT_FALSE(handler.Trigger());
  handler.CloseWindow();
}

}  // namespace
