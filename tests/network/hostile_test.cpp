// Hostile peers on loopback (127.0.0.1, and other addresses of 127.0.0.0/8
// where a peer stands for another machine) against the session server, the
// session client and the game net server, all opened on real sockets:
// malformed and oversized messages, messages out of order, floods, peers
// that go away without a word and peers that share an identifier. After
// every row: no crash, every Trigger returned within 50 ms (or the row's
// bound), the counts stayed within their caps, and the memory after the
// flood stayed within a bound.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <malloc.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#endif
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/connflood.h"
#include "common/scriptcmd.h"
#include "kernel/zipcaddress.h"
#include "kernel/zipcserver.h"
#include "network/netenv.h"
#include "network/netfixture.h"
#include "network/threadtimes.h"
#include "network/znetclient.h"
#include "network/znetmessage.h"
#include "network/znetserver.h"
#include "network/zsessionclient.h"
#include "network/zsessionclientcontext.h"
#include "network/zsessionserver.h"
#include "network/zsessionservercontext.h"

using nettest::Guid;

namespace {

const std::string Z("\0", 1);

// A raw TCP connection to 127.0.0.1 that does not wait for anything, from
// 127.0.0.1 or from another machine's address `from` (host byte order).
struct Raw {
  int fd = -1;
  explicit Raw(int port, int rcvbuf = 0, uint32_t from = 0) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof(rcvbuf));
    if (from != 0) {
      sockaddr_in self = {};
      self.sin_family = AF_INET;
      self.sin_addr.s_addr = htonl(from);
      bind(fd, (sockaddr*)&self, sizeof(self));
    }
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
  // True once the server closed the connection (what it sent before is kept in `in`).
  bool ClosedByServer() {
    char buf[4096];
    for (;;) {
      const ssize_t n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
      if (n > 0) {
        in.append(buf, (size_t)n);
        continue;
      }
      return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }
  }
  // The machine vanishes under the connection: every packet that reaches the
  // socket from now on is dropped before TCP sees it, so it acknowledges
  // nothing and answers nothing, and nothing is closed.
  bool Vanish() {
    sock_filter dropAll[] = {{BPF_RET | BPF_K, 0, 0, 0}};
    sock_fprog prog = {1, dropAll};
    return setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &prog, sizeof(prog)) == 0;
  }
  // The link comes back after Vanish: packets reach the socket again.
  bool Return() {
    int unused = 0;
    return setsockopt(fd, SOL_SOCKET, SO_DETACH_FILTER, &unused, sizeof(unused)) == 0;
  }
  // The kernel's TCP state of the connection; TCP_CLOSE once the server reset it (an orderly end would leave
  // it in CLOSE_WAIT until this side closes).
  int TcpState() const {
    tcp_info info;
    socklen_t len = sizeof(info);
    return getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 ? info.tcpi_state : -1;
  }
  std::string in;
};

// Sends one announcement datagram of session `guid` for `app` to the broadcast port on 127.0.0.1.
void Announce(const std::string& app, const std::string& guid) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(zIpcAddress::PortNumFromName((app + "Broadcast").c_str()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::string msg = "~session " + guid + " " + app + " 1.0 127.0.0.1 " + app + "Session" + std::string("\0", 1);
  sendto(fd, msg.data(), msg.size(), 0, (sockaddr*)&to, sizeof(to));
  close(fd);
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
      if (server->IsOpen() && game->IsOpen()) break;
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
    auto nextFrame = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
      clock += frameSeconds > 0.0 ? frameSeconds : 0.01;
      // The fake peers' work is not the objects' and is not timed.
      if (eachRound) eachRound();
      const nettest::ThreadTimes t0 = nettest::ThreadTimes::Now();
      if (server->IsOpen()) {
        server->SetTime(clock);
        server->Trigger();
      }
      if (client->IsOpen()) {
        client->SetTime(clock);
        client->Trigger();
      }
      if (game->IsOpen()) game->Trigger();
      const nettest::ThreadTimes took = nettest::ThreadTimes::Now() - t0;
      if (took.wall > longestWall) longestWall = took.wall;
      if (took.slept > longestSlept) longestSlept = took.slept;
      if (took.cpu > longest) longest = took.cpu;
      roundsCpu.push_back(took.cpu);
      if (frameSeconds > 0.0) {
        // A frame rate like the program's: the next frame starts a frame after this one started (or at once
        // when this one took longer).
        nextFrame += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(frameSeconds));
        const auto now = std::chrono::steady_clock::now();
        if (nextFrame < now) nextFrame = now;
        std::this_thread::sleep_until(nextFrame);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
  }
  void ExpectWithinCaps() {
    EXPECT_LE(server->GetNumClients(), server->GetMaxNumClients());
    EXPECT_LE(server->GetServerAttrs().GetNumAttrs(),
              zSessionAttrPool::DefaultMaxAttrs + server->GetMaxNumClients() * (1 + zSessionClientContext::MaxClientAttrs));
    for (int i = 0; i < server->GetNumClients(); i++) {
      EXPECT_LE(server->GetClientAt(i)->GetClientAttrs().GetNumAttrs(), zSessionClientContext::MaxClientAttrs);
    }
    EXPECT_LE(server->GetIpcServer()->GetNumConnections(), 2 * server->GetMaxNumClients() + zSessionServer::ExtraConnections);
    if (game->IsOpen()) {
      EXPECT_LE(game->GetIpcServer()->GetNumConnections(), 2 * 2 + zNetServer::ExtraConnections);
    }
    EXPECT_LE(client->GetNumServers(), zSessionClient::MaxServers);
  }

  std::string app;
  zSessionServer* server = nullptr;
  zSessionClient* client = nullptr;
  zNetServer* game = nullptr;
  double clock = 0.0;
  // The longest time a Trigger round slept (wall time neither on a CPU nor waiting for one).
  double longestSlept = 0.0;
  // The longest Trigger round in thread CPU time and in wall time.
  double longest = 0.0;
  double longestWall = 0.0;
  // Every Trigger round's thread CPU time.
  std::vector<double> roundsCpu;
  // The bound on the rounds' CPU time but for a few (see LongestButAFew).
  double cpuBound = 0.050;
  // The longest round's CPU time once the few longest are set aside: two,
  // and one more for every hundred rounds. On a busy machine any one round
  // can take many times its work in thread CPU time (the kernel's page
  // faults and reclaim count as the thread's, and so does time a virtual
  // machine's host takes its CPU away), while a cost that comes back every
  // round, or at each of a row's five departures, still shows here.
  double LongestButAFew() const {
    std::vector<double> sorted = roundsCpu;
    std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return a > b; });
    const size_t few = 2 + sorted.size() / 100;
    return sorted.size() > few ? sorted[few] : 0.0;
  }
  // Seconds from one Trigger round's start to the next (0: a 2 ms pause between rounds).
  double frameSeconds = 0.0;
  // Called at the start of every round of Run, before the timed Triggers (a fake peer's own work).
  std::function<void()> eachRound;
  // Runs until `done` holds or `seconds` passed; true when it held.
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      Run(0.02);
    }
    return done();
  }
};

// Asks the lobby for its attributes on `s` and runs until the answer came:
// everything `s` sent before was handled by then. True when it came.
bool Settled(Hostile& h, Raw& s) {
  s.Received();
  s.in.clear();
  s.Send("~queryserverattrs" + Z);
  return h.RunUntil([&] { return s.Received().find("~serverattr MaxNumPlayers [") != std::string::npos; }, 10.0);
}

void Malformed(Hostile& h) {
  Raw s(h.SessionPort()), g(h.GamePort());
  h.Run(0.05);
  const std::string junk = std::string("\x01\x02\xff garbage") + Z + "~joinsession" + Z + "~clientattr x" + Z +
                           "[[[]]]" + Z + "~leavesession 1234" + Z + "~joinsession " + Guid(1) + "junk" + Z +
                           "   " + Z + Z + Z;
  s.Send(h.Handshake("Session") + junk);
  g.Send(h.Handshake("Game") + junk + "~joinsession" + Z);
  ASSERT_TRUE(Settled(h, s));
  h.Run(0.3);
  EXPECT_EQ(0, h.server->GetNumClients());
  EXPECT_TRUE(h.game->IsOpen());
  EXPECT_EQ(zNetServer::Waiting, h.game->GetClientStatusAt(0));
}

void Oversized(Hostile& h) {
  Raw s(h.SessionPort()), g(h.GamePort());
  s.Send(h.Handshake("Session") + "~joinsession " + Guid(5) + Z);
  g.Send(h.Handshake("Game"));
  ASSERT_TRUE(h.RunUntil([&] { return s.Got("~joinaccepted"); }, 10.0));
  const std::string big(4095, 'x');
  s.Send("~clientattr " + Guid(5) + " Big [" + std::string(600, 'v') + "]" + Z + big + Z);
  g.Send(big + Z + "~joinsession " + std::string(600, 'g') + Z);
  ASSERT_TRUE(Settled(h, s));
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
  ASSERT_TRUE(h.RunUntil([&] { return a.Got("~joinaccepted"); }, 10.0));
  b.Send("~leavesession " + Guid(5) + Z + "~leavesession " + Guid(6) + Z);
  a.Send("~leavesession " + Guid(6) + Z);
  ASSERT_TRUE(Settled(h, a));
  ASSERT_TRUE(Settled(h, b));
  EXPECT_EQ(1, h.server->GetNumClients());
  EXPECT_TRUE(h.RunUntil([&] { return h.log.Has("which holds no slot, ignored"); }, 10.0));
  EXPECT_TRUE(h.game->IsOpen());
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
  // The lobby cannot open while the fake holds its port; the fake announces itself.
  EXPECT_FALSE(h.server->Open());
  h.eachRound = [&h] { Announce(h.app, Guid(77)); };
  int c = -1;
  ASSERT_TRUE(h.RunUntil(
      [&] {
        pollfd p = {lfd, POLLIN, 0};
        if (c < 0 && poll(&p, 1, 0) == 1) c = accept(lfd, nullptr, nullptr);
        return c >= 0;
      },
      10.0));
  const std::string start = "~start 127.0.0.1 " + fakeApp + "Game" + Z;
  const std::string answers = "~joinaccepted" + Z + start + start + "~joindenied" + Z + "~kick" + Z;
  send(c, answers.data(), answers.size(), MSG_NOSIGNAL);
  EXPECT_TRUE(h.RunUntil(
      [&] { return h.log.Has("unrequested '~joindenied'") && h.log.Has("while not joined ignored"); }, 10.0));
  ASSERT_EQ(1, h.client->GetNumServers());
  zSessionServerContext* proxy = h.client->GetServerAt(0);
  EXPECT_FALSE(proxy->IsJoined());
  EXPECT_TRUE(h.log.Has("unrequested '~joinaccepted'"));
  // Joined for real now; then the answers come twice and the start twice.
  ASSERT_TRUE(h.client->JoinSession(proxy->GetSessionGuid().Get()));
  zNetClient* netClient = h.New<zNetClient>("znetclient", "/sys/servers/netclient");
  const std::string twice = "~joinaccepted" + Z + "~joinaccepted" + Z + start + start;
  send(c, twice.data(), twice.size(), MSG_NOSIGNAL);
  EXPECT_TRUE(h.RunUntil([&] { return netClient->IsOpen() && h.log.Has("the net client is already open"); }, 10.0));
  // The proxy ended with the start (a later announcement may bring a new one, "server1").
  EXPECT_EQ(nullptr, h.client->FindServer(nullptr));
  EXPECT_EQ(nullptr, h.ks->Lookup("/sys/share/session/servers/server0"));
  EXPECT_TRUE(netClient->IsOpen());
  EXPECT_TRUE(h.log.Has("the net client is already open"));
  netClient->Close();
  close(c);
  close(lfd);
  h.eachRound = nullptr;
  // The port is free again: the lobby opens.
  EXPECT_TRUE(h.server->Open());
}

// A session server that drops the proxy's connection: the proxy ends at
// once (it does not read the dead connection frame after frame), and a
// later announcement brings a new proxy on a new connection, which joins;
// once the server is gone for good the next one fails to connect.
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
  EXPECT_FALSE(h.server->Open());
  // The fake keeps announcing, so only the lost connection can end a proxy.
  h.eachRound = [&h] { Announce(h.app, Guid(77)); };
  int c = -1;
  ASSERT_TRUE(h.RunUntil(
      [&] {
        pollfd p = {lfd, POLLIN, 0};
        if (c < 0 && poll(&p, 1, 0) == 1) c = accept(lfd, nullptr, nullptr);
        return c >= 0 && h.ks->Lookup("/sys/share/session/servers/server0") != nullptr;
      },
      10.0));
  close(c);
  EXPECT_TRUE(h.RunUntil([&] { return nullptr == h.ks->Lookup("/sys/share/session/servers/server0"); }, 10.0));
  EXPECT_EQ(1, h.log.Count("connection to server 127.0.0.1 lost"));
  EXPECT_EQ(1, h.log.Count("zIpcClient::Receive(): failed!"));
  // A later announcement (once the client's connect window passed) brings a new proxy.
  int again = -1;
  ASSERT_TRUE(h.RunUntil(
      [&] {
        pollfd p = {lfd, POLLIN, 0};
        if (again < 0 && poll(&p, 1, 0) == 1) again = accept(lfd, nullptr, nullptr);
        return again >= 0 && h.client->GetNumServers() == 1;
      },
      20.0));
  zSessionServerContext* proxy = h.client->GetServerAt(0);
  EXPECT_STREQ("server1", proxy->GetName());
  ASSERT_TRUE(h.client->JoinSession(proxy->GetSessionGuid().Get()));
  const std::string join = "~joinsession " + std::string(h.client->GetClientGuid().Get()) + Z;
  std::string got;
  EXPECT_TRUE(h.RunUntil(
      [&] {
        char buf[512];
        ssize_t n;
        while ((n = recv(again, buf, sizeof(buf), MSG_DONTWAIT)) > 0) got.append(buf, (size_t)n);
        return got.find(join) != std::string::npos;
      },
      10.0));
  EXPECT_LT(got.find("~queryserverattrs" + Z), got.find(join));
  const std::string denied = "~joindenied" + Z;
  send(again, denied.data(), denied.size(), MSG_NOSIGNAL);
  EXPECT_TRUE(h.RunUntil([&] { return h.client->IsJoinDenied(); }, 10.0));
  // The fake goes for good: the proxy ends, and the next one cannot connect.
  close(again);
  close(lfd);
  EXPECT_TRUE(h.RunUntil([&] { return h.log.Has("Failed to connect to server 127.0.0.1"); }, 20.0));
  EXPECT_LE(h.client->GetNumServers(), 1);
  h.eachRound = nullptr;
  EXPECT_TRUE(h.server->Open());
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
  EXPECT_TRUE(h.RunUntil(
      [&] { return h.client->GetNumServers() > 0 && h.log.Has("new announcements refused"); }, 10.0));
  // Proxies that the session server refuses over its connection cap are dropped again.
  EXPECT_LE(h.client->GetNumServers(), zSessionClient::MaxServers);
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
  ASSERT_TRUE(Settled(h, s));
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

// A joined member that never reads while the host changes 200 attributes
// of 250 characters every frame (about 56 KB a frame to everyone): its send
// queue fills, it misses updates, and it is dropped only once the queue
// stayed full for the slow-reader time; it sees its connection reset within
// a second of the drop, without reading what the system held for it. A
// member that reads keeps up and stays.
void PeerThatNeverReads(Hostile& h) {
  h.client->Close();
  Raw s(h.SessionPort(), 2048), reader(h.SessionPort());
  s.Send(h.Handshake("Session") + "~joinsession " + Guid(5) + Z);
  reader.Send(h.Handshake("Session") + "~joinsession " + Guid(6) + Z);
  ASSERT_TRUE(h.RunUntil([&] { return h.server->GetNumClients() == 2; }, 10.0));
  int round = 0;
  size_t readerGot = 0;
  h.eachRound = [&] {
    round++;
    const std::string v = std::to_string(round) + std::string(240, 'b');
    for (int i = 0; i < 200; i++) h.server->SetServerAttr(("Big" + std::to_string(i)).c_str(), v.c_str());
    readerGot += reader.Received().size();
    reader.in.clear();
  };
  // The queue was found full after the last look that did not see it so.
  auto notFullYet = std::chrono::steady_clock::now();
  ASSERT_TRUE(h.RunUntil(
      [&] {
        if (h.log.Has("reads slowly, its send queue is full")) return true;
        notFullYet = std::chrono::steady_clock::now();
        return false;
      },
      60.0));
  ASSERT_TRUE(h.RunUntil([&] { return h.server->GetNumClients() == 1; }, 60.0));
  const auto dropped = std::chrono::steady_clock::now();
  const double heldFor = std::chrono::duration<double>(dropped - notFullYet).count();
  h.eachRound = nullptr;
  EXPECT_GE(heldFor, zSessionServer::SlowReaderSeconds);
  EXPECT_TRUE(h.log.Has("reads too slowly, its send queue stayed full, dropped!"));
  // Reset: the end is there at once, not behind the data the system held for it.
  const auto reset = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (s.TcpState() != TCP_CLOSE && std::chrono::steady_clock::now() < reset) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(TCP_CLOSE, s.TcpState()) << "no reset within a second of the drop";
  EXPECT_TRUE(s.ClosedByServer());
  // The reader stayed a member and got the updates.
  ASSERT_EQ(1, h.server->GetNumClients());
  EXPECT_STREQ(Guid(6).c_str(), h.server->GetClientAt(0)->GetGuid().Get());
  EXPECT_FALSE(reader.ClosedByServer());
  EXPECT_GT(readerGot, (size_t)1024 * 1024);
}

// A real member watches (the fixture's session client, joined at position
// 0). Alice (named, team red) and Carl (team red, no name) join; Alice
// leaves while Bob, who sends no name, joins. Carl moves to Alice's
// position and Bob to Carl's: neither the host, nor the watching member, nor
// Bob sees Alice's name at any position, and Carl's team shows where Carl is.
void StaleName(Hostile& h) {
  ASSERT_TRUE(h.RunUntil([&] { return h.client->GetNumServers() == 1; }, 10.0));
  zSessionServerContext* proxy = h.client->GetServerAt(0);
  ASSERT_TRUE(h.client->JoinSession(proxy->GetSessionGuid().Get()));
  ASSERT_TRUE(h.RunUntil([&] { return h.server->GetNumClients() == 1; }, 10.0));
  h.server->SetMaxNumClients(3);
  const zSessionAttrPool& seen = proxy->GetServerAttrs();
  auto seenAt = [&](const char* name) -> std::string {
    const char* v = seen.Get(name);
    return v ? v : "(none)";
  };
  Raw alice(h.SessionPort()), carl(h.SessionPort());
  alice.Send(h.Handshake("Session") + "~joinsession " + Guid(6) + Z + "~clientattr " + Guid(6) + " PlayerName [Alice]" +
             Z + "~clientattr " + Guid(6) + " Team [red]" + Z);
  ASSERT_TRUE(h.RunUntil([&] { return seenAt("Client1_PlayerName") == "Alice"; }, 10.0));
  carl.Send(h.Handshake("Session") + "~joinsession " + Guid(8) + Z + "~clientattr " + Guid(8) + " Team [red]" + Z);
  ASSERT_TRUE(h.RunUntil([&] { return seenAt("Client2_Team") == "red"; }, 10.0));
  const size_t logBefore = h.log.Size();
  Raw bob(h.SessionPort());
  alice.Send("~leavesession " + Guid(6) + Z);
  bob.Send(h.Handshake("Session") + "~joinsession " + Guid(7) + Z + "~queryserverattrs" + Z);
  ASSERT_TRUE(h.RunUntil([&] { return bob.Got("~joinaccepted") && bob.Got("~serverattr NumPlayers [4]"); }, 10.0));
  ASSERT_TRUE(h.RunUntil([&] { return seenAt("NumPlayers") == "4" && seenAt("Client2_Status") == "joined"; }, 10.0));
  // Everything of the frame that moved them has reached the watcher (its slices and the mirrors after it).
  EXPECT_TRUE(h.RunUntil(
      [&] { return seenAt("Client1_Team") == "red" && seenAt("Client1_PlayerName") == "(none)"; }, 10.0));
  h.Run(0.3);
  // The host.
  EXPECT_STREQ(Guid(8).c_str(), h.server->GetClientAt(1)->GetGuid().Get());
  EXPECT_EQ(nullptr, h.server->GetServerAttr("Client1_PlayerName"));
  EXPECT_STREQ("red", h.server->GetServerAttr("Client1_Team"));
  EXPECT_STREQ("joined", h.server->GetServerAttr("Client2_Status"));
  EXPECT_EQ(nullptr, h.server->GetServerAttr("Client2_Team"));
  EXPECT_EQ(nullptr, h.server->GetServerAttr("Client2_PlayerName"));
  // The watching member.
  EXPECT_EQ("(none)", seenAt("Client1_PlayerName"));
  EXPECT_EQ("red", seenAt("Client1_Team"));
  EXPECT_EQ("joined", seenAt("Client2_Status"));
  EXPECT_EQ("(none)", seenAt("Client2_Team"));
  EXPECT_EQ("(none)", seenAt("Client2_PlayerName"));
  for (int i = 0; i < seen.GetNumAttrs(); i++) {
    const char* name;
    const char* val;
    seen.GetAt(i, name, val);
    EXPECT_STRNE("Alice", val) << name;
  }
  // Bob.
  EXPECT_EQ(std::string::npos, bob.Received().find("Alice"));
  EXPECT_LT(h.log.Size() - logBefore, (size_t)16 * 1024);
}

// One connection joins, sends 32 attributes of fresh names, leaves, and does
// it again 12 times: the store keeps none of them, and a real player's name
// and the host's own attribute find room.
void FilledStore(Hostile& h) {
  Raw hog(h.SessionPort());
  hog.Send(h.Handshake("Session"));
  int n = 0;
  for (int round = 0; round < 12; round++) {
    std::string batch = "~joinsession " + Guid(5) + Z;
    for (int a = 0; a < 32; a++) batch += "~clientattr " + Guid(5) + " c" + std::to_string(n++) + " [x]" + Z;
    hog.Send(batch);
    ASSERT_TRUE(h.RunUntil([&] { return h.server->GetServerAttr(("Client0_c" + std::to_string(n - 1)).c_str()); }, 10.0));
    hog.Send("~leavesession " + Guid(5) + Z);
    ASSERT_TRUE(h.RunUntil([&] { return h.server->GetNumClients() == 0; }, 10.0));
  }
  const int left = h.server->GetServerAttrs().GetNumAttrs();
  Raw player(h.SessionPort());
  player.Send(h.Handshake("Session") + "~joinsession " + Guid(6) + Z + "~clientattr " + Guid(6) + " PlayerName [Real]" +
              Z);
  ASSERT_TRUE(h.RunUntil([&] { return h.server->GetServerAttr("Client0_PlayerName") != nullptr; }, 10.0));
  h.server->SetServerAttr("World", "harbour");
  EXPECT_TRUE(h.RunUntil(
      [&] { return player.Got("~serverattr Client0_PlayerName [Real]") && player.Got("~serverattr World [harbour]"); },
      10.0));
  EXPECT_STREQ("Real", h.server->GetServerAttr("Client0_PlayerName"));
  EXPECT_STREQ("harbour", h.server->GetServerAttr("World"));
  EXPECT_LE(left, 8);
  EXPECT_FALSE(h.log.Has("refused"));
}

// One member flips one of its attributes every 5 ms for 3 s while the host
// holds 100 attributes of 100 characters. Members get only what changed, at
// most one batch a frame: a member that reads 4 times a second stays, and
// each member receives a small part of what the whole list every frame
// would be. Eight connections that repeat "~queryserverattrs" get one
// answer a second each.
void FlippingAttributeAndASlowReader(Hostile& h) {
  for (int i = 0; i < 100; i++) h.server->SetServerAttr(("Host" + std::to_string(i)).c_str(), std::string(100, 'h').c_str());
  h.server->SetMaxNumClients(10);
  h.game->Close();
  Raw flipper(h.SessionPort()), slow(h.SessionPort(), 4096);
  flipper.Send(h.Handshake("Session") + "~joinsession " + Guid(5) + Z);
  slow.Send(h.Handshake("Session") + "~joinsession " + Guid(6) + Z);
  std::vector<std::unique_ptr<Raw>> askers;
  for (int i = 0; i < 8; i++) {
    askers.push_back(std::make_unique<Raw>(h.SessionPort()));
    askers.back()->Send(h.Handshake("Session") + "~joinsession " + Guid(10 + i) + Z);
  }
  ASSERT_TRUE(h.RunUntil([&] { return h.server->GetNumClients() == 10; }, 10.0));
  slow.Received();
  slow.in.clear();
  size_t askerGot = 0;
  int flips = 0;
  auto lastFlip = std::chrono::steady_clock::now();
  auto lastRead = lastFlip;
  h.eachRound = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastFlip >= std::chrono::milliseconds(5)) {
      lastFlip = now;
      flips++;
      flipper.Send("~clientattr " + Guid(5) + " Ready [" + std::to_string(flips % 2) + "]" + Z);
      for (auto& a : askers) a->Send("~queryserverattrs" + Z);
    }
    if (now - lastRead >= std::chrono::milliseconds(250)) {
      lastRead = now;
      slow.Received();
    }
    for (auto& a : askers) {
      askerGot += a->Received().size();
      a->in.clear();
    }
  };
  h.Run(3.0);
  const std::string last = "~clientattr " + Guid(5) + " Ready [final]" + Z;
  flipper.Send(last);
  h.eachRound = nullptr;
  ASSERT_TRUE(h.RunUntil([&] { return slow.Got("~serverattr Client0_Ready [final]"); }, 10.0));
  std::printf("flips: %d, slow reader got %zu bytes, 8 askers %zu bytes\n", flips, slow.in.size(), askerGot);
  EXPECT_GT(flips, 100);
  EXPECT_EQ(10, h.server->GetNumClients());
  EXPECT_FALSE(slow.ClosedByServer());
  // The whole list is about 12 KB: every frame to everyone would be megabytes.
  EXPECT_LT(slow.in.size(), (size_t)256 * 1024);
  // Eight askers, one answer each a second, for about 3 s.
  EXPECT_LT(askerGot, (size_t)8 * 6 * 16 * 1024);
  EXPECT_FALSE(h.log.Has("reads slowly"));
}

// Ten connections on the lobby port and ten on the game port send the
// handshake and nothing more: a real player joins both at once and stays.
void IdleConnectionsThenARealJoin(Hostile& h) {
  std::vector<std::unique_ptr<Raw>> idle;
  for (int i = 0; i < 20; i++) {
    const bool game = i >= 10;
    idle.push_back(std::make_unique<Raw>(game ? h.GamePort() : h.SessionPort()));
    idle.back()->Send(h.Handshake(game ? "Game" : "Session"));
    h.Run(0.01);
  }
  // They idle a while (a real attack holds them for good).
  h.Run(zIpcServer::MinWaitBeforeEviction + 0.5);
  const size_t logBefore = h.log.Size();
  Raw player(h.SessionPort()), seat(h.GamePort());
  player.Send(h.Handshake("Session") + "~joinsession " + Guid(5) + Z);
  seat.Send(h.Handshake("Game") + "~joinsession " + Guid(1) + Z);
  EXPECT_TRUE(h.RunUntil([&] { return player.Got("~joinaccepted") && seat.Got("~joinaccepted"); }, 10.0));
  EXPECT_EQ(1, h.server->GetNumClients());
  EXPECT_STREQ("connected", zNetServer::StatusName(h.game->GetClientStatusAt(0)));
  h.Run(1.0);
  EXPECT_FALSE(player.ClosedByServer());
  EXPECT_FALSE(seat.ClosedByServer());
  EXPECT_EQ(1, h.server->GetNumClients());
  EXPECT_STREQ("connected", zNetServer::StatusName(h.game->GetClientStatusAt(0)));
  EXPECT_LT(h.log.Size() - logBefore, (size_t)32 * 1024);
}

// A member whose machine vanishes (it closes nothing and sends nothing, and
// acknowledges nothing) is found within the vanish time, here 3 s: its
// record goes, its game seat waits in "timeout", and it joins both again
// with its identifier.
void VanishedMember(Hostile& h) {
  // The default finds it within 15 s; a short time keeps the test short.
  EXPECT_LE(h.server->GetVanishTimeout(), 15.0);
  EXPECT_LE(h.game->GetVanishTimeout(), 15.0);
  EXPECT_EQ(h.server->GetVanishTimeout(), h.server->GetIpcServer()->GetKeepAlive());
  h.server->SetVanishTimeout(3.0);
  h.game->SetVanishTimeout(3.0);
  Raw member(h.SessionPort()), seat(h.GamePort()), other(h.SessionPort());
  member.Send(h.Handshake("Session") + "~joinsession " + Guid(5) + Z + "~clientattr " + Guid(5) + " PlayerName [Gone]" +
              Z);
  seat.Send(h.Handshake("Game") + "~joinsession " + Guid(1) + Z);
  other.Send(h.Handshake("Session") + "~joinsession " + Guid(6) + Z);
  ASSERT_TRUE(h.RunUntil([&] { return h.server->GetNumClients() == 2 && seat.Got("~joinaccepted"); }, 10.0));
  ASSERT_TRUE(member.Vanish());
  ASSERT_TRUE(seat.Vanish());
  const auto gone = std::chrono::steady_clock::now();
  // Something to deliver to the vanished member, too.
  h.server->SetServerAttr("Map", "harbour");
  EXPECT_TRUE(h.RunUntil(
      [&] { return h.server->GetNumClients() == 1 && h.game->GetClientStatusAt(0) == zNetServer::Timeout; }, 30.0));
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - gone).count();
  std::printf("vanished member found after %.1f s\n", took);
  ASSERT_EQ(1, h.server->GetNumClients());
  EXPECT_STREQ(Guid(6).c_str(), h.server->GetClientAt(0)->GetGuid().Get());
  EXPECT_STREQ("open", h.server->GetServerAttr("Client1_Status"));
  EXPECT_TRUE(h.RunUntil([&] { return other.Got("~serverattr NumPlayers [2]"); }, 10.0));
  EXPECT_STREQ("timeout", zNetServer::StatusName(h.game->GetClientStatusAt(0)));
  // Back with its identifier.
  Raw back(h.SessionPort()), seatBack(h.GamePort());
  back.Send(h.Handshake("Session") + "~joinsession " + Guid(5) + Z);
  seatBack.Send(h.Handshake("Game") + "~joinsession " + Guid(1) + Z);
  EXPECT_TRUE(h.RunUntil([&] { return back.Got("~joinaccepted") && seatBack.Got("~joinaccepted"); }, 10.0));
  EXPECT_FALSE(back.Got("~joindenied"));
  EXPECT_EQ(2, h.server->GetNumClients());
  EXPECT_STREQ("connected", zNetServer::StatusName(h.game->GetClientStatusAt(0)));
}

// A peer reconnects in a loop for 3 s (each connection joins, names itself,
// asks for the attributes and closes) on the lobby and the game port: the
// log grows by a bounded amount whatever the number of connections, and a
// member who stays is not disturbed.
void ReconnectChurn(Hostile& h) {
  Raw member(h.SessionPort());
  member.Send(h.Handshake("Session") + "~joinsession " + Guid(5) + Z);
  ASSERT_TRUE(h.RunUntil([&] { return h.server->GetNumClients() == 1; }, 10.0));
  const size_t logBefore = h.log.Size();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int connections = 0;
  while (std::chrono::steady_clock::now() < end) {
    std::vector<std::unique_ptr<Raw>> batch;
    for (int i = 0; i < 16; i++) {
      const bool game = i % 4 == 3;
      batch.push_back(std::make_unique<Raw>(game ? h.GamePort() : h.SessionPort()));
      const std::string g = Guid(100 + connections);
      batch.back()->Send(game ? h.Handshake("Game") + "~joinsession " + g + Z + "move" + Z
                              : h.Handshake("Session") + "~joinsession " + g + Z + "~clientattr " + g +
                                    " PlayerName [churn]" + Z + "~queryserverattrs" + Z + "~bogus" + Z);
      connections++;
    }
    h.Run(0.01);
  }
  h.Run(1.2);
  const size_t grew = h.log.Size() - logBefore;
  std::printf("churn: %d connections, log grew %zu bytes\n", connections, grew);
  EXPECT_GT(connections, 500);
  // About 20 lines a second for each budget, whatever the number of connections.
  EXPECT_LT(grew, (size_t)160 * 1024);
  // What the budgets held back is reported (by the address's budget, or by the lobby's for all peers).
  EXPECT_TRUE(h.RunUntil([&] { return h.log.Has("lines not logged"); }, 10.0));
  EXPECT_FALSE(member.ClosedByServer());
  EXPECT_GE(h.server->GetNumClients(), 1);
  EXPECT_STREQ(Guid(5).c_str(), h.server->GetClientAt(0)->GetGuid().Get());
}

// A second lobby of the same application on this machine: its port is
// taken, so it does not open, says so in one line naming the port, and
// announces nothing; the first lobby goes on.
void TakenPort(Hostile& h) {
  zSessionServer* second = h.New<zSessionServer>("zsessionserver", "/test/second");
  second->SetAppName(h.app.c_str());
  second->SetAppVersion("1.0");
  second->SetMaxNumClients(2);
  std::vector<std::string> sent;
  second->SetSendHook([&](int, const char* m) { sent.emplace_back(m); });
  const size_t logBefore = h.log.Size();
  const int linesBefore = h.log.Count("\n");
  ztest::ScriptCmd open(second, "open");
  open.Run();
  EXPECT_FALSE(open.Out()->GetB());
  ztest::ScriptCmd isOpen(second, "isopen");
  isOpen.Run();
  EXPECT_FALSE(isOpen.Out()->GetB());
  EXPECT_FALSE(second->IsOpen());
  const std::string portLine = "session port '" + h.app + "Session' (" + std::to_string(h.SessionPort()) + ") is taken";
  EXPECT_EQ(1, h.log.Count(portLine));
  EXPECT_LE(h.log.Count("\n") - linesBefore, 3);
  EXPECT_LT(h.log.Size() - logBefore, (size_t)1024);
  EXPECT_EQ(nullptr, second->GetIpcServer());
  EXPECT_EQ(0, second->GetNumClients());
  second->Release();
  // The first lobby takes its players.
  Raw player(h.SessionPort());
  player.Send(h.Handshake("Session") + "~joinsession " + Guid(5) + Z);
  EXPECT_TRUE(h.RunUntil([&] { return player.Got("~joinaccepted"); }, 10.0));
  EXPECT_EQ(1, h.server->GetNumClients());
}

// Two members of a full two-client lobby and a game member go away without
// a word: their records and seats go, the status attributes say so, a third
// player is admitted and the game member joins its seat again.
void DropWithoutLeave(Hostile& h) {
  Raw a(h.SessionPort()), b(h.SessionPort()), g(h.GamePort());
  a.Send(h.Handshake("Session") + "~joinsession " + Guid(5) + Z + "~clientattr " + Guid(5) + " PlayerName [Ann]" + Z);
  b.Send(h.Handshake("Session") + "~joinsession " + Guid(6) + Z);
  g.Send(h.Handshake("Game") + "~joinsession " + Guid(1) + Z);
  ASSERT_TRUE(h.RunUntil(
      [&] {
        return a.Got("~joinaccepted") && b.Got("~joinaccepted") && h.game->GetClientStatusAt(0) == zNetServer::Connected;
      },
      10.0));
  ASSERT_EQ(2, h.server->GetNumClients());
  {
    Raw c(h.SessionPort());
    c.Send(h.Handshake("Session") + "~joinsession " + Guid(7) + Z);
    EXPECT_TRUE(h.RunUntil([&] { return c.Got("~joindenied"); }, 10.0));
  }
  a.Drop();
  g.Drop();
  ASSERT_TRUE(h.RunUntil(
      [&] { return h.server->GetNumClients() == 1 && h.game->GetClientStatusAt(0) == zNetServer::Timeout; }, 10.0));
  EXPECT_STREQ(Guid(6).c_str(), h.server->GetClientAt(0)->GetGuid().Get());
  EXPECT_STREQ("2", h.server->GetServerAttr("NumPlayers"));
  EXPECT_STREQ("open", h.server->GetServerAttr("Client1_Status"));
  EXPECT_STREQ("timeout", zNetServer::StatusName(h.game->GetClientStatusAt(0)));
  // A third player finds room; the game member comes back to its seat.
  Raw c(h.SessionPort()), g2(h.GamePort());
  c.Send(h.Handshake("Session") + "~joinsession " + Guid(7) + Z);
  g2.Send(h.Handshake("Game") + "~joinsession " + Guid(1) + Z);
  EXPECT_TRUE(h.RunUntil([&] { return c.Got("~joinaccepted") && g2.Got("~joinaccepted"); }, 10.0));
  EXPECT_EQ(2, h.server->GetNumClients());
  EXPECT_STREQ("connected", zNetServer::StatusName(h.game->GetClientStatusAt(0)));
  // Both leave the same way: nothing stays behind.
  b.Drop();
  c.Drop();
  EXPECT_TRUE(h.RunUntil([&] { return h.server->GetNumClients() == 0; }, 10.0));
  EXPECT_STREQ("1", h.server->GetServerAttr("NumPlayers"));
  EXPECT_EQ(nullptr, h.ks->Lookup("/sys/share/session/clients")->GetHead());
}

// Two connections that use one identifier: the second is denied in the
// lobby and in the game while the first lives.
void TwoConnectionsOneIdentifier(Hostile& h) {
  Raw a(h.SessionPort()), b(h.SessionPort()), g1(h.GamePort()), g2(h.GamePort());
  a.Send(h.Handshake("Session") + "~joinsession " + Guid(5) + Z);
  g1.Send(h.Handshake("Game") + "~joinsession " + Guid(1) + Z);
  ASSERT_TRUE(h.RunUntil([&] { return a.Got("~joinaccepted") && g1.Got("~joinaccepted"); }, 10.0));
  b.Send(h.Handshake("Session") + "~joinsession " + Guid(5) + Z);
  g2.Send(h.Handshake("Game") + "~joinsession " + Guid(1) + Z);
  EXPECT_TRUE(h.RunUntil([&] { return b.Got("~joindenied") && g2.Got("~joindenied"); }, 10.0));
  EXPECT_FALSE(b.Got("~joinaccepted"));
  EXPECT_EQ(1, h.server->GetNumClients());
  // Once the first is gone, the identifier may join from the other connection.
  a.Drop();
  ASSERT_TRUE(h.RunUntil([&] { return h.server->GetNumClients() == 0; }, 10.0));
  b.Send("~joinsession " + Guid(5) + Z);
  EXPECT_TRUE(h.RunUntil([&] { return b.Got("~joinaccepted"); }, 10.0));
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

// Another machine on the LAN, for the rows where the peer's address matters.
constexpr uint32_t OtherMachine = INADDR_LOOPBACK + 1;  // 127.0.0.2

// Sends `more` behind what `pending` holds, as much as the socket takes now
// (never waiting); the rest stays in `pending`, so no message is cut.
void Pump(Raw& r, std::string& pending, const std::string& more) {
  pending += more;
  if (pending.empty()) return;
  const ssize_t n = send(r.fd, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n > 0) pending.erase(0, (size_t)n);
}

// A member of a lobby filled from another machine: its connection, number,
// unsent bytes, and whether its join was accepted.
struct Member {
  std::unique_ptr<Raw> raw;
  int n;
  std::string pending;
  bool joined;
};

// Reads what the joined members got (and forgets it).
void DrainJoined(std::deque<Member>& members) {
  for (Member& m : members) {
    if (!m.joined) continue;
    m.raw->Received();
    m.raw->in.clear();
  }
}

// Joins members numbered `next` on from another machine until the lobby
// holds `count`, each with `attrs` attributes named "m<n>_<k>" (padded to
// `nameLength`) of `valueLength` characters, four at a time; each is in
// when it got its answer.
void FillLobby(Hostile& h, std::deque<Member>& members, int count, int attrs, int nameLength, int valueLength,
               int rcvbuf, int& next) {
  while ((int)members.size() < count) {
    const size_t from = members.size();
    for (int k = 0; k < 4 && (int)members.size() < count; k++, next++) {
      Member m{std::make_unique<Raw>(h.SessionPort(), rcvbuf, OtherMachine), next, "", false};
      const std::string g = Guid(1000 + next);
      std::string join = h.Handshake("Session") + "~joinsession " + g + Z;
      for (int a = 0; a < attrs; a++) {
        std::string name = "m" + std::to_string(next) + "_" + std::to_string(a);
        name.resize(std::max(name.size(), (size_t)nameLength), 'n');
        join += "~clientattr " + g + " " + name + " [" + std::string((size_t)valueLength, 'v') + "]" + Z;
      }
      Pump(*m.raw, m.pending, join);
      members.push_back(std::move(m));
    }
    ASSERT_TRUE(h.RunUntil(
        [&] {
          bool all = true;
          for (size_t i = from; i < members.size(); i++) {
            Member& m = members[i];
            Pump(*m.raw, m.pending, "");
            if (!m.joined && m.raw->Got("~joinaccepted")) m.joined = true;
            all = all && m.joined;
          }
          return all;
        },
        20.0));
    DrainJoined(members);
  }
}

// From another machine, 64 members of 32 attributes fill a lobby of 64
// while a browser watches; five times the member at position 0 leaves and a
// new one joins. Every later position moves up each time: the host's
// frames stay within the row's bound (the benchmark's release build
// holds them to 50 ms), and the browser's copy shows every member where it
// is now and nothing of those that left.
void DeparturesAtPositionZero(Hostile& h) {
  const int most = 64, attrs = zSessionClientContext::MaxClientAttrs;
  // Moving every position cost 0.4 s in the release build once; here, with
  // the sanitizers and on any machine, it must stay far below that.
  h.cpuBound = 0.150;
  h.game->Close();
  h.server->SetMaxNumClients(most);
  ASSERT_TRUE(h.RunUntil([&] { return h.client->GetNumServers() == 1; }, 10.0));
  const zSessionAttrPool& seen = h.client->GetServerAt(0)->GetServerAttrs();
  std::deque<Member> members;
  int next = 0;
  FillLobby(h, members, most, attrs, 0, 20, 0, next);
  if (::testing::Test::HasFatalFailure()) return;
  h.eachRound = [&] { DrainJoined(members); };
  // The member at position `pos` shows its first and last attribute there.
  auto shows = [&](const zSessionAttrPool& attrsSeen, int pos, int n) {
    for (int a : {0, attrs - 1}) {
      const std::string name = "Client" + std::to_string(pos) + "_m" + std::to_string(n) + "_" + std::to_string(a);
      if (!attrsSeen.Get(name.c_str())) return false;
    }
    return true;
  };
  // Every member shows at its position, and nothing is left of those that left.
  std::vector<int> left;
  auto consistent = [&](const zSessionAttrPool& attrsSeen) {
    for (int pos = 0; pos < most; pos++) {
      if (!shows(attrsSeen, pos, members[(size_t)pos].n)) return false;
      for (int gone : left) {
        if (attrsSeen.Get(("Client" + std::to_string(pos) + "_m" + std::to_string(gone) + "_0").c_str())) return false;
      }
    }
    return true;
  };
  for (int d = 0; d < 5; d++) {
    left.push_back(members.front().n);
    members.front().raw->Send("~leavesession " + Guid(1000 + members.front().n) + Z);
    members.pop_front();
    FillLobby(h, members, most, attrs, 0, 20, 0, next);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(h.RunUntil([&] { return consistent(seen); }, 20.0)) << "departure " << d;
  }
  h.eachRound = nullptr;
  ASSERT_EQ(most, h.server->GetNumClients());
  EXPECT_TRUE(consistent(h.server->GetServerAttrs()));
}

// How the members of a lobby filled from another machine read what the lobby sends.
enum class Reading { Always, Never, Stops };

// From another machine one attacker fills a lobby of 128 with members of
// 32 attributes of the longest names and values, reading what the lobby
// sends, never reading, or reading for the first second and then no more
// (their queues fill while the row runs), and has each send all of them
// anew every round for 3 s, while every tenth round the member at
// position 0 leaves and joins again at the end. The host's frames and heap
// stay within the row's bounds (the benchmark's release build holds the
// frames to 50 ms, at 300 and 1,024 members too), every member's send
// queue within its size, and a browser still gets what the host changes.
void BigLobby(Hostile& h, Reading reading) {
  const int most = 128, attrs = zSessionClientContext::MaxClientAttrs;
  // A lobby of 1,024 took 1 to 3 s a frame once, and 128 members whose queues
  // filled 137 ms in the release build; with the sanitizers the rounds take
  // about 0.1 s here and up to 0.15 s on a busy machine, and the release
  // build's 50 ms is the benchmark's to check.
  h.cpuBound = 0.250;
  h.game->Close();
  ASSERT_TRUE(h.server->SetMaxNumClients(most));
  ASSERT_TRUE(h.RunUntil([&] { return h.client->GetNumServers() == 1; }, 10.0));
  std::deque<Member> members;
  int next = 0;
  const int rcvbuf = reading == Reading::Always ? 0 : 4096;
  FillLobby(h, members, most, attrs, zNetMessage::MaxNameLength, zNetMessage::MaxValueLength, rcvbuf, next);
  if (::testing::Test::HasFatalFailure()) return;
  int round = 0;
  bool reads = reading != Reading::Never;
  const auto start = std::chrono::steady_clock::now();
  h.eachRound = [&] {
    round++;
    if (reading == Reading::Stops && std::chrono::steady_clock::now() - start > std::chrono::seconds(1)) reads = false;
    if (round % 10 == 0) {
      members.front().raw->Send("~leavesession " + Guid(1000 + members.front().n) + Z);
      members.pop_front();
      // It comes back under a new number at the end (its answer is read with the others).
      Member m{std::make_unique<Raw>(h.SessionPort(), rcvbuf, OtherMachine), next++, "", true};
      Pump(*m.raw, m.pending, h.Handshake("Session") + "~joinsession " + Guid(1000 + m.n) + Z);
      members.push_back(std::move(m));
    }
    for (Member& m : members) {
      const std::string g = Guid(1000 + m.n);
      std::string batch;
      if (m.pending.empty()) {
        for (int a = 0; a < attrs; a++) {
          std::string name = "m" + std::to_string(m.n) + "_" + std::to_string(a);
          name.resize(zNetMessage::MaxNameLength, 'n');
          std::string value = std::to_string(round);
          value.resize(zNetMessage::MaxValueLength, 'w');
          batch += "~clientattr " + g + " " + name + " [" + value + "]" + Z;
        }
      }
      Pump(*m.raw, m.pending, batch);
      if (reads) {
        m.raw->Received();
        m.raw->in.clear();
      }
    }
  };
  h.Run(reading == Reading::Stops ? 4.0 : 3.0);
  // A busy machine can slow the rounds so that no member has left yet: the
  // row goes on until one has.
  EXPECT_TRUE(h.RunUntil([&] { return round > 10; }, 30.0)) << round << " rounds";
  h.eachRound = nullptr;
  // Each member's queue holds at most its size, whatever it reads.
  for (int i = 0; i < h.server->GetNumClients(); i++) {
    EXPECT_LE(h.server->GetIpcServer()->GetPendingOut(h.server->GetClientAt(i)->GetIpcClientId()),
              zSessionServer::SendQueueBytes);
  }
  h.server->SetServerAttr("Map", "harbour");
  EXPECT_TRUE(h.RunUntil(
      [&] {
        const zSessionServerContext* p = h.client->GetServerAt(0);
        const char* map = p ? p->GetServerAttrs().Get("Map") : nullptr;
        return map && 0 == strcmp(map, "harbour");
      },
      20.0));
}

void BigLobbyReading(Hostile& h) { BigLobby(h, Reading::Always); }

void BigLobbyNotReading(Hostile& h) { BigLobby(h, Reading::Never); }

void BigLobbyStopsReading(Hostile& h) { BigLobby(h, Reading::Stops); }

// A Raw for a connection a fake lobby accepted.
std::unique_ptr<Raw> Adopt(int fd) {
  auto raw = std::make_unique<Raw>(0);
  close(raw->fd);
  raw->fd = fd;
  return raw;
}

// A listening socket of a fake lobby on `host` (host byte order) at `port`, or -1.
int FakeLobby(uint32_t host, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_port = htons((uint16_t)port);
  sa.sin_addr.s_addr = htonl(host);
  if (bind(fd, (sockaddr*)&sa, sizeof(sa)) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Eight lobbies of hosts of their own (127.0.0.2 to 127.0.0.9) announce
// themselves to the browser; each fills its proxy with 2,000 attributes of
// 40 positions and then streams "~serverattr Client1_Status [open]" for 3 s.
// The browser's frames stay within the table's bound (each message costs
// it a constant, and its proxies read a bounded amount a frame), every
// proxy holds the values of the other positions and none of position 1.
void HostileHosts(Hostile& h) {
  // Eight copies of 2,000 attributes arriving cost 57 ms of CPU in one round once on a loaded machine (the
  // benchmark's release build holds this attack to 50 ms); scanning a copy for each message cost 372 ms.
  h.cpuBound = 0.150;
  h.server->Close();
  std::vector<int> lobbies;
  for (uint32_t k = 0; k < 8; k++) {
    const int fd = FakeLobby(OtherMachine + k, h.SessionPort());
    ASSERT_GE(fd, 0) << "127.0.0." << 2 + k;
    lobbies.push_back(fd);
  }
  std::string fill;
  for (int i = 0; i < 2000; i++) fill += "~serverattr Client" + std::to_string(i % 40) + "_A" + std::to_string(i) + " [x]" + Z;
  std::string opens;
  while (opens.size() < 16 * 1024) opens += "~serverattr Client1_Status [open]" + Z;
  struct Conn {
    std::unique_ptr<Raw> raw;
    std::string pending;
  };
  std::vector<Conn> conns;
  auto announce = [&] {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(zIpcAddress::PortNumFromName((h.app + "Broadcast").c_str()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int k = 0; k < 8; k++) {
      const std::string msg = "~session " + Guid(300 + k) + " " + h.app + " 1.0 127.0.0." + std::to_string(2 + k) + " " +
                              h.app + "Session" + Z;
      sendto(fd, msg.data(), msg.size(), 0, (sockaddr*)&to, sizeof(to));
    }
    close(fd);
  };
  auto serve = [&] {
    for (int l : lobbies) {
      const int c = accept4(l, nullptr, nullptr, SOCK_NONBLOCK);
      if (c < 0) continue;
      Conn conn{Adopt(c), ""};
      Pump(*conn.raw, conn.pending, fill);
      conns.push_back(std::move(conn));
    }
    for (Conn& c : conns) {
      c.raw->Received();
      c.raw->in.clear();
      Pump(*c.raw, c.pending, c.pending.empty() ? opens : "");
    }
  };
  int rounds = 0;
  h.eachRound = [&] {
    if (rounds++ % 50 == 0) announce();
    serve();
  };
  ASSERT_TRUE(h.RunUntil([&] { return conns.size() == 8; }, 20.0));
  h.Run(3.0);
  h.eachRound = nullptr;
  ASSERT_EQ(8, h.client->GetNumServers());
  for (int i = 0; i < 8; i++) {
    const zSessionAttrPool& seen = h.client->GetServerAt(i)->GetServerAttrs();
    EXPECT_STREQ("x", seen.Get("Client2_A2"));
    EXPECT_STREQ("x", seen.Get("Client39_A1999"));
    EXPECT_EQ(nullptr, seen.Get("Client1_A1"));
    EXPECT_STREQ("open", seen.Get("Client1_Status"));
  }
  conns.clear();
  for (int l : lobbies) close(l);
  EXPECT_TRUE(h.server->Open());
}

// The bytes of the lines starting with one of `owners` among what the log
// holds from `from` on.
size_t LinesOf(Hostile& h, size_t from, std::initializer_list<const char*> owners) {
  const std::string all = h.log.Text();
  const std::string text = all.substr(std::min(from, all.size()));
  size_t bytes = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    for (const char* o : owners) {
      if (text.compare(at, strlen(o), o) == 0) {
        bytes += end - at;
        break;
      }
    }
    at = end;
  }
  return bytes;
}

// One connection joins with 40 attributes (8 over the cap), leaves and
// joins again under a fresh identifier, for 3 s: each member record logs
// its refusal once, and every line goes through the lobby's budgets, so
// the lobby's log grows by a few KB a second.
void RefusalChurn(Hostile& h) {
  Raw s(h.SessionPort());
  s.Send(h.Handshake("Session"));
  h.Run(0.1);
  const size_t before = h.log.Size();
  const auto start = std::chrono::steady_clock::now();
  int joins = 0;
  std::string pending;
  h.eachRound = [&] {
    if (!pending.empty()) return Pump(s, pending, "");
    const std::string g = Guid(5000 + joins++);
    std::string batch = "~joinsession " + g + Z;
    for (int a = 0; a < 40; a++) batch += "~clientattr " + g + " R" + std::to_string(a) + " [x]" + Z;
    Pump(s, pending, batch + "~leavesession " + g + Z);
    s.Received();
    s.in.clear();
  };
  h.Run(3.0);
  h.eachRound = nullptr;
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const size_t grew = LinesOf(h, before, {"zSessionServer", "zSessionAttrPool"});
  std::printf("refusals: %d joins in %.1f s, the lobby logged %zu bytes\n", joins, took, grew);
  EXPECT_GT(joins, 100);
  EXPECT_TRUE(h.log.Has("zSessionServer: all peers: "));
  EXPECT_LT((double)grew, 5 * 1024 * took + 2048);
}

// Connections from 300 addresses (127.0.1.1 to 127.0.2.44) each send a
// message the lobby ignores and a malformed join, and each sends an
// announcement with a broken field, for 3 s: the lobby's and the browser's
// lines (reports of what was held back included) grow the log by a few KB
// a second.
void ManyAddresses(Hostile& h) {
  const size_t before = h.log.Size();
  const auto start = std::chrono::steady_clock::now();
  std::deque<std::unique_ptr<Raw>> open;
  const int udp = socket(AF_INET, SOCK_DGRAM, 0);
  int sent = 0;
  h.eachRound = [&] {
    for (int k = 0; k < 4; k++, sent++) {
      const uint32_t from = (127u << 24) + (1u << 8) + 1u + (uint32_t)(sent % 300);
      open.push_back(std::make_unique<Raw>(h.SessionPort(), 0, from));
      open.back()->Send(h.Handshake("Session") + "~nonsense" + std::to_string(sent) + Z + "~joinsession x" + Z);
      if (open.size() > 8) open.pop_front();
      const int u = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in self = {};
      self.sin_family = AF_INET;
      self.sin_addr.s_addr = htonl(from);
      bind(u, (sockaddr*)&self, sizeof(self));
      sockaddr_in to = {};
      to.sin_family = AF_INET;
      to.sin_port = htons(zIpcAddress::PortNumFromName((h.app + "Broadcast").c_str()));
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      const std::string msg = "~session broken " + h.app + Z;
      sendto(u, msg.data(), msg.size(), 0, (sockaddr*)&to, sizeof(to));
      close(u);
    }
  };
  h.Run(3.0);
  h.eachRound = nullptr;
  open.clear();
  close(udp);
  // What the budgets held back is reported as the connections go.
  h.Run(1.2);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const size_t lobby = LinesOf(h, before, {"zSessionServer"});
  const size_t browser = LinesOf(h, before, {"zSessionClient"});
  std::printf("%d connections and announcements from 300 addresses in %.1f s: lobby %zu, browser %zu bytes\n", sent,
              took, lobby, browser);
  EXPECT_GT(sent, 600);
  EXPECT_TRUE(h.log.Has("zSessionClient Warning: broken message"));
  EXPECT_LT((double)lobby, 4 * 1024 * took + 2048);
  EXPECT_LT((double)browser, 4 * 1024 * took + 2048);
}

// A member from another machine sets its attribute "Status" to "open" and
// its name, and leaves; the next member at its position sends no name: the
// browser's copy shows no name there.
void StatusOpenLeavesNoName(Hostile& h) {
  ASSERT_TRUE(h.RunUntil([&] { return h.client->GetNumServers() == 1; }, 10.0));
  const zSessionAttrPool& seen = h.client->GetServerAt(0)->GetServerAttrs();
  Raw alice(h.SessionPort(), 0, OtherMachine);
  alice.Send(h.Handshake("Session") + "~joinsession " + Guid(6) + Z + "~clientattr " + Guid(6) + " Status [open]" + Z +
             "~clientattr " + Guid(6) + " PlayerName [Alice]" + Z);
  ASSERT_TRUE(h.RunUntil(
      [&] {
        const char* name = seen.Get("Client0_PlayerName");
        return name && 0 == strcmp(name, "Alice");
      },
      10.0));
  EXPECT_STREQ("joined", seen.Get("Client0_Status"));
  alice.Send("~leavesession " + Guid(6) + Z);
  ASSERT_TRUE(h.RunUntil([&] { return h.server->GetNumClients() == 0; }, 10.0));
  h.Run(0.3);
  Raw bob(h.SessionPort(), 0, OtherMachine);
  bob.Send(h.Handshake("Session") + "~joinsession " + Guid(7) + Z);
  ASSERT_TRUE(h.RunUntil(
      [&] {
        const char* status = seen.Get("Client0_Status");
        return h.server->GetNumClients() == 1 && status && 0 == strcmp(status, "joined");
      },
      10.0));
  h.Run(0.3);
  EXPECT_EQ(nullptr, seen.Get("Client0_PlayerName"));
}

// Four threads on another machine (127.0.0.2) open connections to the
// lobby's and the game's port, send the handshake and drop them again a
// few connections later, as fast as they go, for 15 s (and on until the
// players below tried ten times each). Meanwhile players on 127.0.0.1 join
// the lobby and the game and leave again, one after the other, and the
// fixture's lobby browser joins the session: at least 90 % of the joins
// succeed, each within 10 s.
void ChurnFromAnotherAddress(Hostile& h) {
  h.server->SetMaxNumClients(16);
  std::atomic<bool> stop{false};
  std::atomic<long> churned{0};
  const int sessionPort = h.SessionPort(), gamePort = h.GamePort();
  const std::string sessionHello = h.Handshake("Session"), gameHello = h.Handshake("Game");
  // Each thread holds its last 8 connections and drops the oldest for each new one: every waiting place
  // the attacker holds is young.
  auto attacker = [&](int k) {
    std::vector<int> held;
    for (int i = k; !stop; i++) {
      if (held.size() >= 8) {
        close(held.front());
        held.erase(held.begin());
      }
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in local = {};
      local.sin_family = AF_INET;
      local.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);
      sockaddr_in to = {};
      to.sin_family = AF_INET;
      to.sin_port = htons((uint16_t)(i % 2 ? sessionPort : gamePort));
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(fd, (sockaddr*)&local, sizeof(local)) == 0 && connect(fd, (sockaddr*)&to, sizeof(to)) == 0) {
        const std::string& hello = i % 2 ? sessionHello : gameHello;
        send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
        churned++;
      }
      held.push_back(fd);
    }
    for (int fd : held) close(fd);
  };
  std::vector<std::thread> attackers;
  for (int k = 0; k < 4; k++) attackers.emplace_back(attacker, k);
  int lobbyJoins = 0, lobbyIn = 0, gameJoins = 0, gameIn = 0;
  bool browserIn = false;
  // One join: connect (a connection request the full backlog dropped is sent again a second later), say
  // hello, and get the answer, within 10 s; true when it was accepted. The connection is left to `conn`.
  auto join = [&](std::unique_ptr<Raw>& conn, int port, const std::string& hello) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto left = [&] { return std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count(); };
    conn = std::make_unique<Raw>(port);
    const bool up = h.RunUntil(
        [&] {
          pollfd p = {conn->fd, POLLOUT, 0};
          return poll(&p, 1, 0) == 1;
        },
        left());
    if (!up || conn->Send(hello) != hello.size()) return false;
    return h.RunUntil([&] { return conn->Got("~joinaccepted"); }, left());
  };
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::seconds(15);
  const auto last = start + std::chrono::seconds(90);
  for (int i = 0; std::chrono::steady_clock::now() < end ||
                  ((lobbyJoins < 10 || gameJoins < 10) && std::chrono::steady_clock::now() < last);
       i++) {
    {
      // A new player each time, into a lobby with room for all of them.
      const std::string guid = Guid(1000 + i);
      std::unique_ptr<Raw> player;
      lobbyJoins++;
      if (join(player, sessionPort, h.Handshake("Session") + "~joinsession " + guid + Z)) lobbyIn++;
      player->Send("~leavesession " + guid + Z);
    }
    {
      // The game's two seats in turn: each has had a round to see its last member go.
      std::unique_ptr<Raw> seat;
      gameJoins++;
      if (join(seat, gamePort, h.Handshake("Game") + "~joinsession " + Guid(1 + i % 2) + Z)) gameIn++;
      seat->Drop();
      h.RunUntil([&] { return h.game->GetClientStatusAt(i % 2) != zNetServer::Connected; }, 10.0);
    }
    // The browser finds the session and joins it once.
    if (!browserIn && h.client->GetNumServers() == 1 && !h.client->IsJoined()) {
      h.client->JoinSession(h.client->GetServerAt(0)->GetSessionGuid().Get());
    }
    if (!browserIn && h.client->IsJoinAccepted()) browserIn = true;
  }
  stop = true;
  for (auto& t : attackers) t.join();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("churn from 127.0.0.2: %ld connections in %.1f s; lobby joins %d of %d, game joins %d of %d, browser %s\n",
              churned.load(), took, lobbyIn, lobbyJoins, gameIn, gameJoins, browserIn ? "joined" : "did not join");
  // Fast enough that every connection the attacker holds (32) is younger than a second: a churn that kept
  // every waiting place too young to be closed by a newcomer, before.
  EXPECT_GT(churned.load(), (long)(took * 40));
  EXPECT_GE(lobbyJoins, 10);
  EXPECT_GE(gameJoins, 10);
  EXPECT_GE(lobbyIn * 10, lobbyJoins * 9);
  EXPECT_GE(gameIn * 10, gameJoins * 9);
  EXPECT_TRUE(browserIn);
}

// Members of the lobby and a member of the game go quiet: their links drop
// out for 10 s (nothing reaches them, so they acknowledge nothing), the
// outages starting at moments spread over the keepalive cycle, while the
// host has news for them; another lobby member's and another game member's
// machine vanish for good. Every member whose link came back stays and gets
// the news; the vanished ones are found within 20 s.
void LinkOutages(Hostile& h) {
  h.server->SetMaxNumClients(8);
  std::vector<std::unique_ptr<Raw>> members;
  for (int i = 0; i < 6; i++) {
    members.push_back(std::make_unique<Raw>(h.SessionPort()));
    members.back()->Send(h.Handshake("Session") + "~joinsession " + Guid(10 + i) + Z);
  }
  Raw gone(h.SessionPort()), seat(h.GamePort()), goneSeat(h.GamePort());
  gone.Send(h.Handshake("Session") + "~joinsession " + Guid(20) + Z);
  seat.Send(h.Handshake("Game") + "~joinsession " + Guid(1) + Z);
  goneSeat.Send(h.Handshake("Game") + "~joinsession " + Guid(2) + Z);
  ASSERT_TRUE(h.RunUntil(
      [&] {
        return h.server->GetNumClients() == 7 && h.game->GetClientStatusAt(0) == zNetServer::Connected &&
               h.game->GetClientStatusAt(1) == zNetServer::Connected;
      },
      30.0));
  // Idle a while: the keepalive probes go and are answered.
  h.Run(3.0);
  for (auto& m : members) m->Received();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(gone.Vanish());
  ASSERT_TRUE(goneSeat.Vanish());
  // News for every member as the first outage starts: that member has data outstanding through it.
  h.server->SetServerAttr("Map", "harbour");
  struct Outage {
    Raw* raw;
    double from;
    bool on = false, over = false;
  };
  std::vector<Outage> outages;
  for (size_t i = 0; i < members.size(); i++) outages.push_back({members[i].get(), 0.4 * (double)i});
  outages.push_back({&seat, 1.0});
  const double length = 10.0;
  ASSERT_TRUE(h.RunUntil(
      [&] {
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bool allOver = true;
        for (Outage& o : outages) {
          if (!o.on && now >= o.from) o.on = o.raw->Vanish();
          if (o.on && !o.over && now >= o.from + length) o.over = o.raw->Return();
          allOver = allOver && o.over;
        }
        return allOver;
      },
      60.0));
  EXPECT_TRUE(h.RunUntil(
      [&] { return h.server->GetNumClients() == 6 && h.game->GetClientStatusAt(1) == zNetServer::Timeout; }, 60.0));
  const double found = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("outages of %.0f s survived, vanished members found after %.1f s\n", length, found);
  EXPECT_LE(found, 20.0);
  EXPECT_EQ(6, h.server->GetNumClients());
  for (auto& m : members) EXPECT_TRUE(h.RunUntil([&] { return m->Got("~serverattr Map [harbour]"); }, 10.0));
  for (auto& m : members) EXPECT_FALSE(m->ClosedByServer());
  EXPECT_FALSE(seat.ClosedByServer());
  EXPECT_STREQ("connected", zNetServer::StatusName(h.game->GetClientStatusAt(0)));
  EXPECT_STREQ("timeout", zNetServer::StatusName(h.game->GetClientStatusAt(1)));
}

// 300 machines (127.0.1.0 to 127.0.2.43) connect to the game port in turn,
// send what no member would (strings before their join, messages of a
// connection without a seat) and go, for 5 s: the game server's log grows
// by at most a few KB a second. (The lobby and the browser are closed
// meanwhile, so that the log is the game server's.)
void GameLogFromManyAddresses(Hostile& h) {
  h.client->Close();
  h.server->Close();
  h.Run(0.2);
  const size_t logBefore = h.log.Size();
  const auto start = std::chrono::steady_clock::now();
  int connections = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    std::vector<std::unique_ptr<Raw>> batch;
    for (int i = 0; i < 20; i++, connections++) {
      batch.push_back(std::make_unique<Raw>(h.GamePort(), 0, (127u << 24) + 256 + (uint32_t)(connections % 300)));
      batch.back()->Send(h.Handshake("Game") + "move 1 2" + Z + "~joinsession not-an-id" + Z + "~closesession" + Z +
                         "~bogus " + std::string(300, 'x') + Z);
    }
    h.Run(0.01);
  }
  h.Run(0.5);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const size_t grew = h.log.Size() - logBefore;
  std::printf("game port: %d connections from 300 addresses, the log grew %.0f bytes a second\n", connections,
              (double)grew / took);
  EXPECT_GT(connections, 500);
  EXPECT_LT((double)grew / took, 4.0 * 1024);
  // Far more lines than that were caused: the budget of all connections held them back.
  EXPECT_GT(h.game->GetNumLinesHeldBack(), 0);
  EXPECT_TRUE(h.game->IsOpen());
  EXPECT_TRUE(h.server->Open());
}

// A second game server on this machine's game port: it does not open, says
// so in one line naming the port, and the first one takes its members.
void TakenGamePort(Hostile& h) {
  zNetServer* second = h.New<zNetServer>("znetserver", "/test/game2");
  second->SetPortName((h.app + "Game").c_str());
  second->BeginClients(1);
  second->SetClientGuid(0, Guid(2).c_str());
  ztest::ScriptCmd open(second, "open");
  open.Run();
  EXPECT_FALSE(open.Out()->GetB());
  ztest::ScriptCmd isOpen(second, "isopen");
  isOpen.Run();
  EXPECT_FALSE(isOpen.Out()->GetB());
  EXPECT_EQ(1, h.log.Count("game port '" + h.app + "Game' (" + std::to_string(h.GamePort()) + ") is taken"));
  second->Release();
  Raw seat(h.GamePort());
  seat.Send(h.Handshake("Game") + "~joinsession " + Guid(2) + Z);
  EXPECT_TRUE(h.RunUntil([&] { return seat.Got("~joinaccepted"); }, 10.0));
  EXPECT_STREQ("connected", zNetServer::StatusName(h.game->GetClientStatusAt(1)));
}

// What a web page's fetch sends to `port` (POST, no-cors, a text body), with `body` as its body.
std::string FetchPost(int port, const std::string& body) {
  return "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nConnection: keep-alive\r\nUser-Agent: Mozilla/5.0 (X11; Linux x86_64)\r\nAccept: */*\r\n"
         "Origin: http://example.com\r\nSec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: no-cors\r\n"
         "Content-Type: text/plain;charset=UTF-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Sends `bytes` on a connection of its own to `port` and runs until the server reset it; true when it was
// reset and no answer to a join came before.
bool ResetWithoutAnswer(Hostile& h, int port, const std::string& bytes) {
  Raw page(port);
  size_t sent = 0;
  const bool reset = h.RunUntil([&] {
    if (sent < bytes.size()) sent += page.Send(bytes.substr(sent));
    return page.TcpState() == TCP_CLOSE;
  }, 10.0);
  const std::string& got = page.Received();
  EXPECT_EQ(std::string::npos, got.find("~join")) << got;
  return reset && got.empty();
}

// A first message longer than the 4,095-byte receive buffer, then the
// lobby's handshake, a join and a name: as a web page's fetch POST sends
// it (a text body of 5,000 x first) and as the bytes alone. Each
// connection is reset with no answer to its join, nothing of it reaches
// the members, and a real member is served as ever.
void OverlongFirstOnTheLobby(Hostile& h) {
  Raw member(h.SessionPort());
  member.Send(h.Handshake("Session") + "~joinsession " + Guid(7) + Z + "~clientattr " + Guid(7) + " PlayerName [Ann]" + Z);
  ASSERT_TRUE(h.RunUntil([&] { return member.Got("~joinaccepted"); }, 10.0));
  const std::string body = std::string(5000, 'x') + Z + h.Handshake("Session") + "~joinsession " + Guid(8) + Z +
                           "~clientattr " + Guid(8) + " PlayerName [FromAWebPage]" + Z;
  EXPECT_TRUE(ResetWithoutAnswer(h, h.SessionPort(), FetchPost(h.SessionPort(), body)));
  EXPECT_TRUE(ResetWithoutAnswer(h, h.SessionPort(), body));
  // 4,095 bytes without a NUL, then the rest.
  EXPECT_TRUE(ResetWithoutAnswer(h, h.SessionPort(), std::string(4095, 'y') + body));
  ASSERT_TRUE(Settled(h, member));
  h.Run(0.3);
  EXPECT_EQ(1, h.server->GetNumClients());
  EXPECT_EQ(std::string::npos, member.Received().find("FromAWebPage"));
  EXPECT_FALSE(h.log.Has("FromAWebPage"));
  EXPECT_TRUE(h.log.Has("first message longer than"));
}

// The same on the game port: a join behind an over-long first message gets
// no "~joinaccepted" and no "~joindenied", the seat stays waiting, and its
// member joins as ever.
void OverlongFirstOnTheGamePort(Hostile& h) {
  for (int seat = 1; seat <= 2; seat++) {
    const std::string body = std::string(5000, 'x') + Z + h.Handshake("Game") + "~joinsession " + Guid(seat) + Z;
    EXPECT_TRUE(ResetWithoutAnswer(h, h.GamePort(), FetchPost(h.GamePort(), body)));
    EXPECT_TRUE(ResetWithoutAnswer(h, h.GamePort(), body));
    // One with a guid no seat has, which would be denied.
    EXPECT_TRUE(ResetWithoutAnswer(h, h.GamePort(), std::string(5000, 'x') + Z + h.Handshake("Game") + "~joinsession " +
                                                        Guid(99) + Z));
  }
  h.Run(0.3);
  EXPECT_EQ(zNetServer::Waiting, h.game->GetClientStatusAt(0));
  EXPECT_EQ(zNetServer::Waiting, h.game->GetClientStatusAt(1));
  Raw seat(h.GamePort());
  seat.Send(h.Handshake("Game") + "~joinsession " + Guid(1) + Z);
  EXPECT_TRUE(h.RunUntil([&] { return seat.Got("~joinaccepted"); }, 10.0));
  EXPECT_STREQ("connected", zNetServer::StatusName(h.game->GetClientStatusAt(0)));
}

// The connection flood of the rows below: 2,000 connections a second from
// 250 addresses (127.10.1.1 to 127.10.1.250, standing for 250 machines),
// none of which sends a byte, while the host runs at 60 frames a second.
constexpr int FloodAddresses = 250;
constexpr double FloodPerSecond = 2000.0;
constexpr double FloodSeconds = 6.0;

// A real player on 127.0.0.1 who tries to join every 0.3 s, the handshake
// and the join sent together (`greeting` of the n-th try), one try at a
// time, driven once a frame: a try succeeds when "~joinaccepted" arrives
// within 5 s, and then the player goes (`leave`).
struct Joiner {
  Joiner(int port, std::function<std::string(int)> greeting, std::function<void(Raw&, int)> leave)
      : port(port), greeting(std::move(greeting)), leave(std::move(leave)) {}
  int port;
  std::function<std::string(int)> greeting;
  std::function<void(Raw&, int)> leave;
  std::unique_ptr<Raw> conn;
  bool sent = false;
  std::chrono::steady_clock::time_point started, next;
  int tried = 0, in = 0;
  void Frame() {
    const auto now = std::chrono::steady_clock::now();
    if (!conn && now >= next) {
      conn = std::make_unique<Raw>(port);
      sent = false;
      tried++;
      started = now;
      next = now + std::chrono::milliseconds(300);
    }
    if (!conn) return;
    if (!sent) {
      // As soon as the connection is made (on loopback mostly at once).
      pollfd p = {conn->fd, POLLOUT, 0};
      const std::string hello = greeting(tried - 1);
      if (poll(&p, 1, 0) == 1 && !(p.revents & (POLLERR | POLLHUP))) sent = conn->Send(hello) == hello.size();
    }
    const bool closed = conn->ClosedByServer();
    if (sent && conn->Got("~joinaccepted")) {
      in++;
      leave(*conn, tried - 1);
      conn.reset();
    } else if (closed || now - started > std::chrono::seconds(5)) {
      conn.reset();
    }
  }
};

// The lobby under the flood (each of its connections sending `hello` as
// soon as it is made): a player joins it every 0.3 s (each a new player
// that leaves again), and the fixture's lobby browser, which found the
// lobby before, looks at it every frame and joins it, stays half a second,
// leaves and joins again. At least 90 % of the browser's joins get in, and
// it lists the lobby with its attributes in at least 90 % of its looks;
// so do at least 90 % of the players' joins when `players` says so.
void LobbyFlood(Hostile& h, const std::string& hello, bool players) {
  h.frameSeconds = 1.0 / 60.0;
  ASSERT_TRUE(h.RunUntil(
      [&] {
        const zSessionServerContext* p = h.client->GetServerAt(0);
        return p && p->GetServerAttrs().Get("PlayerName");
      },
      10.0));
  const std::string session = h.server->GetSessionGuid().Get();
  Joiner player(h.SessionPort(),
                [&](int n) { return h.Handshake("Session") + "~joinsession " + Guid(1000 + n) + Z; },
                [&](Raw& r, int n) {
                  r.Send("~leavesession " + Guid(1000 + n) + Z);
                  r.Drop();
                });
  int looks = 0, listed = 0, browserTried = 0, browserIn = 0;
  bool waiting = false;
  std::chrono::steady_clock::time_point since, nextJoin = std::chrono::steady_clock::now();
  h.eachRound = [&] {
    player.Frame();
    const auto now = std::chrono::steady_clock::now();
    looks++;
    const zSessionServerContext* p = h.client->FindServer(session.c_str());
    if (p && p->GetServerAttrs().Get("PlayerName")) listed++;
    if (waiting) {
      if (h.client->IsJoinAccepted()) {
        browserIn++;
        waiting = false;
        since = now;
      } else if (!p || h.client->IsJoinDenied() || now - since > std::chrono::seconds(5)) {
        // Denied, or the proxy went (and took the join with it), or no answer in time.
        waiting = false;
        h.client->LeaveSession();
        nextJoin = now + std::chrono::milliseconds(500);
      }
    } else if (h.client->IsJoined()) {
      if (now - since > std::chrono::milliseconds(500)) {
        h.client->LeaveSession();
        nextJoin = now + std::chrono::milliseconds(500);
      }
    } else if (now >= nextJoin && p) {
      browserTried++;
      waiting = h.client->JoinSession(session.c_str());
      since = now;
    }
  };
  ztest::ConnFlood flood(h.SessionPort(), FloodAddresses, FloodPerSecond, 64, hello);
  h.Run(FloodSeconds);
  flood.Stop();
  h.eachRound = nullptr;
  std::printf("lobby flooded by %.0f connections a second%s from %d addresses for %.0f s: players' joins %d of %d, "
              "browser listed the lobby in %d of %d looks and joined %d of %d times; longest frame %.1f ms\n",
              flood.Rate(), hello.empty() ? "" : " with handshakes", FloodAddresses, FloodSeconds, player.in,
              player.tried, listed, looks, browserIn, browserTried, h.longestWall * 1000.0);
  // The flood ran near its rate (on a loaded machine it may fall short; half of it still fills every
  // waiting place many times a frame).
  EXPECT_GT(flood.Rate(), FloodPerSecond / 2);
  if (players) {
    EXPECT_GE(player.tried, 10);
    EXPECT_GE(player.in * 10, player.tried * 9);
  }
  EXPECT_GE(browserTried, 3);
  EXPECT_GE(browserIn * 10, browserTried * 9);
  EXPECT_GE(listed * 10, looks * 9);
}

void FloodOnTheLobby(Hostile& h) { LobbyFlood(h, "", true); }

// The same flood, each connection sending the lobby's handshake: the
// browser keeps its connection (it showed its handshake before the flood,
// and again as a member that left), so it lists and joins as before. The
// flood's connections that showed theirs first hold the other places kept
// for such connections, and the rest compete with the players', whose
// joins the lobby reads only once a frame: no share of those is promised.
void HandshakeFloodOnTheLobby(Hostile& h) { LobbyFlood(h, h.Handshake("Session"), false); }

// The game port under the flood: a member joins one of the two seats every
// 0.3 s (the seats in turn) and drops again; at least 90 % of the joins get
// in.
void FloodOnTheGamePort(Hostile& h) {
  h.frameSeconds = 1.0 / 60.0;
  Joiner player(h.GamePort(), [&](int n) { return h.Handshake("Game") + "~joinsession " + Guid(1 + n % 2) + Z; },
                [&](Raw& r, int) { r.Drop(); });
  h.eachRound = [&] { player.Frame(); };
  ztest::ConnFlood flood(h.GamePort(), FloodAddresses, FloodPerSecond);
  h.Run(FloodSeconds);
  flood.Stop();
  h.eachRound = nullptr;
  std::printf("game port flooded by %.0f connections a second from %d addresses for %.0f s: joins %d of %d; longest "
              "frame %.1f ms\n",
              flood.Rate(), FloodAddresses, FloodSeconds, player.in, player.tried, h.longestWall * 1000.0);
  EXPECT_GT(flood.Rate(), FloodPerSecond / 2);
  EXPECT_GE(player.tried, 10);
  EXPECT_GE(player.in * 10, player.tried * 9);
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
      {"a stale name at a new member's position", StaleName},
      {"one peer filling the attribute store", FilledStore},
      {"a flipping attribute and a slow reader", FlippingAttributeAndASlowReader},
      {"idle connections, then a real join", IdleConnectionsThenARealJoin},
      {"a member whose machine vanished", VanishedMember},
      {"reconnect churn", ReconnectChurn},
      {"a taken port", TakenPort},
      {"departures at position 0 of a 64-member lobby", DeparturesAtPositionZero},
      {"128 members from one address, reading", BigLobbyReading},
      {"128 members from one address, not reading", BigLobbyNotReading},
      {"128 members from one address that stop reading", BigLobbyStopsReading},
      {"8 hostile lobbies streaming an opened position", HostileHosts},
      {"a refused attribute on every join", RefusalChurn},
      {"300 addresses", ManyAddresses},
      {"a member's own Status and the next member's name", StatusOpenLeavesNoName},
      {"churn from another address for 15 s", ChurnFromAnotherAddress},
      {"links that drop out for 10 s, machines that vanish", LinkOutages},
      {"300 addresses on the game port", GameLogFromManyAddresses},
      {"a taken game port", TakenGamePort},
      {"an over-long first message, then a join, on the lobby", OverlongFirstOnTheLobby},
      {"an over-long first message, then a join, on the game port", OverlongFirstOnTheGamePort},
      {"2,000 connections a second from 250 addresses on the lobby", FloodOnTheLobby},
      {"2,000 connections a second from 250 addresses on the game port", FloodOnTheGamePort},
      {"2,000 connections a second from 250 addresses with handshakes on the lobby", HandshakeFloodOnTheLobby},
};

TEST_P(Hostile, Table) {
  const Row& row = rows[GetParam()];
  SCOPED_TRACE(row.name);
  const long before = HeapKiB();
  row.attack(*this);
  // The work of a Trigger round stays within 50 ms of CPU (or the row's
  // bound, for the rows whose 50 ms the benchmark's release build checks),
  // but for the few longest rounds a busy machine can stretch.
  // The time it slept is there to catch a blocking wait (a blocking connect
  // or send takes a second or more): 0.75 s still catches a 1 s block, while
  // a loaded machine only makes a round wait longer to run (that has
  // stretched a round's wall time to seconds), which does not count.
  EXPECT_LT(LongestButAFew(), cpuBound) << "longest Trigger but a few " << LongestButAFew() << " s of CPU (longest "
                                        << longest << " s, " << roundsCpu.size() << " rounds)";
  EXPECT_LT(longestSlept, 0.750) << "longest Trigger asleep " << longestSlept << " s (" << longestWall << " s of wall time)";
  ExpectWithinCaps();
  EXPECT_TRUE(server->IsOpen());
  // Live heap after the flood; the captured log is the test's own and does not count.
  EXPECT_LT(HeapKiB() - before - (long)(log.Capacity() / 1024), 64 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Rows, Hostile, ::testing::Range(0, (int)(sizeof(rows) / sizeof(rows[0]))));

// A browser that only reads a lobby's attributes, on real sockets: the
// lobby keeps its connection however long it browses (here longer than the
// 5 s a connection once had to join), the session stays listed every frame
// with its attributes, a changed attribute reaches it, and it joins on the
// same connection.
using Browsing = Hostile;

TEST_F(Browsing, AProxyStaysConnectedWhileItBrowsesAndJoinsLater) {
  ASSERT_TRUE(RunUntil(
      [&] {
        const zSessionServerContext* p = client->GetServerAt(0);
        return p && p->GetServerAttrs().Get("PlayerName");
      },
      10.0));
  zSessionServerContext* proxy = client->GetServerAt(0);
  const std::string guid = proxy->GetSessionGuid().Get();
  const size_t logBefore = log.Size();
  // Every frame from now on: the one session, the same proxy, its host's name readable.
  int framesMissing = 0;
  int frames = 0;
  eachRound = [&] {
    frames++;
    const zSessionServerContext* p = client->FindServer(guid.c_str());
    const char* name = p ? p->GetServerAttrs().Get("PlayerName") : nullptr;
    if (client->GetNumServers() != 1 || p != proxy || !name || 0 != strcmp(name, "Host")) framesMissing++;
  };
  Run(6.0);
  ASSERT_EQ(proxy, client->FindServer(guid.c_str()));
  server->SetServerAttr("Map", "harbour");
  EXPECT_TRUE(RunUntil(
      [&] {
        const char* map = proxy->GetServerAttrs().Get("Map");
        return map && 0 == strcmp(map, "harbour");
      },
      15.0));
  ASSERT_TRUE(client->JoinSession(guid.c_str()));
  EXPECT_TRUE(RunUntil([&] { return client->IsJoinAccepted() && server->GetNumClients() == 1; }, 15.0));
  eachRound = nullptr;
  ASSERT_EQ(proxy, client->FindServer(guid.c_str()));
  EXPECT_TRUE(client->IsJoined());
  EXPECT_GT(frames, 100);
  EXPECT_EQ(0, framesMissing) << "of " << frames << " frames";
  // One connection all along.
  EXPECT_EQ(1, log.Count("zSessionServerContext: connected to server"));
  EXPECT_FALSE(log.Has("connection to server 127.0.0.1 lost"));
  EXPECT_LT(log.Size() - logBefore, (size_t)16 * 1024);
}

// The lobby's size as a script sets it, on real sockets.
using LobbySize = Hostile;

// Any maximum the descriptor limit holds connections for opens a lobby
// with every position, 300 among them; a larger one is refused with a log
// line and the lobby does not open.
TEST_F(LobbySize, AScriptsMaximumOpensOrIsRefusedAloud) {
  server->Close();
  const int largest = zSessionServer::GetLargestMaxNumClients();
  ASSERT_GT(largest, 300);
  const struct {
    int max;
    bool opens;
  } cases[] = {{64, true}, {128, true}, {300, true}, {largest + 1, false}, {INT_MAX, false}};
  const std::string refusal = "out of range (1 to " + std::to_string(largest) + ")";
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max);
    zSessionServer* s = New<zSessionServer>("zsessionserver", ("/test/size" + std::to_string(n++)).c_str());
    s->SetAppName(nettest::FreeAppName("Size").c_str());
    s->SetAppVersion("1.0");
    const int refusedBefore = log.Count(refusal);
    ztest::ScriptCmd set(s, "setmaxnumclients");
    set.I(c.max).Run();
    ztest::ScriptCmd open(s, "open");
    open.Run();
    ztest::ScriptCmd isOpen(s, "isopen");
    isOpen.Run();
    EXPECT_EQ(c.opens, open.Out()->GetB());
    EXPECT_EQ(c.opens, isOpen.Out()->GetB());
    if (c.opens) {
      const std::string last = "Client" + std::to_string(c.max - 1) + "_Status";
      ztest::ScriptCmd get(s, "getmaxnumclients");
      get.Run();
      EXPECT_EQ(c.max, get.Out()->GetI());
      ztest::ScriptCmd status(s, "getserverattr");
      status.S(last.c_str()).Run();
      EXPECT_STREQ("open", status.Out()->GetS());
      EXPECT_STREQ(std::to_string(c.max + 1).c_str(), s->GetServerAttr("MaxNumPlayers"));
      EXPECT_EQ(nullptr, s->GetServerAttr(("Client" + std::to_string(c.max) + "_Status").c_str()));
      s->Close();
    } else {
      EXPECT_EQ(refusedBefore + 1, log.Count(refusal));
      EXPECT_TRUE(log.Has("the maximum number of clients asked for was refused"));
      EXPECT_EQ(0, s->GetMaxNumClients());
    }
    s->Release();
  }
}

// A refused maximum after an accepted one keeps the lobby closed until a
// maximum is accepted again.
TEST_F(LobbySize, ARefusedMaximumKeepsTheLobbyClosedUntilOneIsAccepted) {
  server->Close();
  ztest::ScriptCmd set(server, "setmaxnumclients");
  set.I(zSessionServer::GetLargestMaxNumClients() + 1).Run();
  EXPECT_EQ(2, server->GetMaxNumClients());
  ztest::ScriptCmd open(server, "open");
  open.Run();
  EXPECT_FALSE(open.Out()->GetB());
  EXPECT_FALSE(server->IsOpen());
  ztest::ScriptCmd again(server, "setmaxnumclients");
  again.I(6).Run();
  ztest::ScriptCmd reopen(server, "open");
  reopen.Run();
  EXPECT_TRUE(reopen.Out()->GetB());
  EXPECT_TRUE(server->IsOpen());
  EXPECT_STREQ("open", server->GetServerAttr("Client5_Status"));
}

// A lobby of 300 that a script opens fills from another machine: 300
// players on connections of their own join with a name each, every one is
// accepted, the host shows each at its position, a browser on this machine
// gets the last position's status, and members get every change of the
// host's in order.
TEST_F(LobbySize, ALobbyOf300FillsFromOutside) {
  game->Close();
  const int most = 300;
  ztest::ScriptCmd set(server, "setmaxnumclients");
  set.I(most).Run();
  ASSERT_EQ(most, server->GetMaxNumClients());
  ASSERT_TRUE(RunUntil([&] { return client->GetNumServers() == 1; }, 10.0));
  std::deque<Member> members;
  int next = 0;
  FillLobby(*this, members, most, 1, 0, 8, 0, next);
  if (HasFatalFailure()) return;
  eachRound = [&] { DrainJoined(members); };
  EXPECT_EQ(most, server->GetNumClients());
  EXPECT_STREQ("301", server->GetServerAttr("NumPlayers"));
  // Each shows its own name at its position (players that joined together may be in either order).
  for (int pos : {0, 150, most - 1}) {
    const std::string prefix = "Client" + std::to_string(pos) + "_";
    EXPECT_STREQ("joined", server->GetServerAttr((prefix + "Status").c_str())) << pos;
    const int n = atoi(server->GetClientAt(pos)->GetGuid().Get() + 24) - 1000;
    EXPECT_TRUE(server->GetServerAttr((prefix + "m" + std::to_string(n) + "_0").c_str())) << pos;
  }
  // A 301st player is told the lobby is full.
  Raw late(SessionPort(), 0, OtherMachine);
  late.Send(Handshake("Session") + "~joinsession " + Guid(5000) + Z);
  EXPECT_TRUE(RunUntil([&] { return late.Got("~joindenied"); }, 20.0));
  const std::string last = "Client" + std::to_string(most - 1) + "_Status";
  EXPECT_TRUE(RunUntil(
      [&] {
        const zSessionServerContext* p = client->GetServerAt(0);
        const char* v = p ? p->GetServerAttrs().Get(last.c_str()) : nullptr;
        const char* players = p ? p->GetServerAttrs().Get("NumPlayers") : nullptr;
        return v && players && 0 == strcmp(v, "joined") && 0 == strcmp(players, "301");
      },
      30.0));
  // More connections than a frame hands their changes to: each still gets
  // every change, in order (the host's "Map" set 20 times, a frame apart).
  Member& first = members.front();
  Member& newest = members.back();
  first.raw->Received();
  newest.raw->Received();
  first.raw->in.clear();
  newest.raw->in.clear();
  eachRound = [&] {
    for (Member& m : members) {
      if (&m == &first || &m == &newest) continue;
      m.raw->Received();
      m.raw->in.clear();
    }
  };
  for (int v = 1; v <= 20; v++) {
    server->SetServerAttr("Map", std::to_string(v).c_str());
    Run(0.03);
  }
  auto maps = [](Raw& r) {
    std::vector<int> seen;
    const std::string& in = r.Received();
    const std::string key = "~serverattr Map [";
    for (size_t at = in.find(key); at != std::string::npos; at = in.find(key, at + 1)) seen.push_back(atoi(in.c_str() + at + key.size()));
    return seen;
  };
  std::vector<int> all(20);
  for (int v = 1; v <= 20; v++) all[(size_t)v - 1] = v;
  EXPECT_TRUE(RunUntil([&] { return maps(*first.raw).size() >= 20 && maps(*newest.raw).size() >= 20; }, 20.0));
  EXPECT_EQ(all, maps(*first.raw));
  EXPECT_EQ(all, maps(*newest.raw));
  eachRound = nullptr;
  for (const Member& m : members) EXPECT_FALSE(m.raw->ClosedByServer()) << m.n;
  EXPECT_LT(longestSlept, 0.750);
}

// A larger maximum while open lets that many players in at once, and a
// smaller one holds the connections to the smaller lobby.
TEST_F(LobbySize, AChangeWhileOpenChangesTheConnectionLimit) {
  game->Close();
  client->Close();
  ztest::ScriptCmd set(server, "setmaxnumclients");
  set.I(30).Run();
  EXPECT_EQ(2 * 30 + zSessionServer::ExtraConnections, server->GetIpcServer()->GetMaxConnections());
  std::vector<std::unique_ptr<Raw>> players;
  for (int i = 0; i < 30; i++) {
    players.push_back(std::make_unique<Raw>(SessionPort()));
    players.back()->Send(Handshake("Session") + "~joinsession " + Guid(10 + i) + Z);
  }
  EXPECT_TRUE(RunUntil([&] { return server->GetNumClients() == 30; }, 20.0));
  for (auto& p : players) EXPECT_TRUE(p->Got("~joinaccepted"));
  EXPECT_STREQ("joined", server->GetServerAttr("Client29_Status"));
  ztest::ScriptCmd lower(server, "setmaxnumclients");
  lower.I(3).Run();
  Run(0.3);
  EXPECT_EQ(3, server->GetNumClients());
  EXPECT_EQ(2 * 3 + zSessionServer::ExtraConnections, server->GetIpcServer()->GetMaxConnections());
  // The kicked ones wait unjoined; a burst of newcomers closes them, not the members.
  std::vector<std::unique_ptr<Raw>> more;
  for (int i = 0; i < 20; i++) {
    more.push_back(std::make_unique<Raw>(SessionPort()));
    more.back()->Send(Handshake("Session"));
  }
  Run(0.5);
  EXPECT_LE(server->GetIpcServer()->GetNumConnections(), 2 * 3 + zSessionServer::ExtraConnections);
  for (int i = 0; i < 3; i++) EXPECT_FALSE(players[(size_t)i]->ClosedByServer());
  EXPECT_EQ(3, server->GetNumClients());
}

}  // namespace
