// zXmlTableCell: one spreadsheet value as text, int, float, bool and vector.
#include "xml/zxmltablecell.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <strings.h>

#include <string>

#include "kernel/ztypes.h"
#include "util/zarray.h"

namespace {

// The words of the bool value: a word at an even position means true, the
// word after it false.
const char* const kBoolWords[] = {"ja", "nein", "yes", "no", "ein", "aus",
                                  "on", "off",  "wahr", "falsch", "true", "false"};

// The C library's decimal conversion, clamped to the int range.
int ToInt(const char* text) {
  errno = 0;
  const long v = strtol(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return (int)v;
}

// The C library's floating-point conversion, straight to float.
float ToFloat(const char* text) { return strtof(text, nullptr); }

}  // namespace

zXmlTableCell::zXmlTableCell()
    : string("<invalid>"), intValue(0), floatValue(0.0f), boolValue(false), vectorValue(0.0f, 0.0f, 0.0f, 0.0f) {}

void zXmlTableCell::Utf8ToLatin1(char* text) {
  z_assert(text);
  const unsigned char* src = (const unsigned char*)text;
  unsigned char* dst = (unsigned char*)text;
  while (*src) {
    const unsigned char lead = *src;
    int length = 0;  // bytes of a multi-byte sequence
    if (lead < 0x80) {
      *dst++ = *src++;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
    } else if ((lead & 0xFC) == 0xF8) {
      length = 5;
    } else if ((lead & 0xFE) == 0xFC) {
      length = 6;
    } else {
      // A stray continuation byte, 0xFE or 0xFF: copied unchanged.
      *dst++ = *src++;
      continue;
    }
    int follow = 1;
    while (follow < length && (src[follow] & 0xC0) == 0x80) follow++;
    if (follow < length) {
      if (src[follow] == 0) {
        // The text ends inside the sequence: one "?" for it, then stop.
        *dst++ = '?';
        src += follow;
        break;
      }
      // Not followed by continuation bytes: not UTF-8, the byte stays.
      *dst++ = *src++;
      continue;
    }
    if (length == 2) {
      const unsigned int code = ((lead & 0x1Fu) << 6) | (src[1] & 0x3Fu);
      // Code 0 (an overlong NUL) would cut the text short.
      *dst++ = (code > 0 && code < 256) ? (unsigned char)code : (unsigned char)'?';
    } else {
      *dst++ = '?';
    }
    src += length;
  }
  *dst = 0;
}

bool zXmlTableCell::ParseBool(const char* text) {
  z_assert(text);
  const int numWords = (int)(sizeof(kBoolWords) / sizeof(kBoolWords[0]));
  for (int i = 0; i < numWords; i++) {
    if (0 == strcasecmp(text, kBoolWords[i])) return (i % 2) == 0;
  }
  return false;
}

void zXmlTableCell::Set(const char* text) {
  z_assert(text);
  std::string latin1(text);
  Utf8ToLatin1(latin1.data());
  this->string = latin1.c_str();

  this->intValue = ToInt(text);
  this->floatValue = ToFloat(text);

  zArray<zString> tokens;
  const int numTokens = this->string.Tokenize(" ,", tokens);
  float* components[4] = {&this->vectorValue.x, &this->vectorValue.y, &this->vectorValue.z,
                          &this->vectorValue.w};
  for (int i = 0; i < numTokens && i < 4; i++) *components[i] = ToFloat(tokens[i].Get());

  this->boolValue = ParseBool(text);
}
