// Font files as a script adds them to the GUI ("addcustomfont": a file and
// the family it holds): the graphics server's font resource registers the
// file with fontconfig, finds the face by its family and makes it with
// FreeType, and text drawn with it is laid out and rasterised into the glyph
// atlas in a frame on the recording device. The family is the one fontconfig
// reads from the file (a file that holds none is named "FuzzFace", and a
// system face stands in).
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fuzzenv.h"
#include "gfx2/zd3d9server.h"
#include "gfx2/zfont2.h"
#include "gfx2/zfontdesc.h"
#include "mathlib/rectangle.h"
#include "mathlib/vector4.h"

namespace {

// The first family name fontconfig reads from the file, or "FuzzFace".
std::string FamilyOf(const std::string& path) {
  std::string family = "FuzzFace";
  int count = 0;
  FcPattern* pat = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
  if (pat) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(pat, FC_FAMILY, 0, &name) == FcResultMatch && name && name[0]) {
      family = reinterpret_cast<const char*>(name);
    }
    FcPatternDestroy(pat);
  }
  return family;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zD3D9Server* gfx = zfuzz::Graphics();
  const std::string path = zfuzz::WriteInput(data, size, "input.ttf");
  zFontDesc desc;
  desc.SetTypeFace(FamilyOf(path).c_str());
  desc.SetHeight(14);
  desc.SetFilename(path.c_str());
  desc.SetAntiAliased(true);
  zFont2* font = gfx->NewFont("fuzzfont", desc);
  if (font->Load()) {
    gfx->SetFont(font);
    if (gfx->BeginFrame()) {
      if (gfx->BeginScene()) {
        const rectangle rect(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f));
        gfx->DrawText("ABBA abc 0123 \xc3\xa9\xe2\x82\xac\tx\ny", vector4(1.0f, 1.0f, 1.0f, 1.0f), rect,
                      zGfxServer2::Left | zGfxServer2::Top | zGfxServer2::WordBreak | zGfxServer2::ExpandTabs);
        gfx->EndScene();
      }
      gfx->PresentScene();
      gfx->EndFrame();
    }
    gfx->SetFont(nullptr);
  }
  font->Release();
  zfuzz::EndGraphicsInput();
  return 0;
}

namespace {

std::string U16(unsigned v) { return {char((v >> 8) & 0xff), char(v & 0xff)}; }
std::string U32(uint32_t v) { return U16(v >> 16) + U16(v & 0xffff); }

// A TrueType font of three glyphs (an empty .notdef, a square for 'A', a
// triangle for 'B') named `family`: the tables FreeType and fontconfig read.
std::string SmallTrueType(const std::string& family) {
  auto glyph = [](const std::vector<std::pair<int, int>>& points) {
    int xMin = 10000, yMin = 10000, xMax = -10000, yMax = -10000;
    for (const auto& p : points) {
      xMin = std::min(xMin, p.first), xMax = std::max(xMax, p.first);
      yMin = std::min(yMin, p.second), yMax = std::max(yMax, p.second);
    }
    std::string g = U16(1) + U16(unsigned(xMin)) + U16(unsigned(yMin)) + U16(unsigned(xMax)) + U16(unsigned(yMax));
    g += U16(unsigned(points.size() - 1)) + U16(0);  // end point of the one contour, no instructions
    g += std::string(points.size(), '\x01');         // every point on the curve, 16-bit deltas
    int last = 0;
    for (const auto& p : points) g += U16(unsigned(p.first - last)), last = p.first;
    last = 0;
    for (const auto& p : points) g += U16(unsigned(p.second - last)), last = p.second;
    if (g.size() % 2) g += '\0';
    return g;
  };
  const std::string square = glyph({{100, 0}, {100, 700}, {600, 700}, {600, 0}});
  const std::string triangle = glyph({{50, 0}, {350, 700}, {650, 0}});
  const std::string glyf = square + triangle;
  const std::string loca = U16(0) + U16(0) + U16(unsigned(square.size() / 2)) + U16(unsigned(glyf.size() / 2));
  const std::string head = U32(0x00010000) + U32(0x00010000) + U32(0) + U32(0x5F0F3CF5) + U16(0x000b) + U16(1000) +
                           std::string(16, '\0') + U16(0) + U16(0) + U16(700) + U16(700) + U16(0) + U16(8) +
                           U16(2) + U16(0) + U16(0);
  const std::string hhea = U32(0x00010000) + U16(800) + U16(unsigned(-200)) + U16(0) + U16(700) + U16(0) + U16(0) +
                           U16(650) + U16(1) + U16(0) + U16(0) + std::string(8, '\0') + U16(0) + U16(3);
  const std::string maxp = U32(0x00010000) + U16(3) + U16(4) + U16(1) + U16(0) + U16(0) + U16(2) +
                           std::string(16, '\0') + U16(0) + U16(0);
  const std::string hmtx = U16(500) + U16(0) + U16(700) + U16(100) + U16(700) + U16(50);
  // cmap: one Windows Unicode subtable of format 4 mapping 'A'..'B' to glyphs 1..2.
  const std::string format4 = U16(4) + U16(32) + U16(0) + U16(4) + U16(4) + U16(1) + U16(0) + U16('B') +
                              U16(0xffff) + U16(0) + U16('A') + U16(0xffff) + U16(unsigned(1 - 'A')) + U16(1) +
                              U16(0) + U16(0);
  const std::string cmap = U16(0) + U16(1) + U16(3) + U16(1) + U32(12) + format4;
  // name: family (1), style (2) and full name (4), Windows platform, UTF-16BE.
  std::string strings, records;
  for (const auto& entry : {std::make_pair(1u, family), std::make_pair(2u, std::string("Regular")),
                            std::make_pair(4u, family + " Regular")}) {
    std::string utf16;
    for (char c : entry.second) utf16 += U16(unsigned(uint8_t(c)));
    records += U16(3) + U16(1) + U16(0x409) + U16(entry.first) + U16(unsigned(utf16.size())) +
               U16(unsigned(strings.size()));
    strings += utf16;
  }
  const std::string name = U16(0) + U16(3) + U16(6 + 3 * 12) + records + strings;
  const std::string post = U32(0x00030000) + std::string(28, '\0');

  const std::vector<std::pair<std::string, std::string>> tables = {
      {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx},
      {"loca", loca}, {"maxp", maxp}, {"name", name}, {"post", post}};
  std::string out = U32(0x00010000) + U16(unsigned(tables.size())) + U16(128) + U16(3) +
                    U16(unsigned(tables.size() * 16 - 128));
  size_t offset = 12 + tables.size() * 16;
  std::string body;
  for (const auto& t : tables) {
    out += t.first + U32(0) + U32(uint32_t(offset + body.size())) + U32(uint32_t(t.second.size()));
    body += t.second;
    while (body.size() % 4) body += '\0';
  }
  return out + body;
}

}  // namespace

void zfuzz_write_seeds(const std::string& dir) {
  zfuzz::WriteSeed(dir, "small.ttf", SmallTrueType("Fuzz Sans"));
  // A bitmap font in the BDF text form: two glyphs of 8 x 8 pixels.
  zfuzz::WriteSeed(dir, "small.bdf",
                   "STARTFONT 2.1\nFONT -fuzz-Fuzz Fixed-Medium-R-Normal--8-80-75-75-C-80-ISO10646-1\n"
                   "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 3\nFAMILY_NAME \"Fuzz Fixed\"\n"
                   "FONT_ASCENT 7\nFONT_DESCENT 1\nENDPROPERTIES\nCHARS 2\n"
                   "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n"
                   "18\n24\n42\n42\n7E\n42\n42\n00\nENDCHAR\n"
                   "STARTCHAR B\nENCODING 66\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n"
                   "7C\n42\n42\n7C\n42\n42\n7C\n00\nENDCHAR\nENDFONT\n");
}
