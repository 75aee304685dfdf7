/*
  What the SDL window backend asks of the X server itself, where SDL's X11
  driver would wait on the window manager without a bound.

  SDL's X11 driver waits for an answer of the window manager in a few
  places and never gives up: showing a window waits for it to be mapped,
  and a frame change of a shown window waits for it to be viewable. A
  window the window manager has iconified, or a window manager that does
  not answer, would hold the program there. The backend asks through these
  calls first and gives SDL only what it will find done:

      if (zpX11GetMapState(w) == zpX11Unmapped && zpX11MapWindow(w, 2.0) == zpX11Unmapped) {
        // the window manager did not map it in time: do not show it through SDL now
      }

  Every call answers zpX11NotX11 for a window of another video driver
  (offscreen, Wayland); the caller then uses SDL as it is. The Xlib
  calls live in zpwindow_x11.cpp alone: Xlib's macros (None, Status, Bool)
  would clash with other code.
*/
#pragma once

struct SDL_Window;

// The X server's mapping of a window.
enum zpX11MapState : int {
  zpX11NotX11 = 0,     // not a window of SDL's X11 driver, or the X server could not tell
  zpX11Unmapped = 1,   // not mapped: hidden, iconified, or waiting for the window manager to map it
  zpX11Unviewable = 2,  // mapped, under an unmapped ancestor (a window manager frame not yet mapped)
  zpX11Viewable = 3,    // mapped and on the screen
};

// The X server's mapping of the window now (one round trip).
zpX11MapState zpX11GetMapState(SDL_Window* window);
// Asks for the window to be mapped and raised (a window manager maps it, de-iconifying it) and waits up to
// `seconds` for it to be viewable; the mapping it has then (zpX11Viewable once it is).
zpX11MapState zpX11MapWindow(SDL_Window* window, double seconds);
