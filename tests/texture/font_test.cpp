// Fonts: face resolution, heights, extents, the glyph atlas and drawing text.
#include "common/fontfile.h"
#include "common/testenv.h"
#include "platform/zpfont.h"
#include "texture_fixture.h"

namespace textest {
namespace {

// Builds a zpRect from its left, top, right and bottom edges, in that order.
zpRect Rect(int l, int t, int r, int b) {
  zpRect rc;
  rc.left = l;
  rc.top = t;
  rc.right = r;
  rc.bottom = b;
  return rc;
}

TEST(PlatformFont, ArialResolvesToAMetricCompatibleFace) {
  zpFontParams p;
  p.face = "Arial";
  p.height = 20;
  std::string err;
  zpFont* font = zpFont::Create(p, &err);
  ASSERT_NE(nullptr, font) << err;
  // Either family passes, Arial itself or Liberation Sans in its place, and the line height must
  // equal the requested 20.
  EXPECT_TRUE(font->GetFamily() == "Arial" || font->GetFamily() == "Liberation Sans") << font->GetFamily();
  EXPECT_EQ(20, font->GetLineHeight());
  // Measuring: width grows with the text, trailing spaces count, lines stack.
  auto extent = [&](const char* s, unsigned fmt = 0) {
    // Each measurement starts from a zero-size rectangle at (10, 20); with zpTextCalcRect, Layout
    // grows the right and bottom edges, and its return value must equal the resulting height.
    zpRect r = Rect(10, 20, 10, 20);
    const int h = font->Layout(s, -1, r, fmt | zpTextCalcRect | zpTextNoClip, nullptr);
    EXPECT_EQ(h, r.bottom - r.top);
    return r;
  };
  const zpRect a = extent("a"), aSpace = extent("a "), word = extent("Hello World"), two = extent("Hello\nWorld");
  EXPECT_EQ(10, a.left);
  EXPECT_EQ(20, a.top);
  EXPECT_GT(a.right - a.left, 0);
  EXPECT_GT(aSpace.right, a.right);
  EXPECT_GT(word.right - word.left, 5 * (a.right - a.left));
  // At a 20-pixel line height, one line measures 20 and two lines measure 40; zpTextSingleLine
  // keeps "Hello\nWorld" to one line of 20.
  EXPECT_EQ(20, word.bottom - word.top);
  EXPECT_EQ(40, two.bottom - two.top);
  EXPECT_EQ(20, extent("Hello\nWorld", zpTextSingleLine).bottom - two.top);
  // Arial's metrics: "Hello World" at a 20 pixel cell is about 98 pixels wide.
  EXPECT_NEAR(98, word.right - word.left, 6);
  // The caller owns what zpFont::Create returns and deletes it.
  delete font;
}

TEST(PlatformFont, RendersAStringIntoMemoryInsideItsRectangle) {
  zpFontParams p;
  p.height = 16;
  // With no face set, Create uses whatever face zpFontParams holds by default.
  zpFont* font = zpFont::Create(p, nullptr);
  ASSERT_NE(nullptr, font);
  std::vector<uint8_t> img;
  const zpRect r = Rect(8, 4, 120, 40);
  // Render writes one byte per pixel into a 128 x 48 buffer indexed y * 128 + x, and nonzero bytes
  // are drawn pixels.
  font->Render("Text!", r, zpTextCenter | zpTextVCenter, img, 128, 48);
  int inside = 0, outside = 0, minX = 128, maxX = 0;
  for (int y = 0; y < 48; y++) {
    for (int x = 0; x < 128; x++) {
      if (!img[size_t(y * 128 + x)]) continue;
      const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      (in ? inside : outside)++;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
    }
  }
  // At least 41 lit pixels must fall inside the rectangle and none outside it, though the buffer
  // extends past the rectangle on every side.
  EXPECT_GT(inside, 40);
  EXPECT_EQ(0, outside);
  // Centred: about as much room on either side.
  EXPECT_NEAR(minX - r.left, r.right - 1 - maxX, 3);
  // Clipping cuts glyphs at the rectangle; without it they run on.
  font->Render("WWWWWWWW", Rect(0, 0, 20, 16), 0, img, 128, 16);
  for (int y = 0; y < 16; y++) {
    // With clipping, columns 20 to 127 of every row stay zero; the unclipped render below shows
    // the eight W's do reach past column 20.
    for (int x = 20; x < 128; x++) EXPECT_EQ(0, img[size_t(y * 128 + x)]);
  }
  font->Render("WWWWWWWW", Rect(0, 0, 20, 16), zpTextNoClip, img, 128, 16);
  int beyond = 0;
  for (int y = 0; y < 16; y++) {
    for (int x = 20; x < 128; x++) beyond += img[size_t(y * 128 + x)] ? 1 : 0;
  }
  EXPECT_GT(beyond, 0);
  delete font;
}

TEST(PlatformFont, UnknownFileAndBadHeightAreRefused) {
  // Adding or removing a file that does not exist fails, and a height of 0 makes Create return
  // null with a reason in err.
  EXPECT_FALSE(zpFont::AddFontFile("/nonexistent/font.ttf"));
  EXPECT_FALSE(zpFont::RemoveFontFile("/nonexistent/font.ttf"));
  zpFontParams p;
  p.height = 0;
  std::string err;
  EXPECT_EQ(nullptr, zpFont::Create(p, &err));
  EXPECT_FALSE(err.empty());
}

TEST(PlatformFont, TabsInAFontWhoseSpaceDoesNotAdvanceStopEveryHalfLine) {
  // The space draws the font's .notdef glyph, which this file gives no advance.
  const std::string path = ztest::MakeTempDir("font") + "/still.ttf";
  // The font file goes into a fresh temporary folder and is registered before Create can find
  // "Still Sans" by name.
  ASSERT_TRUE(ztest::WriteFile(path, ztest::SmallTrueType("Still Sans", 0)));
  ASSERT_TRUE(zpFont::AddFontFile(path.c_str()));
  zpFontParams p;
  p.face = "Still Sans";
  p.height = 20;
  std::string err;
  zpFont* font = zpFont::Create(p, &err);
  ASSERT_NE(nullptr, font) << err;
  EXPECT_EQ("Still Sans", font->GetFamily());
  zpRect r = Rect(0, 0, 0, 0);
  font->Layout("\tA", -1, r, zpTextExpandTabs | zpTextCalcRect | zpTextNoClip, nullptr);
  const int a = font->GetGlyph('A')->advance;
  // Tab stops fall every half line, 20 / 2 = 10 pixels; the expected width puts the tab's end at 8
  // x 10 = 80, and 'A' then adds its own advance.
  EXPECT_EQ(8 * 10 + a, r.right - r.left);
  delete font;
  // Removal succeeds because this test registered the file, and it keeps "Still Sans" from
  // lingering into later tests.
  EXPECT_TRUE(zpFont::RemoveFontFile(path.c_str()));
}

TEST(PlatformFont, AFontWithoutASensibleCellIsSizedByItsEm) {
  // An ascender far below the descender: the cell would be a single font unit.
  const std::string path = ztest::MakeTempDir("font") + "/upside.ttf";
  ASSERT_TRUE(ztest::WriteFile(path, ztest::SmallTrueType("Upside Sans", 500, -25600)));
  ASSERT_TRUE(zpFont::AddFontFile(path.c_str()));
  zpFontParams p;
  p.face = "Upside Sans";
  p.height = 20;
  zpFont* font = zpFont::Create(p, nullptr);
  ASSERT_NE(nullptr, font);
  // The square is 700 units of a 1000-unit em: 14 pixels at an em of 20.
  const zpFont::Glyph* a = font->GetGlyph('A');
  ASSERT_NE(nullptr, a);
  // Glyph h is in pixels; the tolerance of 1 allows for rounding 700 / 1000 x 20 = 14.
  EXPECT_NEAR(14, a->h, 1);
  delete font;
  EXPECT_TRUE(zpFont::RemoveFontFile(path.c_str()));
}

zD3D9Font* NewFont(zResourceServer* rs, const char* name, const zFontDesc& desc) {
  // Creates a zd3d9font resource through the resource server and gives it the description; the
  // font is not loaded, and the caller loads and releases it.
  zD3D9Font* f = static_cast<zD3D9Font*>(rs->NewResource("zd3d9font", name, zResource::Font));
  f->SetFontDesc(desc);
  return f;
}

TEST_F(TextureTest, FontHeightsAndWeights) {
  EXPECT_EQ(700, zFontDesc::WeightToGdi(zFontDesc::Bold));
  // A weight outside the named ones, such as 7, maps to 0.
  EXPECT_EQ(0, zFontDesc::WeightToGdi(7));
  zFontDesc desc;
  EXPECT_EQ(10, desc.GetHeight());
  EXPECT_STREQ("Arial", desc.GetTypeFace());
  EXPECT_EQ(nullptr, desc.GetFilename());
  const struct {
    int height;
    int pixels;
  } cases[] = {{8, 12}, {12, 12}, {20, 20}, {-5, 12}};
  for (const auto& c : cases) {
    desc.SetHeight(c.height);
    zD3D9Font* font = NewFont(rs, "sized", desc);
    // On failure, the captured log text is printed with the assertion.
    ASSERT_TRUE(font->Load()) << log.text;
    EXPECT_EQ(zResource::Valid, font->GetState());
    EXPECT_EQ(c.pixels, font->GetPixelHeight()) << c.height;
    font->Unload();
    font->Release();
  }
}

TEST_F(TextureTest, AFontFileIsRegisteredWhileTheFontIsLoaded) {
  // The test reads a font file at a fixed system path; Load registers it, and the family must then
  // read "Liberation Mono".
  const std::string file = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
  zFontDesc desc;
  desc.SetTypeFace("Liberation Mono");
  desc.SetFilename(file.c_str());
  zD3D9Font* font = NewFont(rs, "withfile", desc);
  ASSERT_TRUE(font->Load()) << log.text;
  EXPECT_EQ("Liberation Mono", font->GetD3DFont()->GetFamily());
  // A monospaced face: every character advances alike.
  zpRect i = Rect(0, 0, 0, 0), w = Rect(0, 0, 0, 0);
  font->DrawText("iiii", -1, i, zpTextCalcRect, 0);
  font->DrawText("WWWW", -1, w, zpTextCalcRect, 0);
  // The CalcRect widths of four i's and four W's must match, which holds only for a monospaced
  // face.
  EXPECT_EQ(i.right, w.right);
  font->Unload();
  // Registered exactly while loaded: the second removal finds nothing.
  EXPECT_FALSE(zpFont::RemoveFontFile(file.c_str()));
  font->Release();
}

TEST_F(TextureTest, UnloadingTheCurrentFontClearsIt) {
  zD3D9Font* font = NewFont(rs, "current", zFontDesc());
  ASSERT_TRUE(font->Load());
  // Device loss and restore take the font to Lost and back to Valid; only Unload clears the
  // server's current font.
  gfx->SetFont(font);
  EXPECT_EQ(font, gfx->GetFont());
  rs->OnLost(zResource::Font);
  EXPECT_EQ(zResource::Lost, font->GetState());
  rs->OnRestored(zResource::Font);
  EXPECT_EQ(zResource::Valid, font->GetState());
  font->Unload();
  EXPECT_EQ(nullptr, gfx->GetFont());
  font->Release();
}

TEST_F(TextureTest, DrawTextLandsInsideItsRectangle) {
  zFontDesc desc;
  desc.SetHeight(16);
  desc.SetWeight(zFontDesc::Bold);
  zD3D9Font* font = NewFont(rs, "drawn", desc);
  ASSERT_TRUE(font->Load());
  const zpRect rect = Rect(20, 30, 110, 70);
  zpRect measured = rect;
  // A CalcRect pass only measures: one line of the 16-pixel font is 16 high.
  font->DrawText("Jovar", -1, measured, zpTextCalcRect, 0);
  EXPECT_EQ(16, measured.bottom - measured.top);

  // There are three passes: default top-left, bottom-right, then centred both ways; each clears
  // the back buffer to opaque black and turns depth testing on before drawing.
  for (unsigned fmt : {0u, unsigned(zpTextRight | zpTextBottom), unsigned(zpTextCenter | zpTextVCenter)}) {
    ASSERT_TRUE(dev->BeginScene());
    dev->Clear(zpClearTarget, 0xff000000, 1.0f, 0);
    dev->SetRenderState(zpRS::ZEnable, 1);
    zpRect r = rect;
    font->DrawText("Jovar", -1, r, fmt, 0xffffffff);
    dev->EndScene();
    // Drawing put back what it changed.
    EXPECT_EQ(1u, dev->GetRenderState(zpRS::ZEnable));
    EXPECT_EQ(0u, dev->GetRenderState(zpRS::AlphaBlendEnable));
    EXPECT_EQ(nullptr, dev->GetProgram());
    zpImage img;
    // The back buffer is read as BGRA8, and a pixel counts as drawn when any of its red, green or
    // blue bytes is nonzero, whatever its alpha.
    ASSERT_TRUE(dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8));
    // top starts at 128, the display height, so the first drawn row replaces it.
    int inside = 0, outside = 0, top = 128, bottom = 0;
    for (int y = 0; y < img.height; y++) {
      for (int x = 0; x < img.width; x++) {
        if ((img.GetARGB(x, y) & 0xffffff) == 0) continue;
        const bool in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
        (in ? inside : outside)++;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    EXPECT_GT(inside, 50) << "format " << fmt;
    EXPECT_EQ(0, outside) << "format " << fmt;
    // The text sits at the top, bottom or middle as the format asks (rows count from the top).
    if (fmt == 0) {
      EXPECT_LT(top - rect.top, 6);
    }
    if (fmt & zpTextBottom) {
      EXPECT_LT(rect.bottom - bottom, 6);
    }
    if (fmt & zpTextVCenter) {
      // Margins are counted in rows: text filling rows 42 to 57 of the 30..69 rectangle gives 12
      // above and 12 below.
      EXPECT_NEAR(top - rect.top, rect.bottom - 1 - bottom, 6);
    }
  }
  font->Release();
}

}  // namespace
}  // namespace textest
