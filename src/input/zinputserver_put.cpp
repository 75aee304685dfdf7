// zInputServer: synthetic input. Scripts and tests hand key presses, typed
// text and mouse clicks to the server through the same entry the window
// handler uses (PutWindowEvent), so they run through the console, the
// mappings, the named states and the GUI exactly as real input does.
#include "input/zinputserver.h"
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
