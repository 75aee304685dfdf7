// Reading and writing the session and game channels' text messages.
#include "network/znetmessage.h"

#include <arpa/inet.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/zipcaddress.h"
#include "kernel/ztypes.h"

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

// The keyword is the first blank-separated token. The cursor then sits after it, ready for
// NextToken and NextValue.
zNetMessage::zNetMessage(const char* text) : cursor(text) {
  z_assert(text);
  this->NextToken(this->keyword);
}

bool zNetMessage::Is(const char* kw) const { return strcmp(this->keyword.Get(), kw) == 0; }

// Skips blanks, then takes the run of non-blanks. "  ~start x" gives "~start", and false means no
// token was left.
bool zNetMessage::NextToken(zString& out) {
  const char* p = this->cursor;
  while (*p && IsBlank(*p)) p++;
  const char* start = p;
  while (*p && !IsBlank(*p)) p++;
  this->cursor = p;
  out.Set(start, (int)(p - start));
  return p > start;
}

// Values sit in brackets: "[a] [b]" gives "a" then "b". With no '[' or no closing bracket, the
// cursor moves to the end and false is returned. "[]" also returns false, but moves past it.
bool zNetMessage::NextValue(zString& out) {
  out = "";
  const char* open = strchr(this->cursor, '[');
  if (!open) {
    this->cursor += strlen(this->cursor);
    return false;
  }
  // Both brackets end a value: "[a[b]" reads "a".
  const char* close = strpbrk(open + 1, "[]");
  if (!close) {
    this->cursor = open + strlen(open);
    return false;
  }
  this->cursor = close + 1;
  if (close == open + 1) return false;
  out.Set(open + 1, (int)(close - open - 1));
  return true;
}

bool zNetMessage::AtEnd() const {
  for (const char* p = this->cursor; *p; p++) {
    if (!IsBlank(*p)) return false;
  }
  return true;
}

bool zNetMessage::Format(zString& out, const char* fmt, ...) {
  char buf[MaxLength + 1];
  va_list args;
  va_start(args, fmt);
  // vsnprintf returns the full length it needed. A length over MaxLength, or an error, gives empty
  // out and false.
  const int n = vsnprintf(buf, sizeof(buf), fmt, args);
  va_end(args);
  if (n < 0 || n > MaxLength) {
    // The keyword is enough to tell which message it was; the rest may be long.
    char kw[32];
    // Keeps at most 31 characters of the truncated text and cuts them at the first space, leaving
    // only the keyword.
    snprintf(kw, sizeof(kw), "%.31s", buf);
    char* blank = strchr(kw, ' ');
    if (blank) *blank = 0;
    z_printf("zNetMessage: '%s' message of %d characters is longer than %d, not sent\n", kw, n, MaxLength);
    out = "";
    return false;
  }
  out = buf;
  return true;
}

bool zNetMessage::IsValidName(const char* name) {
  // A name has 1 to MaxNameLength bytes, with no control byte, space, bracket or DEL. Bytes above
  // 127 are allowed.
  if (!name || !name[0]) return false;
  int n = 0;
  for (const unsigned char* p = (const unsigned char*)name; *p; p++, n++) {
    if (n >= MaxNameLength || *p <= ' ' || *p == '[' || *p == ']' || *p == 127) return false;
  }
  return true;
}

bool zNetMessage::IsValidValue(const char* value) {
  // Unlike a name, a value may be empty and may contain spaces.
  if (!value) return false;
  int n = 0;
  for (const unsigned char* p = (const unsigned char*)value; *p; p++, n++) {
    if (n >= MaxValueLength || *p < ' ' || *p == '[' || *p == ']' || *p == 127) return false;
  }
  return true;
}

// Copies up to maxLength characters and turns non-printable ASCII into '?'. "..." is added when
// the text is longer.
zString zNetMessage::Printable(const char* text, int maxLength) {
  std::string out;
  if (!text) return zString("");
  int n = 0;
  for (const unsigned char* p = (const unsigned char*)text; *p; p++, n++) {
    if (n >= maxLength) {
      out += "...";
      break;
    }
    out += (*p >= ' ' && *p < 127) ? (char)*p : '?';
  }
  return zString(out.c_str());
}

bool zNetMessage::IsUnicastAddress(const char* host) {
  if (!host) return false;
  // Four decimal parts of at most three digits each, nothing else: inet_pton alone also takes no names.
  in_addr a;
  if (inet_pton(AF_INET, host, &a) != 1) return false;
  const uint32_t h = ntohl(a.s_addr);
  if ((h >> 24) == 0) return false;
  if ((h >> 29) == 7) return false;  // 224.0.0.0/3: multicast and reserved, 255.255.255.255 among them
  in_addr b;
  const zString bcast = zIpcAddress::GetBroadcastAddress();
  // Also rejects the broadcast address that zIpcAddress reports, if it parses.
  if (inet_pton(AF_INET, bcast.Get(), &b) == 1 && b.s_addr == a.s_addr) return false;
  return true;
}
