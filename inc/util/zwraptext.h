// Word wrapping of one line of text for a given width, with any measure of
// widths (a font's text extent, a count of characters). The console, the
// script console widget and the text view break long lines with it.
//
//   auto width = [&](const std::string& s) { return gfx->GetTextExtent(s.c_str()).x; };
//   for (const std::string& piece : zWrapText(line, 0.5f, width)) view->AppendLine(piece.c_str());
//
// A line breaks at the last space that still lets it fit; the run of spaces at
// a break is dropped, every other character is kept in order. A word wider
// than the width alone is broken between characters (never inside a UTF-8
// sequence), at least one character a line.
// A text that fits, or a width that is not above 0, gives the text itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The pieces `text` takes at `width`; `measure` answers the width of a piece (monotonic in its length).
std::vector<std::string> zWrapText(const std::string& text, float width,
                                   const std::function<float(const std::string&)>& measure);
