// The base log handler: open/closed state, and output that goes nowhere.
#include "kernel/zloghandler.h"

zLogHandler::zLogHandler() : isOpen(false) {}

zLogHandler::~zLogHandler() {}

bool zLogHandler::Open() {
  // Opening twice fails the assertion; the kernel server's SetLogHandler closes the old handler
  // before opening the new one.
  z_assert(!this->isOpen);
  this->isOpen = true;
  return true;
}

void zLogHandler::Close() {
  // Closing an unopened handler fails the assertion, so callers check IsOpen first.
  z_assert(this->isOpen);
  this->isOpen = false;
}

// The base handler discards its text.
void zLogHandler::Print(const char*, va_list) {}

void zLogHandler::Message(const char*, va_list) {}

void zLogHandler::Error(const char*, va_list) {}

void zLogHandler::OutputDebug(const char*, va_list) {}

zLineBuffer* zLogHandler::GetLineBuffer() { return nullptr; }

bool zLogHandler::IsOpen() const { return this->isOpen; }
