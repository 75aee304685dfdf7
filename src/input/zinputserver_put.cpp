// zInputServer: synthetic input. Scripts and tests hand key presses, typed
// text and mouse clicks to the server through the same entry the window
// handler uses (PutWindowEvent), so they run through the console, the
// mappings, the named states and the GUI exactly as real input does; the
// Post versions put them on the application window's own event queue.
#include "input/zinputserver.h"

#include <algorithm>
#include <cmath>

#include "gfx2/zd3d9server.h"
#include "gfx2/zgfxserver2.h"
#include "gfx2/zwin32windowhandler.h"
#include "kernel/zenv.h"

bool zInputServer::PutKey(const char* channel, bool down) {
  zInputEvent pattern;
  if (!this->GetChannelEvent(channel, &pattern)) {
    z_printf("zInputServer::PutKey(): no input channel '%s'\n", channel ? channel : "");
    return false;
  }
  const int type = pattern.GetType();
  if (pattern.GetDeviceId() != Z_INPUT_DEV_KEYB || (type != Z_INPUT_KEY_DOWN && type != Z_INPUT_KEY_UP)) {
    z_printf("zInputServer::PutKey(): '%s' is no key of keyb0\n", channel);
    return false;
  }
  zWindowInputEvent e;
  e.type = down ? zWindowInputEvent::KeyDown : zWindowInputEvent::KeyUp;
  e.deviceId = zWindowInputEvent::Keyboard0;
  e.axis = pattern.GetAxis();
  return this->PutWindowEvent(e);
}

int zInputServer::PutText(const char* text) {
  int n = 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text ? text : ""); *c; c++) {
    if (*c < 32) continue;
    zWindowInputEvent e;
    e.type = zWindowInputEvent::Char;
    e.deviceId = zWindowInputEvent::Keyboard0;
    e.axis = *c;
    if (this->PutWindowEvent(e)) n++;
  }
  return n;
}

bool zInputServer::PutMouse(int type, int button, float relX, float relY) {
  if (type != zWindowInputEvent::MouseMove && type != zWindowInputEvent::ButtonDown && type != zWindowInputEvent::ButtonUp) {
    return false;
  }
  zWindowInputEvent e;
  e.type = type;
  e.deviceId = zWindowInputEvent::Mouse0;
  e.axis = button;
  e.relX = relX;
  e.relY = relY;
  return this->PutWindowEvent(e);
}

namespace {

// The window handler of the graphics server's application window, or null.
zWin32WindowHandler* AppWindowHandler() {
  zD3D9Server* gfx = dynamic_cast<zD3D9Server*>(zGfxServer2::Instance());
  return gfx ? &gfx->GetWindowHandler() : nullptr;
}

}  // namespace

bool zInputServer::PostKey(const char* channel, bool down) {
  zInputEvent pattern;
  if (!this->GetChannelEvent(channel, &pattern) || pattern.GetDeviceId() != Z_INPUT_DEV_KEYB) {
    z_printf("zInputServer::PostKey(): '%s' is no key of keyb0\n", channel ? channel : "");
    return false;
  }
  zpWindowEvent e;
  e.type = down ? zpEvent_KeyDown : zpEvent_KeyUp;
  e.key = zWin32WindowHandler::UntranslateKey(pattern.GetAxis());
  zWin32WindowHandler* handler = AppWindowHandler();
  return e.key != zpKey_None && handler && handler->PostWindowEvent(e);
}

int zInputServer::PostText(const char* text) {
  zWin32WindowHandler* handler = AppWindowHandler();
  if (!handler) return 0;
  int n = 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text ? text : ""); *c; c++) {
    if (*c < 32) continue;
    zpWindowEvent e;
    e.type = zpEvent_Char;
    e.code = *c;
    if (handler->PostWindowEvent(e)) n++;
  }
  return n;
}

bool zInputServer::PostMotion(int dx, int dy) {
  zWin32WindowHandler* handler = AppWindowHandler();
  if (!handler) return false;
  int w = 0, h = 0;
  handler->GetClientPixelSize(w, h);
  zpWindowEvent e;
  e.type = zpEvent_MouseMove;
  e.x = std::clamp(w / 2 + dx, 0, std::max(w - 1, 0));
  e.y = std::clamp(h / 2 + dy, 0, std::max(h - 1, 0));
  e.dx = dx;
  e.dy = dy;
  return handler->PostWindowEvent(e);
}

bool zInputServer::PostWheel(int notches) {
  zWin32WindowHandler* handler = AppWindowHandler();
  if (!handler || notches == 0) return false;
  zpWindowEvent e;
  e.type = zpEvent_Wheel;
  e.dy = notches;
  return handler->PostWindowEvent(e);
}

bool zInputServer::PostMouse(int type, int button, float relX, float relY) {
  zWin32WindowHandler* handler = AppWindowHandler();
  if (!handler || !std::isfinite(relX) || !std::isfinite(relY)) return false;
  zpWindowEvent e;
  if (type == zWindowInputEvent::MouseMove) e.type = zpEvent_MouseMove;
  else if (type == zWindowInputEvent::ButtonDown) e.type = zpEvent_ButtonDown;
  else if (type == zWindowInputEvent::ButtonUp) e.type = zpEvent_ButtonUp;
  else return false;
  // The window pixel that shows the relative picture position (clamped to the picture), as the window system
  // reports it.
  handler->PictureToClient(relX, relY, e.x, e.y);
  e.button = button;
  return handler->PostWindowEvent(e);
}
