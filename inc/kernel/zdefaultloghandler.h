// The kernel's default log handler: prints to standard output and keeps the
// last lines in a zLineBuffer (256 lines of 80 characters) for the console.
//
// The kernel server owns one and makes it current whenever no other handler
// is installed. Fatal error text also goes to standard error (unless that is
// the same file as standard output) so it is seen even when standard output
// is redirected. Output may come from any thread: appending to the line
// buffer is serialised by the handler's own lock (readers such as the
// console run on the main thread).
#pragma once

#include <mutex>

#include "kernel/zloghandler.h"
#include "util/zlinebuffer.h"

class zDefaultLogHandler : public zLogHandler {
 public:
  // A closed handler with an empty line buffer.
  zDefaultLogHandler();
  // Frees the line buffer.
  ~zDefaultLogHandler() override;
  // Prints to standard output, then appends the text to the line buffer.
  void Print(const char* msg, va_list args) override;
  // Same as Print.
  void Message(const char* msg, va_list args) override;
  // As Print, flushes standard output and repeats the text on standard error.
  void Error(const char* msg, va_list args) override;
  // As Print, then flushes standard output.
  void OutputDebug(const char* msg, va_list args) override;
  // The line buffer with the last log lines.
  zLineBuffer* GetLineBuffer() override;
  // Formats the text (cut to 2047 characters) and appends it to the line
  // buffer; the format text itself must stay below 1024 characters.
  void PutLineBuffer(const char* msg, va_list args);
  // True when standard output and standard error are the same file (a
  // terminal, one pipe): error text then needs to be written only once.
  static bool StdoutIsStderr();

 protected:
  zLineBuffer lineBuffer;
  // Serialises writers of the line buffer (and of a subclass's log file);
  // recursive, so an assertion raised while it is held can still report.
  std::recursive_mutex outputMutex;
};
