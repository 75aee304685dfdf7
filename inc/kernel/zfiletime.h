// The time stamp of a file: a 64-bit count of 100-nanosecond intervals since
// 1 January 1601 (UTC), kept as two unsigned 32-bit halves, low half first.
// All zero stands for "no time" (memory and archive files report it).
// zFile::GetLastWriteTime returns one; compare them with the operators below.
#pragma once

#include <cstdint>

struct zFileTime {
  unsigned int lowDateTime = 0;
  unsigned int highDateTime = 0;

  // Builds a time from the whole 64-bit interval count.
  static zFileTime FromTicks(uint64_t ticks) {
    zFileTime t;
    t.lowDateTime = static_cast<unsigned int>(ticks & 0xffffffffu);
    t.highDateTime = static_cast<unsigned int>(ticks >> 32);
    return t;
  }
  // Builds a time from Unix seconds and nanoseconds (UTC); times before 1601 give zero.
  static zFileTime FromUnix(int64_t seconds, long nanoseconds) {
    const int64_t epochDelta = 11644473600LL;  // seconds from 1601-01-01 to 1970-01-01
    if (seconds < -epochDelta) return zFileTime();
    uint64_t ticks = static_cast<uint64_t>(seconds + epochDelta) * 10000000ull +
                     static_cast<uint64_t>(nanoseconds / 100);
    return FromTicks(ticks);
  }
  // The whole 64-bit interval count.
  uint64_t Ticks() const { return (static_cast<uint64_t>(highDateTime) << 32) | lowDateTime; }
  // True for the "no time" value.
  bool IsZero() const { return lowDateTime == 0 && highDateTime == 0; }

  bool operator==(const zFileTime& rhs) const { return Ticks() == rhs.Ticks(); }
  bool operator!=(const zFileTime& rhs) const { return Ticks() != rhs.Ticks(); }
  bool operator<(const zFileTime& rhs) const { return Ticks() < rhs.Ticks(); }
  bool operator>(const zFileTime& rhs) const { return Ticks() > rhs.Ticks(); }
  bool operator<=(const zFileTime& rhs) const { return Ticks() <= rhs.Ticks(); }
  bool operator>=(const zFileTime& rhs) const { return Ticks() >= rhs.Ticks(); }
};
