// The recording backends' call log; see inc/platform/zpcalllog.h.
#include "platform/zpcalllog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

// Lines longer than the 512-byte buffer are cut by vsnprintf to 511 characters. Calls are kept in
// the order they were recorded.
void zpCallLog::Record(const char* fmt, ...) {
  char buf[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buf, sizeof(buf), fmt, args);
  va_end(args);
  this->calls.emplace_back(buf);
}

// Only an exact whole-line match counts. Substrings do not match.
bool zpCallLog::Called(const std::string& line) const {
  return std::find(this->calls.begin(), this->calls.end(), line) != this->calls.end();
}

// Counts the exact repeats of one formatted line, for example the same call recorded on two
// frames.
int zpCallLog::CountCalls(const std::string& line) const {
  return (int)std::count(this->calls.begin(), this->calls.end(), line);
}
