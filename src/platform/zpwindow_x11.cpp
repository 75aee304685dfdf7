// The X server's side of the SDL window backend: a window's mapping, and a
// map with a bounded wait.
#include "zpwindow_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace {

// The X connection and window of an SDL window of the X11 driver; false for any other.
bool XHandles(SDL_Window* window, ::Display*& display, ::Window& xwindow) {
  display = nullptr;
  xwindow = 0;
  if (!window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    SDL_ClearError();
    return false;
  }
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return display && xwindow;
}

zpX11MapState MapStateOf(::Display* display, ::Window xwindow) {
  // A round trip: the events that arrive meanwhile stay queued for SDL's next pump.
  XWindowAttributes attr;
  if (!XGetWindowAttributes(display, xwindow, &attr)) return zpX11NotX11;
  switch (attr.map_state) {
    case IsViewable: return zpX11Viewable;
    case IsUnviewable: return zpX11Unviewable;
    default: return zpX11Unmapped;
  }
}

}  // namespace

zpX11MapState zpX11GetMapState(SDL_Window* window) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  if (!XHandles(window, display, xwindow)) return zpX11NotX11;
  return MapStateOf(display, xwindow);
}

zpX11MapState zpX11MapWindow(SDL_Window* window, double seconds) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  if (!XHandles(window, display, xwindow)) return zpX11NotX11;
  // Without a window manager the server maps it at once; with one, the manager is asked (a map request) and
  // maps it when it gets to it, an iconified window included. Mapping a mapped window changes nothing.
  XMapRaised(display, xwindow);
  XFlush(display);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const zpX11MapState state = MapStateOf(display, xwindow);
    if (state == zpX11Viewable || state == zpX11NotX11 || std::chrono::steady_clock::now() >= end) return state;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
