// A small TrueType font written byte by byte; see tests/common/fontfile.h.
#include "common/fontfile.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace ztest {
namespace {

// TrueType stores every integer big-endian, so the high byte goes first; only the low 16 bits of
// `v` are kept.
std::string FontU16(unsigned v) { return {char((v >> 8) & 0xff), char(v & 0xff)}; }
std::string FontU32(uint32_t v) { return FontU16(v >> 16) + FontU16(v & 0xffff); }

}  // namespace

std::string SmallTrueType(const std::string& family, int notdefAdvance, int ascender) {
  // Builds a simple glyph of one closed contour through `points`, all on the curve, with no
  // instructions.
  auto glyph = [](const std::vector<std::pair<int, int>>& points) {
    // Starting values beyond any coordinate used here, so the first point sets all four bounds.
    int xMin = 10000, yMin = 10000, xMax = -10000, yMax = -10000;
    for (const auto& p : points) {
      xMin = std::min(xMin, p.first), xMax = std::max(xMax, p.first);
      yMin = std::min(yMin, p.second), yMax = std::max(yMax, p.second);
    }
    std::string g = FontU16(1) + FontU16(unsigned(xMin)) + FontU16(unsigned(yMin)) + FontU16(unsigned(xMax)) + FontU16(unsigned(yMax));
    // The contour's last point index is the point count less one: 3 for the square's four points.
    g += FontU16(unsigned(points.size() - 1)) + FontU16(0);  // end point of the one contour, no instructions
    g += std::string(points.size(), '\x01');         // every point on the curve, 16-bit deltas
    int last = 0;
    // Coordinates are stored as deltas from the previous point; the square's x values give 100, 0,
    // 500, 0.
    for (const auto& p : points) g += FontU16(unsigned(p.first - last)), last = p.first;
    last = 0;
    for (const auto& p : points) g += FontU16(unsigned(p.second - last)), last = p.second;
    // Padded to an even length because loca below stores offsets halved: the triangle's 29 bytes
    // become 30.
    if (g.size() % 2) g += '\0';
    return g;
  };
  const std::string square = glyph({{100, 0}, {100, 700}, {600, 700}, {600, 0}});
  const std::string triangle = glyph({{50, 0}, {350, 700}, {650, 0}});
  const std::string glyf = square + triangle;
  // Glyph 0 (.notdef) is empty, so its start and end are both 0. The square takes 34 bytes and the
  // padded triangle 30, which gives the halved offsets 0, 0, 17 and 32.
  const std::string loca = FontU16(0) + FontU16(0) + FontU16(unsigned(square.size() / 2)) + FontU16(unsigned(glyf.size() / 2));
  const std::string head = FontU32(0x00010000) + FontU32(0x00010000) + FontU32(0) + FontU32(0x5F0F3CF5) + FontU16(0x000b) + FontU16(1000) +
                           std::string(16, '\0') + FontU16(0) + FontU16(0) + FontU16(700) + FontU16(700) + FontU16(0) + FontU16(8) +
                           FontU16(2) + FontU16(0) + FontU16(0);
  // A negative value passes through unsigned and keeps its two's complement low 16 bits: -200 is
  // written as 0xFF38.
  const std::string hhea = FontU32(0x00010000) + FontU16(unsigned(ascender)) + FontU16(unsigned(-200)) + FontU16(0) + FontU16(700) + FontU16(0) + FontU16(0) +
                           FontU16(650) + FontU16(1) + FontU16(0) + FontU16(0) + std::string(8, '\0') + FontU16(0) + FontU16(3);
  const std::string maxp = FontU32(0x00010000) + FontU16(3) + FontU16(4) + FontU16(1) + FontU16(0) + FontU16(0) + FontU16(2) +
                           std::string(16, '\0') + FontU16(0) + FontU16(0);
  // Advance and left side bearing for each of the three glyphs; the bearings 100 and 50 equal the
  // glyphs' xMin.
  const std::string hmtx = FontU16(unsigned(notdefAdvance)) + FontU16(0) + FontU16(700) + FontU16(100) + FontU16(700) + FontU16(50);
  // cmap: one Windows Unicode subtable of format 4 mapping 'A'..'B' to glyphs 1..2.
  const std::string format4 = FontU16(4) + FontU16(32) + FontU16(0) + FontU16(4) + FontU16(4) + FontU16(1) + FontU16(0) + FontU16('B') +
                              FontU16(0xffff) + FontU16(0) + FontU16('A') + FontU16(0xffff) + FontU16(unsigned(1 - 'A')) + FontU16(1) +
                              FontU16(0) + FontU16(0);
  const std::string cmap = FontU16(0) + FontU16(1) + FontU16(3) + FontU16(1) + FontU32(12) + format4;
  // name: family (1), style (2) and full name (4), Windows platform, UTF-16BE.
  std::string strings, records;
  for (const auto& entry : {std::make_pair(1u, family), std::make_pair(2u, std::string("Regular")),
                            std::make_pair(4u, family + " Regular")}) {
    std::string utf16;
    // Each byte of `family` is widened to one UTF-16 code unit.
    for (char c : entry.second) utf16 += FontU16(unsigned(uint8_t(c)));
    records += FontU16(3) + FontU16(1) + FontU16(0x409) + FontU16(entry.first) + FontU16(unsigned(utf16.size())) +
               FontU16(unsigned(strings.size()));
    strings += utf16;
  }
  // The strings start after the 6-byte header and three 12-byte records, at offset 42.
  const std::string name = FontU16(0) + FontU16(3) + FontU16(6 + 3 * 12) + records + strings;
  const std::string post = FontU32(0x00030000) + std::string(28, '\0');

  // The tables are listed in tag order, and the directory is written in that order.
  const std::vector<std::pair<std::string, std::string>> tables = {
      {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx},
      {"loca", loca}, {"maxp", maxp}, {"name", name}, {"post", post}};
  // For these 9 tables, 8 is the largest power of two, so the search range is 8*16 = 128, the
  // selector is 3, and the range shift is 144-128 = 16.
  std::string out = FontU32(0x00010000) + FontU16(unsigned(tables.size())) + FontU16(128) + FontU16(3) +
                    FontU16(unsigned(tables.size() * 16 - 128));
  // Table data begins after the 12-byte header and nine 16-byte entries, at offset 156; each table
  // is then padded to a multiple of 4 bytes.
  size_t offset = 12 + tables.size() * 16;
  std::string body;
  for (const auto& t : tables) {
    out += t.first + FontU32(0) + FontU32(uint32_t(offset + body.size())) + FontU32(uint32_t(t.second.size()));
    body += t.second;
    while (body.size() % 4) body += '\0';
  }
  return out + body;
}

}  // namespace ztest
