/*
  zpFont: a typeface at a pixel height, rasterised through FreeType into a
  glyph atlas, with the text layout of the DrawText flags.

  The face is found through fontconfig by family name, weight and slant;
  "Arial" resolves to a metric-compatible face (Liberation Sans from
  fonts-liberation2) where Arial itself is not installed.

      zpFontParams p;
      p.face = "Arial"; p.height = 16; p.weight = 700;
      std::string err;
      zpFont* font = zpFont::Create(p, &err);
      zpRect r = {10, 10, 200, 40};
      font->Layout("Hello", -1, r, zpTextCalcRect, nullptr);   // r now bounds the text
      delete font;

  The height is the character cell height (ascent plus descent), so a
  line of text is `height` pixels high. Text is UTF-8; bytes that do not
  form UTF-8 sequences are read as Latin-1. The atlas is one-channel
  coverage (0..255), rows top first; its version number changes whenever
  glyphs are added, so a device copy knows when to upload it again.
*/
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/zpdevice.h"

// Text format flags (the Direct3D text format values).
enum : unsigned {
  zpTextTop = 0x0,
  zpTextLeft = 0x0,
  zpTextCenter = 0x1,
  zpTextRight = 0x2,
  zpTextVCenter = 0x4,
  zpTextBottom = 0x8,
  zpTextWordBreak = 0x10,
  zpTextSingleLine = 0x20,
  zpTextExpandTabs = 0x40,
  zpTextNoClip = 0x100,
  zpTextCalcRect = 0x400,
};

// What a font is made with.
struct zpFontParams {
  std::string face = "Arial";  // family name
  int height = 12;             // cell height in pixels
  int weight = 400;            // 100..900 (400 normal, 700 bold); 0: normal
  bool italic = false;
  bool antiAliased = true;
};

// One textured rectangle of a laid-out text, in pixels and atlas coordinates (0..1).
struct zpGlyphQuad {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
};

class zpFont {
 public:
  // A glyph in the atlas.
  struct Glyph {
    int x = 0, y = 0, w = 0, h = 0;  // atlas rectangle
    int left = 0;                    // pen to bitmap left
    int top = 0;                     // baseline to bitmap top (up is positive)
    int advance = 0;                 // pen advance in pixels
  };

  // Makes a font, or null with a reason in `error` (no face found, FreeType failure).
  static zpFont* Create(const zpFontParams& params, std::string* error);
  // Makes a font file's faces known to fontconfig for this process; false when it holds none.
  static bool AddFontFile(const char* path);
  // Forgets a font file given to AddFontFile; false when it was not added.
  static bool RemoveFontFile(const char* path);
  // Releases the face.
  ~zpFont();
  zpFont(const zpFont&) = delete;
  zpFont& operator=(const zpFont&) = delete;

  // The parameters the font was made with.
  const zpFontParams& GetParams() const { return this->params; }
  // The family fontconfig chose ("Liberation Sans" for "Arial" here).
  const std::string& GetFamily() const { return this->family; }
  // The file of the chosen face.
  const std::string& GetFilePath() const { return this->filePath; }
  // Line height in pixels.
  int GetLineHeight() const { return this->lineHeight; }
  // Baseline distance from the top of a line.
  int GetAscent() const { return this->ascent; }
  // The glyph of a code point (rasterised on first use); null when the atlas cannot take it.
  const Glyph* GetGlyph(uint32_t codepoint);
  // The atlas width.
  int GetAtlasWidth() const { return this->atlasWidth; }
  // The atlas height.
  int GetAtlasHeight() const { return this->atlasHeight; }
  // The atlas coverage bytes, rows top first.
  const std::vector<uint8_t>& GetAtlas() const { return this->atlas; }
  // Changes whenever the atlas changes.
  int GetAtlasVersion() const { return this->atlasVersion; }

  // Lays text out in `rect` with zpText flags; count < 0 means up to the terminating zero.
  // With zpTextCalcRect `rect` becomes the text's bounds and no quads are made; else the
  // quads (clipped to `rect` unless zpTextNoClip) are appended to `quads` when given.
  // Returns the height of the text in pixels.
  int Layout(const char* text, int count, zpRect& rect, unsigned format, std::vector<zpGlyphQuad>* quads);
  // Renders text into a one-channel image (coverage, rows top first) of width x height, as Layout places it.
  void Render(const char* text, const zpRect& rect, unsigned format, std::vector<uint8_t>& image, int width,
              int height);

 private:
  zpFont() {}
  // Places a glyph bitmap in the atlas; false when it is full.
  bool Pack(int w, int h, int& x, int& y);

  zpFontParams params;
  std::string family;
  std::string filePath;
  void* library = nullptr;  // FT_Library
  void* face = nullptr;     // FT_Face
  int lineHeight = 0;
  int ascent = 0;
  bool synthBold = false;
  bool synthItalic = false;
  std::map<uint32_t, Glyph> glyphs;
  std::vector<uint8_t> atlas;
  int atlasWidth = 0;
  int atlasHeight = 0;
  int atlasVersion = 0;
  int shelfX = 0, shelfY = 0, shelfH = 0;
};
