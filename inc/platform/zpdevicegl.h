/*
  The OpenGL side of the device layer: context creation, format mapping and
  the GL backend's factory. Only the device layer's own sources include it.

  A zpGLContext makes an OpenGL 3.3 core context (a higher version is taken
  when the driver gives one) with clip control, either on the SDL window it is
  handed (which must have been made with SDL_WINDOW_OPENGL) or, headless or
  when that fails, on a hidden 1 x 1 window of its own. SDL's video (the
  offscreen driver when no display can be reached) and its OpenGL library
  are started with the first context and stay for the life of the process.
  `shown` tells whether the window can be seen at all: under SDL's offscreen
  or dummy video driver nothing ever displays it.

  Making a context costs milliseconds (a software rasterizer starts its
  threads and tables): the caps probe parks its context when it is done, and
  the next Create takes the parked one over, made current on its window, in
  place of making another. The device of a program thus draws with the
  context the probe made; a parked context that cannot serve that window is
  deleted and a new one made as before.
*/
#pragma once

#include <string>

#include "platform/zpdevice.h"

struct SDL_Window;

// An OpenGL context and the window it draws into.
struct zpGLContext {
  SDL_Window* window = nullptr;     // the window the context is current on
  SDL_Window* ownWindow = nullptr;  // the hidden window made here, or null
  void* context = nullptr;          // the SDL_GLContext
  int glVersion = 0;                // major * 10 + minor
  bool shown = false;               // the window reaches a display (not SDL's offscreen or dummy driver)

  // Makes the context on `target` (null: a hidden window), or takes over the parked one; false with a
  // reason in `error`.
  bool Create(SDL_Window* target, std::string* error);
  // Leaves the context, with its own window, for the next Create to take over; this one is empty after.
  void Park();
  // The contexts Create has made in this process (one taken over is not counted again).
  static int MadeCount();
  // Makes the context current again.
  void MakeCurrent();
  // Deletes the context and the own window.
  void Destroy();
};

// How a format is stored on the GL side.
struct zpGLFormat {
  unsigned internalFormat = 0;  // 0: the format has no GL form
  unsigned format = 0;          // pixel transfer format (or 0 for compressed)
  unsigned type = 0;            // pixel transfer type
  bool compressed = false;
  bool alphaOnly = false;       // A8: red channel swizzled into alpha
  bool depth = false;
  bool stencil = false;
};

// The GL form of `fmt` (internalFormat 0 when there is none).
zpGLFormat zpGLFormatOf(zpFormat fmt);

// A GL device, or null with a reason in `error`.
zpDevice* zpCreateGLDevice(const zpPresentParams& params, std::string* error);
