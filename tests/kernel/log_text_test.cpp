// Log text made safe to show: which bytes stay and which become "\xNN".
#include <gtest/gtest.h>

#include <string>

#include "kernel/zlogtext.h"

namespace {

// Each case is checked two ways: the escaped text must equal out, and z_log_text_is_plain must be
// true exactly when escaping changes nothing, so both functions must agree on which bytes are
// unsafe.
TEST(LogText, UnsafeBytesAreEscapedAndTextStaysAsItIs) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"printable ASCII, tab and line feed", "a-Z 0~ {x}\t\\n\n", "a-Z 0~ {x}\t\\n\n"},
      {"empty", "", ""},
      {"control characters", std::string("a\x01\x1b[2J\r\b", 8), "a\\x01\\x1b[2J\\x0d\\x08"},
      {"NUL inside the length", std::string("a\0b", 3), "a\\x00b"},
      {"DEL", "x\x7f", "x\\x7f"},
      {"two-, three- and four-byte UTF-8", "\xc3\xbc \xe2\x82\xac \xf0\x9f\x98\x80", "\xc3\xbc \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"the first character after the C1 controls", "\xc2\xa0", "\xc2\xa0"},
      {"a C1 control (CSI)", "\xc2\x9b" "2J", "\\xc2\\x9b2J"},
      {"a lone continuation byte", "a\x80z", "a\\x80z"},
      {"a lead byte without its continuation", "a\xc3z", "a\\xc3z"},
      {"a lead byte at the end", "a\xe2\x82", "a\\xe2\\x82"},
      {"an overlong form", "\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80\xf5", "\\xf4\\x90\\x80\\x80\\xf5"},
      {"garbage bytes of a binary file", std::string("\xff\xfe\x00\x01zanim", 9), "\\xff\\xfe\\x00\\x01zanim"},
  };
  for (const Case& c : cases) {
    // The expectations below do not name the case, so the trace adds its description to any
    // failure in this pass.
    SCOPED_TRACE(c.what);
    // The length is passed along with the pointer, so a NUL inside the string is input to be
    // escaped rather than its end.
    EXPECT_EQ(c.out, z_escape_log_text(c.in.data(), c.in.size()));
    EXPECT_EQ(c.in == c.out, z_log_text_is_plain(c.in.data(), c.in.size()));
  }
}

}  // namespace
