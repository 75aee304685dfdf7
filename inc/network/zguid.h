/*
  zGuid: the text form of a universally unique identifier, as the LAN
  session objects exchange it ("0f8fad5b-d9cb-469f-a165-70867728950e":
  hexadecimal groups of 8, 4, 4, 4 and 12 digits joined by "-").

      zGuid id;            // "00000000-0000-0000-0000-000000000000"
      id.Generate();       // a new identifier, 36 lower-case characters
      if (id == zGuid(received)) ...

  Equality compares the texts exactly, so the same identifier written in
  the other letter case is a different one. IsValidText tells whether a
  text received from a peer has the identifier form at all.
*/
#pragma once

#include "util/zstring.h"

class zGuid {
 public:
  // The all-zero identifier.
  zGuid();
  // An identifier holding a copy of `text` (asserted non-null).
  explicit zGuid(const char* text);

  // Copies `text` (asserted non-null).
  void Set(const char* text);
  // Stores a newly generated identifier.
  void Generate();
  // The text.
  const char* Get() const { return this->text.Get(); }

  // True when the texts are equal (case-sensitive).
  bool operator==(const zGuid& rhs) const { return this->text == rhs.text; }
  // True when the texts differ.
  bool operator!=(const zGuid& rhs) const { return !(*this == rhs); }

  // True when `text` is 36 characters of hexadecimal groups 8-4-4-4-12.
  static bool IsValidText(const char* text);

 private:
  zString text;
};
