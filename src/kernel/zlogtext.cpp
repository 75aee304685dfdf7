// Escaping of log text: unsafe bytes as "\xNN" (kernel/zlogtext.h).
#include "kernel/zlogtext.h"

namespace {

// Length of the safe sequence starting at text[i] (a printable character, a
// line feed, a tab or a whole UTF-8 character that is no C1 control); 0 when
// the byte there has to be escaped.
size_t SafeLength(const unsigned char* t, size_t len, size_t i) {
  const unsigned char c = t[i];
  if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7f)) return 1;
  if (c < 0xc2 || c > 0xf4) return 0;  // controls, DEL, continuation bytes, overlong leads, beyond U+10FFFF
  const size_t n = c < 0xe0 ? 2 : (c < 0xf0 ? 3 : 4);
  if (i + n > len) return 0;
  // The second byte's range depends on the lead (no overlong forms, no surrogates, nothing past U+10FFFF).
  unsigned char lo = 0x80, hi = 0xbf;
  if (c == 0xc2) lo = 0xa0;  // U+0080..U+009F are the C1 controls
  else if (c == 0xe0) lo = 0xa0;
  else if (c == 0xed) hi = 0x9f;
  else if (c == 0xf0) lo = 0x90;
  else if (c == 0xf4) hi = 0x8f;
  if (t[i + 1] < lo || t[i + 1] > hi) return 0;
  for (size_t k = 2; k < n; k++) {
    if (t[i + k] < 0x80 || t[i + k] > 0xbf) return 0;
  }
  return n;
}

}  // namespace

bool z_log_text_is_plain(const char* text, size_t len) {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < len;) {
    const size_t n = SafeLength(t, len, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string z_escape_log_text(const char* text, size_t len) {
  static const char hex[] = "0123456789abcdef";
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  std::string out;
  out.reserve(len);
  for (size_t i = 0; i < len;) {
    const size_t n = SafeLength(t, len, i);
    if (n > 0) {
      out.append(text + i, n);
      i += n;
      continue;
    }
    out += "\\x";
    out += hex[t[i] >> 4];
    out += hex[t[i] & 15];
    i++;
  }
  return out;
}
