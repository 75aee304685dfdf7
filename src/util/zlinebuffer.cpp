// Ring of text lines kept for the log and the console history.
#include "util/zlinebuffer.h"

#include <cstring>
#include <new>

zLineBuffer::zLineBuffer() : c_buf(nullptr), head(0), tail(0) {
  this->c_buf = new (std::nothrow) char[Z_NUM_LINES * Z_LINE_LEN];
  z_assert(this->c_buf);
  memset(this->c_buf, 0, Z_NUM_LINES * Z_LINE_LEN);
  for (int i = 0; i < Z_NUM_LINES; i++) {
    this->lines[i].size = Z_LINE_LEN;
    this->lines[i].len = 0;
    this->lines[i].line = this->c_buf + i * Z_LINE_LEN;
    this->lines[i].cut = false;
  }
}

zLineBuffer::~zLineBuffer() {
  delete[] this->c_buf;
  this->c_buf = nullptr;
}

// Adds text to this line and returns where the rest starts: just past a newline, or at the first
// character that did not fit, which also marks the line cut. Null means all of text was taken, and
// a carriage return throws away what the line held so far.
const char* zLineBuffer::zLine::Append(const char* text) {
  const int maxLen = this->size - 1;
  while (*text) {
    if (this->len >= maxLen) {
      // the line is full: the rest continues on the next line
      this->line[this->len] = 0;
      this->cut = true;
      return text;
    }
    char c = *text++;
    if ('\n' == c) {
      this->line[this->len] = 0;
      return text;
    }
    if ('\r' == c) {
      this->Clear();
      continue;
    }
    this->line[this->len++] = c;
  }
  this->line[this->len] = 0;
  return nullptr;
}

void zLineBuffer::Put(const char* text) {
  while (text && *text) {
    // Each returned rest opens the next line; when tail reaches head, the oldest line is dropped
    // by moving head on. A text ending in '\n' therefore leaves a fresh empty tail line.
    text = this->lines[this->tail].Append(text);
    if (!text) break;
    this->tail = this->GetNextLine(this->tail);
    if (this->tail == this->head) this->head = this->GetNextLine(this->head);
    this->lines[this->tail].Clear();
  }
}

const char* zLineBuffer::GetLine(int l) const {
  z_assert(l >= 0);
  z_assert(l < Z_NUM_LINES);
  return this->lines[l].line;
}

// Fills array newest first, walking from tail back to head and skipping empty lines; returns how
// many were stored.
int zLineBuffer::GetLines(const char** array, int arraySize) const {
  z_assert(array || (arraySize <= 0));
  int num = 0;
  int l = this->tail;
  while ((l != -1) && (num < arraySize)) {
    if (this->lines[l].len > 0) array[num++] = this->lines[l].line;
    l = this->GetPrevLine(l);
  }
  return num;
}

int zLineBuffer::GetHeadLine() const {
  return this->head;
}

int zLineBuffer::GetTailLine() const {
  return this->tail;
}

int zLineBuffer::GetPrevLine(int l) const {
  // Walking back ends at head with -1, and index 0 wraps to Z_NUM_LINES - 1.
  if (l == this->head) return -1;
  return (0 == l) ? (Z_NUM_LINES - 1) : (l - 1);
}

int zLineBuffer::GetNextLine(int l) const {
  return (l + 1) % Z_NUM_LINES;
}

bool zLineBuffer::IsCut(int l) const {
  z_assert(l >= 0);
  z_assert(l < Z_NUM_LINES);
  return this->lines[l].cut;
}

// Rebuilds whole texts, newest first: a line joined with the cut lines just before it forms one
// string, so a cut line "abc" followed by "de" gives "abcde". Empty texts are skipped, out loses
// its earlier contents, and at most maxLines strings are returned.
int zLineBuffer::GetWholeLines(std::vector<std::string>& out, int maxLines) const {
  out.clear();
  int l = this->tail;
  while (l != -1 && int(out.size()) < maxLines) {
    // Line l ends a text; the lines before it that were cut belong to it.
    std::string text(this->lines[l].line, size_t(this->lines[l].len));
    l = this->GetPrevLine(l);
    while (l != -1 && this->lines[l].cut) {
      text.insert(0, this->lines[l].line, size_t(this->lines[l].len));
      l = this->GetPrevLine(l);
    }
    if (!text.empty()) out.push_back(std::move(text));
  }
  return int(out.size());
}
