// Nesting guard for outside XML; see inc/xml/zxmlnesting.h.
#include "xml/zxmlnesting.h"

#include <cctype>
#include <cstring>

namespace {

bool StartsWith(const char* p, const char* prefix) { return 0 == strncmp(p, prefix, strlen(prefix)); }

// A character that starts an element name for TinyXML.
bool IsNameStart(unsigned char c) { return (c < 127 && isalpha(c)) || c == '_' || c >= 127; }

// True when no element of the text nests deeper than `limit`. TinyXML parses
// nested elements recursively, so a deep document would exhaust the stack.
// The scan follows TinyXML's reading of markup (comments, CDATA, end tags,
// quoted attribute values after '=', empty-element tags) so that it never
// counts less nesting than the parser would build.
bool NestingWithin(const char* p, int limit) {
  int depth = 0;
  while (*p) {
    if (*p != '<') {
      p++;
      continue;
    }
    if (StartsWith(p, "<!--")) {
      p = strstr(p + 4, "-->");
      if (!p) return true;
      p += 3;
    } else if (StartsWith(p, "<![CDATA[")) {
      p = strstr(p + 9, "]]>");
      if (!p) return true;
      p += 3;
    } else if (p[1] == '/') {
      if (depth > 0) depth--;
      p = strchr(p + 2, '>');
      if (!p) return true;
      p++;
    } else if (IsNameStart((unsigned char)p[1])) {
      const char* q = p + 1;
      bool empty = false;
      for (;;) {
        if (!*q) return true;
        if (*q == '=') {
          q++;
          while (*q && isspace((unsigned char)*q)) q++;
          if (*q == '"' || *q == '\'') {
            q = strchr(q + 1, *q);
            if (!q) return true;
            q++;
          }
          continue;
        }
        if (q[0] == '/' && q[1] == '>') {
          empty = true;
          q += 2;
          break;
        }
        if (*q == '>') {
          q++;
          break;
        }
        q++;
      }
      if (!empty && ++depth > limit) return false;
      p = q;
    } else {
      // Declaration, DOCTYPE, processing instruction or a stray '<': up to '>'.
      p = strchr(p + 1, '>');
      if (!p) return true;
      p++;
    }
  }
  return true;
}

}  // namespace

bool z_xml_nesting_within(const char* text, int limit) { return NestingWithin(text, limit); }
