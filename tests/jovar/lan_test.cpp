// Two and three jovar programs on one machine's loopback play a LAN lobby:
// one opens a session with its attributes, the others find it by its
// announcements, read its attributes, join with their player names, the
// host sees every member's name and starts, and the game's start reaches
// every program. The programs run the shipped examples
// data/scripts/examples/lanhost.tcl and lanjoin.tcl, which drive the
// network objects once a frame.
// The programs run inside a network namespace of their own with only
// loopback up where the machine allows it, else on the machine's loopback;
// either way JOVAR_BROADCAST=127.255.255.255 keeps every packet on loopback.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/testenv.h"

namespace {

std::string Quote(const std::string& s) { return "'" + s + "'"; }

void PlayLobby(const std::vector<std::string>& members) {
  const std::string dir = ztest::MakeTempDir("jovarlan");
  const std::string app = "JovarLan" + std::to_string(getpid()) + "x" + std::to_string(members.size());
  // Each program runs a shipped example the way a player starts it; the
  // settings only keep the test's lobby apart and bound its time.
  auto line = [&](const std::string& name, const std::string& script) {
    const std::string d = dir + "/" + name;
    return "(mkdir -p " + Quote(d) + " && cd " + Quote(d) + " && env XDG_STATE_HOME=" + Quote(d) +
           " JOVAR_BROADCAST=127.255.255.255 JOVAR_LAN_APP=" + app + " JOVAR_LAN_NAME=" + name +
           " JOVAR_LAN_PLAYERS=" + std::to_string(members.size()) + " JOVAR_LAN_NOTES=" + Quote(d + "/notes.txt") +
           " JOVAR_LAN_QUIT=3 JOVAR_LAN_GIVEUP=60 " + Quote(JOVAR_EXE) + " -startup home:data/scripts/examples/" +
           script + " -w 160 -h 120 >" + Quote(d + "/jovar.out") + " 2>&1; echo $? >" + Quote(d + "/status") +
           ") &\n";
  };
  std::string sh = line("Host", "lanhost.tcl");
  for (const std::string& m : members) sh += line(m, "lanjoin.tcl");
  sh += "wait\n";
  ASSERT_TRUE(ztest::WriteFile(dir + "/run.sh", sh));
  const bool ownNamespace = system("unshare -rn sh -c 'ip link set lo up' >/dev/null 2>&1") == 0;
  const std::string cmd =
      ownNamespace ? "unshare -rn sh -c 'ip link set lo up && sh " + dir + "/run.sh'" : "sh " + dir + "/run.sh";
  if (!ownNamespace) std::printf("no network namespace here: running on the machine's loopback\n");
  ASSERT_EQ(0, system(cmd.c_str()));

  std::vector<std::string> sorted = members;
  std::sort(sorted.begin(), sorted.end());
  std::string names;
  for (const std::string& m : sorted) names += (names.empty() ? "" : " ") + m;
  std::vector<std::string> all = {"Host"};
  all.insert(all.end(), members.begin(), members.end());
  for (const std::string& name : all) {
    SCOPED_TRACE(name);
    const std::string d = dir + "/" + name;
    const std::string out = ztest::ReadFile(d + "/jovar.out");
    const std::string notes = ztest::ReadFile(d + "/notes.txt");
    EXPECT_EQ("0\n", ztest::ReadFile(d + "/status")) << out;
    EXPECT_EQ(std::string::npos, out.find("AddressSanitizer")) << out;
    EXPECT_EQ(std::string::npos, notes.find("timeout")) << notes << ztest::ReadFile(d + "/Quillmark/Zolvan2/jovar.log");
    EXPECT_NE(std::string::npos, notes.find("started\n")) << notes;
    if (name == "Host") {
      EXPECT_NE(std::string::npos, notes.find("clients " + names + "\n")) << notes;
    } else {
      EXPECT_NE(std::string::npos, notes.find("found Host entity_test\n")) << notes;
      EXPECT_NE(std::string::npos, notes.find("joined\n")) << notes;
    }
  }
}

TEST(JovarLanTest, TwoProgramsFindJoinExchangeAttributesAndStart) { PlayLobby({"Ann"}); }

TEST(JovarLanTest, ThreeProgramsFindJoinExchangeAttributesAndStart) { PlayLobby({"Ann", "Ben"}); }

}  // namespace
