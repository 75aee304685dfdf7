// The application's log handler: writes a log file, keeps the last lines for
// the console and shows messages and errors to the user.
//
// The program creates one named after the application ("jovar") before the
// class packages are added and installs it with the kernel's SetLogHandler.
// On this platform the log file is
//   $XDG_STATE_HOME/<vendorPath>/<appName>.log   (default ~/.local/state),
// created with mode 0600; message boxes and debugger output become text on
// standard error.
//
// Several processes of one application share the file: each appends, and
// every line starts with the writing process's id in brackets ("[4711] "), so
// no process's lines are lost and each run can be told apart (Open writes a
// first line "[<pid>] <appName> log opened <date and time>"). The file is
// kept below a size cap (SetMaxFileSize, default 8 MB): a line that would
// take it past the cap first moves it to "<appName>.log.1" (replacing the
// older one) and starts a new file, so about twice the cap is kept at most
// (a line another process appends at the same moment may go over by itself).
//
// Bytes that are not safe to show (control characters, broken UTF-8: a
// garbage file's words) reach the log file and standard error escaped as
// "\xNN" (kernel/zlogtext.h); the console's line buffer keeps the text as it is.
//
// A log file that cannot be created or written is not an error: the text
// still reaches the line buffer, and standard error says once why the file
// is missing.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/zdefaultloghandler.h"
#include "util/zstring.h"

class zWin32LogHandler : public zDefaultLogHandler {
 public:
  // The size cap of the log file unless SetMaxFileSize says otherwise.
  static constexpr int64_t DefaultMaxFileSize = 8 * 1024 * 1024;
  // The smallest cap SetMaxFileSize accepts.
  static constexpr int64_t MinMaxFileSize = 4096;

  // Stores the application name; a non-null vendorPath replaces "Quillmark/Zolvan2".
  zWin32LogHandler(const char* appName, const char* vendorPath = nullptr);
  // Closes the handler when it is open.
  ~zWin32LogHandler() override;
  // Opens the handler and the log file for appending (a failing file is not an error).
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
  // Sets the size cap of the log file in bytes (raised to MinMaxFileSize).
  void SetMaxFileSize(int64_t bytes);
  // The size cap of the log file in bytes.
  int64_t GetMaxFileSize() const;
  // The folder the log folder chain goes below: $XDG_STATE_HOME when it is an
  // absolute path, else $HOME/.local/state (the user's home from the password
  // database when HOME is unset); empty when none can be found.
  static std::string StateFolder();

 private:
  // Writes the formatted text to the log file: at most 1023 characters, a longer text cut, its line still ended.
  void PutLogFile(const char* msg, va_list args);
  // Writes text to the log file: the process id before every line, the file
  // rotated first when the text would take it past the cap.
  void WriteLogText(const char* text, size_t len);
  // Moves a full log file aside and opens a new one (or follows another
  // process that did so); false when no file is open afterwards.
  bool RotateIfFull(size_t incoming);
  // Opens the log path for appending; the descriptor or -1 with errno set.
  int OpenLogPath() const;
  // Says once on standard error that the log file cannot be used, and why.
  void WarnNoLogFile(const char* why);
  // Writes "<appName> <kind>: <text>" to standard error (the message box stand-in).
  void ShowBox(const char* kind, const char* msg, va_list args);
  // Closes the log file and marks the handler closed, leaving the file complete.
  void TakeDown();

  // The log file object: exists from Open to Close even when the file
  // itself could not be created (then `fd` is -1 and writes skip it).
  struct LogFile {
    int fd = -1;
  };

  zString appName;
  zString vendorPath;
  zString logPath;
  LogFile* logFile;
  int64_t maxFileSize;
  std::string linePrefix;  // "[<pid>] "
  bool atLineStart;        // the next byte written starts a line
  bool warned;             // standard error was told about the log file
};
