// BreakLines: word wrapping for a relative rectangle, measured with the
// device's text extent (here 0.1 per character of the widest line).
#include <cstring>
#include <vector>

#include "gfx_fixture.h"

namespace gfxtest {
namespace {

const char* kTooWide = "zGfxServer2::BreakLines(): found a part in the text that don't fit into one line.";

class BreakLinesTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    this->font = NewPlainResource("font", zResource::Font);
    this->font->SetState(zResource::Valid);
    gfx->SetFont(As<zFont2>(this->font));
  }
  void TearDown() override {
    this->font->SetState(zResource::Unloaded);
    this->font->Release();
    GfxTest::TearDown();
  }
  std::string Break(const char* text, float width) {
    zString out;
    gfx->BreakLines(text, rectangle(vector2(0.0f, 0.0f), vector2(width, 1.0f)), out);
    return out.Get();
  }
  zResource* font = nullptr;
};

TEST_F(BreakLinesTest, WrapsAtTheLastSpaceThatFits) {
  struct Case {
    const char* text;
    float width;
    const char* expected;
    int tooWideMessages;
  };
  const std::vector<Case> cases = {
      {"a b", 1.0f, "a b", 0},
      {"aaaa bbbb", 0.45f, "aaaa\nbbbb", 0},
      {"aa bb cc dd", 0.55f, "aa bb\ncc dd", 0},
      {"one two three four", 1.05f, "one two\nthree four", 0},
      {"one two three four", 0.95f, "one two\nthree\nfour", 0},
      // Exactly as wide as the rectangle does not fit.
      {"abcd", 0.4f, "abcd", 1},
      // A single word wider than the rectangle stays as it is, without a newline at its end.
      {"abcdefghij", 0.3f, "abcdefghij", 1},
      // A long word in the middle gets its own line and is reported; since the
      // widest line is measured, every later word then gets a line of its own.
      {"ab abcdefgh cd", 0.35f, "ab\nabcdefgh\ncd", 2},
      // Leading spaces are stepped over.
      {" ab", 1.0f, " ab", 0},
      {" aaa bbb", 0.45f, " aaa\nbbb", 0},
  };
  for (const Case& c : cases) {
    log.text.clear();
    EXPECT_EQ(c.expected, Break(c.text, c.width)) << "'" << c.text << "' width " << c.width;
    EXPECT_EQ(c.tooWideMessages, log.Count(kTooWide)) << "'" << c.text << "'\n" << log.text;
  }
}

TEST_F(BreakLinesTest, ResultsAlwaysFitOrReportTheWordThatDoesNot) {
  const char* text = "the quick brown fox jumps over the lazy dog again and again";
  for (float width = 0.55f; width <= 3.0f; width += 0.1f) {
    log.text.clear();
    const std::string out = Break(text, width);
    // Same characters, spaces turned into newlines only.
    ASSERT_EQ(strlen(text), out.size());
    for (size_t i = 0; i < out.size(); i++) {
      if (out[i] != text[i]) {
        EXPECT_TRUE(text[i] == ' ' && out[i] == '\n') << out;
      }
    }
    EXPECT_LT(gfx->GetTextExtent(out.c_str()).x, width + 1e-4f) << out;
    EXPECT_EQ(0, log.Count(kTooWide));
  }
}

TEST_F(BreakLinesTest, NeedsAValidFontAndText) {
  zString out;
  const rectangle r(vector2(0, 0), vector2(1, 1));
  EXPECT_DEATH(gfx->BreakLines(zString(), r, out), std::string(kAssertBanner) + "\nexpression: !inText.IsEmpty\\(\\)");
  font->SetState(zResource::Lost);
  EXPECT_DEATH(gfx->BreakLines("a b", r, out), std::string(kAssertBanner) + "\nexpression: this->refFont->IsValid\\(\\)");
  font->SetState(zResource::Valid);
  gfx->SetFont(nullptr);
  EXPECT_DEATH(gfx->BreakLines("a b", r, out), "Null pointer access through zRef!");
}

}  // namespace
}  // namespace gfxtest
