// The platform-free part of the window handler.
#include "gfx2/zwindowhandler.h"

// The input server is looked up by path, and every state flag starts false, so a new handler has
// no window and no pending quit.
zWindowHandler::zWindowHandler()
    : refInputServer("/sys/servers/input"),
      windowOpen(false),
      windowMinimized(false),
      quitRequested(false),
      skipMsgLoop(false) {}

zWindowHandler::~zWindowHandler() {
  z_assert(!this->windowOpen);
}

// The window counts as minimized right after opening; AdjustWindowForChange requires that state,
// so it runs before the first RestoreWindow.
bool zWindowHandler::OpenWindow() {
  z_assert(!this->windowOpen);
  this->windowOpen = true;
  this->windowMinimized = true;
  return true;
}

void zWindowHandler::CloseWindow() {
  this->windowOpen = false;
}

void zWindowHandler::AdjustWindowForChange() {
  z_assert(this->windowOpen);
  z_assert(this->windowMinimized);
}

void zWindowHandler::RestoreWindow() {
  z_assert(this->windowOpen);
}

void zWindowHandler::MinimizeWindow() {
  z_assert(this->windowOpen);
}

bool zWindowHandler::Trigger() {
  return true;
}

// The reference is resolved on each call; the result is null when no server stands at the path or
// it is no zWindowInputSink, so callers must check it.
zWindowInputSink* zWindowHandler::GetInputSink() {
  zRoot* server = this->refInputServer.check();
  return server ? dynamic_cast<zWindowInputSink*>(server) : nullptr;
}
