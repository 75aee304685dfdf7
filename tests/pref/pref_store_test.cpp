// zPrefStore: the preference file shared by several writers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/testenv.h"
#include "misc/zprefstore.h"

namespace {

// Each test gets its own temporary folder as XDG_CONFIG_HOME, so no store file exists yet.
// TearDown removes the variable, so later tests see the HOME fallback.
class PrefStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    this->config = ztest::MakeTempDir("store");
    setenv("XDG_CONFIG_HOME", this->config.c_str(), 1);
  }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
  std::string config;
};

TEST_F(PrefStoreTest, TwoWritersKeepEachOthersValuesAndSeeThemAtOnce) {
  // Two stores on one file stand for two running programs.
  zPrefStore first;
  zPrefStore second;
  // Both stores open the same file. Each Set must keep the other's keys, and each Get sees the
  // other's latest write without reopening.
  ASSERT_TRUE(first.Open("Tallowmere Works", "Jovar"));
  ASSERT_TRUE(second.Open("Tallowmere Works", "Jovar"));
  EXPECT_EQ(this->config + "/Tallowmere Works/Jovar", first.GetPath());
  ASSERT_TRUE(first.Set("a", "1"));
  ASSERT_TRUE(second.Set("b", "2"));
  ASSERT_TRUE(first.Set("a", "3"));
  std::string value;
  ASSERT_TRUE(second.Get("a", value));
  EXPECT_EQ("3", value);
  ASSERT_TRUE(first.Get("b", value));
  EXPECT_EQ("2", value);
  EXPECT_FALSE(first.Exists("c"));
}

TEST_F(PrefStoreTest, RelativeXdgConfigHomeIsIgnored) {
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_EQ(std::string(getenv("HOME")) + "/.config", zPrefStore::ConfigHome());
}

TEST_F(PrefStoreTest, EscapedFieldsParseBack) {
  // The keys and values hold '=', a backslash, a newline, a leading '#' and a lone CR. Format must
  // escape them so that Parse gives back equal entries in the same order.
  zPrefStore::Entries entries = {{"k=1", "v\\=\n"}, {"#k", "#v"}, {"\r", "\r"}};
  zPrefStore::Entries parsed;
  zPrefStore::Parse(zPrefStore::Format(entries), "test", parsed);
  EXPECT_EQ(entries, parsed);
}

}  // namespace
