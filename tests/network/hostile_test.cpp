// Hostile peers on 127.0.0.1 against the session server, the session client
// and the game net server, all opened on real sockets: malformed and
// oversized messages, messages out of order, floods, peers that go away
// without a word and peers that share an identifier. After every row: no
// crash, every Trigger returned within 50 ms, the counts stayed within
// their caps, and the memory after the flood stayed within a bound.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <malloc.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#endif
#endif

#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kernel/zipcaddress.h"
#include "kernel/zipcserver.h"
#include "network/netenv.h"
#include "network/netfixture.h"
#include "network/znetclient.h"
#include "network/znetserver.h"
#include "network/zsessionclient.h"
#include "network/zsessionclientcontext.h"
#include "network/zsessionserver.h"
#include "network/zsessionservercontext.h"

using nettest::Guid;

namespace {

const std::string Z("\0", 1);

// A raw TCP connection to 127.0.0.1 that does not wait for anything.
struct Raw {
  int fd = -1;
  explicit Raw(int port, int rcvbuf = 0) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof(rcvbuf));
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16_t)port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, (sockaddr*)&sa, sizeof(sa));
  }
  ~Raw() {
    if (fd >= 0) close(fd);
  }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;
  // Sends what the socket takes now; the number of bytes taken.
  size_t Send(const std::string& bytes) {
    pollfd p = {fd, POLLOUT, 0};
    poll(&p, 1, 200);
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return n > 0 ? (size_t)n : 0;
  }
  // Everything received so far (without waiting).
  const std::string& Received() {
    char buf[4096];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT)) > 0) in.append(buf, (size_t)n);
    return in;
  }
  // True when the message `msg` (with its NUL) arrived.
  bool Got(const std::string& msg) { return Received().find(msg + Z) != std::string::npos; }
  // Closes the connection at once, without "~leavesession" or "~close" (a program that crashed).
  void Drop() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  std::string in;
};

// CPU time of the calling thread in seconds.
double ThreadCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// Heap in use by the process in KiB (the sanitizer's count where it runs:
// its quarantine keeps freed blocks resident, so resident size would not do).
long HeapKiB() {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  return (long)(__sanitizer_get_current_allocated_bytes() / 1024);
#endif
#endif
  return (long)(mallinfo2().uordblks / 1024);
}

class Hostile;

struct Row {
  const char* name;
  std::function<void(Hostile&)> attack;
};

class Hostile : public nettest::NetTest, public ::testing::WithParamInterface<int> {
 public:
  using nettest::NetTest::log;
  using nettest::NetTest::New;
  using nettest::NetTest::ks;

  void SetUp() override {
    NetTest::SetUp();
    // Another test process may take the same port between the check and the bind: try again.
    for (int attempt = 0; attempt < 20; attempt++) {
      app = nettest::FreeAppName("Hostile");
      server = New<zSessionServer>("zsessionserver", "/test/server");
      server->SetAppName(app.c_str());
      server->SetAppVersion("1.0");
      server->SetMaxNumClients(2);
      server->SetServerAttr("PlayerName", "Host");
      server->Open();
      game = New<zNetServer>("znetserver", "/test/game");
      game->SetPortName((app + "Game").c_str());
      game->BeginClients(2);
      game->SetClientGuid(0, Guid(1).c_str());
      game->SetClientGuid(1, Guid(2).c_str());
      game->Open();
      if (server->GetIpcServer()->IsValid() && game->GetIpcServer()->IsValid()) break;
      server->Release();
      game->Release();
      server = nullptr;
      game = nullptr;
    }
    ASSERT_TRUE(server && game) << "no free ports";
    client = New<zSessionClient>("zsessionclient", "/test/client");
    client->SetAppName(app.c_str());
    client->SetAppVersion("1.0");
    client->Open();
  }
  int SessionPort() const { return zIpcAddress::PortNumFromName((app + "Session").c_str()); }
  int GamePort() const { return zIpcAddress::PortNumFromName((app + "Game").c_str()); }
  std::string Handshake(const char* suffix) const { return "~handshake " + app + suffix + Z; }
  // Triggers everything for `seconds`, keeping the longest Trigger.
  void Run(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      clock += 0.01;
      const auto t0 = std::chrono::steady_clock::now();
      const double cpu0 = ThreadCpuSeconds();
      server->SetTime(clock);
      server->Trigger();
      if (client->IsOpen()) {
        client->SetTime(clock);
        client->Trigger();
      }
      if (game->IsOpen()) game->Trigger();
      const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      const double cpu = ThreadCpuSeconds() - cpu0;
      if (took > longestWall) longestWall = took;
      if (cpu > longest) longest = cpu;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void ExpectWithinCaps() {
    EXPECT_LE(server->GetNumClients(), server->GetMaxNumClients());
    EXPECT_LE(server->GetServerAttrs().GetNumAttrs(), zSessionAttrPool::DefaultMaxAttrs);
    for (int i = 0; i < server->GetNumClients(); i++) {
      EXPECT_LE(server->GetClientAt(i)->GetClientAttrs().GetNumAttrs(), zSessionClientContext::MaxClientAttrs);
    }
    EXPECT_LE(server->GetIpcServer()->GetNumConnections(), 2 + zSessionServer::ExtraConnections);
    EXPECT_LE(game->GetIpcServer()->GetNumConnections(), 2 + zNetServer::ExtraConnections);
    EXPECT_LE(client->GetNumServers(), zSessionClient::MaxServers);
  }

  std::string app;
  zSessionServer* server = nullptr;
  zSessionClient* client = nullptr;
  zNetServer* game = nullptr;
  double clock = 0.0;
  // The longest Trigger round in thread CPU time and in wall time.
  double longest = 0.0;
  double longestWall = 0.0;
};


void Malformed(Hostile& h) {
  Raw s(h.SessionPort()), g(h.GamePort());
  h.Run(0.05);
  const std::string junk = std::string("\x01\x02\xff garbage") + Z + "~joinsession" + Z + "~clientattr x" + Z +
                           "[[[]]]" + Z + "~leavesession 1234" + Z + "~joinsession " + Guid(1) + "junk" + Z +
                           "   " + Z + Z + Z;
  s.Send(h.Handshake("Session") + junk);
  g.Send(h.Handshake("Game") + junk + "~joinsession" + Z);
  h.Run(0.3);
  EXPECT_EQ(0, h.server->GetNumClients());
  EXPECT_TRUE(h.game->IsOpen());
  EXPECT_EQ(zNetServer::Waiting, h.game->GetClientStatusAt(0));
}

void Oversized(Hostile& h) {
  Raw s(h.SessionPort()), g(h.GamePort());
  s.Send(h.Handshake("Session") + "~joinsession " + Guid(5) + Z);
  g.Send(h.Handshake("Game"));
  h.Run(0.2);
  const std::string big(4095, 'x');
  s.Send("~clientattr " + Guid(5) + " Big [" + std::string(600, 'v') + "]" + Z + big + Z);
  g.Send(big + Z + "~joinsession " + std::string(600, 'g') + Z);
  h.Run(0.3);
  ASSERT_EQ(1, h.server->GetNumClients());
  EXPECT_EQ(0, h.server->GetClientAt(0)->GetClientAttrs().GetNumAttrs());
  EXPECT_TRUE(h.game->IsOpen());
}

void OutOfOrder(Hostile& h) {
  Raw a(h.SessionPort()), b(h.SessionPort()), g(h.GamePort());
  a.Send(h.Handshake("Session") + "~joinsession " + Guid(5) + Z);
  b.Send(h.Handshake("Session"));
  g.Send(h.Handshake("Game") + "~closesession" + Z + "move 1 2" + Z);
  h.Run(0.2);
  b.Send("~leavesession " + Guid(5) + Z + "~leavesession " + Guid(6) + Z);
  a.Send("~leavesession " + Guid(6) + Z);
  h.Run(0.3);
  EXPECT_EQ(1, h.server->GetNumClients());
  EXPECT_TRUE(h.game->IsOpen());
  EXPECT_TRUE(h.log.Has("which holds no slot, ignored"));
}

void HostileSessionServer(Hostile& h) {
  // A fake session server that a real announcement points at: it answers
  // joins nobody asked for and starts a game for a client that never joined.
  const std::string fakeApp = h.app;
  h.server->Close();
  const int port = h.SessionPort();
  const int lfd = socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_port = htons((uint16_t)port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(lfd, (sockaddr*)&sa, sizeof(sa)));
  listen(lfd, 4);
  h.server->Open();  // announcements only: its own listener cannot bind while the fake holds the port
  h.Run(1.2);
  pollfd p = {lfd, POLLIN, 0};
  ASSERT_EQ(1, poll(&p, 1, 2000));
  const int c = accept(lfd, nullptr, nullptr);
  const std::string start = "~start 127.0.0.1 " + fakeApp + "Game" + Z;
  const std::string answers = "~joinaccepted" + Z + start + start + "~joindenied" + Z + "~kick" + Z;
  send(c, answers.data(), answers.size(), MSG_NOSIGNAL);
  h.Run(0.3);
  ASSERT_EQ(1, h.client->GetNumServers());
  zSessionServerContext* proxy = h.client->GetServerAt(0);
  EXPECT_FALSE(proxy->IsJoined());
  EXPECT_TRUE(h.log.Has("unrequested '~joinaccepted'"));
  EXPECT_TRUE(h.log.Has("while not joined ignored"));
  // Joined for real now; then the answers come twice and the start twice.
  ASSERT_TRUE(h.client->JoinSession(proxy->GetSessionGuid().Get()));
  zNetClient* netClient = h.New<zNetClient>("znetclient", "/sys/servers/netclient");
  const std::string twice = "~joinaccepted" + Z + "~joinaccepted" + Z + start + start;
  send(c, twice.data(), twice.size(), MSG_NOSIGNAL);
  h.Run(0.3);
  // The proxy ended with the start (a later announcement may bring a new one, "server1").
  EXPECT_EQ(nullptr, h.client->FindServer(nullptr));
  EXPECT_EQ(nullptr, h.ks->Lookup("/sys/share/session/servers/server0"));
  EXPECT_TRUE(netClient->IsOpen());
  EXPECT_TRUE(h.log.Has("the net client is already open"));
  netClient->Close();
  close(c);
  close(lfd);
}

// A session server that drops the proxy's connection: the proxy ends (and
// a later announcement may bring a new one) instead of reading a dead
// connection every frame.
void ServerDropsTheProxy(Hostile& h) {
  h.server->Close();
  const int lfd = socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_port = htons((uint16_t)h.SessionPort());
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(lfd, (sockaddr*)&sa, sizeof(sa)));
  listen(lfd, 4);
  h.server->Open();  // announcements only: its own listener cannot bind while the fake holds the port
  h.Run(1.2);
  pollfd p = {lfd, POLLIN, 0};
  ASSERT_EQ(1, poll(&p, 1, 2000));
  const int c = accept(lfd, nullptr, nullptr);
  h.Run(0.1);
  ASSERT_NE(nullptr, h.ks->Lookup("/sys/share/session/servers/server0"));
  close(c);
  h.Run(0.3);
  EXPECT_EQ(nullptr, h.ks->Lookup("/sys/share/session/servers/server0"));
  EXPECT_EQ(1, h.log.Count("connection to server 127.0.0.1 lost"));
  EXPECT_EQ(1, h.log.Count("zIpcClient::Receive(): failed!"));
  close(lfd);
}

void AnnouncementFlood(Hostile& h) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(zIpcAddress::PortNumFromName((h.app + "Broadcast").c_str()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < 100000; i++) {
    char guid[40];
    snprintf(guid, sizeof(guid), "%08x-0000-4000-8000-000000000000", i);
    const std::string msg = "~session " + std::string(guid) + " " + h.app + " 1.0 127.0.0.1 " + h.app + "Session" + Z;
    sendto(fd, msg.data(), msg.size(), 0, (sockaddr*)&to, sizeof(to));
    if (i % 2000 == 0) h.Run(0.004);
  }
  close(fd);
  h.Run(0.5);
  // Proxies that the session server refuses over its connection cap are dropped again.
  EXPECT_LE(h.client->GetNumServers(), zSessionClient::MaxServers);
  EXPECT_GT(h.client->GetNumServers(), 0);
  EXPECT_TRUE(h.log.Has("new announcements refused"));
}

void AttributeFlood(Hostile& h) {
  Raw s(h.SessionPort());
  s.Send(h.Handshake("Session") + "~joinsession " + Guid(5) + Z);
  h.Run(0.2);
  std::string batch;
  for (int i = 0; i < 10000; i++) {
    batch += "~clientattr " + Guid(5) + " A" + std::to_string(i) + " [x]" + Z;
    if (batch.size() > 32000) {
      while (!batch.empty()) {
        batch.erase(0, s.Send(batch));
        h.Run(0.002);
      }
    }
  }
  while (!batch.empty()) {
    batch.erase(0, s.Send(batch));
    h.Run(0.002);
  }
  h.Run(1.0);
  ASSERT_EQ(1, h.server->GetNumClients());
  EXPECT_EQ(zSessionClientContext::MaxClientAttrs, h.server->GetClientAt(0)->GetClientAttrs().GetNumAttrs());
}

void ConnectionFlood(Hostile& h) {
  std::vector<std::unique_ptr<Raw>> conns;
  for (int i = 0; i < 1000; i++) {
    conns.push_back(std::make_unique<Raw>(i % 2 ? h.SessionPort() : h.GamePort()));
    if (i % 100 == 0) h.Run(0.005);
  }
  h.Run(1.0);
}

void PeerThatNeverReads(Hostile& h) {
  // Large answers: 200 attributes of 250 characters, about 56 KB each time.
  for (int i = 0; i < 200; i++) h.server->SetServerAttr(("Big" + std::to_string(i)).c_str(), std::string(250, 'b').c_str());
  Raw s(h.SessionPort(), 2048);
  s.Send(h.Handshake("Session"));
  std::string asks;
  for (int k = 0; k < 200; k++) asks += "~queryserverattrs" + Z;
  // Each question brings every server attribute back; the peer reads none of it.
  for (int i = 0; i < 3000 && !h.log.Has("zIpcMiniServer::Send() failed!"); i++) {
    s.Send(asks);
    h.Run(0.002);
  }
  EXPECT_TRUE(h.log.Has("zIpcMiniServer::Send() failed!"));
  h.Run(0.2);
  // Dropped; what may remain is the session client's own proxy.
  EXPECT_TRUE(h.log.Has("zIpcMiniServer: connection failed!"));
  EXPECT_LE(h.server->GetIpcServer()->GetNumConnections(), 1);
}

// Two members of a full two-client lobby and a game member go away without
// a word: their records and seats go, the status attributes say so, a third
// player is admitted and the game member joins its seat again.
void DropWithoutLeave(Hostile& h) {
  Raw a(h.SessionPort()), b(h.SessionPort()), g(h.GamePort());
  a.Send(h.Handshake("Session") + "~joinsession " + Guid(5) + Z + "~clientattr " + Guid(5) + " PlayerName [Ann]" + Z);
  b.Send(h.Handshake("Session") + "~joinsession " + Guid(6) + Z);
  g.Send(h.Handshake("Game") + "~joinsession " + Guid(1) + Z);
  h.Run(0.3);
  ASSERT_EQ(2, h.server->GetNumClients());
  ASSERT_TRUE(a.Got("~joinaccepted"));
  ASSERT_EQ(zNetServer::Connected, h.game->GetClientStatusAt(0));
  {
    Raw c(h.SessionPort());
    c.Send(h.Handshake("Session") + "~joinsession " + Guid(7) + Z);
    h.Run(0.2);
    EXPECT_TRUE(c.Got("~joindenied"));
  }
  a.Drop();
  g.Drop();
  h.Run(0.3);
  ASSERT_EQ(1, h.server->GetNumClients());
  EXPECT_STREQ(Guid(6).c_str(), h.server->GetClientAt(0)->GetGuid().Get());
  EXPECT_STREQ("2", h.server->GetServerAttr("NumPlayers"));
  EXPECT_STREQ("open", h.server->GetServerAttr("Client1_Status"));
  EXPECT_STREQ("timeout", zNetServer::StatusName(h.game->GetClientStatusAt(0)));
  // A third player finds room; the game member comes back to its seat.
  Raw c(h.SessionPort()), g2(h.GamePort());
  c.Send(h.Handshake("Session") + "~joinsession " + Guid(7) + Z);
  g2.Send(h.Handshake("Game") + "~joinsession " + Guid(1) + Z);
  h.Run(0.3);
  EXPECT_TRUE(c.Got("~joinaccepted"));
  EXPECT_EQ(2, h.server->GetNumClients());
  EXPECT_TRUE(g2.Got("~joinaccepted"));
  EXPECT_STREQ("connected", zNetServer::StatusName(h.game->GetClientStatusAt(0)));
  // Both leave the same way: nothing stays behind.
  b.Drop();
  c.Drop();
  h.Run(0.3);
  EXPECT_EQ(0, h.server->GetNumClients());
  EXPECT_STREQ("1", h.server->GetServerAttr("NumPlayers"));
  EXPECT_EQ(nullptr, h.ks->Lookup("/sys/share/session/clients")->GetHead());
}

// Two connections that use one identifier: the second is denied in the
// lobby and in the game while the first lives.
void TwoConnectionsOneIdentifier(Hostile& h) {
  Raw a(h.SessionPort()), b(h.SessionPort()), g1(h.GamePort()), g2(h.GamePort());
  a.Send(h.Handshake("Session") + "~joinsession " + Guid(5) + Z);
  g1.Send(h.Handshake("Game") + "~joinsession " + Guid(1) + Z);
  h.Run(0.2);
  b.Send(h.Handshake("Session") + "~joinsession " + Guid(5) + Z);
  g2.Send(h.Handshake("Game") + "~joinsession " + Guid(1) + Z);
  h.Run(0.3);
  EXPECT_TRUE(a.Got("~joinaccepted"));
  EXPECT_TRUE(b.Got("~joindenied"));
  EXPECT_FALSE(b.Got("~joinaccepted"));
  EXPECT_EQ(1, h.server->GetNumClients());
  EXPECT_TRUE(g1.Got("~joinaccepted"));
  EXPECT_TRUE(g2.Got("~joindenied"));
  // Once the first is gone, the identifier may join from the other connection.
  a.Drop();
  h.Run(0.3);
  b.Send("~joinsession " + Guid(5) + Z);
  h.Run(0.2);
  EXPECT_TRUE(b.Got("~joinaccepted"));
  ASSERT_EQ(1, h.server->GetNumClients());
}

// Ten peers flood the lobby and the game port for five seconds: eight with
// messages of up to 600 characters, good and bad ones, attribute changes
// and questions, two with messages too long to take (one of them before
// its handshake). The log grows by less than 1 MB.
void TenFloodingPeers(Hostile& h) {
  std::vector<std::unique_ptr<Raw>> peers;
  for (int i = 0; i < 10; i++) {
    const bool game = i >= 8;
    if (i == 6) {
      // Over-long messages from a peer that never introduces itself.
      peers.push_back(std::make_unique<Raw>(h.SessionPort()));
      continue;
    }
    peers.push_back(std::make_unique<Raw>(game ? h.GamePort() : h.SessionPort()));
    peers.back()->Send(h.Handshake(game ? "Game" : "Session") + (game ? "" : "~joinsession " + Guid(10 + i) + Z));
  }
  h.Run(0.2);
  const size_t logBefore = h.log.Size();
  const std::string pad(560, 'x');
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int round = 0;
  size_t sent = 0;
  while (std::chrono::steady_clock::now() < end) {
    round++;
    for (int i = 0; i < 10; i++) {
      const std::string g = Guid(10 + i);
      std::string batch;
      if (i == 6 || i == 7) {
        // Messages longer than a receive buffer, each dropped whole.
        for (int k = 0; k < 8; k++) batch += std::string(5000, 'L') + Z;
        sent += peers[(size_t)i]->Send(batch);
        continue;
      }
      for (int k = 0; k < 8; k++) {
        batch += "~clientattr " + g + " Name [" + std::to_string(round) + std::string(200, 'v') + "]" + Z;
        batch += "~clientattr " + g + " Big [" + pad + "]" + Z;
        batch += "~joinsession " + pad + Z;
        batch += "~nonsense\x1b[31m" + pad + Z;
        batch += "~queryserverattrs" + Z;
        batch += "~leavesession " + Guid(99) + Z;
      }
      sent += peers[(size_t)i]->Send(batch);
      peers[(size_t)i]->Received();
    }
    h.Run(0.005);
  }
  h.Run(0.2);
  const size_t grew = h.log.Size() - logBefore;
  std::printf("flood: %zu bytes sent, log grew %zu bytes\n", sent, grew);
  EXPECT_GT(sent, (size_t)2 * 1024 * 1024);
  EXPECT_LT(grew, (size_t)1024 * 1024);
  // What was held back is counted, and nothing unchecked reached the log.
  EXPECT_TRUE(h.log.Has("lines not logged"));
  EXPECT_FALSE(h.log.Has("\x1b"));
  EXPECT_FALSE(h.log.Has(pad));
  EXPECT_EQ(2, h.server->GetNumClients());
}

const Row rows[] = {
      {"malformed", Malformed},
      {"oversized", Oversized},
      {"out of order", OutOfOrder},
      {"hostile session server", HostileSessionServer},
      {"a session server that drops the proxy", ServerDropsTheProxy},
      {"100,000 announcements", AnnouncementFlood},
      {"10,000 attribute names", AttributeFlood},
      {"1,000 connections", ConnectionFlood},
      {"a peer that never reads", PeerThatNeverReads},
      {"drop without leave", DropWithoutLeave},
      {"two connections with one identifier", TwoConnectionsOneIdentifier},
      {"10 peers flooding for 5 s", TenFloodingPeers},
};

TEST_P(Hostile, Table) {
  const Row& row = rows[GetParam()];
  SCOPED_TRACE(row.name);
  const long before = HeapKiB();
  row.attack(*this);
  // The work of a Trigger round stays within 50 ms of CPU. The wall time is
  // there to catch a blocking wait (a blocking connect or send takes a second
  // or more): 0.75 s still catches a 1 s block, while a loaded machine, which
  // has stretched a round to a third of a second, stays well below it.
  EXPECT_LT(longest, 0.050) << "longest Trigger " << longest << " s of CPU";
  EXPECT_LT(longestWall, 0.750) << "longest Trigger " << longestWall << " s";
  ExpectWithinCaps();
  EXPECT_TRUE(server->IsOpen());
  // Live heap after the flood; the captured log is the test's own and does not count.
  EXPECT_LT(HeapKiB() - before - (long)(log.Capacity() / 1024), 64 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Rows, Hostile, ::testing::Range(0, (int)(sizeof(rows) / sizeof(rows[0]))));

}  // namespace
