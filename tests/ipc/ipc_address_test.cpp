// Port-name rule, host-name resolution (special names included) and the
// address value semantics of zIpcAddress.
#include "common/assertbanner.h"
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ipc/ipc_util.h"
#include "kernel/zipcaddress.h"

namespace {

// Converts a dotted quad into the network-byte-order value that sockaddr_in holds, so results
// compare directly with sin_addr.s_addr; a string inet_pton rejects fails the calling test.
uint32_t Ip(const char* dotted) {
  in_addr a;
  EXPECT_EQ(1, inet_pton(AF_INET, dotted, &a)) << dotted;
  return a.s_addr;
}

// The reverse of Ip, so chosen addresses can be compared as readable strings; inet_ntoa returns a
// static buffer, which is copied at once into the returned std::string.
std::string Dotted(uint32_t a) {
  in_addr in;
  in.s_addr = a;
  return inet_ntoa(in);
}

// The cases pin the rule down: each byte, read unsigned, is weighted by its 1-based position, the
// sum is taken modulo 999 and added to 12000. For "ab" that is 1 x 97 + 2 x 98 = 293, so port
// 12293; the empty name gets the base port 12000.
TEST(IpcAddress, PortNameRuleTable) {
  struct Case {
    const char* name;
    int port;
  } cases[] = {
      {"", 12000},
      {"a", 12000 + 97},
      {"ab", 12000 + 293},  // 97 + 2 x 98
      // 1x'z' + 2x'z' + 3x'z' = 6 x 122 = 732
      {"zzz", 12000 + 732},
      // 10 x 'z' = 55 x 122 = 6710, 6710 mod 999 = 716
      {"zzzzzzzzzz", 12000 + 716},
      // bytes count unsigned: 0xE9 = 233
      {"\xE9", 12000 + 233},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.port, zIpcAddress::PortNumFromName(c.name)) << "'" << c.name << "'";
    // The same rule must hold when the port comes through a zIpcAddress built from the name, and
    // the port counts as valid straight after construction.
    zIpcAddress addr("127.0.0.1", c.name);
    EXPECT_EQ(c.port, addr.GetPortNum());
    EXPECT_TRUE(addr.IsPortNumValid());
  }
  // Every name stays in 12000 .. 12998, also long ones whose sum is large.
  std::string longName(100000, '\xFF');
  // 100000 bytes of 0xFF weigh 255 x 5000050000, about 1.3 x 10^12, far beyond 32 bits, so this
  // checks that such a sum still lands in range.
  const int p = zIpcAddress::PortNumFromName(longName.c_str());
  EXPECT_GE(p, 12000);
  EXPECT_LE(p, 12998);
}

TEST(IpcAddress, IsInetAddrTable) {
  struct Case {
    const char* addr;
    bool inet;
  } cases[] = {
      {"10.0.0.3", false},       {"10.254.1.1", false},    {"10.255.0.1", true},
      {"172.15.0.1", true},      {"172.16.0.1", false},    {"172.31.255.1", false},
      {"172.32.0.1", true},      {"192.168.0.1", false},   {"192.168.254.9", false},
      {"192.168.255.1", true},   {"192.169.0.1", true},    {"223.1.1.1", true},
      {"224.0.0.1", false},      {"255.255.255.255", false}, {"85.12.1.9", true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.inet, zIpcAddress::IsInetAddr(c.addr)) << c.addr;
}

TEST(IpcAddress, ChooseSelfAndInetSelfTable) {
  struct Case {
    std::vector<const char*> local;
    const char* self;
    const char* inetself;
  } cases[] = {
      {{"192.168.1.5", "85.12.1.9"}, "192.168.1.5", "85.12.1.9"},
      {{"10.0.0.3"}, "10.0.0.3", "10.0.0.3"},
      {{"85.12.1.9", "192.168.1.5"}, "85.12.1.9", "85.12.1.9"},
      {{"10.0.0.3", "172.20.0.1", "93.1.2.3", "94.1.2.3"}, "10.0.0.3", "93.1.2.3"},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> addrs;
    for (const char* a : c.local) addrs.push_back(Ip(a));
    uint32_t out = 0;
    ASSERT_TRUE(zIpcAddress::ChooseLocalAddress(addrs, false, out));
    EXPECT_EQ(c.self, Dotted(out));
    ASSERT_TRUE(zIpcAddress::ChooseLocalAddress(addrs, true, out));
    EXPECT_EQ(c.inetself, Dotted(out));
  }
  uint32_t out = 0;
  // An empty list gives false.
  EXPECT_FALSE(zIpcAddress::ChooseLocalAddress({}, false, out));
}

// The local machine as the tests want it: two addresses, or none at all.
bool TwoLocalAddresses(std::vector<uint32_t>& out) {
  out = {Ip("192.168.1.5"), Ip("85.12.1.9")};
  return true;
}
// Returning false is what leaves "self" unresolved in FailedResolutionLeavesAddressInvalid.
bool NoLocalAddresses(std::vector<uint32_t>& out) {
  out.clear();
  return false;
}

// TearDown clears the installed source so it cannot reach tests that run later.
class IpcAddressLocal : public ::testing::Test {
 protected:
  void TearDown() override { zIpcAddress::SetLocalAddressSource(nullptr); }
};

// "self" and "inetself" resolve through ChooseLocalAddress over the installed source, and
// "broadcast" follows the setting the test environment moved to loopback. Port name "p" gives
// 12000 + 112 = 12112, compared in network byte order.
TEST_F(IpcAddressLocal, SpecialHostNamesResolve) {
  zIpcAddress::SetLocalAddressSource(TwoLocalAddresses);
  struct Case {
    const char* host;
    const char* dotted;
  } cases[] = {
      {"any", "0.0.0.0"},
      {"broadcast", "127.255.255.255"},  // the tests' setting
      {"self", "192.168.1.5"},
      {"inetself", "85.12.1.9"},
      {"127.0.0.7", "127.0.0.7"},
      {"localhost", "127.0.0.1"},
  };
  for (const Case& c : cases) {
    zIpcAddress addr(c.host, "p");
    EXPECT_STREQ(c.dotted, addr.GetIpAddrString()) << c.host;
    const sockaddr_in& sa = addr.GetAddrStruct();
    EXPECT_TRUE(addr.IsAddrStructValid()) << c.host;
    EXPECT_EQ(AF_INET, sa.sin_family);
    EXPECT_EQ(Ip(c.dotted), sa.sin_addr.s_addr) << c.host;
    EXPECT_EQ(htons(12000 + 'p'), sa.sin_port);
  }
}

// When the source fails, "self" leaves the address zeroed with an empty string instead of
// resolving to anything else.
TEST_F(IpcAddressLocal, FailedResolutionLeavesAddressInvalid) {
  zIpcAddress::SetLocalAddressSource(NoLocalAddresses);
  zIpcAddress addr("self", "p");
  const sockaddr_in& sa = addr.GetAddrStruct();
  EXPECT_FALSE(addr.IsAddrStructValid());
  EXPECT_FALSE(addr.IsIpAddrValid());
  EXPECT_EQ(0u, sa.sin_addr.s_addr);
  EXPECT_STREQ("", addr.GetIpAddrString());
  // A later host name that resolves makes it valid.
  addr.SetHostName("127.0.0.1");
  // SetHostName only clears the flags; the GetAddrStruct call is what resolves again, so it must
  // come before the check.
  addr.GetAddrStruct();
  EXPECT_TRUE(addr.IsAddrStructValid());
}

// A default address names localhost with an empty port name, so its port is the base 12000, and
// its address struct is not built yet.
TEST(IpcAddress, DefaultsAndBroadcastSetting) {
  zIpcAddress addr;
  EXPECT_STREQ("localhost", addr.GetHostName());
  EXPECT_STREQ("", addr.GetPortName());
  EXPECT_FALSE(addr.IsAddrStructValid());
  EXPECT_EQ(12000, addr.GetPortNum());
  // The setting's default is the LAN broadcast address; the tests moved it.
  EXPECT_EQ("255.255.255.255", ipctest::defaultBroadcastAddress);
  EXPECT_STREQ("127.255.255.255", zIpcAddress::GetBroadcastAddress().Get());
  // An address that does not parse is ignored: the previous setting stays.
  zIpcAddress::SetBroadcastAddress("not an address");
  EXPECT_STREQ("127.255.255.255", zIpcAddress::GetBroadcastAddress().Get());
}

// A copy keeps the validity flags along with the values. SetPortName clears the struct and port
// flags but keeps the IP; SetHostName clears the IP flag but keeps the port. 12097 is 12000 + 'a',
// 12293 is the "ab" case.
TEST(IpcAddress, SettersInvalidateAndCopiesKeepEverything) {
  zIpcAddress addr("127.0.0.1", "a");
  addr.GetAddrStruct();
  ASSERT_TRUE(addr.IsAddrStructValid());

  zIpcAddress copy = addr;
  EXPECT_TRUE(copy.IsAddrStructValid());
  EXPECT_TRUE(copy.IsIpAddrValid());
  EXPECT_TRUE(copy.IsPortNumValid());
  EXPECT_EQ(12097, ntohs(copy.GetAddrStruct().sin_port));

  addr.SetPortName("ab");
  EXPECT_FALSE(addr.IsAddrStructValid());
  EXPECT_FALSE(addr.IsPortNumValid());
  EXPECT_TRUE(addr.IsIpAddrValid());
  EXPECT_EQ(12293, ntohs(addr.GetAddrStruct().sin_port));

  addr.SetHostName("127.0.0.2");
  EXPECT_FALSE(addr.IsAddrStructValid());
  EXPECT_FALSE(addr.IsIpAddrValid());
  EXPECT_TRUE(addr.IsPortNumValid());
  EXPECT_EQ(Ip("127.0.0.2"), addr.GetAddrStruct().sin_addr.s_addr);
}

// The port number is taken from the struct as is (40001, outside the name rule's 12000 to 12998),
// and its decimal text becomes the port name.
TEST(IpcAddress, InitFromSockAddr) {
  sockaddr_in sa;
  memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  sa.sin_port = htons(40001);
  sa.sin_addr.s_addr = Ip("127.0.0.9");
  zIpcAddress addr;
  addr.InitFromSockAddr(sa);
  EXPECT_STREQ("127.0.0.9", addr.GetHostName());
  EXPECT_STREQ("127.0.0.9", addr.GetIpAddrString());
  EXPECT_STREQ("40001", addr.GetPortName());
  EXPECT_TRUE(addr.IsAddrStructValid());
  EXPECT_TRUE(addr.IsIpAddrValid());
  EXPECT_TRUE(addr.IsPortNumValid());
  EXPECT_EQ(40001, addr.GetPortNum());
}

// The real local address list: only where the machine's name is in
// /etc/hosts, so that asking for it sends nothing to a name server.
TEST(IpcAddress, RealLocalAddresses) {
  char host[512] = {0};
  // One byte is held back so the name stays NUL-terminated even if gethostname truncates it.
  ASSERT_EQ(0, gethostname(host, sizeof(host) - 1));
  std::ifstream hosts("/etc/hosts");
  std::stringstream content;
  content << hosts.rdbuf();
  std::istringstream lines(content.str());
  bool listed = false;
  for (std::string line; std::getline(lines, line);) {
    // Text after '#' is dropped; the first word is the address, the rest are names compared with
    // the machine's.
    std::istringstream words(line.substr(0, line.find('#')));
    std::string word;
    words >> word;  // the address
    while (words >> word) listed = listed || word == host;
  }
  if (!listed) GTEST_SKIP() << "machine name not in /etc/hosts";
  std::vector<uint32_t> local;
  ASSERT_TRUE(zIpcAddress::GetLocalAddresses(local));
  ASSERT_FALSE(local.empty());
  // Loopback comes only when nothing else is there.
  for (size_t i = 1; i < local.size(); i++) EXPECT_NE(127u, ntohl(local[i]) >> 24);
  zIpcAddress self("self", "x");
  EXPECT_EQ(local[0], self.GetAddrStruct().sin_addr.s_addr);
  zIpcAddress inetself("inetself", "x");
  uint32_t expected = 0;
  // The machine's addresses are unknown beforehand, so the expected "inetself" comes from the same
  // chooser over the real list.
  zIpcAddress::ChooseLocalAddress(local, true, expected);
  EXPECT_EQ(expected, inetself.GetAddrStruct().sin_addr.s_addr);
}

TEST(IpcAddressDeathTest, NullNamesAreProgrammerErrors) {
  zIpcAddress addr;
  EXPECT_DEATH(addr.SetHostName(nullptr), ZTEST_ASSERT_BANNER);
  EXPECT_DEATH(addr.SetPortName(nullptr), ZTEST_ASSERT_BANNER);
  // Only dotted quads of four parts are accepted; three parts trip the token count assertion.
  EXPECT_DEATH(zIpcAddress::IsInetAddr("1.2.3"), "tokens.Size\\(\\) == 4");
}

}  // namespace
