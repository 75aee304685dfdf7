// Word wrapping of a line for a width, with the caller's measure.
#include "util/zwraptext.h"

namespace {

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

}  // namespace

std::vector<std::string> zWrapText(const std::string& text, float width,
                                   const std::function<float(const std::string&)>& measure) {
  const size_t n = text.size();
  if (n == 0 || !(width > 0.0f)) return {text};
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < n) {
    const auto fits = [&](size_t len) { return measure(text.substr(start, len)) <= width; };
    if (fits(n - start)) {
      pieces.push_back(text.substr(start));
      break;
    }
    // The longest prefix that fits (at least one byte, even one too wide alone).
    size_t lo = 1, hi = n - start - 1;
    while (lo < hi) {
      const size_t mid = lo + (hi - lo + 1) / 2;
      if (fits(mid)) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    // The last space within it, that leaves a word before it: the line ends there.
    size_t end = start + lo;
    size_t sp = end;
    while (sp > start && text[sp] != ' ') sp--;
    size_t wordEnd = sp;
    while (wordEnd > start && text[wordEnd - 1] == ' ') wordEnd--;
    if (text[sp] == ' ' && wordEnd > start) {
      pieces.push_back(text.substr(start, wordEnd - start));
      start = sp;
      while (start < n && text[start] == ' ') start++;
      continue;
    }
    // No space to break at: the word is broken between characters, never inside a UTF-8 sequence (a
    // character wider than the width alone stands on a line of its own).
    size_t cut = end;
    while (cut > start + 1 && IsUtf8Continuation(text[cut])) cut--;
    while (cut < n && IsUtf8Continuation(text[cut])) cut++;
    pieces.push_back(text.substr(start, cut - start));
    start = cut;
  }
  if (pieces.empty()) pieces.push_back(std::string());
  return pieces;
}
