// The application's log handler: writes a log file, keeps the last lines for
// the console and shows messages and errors to the user.
//
// The program creates one named after the application ("jovar") before the
// class packages are added and installs it with the kernel's SetLogHandler.
// On this platform the log file is
//   $XDG_STATE_HOME/<vendorPath>/<appName>.log   (default ~/.local/state),
// created with mode 0600 and truncated on every Open; message boxes and
// debugger output become text on standard error.
#pragma once

#include <cstdio>
#include <string>

#include "kernel/zdefaultloghandler.h"
#include "util/zstring.h"

class zWin32LogHandler : public zDefaultLogHandler {
 public:
  // Stores the application name; a non-null vendorPath replaces "Quillmark/Zolvan2".
  zWin32LogHandler(const char* appName, const char* vendorPath = nullptr);
  // Closes the handler when it is open.
  ~zWin32LogHandler() override;
  // Opens the handler and creates the log file (a failing file is not an error).
  bool Open() override;
  // Closes the log file and the handler.
  void Close() override;
  // Writes a log line and appends the text to the line buffer.
  void Print(const char* msg, va_list args) override;
  // As Print, then shows the text as an information message.
  void Message(const char* msg, va_list args) override;
  // As Print, then shows the text as an error and takes the handler down.
  void Error(const char* msg, va_list args) override;
  // As Print, then sends the text to the debugger output.
  void OutputDebug(const char* msg, va_list args) override;
  // The application name.
  const char* GetAppName() const;
  // The vendor folder below the state folder.
  const char* GetVendorPath() const;
  // Full path of the log file chosen by the last Open (empty before).
  const char* GetLogFilePath() const;
  // True while a log file is open.
  bool IsLogFileOpen() const;
  // The folder the log folder chain goes below: $XDG_STATE_HOME when it is an
  // absolute path, else $HOME/.local/state (the user's home from the password
  // database when HOME is unset); empty when none can be found.
  static std::string StateFolder();

 private:
  // Writes the formatted text (at most 1023 characters) to the log file.
  void PutLogFile(const char* msg, va_list args);
  // Writes "<appName>: <text>" to standard error (the message box stand-in).
  void ShowBox(const char* kind, const char* msg, va_list args);
  // Closes the log file and marks the handler closed, leaving the file complete.
  void TakeDown();

  // The log file object: exists from Open to Close even when the file
  // itself could not be created (then `fp` is null and writes skip it).
  struct LogFile {
    FILE* fp = nullptr;
  };

  zString appName;
  zString vendorPath;
  zString logPath;
  LogFile* logFile;
};
