// The base of every log handler: the place where the engine's printed,
// message, error and debug output goes.
//
// The kernel server owns one current handler; z_printf, z_message, z_error and
// z_dbgout hand their text to it. A handler is closed after construction; the
// kernel opens it when it becomes current and closes it when another one
// replaces it. The base handler itself swallows all output.
#pragma once

#include <cstdarg>

#include "kernel/ztypes.h"

class zLineBuffer;

class zLogHandler {
 public:
  // A closed handler.
  zLogHandler();
  // Does nothing beyond the base.
  virtual ~zLogHandler();
  // Marks the handler open (asserts it was closed); returns true.
  virtual bool Open();
  // Marks the handler closed (asserts it was open).
  virtual void Close();
  // Prints normal output; the base drops it.
  virtual void Print(const char* msg, va_list args);
  // Shows an important message; the base drops it.
  virtual void Message(const char* msg, va_list args);
  // Reports a fatal error (the caller aborts afterwards); the base drops it.
  virtual void Error(const char* msg, va_list args);
  // Sends text to the debug output; the base drops it.
  virtual void OutputDebug(const char* msg, va_list args);
  // The ring of last log lines, or null for a handler that keeps none.
  virtual zLineBuffer* GetLineBuffer();
  // True while the handler is open.
  bool IsOpen() const;

  zLogHandler(const zLogHandler&) = delete;
  zLogHandler& operator=(const zLogHandler&) = delete;

 protected:
  bool isOpen;
};
