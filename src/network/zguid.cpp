// Identifiers in text form; new ones come from libuuid.
#include "network/zguid.h"

#include <uuid/uuid.h>

#include <cctype>
#include <cstring>

#include "kernel/ztypes.h"

// Starts as the all-zero text form until Set or Generate replaces it.
zGuid::zGuid() : text("00000000-0000-0000-0000-000000000000") {}

zGuid::zGuid(const char* t) { this->Set(t); }

// Stores the text as given, with no format check. IsValidText does that check separately.
void zGuid::Set(const char* t) {
  z_assert(t);
  this->text = t;
}

void zGuid::Generate() {
  uuid_t id;
  uuid_generate(id);
  char buf[37];
  uuid_unparse_lower(id, buf);
  this->text = buf;
}

// Accepts exactly 36 characters: hex digits in either case, with dashes at positions 8, 13, 18 and
// 23.
bool zGuid::IsValidText(const char* t) {
  if (!t || strlen(t) != 36) return false;
  for (int i = 0; i < 36; i++) {
    const bool dash = (i == 8 || i == 13 || i == 18 || i == 23);
    if (dash ? t[i] != '-' : !isxdigit((unsigned char)t[i])) return false;
  }
  return true;
}
