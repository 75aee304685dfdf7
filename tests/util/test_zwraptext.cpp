// Tests of zWrapText: where lines break (spaces, exact widths, words wider
// than the width, wide letters, UTF-8 sequences), and that no character but
// the spaces at a break is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "util/zwraptext.h"

namespace {

// One unit a character ("W" two), UTF-8 continuation bytes nothing: a stand-in for a font's text extent.
float Units(const std::string& s) {
  float w = 0.0f;
  for (char c : s) {
    if ((static_cast<unsigned char>(c) & 0xc0) == 0x80) continue;
    w += c == 'W' ? 2.0f : 1.0f;
  }
  return w;
}

// Where each of `pieces` starts in `text` when they are `text` in order with only runs of spaces between them
// (and after the last); empty when they are not.
std::vector<size_t> Starts(const std::string& text, const std::vector<std::string>& pieces) {
  std::vector<size_t> starts;
  size_t pos = 0;
  for (size_t i = 0; i < pieces.size(); i++) {
    if (text.compare(pos, pieces[i].size(), pieces[i]) != 0) return {};
    starts.push_back(pos);
    pos += pieces[i].size();
    if (i + 1 < pieces.size()) {
      while (pos < text.size() && text[pos] == ' ') pos++;
    }
  }
  while (pos < text.size() && text[pos] == ' ') pos++;
  if (pos != text.size()) return {};
  return starts;
}

bool Rejoins(const std::string& text, const std::vector<std::string>& pieces) {
  return Starts(text, pieces).size() == pieces.size();
}

struct WrapCase {
  const char* what;
  std::string text;
  float width;
  std::vector<std::string> pieces;
};

TEST(zWrapText, BreaksAtSpacesWhereALineHasThemAndLosesNothingElse) {
  const std::string logLine =
      "zD3D9Server: extensions GL_ARB_texture_float GL_EXT_texture_sRGB GL_EXT_framebuffer_object";
  const WrapCase cases[] = {
      {"empty text", "", 5.0f, {""}},
      {"fits exactly", "abcde", 5.0f, {"abcde"}},
      {"one character over, no space", "abcdef", 5.0f, {"abcde", "f"}},
      {"words", "the quick brown fox", 10.0f, {"the quick", "brown fox"}},
      {"a space just past the width", "abcde fgh", 5.0f, {"abcde", "fgh"}},
      {"a run of spaces at the break", "ab   cd", 3.0f, {"ab", "cd"}},
      {"trailing spaces", "abc   ", 4.0f, {"abc"}},
      {"leading spaces stay", "   abc def", 7.0f, {"   abc", "def"}},
      {"a word wider than the width", "a verylongwordhere b", 6.0f, {"a", "verylo", "ngword", "here b"}},
      {"wide letters", "WWW", 5.0f, {"WW", "W"}},
      {"narrower than one letter", "WW", 1.0f, {"W", "W"}},
      {"UTF-8 sequences stay whole", "a\xc3\xa9" "b", 1.0f, {"a", "\xc3\xa9", "b"}},
      {"no width: the text itself", "abc def", 0.0f, {"abc def"}},
      {"a log line", logLine, 40.0f,
       {"zD3D9Server: extensions", "GL_ARB_texture_float GL_EXT_texture_sRGB", "GL_EXT_framebuffer_object"}},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> pieces = zWrapText(c.text, c.width, Units);
    EXPECT_EQ(c.pieces, pieces);
    EXPECT_TRUE(Rejoins(c.text, pieces));
  }
}

// Long texts of words of every length: every piece fits (or is one character), no piece but the first starts
// with a space and none but the last ends with one, and the pieces give the text back.
TEST(zWrapText, EveryPieceFitsAndThePiecesGiveTheTextBack) {
  std::string text;
  for (int i = 1; i < 60; i++) text += std::string(size_t(i % 17 + 1), char('a' + i % 26)) + (i % 5 ? " " : "  ");
  for (float width : {1.0f, 3.0f, 8.0f, 16.0f, 17.0f, 18.0f, 79.0f}) {
    SCOPED_TRACE(width);
    const std::vector<std::string> pieces = zWrapText(text, width, Units);
    ASSERT_FALSE(pieces.empty());
    for (size_t i = 0; i < pieces.size(); i++) {
      EXPECT_TRUE(Units(pieces[i]) <= width || pieces[i].size() == 1) << "'" << pieces[i] << "'";
      ASSERT_FALSE(pieces[i].empty());
      if (i + 1 < pieces.size()) {
        EXPECT_NE(' ', pieces[i].back()) << "'" << pieces[i] << "'";
      }
      if (i > 0) {
        EXPECT_NE(' ', pieces[i].front()) << "'" << pieces[i] << "'";
      }
    }
    EXPECT_TRUE(Rejoins(text, pieces));
    // A piece breaks inside a word only when that word alone is wider than the width.
    const std::vector<size_t> starts = Starts(text, pieces);
    ASSERT_EQ(pieces.size(), starts.size());
    for (size_t i = 0; i + 1 < pieces.size(); i++) {
      const size_t end = starts[i] + pieces[i].size();
      if (end != starts[i + 1]) {
        // Broken at spaces: as late as the width allows, so the next word (or its first part) would not fit.
        const size_t nextWord = text.find(' ', starts[i + 1]);
        const size_t nextEnd = std::min(nextWord == std::string::npos ? text.size() : nextWord,
                                        starts[i + 1] + pieces[i + 1].size());
        EXPECT_GT(Units(text.substr(starts[i], nextEnd - starts[i])), width)
            << "'" << pieces[i] << "' | '" << pieces[i + 1] << "'";
        continue;
      }
      const size_t from = text.rfind(' ', end) == std::string::npos ? 0 : text.rfind(' ', end) + 1;
      const size_t to = text.find(' ', end);
      EXPECT_GT(Units(text.substr(from, to - from)), width) << "'" << pieces[i] << "' | '" << pieces[i + 1] << "'";
    }
  }
}

}  // namespace
