// zEditLine: the fixed-size line buffer with a cursor.
#include "util/zeditline.h"

#include <cstring>

#include "kernel/ztypes.h"

// A size below 1 becomes 1, so the buffer always holds at least the terminating NUL; the text
// starts empty.
zEditLine::zEditLine(int sz) : size(sz < 1 ? 1 : sz), buffer(nullptr), cursor(0), overstrike(false), fileMode(false) {
  this->buffer = new char[size_t(this->size)];
  std::memset(this->buffer, 0, size_t(this->size));
}

zEditLine::~zEditLine() { delete[] this->buffer; }

int zEditLine::GetLength() const { return int(std::strlen(this->buffer)); }

void zEditLine::SetContent(const char* text) {
  z_assert(text);
  // Copies at most size - 1 characters, cutting longer text and forcing the last byte to NUL; the
  // cursor goes back to the start.
  std::strncpy(this->buffer, text, size_t(this->size - 1));
  this->buffer[this->size - 1] = 0;
  this->cursor = 0;
}

void zEditLine::SetCursorPos(int pos) {
  const int len = this->GetLength();
  // Clamps pos to 0..length, e.g. length 5 and pos 9 give 5.
  this->cursor = pos < 0 ? 0 : (pos > len ? len : pos);
}

void zEditLine::CursorEnd() { this->cursor = this->GetLength(); }

void zEditLine::CursorLeft() {
  if (this->cursor > 0) this->cursor--;
}

void zEditLine::CursorRight() {
  if (this->cursor < this->GetLength()) this->cursor++;
}

void zEditLine::Delete() {
  const int len = this->GetLength();
  if (this->cursor < len) {
    // Moving len - cursor bytes shifts the terminating NUL left with the tail, which removes the
    // character under the cursor.
    std::memmove(this->buffer + this->cursor, this->buffer + this->cursor + 1, size_t(len - this->cursor));
  }
}

void zEditLine::DeleteLeft() {
  if (this->cursor > 0) {
    this->cursor--;
    this->Delete();
  }
}

bool zEditLine::IsCharAccepted(char c) const {
  // Control characters below 32 are refused; in file mode, every character of the listed set is
  // refused as well.
  if (static_cast<unsigned char>(c) < 32) return false;
  if (this->fileMode && c != 0 && std::strchr("\\/:*?\"<>|.", c)) return false;
  return true;
}

void zEditLine::InsertChar(char c) {
  if (!this->IsCharAccepted(c)) return;
  // In file mode a name may not start with a space.
  if (this->fileMode && c == ' ' && this->cursor == 0) return;
  if (!this->overstrike) {
    // Everything from the cursor moves one place right; the last byte is lost.
    const int tail = this->size - 1 - this->cursor;
    if (tail > 0) std::memmove(this->buffer + this->cursor + 1, this->buffer + this->cursor, size_t(tail));
  } else if (this->buffer[this->cursor] == 0 && this->cursor < this->size - 1) {
    this->buffer[this->cursor + 1] = 0;
  }
  this->buffer[this->cursor] = c;
  this->cursor++;
  // The cursor never passes size - 1, the place of the final NUL, which the next step restores
  // after every insert.
  if (this->cursor > this->size - 1) this->cursor = this->size - 1;
  this->buffer[this->size - 1] = 0;
}

void zEditLine::InsertString(const char* text) {
  z_assert(text);
  // Each character goes through InsertChar, so refused characters are skipped and the rest are
  // inserted in order.
  for (const char* p = text; *p; ++p) this->InsertChar(*p);
}

// Stops at the start or when the character left of the cursor is a separator; e.g. "cd foo/bar"
// with the cursor at the end and separators "/ " leaves "cd foo/".
void zEditLine::DeleteLeftUntil(const char* separators) {
  z_assert(separators);
  while (this->cursor > 0 && !std::strchr(separators, this->buffer[this->cursor - 1])) this->DeleteLeft();
}
