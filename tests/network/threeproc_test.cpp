// Three processes play a lobby on loopback: a host and two members, each a
// netrole program running its role's Tcl script (roles/). The members find
// the session, join with their names, the host starts, all three net
// clients are admitted, each gets "~start" once and the host's start hook
// runs once; then one member closes and everyone's game closes. Inside a
// network namespace of its own with only loopback up where the machine
// allows it; otherwise on the machine's loopback. Broadcasts go to
// 127.255.255.255 and "self" is 127.0.0.1 in every role.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "common/testenv.h"
#include "network/netenv.h"

namespace {

// The RESULT lines of a role's output.
std::map<std::string, int> Results(const std::string& text) {
  std::map<std::string, int> out;
  std::istringstream in(text);
  std::string word, key;
  int value = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    if (l >> word >> key >> value && word == "RESULT") out[key] = value;
  }
  return out;
}

TEST(ThreeProcesses, DiscoverJoinStartAndCloseForAll) {
  const std::string app = nettest::FreeAppName("Trio");
  const std::string dir = ztest::MakeTempDir("trio");
  const std::string role = std::string(NETROLE_PATH) + " " + ztest::SourceDir() + " ";
  const std::string scripts = std::string(NETROLE_SCRIPTS) + "/";
  std::string sh;
  sh += role + scripts + "host.tcl 60 app=" + app + " >" + dir + "/host.out 2>&1 &\n";
  sh += role + scripts + "member.tcl 60 app=" + app + " player=Ann closer=1 >" + dir + "/ann.out 2>&1 &\n";
  sh += role + scripts + "member.tcl 60 app=" + app + " player=Ben closer=0 >" + dir + "/ben.out 2>&1 &\n";
  sh += "wait\n";
  ASSERT_TRUE(ztest::WriteFile(dir + "/run.sh", sh));
  const bool ownNamespace = system("unshare -rn sh -c 'ip link set lo up' >/dev/null 2>&1") == 0;
  const std::string cmd = ownNamespace ? "unshare -rn sh -c 'ip link set lo up && sh " + dir + "/run.sh'"
                                       : "sh " + dir + "/run.sh";
  if (!ownNamespace) printf("no network namespace here: running on the machine's loopback\n");
  ASSERT_EQ(0, system(cmd.c_str()));
  for (const char* name : {"host", "ann", "ben"}) {
    SCOPED_TRACE(name);
    const std::string text = ztest::ReadFile(dir + "/" + name + ".out");
    std::map<std::string, int> r = Results(text);
    EXPECT_EQ(1, r["finished"]) << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
    EXPECT_EQ(1, r["joinaccepted"]);
    EXPECT_EQ(1, r["starts"]);
    EXPECT_EQ(0, r["netclientopen"]);
    if (std::string(name) == "host") {
      EXPECT_EQ(1, r["onstart"]);
    }
  }
}

}  // namespace
