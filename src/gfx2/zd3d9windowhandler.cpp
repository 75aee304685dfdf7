// The graphics device server's window handler: cursor, repaint, the
// fullscreen toggle and the close request.
#include "gfx2/zd3d9windowhandler.h"

#include "gfx2/zd3d9server.h"

zD3D9WindowHandler::zD3D9WindowHandler(zD3D9Server* server, zpWindow* backend)
    : zWin32WindowHandler(backend), d3d9Server(server) {
  // The handler does not delete the server; it keeps the pointer for its whole life, and every
  // handler method asserts it again because the destructor clears it.
  z_assert(this->d3d9Server);
}

zD3D9WindowHandler::~zD3D9WindowHandler() {
  this->d3d9Server = nullptr;
}

bool zD3D9WindowHandler::OnSetCursor() {
  z_assert(this->d3d9Server);
  // Until the server has a device, no cursor choice is made and false is returned.
  if (!this->d3d9Server->GetDevice()) return false;
  switch (this->d3d9Server->GetCursorVisibility()) {
    case zGfxServer2::None:
      // Hidden and custom cursors are applied here and reported with true; the system arrow case
      // and any other value return false.
      this->ApplyCursor(zpWindow::CursorHidden);
      return true;
    case zGfxServer2::System:
      // The window shows the system arrow.
      return false;
    case zGfxServer2::Custom:
      this->ApplyCursor(zpWindow::CursorCustom);
      return true;
    default:
      return false;
  }
}

bool zD3D9WindowHandler::OnMouseMove() {
  z_assert(this->d3d9Server);
  if (!this->d3d9Server->GetDevice()) return false;
  // Mouse movement is acted on only in fullscreen mode; every windowed type returns false at once.
  if (this->displayMode.GetType() != zDisplayMode2::Fullscreen) return false;
  int x = 0;
  int y = 0;
  if (!this->window->GetCursorPos(x, y)) {
    z_printf("Could not get cursor position.\nError was:\n%s\n", "the window system gives no cursor position");
    return false;
  }
  // The platform's cursor follows the mouse by itself, also in fullscreen.
  return true;
}

void zD3D9WindowHandler::OnPaint() {
  z_assert(this->d3d9Server);
  // A repaint presents nothing in fullscreen. In windowed modes the device presents again, unless
  // there is no device yet or the server is in dialog box mode.
  if (this->displayMode.GetType() == zDisplayMode2::Fullscreen) return;
  zpDevice* device = this->d3d9Server->GetDevice();
  if (device && !this->d3d9Server->InDialogBoxMode()) device->Present();
}

void zD3D9WindowHandler::OnToggleFullscreen() {
  z_assert(this->d3d9Server);
  zDisplayMode2 mode(this->displayMode);
  // Any non-fullscreen type flips to Fullscreen and Fullscreen flips to Windowed, so AlwaysOnTop
  // toggled twice comes back as Windowed.
  mode.SetType(mode.GetType() != zDisplayMode2::Fullscreen ? zDisplayMode2::Fullscreen : zDisplayMode2::Windowed);
  if (!this->d3d9Server->IsDisplayOpen()) {
    // No display to reopen: the next OpenDisplay uses the switched mode.
    this->d3d9Server->SetDisplayMode(mode);
    return;
  }
  // With a display open, it is closed before the mode changes and reopened after, so the switched
  // mode takes effect at once.
  this->d3d9Server->CloseDisplay();
  this->d3d9Server->SetDisplayMode(mode);
  this->d3d9Server->OpenDisplay();
}

void zD3D9WindowHandler::OnMinimized(bool minimized) {
  z_assert(this->d3d9Server);
  zWin32WindowHandler::OnMinimized(minimized);
}

bool zD3D9WindowHandler::OnCloseRequested() {
  z_assert(this->d3d9Server);
  // Close requests are always accepted.
  return true;
}
