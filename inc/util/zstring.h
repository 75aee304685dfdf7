// zString: the engine's string.
//
// Texts of up to 13 characters live in a local 14-byte buffer inside the
// object and cost no allocation; longer texts live in a heap block of exactly
// length + 1 bytes that the string owns. Copies are deep. Get() never returns
// null: an empty string gives "". Length() is constant-time.
//
// Besides plain text handling the string knows the path helpers the engine
// uses for file names: extension, file name and directory part, where a
// separator is '/', '\' or ':' (the assign separator).
//
//   zString name("startup.tcl");
//   if (name.CheckExtension("tcl")) name.StripExtension();   // "startup"
//   zString dir = zString("home:data/x.tcl").ExtractDirName(); // "home:data/"
#pragma once

#include <cstdarg>
#include <string>

#include "kernel/ztypes.h"
#include "util/zarray.h"

class zString {
 public:
  // The empty string.
  zString();
  // Copy of a C text; null gives the empty string.
  zString(const char* str);
  // Deep copy.
  zString(const zString& rhs);
  // Decimal text of an int.
  explicit zString(int i);
  // Text of a float through "%.6f".
  explicit zString(float f);
  // Text of a double through "%.6f".
  explicit zString(double d);
  // Frees the heap block.
  ~zString();

  // Deep copy; assignment from itself does nothing.
  zString& operator=(const zString& rhs);
  // Copy of a C text; null gives the empty string.
  zString& operator=(const char* rhs);
  // Appends a string.
  zString& operator+=(const zString& rhs);
  // Appends a C text (asserts it is not null).
  zString& operator+=(const char* rhs);
  // Case-sensitive comparison of both texts.
  bool operator==(const zString& rhs) const;
  // Case-sensitive comparison of both texts.
  bool operator!=(const zString& rhs) const;
  // Case-sensitive comparison with a C text (null counts as empty).
  bool operator==(const char* rhs) const;
  // Case-sensitive comparison with a C text (null counts as empty).
  bool operator!=(const char* rhs) const;
  // Character i of the text; i == Length() addresses the terminating NUL.
  char& operator[](int i);
  // Character i of the text; i == Length() addresses the terminating NUL.
  const char& operator[](int i) const;

  // Replaces the text with a C text; null gives the empty string.
  void Set(const char* str);
  // Replaces the text with exactly length bytes of str plus a NUL.
  void Set(const char* str, int length);
  // Replaces the text with the decimal text of an int.
  void SetInt(int i);
  // Replaces the text with a float through "%.6f".
  void SetFloat(float f);
  // Replaces the text with printf-style formatted output (no length limit).
  void Format(const char* fmt, ...) Z_PRINTF_LIKE(2, 3);
  // Same as Format with an argument list.
  void FormatV(const char* fmt, va_list args);
  // Frees the text; leaves the empty string.
  void Delete();

  // The text; never null.
  const char* Get() const;
  // Number of characters.
  int Length() const;
  // True when the text has no characters.
  bool IsEmpty() const;
  // atoi of the text.
  int AsInt() const;
  // atof of the text.
  float AsFloat() const;

  // Appends a C text (asserts it is not null).
  void Append(const char* str);
  // Appends another string.
  void Append(const zString& str);
  // Appends at most length characters of str (stops early at a NUL).
  void AppendRange(const char* str, int length);
  // Appends the decimal text of an int.
  void AppendInt(int i);
  // Appends a float through "%.6f".
  void AppendFloat(float f);

  // New string of numChars characters starting at from.
  zString ExtractRange(int from, int numChars) const;
  // Starts a strtok scan over this string's own buffer (the text is modified).
  const char* GetFirstToken(const char* whiteSpace);
  // Next token of the scan started by GetFirstToken, null at the end.
  const char* GetNextToken(const char* whiteSpace);
  // Appends every token of a copy of the text to tokens; returns how many.
  int Tokenize(const char* separators, zArray<zString>& tokens) const;
  // New string with every non-overlapping matchStr replaced by substStr.
  zString Substitute(const char* matchStr, const char* substStr) const;
  // Lower-cases the text in place.
  void ToLower();
  // Index of the first c at or after startIndex, -1 when absent.
  int FindCharIndex(unsigned char c, int startIndex) const;
  // Cuts the text at index (the length follows).
  void TerminateAtIndex(int index);

  // Pointer behind the last '.' of the file name, null when none or nothing follows.
  const char* GetExtension() const;
  // True when the extension equals ext (case-sensitive).
  bool CheckExtension(const char* ext) const;
  // Cuts the text at the extension's '.'.
  void StripExtension();
  // The last '/', else the last '\', else the last ':', else null.
  const char* GetLastSlash() const;
  // The part behind GetLastSlash(); the whole text when there is none.
  zString ExtractFileName() const;
  // The directory part including its last separator (a trailing separator is dropped first).
  zString ExtractDirName() const;

 private:
  // Copies src into this string, which must hold no heap block.
  void Copy(const zString& src);
  // Writable buffer of the text.
  char* Buffer();
  // True when p points into this string's own storage.
  bool IsOwnText(const char* p) const;

  char* string;             // heap text, null while the text is local
  int strLen;               // length of the heap text
  char localString[14];     // local text with its NUL
  unsigned short localStrLen;  // length of the local text
};

// Concatenation of two strings.
zString operator+(const zString& a, const zString& b);

// printf-style formatting into a std::string of any length (empty when the
// format cannot be applied); zString::Format writes through the same code.
std::string zFormatString(const char* fmt, ...) Z_PRINTF_LIKE(1, 2);
// Same as zFormatString with an argument list (which it consumes).
std::string zFormatStringV(const char* fmt, va_list args);
