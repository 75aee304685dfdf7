// zXmlTableCell: one text in all its forms.
#include <gtest/gtest.h>

#include <string>

#include "xml/zxmltablecell.h"

namespace {

TEST(XmlCellTest, UnsetCellReadsInvalidWithZeros) {
  zXmlTableCell cell;
  EXPECT_STREQ("<invalid>", cell.AsString().Get());
  EXPECT_EQ(0, cell.AsInt());
  EXPECT_EQ(0.0f, cell.AsFloat());
  EXPECT_FALSE(cell.AsBool());
  EXPECT_EQ(0.0f, cell.AsVector4().x + cell.AsVector4().y + cell.AsVector4().z + cell.AsVector4().w);
}

TEST(XmlCellTest, NumbersAndVectorsFromOneText) {
  zXmlTableCell cell;
  cell.Set("1.5, 2  3");
  EXPECT_FLOAT_EQ(1.5f, cell.AsFloat());
  EXPECT_EQ(1, cell.AsInt());
  EXPECT_FLOAT_EQ(1.5f, cell.AsVector4().x);
  EXPECT_FLOAT_EQ(2.0f, cell.AsVector4().y);
  EXPECT_FLOAT_EQ(3.0f, cell.AsVector4().z);
  EXPECT_EQ(0.0f, cell.AsVector4().w);
  EXPECT_STREQ("1.5, 2  3", cell.AsString().Get());

  // More than four numbers: the first four count. Out-of-range ints clamp.
  cell.Set("1,2,3,4,5");
  EXPECT_FLOAT_EQ(4.0f, cell.AsVector4().w);
  cell.Set("99999999999");
  EXPECT_EQ(2147483647, cell.AsInt());
  cell.Set("-99999999999");
  EXPECT_EQ(-2147483647 - 1, cell.AsInt());
}

TEST(XmlCellTest, BoolWords) {
  struct Case {
    const char* text;
    bool value;
  };
  const Case cases[] = {
      {"ja", true},     {"nein", false}, {"yes", true},  {"no", false},      {"ein", true},
      {"aus", false},   {"on", true},    {"off", false}, {"wahr", true},     {"falsch", false},
      {"true", true},   {"false", false}, {"JA", true},  {"Off", false},     {"TrUe", true},
      {"1", false},     {"maybe", false}, {"", false},   {"yes ", false},    {"jawohl", false},
  };
  for (const Case& c : cases) {
    zXmlTableCell cell;
    cell.Set(c.text);
    EXPECT_EQ(c.value, cell.AsBool()) << "'" << c.text << "'";
  }
}

TEST(XmlCellTest, Utf8BecomesLatin1) {
  struct Case {
    const char* utf8;
    const char* latin1;
  };
  const Case cases[] = {
      {"Gr\xc3\xbc\xc3\x9f" "e", "Gr\xfc\xdf" "e"},  // u-umlaut, sharp s
      {"\xc2\xa9 \xc3\xbf", "\xa9 \xff"},            // last code points below 256
      {"\xc4\x80", "?"},                            // U+0100
      {"\xe2\x82\xac" "5", "?5"},                    // euro sign, three bytes
      {"a\xf0\x9f\x98\x80" "b", "a?b"},              // four bytes
      {"\xf8\x88\x80\x80\x80!", "?!"},               // five bytes
      {"\xfc\x84\x80\x80\x80\x80!", "?!"},           // six bytes
      {"ab\xc3", "ab?"},                            // cut short by the end of the text
      {"ab\xe2\x82", "ab?"},                        // same, three-byte sequence
      {"\xc3" "a", "\xc3" "a"},                      // not followed by a continuation byte
      {"\x80x\xff", "\x80x\xff"},                    // stray bytes stay
      {"x\xc0\x80y", "x?y"},                        // an overlong NUL does not cut the text
  };
  for (const Case& c : cases) {
    zXmlTableCell cell;
    cell.Set(c.utf8);
    EXPECT_EQ(std::string(c.latin1), cell.AsString().Get()) << c.utf8;
    EXPECT_EQ((int)std::string(c.latin1).size(), cell.AsString().Length());
  }
}

}  // namespace
