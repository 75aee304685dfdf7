// The call log the recording (fake) platform backends keep: every call they
// take is one formatted line, in order, for tests to look for.
//
//   class zpFakeThing : public zpThing, public zpCallLog { ... Record("Open %d", n); ... };
//   EXPECT_TRUE(fake.Called("Open 3"));
#ifndef Z_PLATFORM_ZPCALLLOG_H
#define Z_PLATFORM_ZPCALLLOG_H

#include <string>
#include <vector>

class zpCallLog {
 public:
  // Records one call (printf-style; lines are cut at 511 characters).
  void Record(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // True when some recorded call is exactly `line`.
  bool Called(const std::string& line) const;
  // How many recorded calls are exactly `line`.
  int CountCalls(const std::string& line) const;
  // Forgets the recorded calls.
  void ClearCalls() { this->calls.clear(); }

  // Every call, in order.
  std::vector<std::string> calls;
};

#endif
