/*
  zXmlTableCell: one cell of a spreadsheet table, held in every form at once.

  Set takes the cell's text as the workbook stores it (UTF-8) and fills the
  string (converted to Latin-1), the int and float values (decimal
  conversions of the text), a vector (up to four numbers separated by blanks
  or commas) and a bool (one of the words ja/nein, yes/no, ein/aus, on/off,
  wahr/falsch, true/false, any case). A cell that was never set reads
  "<invalid>" with zero values.

      zXmlTableCell cell;
      cell.Set("1.5, 2  3");
      cell.AsFloat();      // 1.5
      cell.AsInt();        // 1
      cell.AsVector4();    // (1.5, 2, 3, 0)
*/
#pragma once

#include "mathlib/vector4.h"
#include "util/zstring.h"

class zXmlTableCell {
 public:
  // "<invalid>", 0, 0.0, false, (0, 0, 0, 0).
  zXmlTableCell();

  // Fills every form of the value from a UTF-8 text (asserted non-null).
  void Set(const char* text);
  // The text converted to Latin-1.
  const zString& AsString() const { return this->string; }
  // The text's decimal integer (clamped to the int range).
  int AsInt() const { return this->intValue; }
  // The text's floating-point value.
  float AsFloat() const { return this->floatValue; }
  // True for the words ja, yes, ein, on, wahr, true (any case).
  bool AsBool() const { return this->boolValue; }
  // Up to four numbers of the text; missing components stay as they were.
  const vector4& AsVector4() const { return this->vectorValue; }

  // Converts UTF-8 to Latin-1 in place; characters above U+00FF become "?".
  static void Utf8ToLatin1(char* text);
  // The bool value of a word, as Set takes it.
  static bool ParseBool(const char* text);

 private:
  zString string;
  int intValue;
  float floatValue;
  bool boolValue;
  vector4 vectorValue;
};
