// Tests of zArray, zFixedArray, zKeyArray and zRingBuffer.
#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <vector>

#include "util/zarray.h"
#include "util/zfixedarray.h"
#include "util/zkeyarray.h"
#include "util/zringbuffer.h"
#include "util/zstring.h"

namespace {

using ztest::kAssertBanner;

// Element that counts its lifetimes; -1 marks a default (empty) element.
struct Counted {
  static int live;
  static int destroyed;
  int v;
  Counted() : v(-1) { live++; }
  Counted(int v) : v(v) { live++; }
  Counted(const Counted& rhs) : v(rhs.v) { live++; }
  Counted& operator=(const Counted& rhs) {
    v = rhs.v;
    return *this;
  }
  ~Counted() {
    live--;
    destroyed++;
  }
  bool operator==(const Counted& rhs) const { return v == rhs.v; }
};
int Counted::live = 0;
int Counted::destroyed = 0;

class zArrayCounted : public ::testing::Test {
 protected:
  void SetUp() override { Counted::live = Counted::destroyed = 0; }
  void TearDown() override { EXPECT_EQ(0, Counted::live) << "an element leaked or died twice"; }

  // Builds an array of the given values, 3 slots per growth.
  static void Fill(zArray<Counted>& a, std::vector<int> values) {
    for (int v : values) a.Append(Counted(v));
  }
  // The used values.
  static std::vector<int> Values(const zArray<Counted>& a) {
    std::vector<int> out;
    for (const Counted& c : a) out.push_back(c.v);
    return out;
  }
};

}  // namespace

TEST_F(zArrayCounted, EraseDestroysVacatedSlot) {
  {
    zArray<Counted> a(4, 4);
    Fill(a, {1, 2, 3});
    // erasing the last element destroys it in place
    int before = Counted::destroyed;
    a.Erase(2);
    EXPECT_EQ(before + 1, Counted::destroyed);
    EXPECT_EQ((std::vector<int>{1, 2}), Values(a));
    EXPECT_EQ(-1, a.Begin()[2].v);

    // erasing index 0 of three shifts two and destroys the old last slot
    a.Append(Counted(3));
    before = Counted::destroyed;
    int live = Counted::live;
    a.Erase(0);
    EXPECT_EQ(before + 1, Counted::destroyed);
    EXPECT_EQ(live, Counted::live);
    EXPECT_EQ((std::vector<int>{2, 3}), Values(a));
    EXPECT_EQ(-1, a.Begin()[2].v);
    EXPECT_EQ(4, a.AllocSize());

    // erase by iterator returns the same position
    zArray<Counted>::iterator it = a.Erase(a.Begin());
    EXPECT_EQ(a.Begin(), it);
    EXPECT_EQ((std::vector<int>{3}), Values(a));

    a.Clear();
    EXPECT_EQ(0, a.Size());
    EXPECT_EQ(4, a.AllocSize());
    EXPECT_EQ(-1, a.Begin()[0].v);
  }
}

TEST_F(zArrayCounted, InsertAndMove) {
  zArray<Counted> a(2, 2);
  Fill(a, {1, 2, 3});
  a.Insert(0, Counted(0));
  a.Insert(2, Counted(9));
  a.Insert(a.Size(), Counted(4));
  EXPECT_EQ((std::vector<int>{0, 1, 9, 2, 3, 4}), Values(a));
  // inserting an element of the array itself, while the array has to grow
  a.Append(Counted(7));
  while (a.Size() < a.AllocSize()) a.Append(Counted(7));
  a.Insert(1, a[a.Size() - 1]);
  EXPECT_EQ(7, a[1].v);
  EXPECT_EQ(0, a[0].v);
  EXPECT_EQ(1, a[2].v);

  zArray<Counted> b(0, 3);
  Fill(b, {1, 2, 3});
  // forward move: the gap is destroyed, the caller fills it
  b.Move(1, 3);
  EXPECT_EQ(5, b.Size());
  EXPECT_EQ((std::vector<int>{1, -1, -1, 2, 3}), Values(b));
  // backward move: the tail slots it vacates are destroyed
  b.Move(3, 1);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), Values(b));
  EXPECT_EQ(-1, b.Begin()[3].v);
  EXPECT_EQ(-1, b.Begin()[4].v);
}

TEST_F(zArrayCounted, AppendOwnElementWhileGrowing) {
  zArray<Counted> a(1, 1);
  a.Append(Counted(5));
  // the array is full: growing frees the block that the argument lives in
  for (int i = 0; i < 5; i++) a.Append(a[0]);
  EXPECT_EQ((std::vector<int>{5, 5, 5, 5, 5, 5}), Values(a));
  a.Set(20, a[0]);
  EXPECT_EQ(21, a.Size());
  EXPECT_EQ(5, a[20].v);
  EXPECT_EQ(-1, a[19].v);
}

TEST_F(zArrayCounted, CopyIsDeep) {
  zArray<Counted> a(0, 4);
  Fill(a, {1, 2, 3});
  a.SetFlags(zArray<Counted>::DoubleGrowSize);
  zArray<Counted> b(a);
  zArray<Counted> c;
  c = a;
  zArray<Counted>& same = c;
  c = same;  // assigning an array to itself keeps its elements
  a[0] = Counted(100);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), Values(b));
  EXPECT_EQ((std::vector<int>{1, 2, 3}), Values(c));
  EXPECT_EQ(a.AllocSize(), c.AllocSize());
  EXPECT_EQ(zArray<Counted>::DoubleGrowSize, c.GetFlags());
  EXPECT_EQ(4, c.GetGrowSize());
  a.Reallocate(2, 8);
  EXPECT_EQ(0, a.Size());
  EXPECT_EQ(2, a.AllocSize());
  EXPECT_EQ(0, a.GetFlags());
}

TEST(zArray, Growth) {
  // doubling with nothing allocated grows to growSize, then doubles
  zArray<int> d(0, 3);
  d.SetFlags(zArray<int>::DoubleGrowSize);
  d.Append(1);
  EXPECT_EQ(3, d.AllocSize());
  zArray<int> d4(4, 3);
  d4.SetFlags(zArray<int>::DoubleGrowSize);
  for (int i = 0; i < 5; i++) d4.Append(i);
  EXPECT_EQ(8, d4.AllocSize());

  // At past the end of an empty array allocates index + growSize slots
  zArray<int> e;
  e.At(10) = 7;
  EXPECT_EQ(26, e.AllocSize());
  EXPECT_EQ(11, e.Size());
  EXPECT_EQ(7, e.Back());
  EXPECT_EQ(0, e.Front());

  // Reserve grows first when used + num reaches the allocated size
  zArray<int> r(6, 5);
  r.Append(1);
  r.Append(2);
  int* p = r.Reserve(4);
  EXPECT_EQ(11, r.AllocSize());
  EXPECT_EQ(6, r.Size());
  EXPECT_EQ(r.Begin() + 2, p);

  // initial value fills every slot
  zArray<int> v(3, 0, 9);
  EXPECT_EQ(3, v.Size());
  EXPECT_EQ(9, v[2]);
  EXPECT_EQ(0, v.FindIndex(9));
  EXPECT_EQ(nullptr, v.Find(8));
}

TEST(zArray, EraseQuickKeepsOwnership) {
  // the quick erase must not leave two strings sharing one heap block
  zArray<zString> a;
  a.Append(zString("first string, long enough for the heap"));
  a.Append(zString("second string, long enough for the heap"));
  a.Append(zString("third string, long enough for the heap"));
  a.EraseQuick(0);
  ASSERT_EQ(2, a.Size());
  EXPECT_STREQ("second string, long enough for the heap", a[0].Get());
  EXPECT_STREQ("third string, long enough for the heap", a[1].Get());
  a.EraseQuick(a.End() - 1);
  EXPECT_EQ(1, a.Size());

  zArray<int> n;
  for (int i = 0; i < 5; i++) n.Append(i);
  n.EraseQuick(1);
  EXPECT_EQ(4, n.Size());
  EXPECT_EQ(2, n[1]);
  EXPECT_EQ(4, n[3]);
}

TEST(zArrayDeathTest, Assertions) {
  zArray<int> fixed(2, 0);
  fixed.Append(1);
  fixed.Append(2);
  EXPECT_DEATH(fixed.Append(3), kAssertBanner);
  EXPECT_DEATH(fixed[2], kAssertBanner);
  zArray<int> empty;
  EXPECT_DEATH(empty.Back(), kAssertBanner);
}

TEST(zFixedArray, SizeAndClear) {
  zFixedArray<zString> f(3);
  EXPECT_EQ(3, f.Size());
  f.Clear(zString("x"));
  f[2] = "two";
  zFixedArray<zString> g(f);
  f.SetSize(3);  // same size: contents kept
  EXPECT_STREQ("two", f[2].Get());
  f.SetSize(5);  // new size: fresh slots
  EXPECT_STREQ("", f[2].Get());
  EXPECT_STREQ("x", g[0].Get());
  EXPECT_STREQ("two", g[2].Get());
  f.SetSize(0);
  EXPECT_EQ(0, f.Size());
  EXPECT_DEATH(f[0], kAssertBanner);
}

TEST(zKeyArray, OrderWithDuplicateKeys) {
  zKeyArray<const char*> k(4);
  const char* out = nullptr;
  EXPECT_FALSE(k.Find(5, out));  // empty: no assertion
  k.Add(5, "first5");
  k.Add(3, "three");
  k.Add(5, "second5");
  k.Add(1, "one");
  ASSERT_EQ(4, k.Size());
  int keys[] = {1, 3, 5, 5};
  const char* elms[] = {"one", "three", "first5", "second5"};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(keys[i], k.GetKeyAt(i));
    EXPECT_STREQ(elms[i], k.GetElementAt(i));
  }
  EXPECT_TRUE(k.Find(3, out));
  EXPECT_STREQ("three", out);
  EXPECT_TRUE(k.Find(5, out));
  EXPECT_TRUE(0 == strcmp("first5", out) || 0 == strcmp("second5", out));
  EXPECT_FALSE(k.Find(4, out));
  // the array cannot grow: one pair too many is fatal
  EXPECT_DEATH(k.Add(2, "extra"), kAssertBanner);
  k.RemByIndex(0);
  EXPECT_EQ(3, k.GetKeyAt(0));
  EXPECT_FALSE(k.Find(1, out));
}

TEST(zKeyArray, SearchEverySize) {
  // every key found and every gap missed for sizes 1..33
  for (int n = 1; n <= 33; n++) {
    zKeyArray<int> k(n);
    for (int i = n - 1; i >= 0; i--) k.Add(i * 10, i);
    for (int i = 0; i < n; i++) {
      int out = -1;
      ASSERT_TRUE(k.Find(i * 10, out)) << "size " << n << " key " << i * 10;
      EXPECT_EQ(i, out);
      EXPECT_FALSE(k.Find(i * 10 + 5, out)) << "size " << n;
    }
    int out;
    EXPECT_FALSE(k.Find(-5, out));
  }
}

TEST(zRingBuffer, AddWrapAndWalk) {
  zRingBuffer<int> r;
  EXPECT_FALSE(r.IsValid());
  r.Initialize(3);
  EXPECT_TRUE(r.IsValid());
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_EQ(nullptr, r.GetTail());
  EXPECT_EQ(nullptr, r.GetHead());

  // run several times around the ring
  int next = 0;
  int oldest = 0;
  for (int round = 0; round < 5; round++) {
    while (!r.IsFull()) *r.Add() = next++;
    std::vector<int> forward;
    for (int* p = r.GetTail(); p; p = r.GetSucc(p)) forward.push_back(*p);
    EXPECT_EQ((std::vector<int>{oldest, oldest + 1, oldest + 2}), forward);
    std::vector<int> backward;
    for (int* p = r.GetHead(); p; p = r.GetPred(p)) backward.push_back(*p);
    EXPECT_EQ((std::vector<int>{oldest + 2, oldest + 1, oldest}), backward);
    r.DeleteTail();
    r.DeleteTail();
    oldest += 2;
    EXPECT_EQ(oldest, *r.GetTail());
    EXPECT_EQ(oldest, *r.GetHead());
  }
  EXPECT_DEATH(
      {
        *r.Add() = 1;
        *r.Add() = 2;
        *r.Add() = 3;
      },
      kAssertBanner);
}
