// The session server and session client on a driven clock, without sockets
// (the objects' message seam), and the admission checks of announcements.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "common/scriptcmd.h"
#include "kernel/zfdlimit.h"
#include "kernel/zipcaddress.h"
#include "network/netenv.h"
#include "network/netfixture.h"
#include "network/znetclient.h"
#include "network/znetserver.h"
#include "network/zsessionclient.h"
#include "network/zsessionclientcontext.h"
#include "network/zsessionserver.h"
#include "kernel/zpeerlogs.h"
#include "network/zsessionservercontext.h"

using nettest::Guid;
using nettest::NetTest;
using nettest::Outbox;

namespace {

class SessionServerTest : public NetTest {
 protected:
  zSessionServer* Server(int maxClients) {
    zSessionServer* s = New<zSessionServer>("zsessionserver", "/test/server");
    s->SetAppName("Lobby");
    s->SetAppVersion("1.0");
    s->SetMaxNumClients(maxClients);
    s->SetSendHook([this](int id, const char* m) { out.sent.emplace_back(id, m); });
    s->OpenDetached();
    return s;
  }
  void Join(zSessionServer* s, int conn, int n) { s->HandleString(conn, ("~joinsession " + Guid(n)).c_str()); }
  // A member's copy of the server attributes: a proxy without a socket that
  // asks on connection `conn` and hears what goes to all.
  zSessionServerContext* Watch(zSessionServer* s, int conn) {
    zSessionServerContext* copy = New<zSessionServerContext>("zsessionservercontext", "/test/copy");
    copy->OpenDetached();
    s->HandleString(conn, "~queryserverattrs");
    return copy;
  }
  // Triggers the server and hands the proxy what went to it and to all since the last call.
  void Deliver(zSessionServer* s, zSessionServerContext* copy, int conn) {
    s->Trigger();
    for (; delivered < out.sent.size(); delivered++) {
      const auto& m = out.sent[delivered];
      if (m.first == -1 || m.first == conn) copy->Deliver(m.second.c_str());
    }
    copy->Trigger();
  }
  Outbox out;
  size_t delivered = 0;
};

TEST_F(SessionServerTest, PlayerAttributesOfAnEmptySession) {
  zSessionServer* s = Server(2);
  EXPECT_STREQ("3", s->GetServerAttr("MaxNumPlayers"));
  EXPECT_STREQ("1", s->GetServerAttr("NumPlayers"));
  EXPECT_STREQ("open", s->GetServerAttr("Client0_Status"));
  EXPECT_STREQ("open", s->GetServerAttr("Client1_Status"));
  EXPECT_EQ(nullptr, s->GetServerAttr("Client2_Status"));
}

TEST_F(SessionServerTest, AThirdJoinIsDeniedWithoutARecord) {
  zSessionServer* s = Server(2);
  Join(s, 1, 1);
  Join(s, 2, 2);
  Join(s, 3, 3);
  EXPECT_EQ(1, out.Count(1, "~joinaccepted"));
  EXPECT_EQ(1, out.Count(2, "~joinaccepted"));
  EXPECT_EQ(1, out.Count(3, "~joindenied"));
  EXPECT_EQ(2, s->GetNumClients());
  EXPECT_STREQ("3", s->GetServerAttr("NumPlayers"));
  EXPECT_STREQ("joined", s->GetServerAttr("Client1_Status"));
}

TEST_F(SessionServerTest, OneRecordPerConnection) {
  zSessionServer* s = Server(4);
  Join(s, 1, 1);
  Join(s, 1, 2);
  EXPECT_EQ(1, s->GetNumClients());
  EXPECT_EQ(1, out.Count(1, "~joindenied"));
}

// A connection that closes without a leave takes its record with it: the
// positions close up and a full lobby has room again.
TEST_F(SessionServerTest, AClosedConnectionTakesItsRecord) {
  zSessionServer* s = Server(2);
  Join(s, 1, 1);
  Join(s, 2, 2);
  s->HandleString(2, ("~clientattr " + Guid(2) + " PlayerName [Ben]").c_str());
  Join(s, 3, 3);
  EXPECT_EQ(1, out.Count(3, "~joindenied"));
  s->HandleConnectionClosed(1);
  ASSERT_EQ(1, s->GetNumClients());
  EXPECT_STREQ(Guid(2).c_str(), s->GetClientAt(0)->GetGuid().Get());
  EXPECT_STREQ("2", s->GetServerAttr("NumPlayers"));
  EXPECT_STREQ("Ben", s->GetServerAttr("Client0_PlayerName"));
  EXPECT_STREQ("open", s->GetServerAttr("Client1_Status"));
  EXPECT_TRUE(log.Has("connection 1 closed, client " + Guid(1) + " dropped"));
  Join(s, 3, 3);
  EXPECT_EQ(1, out.Count(3, "~joinaccepted"));
  EXPECT_EQ(2, s->GetNumClients());
  // A connection without a record closing changes nothing.
  s->HandleConnectionClosed(7);
  EXPECT_EQ(2, s->GetNumClients());
}

// An identifier that a live connection holds cannot join from another
// connection; once that connection closed, the client may join again.
TEST_F(SessionServerTest, AnIdentifierJoinsOnOneLiveConnectionOnly) {
  zSessionServer* s = Server(4);
  Join(s, 1, 5);
  Join(s, 2, 5);
  EXPECT_EQ(1, out.Count(1, "~joinaccepted"));
  EXPECT_EQ(1, out.Count(2, "~joindenied"));
  EXPECT_EQ(1, s->GetNumClients());
  s->HandleConnectionClosed(1);
  EXPECT_EQ(0, s->GetNumClients());
  Join(s, 2, 5);
  EXPECT_EQ(1, out.Count(2, "~joinaccepted"));
  ASSERT_EQ(1, s->GetNumClients());
  EXPECT_EQ(2, s->GetClientAt(0)->GetIpcClientId());
}

// The attributes hold every position of a lobby of 300, each client with
// all its attributes; a maximum beyond what the descriptor limit holds
// connections for is refused and leaves the maximum as it was.
TEST_F(SessionServerTest, TheAttributesHoldALobbyOf300) {
  const int most = 300;
  zSessionServer* s = Server(most);
  s->SetServerAttr("PlayerName", "Host");
  for (int c = 0; c < most; c++) {
    Join(s, c, c);
    for (int a = 0; a < zSessionClientContext::MaxClientAttrs; a++) {
      s->HandleString(c, ("~clientattr " + Guid(c) + " A" + std::to_string(a) + " [v" + std::to_string(c) + "]").c_str());
    }
  }
  EXPECT_EQ(most, s->GetNumClients());
  const std::string last = "Client" + std::to_string(most - 1) + "_";
  EXPECT_STREQ("joined", s->GetServerAttr((last + "Status").c_str()));
  EXPECT_STREQ(("v" + std::to_string(most - 1)).c_str(),
               s->GetServerAttr((last + "A" + std::to_string(zSessionClientContext::MaxClientAttrs - 1)).c_str()));
  EXPECT_FALSE(log.Has("refused"));
  EXPECT_EQ(zSessionServer::MaxServerAttrsFor(most), s->GetServerAttrs().GetMaxAttrs());
  EXPECT_LE(s->GetServerAttrs().GetNumAttrs(), zSessionServer::MaxServerAttrsFor(most));
  const int largest = zSessionServer::GetLargestMaxNumClients();
  ASSERT_GT(largest, most);
  EXPECT_FALSE(s->SetMaxNumClients(largest + 1));
  EXPECT_EQ(most, s->GetMaxNumClients());
  // A script's maximum beyond the largest is refused.
  ztest::ScriptCmd set(s, "setmaxnumclients");
  set.I(largest + 1).Run();
  EXPECT_TRUE(log.Has("out of range (1 to " + std::to_string(largest) + ")"));
  EXPECT_EQ(most, s->GetMaxNumClients());
}

// Rewriting a position's attributes with the values they hold is no change:
// nothing goes out again.
TEST_F(SessionServerTest, UnchangedAttributesAreNotResent) {
  zSessionServer* s = Server(2);
  Join(s, 1, 1);
  s->HandleString(1, ("~clientattr " + Guid(1) + " PlayerName [Ann]").c_str());
  s->Trigger();
  const int sent = out.CountPrefix(-1, "~serverattr");
  EXPECT_GT(sent, 0);
  s->HandleString(1, ("~clientattr " + Guid(1) + " PlayerName [Ann]").c_str());
  s->HandleString(1, ("~leavesession " + Guid(9)).c_str());
  s->Trigger();
  EXPECT_EQ(sent, out.CountPrefix(-1, "~serverattr"));
  s->HandleString(1, ("~clientattr " + Guid(1) + " PlayerName [Anna]").c_str());
  s->Trigger();
  EXPECT_GT(out.CountPrefix(-1, "~serverattr"), sent);
}

// Lowering the maximum kicks the newest clients, and the positions beyond
// the new maximum are announced open: a member's copy shows none of the
// kicked clients there.
TEST_F(SessionServerTest, LoweringTheMaximumKicksTheNewestAndOpensTheirPositions) {
  zSessionServer* s = Server(4);
  zSessionServerContext* copy = Watch(s, 9);
  for (int i = 1; i <= 4; i++) {
    Join(s, i, i);
    s->HandleString(i, ("~clientattr " + Guid(i) + " PlayerName [P" + std::to_string(i) + "]").c_str());
  }
  Deliver(s, copy, 9);
  ASSERT_STREQ("P4", copy->GetServerAttrs().Get("Client3_PlayerName"));
  s->SetMaxNumClients(2);
  Deliver(s, copy, 9);
  EXPECT_EQ(2, s->GetNumClients());
  EXPECT_STREQ(Guid(1).c_str(), s->GetClientAt(0)->GetGuid().Get());
  EXPECT_EQ(0, out.Count(1, "~kick"));
  EXPECT_EQ(0, out.Count(2, "~kick"));
  EXPECT_EQ(1, out.Count(3, "~kick"));
  EXPECT_EQ(1, out.Count(4, "~kick"));
  EXPECT_STREQ("3", s->GetServerAttr("NumPlayers"));
  for (const zSessionAttrPool* attrs : {&s->GetServerAttrs(), &copy->GetServerAttrs()}) {
    EXPECT_STREQ("joined", attrs->Get("Client1_Status"));
    EXPECT_STREQ("P2", attrs->Get("Client1_PlayerName"));
    for (const char* pos : {"Client2_", "Client3_"}) {
      SCOPED_TRACE(pos);
      EXPECT_STREQ("open", attrs->Get((std::string(pos) + "Status").c_str()));
      EXPECT_EQ(nullptr, attrs->Get((std::string(pos) + "PlayerName").c_str()));
    }
  }
}

TEST_F(SessionServerTest, ALeaveMovesTheNextClientToPositionZero) {
  zSessionServer* s = Server(2);
  Join(s, 1, 1);
  Join(s, 2, 2);
  s->HandleString(2, ("~clientattr " + Guid(2) + " PlayerName [Ben]").c_str());
  EXPECT_STREQ("Ben", s->GetServerAttr("Client1_PlayerName"));
  // A leave for another identifier, or from another connection, changes nothing.
  s->HandleString(2, ("~leavesession " + Guid(1)).c_str());
  EXPECT_EQ(2, s->GetNumClients());
  s->HandleString(1, ("~leavesession " + Guid(1)).c_str());
  ASSERT_EQ(1, s->GetNumClients());
  EXPECT_STREQ(Guid(2).c_str(), s->GetClientAt(0)->GetGuid().Get());
  EXPECT_STREQ("Ben", s->GetServerAttr("Client0_PlayerName"));
  EXPECT_STREQ("open", s->GetServerAttr("Client1_Status"));
  // The position that closed keeps nothing of the client that moved away.
  EXPECT_EQ(nullptr, s->GetServerAttr("Client1_PlayerName"));
}

// A client's attribute "Status" stays with its record: the position's status
// is the server's. A member that sets it to "open" and leaves does not leave
// its name behind for the next member at its position in a member's copy.
TEST_F(SessionServerTest, AStatusAttributeDoesNotReplaceThePositionsStatus) {
  zSessionServer* s = Server(2);
  zSessionServerContext* copy = Watch(s, 9);
  Join(s, 1, 1);
  s->HandleString(1, ("~clientattr " + Guid(1) + " Status [open]").c_str());
  s->HandleString(1, ("~clientattr " + Guid(1) + " PlayerName [Alice]").c_str());
  Deliver(s, copy, 9);
  EXPECT_STREQ("joined", s->GetServerAttr("Client0_Status"));
  EXPECT_STREQ("open", s->GetClientAt(0)->GetClientAttrs().Get("Status"));
  EXPECT_STREQ("Alice", copy->GetServerAttrs().Get("Client0_PlayerName"));
  s->HandleString(1, ("~leavesession " + Guid(1)).c_str());
  Deliver(s, copy, 9);
  Join(s, 2, 2);
  Deliver(s, copy, 9);
  EXPECT_STREQ("joined", copy->GetServerAttrs().Get("Client0_Status"));
  EXPECT_EQ(nullptr, copy->GetServerAttrs().Get("Client0_PlayerName"));
  EXPECT_EQ(nullptr, s->GetServerAttr("Client0_PlayerName"));
}

// With the host's 256 attributes in use the store is full to its cap: a
// member moving up takes its position's values all the same (what the
// position held before goes first).
TEST_F(SessionServerTest, AMemberMovingUpKeepsItsAttributesWhenTheStoreIsFull) {
  zSessionServer* s = Server(2);
  zSessionServerContext* copy = Watch(s, 9);
  s->SetServerAttr("PlayerName", "Host");
  for (int i = 1; i < zSessionServer::MaxHostAttrs; i++) s->SetServerAttr(("H" + std::to_string(i)).c_str(), "h");
  const int most = zSessionClientContext::MaxClientAttrs;
  for (int c = 1; c <= 2; c++) {
    Join(s, c, c);
    for (int a = 0; a < most; a++) {
      s->HandleString(c, ("~clientattr " + Guid(c) + " m" + std::to_string(c) + "_" + std::to_string(a) + " [v]").c_str());
    }
  }
  Deliver(s, copy, 9);
  ASSERT_STREQ("v", s->GetServerAttr(("Client1_m2_" + std::to_string(most - 1)).c_str()));
  s->HandleString(1, ("~leavesession " + Guid(1)).c_str());
  Deliver(s, copy, 9);
  for (const zSessionAttrPool* attrs : {&s->GetServerAttrs(), &copy->GetServerAttrs()}) {
    for (int a = 0; a < most; a++) {
      const std::string name = "Client0_m2_" + std::to_string(a);
      EXPECT_STREQ("v", attrs->Get(name.c_str())) << name;
      EXPECT_EQ(nullptr, attrs->Get(("Client0_m1_" + std::to_string(a)).c_str()));
      EXPECT_EQ(nullptr, attrs->Get(("Client1_m2_" + std::to_string(a)).c_str()));
    }
    EXPECT_STREQ("open", attrs->Get("Client1_Status"));
  }
  EXPECT_FALSE(log.Has("refused"));
}

TEST_F(SessionServerTest, RecordNamesKeepCountingAcrossAReopen) {
  zSessionServer* s = Server(8);
  for (int i = 0; i < 7; i++) Join(s, i, i);
  EXPECT_STREQ("client6", s->GetClientAt(6)->GetName());
  s->Close();
  EXPECT_EQ(0, s->GetNumClients());
  s->OpenDetached();
  Join(s, 20, 20);
  EXPECT_STREQ("client7", s->GetClientAt(0)->GetName());
  EXPECT_EQ(ks->Lookup("/sys/share/session/clients/client7"), s->GetClientAt(0));
}

TEST_F(SessionServerTest, QueryAnswersTheAskerAndChangesReachAll) {
  zSessionServer* s = Server(1);
  s->Trigger();
  out.sent.clear();
  s->HandleString(4, "~queryserverattrs");
  EXPECT_EQ(1, out.Count(4, "~serverattr MaxNumPlayers [2]"));
  EXPECT_EQ(0, out.CountPrefix(-1, "~serverattr"));
  s->SetServerAttr("Map", "Harbour");
  EXPECT_EQ(0, out.Count(-1, "~serverattr Map [Harbour]"));
  s->Trigger();
  EXPECT_EQ(1, out.Count(-1, "~serverattr Map [Harbour]"));
  s->Trigger();
  EXPECT_EQ(1, out.Count(-1, "~serverattr Map [Harbour]"));
}

TEST_F(SessionServerTest, AnnouncesOnceASecondOfItsClock) {
  zSessionServer* s = Server(1);
  auto announcements = [&] { return out.CountPrefix(zSessionServer::BroadcastId, "~session "); };
  s->SetTime(1.0);
  s->Trigger();
  EXPECT_EQ(0, announcements());
  s->SetTime(1.01);
  s->Trigger();
  EXPECT_EQ(1, announcements());
  s->SetTime(2.0);
  s->Trigger();
  EXPECT_EQ(1, announcements());
  s->SetTime(2.02);
  s->Trigger();
  ASSERT_EQ(2, announcements());
  const std::string expect =
      std::string("~session ") + s->GetSessionGuid().Get() + " Lobby 1.0 127.0.0.1 LobbySession";
  EXPECT_EQ(2, out.Count(zSessionServer::BroadcastId, expect));
}

TEST_F(SessionServerTest, PeerInputOutsideTheLimitsIsIgnored) {
  zSessionServer* s = Server(2);
  Join(s, 1, 1);
  const std::string g = Guid(1);
  s->HandleString(1, ("~clientattr " + g + " " + std::string(64, 'n') + " [v]").c_str());
  s->HandleString(1, ("~clientattr " + g + " N [" + std::string(256, 'v') + "]").c_str());
  s->HandleString(1, ("~clientattr " + g + " N []").c_str());
  s->HandleString(1, ("~clientattr " + g + " N").c_str());
  s->HandleString(1, "~clientattr ZZZ N [v]");
  s->HandleString(1, "~joinsession 00000000-0000-0000-0000-00000000000G");
  EXPECT_EQ(0, s->GetClientAt(0)->GetClientAttrs().GetNumAttrs());
  EXPECT_EQ(1, s->GetNumClients());
  for (int i = 0; i < 40; i++) {
    s->HandleString(1, ("~clientattr " + g + " A" + std::to_string(i) + " [x]").c_str());
  }
  EXPECT_EQ(zSessionClientContext::MaxClientAttrs, s->GetClientAt(0)->GetClientAttrs().GetNumAttrs());
}

// A maximum whose connections (the lobby's, the game's and a reserve for
// the rest of the program) do not fit the process's descriptor limit is
// refused aloud, by the script command too; raising the limit to the hard
// one, as the program does at its start, lets the lobby take 300.
TEST_F(SessionServerTest, AMaximumBeyondTheDescriptorLimitIsRefused) {
  rlimit saved;
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
  const int fits = 40;
  if (saved.rlim_max != RLIM_INFINITY &&
      saved.rlim_max < (rlim_t)zSessionServer::DescriptorsFor(300)) {
    GTEST_SKIP() << "hard descriptor limit " << saved.rlim_max;
  }
  rlimit low = saved;
  low.rlim_cur = (rlim_t)zSessionServer::DescriptorsFor(fits);
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &low));
  zSessionServer* s = Server(2);
  EXPECT_EQ(fits, zSessionServer::GetLargestMaxNumClients());
  EXPECT_TRUE(s->SetMaxNumClients(fits));
  EXPECT_FALSE(s->SetMaxNumClients(fits + 1));
  EXPECT_TRUE(s->IsMaxNumClientsRefused());
  EXPECT_EQ(fits, s->GetMaxNumClients());
  EXPECT_TRUE(log.Has("a maximum of " + std::to_string(fits + 1) + " clients refused, its connections need " +
                      std::to_string(zSessionServer::DescriptorsFor(fits + 1)) + " descriptors"));
  ztest::ScriptCmd set(s, "setmaxnumclients");
  set.I(fits + 1).Run();
  EXPECT_TRUE(log.Has("out of range (1 to " + std::to_string(fits) + ")"));
  const int raised = z_raise_descriptor_limit();
  rlimit now;
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &now));
  EXPECT_EQ(saved.rlim_max, now.rlim_cur);
  EXPECT_EQ(raised, z_descriptor_limit());
  EXPECT_TRUE(s->SetMaxNumClients(300));
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &saved));
}

TEST_F(SessionServerTest, StartWithoutClientsOpensAOneSlotGame) {
  const std::string app = nettest::FreeAppName("Start");
  zSessionServer* s = New<zSessionServer>("zsessionserver", "/test/server");
  s->SetAppName(app.c_str());
  s->SetAppVersion("1.0");
  s->SetMaxNumClients(2);
  s->SetSendHook([this](int id, const char* m) { out.sent.emplace_back(id, m); });
  s->OpenDetached();
  EXPECT_FALSE(s->Start());
  EXPECT_TRUE(log.Has("needs a znetserver"));
  zNetServer* ns = New<zNetServer>("znetserver", "/sys/servers/netserver");
  zNetClient* nc = New<zNetClient>("znetclient", "/sys/servers/netclient");
  EXPECT_TRUE(s->Start());
  EXPECT_TRUE(log.Has("no server attribute 'PlayerName'"));
  EXPECT_TRUE(ns->IsOpen());
  EXPECT_TRUE(nc->IsOpen());
  EXPECT_EQ(1, ns->GetNumClients());
  EXPECT_STREQ("", ns->GetClientNameAt(0));
  EXPECT_STREQ(nc->GetClientGuid(), ns->GetClientGuidAt(0));
  EXPECT_STREQ((app + "Game").c_str(), ns->GetPortName());
  EXPECT_STREQ("127.0.0.1", nc->GetServerHostName());
  EXPECT_FALSE(s->Start());
  EXPECT_TRUE(log.Has("already started"));
  nc->Close();
  ns->Close();
}

TEST_F(SessionServerTest, StartSendsTheGameAddressToJoinedClients) {
  zSessionServer* s = Server(2);
  s->SetServerAttr("PlayerName", "Host");
  Join(s, 5, 1);
  s->HandleString(5, ("~clientattr " + Guid(1) + " PlayerName [Ben]").c_str());
  zNetServer* ns = New<zNetServer>("znetserver", "/sys/servers/netserver");
  New<zNetClient>("znetclient", "/sys/servers/netclient");
  // Detached start: the net server and client only need to open.
  ASSERT_TRUE(s->Start());
  EXPECT_EQ(1, out.Count(5, "~start 127.0.0.1 LobbyGame"));
  ASSERT_EQ(2, ns->GetNumClients());
  EXPECT_STREQ("Host", ns->GetClientNameAt(0));
  EXPECT_STREQ("Ben", ns->GetClientNameAt(1));
  EXPECT_STREQ(Guid(1).c_str(), ns->GetClientGuidAt(1));
}

// On a game port another program holds, Start answers false and tells no
// member to start: they would have joined whatever listens there.
TEST_F(SessionServerTest, StartOnATakenGamePortTellsNoOneToStart) {
  const std::string app = nettest::FreeAppName("Taken");
  zNetServer* squatter = New<zNetServer>("znetserver", "/test/squatter");
  squatter->SetPortName((app + "Game").c_str());
  squatter->BeginClients(1);
  squatter->EndClients();
  ASSERT_TRUE(squatter->Open());
  zSessionServer* s = New<zSessionServer>("zsessionserver", "/test/server");
  s->SetAppName(app.c_str());
  s->SetAppVersion("1.0");
  s->SetMaxNumClients(2);
  s->SetSendHook([this](int id, const char* m) { out.sent.emplace_back(id, m); });
  s->OpenDetached();
  Join(s, 5, 1);
  zNetServer* ns = New<zNetServer>("znetserver", "/sys/servers/netserver");
  zNetClient* nc = New<zNetClient>("znetclient", "/sys/servers/netclient");
  EXPECT_FALSE(s->Start());
  EXPECT_TRUE(log.Has("the game port '" + app + "Game' did not open, the game is not started")) << log.text;
  EXPECT_EQ(0, out.CountPrefix(5, "~start"));
  EXPECT_FALSE(ns->IsOpen());
  EXPECT_FALSE(nc->IsOpen());
  // Once the port is free, the game starts.
  squatter->Close();
  EXPECT_TRUE(s->Start());
  EXPECT_EQ(1, out.Count(5, "~start 127.0.0.1 " + app + "Game"));
  nc->Close();
  ns->Close();
}

// The session client side.
class SessionClientTest : public NetTest {
 protected:
  zSessionClient* Client() {
    zSessionClient* c = New<zSessionClient>("zsessionclient", "/test/client");
    c->SetAppName("Lobby");
    c->SetAppVersion("1.0");
    c->OpenDetached();
    return c;
  }
  static std::string Announce(int n, const char* host = "127.0.0.1") {
    return "~session " + Guid(n) + " Lobby 1.0 " + host + " LobbySession";
  }
  // The proxy of session `n`, with its sends recorded into `out`.
  zSessionServerContext* Proxy(zSessionClient* c, int n) {
    zSessionServerContext* p = c->FindServer(Guid(n).c_str());
    if (p) p->SetSendHook([this, n](const char* m) { out.sent.emplace_back(n, m); });
    return p;
  }
  Outbox out;
};

TEST_F(SessionClientTest, AnnouncementAdmissionTable) {
  zSessionClient* c = Client();
  const std::string g = Guid(1);
  const char* refused[] = {
      "~session 1 2 3 4",
      "~session 00000000-0000-4000-8000-000000000001 Lobby 1.0 127.0.0.1",
      "~session 00000000-0000-4000-8000-000000000001 Lobby 1.0 127.0.0.1 LobbySession extra",
      "~session not-a-guid Lobby 1.0 127.0.0.1 LobbySession",
      "~session 00000000-0000-4000-8000-000000000001 Other 1.0 127.0.0.1 LobbySession",
      "~session 00000000-0000-4000-8000-000000000001 Lobby 2.0 127.0.0.1 LobbySession",
      "~session 00000000-0000-4000-8000-000000000001 Lobby 1.0 localhost LobbySession",
      "~session 00000000-0000-4000-8000-000000000001 Lobby 1.0 0.0.0.0 LobbySession",
      "~session 00000000-0000-4000-8000-000000000001 Lobby 1.0 127.255.255.255 LobbySession",
      "~session 00000000-0000-4000-8000-000000000001 Lobby 1.0 255.255.255.255 LobbySession",
      "~session 00000000-0000-4000-8000-000000000001 Lobby 1.0 239.1.2.3 LobbySession",
      "~session 00000000-0000-4000-8000-000000000001 Lobby 1.0 127.0.0.1 LobbyGame",
  };
  for (const char* a : refused) {
    SCOPED_TRACE(a);
    c->HandleAnnouncement(a);
    EXPECT_EQ(0, c->GetNumServers());
  }
  EXPECT_EQ(3, log.Count("zSessionClient Warning: broken message"));
  c->HandleAnnouncement(Announce(1).c_str());
  EXPECT_EQ(1, c->GetNumServers());
  for (int i = 2; i < 100; i++) c->HandleAnnouncement(Announce(i).c_str());
  EXPECT_EQ(zSessionClient::MaxServers, c->GetNumServers());
}

TEST_F(SessionClientTest, SessionsExpireAfterMoreThanFiveSeconds) {
  zSessionClient* c = Client();
  c->SetTime(1.0);
  c->HandleAnnouncement(Announce(1).c_str());
  c->SetTime(6.0);
  c->Trigger();
  ASSERT_EQ(1, c->GetNumServers());
  c->HandleAnnouncement(Announce(1).c_str());
  ASSERT_TRUE(c->JoinSession(Guid(1).c_str()));
  Proxy(c, 1)->Deliver("~joinaccepted");
  c->SetTime(11.0);
  c->Trigger();
  EXPECT_TRUE(c->IsJoined());
  Proxy(c, 1);
  c->SetTime(11.01);
  c->Trigger();
  EXPECT_EQ(0, c->GetNumServers());
  EXPECT_FALSE(c->IsJoined());
  EXPECT_EQ(1, out.Count(1, "~leavesession " + std::string(c->GetClientGuid().Get())));
  EXPECT_TRUE(log.Has("zSessionClient: session timeout from '127.0.0.1' on port 'LobbySession'"));
}

TEST_F(SessionClientTest, ProxyNamesRestartAtServer0AfterEveryOpen) {
  zSessionClient* c = Client();
  c->HandleAnnouncement(Announce(1).c_str());
  c->HandleAnnouncement(Announce(2).c_str());
  EXPECT_STREQ("server1", c->GetServerAt(1)->GetName());
  c->Close();
  c->OpenDetached();
  c->HandleAnnouncement(Announce(3).c_str());
  EXPECT_STREQ("server0", c->GetServerAt(0)->GetName());
}

TEST_F(SessionClientTest, AttributesGoOutOnceTheJoinIsAccepted) {
  zSessionClient* c = Client();
  c->SetClientAttr("PlayerName", "Ben");
  c->HandleAnnouncement(Announce(1).c_str());
  Proxy(c, 1);
  ASSERT_TRUE(c->JoinSession(Guid(1).c_str()));
  const std::string me = c->GetClientGuid().Get();
  EXPECT_EQ(1, out.Count(1, "~joinsession " + me));
  c->Trigger();
  EXPECT_EQ(0, out.CountPrefix(1, "~clientattr"));
  c->FindServer(Guid(1).c_str())->Deliver("~joinaccepted");
  c->Trigger();
  EXPECT_EQ(1, out.Count(1, "~clientattr " + me + " PlayerName [Ben]"));
  c->Trigger();
  EXPECT_EQ(1, out.CountPrefix(1, "~clientattr"));
  c->SetClientAttr("Team", "red");
  c->Trigger();
  EXPECT_EQ(2, out.Count(1, "~clientattr " + me + " PlayerName [Ben]"));
  EXPECT_EQ(1, out.Count(1, "~clientattr " + me + " Team [red]"));
  EXPECT_TRUE(c->IsJoinAccepted());
  EXPECT_EQ(c->FindServer(Guid(1).c_str()), c->GetJoinedServer());
}

TEST_F(SessionClientTest, DeniedKickedAndRejoined) {
  zSessionClient* c = Client();
  c->HandleAnnouncement(Announce(1).c_str());
  zSessionServerContext* p = Proxy(c, 1);
  c->JoinSession(Guid(1).c_str());
  p->Deliver("~joindenied");
  c->Trigger();
  EXPECT_FALSE(c->IsJoined());
  EXPECT_TRUE(c->IsJoinDenied());
  c->JoinSession(Guid(1).c_str());
  p->Deliver("~joinaccepted");
  c->Trigger();
  EXPECT_TRUE(c->IsJoined());
  // Joining the joined session again leaves it first.
  const std::string me = c->GetClientGuid().Get();
  c->JoinSession(Guid(1).c_str());
  EXPECT_EQ(1, out.Count(1, "~leavesession " + me));
  EXPECT_EQ(3, out.Count(1, "~joinsession " + me));
  p->Deliver("~joinaccepted");
  p->Deliver("~kick");
  p->Deliver("~serverattr Map [Harbour]");
  c->Trigger();
  EXPECT_FALSE(c->IsJoined());
  EXPECT_FALSE(c->IsJoinAccepted());
  EXPECT_FALSE(c->IsJoinDenied());
  EXPECT_EQ(1, c->GetNumServers());
  EXPECT_STREQ("Harbour", p->GetServerAttrs().Get("Map"));
}

TEST_F(SessionClientTest, UnrequestedAnswersAreIgnored) {
  zSessionClient* c = Client();
  c->HandleAnnouncement(Announce(1).c_str());
  c->HandleAnnouncement(Announce(2).c_str());
  zSessionServerContext* p1 = Proxy(c, 1);
  p1->Deliver("~joinaccepted");
  c->Trigger();
  EXPECT_FALSE(p1->IsJoined());
  EXPECT_TRUE(log.Has("unrequested '~joinaccepted'"));
  // A request withdrawn by joining elsewhere cannot be accepted later.
  c->JoinSession(Guid(1).c_str());
  c->JoinSession(Guid(2).c_str());
  p1->Deliver("~joinaccepted");
  c->Trigger();
  EXPECT_FALSE(p1->IsJoined());
  EXPECT_TRUE(c->JoinSession(Guid(1).c_str()));
  EXPECT_FALSE(c->JoinSession(Guid(7).c_str()));
  EXPECT_TRUE(log.Has("zSessionClient::JoinSession(): join failed, invalid server index!"));
}

TEST_F(SessionClientTest, StartOpensTheNetClientAndClosesTheProxyWithALeave) {
  zSessionClient* c = Client();
  c->HandleAnnouncement(Announce(1).c_str());
  zSessionServerContext* p = Proxy(c, 1);
  // Before joining, and without a net client, "~start" changes nothing.
  p->Deliver("~start 127.0.0.1 LobbyGame");
  c->Trigger();
  EXPECT_EQ(1, c->GetNumServers());
  EXPECT_TRUE(log.Has("while not joined ignored"));
  c->JoinSession(Guid(1).c_str());
  p->Deliver("~joinaccepted");
  p->Deliver("~start 127.0.0.1 LobbyGame");
  c->Trigger();
  EXPECT_EQ(1, c->GetNumServers());
  EXPECT_TRUE(log.Has("there is no /sys/servers/netclient"));
  zNetClient* nc = New<zNetClient>("znetclient", "/sys/servers/netclient");
  p->Deliver("~start 127.0.0.2 LobbyGame");
  p->Deliver("~start 127.0.0.1 OtherGame");
  c->Trigger();
  EXPECT_FALSE(nc->IsOpen());
  p->Deliver("~start 127.0.0.1 LobbyGame");
  p->Deliver("~start 127.0.0.1 LobbyGame");
  c->Trigger();
  EXPECT_TRUE(nc->IsOpen());
  EXPECT_STREQ(c->GetClientGuid().Get(), nc->GetClientGuid());
  EXPECT_STREQ("LobbyGame", nc->GetServerPortName());
  EXPECT_TRUE(log.Has("the net client is already open"));
  EXPECT_EQ(0, c->GetNumServers());
  EXPECT_FALSE(c->IsJoined());
  EXPECT_EQ(nullptr, c->GetJoinedServer());
  EXPECT_EQ(1, out.Count(1, "~leavesession " + std::string(c->GetClientGuid().Get())));
  nc->Close();
}

TEST_F(SessionClientTest, ServerAttributeValues) {
  zSessionClient* c = Client();
  c->HandleAnnouncement(Announce(1).c_str());
  zSessionServerContext* p = Proxy(c, 1);
  p->Deliver("~serverattr Name [Anna Lee]");
  p->Deliver("~serverattr Cut [left]right]");
  p->Deliver("~serverattr Empty []");
  p->Deliver("~serverattr NoValue");
  p->Deliver(("~serverattr Long [" + std::string(256, 'v') + "]").c_str());
  c->Trigger();
  const zSessionAttrPool& attrs = p->GetServerAttrs();
  EXPECT_STREQ("Anna Lee", attrs.Get("Name"));
  EXPECT_STREQ("left", attrs.Get("Cut"));
  EXPECT_EQ(nullptr, attrs.Get("Empty"));
  EXPECT_EQ(nullptr, attrs.Get("NoValue"));
  EXPECT_EQ(nullptr, attrs.Get("Long"));
  EXPECT_EQ(2, attrs.GetNumAttrs());
}

TEST_F(SessionClientTest, CloseSessionDropsTheProxy) {
  zSessionClient* c = Client();
  c->HandleAnnouncement(Announce(1).c_str());
  zSessionServerContext* p = Proxy(c, 1);
  p->Deliver("~closesession");
  p->Deliver("~serverattr A [b]");
  c->Trigger();
  EXPECT_EQ(0, c->GetNumServers());
}

}  // namespace

namespace {

// A position's status "open" drops the proxy's values of that position only;
// names that merely look alike, and other values, stay.
TEST_F(SessionClientTest, AnOpenedPositionForgetsItsClientsValues) {
  zSessionClient* c = Client();
  c->HandleAnnouncement(Announce(1).c_str());
  zSessionServerContext* p = Proxy(c, 1);
  const char* before[] = {"Client1_Status [joined]", "Client1_PlayerName [Alice]", "Client1_Team [red]",
                          "Client10_PlayerName [Zed]", "Client0_PlayerName [Ann]", "Client1x_Status [x]",
                          "Map [Harbour]"};
  for (const char* a : before) p->Deliver(("~serverattr " + std::string(a)).c_str());
  // Not a position's status: nothing is forgotten.
  p->Deliver("~serverattr Client1x_Status [open]");
  p->Deliver("~serverattr Clientx_Status [open]");
  p->Deliver("~serverattr Client1_Statusx [open]");
  c->Trigger();
  EXPECT_STREQ("Alice", p->GetServerAttrs().Get("Client1_PlayerName"));
  p->Deliver("~serverattr Client1_Status [open]");
  c->Trigger();
  const struct {
    const char* name;
    const char* value;
  } after[] = {{"Client1_Status", "open"},      {"Client1_PlayerName", nullptr}, {"Client1_Team", nullptr},
               {"Client10_PlayerName", "Zed"},  {"Client0_PlayerName", "Ann"},   {"Client1x_Status", "open"},
               {"Map", "Harbour"}};
  for (const auto& a : after) {
    SCOPED_TRACE(a.name);
    if (a.value) {
      EXPECT_STREQ(a.value, p->GetServerAttrs().Get(a.name));
    } else {
      EXPECT_EQ(nullptr, p->GetServerAttrs().Get(a.name));
    }
  }
  // The next client's values arrive as usual.
  p->Deliver("~serverattr Client1_Status [joined]");
  p->Deliver("~serverattr Client1_Team [red]");
  c->Trigger();
  EXPECT_STREQ("red", p->GetServerAttrs().Get("Client1_Team"));
}

// A position whose client changed within one frame says "open" before
// "joined" and sends every value of the new client, also one equal to the
// old client's.
TEST_F(SessionServerTest, AChangedClientAtAPositionIsAnnouncedAsOpenedFirst) {
  zSessionServer* s = Server(3);
  Join(s, 1, 1);
  Join(s, 2, 2);
  s->HandleString(1, ("~clientattr " + Guid(1) + " Team [red]").c_str());
  s->HandleString(2, ("~clientattr " + Guid(2) + " Team [red]").c_str());
  s->Trigger();
  out.sent.clear();
  s->HandleString(1, ("~leavesession " + Guid(1)).c_str());
  s->Trigger();
  std::vector<std::string> toAll;
  for (const auto& m : out.sent) {
    if (m.first == -1) toAll.push_back(m.second);
  }
  const auto at = [&](const std::string& m) { return std::find(toAll.begin(), toAll.end(), m) - toAll.begin(); };
  const long opened = at("~serverattr Client0_Status [open]");
  ASSERT_LT(opened, (long)toAll.size());
  EXPECT_GT(at("~serverattr Client0_Status [joined]"), opened);
  EXPECT_GT(at("~serverattr Client0_Team [red]"), opened);
  EXPECT_LT(at("~serverattr Client0_Team [red]"), (long)toAll.size());
  EXPECT_EQ(nullptr, s->GetServerAttr("Client1_Team"));
  EXPECT_STREQ("open", s->GetServerAttr("Client1_Status"));
}

}  // namespace

namespace {

// Lines about connections go through a budget per connection and one per
// peer address: five connections of one address log what one could, five
// of unknown addresses each log their own budget, and another address has
// its own.
TEST_F(NetTest, PeerLogsHoldAnAddressToOneBudget) {
  zPeerLogs logs("Peers");
  const uint32_t one = htonl(0x0a000001);
  const uint32_t two = htonl(0x0a000002);
  auto print = [&](int id) {
    int logged = 0;
    for (int i = 0; i < zLogBudget::DefaultLines; i++) {
      if (zLogBudget* b = logs.For(id)) logged += b->Print("Peers: line %d of connection %d\n", i, id) ? 1 : 0;
    }
    return logged;
  };
  const struct {
    int firstId;
    uint32_t addr;
    int most;   // lines logged by five connections at most
    int least;  // and at least
  } cases[] = {
      // Within one window 20; a window that ends meanwhile may add 20 more.
      {0, one, 2 * zLogBudget::DefaultLines, zLogBudget::DefaultLines},
      {10, 0, 5 * zLogBudget::DefaultLines, 5 * zLogBudget::DefaultLines},
      {20, two, 2 * zLogBudget::DefaultLines, zLogBudget::DefaultLines},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstId);
    int logged = 0;
    for (int id = c.firstId; id < c.firstId + 5; id++) {
      logs.SetAddr(id, c.addr);
      logged += print(id);
    }
    EXPECT_LE(logged, c.most);
    EXPECT_GE(logged, c.least);
  }
  // What was held back is reported, once the connections are forgotten or a later line comes.
  for (int id = 0; id < 5; id++) logs.Forget(id);
  logs.Clear();
  EXPECT_TRUE(log.Has("Peers: peer 10.0.0.1: "));
  EXPECT_TRUE(log.Has("lines not logged"));
  EXPECT_FALSE(logs.HasAddr(0));
}

// With an overall budget, lines from any number of addresses and
// connections, and the reports of what their own budgets held back, all
// pass it: 300 addresses of two connections, each trying 30 lines, log
// about one window's worth, and every line is either logged or counted in
// exactly one report.
TEST_F(NetTest, AnOverallBudgetHoldsEveryAddressAndEveryReport) {
  zLogBudget overall("Peers: all peers");
  zPeerLogs logs("Peers");
  logs.SetOverall(&overall);
  const int addresses = 300, perAddress = 2, lines = 30;
  const auto start = std::chrono::steady_clock::now();
  for (int a = 0; a < addresses; a++) {
    for (int k = 0; k < perAddress; k++) {
      const int id = a * perAddress + k;
      logs.SetAddr(id, htonl(0x0a000000u + (uint32_t)a + 1));
      for (int i = 0; i < lines; i++) logs.For(id)->Print("Peers: line %d of connection %d\n", i, id);
    }
    for (int k = 0; k < perAddress; k++) logs.Forget(a * perAddress + k);
  }
  logs.Clear();
  overall.Flush();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int windows = (int)took + 1;
  const int logged = log.Count("Peers: line ");
  const int reports = log.Count("lines not logged");
  EXPECT_GE(logged, zLogBudget::DefaultLines);
  EXPECT_LE(logged + reports, windows * (zLogBudget::DefaultLines + 1) + 1) << "in " << took << " s";
  long long counted = 0;
  for (size_t at = log.text.find(" lines not logged"); at != std::string::npos;
       at = log.text.find(" lines not logged", at + 1)) {
    size_t from = at;
    while (from > 0 && isdigit((unsigned char)log.text[from - 1])) from--;
    counted += std::stoll(log.text.substr(from, at - from));
  }
  EXPECT_EQ((long long)addresses * perAddress * lines, logged + counted);
  EXPECT_TRUE(log.Has("Peers: all peers: "));
}

}  // namespace
