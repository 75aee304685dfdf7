// The application window on the platform's window backend: opening,
// placing, the message pump and the window procedure.
#include "gfx2/zwin32windowhandler.h"

#include <algorithm>

#include "input/zinputkeys.h"
#include "kernel/zenv.h"
#include "kernel/zkernelserver.h"

zWin32WindowHandler::zWin32WindowHandler() : zWin32WindowHandler(nullptr) {}

zWin32WindowHandler::zWin32WindowHandler(zpWindow* backend)
    : window(backend ? backend : zpNewSdlWindow()), hWnd(0), parentHwnd(0), hAccel(false), appliedCursor(-1) {}

zWin32WindowHandler::~zWin32WindowHandler() {
  delete this->window;
  this->window = nullptr;
}

void zWin32WindowHandler::SetWindowBackend(zpWindow* backend) {
  z_assert(!this->windowOpen);
  z_assert(backend);
  if (backend != this->window) {
    delete this->window;
    this->window = backend;
  }
  this->appliedCursor = -1;
}

// ---- hooks (defaults) ----

bool zWin32WindowHandler::OnSetCursor() {
  return false;
}

bool zWin32WindowHandler::OnMouseMove() {
  return false;
}

void zWin32WindowHandler::OnPaint() {}

void zWin32WindowHandler::OnToggleFullscreen() {}

void zWin32WindowHandler::OnMinimized(bool minimized) {
  this->windowMinimized = minimized;
  zWindowInputSink* sink = this->GetInputSink();
  if (sink) sink->OnWindowFocus(!minimized);
}

bool zWin32WindowHandler::OnCloseRequested() {
  return false;
}

// ---- window life ----

bool zWin32WindowHandler::OpenWindow() {
  z_assert(!this->windowOpen);
  z_assert(this->window);
  zKernelServer* ks = zKernelServer::ks;

  // A host may name a parent window: the window then becomes its child, of the parent's size.
  this->parentHwnd = 0;
  zEnv* parentEnv = ks ? dynamic_cast<zEnv*>(ks->Lookup("/sys/env/parent_hwnd")) : nullptr;
  if (parentEnv) {
    int pw = 0;
    int ph = 0;
    const bool isInt = parentEnv->GetType() == zArg::Int;
    const unsigned int parent = isInt ? (unsigned int)parentEnv->GetI() : 0;
    if (parent != 0 && this->window->GetParentClientSize(parent, pw, ph) && pw > 0 && ph > 0) {
      this->parentHwnd = parent;
      this->displayMode.SetWidth((unsigned short)std::min(pw, 0xFFFF));
      this->displayMode.SetHeight((unsigned short)std::min(ph, 0xFFFF));
      this->displayMode.SetType(zDisplayMode2::ChildWindow);
    } else {
      z_printf("zWin32WindowHandler::OpenWindow(): /sys/env/parent_hwnd names no usable parent window, "
               "opening a top-level window\n");
    }
  }

  // The accelerator table: Alt+Enter toggles fullscreen.
  this->hAccel = true;

  const zpWindow::Style style = this->parentHwnd ? zpWindow::StyleChild : zpWindow::StyleWindowed;
  this->window->Open(this->displayMode.GetWindowTitle(), this->displayMode.GetWidth(), this->displayMode.GetHeight(),
                     style);
  this->hWnd = this->window->GetId();
  if (!this->hWnd) {
    // The size comes from the command line or a script: a window the window
    // system refuses (too large, no display) fails the open, it is no bug.
    z_printf("zWin32WindowHandler::OpenWindow(): could not create a window of %u x %u\n",
             (unsigned)this->displayMode.GetWidth(), (unsigned)this->displayMode.GetHeight());
    this->hAccel = false;
    return false;
  }
  this->appliedCursor = -1;

  if (ks) {
    zEnv* env = dynamic_cast<zEnv*>(ks->New("zenv", "/sys/env/hwnd"));
    if (env && (env->GetType() == zArg::Void || env->GetType() == zArg::Int)) {
      env->SetI((int)this->hWnd);
    } else {
      z_printf("zWin32WindowHandler::OpenWindow(): /sys/env/hwnd is not an int variable, window id not published\n");
    }
  }

  this->windowOpen = true;
  this->windowMinimized = true;
  return true;
}

void zWin32WindowHandler::CloseWindow() {
  z_assert(this->windowOpen);
  z_assert(this->window);
  if (this->hWnd) {
    z_assert(this->windowOpen);
    this->window->Close();
    this->hWnd = 0;
    this->windowOpen = false;
  }
  this->hAccel = false;
  this->appliedCursor = -1;
}

void zWin32WindowHandler::SetWindowTitle(const char* title) {
  this->displayMode.SetWindowTitle(title);
  if (this->hWnd) this->window->SetTitle(this->displayMode.GetWindowTitle());
}

void zWin32WindowHandler::AdjustWindowForChange() {
  z_assert(this->hWnd);
  z_assert(this->windowOpen);
  z_assert(this->windowMinimized);
  switch (this->displayMode.GetType()) {
    case zDisplayMode2::Fullscreen:
      this->window->SetStyle(zpWindow::StyleFullscreen);
      break;
    case zDisplayMode2::ChildWindow:
      this->window->SetStyle(zpWindow::StyleChild);
      break;
    default:
      this->window->SetStyle(zpWindow::StyleWindowed);
      break;
  }
}

void zWin32WindowHandler::RestoreWindow() {
  z_assert(this->hWnd);
  z_assert(this->windowOpen);

  this->window->SetTitle(this->displayMode.GetWindowTitle());
  this->window->Restore();

  const int modeW = this->displayMode.GetWidth();
  const int modeH = this->displayMode.GetHeight();
  const int x = this->displayMode.GetXPos();
  const int y = this->displayMode.GetYPos();
  switch (this->displayMode.GetType()) {
    case zDisplayMode2::Fullscreen:
      this->window->SetFullscreen(true, modeW, modeH);
      break;
    case zDisplayMode2::ChildWindow:
      if (this->parentHwnd) {
        int pw = modeW;
        int ph = modeH;
        if (!this->window->GetParentClientSize(this->parentHwnd, pw, ph)) {
          pw = modeW;
          ph = modeH;
        }
        // The child is cut at the parent's right and bottom edges; a position
        // past an edge still leaves one pixel, since a display size is never 0.
        int w = (modeW + x > pw) ? pw - x : modeW;
        int h = (modeH + y > ph) ? ph - y : modeH;
        w = std::clamp(w, 1, 0xFFFF);
        h = std::clamp(h, 1, 0xFFFF);
        this->displayMode.SetWidth((unsigned short)w);
        this->displayMode.SetHeight((unsigned short)h);
        this->window->PlaceInParent(this->parentHwnd, x, y, w, h);
        break;
      }
      this->window->Place(x, y, modeW, modeH, false);
      break;
    case zDisplayMode2::AlwaysOnTop:
      this->window->Place(x, y, modeW, modeH, true);
      break;
    default:
      this->window->Place(x, y, modeW, modeH, false);
      break;
  }
  this->windowMinimized = false;
}

void zWin32WindowHandler::MinimizeWindow() {
  z_assert(this->hWnd);
  z_assert(this->windowOpen);
  if (!this->windowMinimized) {
    if (this->displayMode.GetType() != zDisplayMode2::ChildWindow) this->window->Minimize();
    this->windowMinimized = true;
  }
}

// ---- message pump and window procedure ----

bool zWin32WindowHandler::Trigger() {
  if (this->skipMsgLoop) return true;
  std::vector<zpWindowEvent> events;
  events.swap(this->eventBuffer);
  events.clear();
  this->window->Pump(events);
  for (const zpWindowEvent& e : events) this->WindowProc(e);
  events.clear();
  this->eventBuffer.swap(events);
  return !this->quitRequested;
}

bool zWin32WindowHandler::TranslateAccelerator(const zpWindowEvent& e) {
  if (!this->hAccel || !this->hWnd) return false;
  if (e.type != zpEvent_KeyDown || e.key != zpKey_Return) return false;
  if ((e.mods & (zpMod_Alt | zpMod_Ctrl | zpMod_Shift)) != zpMod_Alt) return false;
  // A held Alt+Enter toggles once, not at every auto-repeat.
  if (!e.repeat) this->OnToggleFullscreen();
  return true;
}

zpPresentArea zWin32WindowHandler::GetPresentArea() const {
  int w = 0;
  int h = 0;
  if (this->window && this->windowOpen) this->window->GetClientSize(w, h);
  return zpGetPresentArea(this->displayMode.GetWidth(), this->displayMode.GetHeight(), w, h);
}

bool zWin32WindowHandler::PutMouseEvent(zWindowInputSink* sink, int type, int button, int x, int y) {
  // The position in the picture under the pointer, wherever the picture is shown in the window now.
  const zpPicturePoint p =
      zpWindowToPicture(this->GetPresentArea(), this->displayMode.GetWidth(), this->displayMode.GetHeight(), x, y);
  zWindowInputEvent ie;
  ie.type = type;
  ie.deviceId = zWindowInputEvent::Mouse0;
  ie.axis = button;
  ie.absX = p.x;
  ie.absY = p.y;
  ie.relX = p.relX;
  ie.relY = p.relY;
  return sink->PutWindowEvent(ie);
}

void zWin32WindowHandler::WindowProc(const zpWindowEvent& e) {
  zWindowInputSink* sink = this->GetInputSink();
  if (sink) sink->PutWindowRawEvent(e);

  switch (e.type) {
    case zpEvent_Minimized:
      this->OnMinimized(true);
      this->window->CaptureMouse(false);
      break;
    case zpEvent_Restored:
      this->OnMinimized(false);
      this->window->CaptureMouse(false);
      break;
    case zpEvent_FocusGained:
    case zpEvent_FocusLost:
      if (sink) {
        sink->OnWindowFocus(e.type == zpEvent_FocusGained);
        this->window->CaptureMouse(false);
      }
      break;
    case zpEvent_Exposed:
      this->OnPaint();
      break;
    case zpEvent_Close:
      // A child window's close belongs to its host.
      if (!this->parentHwnd && this->OnCloseRequested()) this->quitRequested = true;
      break;
    case zpEvent_MouseEnter:
      if (!this->OnSetCursor()) this->ApplyCursor(zpWindow::CursorSystem);
      break;
    case zpEvent_KeyDown:
    case zpEvent_KeyUp:
      if (this->TranslateAccelerator(e)) break;
      if (sink) {
        zWindowInputEvent ie;
        ie.type = (e.type == zpEvent_KeyDown) ? zWindowInputEvent::KeyDown : zWindowInputEvent::KeyUp;
        ie.deviceId = zWindowInputEvent::Keyboard0;
        ie.axis = TranslateKey(e.key);
        sink->PutWindowEvent(ie);
      }
      break;
    case zpEvent_Char:
      // The engine's text is 8-bit: characters beyond 255 have no code in it.
      if (sink && e.code >= 32 && e.code <= 255) {
        zWindowInputEvent ie;
        ie.type = zWindowInputEvent::Char;
        ie.deviceId = zWindowInputEvent::Keyboard0;
        ie.axis = e.code;
        sink->PutWindowEvent(ie);
      }
      break;
    case zpEvent_MouseMove:
      // The cursor is set whenever the mouse moves over the window.
      if (!this->OnSetCursor()) this->ApplyCursor(zpWindow::CursorSystem);
      if (sink) {
        this->PutMouseEvent(sink, zWindowInputEvent::MouseMove, 0, e.x, e.y);
        this->OnMouseMove();
      }
      break;
    case zpEvent_ButtonDown:
    case zpEvent_ButtonUp:
    case zpEvent_DoubleClick: {
      if (e.button < 0 || e.button > 2) break;
      if (this->parentHwnd) this->window->Focus();
      if (!sink) break;
      const int type = (e.type == zpEvent_ButtonDown) ? zWindowInputEvent::ButtonDown
                       : (e.type == zpEvent_ButtonUp) ? zWindowInputEvent::ButtonUp
                                                      : zWindowInputEvent::DoubleClick;
      if (this->PutMouseEvent(sink, type, e.button, e.x, e.y)) {
        if (e.type == zpEvent_ButtonDown) this->window->CaptureMouse(true);
        if (e.type == zpEvent_ButtonUp) this->window->CaptureMouse(false);
      }
      break;
    }
    default:
      // Wheel, joystick and size events reach the input server only as raw events.
      break;
  }
}

void zWin32WindowHandler::ApplyCursor(zpWindow::CursorMode mode) {
  if (this->appliedCursor == (int)mode) return;
  this->appliedCursor = (int)mode;
  this->window->SetCursorMode(mode);
}

bool zWin32WindowHandler::SetCustomCursor(const unsigned char* rgba, int w, int h, int hotX, int hotY) {
  const bool ok = this->window->SetCustomCursor(rgba, w, h, hotX, hotY);
  // The new image shows at the next cursor update.
  this->appliedCursor = -1;
  return ok;
}

namespace {

// The key table: runs of platform key codes (zpKey, first to last) and the
// engine key code (zInputKey) of each run's first key; the keys of a run
// follow one another on both sides. Platform codes not listed have no key.
struct KeyRun {
  int first;
  int last;
  int key;
};

constexpr KeyRun kKeyTable[] = {
    {zpKey_LButton, zpKey_RButton, Z_KEY_LBUTTON},
    {zpKey_MButton, zpKey_MButton, Z_KEY_MBUTTON},
    {zpKey_Back, zpKey_Tab, Z_KEY_BS},
    {zpKey_Return, zpKey_Return, Z_KEY_RETURN},
    {zpKey_Shift, zpKey_Capital, Z_KEY_SHIFT},  // shift ctrl menu pause capital
    {zpKey_Escape, zpKey_Escape, Z_KEY_ESC},
    {zpKey_Space, zpKey_Help, Z_KEY_SPACE},  // space prior next end home left up right down select print exec snap insert delete help
    {zpKey_1, zpKey_9, Z_KEY_1},
    {zpKey_0, zpKey_0, Z_KEY_0},  // the digit 0 comes after 9 in the engine's order
    {zpKey_A, zpKey_Z, Z_KEY_A},
    {zpKey_LWin, zpKey_Apps, Z_KEY_LWIN},
    {zpKey_Numpad0, zpKey_Numpad9, Z_KEY_NUM0},
    {zpKey_Multiply, zpKey_Divide, Z_KEY_MULT},  // mult plus sep minus decimal divide
    {zpKey_F1, zpKey_F24, Z_KEY_F1},
    {zpKey_NumLock, zpKey_Scroll, Z_KEY_NUMLOCK},
    {zpKey_Semicolon, zpKey_Semicolon, Z_KEY_SEMICOLON},
    {zpKey_Slash, zpKey_Slash, Z_KEY_SLASH},
    {zpKey_Grave, zpKey_Grave, Z_KEY_TILDE},
    {zpKey_LeftBracket, zpKey_Apostrophe, Z_KEY_LEFTBRACKET},  // leftbracket backslash rightbracket quote
    {zpKey_Comma, zpKey_Comma, Z_KEY_COMMA},
    {zpKey_Minus, zpKey_Minus, Z_KEY_UNDERBAR},
    {zpKey_Period, zpKey_Period, Z_KEY_PERIOD},
    {zpKey_Equals, zpKey_Equals, Z_KEY_EQUALITY},
};

// Runs whose two sides differ in length would shift the keys after them.
static_assert(zpKey_Tab - zpKey_Back == Z_KEY_TAB - Z_KEY_BS);
static_assert(zpKey_Capital - zpKey_Shift == Z_KEY_CAPITAL - Z_KEY_SHIFT);
static_assert(zpKey_Help - zpKey_Space == Z_KEY_HELP - Z_KEY_SPACE);
static_assert(zpKey_9 - zpKey_1 == Z_KEY_9 - Z_KEY_1);
static_assert(zpKey_Z - zpKey_A == Z_KEY_Z - Z_KEY_A);
static_assert(zpKey_Apps - zpKey_LWin == Z_KEY_APPS - Z_KEY_LWIN);
static_assert(zpKey_Numpad9 - zpKey_Numpad0 == Z_KEY_NUM9 - Z_KEY_NUM0);
static_assert(zpKey_Divide - zpKey_Multiply == Z_KEY_DIVIDE - Z_KEY_MULT);
static_assert(zpKey_F24 - zpKey_F1 == Z_KEY_F24 - Z_KEY_F1);
static_assert(zpKey_Scroll - zpKey_NumLock == Z_KEY_SCROLL - Z_KEY_NUMLOCK);
static_assert(zpKey_Apostrophe - zpKey_LeftBracket == Z_KEY_QUOTE - Z_KEY_LEFTBRACKET);

}  // namespace

int zWin32WindowHandler::TranslateKey(int vk) {
  for (const KeyRun& r : kKeyTable) {
    if (vk >= r.first && vk <= r.last) return r.key + (vk - r.first);
  }
  return Z_KEY_NONE;
}

int zWin32WindowHandler::UntranslateKey(int key) {
  for (const KeyRun& r : kKeyTable) {
    if (key >= r.key && key <= r.key + (r.last - r.first)) return r.first + (key - r.key);
  }
  return zpKey_None;
}

bool zWin32WindowHandler::PostWindowEvent(const zpWindowEvent& e) {
  if (!this->windowOpen || !this->window) return false;
  return this->window->PostEvent(e);
}

void zWin32WindowHandler::GetClientPixelSize(int& w, int& h) const {
  const zpPresentArea area = this->GetPresentArea();
  w = area.x + area.w;
  h = area.y + area.h;
}

void zWin32WindowHandler::PictureToClient(float relX, float relY, int& x, int& y) const {
  zpPictureToWindow(this->GetPresentArea(), relX, relY, x, y);
}
