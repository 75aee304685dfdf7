// A log handler for tests: what the engine prints is kept in `text`, and
// fatal errors go to standard error, where death tests look for them.
//
// Engine threads (a server's listener, the loader) print too, so every
// write, `Has`, `Count` and `Text` take the handler's lock; read `text`
// directly only while no other thread can print.
//
//     ztest::CaptureLog log;
//     ks->SetLogHandler(&log);
//     ...
//     EXPECT_TRUE(log.Has("could not open"));
#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "common/testenv.h"
#include "kernel/zloghandler.h"
#include "util/zstring.h"

namespace ztest {

// The printf-style text of `msg` with `args`, of any length.
inline std::string FormatV(const char* msg, va_list args) { return zFormatStringV(msg, args); }

class CaptureLog : public zLogHandler {
 public:
  std::string text;

  void Print(const char* msg, va_list args) override { this->Append(FormatV(msg, args)); }
  void Error(const char* msg, va_list args) override {
    vfprintf(stderr, msg, args);
    fflush(stderr);
  }
  // A copy of what was printed so far.
  std::string Text() const {
    std::lock_guard<std::mutex> lock(this->mutex);
    return this->text;
  }
  // Forgets what was printed so far.
  void Clear() {
    std::lock_guard<std::mutex> lock(this->mutex);
    this->text.clear();
  }
  // Length of what was printed, in bytes.
  size_t Size() const {
    std::lock_guard<std::mutex> lock(this->mutex);
    return this->text.size();
  }
  // Bytes the kept text holds.
  size_t Capacity() const {
    std::lock_guard<std::mutex> lock(this->mutex);
    return this->text.capacity();
  }
  // True when `needle` was printed.
  bool Has(const std::string& needle) const {
    std::lock_guard<std::mutex> lock(this->mutex);
    return this->text.find(needle) != std::string::npos;
  }
  // How often `needle` occurs in what was printed.
  int Count(const std::string& needle) const {
    std::lock_guard<std::mutex> lock(this->mutex);
    return ztest::CountOf(this->text, needle);
  }

 protected:
  void Append(const std::string& more) {
    std::lock_guard<std::mutex> lock(this->mutex);
    this->text += more;
  }

 private:
  mutable std::mutex mutex;
};

// Keeps every channel: messages, errors and debug output join `text` too
// (errors still go to standard error as well).
class RecordingLog : public CaptureLog {
 public:
  void Message(const char* msg, va_list args) override { this->Append(FormatV(msg, args)); }
  void Error(const char* msg, va_list args) override {
    va_list copy;
    va_copy(copy, args);
    CaptureLog::Error(msg, copy);
    va_end(copy);
    this->Append(FormatV(msg, args));
  }
  void OutputDebug(const char* msg, va_list args) override { this->Append(FormatV(msg, args)); }
};

}  // namespace ztest
