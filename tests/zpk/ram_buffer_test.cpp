// zBuffer: growth, ranges and copies.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <cstring>

#include "util/zbuffer.h"

TEST(RamBuffer, ReserveGrowsAndKeepsTheBytesInUse) {
  zBuffer b;
  // A new buffer starts with 4096 bytes of capacity and none in use.
  EXPECT_EQ(b.Capacity(), 4096);
  EXPECT_EQ(b.Count(), 0);
  b.Reserve(10000);  // nothing in use: nothing to copy
  EXPECT_EQ(b.Capacity(), 10000);
  EXPECT_EQ(b.Count(), 0);

  b.Set("hello", 0, 4);
  // Ranges are inclusive: "hello" at 0..4 is five bytes, and "XY" at 8..9 makes the count 9 + 1 =
  // 10.
  b.Set("XY", 8, 9);  // a gap: the count follows the highest index written
  EXPECT_EQ(b.Count(), 10);
  // Writing inside the used range keeps the count; 'J' over 'h' gives "Jello".
  b.Set("J", 0, 0);
  EXPECT_EQ(b.Count(), 10);
  b.Reserve(20000);
  b.Reserve(100);  // never shrinks
  EXPECT_EQ(b.Capacity(), 20000);
  char out[5];
  b.Get(out, 0, 4);
  EXPECT_EQ(std::string(out, 5), "Jello");
  b.Get(out, 8, 9);
  EXPECT_EQ(std::string(out, 2), "XY");

  zBuffer copy(b);
  EXPECT_EQ(copy.Capacity(), 20000);
  EXPECT_EQ(copy.Count(), 10);
  EXPECT_EQ(std::memcmp(copy.Data(), b.Data(), 10), 0);
  zBuffer assigned;
  assigned = b;
  EXPECT_EQ(assigned.Count(), 10);
  EXPECT_EQ(std::memcmp(assigned.Data(), "Jello", 5), 0);

  b.Clear();
  // Clear returns the capacity to the default 4096, not just the count to 0.
  EXPECT_EQ(b.Capacity(), 4096);
  EXPECT_EQ(b.Count(), 0);
}

TEST(RamBuffer, Ranges) {
  zBuffer b;
  // Valid ranges are inclusive, lie inside the capacity and must not run backwards.
  EXPECT_TRUE(b.ValidRange(0, 4095));
  EXPECT_TRUE(b.ValidRange(7, 7));
  EXPECT_FALSE(b.ValidRange(-1, 3));
  EXPECT_FALSE(b.ValidRange(0, 4096));
  EXPECT_FALSE(b.ValidRange(5, 4));
}

TEST(RamBufferDeathTest, WritingOutsideIsFatal) {
  zBuffer b;
  // Index 4096 is one past the default capacity, so the range check asserts.
  EXPECT_DEATH(b.Set("ab", 4095, 4096), ZTEST_ASSERT_BANNER ".*ValidRange");
  EXPECT_DEATH(b.Reserve(0), ZTEST_ASSERT_BANNER ".*newSize > 0");
}
