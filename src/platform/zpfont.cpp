// zpFont: FreeType faces found through fontconfig, a glyph atlas and the text layout.
#include "platform/zpfont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Guards gFontFiles and fontconfig's application fonts; AddFontFile, RemoveFontFile and the match
// in Create each hold it, which also keeps StartFontconfig's plain static flag from being raced.
std::mutex gFontFilesMutex;
// The count lets one path be added several times: it stays registered until RemoveFontFile has
// been called as often as AddFontFile succeeded for it.
std::map<std::string, int> gFontFiles;  // files added to fontconfig, with their counts

const int kAtlasWidth = 512;

// Starts fontconfig once; its configuration is handed back at exit.
bool StartFontconfig() {
  static bool started = false;
  if (!started) {
    if (!FcInit()) return false;
    // Reached only after FcInit succeeds, so a failed start leaves the flag false and the next
    // caller tries again.
    std::atexit(FcFini);
    started = true;
  }
  return true;
}
// Pack doubles the height from 256 while the result stays within this, through 512, 1024, 2048 and
// 4096, then packing fails.
const int kMaxAtlasHeight = 4096;

// The next code point of UTF-8 text (Latin-1 for bytes outside a valid sequence).
uint32_t NextCodepoint(const unsigned char*& p, const unsigned char* end) {
  const unsigned c = *p;
  int n = 0;
  uint32_t cp = 0;
  // The lead byte decides how many continuation bytes follow and keeps its payload bits: C3 A9
  // gives n = 1, cp = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  if (c >= 0xc2 && c <= 0xdf) { n = 1; cp = c & 0x1f; }
  else if (c >= 0xe0 && c <= 0xef) { n = 2; cp = c & 0x0f; }
  else if (c >= 0xf0 && c <= 0xf4) { n = 3; cp = c & 0x07; }
  // All n continuation bytes must lie before end: with only E2 82 left, n = 2 but end - p is 2, so
  // E2 comes back alone and 82 is read next.
  if (n > 0 && end - p > n) {
    bool ok = true;
    for (int i = 1; i <= n; i++) {
      if ((p[i] & 0xc0) != 0x80) ok = false;
      else cp = (cp << 6) | (p[i] & 0x3f);
    }
    if (ok) {
      p += n + 1;
      return cp;
    }
  }
  // ASCII bytes, stray continuation bytes and broken sequences each advance one byte and come back
  // as their own value.
  p++;
  return c;
}

}  // namespace

bool zpFont::AddFontFile(const char* path) {
  if (!path || !*path) return false;
  std::lock_guard<std::mutex> lock(gFontFilesMutex);
  if (!StartFontconfig()) return false;
  // The path is counted only once fontconfig has taken it, so a failed add leaves nothing for
  // RemoveFontFile to find.
  if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path))) return false;
  gFontFiles[path]++;
  return true;
}

bool zpFont::RemoveFontFile(const char* path) {
  if (!path) return false;
  std::lock_guard<std::mutex> lock(gFontFilesMutex);
  auto it = gFontFiles.find(path);
  if (it == gFontFiles.end()) return false;
  if (--it->second == 0) {
    // fontconfig forgets application fonts only all at once; the others are added again.
    gFontFiles.erase(it);
    FcConfigAppFontClear(nullptr);
    // Each remaining path is added back once whatever its count; the counts themselves are kept.
    for (const auto& kv : gFontFiles) FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(kv.first.c_str()));
  }
  return true;
}

zpFont* zpFont::Create(const zpFontParams& params, std::string* error) {
  if (params.height <= 0 || params.height > 1024) {
    if (error) *error = "font height out of range";
    return nullptr;
  }
  std::string file;
  std::string family;
  int index = 0;
  int gotWeight = FC_WEIGHT_REGULAR;
  int gotSlant = FC_SLANT_ROMAN;
  // A weight of zero or less means OpenType 400; it is turned into fontconfig's scale for the
  // match and for the bold test below.
  const int wantWeight = FcWeightFromOpenType(params.weight > 0 ? params.weight : 400);
  {
    std::lock_guard<std::mutex> lock(gFontFilesMutex);
    if (!StartFontconfig()) {
      if (error) *error = "fontconfig cannot start";
      return nullptr;
    }
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(params.face.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, wantWeight);
    FcPatternAddInteger(pat, FC_SLANT, params.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Configuration rules and defaults fill the pattern before matching, so FcFontMatch may return
    // a face of another family; file stays empty only when there is no match or it has no file.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (match) {
      FcChar8* s = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &s) == FcResultMatch && s) file = reinterpret_cast<const char*>(s);
      if (FcPatternGetString(match, FC_FAMILY, 0, &s) == FcResultMatch && s) family = reinterpret_cast<const char*>(s);
      // Values missing from the match keep their defaults, face index 0, regular weight and roman
      // slant, and the last two then drive synthBold and synthItalic.
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      FcPatternGetInteger(match, FC_WEIGHT, 0, &gotWeight);
      FcPatternGetInteger(match, FC_SLANT, 0, &gotSlant);
      FcPatternDestroy(match);
    }
  }
  if (file.empty()) {
    if (error) *error = "no font face found for '" + params.face + "'";
    return nullptr;
  }
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib)) {
    if (error) *error = "FreeType cannot start";
    return nullptr;
  }
  FT_Face face = nullptr;
  // A face with zero units per em is refused, since the em size below divides by a cell that can
  // fall back to that value.
  if (FT_New_Face(lib, file.c_str(), index, &face) || !face->units_per_EM) {
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(lib);
    if (error) *error = "cannot open font file '" + file + "'";
    return nullptr;
  }
  // The cell height (ascender plus descender) is the requested height. A file
  // whose ascender and descender make no cell of sense (none, or less than a
  // tenth of the em) is sized by its em instead: a cell of a few font units
  // would scale every glyph to thousands of pixels.
  int cellUnits = int(face->ascender) - int(face->descender);
  if (cellUnits < std::max(1, int(face->units_per_EM) / 10)) cellUnits = int(face->units_per_EM);
  // Example: height 20, 1000 units per em, ascender 900 and descender -300 give a 1200-unit cell,
  // so em = 20 * 1000 / 1200 = 16.67 pixels, set as 1067 in 26.6 fixed point at 72 dpi.
  const double em = double(params.height) * face->units_per_EM / cellUnits;
  FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(em * 64.0)), 72, 72);
  zpFont* f = new zpFont;
  f->params = params;
  f->family = family;
  f->filePath = file;
  f->library = lib;
  f->face = face;
  f->lineHeight = params.height;
  // Same scale as the em: in the example above 900 * 20 / 1200 = 15 pixels from cell top to
  // baseline.
  f->ascent = int(std::lround(double(face->ascender) * params.height / cellUnits));
  // Emboldening is added only when at least bold was asked for and the matched face is lighter
  // than demibold; slanting only when the matched face is upright.
  f->synthBold = wantWeight >= FC_WEIGHT_BOLD && gotWeight < FC_WEIGHT_DEMIBOLD;
  f->synthItalic = params.italic && gotSlant == FC_SLANT_ROMAN;
  f->atlasWidth = kAtlasWidth;
  f->atlasHeight = 256;
  f->atlas.assign(size_t(f->atlasWidth) * size_t(f->atlasHeight), 0);
  // Printable ASCII is rendered up front so it takes the first atlas places; a glyph that fails
  // here is tried again when asked for.
  for (uint32_t c = 32; c < 127; c++) f->GetGlyph(c);
  return f;
}

zpFont::~zpFont() {
  if (this->face) FT_Done_Face(static_cast<FT_Face>(this->face));
  if (this->library) FT_Done_FreeType(static_cast<FT_Library>(this->library));
}

// Shelf packing: glyphs go left to right on a row as tall as its tallest glyph, with a one-pixel
// gap before each glyph and between shelves. Example: on a fresh shelf a 10-pixel glyph lands at x
// = 1 and moves shelfX to 11, so the next lands at x = 12.
bool zpFont::Pack(int w, int h, int& x, int& y) {
  if (w + 2 > this->atlasWidth) return false;
  if (this->shelfX + w + 1 > this->atlasWidth) {
    this->shelfY += this->shelfH + 1;
    this->shelfX = 0;
    this->shelfH = 0;
  }
  // Growing appends zeroed rows to the row-major buffer, so pixels already packed keep their x and
  // y; only normalised coordinates change, which Layout allows for.
  while (this->shelfY + h + 1 > this->atlasHeight) {
    if (this->atlasHeight * 2 > kMaxAtlasHeight) return false;
    this->atlasHeight *= 2;
    this->atlas.resize(size_t(this->atlasWidth) * size_t(this->atlasHeight), 0);
  }
  x = this->shelfX + 1;
  y = this->shelfY + 1;
  this->shelfX += w + 1;
  this->shelfH = std::max(this->shelfH, h);
  return true;
}

// Only glyphs that loaded, rendered and packed are cached; a failure returns null and is tried
// again on every request.
const zpFont::Glyph* zpFont::GetGlyph(uint32_t codepoint) {
  auto it = this->glyphs.find(codepoint);
  if (it != this->glyphs.end()) return &it->second;
  FT_Face fc = static_cast<FT_Face>(this->face);
  const FT_UInt index = FT_Get_Char_Index(fc, codepoint);
  FT_Int32 loadFlags = FT_LOAD_DEFAULT | (this->params.antiAliased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  if (FT_Load_Glyph(fc, index, loadFlags)) return nullptr;
  FT_GlyphSlot slot = fc->glyph;
  // A glyph the atlas could never hold is not rendered (a font file may make one huge).
  if ((slot->metrics.width >> 6) > this->atlasWidth || (slot->metrics.height >> 6) > kMaxAtlasHeight) {
    return nullptr;
  }
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (this->synthItalic) {
      // In 16.16 fixed point 0x366A is about 0.2126, so each point moves right by 0.2126 times its
      // height.
      FT_Matrix shear = {0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
      FT_Outline_Transform(&slot->outline, &shear);
    }
    if (this->synthBold) FT_GlyphSlot_Embolden(slot);
  }
  if (FT_Render_Glyph(slot, this->params.antiAliased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO)) return nullptr;
  const FT_Bitmap& bm = slot->bitmap;
  Glyph g;
  g.w = int(bm.width);
  g.h = int(bm.rows);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  // The advance is rounded to the nearest pixel: 10.5 pixels is 672 in 26.6, and (672 + 32) >> 6 =
  // 11.
  g.advance = int((slot->advance.x + 32) >> 6);
  if (g.w > 0 && g.h > 0) {
    if (!this->Pack(g.w, g.h, g.x, g.y)) return nullptr;
    for (int row = 0; row < g.h; row++) {
      const unsigned char* src = bm.buffer + ptrdiff_t(row) * bm.pitch;
      uint8_t* dst = &this->atlas[size_t(g.y + row) * size_t(this->atlasWidth) + size_t(g.x)];
      for (int col = 0; col < g.w; col++) {
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
          // Mono bitmaps hold eight pixels per byte, leftmost in the top bit; each is widened to 0
          // or 255.
          dst[col] = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
        } else {
          dst[col] = src[col];
        }
      }
    }
    // Bumped whenever new pixels go in, so anything holding a copy of the atlas can tell it is out
    // of date.
    this->atlasVersion++;
  }
  return &(this->glyphs[codepoint] = g);
}

int zpFont::Layout(const char* text, int count, zpRect& rect, unsigned format, std::vector<zpGlyphQuad>* quads) {
  if (!text) return 0;
  const size_t len = count < 0 ? strlen(text) : size_t(count);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p + len;
  // Split into lines of code points and measure them.
  std::vector<std::vector<uint32_t>> lines(1);
  while (p < end) {
    const uint32_t cp = NextCodepoint(p, end);
    // Carriage returns are dropped so CR LF is one break; with zpTextSingleLine line feeds are
    // dropped too and the lines run together with no space.
    if (cp == '\r') continue;
    if (cp == '\n') {
      if (!(format & zpTextSingleLine)) lines.emplace_back();
      continue;
    }
    lines.back().push_back(cp);
  }
  // A tab stop every eight spaces; a font file whose space does not advance
  // (or goes backwards) gets stops every half line height instead.
  const Glyph* space = this->GetGlyph(' ');
  const int spaceAdvance = space && space->advance > 0 ? space->advance : std::max(1, this->lineHeight / 2);
  const int tabWidth = 8 * spaceAdvance;
  std::vector<int> widths;
  int maxWidth = 0;
  for (const auto& line : lines) {
    int w = 0;
    for (uint32_t cp : line) {
      if (cp == '\t' && (format & zpTextExpandTabs)) {
        // The next stop is always ahead: with tabWidth 40, w = 25 goes to 40 and w = 40 goes to
        // 80.
        w = (w / tabWidth + 1) * tabWidth;
        continue;
      }
      const Glyph* g = this->GetGlyph(cp);
      if (g) w += g->advance;
    }
    widths.push_back(w);
    maxWidth = std::max(maxWidth, w);
  }
  // Every line counts, empty ones too, so empty text still measures one line height.
  const int textHeight = int(lines.size()) * this->lineHeight;
  int top = rect.top;
  if (format & zpTextBottom) top = rect.bottom - textHeight;
  else if (format & zpTextVCenter) top = rect.top + (rect.bottom - rect.top - textHeight) / 2;
  // With zpTextCalcRect the rect becomes the text's bounds, placed by the same alignment, and no
  // quads are made.
  if (format & zpTextCalcRect) {
    int left = rect.left;
    if (format & zpTextRight) left = rect.right - maxWidth;
    else if (format & zpTextCenter) left = rect.left + (rect.right - rect.left - maxWidth) / 2;
    rect.left = left;
    rect.right = left + maxWidth;
    rect.top = top;
    rect.bottom = top + textHeight;
    return textHeight;
  }
  if (!quads) return textHeight;
  const size_t firstQuad = quads->size();
  for (size_t li = 0; li < lines.size(); li++) {
    int x = rect.left;
    if (format & zpTextRight) x = rect.right - widths[li];
    else if (format & zpTextCenter) x = rect.left + (rect.right - rect.left - widths[li]) / 2;
    // Example: top 100, second line (li = 1), line height 20 and ascent 15 put the baseline at
    // 135.
    const int baseline = top + int(li) * this->lineHeight + this->ascent;
    for (uint32_t cp : lines[li]) {
      if (cp == '\t' && (format & zpTextExpandTabs)) {
        x = rect.left + ((x - rect.left) / tabWidth + 1) * tabWidth;
        continue;
      }
      const Glyph* g = this->GetGlyph(cp);
      if (!g) continue;
      if (g->w > 0 && g->h > 0) {
        zpGlyphQuad q;
        q.x0 = float(x + g->left);
        q.y0 = float(baseline - g->top);
        q.x1 = q.x0 + float(g->w);
        q.y1 = q.y0 + float(g->h);
        q.u0 = float(g->x);
        q.v0 = float(g->y);
        q.u1 = float(g->x + g->w);
        q.v1 = float(g->y + g->h);
        if (!(format & zpTextNoClip)) {
          // Cut the quad to the rectangle, moving its atlas coordinates along.
          const float cx0 = std::max(q.x0, float(rect.left)), cy0 = std::max(q.y0, float(rect.top));
          const float cx1 = std::min(q.x1, float(rect.right)), cy1 = std::min(q.y1, float(rect.bottom));
          if (cx0 >= cx1 || cy0 >= cy1) {
            x += g->advance;
            continue;
          }
          // Quads map one atlas pixel to one screen pixel here, so trimming 3 pixels off the left
          // adds 3 to u0.
          q.u0 += cx0 - q.x0;
          q.v0 += cy0 - q.y0;
          q.u1 -= q.x1 - cx1;
          q.v1 -= q.y1 - cy1;
          q.x0 = cx0;
          q.y0 = cy0;
          q.x1 = cx1;
          q.y1 = cy1;
        }
        quads->push_back(q);
      }
      x += g->advance;
    }
  }
  // The atlas may have grown while glyphs were added: normalise at the end.
  const float aw2 = float(this->atlasWidth), ah2 = float(this->atlasHeight);
  for (size_t i = firstQuad; i < quads->size(); i++) {
    zpGlyphQuad& q = (*quads)[i];
    q.u0 /= aw2;
    q.u1 /= aw2;
    q.v0 /= ah2;
    q.v1 /= ah2;
  }
  return textHeight;
}

void zpFont::Render(const char* text, const zpRect& rect, unsigned format, std::vector<uint8_t>& image, int width,
                    int height) {
  image.assign(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 0);
  std::vector<zpGlyphQuad> quads;
  zpRect r = rect;
  this->Layout(text, -1, r, format & ~unsigned(zpTextCalcRect), &quads);
  const float aw = float(this->atlasWidth), ah = float(this->atlasHeight);
  for (const zpGlyphQuad& q : quads) {
    const int x0 = int(q.x0), y0 = int(q.y0), x1 = int(q.x1), y1 = int(q.y1);
    // Multiplying by the same atlas size Layout divided by gives back whole atlas pixels, as
    // nothing packs glyphs between the two.
    const int u0 = int(std::lround(q.u0 * aw)), v0 = int(std::lround(q.v0 * ah));
    for (int y = y0; y < y1; y++) {
      if (y < 0 || y >= height) continue;
      for (int x = x0; x < x1; x++) {
        if (x < 0 || x >= width) continue;
        const uint8_t c = this->atlas[size_t(v0 + y - y0) * size_t(this->atlasWidth) + size_t(u0 + x - x0)];
        uint8_t& d = image[size_t(y) * size_t(width) + size_t(x)];
        d = std::max(d, c);
      }
    }
  }
}
