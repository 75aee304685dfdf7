/*
  Log text made safe to show: what the engine logs often carries text from
  outside (a file's words, a peer's names), and a file of garbage would put
  its raw bytes into the log file, onto a terminal (where some of them are
  control sequences) or into the console.

      const std::string shown = z_escape_log_text(text, len);
      // "Unknown keyword \x01\xff\x1b[2J"

  Printable ASCII, the line feed, the tab and well-formed UTF-8 stay as they
  are; every other byte (control characters, DEL, the C1 controls U+0080 to
  U+009F, bytes of a broken or overlong UTF-8 sequence, surrogates) becomes
  "\xNN" with two lower-case hex digits. The result is for reading: a
  backslash of the text stays as it is, so the escaping cannot be undone.
*/
#pragma once

#include <cstddef>
#include <string>

// The text with every byte that is not safe to show escaped (see above).
std::string z_escape_log_text(const char* text, size_t len);
// True when z_escape_log_text would return the text unchanged.
bool z_log_text_is_plain(const char* text, size_t len);
