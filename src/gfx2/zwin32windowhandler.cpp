// The application window on the platform's window backend: opening,
// placing, the message pump and the window procedure.
#include "gfx2/zwin32windowhandler.h"

#include <algorithm>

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
  z_assert(this->hWnd);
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

bool zWin32WindowHandler::PutMouseEvent(zWindowInputSink* sink, int type, int button, int x, int y) {
  zWindowInputEvent ie;
  ie.type = type;
  ie.deviceId = zWindowInputEvent::Mouse0;
  ie.axis = button;
  ie.absX = x;
  ie.absY = y;
  ie.relX = (float)x / (float)this->displayMode.GetWidth();
  ie.relY = (float)y / (float)this->displayMode.GetHeight();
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

int zWin32WindowHandler::TranslateKey(int vk) {
  if (vk >= 0x20 && vk <= 0x2F) return 13 + (vk - 0x20);
  if (vk >= 0x31 && vk <= 0x39) return 29 + (vk - 0x31);
  if (vk >= 0x41 && vk <= 0x5A) return 39 + (vk - 0x41);
  if (vk >= 0x5B && vk <= 0x5D) return 65 + (vk - 0x5B);
  if (vk >= 0x60 && vk <= 0x69) return 68 + (vk - 0x60);
  if (vk >= 0x6A && vk <= 0x6F) return 78 + (vk - 0x6A);
  if (vk >= 0x70 && vk <= 0x87) return 84 + (vk - 0x70);
  switch (vk) {
    case 0x01: return 1;
    case 0x02: return 2;
    case 0x04: return 3;
    case 0x08: return 4;
    case 0x09: return 5;
    case 0x0D: return 6;
    case 0x10: return 7;
    case 0x11: return 8;
    case 0x12: return 9;
    case 0x13: return 10;
    case 0x14: return 11;
    case 0x1B: return 12;
    case 0x30: return 38;
    case 0x90: return 108;
    case 0x91: return 109;
    case 0xBA: return 110;
    case 0xBF: return 111;
    case 0xC0: return 112;
    case 0xDB: return 113;
    case 0xDC: return 114;
    case 0xDD: return 115;
    case 0xDE: return 116;
    case 0xBC: return 117;
    case 0xBD: return 118;
    case 0xBE: return 119;
    case 0xBB: return 120;
    default: return 0;
  }
}
