/*
  zD3D9WindowHandler: the window handler of the graphics device server
  (zD3D9Server holds one as its member `windowHandler`, constructed with a
  pointer to the server). It fills the window handler's hooks for the
  device:
    - the cursor over the window follows the server's cursor visibility
      (none: hidden, system: the system arrow, custom: the colour cursor the
      server gave through SetCustomCursor);
    - a repaint of a window that is not fullscreen presents the device's
      back buffer again (not in dialog-box mode);
    - Alt+Enter switches between fullscreen and a plain window by closing
      the display, setting the changed display mode and opening it again;
    - closing the top-level window ends the application's frame loop.

      zD3D9WindowHandler& wh = gfx->GetWindowHandler();
      wh.ApplyCursor(zpWindow::CursorCustom);            // from the server's cursor update
      wh.SetCustomCursor(rgba, 32, 32, hotX, hotY);
      SDL_Window* w = (SDL_Window*)wh.GetWindowBackend()->GetNativeHandle();  // the device's window

  Tests give it the recording backend with SetWindowBackend before the
  display opens.
*/
#pragma once

#include "gfx2/zwin32windowhandler.h"

class zD3D9Server;

class zD3D9WindowHandler : public zWin32WindowHandler {
 public:
  // A handler for that server (asserted) on the given backend (null: SDL).
  explicit zD3D9WindowHandler(zD3D9Server* server, zpWindow* backend = nullptr);
  // Forgets the server.
  ~zD3D9WindowHandler() override;

  // Shows the cursor of the server's visibility; false without a device or for the system cursor.
  bool OnSetCursor() override;
  // Fullscreen with a device: reads the cursor position (the platform moves the cursor itself).
  bool OnMouseMove() override;
  // Presents the back buffer again, unless fullscreen, without a device or in dialog-box mode.
  void OnPaint() override;
  // Switches the display mode between fullscreen and windowed and reopens the display.
  void OnToggleFullscreen() override;
  // The window handler's default: minimized flag and input focus.
  void OnMinimized(bool minimized) override;
  // True: closing the window ends the application.
  bool OnCloseRequested() override;

 private:
  zD3D9Server* d3d9Server;
};
