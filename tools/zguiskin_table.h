/*
  The default GUI skin's brush table: every brush the widgets and tool
  windows name, its size in pixels, its fill colour and how it is drawn.
  The skin generator (zguiskingen) paints the atlas from it and writes the
  matching "addbrush" lines; tests read it to know what colour a brush has.
  The dock's icons carry a white picture of what they open (kGlyphs).

      int x, y;
      zguiskin::Place(i, x, y);             // where brush i sits in the atlas
      const zguiskin::Brush& b = zguiskin::kBrushes[i];
      const zguiskin::Glyph* g = zguiskin::FindGlyph(b.name);
      if (g && zguiskin::GlyphTexel(b, *g, 16, 16)) ...   // that texel is painted white

  Brushes are packed in table order into rows (shelves) of the atlas.
*/
#pragma once

#include <cstdint>
#include <cstring>

namespace zguiskin {

// How a cell is painted.
enum Style : int {
  Flat = 0,    // fill with a one-pixel darker border
  Cross = 1,   // flat with a white cross (close buttons)
  Grip = 2,    // flat with diagonal grip lines (size buttons)
  ArrowL = 3,  // flat with a white triangle pointing left
  ArrowR = 4,
  ArrowU = 5,
  ArrowD = 6,
  Hex = 7,     // the colour hexagon of the colour picker
  Solid = 8,   // fill only, no border
  Logo = 9,    // the application logo
};

struct Brush {
  const char* name;
  int w;
  int h;
  uint8_t r, g, b, a;
  Style style;
};

// The atlas size in pixels.
const int kAtlasWidth = 512;
const int kAtlasHeight = 1024;
// Gap between cells, so linear filtering never mixes neighbours.
const int kGap = 2;

// clang-format off
const Brush kBrushes[] = {
  {"window",            64, 64, 200, 205, 215, 255, Flat},
  {"titlebar",         256, 24,  60,  90, 160, 255, Flat},
  {"close_n",           16, 16, 170,  60,  60, 255, Cross},
  {"close_p",           16, 16, 120,  30,  30, 255, Cross},
  {"close_h",           16, 16, 220,  90,  90, 255, Cross},
  {"size_n",            16, 16, 150, 155, 170, 255, Grip},
  {"size_p",            16, 16, 110, 115, 130, 255, Grip},
  {"size_h",            16, 16, 180, 185, 200, 255, Grip},
  {"button_n",          96, 24, 120, 160, 210, 255, Flat},
  {"button_p",          96, 24,  70, 110, 170, 255, Flat},
  {"button_h",          96, 24, 160, 195, 235, 255, Flat},
  {"tabbutton_n",       64, 20, 150, 160, 175, 255, Flat},
  {"tabbutton_p",       64, 20, 200, 205, 215, 255, Flat},
  {"tabbutton_h",       64, 20, 175, 185, 200, 255, Flat},
  {"textentry_n",      128, 20, 245, 245, 245, 255, Flat},
  {"textentry_p",      128, 20, 255, 255, 230, 255, Flat},
  {"textentry_h",      128, 20, 250, 250, 255, 255, Flat},
  {"textcursor",         2, 16,  20,  20,  20, 255, Solid},
  {"list_background",   64, 64, 235, 238, 242, 255, Flat},
  {"list_selection",    64, 16, 100, 140, 200, 255, Solid},
  {"menu_n",           128, 18, 225, 228, 235, 255, Solid},
  {"menu_h",           128, 18, 100, 140, 200, 255, Solid},
  {"arrowleft_n",       16, 16, 120, 160, 210, 255, ArrowL},
  {"arrowleft_p",       16, 16,  70, 110, 170, 255, ArrowL},
  {"arrowleft_h",       16, 16, 160, 195, 235, 255, ArrowL},
  {"arrowright_n",      16, 16, 120, 160, 210, 255, ArrowR},
  {"arrowright_p",      16, 16,  70, 110, 170, 255, ArrowR},
  {"arrowright_h",      16, 16, 160, 195, 235, 255, ArrowR},
  {"arrowup_n",         16, 16, 120, 160, 210, 255, ArrowU},
  {"arrowup_p",         16, 16,  70, 110, 170, 255, ArrowU},
  {"arrowup_h",         16, 16, 160, 195, 235, 255, ArrowU},
  {"arrowdown_n",       16, 16, 120, 160, 210, 255, ArrowD},
  {"arrowdown_p",       16, 16,  70, 110, 170, 255, ArrowD},
  {"arrowdown_h",       16, 16, 160, 195, 235, 255, ArrowD},
  {"sliderhori_bg",     64, 16, 170, 175, 185, 255, Flat},
  {"slidervert_bg",     16, 64, 170, 175, 185, 255, Flat},
  {"slidertrack",       16, 16, 150, 155, 165, 255, Solid},
  {"sliderknobhori_n",  24, 16, 120, 160, 210, 255, Flat},
  {"sliderknobhori_p",  24, 16,  70, 110, 170, 255, Flat},
  {"sliderknobhori_h",  24, 16, 160, 195, 235, 255, Flat},
  {"sliderknobvert_n",  16, 24, 120, 160, 210, 255, Flat},
  {"sliderknobvert_p",  16, 24,  70, 110, 170, 255, Flat},
  {"sliderknobvert_h",  16, 24, 160, 195, 235, 255, Flat},
  {"bgmessagebox",     256,128, 210, 214, 222, 255, Flat},
  {"bg300x150",        300,150, 210, 214, 222, 255, Flat},
  {"tooltip",           32, 16, 255, 250, 200, 255, Flat},
  {"pink",              16, 16, 255, 105, 180, 255, Solid},
  {"dragbox",           16, 16, 120, 200, 255, 96,  Flat},
  {"colorhex",         170,141, 255, 255, 255, 255, Hex},
  {"console_n",         32, 32,  90, 120, 170, 255, Flat},
  {"console_p",         32, 32,  60,  85, 130, 255, Flat},
  {"console_h",         32, 32, 130, 160, 210, 255, Flat},
  {"texbrowser_n",      32, 32, 100, 150, 110, 255, Flat},
  {"texbrowser_p",      32, 32,  70, 110,  80, 255, Flat},
  {"texbrowser_h",      32, 32, 140, 190, 150, 255, Flat},
  {"gfxbrowser_n",      32, 32, 150, 130,  90, 255, Flat},
  {"gfxbrowser_p",      32, 32, 110,  95,  60, 255, Flat},
  {"gfxbrowser_h",      32, 32, 190, 170, 130, 255, Flat},
  {"contrwindow_n",     32, 32, 140, 100, 150, 255, Flat},
  {"contrwindow_p",     32, 32, 100,  70, 110, 255, Flat},
  {"contrwindow_h",     32, 32, 180, 140, 190, 255, Flat},
  {"dbgwindow_n",       32, 32, 170, 150,  80, 255, Flat},
  {"dbgwindow_p",       32, 32, 130, 110,  50, 255, Flat},
  {"dbgwindow_h",       32, 32, 210, 190, 120, 255, Flat},
  {"syswindow_n",       32, 32,  90, 150, 150, 255, Flat},
  {"syswindow_p",       32, 32,  60, 110, 110, 255, Flat},
  {"syswindow_h",       32, 32, 130, 190, 190, 255, Flat},
  {"disp_n",            32, 32, 160, 110, 110, 255, Flat},
  {"disp_p",            32, 32, 120,  75,  75, 255, Flat},
  {"disp_h",            32, 32, 200, 150, 150, 255, Flat},
  {"hidegui_n",         32, 32, 130, 130, 130, 255, Flat},
  {"hidegui_p",         32, 32,  95,  95,  95, 255, Flat},
  {"hidegui_h",         32, 32, 170, 170, 170, 255, Flat},
  {"quit_n",            32, 32, 180,  70,  60, 255, Flat},
  {"quit_p",            32, 32, 130,  40,  35, 255, Flat},
  {"quit_h",            32, 32, 220, 110, 100, 255, Flat},
  {"jovar_logo",       128, 48,  40,  60, 110, 255, Logo},
};
// clang-format on

const int kNumBrushes = int(sizeof(kBrushes) / sizeof(kBrushes[0]));

// The top-left pixel of brush `index` in the atlas (shelf packing in table order).
inline void Place(int index, int& x, int& y) {
  int cx = 0, cy = 0, rowH = 0;
  for (int i = 0; i <= index; i++) {
    const Brush& b = kBrushes[i];
    if (cx + b.w > kAtlasWidth) {
      cx = 0;
      cy += rowH + kGap;
      rowH = 0;
    }
    x = cx;
    y = cy;
    cx += b.w + kGap;
    if (b.h > rowH) rowH = b.h;
  }
}

// The index of a brush by name, -1 when absent.
inline int Find(const char* name) {
  for (int i = 0; i < kNumBrushes; i++) {
    if (0 == std::strcmp(kBrushes[i].name, name)) return i;
  }
  return -1;
}

// The pictures on the dock's icons: kGlyphSize x kGlyphSize cells ('#' lit), drawn white over the fill of
// every brush named "<prefix>_n", "<prefix>_p" and "<prefix>_h".
const int kGlyphSize = 12;

struct Glyph {
  const char* prefix;
  const char* rows[kGlyphSize];
};

// clang-format off
const Glyph kGlyphs[] = {
  // Command console: a prompt and the cursor.
  {"console", {"............",
               "............",
               ".##.........",
               "..##........",
               "...##.......",
               "....##......",
               "...##.......",
               "..##........",
               ".##...#####.",
               "......#####.",
               "............",
               "............"}},
  // Texture browser: a checker pattern.
  {"texbrowser", {"###...###...",
                  "###...###...",
                  "###...###...",
                  "...###...###",
                  "...###...###",
                  "...###...###",
                  "###...###...",
                  "###...###...",
                  "###...###...",
                  "...###...###",
                  "...###...###",
                  "...###...###"}},
  // Graphics browser: a cube.
  {"gfxbrowser", {"...#########",
                  "..#.......##",
                  ".#.......#.#",
                  "#########..#",
                  "#.......#..#",
                  "#.......#..#",
                  "#.......#..#",
                  "#.......#..#",
                  "#.......#.#.",
                  "#.......##..",
                  "#########...",
                  "............"}},
  // Scene control: three sliders.
  {"contrwindow", {"............",
                   "..###.......",
                   "############",
                   "..###.......",
                   "............",
                   ".......###..",
                   "############",
                   ".......###..",
                   "............",
                   "....###.....",
                   "############",
                   "....###....."}},
  // Debug watchers: an eye.
  {"dbgwindow", {"............",
                 "............",
                 "....####....",
                 "..##....##..",
                 ".#...##...#.",
                 "#...####...#",
                 "#...####...#",
                 ".#...##...#.",
                 "..##....##..",
                 "....####....",
                 "............",
                 "............"}},
  // System information: an "i".
  {"syswindow", {".....##.....",
                 ".....##.....",
                 "............",
                 "....###.....",
                 ".....##.....",
                 ".....##.....",
                 ".....##.....",
                 ".....##.....",
                 ".....##.....",
                 ".....##.....",
                 "....####....",
                 "............"}},
  // Display adjustment: a half-filled disc (contrast).
  {"disp", {"....####....",
            "..##..####..",
            ".#....#####.",
            ".#....#####.",
            "#.....######",
            "#.....######",
            "#.....######",
            "#.....######",
            ".#....#####.",
            ".#....#####.",
            "..##..####..",
            "....####...."}},
  // Hide the system GUI: down onto the bottom edge.
  {"hidegui", {"............",
               "............",
               "##........##",
               ".##......##.",
               "..##....##..",
               "...##..##...",
               "....####....",
               ".....##.....",
               "............",
               "############",
               "############",
               "............"}},
  // Quit the application: the power symbol.
  {"quit", {".....##.....",
            "..#..##..#..",
            ".##..##..##.",
            "##...##...##",
            "#....##....#",
            "#..........#",
            "#..........#",
            "#..........#",
            "##........##",
            ".##......##.",
            "..###..###..",
            "....####...."}},
};
// clang-format on

const int kNumGlyphs = int(sizeof(kGlyphs) / sizeof(kGlyphs[0]));

// The glyph of a brush named "<prefix>_<state>", null when it has none.
inline const Glyph* FindGlyph(const char* brushName) {
  const char* underscore = std::strrchr(brushName, '_');
  if (!underscore) return nullptr;
  const size_t n = size_t(underscore - brushName);
  for (int i = 0; i < kNumGlyphs; i++) {
    if (std::strlen(kGlyphs[i].prefix) == n && 0 == std::strncmp(kGlyphs[i].prefix, brushName, n)) return &kGlyphs[i];
  }
  return nullptr;
}

// Texels per glyph cell in brush b: the glyph takes three quarters of the brush's shorter side.
inline int GlyphScale(const Brush& b) {
  const int s = (b.w < b.h ? b.w : b.h) * 3 / (4 * kGlyphSize);
  return s < 1 ? 1 : s;
}

// The texel of brush b (relative to its cell) where glyph cell (column, row) begins; the glyph is centred.
inline void GlyphCellOrigin(const Brush& b, int column, int row, int& x, int& y) {
  const int s = GlyphScale(b);
  x = (b.w - kGlyphSize * s) / 2 + column * s;
  y = (b.h - kGlyphSize * s) / 2 + row * s;
}

// Whether texel (x, y) of brush b (relative to its cell) is lit by glyph g.
inline bool GlyphTexel(const Brush& b, const Glyph& g, int x, int y) {
  int x0 = 0, y0 = 0;
  GlyphCellOrigin(b, 0, 0, x0, y0);
  const int s = GlyphScale(b);
  if (x < x0 || y < y0) return false;
  const int column = (x - x0) / s, row = (y - y0) / s;
  return column < kGlyphSize && row < kGlyphSize && g.rows[row][column] == '#';
}

}  // namespace zguiskin
