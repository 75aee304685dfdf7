/*
  zWindowHandler: the platform-free part of the application window's
  handler: the display mode the graphics server was given and the window's
  state flags (open, minimized, quit requested, message pump skipped).

  The graphics server holds one handler (its window handler class derives
  from this one, see zwin32windowhandler.h and zd3d9windowhandler.h) and
  forwards its display-mode, title, message-pump and skip operations to it.
  The operations here are the defaults a platform without windows would
  use; the window handler of the platform replaces every one of them with
  its own of the same name (none is virtual).

      zWindowHandler h;
      h.SetDisplayMode(mode);
      h.OpenWindow();                 // open and minimized
      while (h.Trigger()) { ... }     // true until a quit is requested
      h.CloseWindow();                // must happen before the handler dies
*/
#pragma once

#include "gfx2/zdisplaymode2.h"
#include "gfx2/zwindowinput.h"
#include "kernel/zautoref.h"
#include "kernel/zroot.h"

class zWindowHandler {
 public:
  // Display mode default-constructed, every flag clear.
  zWindowHandler();
  // Asserts that the window was closed ("!this->windowOpen").
  ~zWindowHandler();
  zWindowHandler(const zWindowHandler&) = delete;
  zWindowHandler& operator=(const zWindowHandler&) = delete;

  // Asserts a closed window; marks it open and minimized; true.
  bool OpenWindow();
  // Marks the window closed.
  void CloseWindow();
  // Asserts an open, minimized window.
  void AdjustWindowForChange();
  // Asserts an open window.
  void RestoreWindow();
  // Asserts an open window.
  void MinimizeWindow();
  // One pass of the message pump; true here.
  bool Trigger();

  // Copies the display mode in.
  void SetDisplayMode(const zDisplayMode2& mode) { this->displayMode = mode; }
  // The display mode, by reference.
  zDisplayMode2& GetDisplayMode() { return this->displayMode; }
  // The display mode, by reference.
  const zDisplayMode2& GetDisplayMode() const { return this->displayMode; }
  // True while the window is open.
  bool IsWindowOpen() const { return this->windowOpen; }
  // True while the window is minimized (also from opening until it is first restored).
  bool IsWindowMinimized() const { return this->windowMinimized; }
  // True once the user asked to close the window; never cleared.
  bool IsQuitRequested() const { return this->quitRequested; }
  // Makes Trigger skip the message pump (and return true) or pump again.
  void SetSkipMsgLoop(bool skip) { this->skipMsgLoop = skip; }
  // True while the message pump is skipped.
  bool GetSkipMsgLoop() const { return this->skipMsgLoop; }
  // The input server at "/sys/servers/input" as a receiver of window input, or null
  // when there is none (or the object there takes no window input).
  zWindowInputSink* GetInputSink();

 protected:
  zAutoRef<zRoot> refInputServer;
  zDisplayMode2 displayMode;
  bool windowOpen;
  bool windowMinimized;
  bool quitRequested;
  bool skipMsgLoop;
};
