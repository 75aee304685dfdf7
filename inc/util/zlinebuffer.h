// zLineBuffer: a ring of the last Z_NUM_LINES text lines of Z_LINE_LEN - 1
// characters each.
//
// The default log handler keeps the recent log output here and the console
// keeps its command history; both read it back newest first. Put appends
// text to the newest line: a newline starts a new line, a carriage return
// empties the current one, a line wraps after 79 characters, and once all
// lines are used the oldest is dropped. Line indices run 0..Z_NUM_LINES-1
// around the ring; the head is the oldest kept line, the tail the newest
// (the one being written).
//
//   zLineBuffer buf;
//   buf.Put("loading...\n");
//   const char* lines[32];
//   int n = buf.GetLines(lines, 32);   // lines[0] is the newest non-empty line
//
// A line that was cut because it was full remembers it (IsCut), so that a
// reader that wraps lines to its own width can take the text whole again
// (GetWholeLines) instead of showing the cut in the middle of a word.
#pragma once

#include <string>
#include <vector>

#include "kernel/ztypes.h"

#define Z_NUM_LINES (256)
#define Z_LINE_LEN (80)

class zLineBuffer {
 public:
  // Empty buffer; every line is empty.
  zLineBuffer();
  // Frees the character block.
  ~zLineBuffer();
  zLineBuffer(const zLineBuffer&) = delete;
  zLineBuffer& operator=(const zLineBuffer&) = delete;

  // Appends text (null or empty does nothing).
  void Put(const char* text);
  // The characters of line l.
  const char* GetLine(int l) const;
  // Stores up to arraySize non-empty lines, newest first; answers how many.
  int GetLines(const char** array, int arraySize) const;
  // Index of the oldest kept line.
  int GetHeadLine() const;
  // Index of the newest line (the one being written).
  int GetTailLine() const;
  // Index of the line before l, -1 when l is the oldest.
  int GetPrevLine(int l) const;
  // Index of the line after l, wrapping around the ring.
  int GetNextLine(int l) const;
  // True when line l was cut at 79 characters and its text goes on in the next line.
  bool IsCut(int l) const;
  // Stores up to maxLines non-empty texts newest first, each a line together with the lines it was cut into;
  // answers how many. The oldest text may lack its start when the ring dropped it.
  int GetWholeLines(std::vector<std::string>& out, int maxLines) const;

 private:
  // One line of the ring.
  struct zLine {
    int size;    // capacity in characters including the terminator
    int len;     // current length
    char* line;  // the characters, inside c_buf
    bool cut;    // full: the text goes on in the next line
    // Empties the line.
    void Clear() {
      this->len = 0;
      this->line[0] = 0;
      this->cut = false;
    }
    // Copies text into the line; answers the rest of the text or null.
    const char* Append(const char* text);
  };

  char* c_buf;
  zLine lines[Z_NUM_LINES];
  int head;  // oldest line
  int tail;  // newest line
};
