// The recording window backend for tests.
#include "platform/zpwindow_fake.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

// Ids are handed out from 7 upward, one per successful Open and shared by every fake window. They
// are never reused, so opening, closing and opening again gives 7, then 8.
unsigned int zpFakeWindow::nextId = 7;

zpFakeWindow::zpFakeWindow() {}

zpFakeWindow::~zpFakeWindow() {}

bool zpFakeWindow::Open(const char* t, int w, int h, Style s) {
  // The call is recorded before the checks, so a refused Open still shows in the log. The window
  // starts hidden, and only Restore, Place, PlaceInParent or SetFullscreen(true) make it visible.
  this->Record("Open %dx%d style=%d", w, h, (int)s);
  if (this->open || this->failOpen) return false;
  this->open = true;
  this->id = nextId++;
  this->title = t ? t : "";
  this->style = s;
  this->width = w;
  this->height = h;
  this->visible = false;
  this->minimized = false;
  this->fullscreen = false;
  return true;
}

void zpFakeWindow::Close() {
  // Title, style, size and position survive Close. The queued events are not cleared either: they
  // come out at the first Pump after the next Open.
  this->Record("Close");
  this->open = false;
  this->id = 0;
  this->visible = false;
}

bool zpFakeWindow::IsOpen() const {
  return this->open;
}

unsigned int zpFakeWindow::GetId() const {
  // Zero stands for no window, and Close also sets id to 0.
  return this->open ? this->id : 0;
}

void zpFakeWindow::SetTitle(const char* t) {
  this->Record("SetTitle %s", t ? t : "");
  this->title = t ? t : "";
}

void zpFakeWindow::SetStyle(Style s) {
  this->Record("SetStyle %d", (int)s);
  this->style = s;
}

void zpFakeWindow::Restore() {
  this->Record("Restore");
  this->visible = true;
  this->minimized = false;
}

void zpFakeWindow::Minimize() {
  this->Record("Minimize");
  // The visible flag is left as it was. Only Restore clears minimized.
  this->minimized = true;
}

void zpFakeWindow::Place(int px, int py, int w, int h, bool top) {
  this->Record("Place %d,%d %dx%d top=%d", px, py, w, h, top ? 1 : 0);
  // Leaving fullscreen keeps the new rectangle rather than restoring an earlier one.
  this->fullscreen = false;
  this->x = px;
  this->y = py;
  this->width = w;
  this->height = h;
  this->topMost = top;
  this->visible = true;
}

void zpFakeWindow::PlaceInParent(unsigned int parentId, int px, int py, int w, int h) {
  // parentId is only recorded. The position is stored as given, not offset by any parent added
  // with AddParent.
  this->Record("PlaceInParent %u %d,%d %dx%d", parentId, px, py, w, h);
  this->fullscreen = false;
  this->x = px;
  this->y = py;
  this->width = w;
  this->height = h;
  this->topMost = false;
  this->visible = true;
}

void zpFakeWindow::SetFullscreen(bool on, int w, int h) {
  this->Record("SetFullscreen %d %dx%d", on ? 1 : 0, w, h);
  this->fullscreen = on;
  // Turning fullscreen off leaves size, position and visibility as they were.
  if (on) {
    this->width = w;
    this->height = h;
    this->x = 0;
    this->y = 0;
    this->visible = true;
  }
}

bool zpFakeWindow::IsFullscreen() const {
  return this->fullscreen;
}

void zpFakeWindow::AddParent(unsigned int parentId, int w, int h) {
  // Not recorded. A second call with the same id replaces the stored size.
  this->parents[parentId] = std::make_pair(w, h);
}

void zpFakeWindow::Resize(int w, int h) {
  // Resize stands in for the window system resizing the window and is not recorded. Its event
  // carries the new size in x and y, as the Resized event of a real backend does.
  if (!this->open) return;
  this->width = w;
  this->height = h;
  zpWindowEvent e;
  e.type = zpEvent_Resized;
  e.x = w;
  e.y = h;
  this->queue.push_back(e);
}

bool zpFakeWindow::GetParentClientSize(unsigned int parentId, int& w, int& h) {
  auto it = this->parents.find(parentId);
  // An unknown parent gives 0x0 and false.
  if (it == this->parents.end()) {
    w = h = 0;
    return false;
  }
  w = it->second.first;
  h = it->second.second;
  return true;
}

void zpFakeWindow::GetClientSize(int& w, int& h) {
  // While closed this reports 0x0 even though width and height keep their last values.
  w = this->open ? this->width : 0;
  h = this->open ? this->height : 0;
}

void zpFakeWindow::Focus() {
  this->Record("Focus");
}

void zpFakeWindow::CaptureMouse(bool capture) {
  this->Record("CaptureMouse %d", capture ? 1 : 0);
  this->captured = capture;
}

void zpFakeWindow::Inject(const zpWindowEvent& e) {
  // Unlike PostEvent, this accepts any event type and queues it even while the window is closed.
  this->queue.push_back(e);
}

bool zpFakeWindow::PostEvent(const zpWindowEvent& e) {
  // Recorded even when the event is refused. Window-state types such as Resized or Close are
  // refused: only input can be posted.
  this->Record("PostEvent %d", (int)e.type);
  switch (e.type) {
    case zpEvent_KeyDown: case zpEvent_KeyUp: case zpEvent_Char: case zpEvent_MouseMove:
    case zpEvent_ButtonDown: case zpEvent_ButtonUp: case zpEvent_Wheel:
      break;
    default:
      return false;
  }
  if (!this->open) return false;
  this->Inject(e);
  return true;
}

void zpFakeWindow::Pump(std::vector<zpWindowEvent>& events) {
  // Events stay queued while the window is closed. The output vector is appended to, not cleared.
  if (!this->open) return;
  // Events injected while handling these wait for the next pump, like a real queue.
  std::vector<zpWindowEvent> taken;
  taken.swap(this->queue);
  events.insert(events.end(), taken.begin(), taken.end());
}

void zpFakeWindow::SetCursorMode(CursorMode mode) {
  this->Record("SetCursorMode %d", (int)mode);
  this->cursorMode = mode;
}

bool zpFakeWindow::SetCustomCursor(const unsigned char* rgba, int w, int h, int hotX, int hotY) {
  this->Record("SetCustomCursor %dx%d hot=%d,%d", w, h, hotX, hotY);
  // The 1024 bound matches the SDL backend. A 2x3 image copies 2*3*4 = 24 bytes.
  if (!this->open || !rgba || w <= 0 || h <= 0 || w > 1024 || h > 1024) return false;
  this->cursorPixels.assign(rgba, rgba + (size_t)w * (size_t)h * 4);
  this->cursorHotX = hotX;
  this->cursorHotY = hotY;
  return true;
}

void zpFakeWindow::WarpCursor(int px, int py) {
  this->Record("WarpCursor %d,%d", px, py);
  this->cursorX = px;
  this->cursorY = py;
}

bool zpFakeWindow::GetCursorPos(int& px, int& py) {
  px = this->cursorX;
  py = this->cursorY;
  // The position is written whatever cursorPosOk holds.
  return this->cursorPosOk;
}

bool zpFakeWindow::SetGammaRamp(const unsigned short* red, const unsigned short* green, const unsigned short* blue) {
  this->Record("SetGammaRamp");
  if (!red || !green || !blue) return false;
  // The three channels are stored one after another in 768 entries: red 0-255, green 256-511, blue
  // 512-767. Each input must hold 256 values.
  this->gamma.assign(red, red + 256);
  this->gamma.insert(this->gamma.end(), green, green + 256);
  this->gamma.insert(this->gamma.end(), blue, blue + 256);
  return true;
}

void zpFakeWindow::SetGLConfig(const GLConfig& config) {
  this->Record("SetGLConfig %d.%d core=%d", config.major, config.minor, config.core ? 1 : 0);
}

void* zpFakeWindow::CreateGLContext() {
  this->Record("CreateGLContext");
  // No context is made. Passing this result to DeleteGLContext records nothing, because only a
  // non-null context is logged.
  return nullptr;
}

void zpFakeWindow::DeleteGLContext(void* context) {
  if (context) this->Record("DeleteGLContext");
}

bool zpFakeWindow::MakeGLCurrent(void*) {
  // Always fails and is not recorded.
  return false;
}

void zpFakeWindow::SwapGLBuffers() {
  this->Record("SwapGLBuffers");
}

bool zpFakeWindow::SetSwapInterval(int interval) {
  this->Record("SetSwapInterval %d", interval);
  return true;
}

void* zpFakeWindow::GetGLProcAddress(const char*) {
  return nullptr;
}

void zpFakeWindow::GetDrawableSize(int& w, int& h) {
  // Drawable size is taken to equal the client size, so it is also 0x0 while closed.
  this->GetClientSize(w, h);
}

void* zpFakeWindow::GetNativeHandle() {
  return nullptr;
}

zpWindowEvent zpFakeWindow::Key(zpWindowEventType type, int key, int mods, bool repeat) {
  // Fields the helper does not set keep zpWindowEvent's defaults. Mouse and Plain work the same
  // way.
  zpWindowEvent e;
  e.type = type;
  e.key = key;
  e.mods = mods;
  e.repeat = repeat;
  return e;
}

zpWindowEvent zpFakeWindow::Mouse(zpWindowEventType type, int px, int py, int button) {
  zpWindowEvent e;
  e.type = type;
  e.x = px;
  e.y = py;
  e.button = button;
  return e;
}

zpWindowEvent zpFakeWindow::Plain(zpWindowEventType type) {
  zpWindowEvent e;
  e.type = type;
  return e;
}
