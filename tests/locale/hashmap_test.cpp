// zHashMap: indices, rehashing and the 65,536-key limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/zkernelserver.h"
#include "util/zhashmap.h"
#include "xml/xml_workbook.h"

namespace {

class HashMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    this->ks = new zKernelServer;
    this->ks->SetLogHandler(&this->log);
  }
  void TearDown() override {
    this->ks->SetLogHandler(nullptr);
    delete this->ks;
  }
  zKernelServer* ks = nullptr;
  xmltest::Log log;
};

TEST_F(HashMapTest, KeysKeepTheIndexOfTheirFirstLookup) {
  zHashMap map;
  EXPECT_EQ(0, map["apple"]);
  EXPECT_EQ(1, map["pear"]);
  EXPECT_EQ(0, map["apple"]);
  EXPECT_TRUE(map.Exists("pear"));
  EXPECT_FALSE(map.Exists("plum"));
  EXPECT_FALSE(map.Exists("Pear"));
  EXPECT_EQ(2, map.Size());
  EXPECT_EQ(2, map["plum"]);
  EXPECT_STREQ("plum", map.GetKeyAt(2));
  // The hash weights each byte by its position (from 1), modulo the buckets.
  EXPECT_EQ((1 * 'a' + 2 * 'b') % 128, map.Hash("ab"));
  EXPECT_EQ((1 * 0xff + 2 * 0x80) % 128, map.Hash("\xff\x80"));
}

TEST_F(HashMapTest, AFullBucketRehashesOnItsNextLookup) {
  zHashMap map;
  // Nine keys of one bucket.
  std::vector<std::string> keys;
  for (int i = 0; keys.size() < 9; i++) {
    const std::string key = "k" + std::to_string(i);
    if (map.Hash(key.c_str()) == 5) keys.push_back(key);
  }
  for (int i = 0; i < 8; i++) EXPECT_EQ(i, map[keys[i].c_str()]);
  EXPECT_EQ(8, map.GetBucketLength(5));
  EXPECT_EQ(8, map[keys[8].c_str()]);  // the ninth is accepted without rehashing
  EXPECT_EQ(128, map.GetNumBuckets());
  EXPECT_EQ(std::string::npos, this->log.text.find("rehashing"));
  EXPECT_EQ(3, map[keys[3].c_str()]);  // the next lookup there rehashes
  EXPECT_EQ(256, map.GetNumBuckets());
  EXPECT_NE(std::string::npos, this->log.text.find("zHashMap: rehashing to size 256\n"));
  for (int i = 0; i < 9; i++) EXPECT_EQ(i, map[keys[i].c_str()]);
}

TEST_F(HashMapTest, KeysOfOneHashValueDoNotGrowTheTableWithoutEnd) {
  // Two-byte keys b0 + 2 * b1 == 300 share their hash at every table size.
  zHashMap map;
  std::vector<std::string> keys;
  for (int b1 = 75; b1 <= 120; b1++) keys.push_back(std::string(1, (char)(300 - 2 * b1)) + (char)b1);
  for (int round = 0; round < 3; round++) {
    for (size_t i = 0; i < keys.size(); i++) EXPECT_EQ((int)i, map[keys[i].c_str()]);
  }
  EXPECT_EQ(zHashMap::MaxBuckets, map.GetNumBuckets());
}

TEST_F(HashMapTest, TheKeyAfter65536IsRefusedInsteadOfWrapping) {
  zHashMap map;
  char key[16];
  for (int i = 0; i < zHashMap::MaxKeys; i++) {
    snprintf(key, sizeof(key), "id%d", i);
    ASSERT_EQ(i, map[key]);
  }
  EXPECT_EQ(65536, map.Size());
  EXPECT_EQ(-1, map["one too many"]);
  EXPECT_FALSE(map.Exists("one too many"));
  EXPECT_EQ(65536, map.Size());
  EXPECT_NE(std::string::npos, this->log.text.find("zHashMap: map is full (65536 keys), key 'one too many' refused"));
  // Keys that were there keep their indices; index 0 still belongs to the first.
  EXPECT_EQ(0, map["id0"]);
  EXPECT_EQ(65535, map["id65535"]);
  EXPECT_STREQ("id0", map.GetKeyAt(0));
}

}  // namespace
