// Reading an application log file as tests need it. The application's log
// handler (kernel/zwin32loghandler.h) appends to a file that several runs and
// processes share, each line behind "[<pid>] ", and opens every run with
// "[<pid>] <app> log opened <date> <time>"; a full file moves to "<file>.1".
//
//     const std::string log = ztest::LastRunLog(stateDir + "/Quillmark/Zolvan2/jovar.log");
//     EXPECT_NE(std::string::npos, log.find("screenshot of frame 45"));
#pragma once

#include <cstdlib>
#include <string>

#include "common/testenv.h"

namespace ztest {

// True for the line a run's log opens with: "<app> log opened YYYY-MM-DD hh:mm:ss\n".
inline bool IsLogOpenedLine(const std::string& line) {
  const std::string mark = " log opened ";
  const size_t at = line.find(mark);
  return at != std::string::npos && at > 0 && line.find(' ') == at && line.size() == at + mark.size() + 19 + 1 &&
         line.back() == '\n';
}

// The lines process `pid` wrote, without their "[<pid>] " prefixes and
// without its "log opened" lines, joined as they were written.
inline std::string ProcessLog(const std::string& text, long pid) {
  const std::string prefix = "[" + std::to_string(pid) + "] ";
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    if (text.compare(pos, prefix.size(), prefix) == 0) {
      const std::string line = text.substr(pos + prefix.size(), end - pos - prefix.size());
      if (!IsLogOpenedLine(line)) out += line;
    }
    pos = end;
  }
  return out;
}

// The process id of the last run that opened the log in `text`; -1 when none did.
inline long LastRunPid(const std::string& text) {
  long pid = -1;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end + 1 - pos);
    const size_t close = line.find("] ");
    if (line.size() > 1 && line[0] == '[' && close != std::string::npos && IsLogOpenedLine(line.substr(close + 2))) {
      pid = std::strtol(line.c_str() + 1, nullptr, 10);
    }
    pos = end + 1;
  }
  return pid;
}

// What the last run wrote to the log file at `path` (the rotated file "<path>.1" included).
inline std::string LastRunLog(const std::string& path) {
  const std::string text = ReadFile(path + ".1") + ReadFile(path);
  return ProcessLog(text, LastRunPid(text));
}

}  // namespace ztest
