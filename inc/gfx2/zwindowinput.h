/*
  zWindowInputEvent and zWindowInputSink: how the window handler hands the
  application window's input to the input server.

  The window handler turns the window's key, character, mouse and button
  messages into zWindowInputEvent records (the fields of an input event:
  type, device id, key/character/button, absolute and relative position) and
  tells of focus changes. The input server at "/sys/servers/input"
  receives them by implementing zWindowInputSink next to its zRoot base;
  the handler finds it through that path and a cross-cast, so a server of
  another kind at the path gets nothing:

      class zInputServer : public zRoot, public zWindowInputSink {
        bool PutWindowEvent(const zWindowInputEvent& e) override {
          zInputEvent* ie = this->NewEvent();
          if (!ie) return false;
          ie->SetType(e.type); ie->SetDeviceId(e.deviceId); ie->SetAxis(e.axis);
          ie->SetAbsPos(e.absX, e.absY); ie->SetRelPos(e.relX, e.relY);
          this->LinkEvent(ie);
          return true;
        }
        void OnWindowFocus(bool obtained) override { obtained ? ObtainFocus() : LoseFocus(); }
        void PutWindowRawEvent(const zpWindowEvent& e) override { ... relative mice, wheel, joysticks ... }
      };

  Besides the translated events, every event the window pump produced is
  offered unchanged through PutWindowRawEvent before it is translated: the
  relative motion, wheel notches, all mouse buttons and the joystick events
  that the input devices read come only that way, because the pump drains
  the platform's one event queue.
*/
#pragma once

#include "platform/zpwindow.h"

// One input occurrence of the application window.
struct zWindowInputEvent {
  // Event types, the numbers of the input server's event types.
  enum Type : int {
    KeyDown = 1,
    KeyUp = 2,
    Char = 3,
    MouseMove = 4,
    ButtonDown = 6,
    ButtonUp = 7,
    DoubleClick = 8,
  };
  // Device ids of the window's keyboard (keyboard number 0) and mouse (mouse number 0).
  enum DeviceId : int {
    Keyboard0 = 0x10000,
    Mouse0 = 0x20000,
  };

  int type = 0;      // Type
  int deviceId = 0;  // DeviceId
  int axis = 0;      // key code, character code or button number (0 left, 1 right, 2 middle)
  int absX = 0;      // cursor position in picture (back-buffer) pixels: the client pixel while the window has
  int absY = 0;      // the display mode's size, scaled with the picture when the window was resized (mouse events)
  float relX = 0.0f;  // cursor position across the picture, 0 to 1 (mouse events)
  float relY = 0.0f;
};

// Implemented by the input server; the window handler calls it on the main thread.
class zWindowInputSink {
 public:
  // Appends one event to the frame's event list; false when no event could be made.
  virtual bool PutWindowEvent(const zWindowInputEvent& e) = 0;
  // The window gained (true) or lost (false) the keyboard focus, or was restored or minimized.
  virtual void OnWindowFocus(bool obtained) = 0;
  // Every pumped event, unchanged, before the handler translates it.
  virtual void PutWindowRawEvent(const zpWindowEvent& e) = 0;

 protected:
  virtual ~zWindowInputSink() = default;
};
