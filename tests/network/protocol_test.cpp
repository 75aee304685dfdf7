// The message parser and writer, the checks for what peers send, the
// identifier type and the attribute pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/capturelog.h"
#include "kernel/zipcaddress.h"
#include "kernel/zkernelserver.h"
#include "network/zguid.h"
#include "network/znetmessage.h"
#include "network/zsessionattrpool.h"

namespace {

struct ParseCase {
  const char* text;
  const char* keyword;
  // What the reader asks for after the keyword: 't' token, 'v' bracketed value.
  const char* asks;
  // The expected results, one per ask; "<none>" when the read fails.
  std::vector<std::string> results;
};

TEST(NetMessage, ParserTable) {
  const ParseCase cases[] = {
      {"~joinsession abc", "~joinsession", "t", {"abc"}},
      {"   ~kick", "~kick", "t", {"<none>"}},
      {"~serverattr PlayerName [Anna Lee]", "~serverattr", "tv", {"PlayerName", "Anna Lee"}},
      {"~serverattr Name []", "~serverattr", "tv", {"Name", "<none>"}},
      {"~serverattr Name [a]b]", "~serverattr", "tv", {"Name", "a"}},
      {"~serverattr Name [a[b]", "~serverattr", "tv", {"Name", "a"}},
      {"~serverattr Name [open", "~serverattr", "tv", {"Name", "<none>"}},
      {"~serverattr Name", "~serverattr", "tv", {"Name", "<none>"}},
      {"    ", "", "t", {"<none>"}},
      {"", "", "v", {"<none>"}},
      {"~start  10.1.2.3   MyGame", "~start", "ttt", {"10.1.2.3", "MyGame", "<none>"}},
      {"~clientattr g n [ x  y ] tail", "~clientattr", "ttvt", {"g", "n", " x  y ", "tail"}},
      {"\t~session\ta b", "~session", "tt", {"a", "b"}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    zNetMessage msg(c.text);
    EXPECT_STREQ(c.keyword, msg.GetKeyword());
    ASSERT_EQ(strlen(c.asks), c.results.size());
    for (size_t i = 0; c.asks[i]; i++) {
      zString out;
      const bool ok = c.asks[i] == 't' ? msg.NextToken(out) : msg.NextValue(out);
      EXPECT_EQ(c.results[i], ok ? std::string(out.Get()) : std::string("<none>")) << "ask " << i;
    }
  }
}

TEST(NetMessage, FormatKeeps511AndRefuses512) {
  ztest::CaptureLog log;
  zKernelServer ks;
  ks.SetLogHandler(&log);
  zString out;
  // "~serverattr N [" + value + "]" = 15 + value + 1 characters.
  const std::string v495(495, 'x');
  ASSERT_TRUE(zNetMessage::Format(out, "~serverattr N [%s]", v495.c_str()));
  EXPECT_EQ(511, out.Length());
  const std::string v496(496, 'x');
  EXPECT_FALSE(zNetMessage::Format(out, "~serverattr N [%s]", v496.c_str()));
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_TRUE(log.Has("'~serverattr' message of 512 characters is longer than 511, not sent"));
}

TEST(NetMessage, NamesValuesAndHosts) {
  EXPECT_TRUE(zNetMessage::IsValidName("PlayerName"));
  EXPECT_TRUE(zNetMessage::IsValidName(std::string(63, 'n').c_str()));
  EXPECT_FALSE(zNetMessage::IsValidName(std::string(64, 'n').c_str()));
  EXPECT_FALSE(zNetMessage::IsValidName(""));
  EXPECT_FALSE(zNetMessage::IsValidName("a b"));
  EXPECT_FALSE(zNetMessage::IsValidName("a[b"));
  EXPECT_TRUE(zNetMessage::IsValidValue(""));
  EXPECT_TRUE(zNetMessage::IsValidValue("Anna Lee"));
  EXPECT_TRUE(zNetMessage::IsValidValue(std::string(255, 'v').c_str()));
  EXPECT_FALSE(zNetMessage::IsValidValue(std::string(256, 'v').c_str()));
  EXPECT_FALSE(zNetMessage::IsValidValue("a\nb"));

  const zString saved = zIpcAddress::GetBroadcastAddress();
  zIpcAddress::SetBroadcastAddress("127.255.255.255");
  EXPECT_TRUE(zNetMessage::IsUnicastAddress("127.0.0.1"));
  EXPECT_TRUE(zNetMessage::IsUnicastAddress("192.168.1.20"));
  EXPECT_FALSE(zNetMessage::IsUnicastAddress("0.0.0.0"));
  EXPECT_FALSE(zNetMessage::IsUnicastAddress("255.255.255.255"));
  EXPECT_FALSE(zNetMessage::IsUnicastAddress("127.255.255.255"));
  EXPECT_FALSE(zNetMessage::IsUnicastAddress("224.0.0.1"));
  EXPECT_FALSE(zNetMessage::IsUnicastAddress("localhost"));
  EXPECT_FALSE(zNetMessage::IsUnicastAddress("1.2.3"));
  EXPECT_FALSE(zNetMessage::IsUnicastAddress("1.2.3.4 "));
  zIpcAddress::SetBroadcastAddress(saved.Get());
}

TEST(Guid, DefaultGenerateAndCase) {
  zGuid zero;
  EXPECT_STREQ("00000000-0000-0000-0000-000000000000", zero.Get());
  zGuid a, b;
  a.Generate();
  b.Generate();
  EXPECT_EQ(36u, strlen(a.Get()));
  EXPECT_TRUE(zGuid::IsValidText(a.Get()));
  EXPECT_NE(a, b);
  for (const char* p = a.Get(); *p; p++) EXPECT_FALSE(isupper((unsigned char)*p));
  std::string upper = a.Get();
  for (char& c : upper) c = (char)toupper((unsigned char)c);
  zGuid u(upper.c_str());
  EXPECT_NE(a, u);
  EXPECT_EQ(a, zGuid(a.Get()));
  zGuid copy = a;
  EXPECT_EQ(a, copy);
  EXPECT_FALSE(zGuid::IsValidText("0000000-0000-0000-0000-0000000000000"));
  EXPECT_FALSE(zGuid::IsValidText("g0000000-0000-0000-0000-000000000000"));
  EXPECT_FALSE(zGuid::IsValidText(""));
}

TEST(SessionAttrPool, OrderReplaceAndCap) {
  ztest::CaptureLog log;
  zKernelServer ks;
  ks.SetLogHandler(&log);
  zSessionAttrPool pool;
  EXPECT_EQ(nullptr, pool.Get("a"));
  EXPECT_TRUE(pool.Set("a", "1"));
  EXPECT_TRUE(pool.Set("b", "2"));
  EXPECT_TRUE(pool.Set("a", "3"));
  ASSERT_EQ(2, pool.GetNumAttrs());
  const char* n;
  const char* v;
  pool.GetAt(0, n, v);
  EXPECT_STREQ("a", n);
  EXPECT_STREQ("3", v);
  pool.SetMaxAttrs(2);
  EXPECT_FALSE(pool.Set("c", "4"));
  EXPECT_TRUE(pool.Set("b", "5"));
  EXPECT_EQ(2, pool.GetNumAttrs());
  EXPECT_TRUE(log.Has("attribute 'c' refused"));
  // An owner that logs refusals itself gets no line from the pool.
  zSessionAttrPool quiet;
  quiet.SetMaxAttrs(1);
  quiet.SetLogRefusals(false);
  EXPECT_TRUE(quiet.Set("a", "1"));
  EXPECT_FALSE(quiet.Set("quiet", "2"));
  EXPECT_FALSE(log.Has("'quiet'"));
}

// Sets, replacements and removals in a fixed pseudo-random order against a
// plain list of (name, value) in insertion order: the pool reads the same
// after every step, through Get and through GetAt, and a removed name that
// comes again goes last.
TEST(SessionAttrPool, RemovalsKeepTheOrderOfAPlainList) {
  ztest::CaptureLog log;
  zKernelServer ks;
  ks.SetLogHandler(&log);
  zSessionAttrPool pool;
  pool.SetMaxAttrs(300);
  std::vector<std::pair<std::string, std::string>> model;
  unsigned seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int step = 0; step < 6000; step++) {
    const std::string name = "Client" + std::to_string(next() % 40) + "_n" + std::to_string(next() % 10);
    const auto at = std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == name; });
    if (next() % 3 == 0) {
      EXPECT_EQ(at != model.end(), pool.Remove(name.c_str()));
      if (at != model.end()) model.erase(at);
    } else {
      const std::string value = "v" + std::to_string(step);
      ASSERT_TRUE(pool.Set(name.c_str(), value.c_str()));
      if (at != model.end()) {
        at->second = value;
      } else {
        model.emplace_back(name, value);
      }
    }
    if (step % 97 != 0) continue;
    ASSERT_EQ((int)model.size(), pool.GetNumAttrs()) << "step " << step;
    for (size_t i = 0; i < model.size(); i++) {
      const char* n;
      const char* v;
      pool.GetAt((int)i, n, v);
      ASSERT_EQ(model[i].first, n) << "step " << step << ", index " << i;
      ASSERT_EQ(model[i].second, v);
      ASSERT_STREQ(model[i].second.c_str(), pool.Get(model[i].first.c_str()));
    }
  }
  EXPECT_FALSE(log.Has("refused"));
}

// A pass walks the attributes changed after a stamp in insertion order, a
// few at a time, and its cursor keeps its place while attributes before it
// are removed and the pool closes their holes.
TEST(SessionAttrPool, APassWalksWhatChangedAfterAStampAcrossRemovals) {
  zSessionAttrPool pool;
  for (int i = 0; i < 50; i++) pool.Set(("a" + std::to_string(i)).c_str(), "x");
  // Everything the pass finds from `cursor` on, `budget` attributes looked at per call.
  auto walk = [&pool](uint64_t& cursor, uint64_t since, int budget, int most) {
    std::vector<std::string> names;
    const char* n;
    const char* v;
    for (int calls = 0; calls < 1000 && (int)names.size() < most; calls++) {
      int left = budget;
      const int found = pool.NextSince(cursor, since, n, v, left);
      if (found == 0) break;
      if (found > 0) names.emplace_back(n);
    }
    return names;
  };
  const uint64_t start = pool.GetStamp();
  pool.Set("a20", "y");
  pool.Set("a10", "y");
  pool.Set("a11", "x");  // the same value: no change
  pool.Remove("a30");
  pool.Set("a50", "new");
  EXPECT_TRUE(pool.Touch("a40"));
  uint64_t cursor = 0;
  EXPECT_EQ((std::vector<std::string>{"a10", "a20", "a40", "a50"}), walk(cursor, start, 3, 100));
  // A whole list: five at first, then the first ten go and their holes close; the rest follows without a gap.
  cursor = 0;
  std::vector<std::string> all = walk(cursor, 0, 100, 5);
  for (int i = 0; i < 10; i++) pool.Remove(("a" + std::to_string(i)).c_str());
  const char* n;
  const char* v;
  pool.GetAt(0, n, v);
  EXPECT_STREQ("a10", n);
  for (const std::string& rest : walk(cursor, 0, 4, 100)) all.push_back(rest);
  std::vector<std::string> expected = {"a0", "a1", "a2", "a3", "a4"};
  for (int i = 5; i <= 50; i++) {
    if (i >= 10 && i != 30) expected.push_back("a" + std::to_string(i));
  }
  EXPECT_EQ(expected, all);
}

}  // namespace
