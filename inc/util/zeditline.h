/*
  zEditLine: a one-line text editor over a fixed-size character buffer, with
  a cursor, insert or overstrike typing and an optional file-name mode that
  refuses the characters a file name cannot hold. Text entries and the
  command entry keep their typed line in one.

      zEditLine line(48);          // holds at most 47 characters
      line.InsertString("hello");
      line.CursorHome();
      line.Delete();               // "ello"

  Characters below code 32 are refused; in file-name mode also
  \ / : * ? " < > | and the full stop, and a space at the start of the line.
  On a full line a character typed in the middle pushes the last one out and
  one typed at the end is dropped.
*/
#pragma once

class zEditLine {
 public:
  // A buffer of `size` bytes (terminator included; at least 1), empty, cursor 0, both modes off.
  explicit zEditLine(int size);
  ~zEditLine();
  zEditLine(const zEditLine&) = delete;
  zEditLine& operator=(const zEditLine&) = delete;

  // Copies at most size - 1 characters of `text` (asserts a text); cursor 0.
  void SetContent(const char* text);
  // The line.
  const char* GetContent() const { return this->buffer; }
  // The cursor (0 .. text length).
  int GetCursorPos() const { return this->cursor; }
  // The buffer size in bytes, terminator included.
  int GetSize() const { return this->size; }

  // Typed characters replace instead of insert when set.
  void SetOverstrike(bool b) { this->overstrike = b; }
  // The overstrike flag.
  bool GetOverstrike() const { return this->overstrike; }
  // Switches between insert and overstrike.
  void ToggleOverstrike() { this->overstrike = !this->overstrike; }
  // Restricts the accepted characters to those of file names.
  void SetFileMode(bool b) { this->fileMode = b; }
  // The file-name mode.
  bool GetFileMode() const { return this->fileMode; }

  // Cursor to 0.
  void CursorHome() { this->cursor = 0; }
  // Cursor to the text length.
  void CursorEnd();
  // One step left, not below 0.
  void CursorLeft();
  // One step right, not beyond the text length.
  void CursorRight();
  // Removes the character at the cursor (nothing at the end).
  void Delete();
  // Removes the character left of the cursor (nothing at 0).
  void DeleteLeft();
  // Types one character (ignored when not accepted).
  void InsertChar(char c);
  // Types every character of `text` in order (asserts a text).
  void InsertString(const char* text);
  // DeleteLeft until the cursor is at 0 or the character left of it is in `separators` (asserts a set).
  void DeleteLeftUntil(const char* separators);
  // True when `c` may be typed in the current mode (position rules aside).
  bool IsCharAccepted(char c) const;
  // The text length.
  int GetLength() const;
  // Sets the cursor, clamped to 0 .. text length.
  void SetCursorPos(int pos);

 private:
  int size;
  char* buffer;
  int cursor;
  bool overstrike;
  bool fileMode;
};
