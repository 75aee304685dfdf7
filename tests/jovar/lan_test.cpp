// Two and three jovar programs on one machine's loopback play a LAN lobby:
// one opens a session with its attributes, the others find it by its
// announcements, read its attributes, join with their player names, the
// host sees every member's name and starts, and the game's start reaches
// every program. A start-up script of the test plays the role a program
// gets from its environment and drives the network objects once a frame.
// The programs run inside a network namespace of their own with only
// loopback up where the machine allows it, else on the machine's loopback;
// either way JOVAR_BROADCAST=127.255.255.255 keeps every packet on loopback.
// The network objects are made on the tenth world frame, past the slow first ones.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/testenv.h"

namespace {

const char* const kLanScript = R"(
source "home:bin/startup.tcl"
set ::role $::env(NET_ROLE)
set ::frame 0
set ::out [open $::env(NET_OUT) w]
proc note {args} {
    chan puts $::out [join $args " "]
    flush $::out
}
# An attribute not (yet) known reads as empty or as the null text.
proc known {value} { return [expr {$value != "" && $value != ":null:"}] }
proc netTrigger {} {
    set t [/sys/servers/time.gettime]
    foreach o {/net/session /sys/servers/netserver /sys/servers/netclient} {
        if {[exists $o]} {
            $o.settime $t
            $o.trigger
        }
    }
}
# The network objects are made once the world runs (after its first, slow frames).
proc openLan {} {
    if {$::role == "host"} {
        new znetserver /sys/servers/netserver
        new znetclient /sys/servers/netclient
        set s [new zsessionserver /net/session]
        $s.setappname $::env(NET_APP)
        $s.setappversion 1.0
        $s.setmaxnumclients $::env(NET_MEMBERS)
        $s.setserverattr PlayerName Host
        $s.setserverattr World entity_test
        $s.open
    } else {
        new znetclient /sys/servers/netclient
        set c [new zsessionclient /net/session]
        $c.setappname $::env(NET_APP)
        $c.setappversion 1.0
        $c.setclientattr PlayerName $::env(NET_NAME)
        $c.open
    }
}
set ::asked 0
set ::joined 0
set ::hostStarted 0
set ::startedAt -1

proc OnWorldFrame {} {
    incr ::frame
    if {$::frame == 10} {
        openLan
    }
    if {$::frame <= 10} {
        return
    }
    netTrigger
    set t [/sys/servers/time.gettime]
    if {$::role == "host"} {
        set n [/net/session.getnumclients]
        if {!$::hostStarted && $n == $::env(NET_MEMBERS)} {
            set names {}
            for {set i 0} {$i < $n} {incr i} {
                lappend names [/net/session.getserverattr Client${i}_PlayerName]
            }
            if {[known [lindex $names 0]] && [known [lindex $names end]]} {
                note clients [lsort $names]
                /net/session.start
                set ::hostStarted 1
            }
        }
    } else {
        if {!$::asked && [/net/session.getnumservers] > 0} {
            set p [/net/session.getserverat 0]
            if {[known [$p.getserverattr World]] && [known [$p.getserverattr PlayerName]]} {
                note found [$p.getserverattr PlayerName] [$p.getserverattr World]
                /net/session.joinsession [$p.getsessionguid]
                set ::asked 1
            }
        }
        if {!$::joined && [/sys/servers/netclient.getclientstatus] == "joinaccepted"} {
            note joined
            set ::joined 1
        }
    }
    if {$::startedAt < 0 && [exists /sys/servers/netclient] && [/sys/servers/netclient.getnumstartsreceived] > 0} {
        note started
        set ::startedAt $t
    }
    # Stay a while after the start so the others get theirs too.
    if {$::startedAt >= 0 && $t > $::startedAt + 3.0} {
        exit
    }
    if {$t > 60.0} {
        note timeout
        exit
    }
}
)";

std::string Quote(const std::string& s) { return "'" + s + "'"; }

void PlayLobby(const std::vector<std::string>& members) {
  const std::string dir = ztest::MakeTempDir("jovarlan");
  const std::string script = dir + "/lan.tcl";
  ASSERT_TRUE(ztest::WriteFile(script, kLanScript));
  const std::string app = "JovarLan" + std::to_string(getpid()) + "x" + std::to_string(members.size());
  auto line = [&](const std::string& name, const std::string& role) {
    const std::string d = dir + "/" + name;
    return "(mkdir -p " + Quote(d) + " && cd " + Quote(d) + " && env XDG_STATE_HOME=" + Quote(d) +
           " JOVAR_BROADCAST=127.255.255.255 NET_ROLE=" + role + " NET_APP=" + app + " NET_NAME=" + name +
           " NET_MEMBERS=" + std::to_string(members.size()) + " NET_OUT=" + Quote(d + "/notes.txt") + " " +
           Quote(JOVAR_EXE) + " -startup " + Quote(script) + " -w 160 -h 120 >" + Quote(d + "/jovar.out") +
           " 2>&1; echo $? >" + Quote(d + "/status") + ") &\n";
  };
  std::string sh = line("Host", "host");
  for (const std::string& m : members) sh += line(m, "member");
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
