// The display mode value: defaults, setters, copies and type names.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include "gfx2/zdisplaymode2.h"

TEST(DisplayMode, Defaults) {
  zDisplayMode2 m;
  // The default mode is a 640x480 window at 0, 0 with vertical sync on, dialog box mode off and no
  // icon.
  EXPECT_STREQ("Zolvan2 Viewer", m.GetWindowTitle());
  EXPECT_EQ(nullptr, m.GetIcon());
  EXPECT_EQ(zDisplayMode2::Windowed, m.GetType());
  EXPECT_EQ(0, m.GetXPos());
  EXPECT_EQ(0, m.GetYPos());
  EXPECT_EQ(640, m.GetWidth());
  EXPECT_EQ(480, m.GetHeight());
  EXPECT_TRUE(m.GetVerticalSync());
  EXPECT_FALSE(m.GetDialogBoxMode());
}

TEST(DisplayMode, ConstructSetAndCopy) {
  // The arguments are: title, type, x, y, width, height, vertical sync, dialog box mode and icon.
  zDisplayMode2 m("Jovar", zDisplayMode2::AlwaysOnTop, 65535, 12, 1024, 768, false, true, "Icon");
  EXPECT_STREQ("Jovar", m.GetWindowTitle());
  EXPECT_STREQ("Icon", m.GetIcon());
  EXPECT_EQ(zDisplayMode2::AlwaysOnTop, m.GetType());
  // Positions are unsigned 16-bit values and widen without sign.
  EXPECT_EQ(65535, (int)m.GetXPos());
  EXPECT_EQ(12, m.GetYPos());
  EXPECT_FALSE(m.GetVerticalSync());
  EXPECT_TRUE(m.GetDialogBoxMode());

  // The copy is taken before Set, so that later checks show it owns its strings rather than
  // sharing m's.
  zDisplayMode2 copy(m);
  m.Set("Other", zDisplayMode2::Fullscreen, 1, 2, 800, 600, true, false, nullptr);
  EXPECT_STREQ("Other", m.GetWindowTitle());
  EXPECT_EQ(nullptr, m.GetIcon());
  EXPECT_EQ(800, m.GetWidth());
  EXPECT_EQ(600, m.GetHeight());
  EXPECT_EQ(1, m.GetXPos());
  EXPECT_EQ(2, m.GetYPos());
  // The copy keeps its own strings and values.
  EXPECT_STREQ("Jovar", copy.GetWindowTitle());
  EXPECT_STREQ("Icon", copy.GetIcon());
  EXPECT_EQ(1024, copy.GetWidth());

  // Assignment takes over every field, including the type, from the changed object.
  copy = m;
  EXPECT_STREQ("Other", copy.GetWindowTitle());
  EXPECT_EQ(zDisplayMode2::Fullscreen, copy.GetType());

  m.SetWindowTitle("T");
  m.SetIcon("I");
  m.SetType(zDisplayMode2::ChildWindow);
  m.SetWidth(1);
  m.SetHeight(2);
  m.SetDialogBoxMode(true);
  EXPECT_STREQ("T", m.GetWindowTitle());
  EXPECT_STREQ("I", m.GetIcon());
  EXPECT_EQ(zDisplayMode2::ChildWindow, m.GetType());
  EXPECT_EQ(1, m.GetWidth());
  EXPECT_EQ(2, m.GetHeight());
  EXPECT_TRUE(m.GetDialogBoxMode());
  // An empty icon string is stored as null, the same state as no icon.
  m.SetIcon("");
  EXPECT_EQ(nullptr, m.GetIcon());
}

TEST(DisplayMode, TypeNames) {
  struct Case {
    const char* text;
    zDisplayMode2::Type type;
  } toType[] = {
      {"windowed", zDisplayMode2::Windowed},       {"alwaysontop", zDisplayMode2::AlwaysOnTop},
      {"childwindow", zDisplayMode2::ChildWindow}, {"fullscreen", zDisplayMode2::Fullscreen},
      {"Windowed", zDisplayMode2::Fullscreen},     {"", zDisplayMode2::Fullscreen},
  };
  // Matching is exact and case sensitive; any unmatched text, including the empty string, yields
  // Fullscreen.
  for (const Case& c : toType) EXPECT_EQ(c.type, zDisplayMode2::StringToType(c.text)) << c.text;

  EXPECT_STREQ("windowed", zDisplayMode2::TypeToString(zDisplayMode2::Windowed));
  EXPECT_STREQ("fullscreen", zDisplayMode2::TypeToString(zDisplayMode2::Fullscreen));
  EXPECT_STREQ("alwaysontop", zDisplayMode2::TypeToString(zDisplayMode2::AlwaysOnTop));
  EXPECT_STREQ("childwindow", zDisplayMode2::TypeToString(zDisplayMode2::ChildWindow));
  // An out-of-range type value falls back to "fullscreen", mirroring the fallback in the other
  // direction.
  EXPECT_STREQ("fullscreen", zDisplayMode2::TypeToString((zDisplayMode2::Type)7));
}

// Google Test runs suites whose names end in DeathTest before the others.
TEST(DisplayModeDeathTest, ZeroSizesAssert) {
  // Set checks before it stores anything.
  zDisplayMode2 m;
  // A zero width stops Set through the assertion naming w > 0, and the constructor checks the
  // height the same way.
  EXPECT_DEATH(m.Set("x", zDisplayMode2::Windowed, 0, 0, 0, 480, true, false, nullptr),
               ZTEST_ASSERT_BANNER "\nexpression: w > 0\n");
  EXPECT_DEATH(zDisplayMode2("x", zDisplayMode2::Windowed, 0, 0, 640, 0, true, false, nullptr),
               ZTEST_ASSERT_BANNER "\nexpression: h > 0\n");
  EXPECT_DEATH(m.SetWidth(0), "expression: w > 0\n");
  EXPECT_DEATH(m.SetHeight(0), "expression: h > 0\n");
  // A null string is asserted on rather than mapped to Fullscreen like unknown text.
  EXPECT_DEATH(zDisplayMode2::StringToType(nullptr), "expression: str\n");
}
