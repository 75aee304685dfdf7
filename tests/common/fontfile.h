// A small TrueType font for the font tests and the font fuzz target's seeds:
// three glyphs (an empty .notdef advancing `notdefAdvance` units of 1000 per
// em, a square 700 units high for 'A', a triangle for 'B'), named `family`,
// an ascender of `ascender` units and a descender of -200, with the tables
// FreeType and fontconfig read (cmap, glyf, head, hhea, hmtx, loca, maxp,
// name, post). Every other character, the space among them, draws .notdef.
//
//   ztest::WriteFile(dir + "/small.ttf", ztest::SmallTrueType("Test Sans"));
#pragma once

#include <string>

namespace ztest {

// The bytes of the font file.
std::string SmallTrueType(const std::string& family, int notdefAdvance = 500, int ascender = 800);

}  // namespace ztest
