// The command-line splitter of the application.
#include "zcmdlineargs.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A CR or LF at the start of a token ends it at once and yields an empty entry, because only
// spaces and tabs are skipped before a token.
bool IsSeparator(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

}  // namespace

// count starts at 1 because entry 0 is reserved. The copy always gets a terminating zero, so a
// null line splits as an empty one.
zCmdLineArgs::zCmdLineArgs(const char* commandLine) : argc(0), argv(nullptr), line(nullptr), count(1) {
  for (const char*& e : this->entries) e = nullptr;
  this->entries[0] = "invalid";
  const size_t len = commandLine ? std::strlen(commandLine) : 0;
  this->line = static_cast<char*>(std::malloc(len + 1));
  if (len > 0) std::memcpy(this->line, commandLine, len);
  this->line[len] = 0;

  char* end = this->line + len;
  char* p = this->line;
  // Tokens beyond MaxArgs are dropped without notice. Trailing blanks after the last separator
  // leave one empty entry.
  while (this->count < MaxArgs && p < end) {
    while (IsBlank(*p)) p++;
    // An opening quote with no closing quote falls through, and the token runs from after the
    // quote to the next separator.
    if (*p == '"') {
      p++;
      char* close = std::strchr(p, '"');
      if (close) {
        *close = 0;
        this->entries[this->count++] = p;
        p = close + 1;
        continue;
      }
    }
    char* sep = p;
    while (*sep && !IsSeparator(*sep)) sep++;
    this->entries[this->count++] = p;
    if (!*sep) break;
    *sep = 0;
    p = sep + 1;
  }
  this->argc = this->count;
  this->argv = this->entries;
}

zCmdLineArgs::~zCmdLineArgs() { std::free(this->line); }

// Entry 0 is compared too, so FindArg("invalid") returns 0 and reads as absent.
int zCmdLineArgs::FindArg(const char* name) const {
  for (int i = 0; i < this->count; i++) {
    if (std::strcmp(this->entries[i], name) == 0) return i;
  }
  return 0;
}

bool zCmdLineArgs::HasArg(const char* name) const { return this->FindArg(name) > 0; }

const char* zCmdLineArgs::GetStringArg(const char* name, const char* defaultValue) const {
  const int i = this->FindArg(name);
  // i < count - 1 means an entry follows the option. The following entry is returned even if it is
  // itself an option, as in "-w -h".
  return (i > 0 && i < this->count - 1) ? this->entries[i + 1] : defaultValue;
}

int zCmdLineArgs::GetIntArg(const char* name, int defaultValue) const {
  const int i = this->FindArg(name);
  if (i <= 0 || i >= this->count - 1) return defaultValue;
  // atoi's value, but a number too large for an int is clamped instead of
  // being undefined: "-w 99999999999" is then refused as too wide.
  const long v = std::strtol(this->entries[i + 1], nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}
