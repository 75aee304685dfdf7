/*
  zNetMessage: reading and writing the text messages of the LAN session and
  game channels.

  A message is one line of text sent with its NUL: a keyword, then
  arguments separated by blanks; a value that may hold blanks is written
  in brackets ("~serverattr PlayerName [Anna Lee]"). Reading:

      zNetMessage msg(text);
      if (strcmp(msg.GetKeyword(), "~serverattr") == 0) {
        zString name, value;
        if (msg.NextToken(name) && msg.NextValue(value)) ...
      }

  NextToken takes the next run of non-blank characters. NextValue takes the
  text between the next "[" and the following bracket (either one ends
  it); "[]", a missing "[" or a missing "]" read as no value. Writing goes through Format, which keeps
  every message within MaxLength characters: a longer one is not made (the
  caller does not send it) and is logged.

  The checks for what peers send: identifiers (zGuid::IsValidText), names
  (1 to MaxNameLength characters, no blanks, brackets or control
  characters), values (at most MaxValueLength characters, no brackets or
  control characters) and announced hosts (a dotted IPv4 unicast address).
  Text that failed those checks reaches the log only through Printable,
  which cuts it short and replaces everything but printable ASCII.
*/
#pragma once

#include "util/zstring.h"

class zNetMessage {
 public:
  // Longest message in characters (without its NUL).
  static constexpr int MaxLength = 511;
  // Longest attribute, application, version or port name accepted.
  static constexpr int MaxNameLength = 63;
  // Longest attribute value accepted.
  static constexpr int MaxValueLength = 255;

  // Splits off the keyword of `text` (asserted non-null; kept by pointer, not copied).
  explicit zNetMessage(const char* text);

  // The keyword ("" for a message of blanks only).
  const char* GetKeyword() const { return this->keyword.Get(); }
  // True when the keyword equals `kw`.
  bool Is(const char* kw) const;
  // Takes the next run of non-blank characters; false when there is none.
  bool NextToken(zString& out);
  // Takes the next bracketed value; false when it is missing or empty.
  bool NextValue(zString& out);
  // True when nothing but blanks is left.
  bool AtEnd() const;

  // Formats into `out`; false (and logged, `out` emptied) when the result exceeds MaxLength.
  static bool Format(zString& out, const char* fmt, ...) Z_PRINTF_LIKE(2, 3);
  // True when `name` is a name a peer may send.
  static bool IsValidName(const char* name);
  // True when `value` is a value a peer may send.
  static bool IsValidValue(const char* value);
  // `text` cut to `maxLength` characters (then "...") with every byte outside printable ASCII as '?', for the log.
  static zString Printable(const char* text, int maxLength = 48);
  // True when `host` is a dotted IPv4 unicast address (not 0.0.0.0/8, 255.255.255.255, the broadcast setting, or 224/3).
  static bool IsUnicastAddress(const char* host);

 private:
  const char* cursor;
  zString keyword;
};
