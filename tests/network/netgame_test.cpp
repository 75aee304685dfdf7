// The game net server and net client: admission by identifier, the start,
// closing for all, game messages only from members, members that drop and
// join again, the client's answers, its connection retries and its
// time-outs, on a driven clock.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include "common/freeport.h"
#include "common/scriptcmd.h"
#include "kernel/zipcaddress.h"
#include "kernel/zipcserver.h"
#include "network/netenv.h"
#include "network/netfixture.h"
#include "network/znetclient.h"
#include "network/znetserver.h"

using nettest::Guid;
using nettest::NetTest;
using nettest::Outbox;

namespace {

class CountingServer : public zNetServer {
 public:
  int starts = 0;
  std::vector<std::string> messages;
  void OnStart() override { starts++; }
  bool HandleMessage(int clientId, const char* msg) override {
    messages.push_back(msg);
    return true;
  }
};

class NetGame : public NetTest {
 protected:
  void Slots(zNetServer& s, std::vector<std::string> guids) {
    s.BeginClients((int)guids.size());
    for (size_t i = 0; i < guids.size(); i++) s.SetClientGuid((int)i, guids[i].c_str());
    s.EndClients();
  }
};

TEST_F(NetGame, ThreeSlotsStartOnceAfterTheThirdMember) {
  Outbox out;
  CountingServer s;
  s.SetSendHook([&](int id, const char* m) { out.sent.emplace_back(id, m); });
  Slots(s, {Guid(1), Guid(2), Guid(3)});
  ASSERT_TRUE(s.OpenDetached());
  EXPECT_STREQ("waiting", zNetServer::StatusName(s.GetClientStatusAt(0)));
  s.HandleString(10, ("~joinsession " + Guid(1)).c_str());
  s.HandleString(11, ("~joinsession " + Guid(2)).c_str());
  s.Trigger();
  EXPECT_EQ(0, s.starts);
  EXPECT_FALSE(s.IsStarted());
  s.HandleString(12, ("~joinsession " + Guid(3)).c_str());
  s.Trigger();
  s.Trigger();
  EXPECT_EQ(1, s.starts);
  EXPECT_TRUE(s.IsStarted());
  for (int id : {10, 11, 12}) {
    EXPECT_EQ(1, out.Count(id, "~joinaccepted"));
    EXPECT_EQ(1, out.Count(id, "~start"));
  }
  EXPECT_STREQ("connected", zNetServer::StatusName(s.GetClientStatusAt(2)));
}

TEST_F(NetGame, SecondJoinOfAConnectedGuidIsDeniedButTwoSlotsAdmitTwo) {
  Outbox out;
  zNetServer s;
  s.SetSendHook([&](int id, const char* m) { out.sent.emplace_back(id, m); });
  Slots(s, {Guid(1), Guid(1), Guid(2)});
  s.OpenDetached();
  const std::string join1 = "~joinsession " + Guid(1);
  s.HandleString(1, join1.c_str());
  s.HandleString(2, join1.c_str());
  s.HandleString(3, join1.c_str());
  EXPECT_EQ(1, out.Count(1, "~joinaccepted"));
  EXPECT_EQ(1, out.Count(2, "~joinaccepted"));
  EXPECT_EQ(1, out.Count(3, "~joindenied"));
  s.HandleString(4, ("~joinsession " + Guid(9)).c_str());
  EXPECT_EQ(1, out.Count(4, "~joindenied"));
  s.HandleString(5, "~joinsession not-an-identifier");
  s.HandleString(5, "~joinsession");
  EXPECT_EQ(0, out.CountPrefix(5, "~join"));
  EXPECT_EQ(zNetServer::Waiting, s.GetClientStatusAt(2));
}

TEST_F(NetGame, OnlyMembersSendGameMessagesOrCloseTheServer) {
  Outbox out;
  CountingServer s;
  s.SetSendHook([&](int id, const char* m) { out.sent.emplace_back(id, m); });
  Slots(s, {Guid(1), Guid(2)});
  s.OpenDetached();
  s.HandleString(7, ("~joinsession " + Guid(1)).c_str());
  EXPECT_TRUE(s.HandleString(8, "move 1 2"));
  EXPECT_TRUE(s.HandleString(8, "~closesession"));
  EXPECT_TRUE(s.IsOpen());
  EXPECT_TRUE(s.HandleString(7, "move 3 4"));
  EXPECT_TRUE(s.HandleString(7, "   "));
  ASSERT_EQ(1u, s.messages.size());
  EXPECT_EQ("move 3 4", s.messages[0]);
  EXPECT_TRUE(log.Has("which holds no slot, ignored"));
  EXPECT_FALSE(s.HandleString(7, "~closesession"));
  EXPECT_FALSE(s.IsOpen());
  EXPECT_EQ(1, out.Count(-1, "~closesession"));
  EXPECT_EQ(zNetServer::Invalid, s.GetClientStatusAt(0));
}

TEST_F(NetGame, ClientAnswersOnlyWhileItsRequestWaits) {
  Outbox out;
  zNetClient c;
  c.SetSendHook([&](const char* m) { out.sent.emplace_back(0, m); });
  c.OpenDetached();
  EXPECT_STREQ("invalid", zNetClient::StatusName(c.GetClientStatus()));
  c.HandleString("~joindenied");
  EXPECT_EQ(zNetClient::JoinDenied, c.GetClientStatus());
  c.HandleString("~joinaccepted");
  EXPECT_EQ(zNetClient::JoinDenied, c.GetClientStatus());
  c.HandleString("~start");
  EXPECT_EQ(zNetClient::JoinDenied, c.GetClientStatus());
  EXPECT_FALSE(c.HandleString("~closesession"));
  EXPECT_FALSE(c.IsOpen());
  EXPECT_EQ(zNetClient::Invalid, c.GetClientStatus());
  EXPECT_EQ(1, out.Count(0, "~closesession"));

  zNetClient d;
  d.OpenDetached();
  d.HandleString("~start");
  EXPECT_EQ(zNetClient::JoinRequested, d.GetClientStatus());
  d.HandleString("~joinaccepted");
  d.HandleString("~joinaccepted");
  d.HandleString("~joindenied");
  EXPECT_STREQ("joinaccepted", zNetClient::StatusName(d.GetClientStatus()));
  // The server's start moves an admitted client on; a second one changes nothing.
  d.HandleString("~start");
  d.HandleString("~start");
  EXPECT_STREQ("started", zNetClient::StatusName(d.GetClientStatus()));
  EXPECT_EQ(3, d.GetNumStartsReceived());
  d.Close();
}

TEST_F(NetGame, ADroppedMemberTimesOutAndMayJoinAgain) {
  Outbox out;
  CountingServer s;
  s.SetSendHook([&](int id, const char* m) { out.sent.emplace_back(id, m); });
  Slots(s, {Guid(1), Guid(2)});
  s.OpenDetached();
  s.HandleString(10, ("~joinsession " + Guid(1)).c_str());
  s.HandleString(11, ("~joinsession " + Guid(2)).c_str());
  s.Trigger();
  ASSERT_EQ(1, s.starts);
  // Member 1's program goes away without "~closesession".
  s.HandleConnectionClosed(10);
  EXPECT_STREQ("timeout", zNetServer::StatusName(s.GetClientStatusAt(0)));
  EXPECT_EQ(-1, s.GetClientIdAt(0));
  EXPECT_FALSE(s.IsStarted());
  EXPECT_TRUE(s.IsOpen());
  // Game messages of the closed connection no longer count.
  s.HandleString(10, "move 1 2");
  EXPECT_TRUE(s.messages.empty());
  // Member 2's identifier is held by a live connection: denied. Member 1 comes back.
  s.HandleString(13, ("~joinsession " + Guid(2)).c_str());
  EXPECT_EQ(1, out.Count(13, "~joindenied"));
  s.HandleString(12, ("~joinsession " + Guid(1)).c_str());
  EXPECT_EQ(1, out.Count(12, "~joinaccepted"));
  EXPECT_EQ(1, out.Count(12, "~start"));
  EXPECT_STREQ("connected", zNetServer::StatusName(s.GetClientStatusAt(0)));
  EXPECT_EQ(12, s.GetClientIdAt(0));
  s.Trigger();
  EXPECT_TRUE(s.IsStarted());
  EXPECT_EQ(1, s.starts);
  EXPECT_EQ(1, out.Count(11, "~start"));
  // A connection that held no slot closing changes nothing.
  s.HandleConnectionClosed(13);
  EXPECT_STREQ("connected", zNetServer::StatusName(s.GetClientStatusAt(1)));
}

TEST_F(NetGame, ClientRetriesAfterMoreThanOneSecond) {
  const std::string app = nettest::FreeAppName("Retry");
  // The game port stays closed for the whole test, whatever other tests open meanwhile.
  const nettest::HeldPort closed(zIpcAddress::PortNumFromName((app + "Game").c_str()));
  ASSERT_TRUE(closed.Held());
  zNetClient c;
  c.SetClientGuid(Guid(1).c_str());
  c.SetServerHostName("127.0.0.1");
  c.SetServerPortName((app + "Game").c_str());
  c.Open();
  auto attempts = [&] { return log.Count("zIpcClient: failed to connect") + log.Count("timed out"); };
  // Triggers at clock `t` a few dozen times, and on until `expected` attempts failed (a refused connect is
  // seen within moments; a loaded machine may take longer).
  auto drive = [&](double t, int expected) {
    c.SetTime(t);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; i < 50 || (attempts() < expected && std::chrono::steady_clock::now() < deadline); i++) {
      c.Trigger();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  drive(0.5, 0);
  drive(1.0, 0);
  EXPECT_EQ(0, attempts());
  drive(1.01, 1);
  EXPECT_EQ(1, attempts());
  drive(2.0, 1);
  EXPECT_EQ(1, attempts());
  drive(2.02, 2);
  EXPECT_EQ(2, attempts());
  EXPECT_EQ(zNetClient::Connecting, c.GetClientStatus());
}

TEST_F(NetGame, MembersOnLoopbackJoinStartAndCloseForAll) {
  const std::string app = nettest::FreeAppName("Game");
  const std::string port = app + "Game";
  CountingServer s;
  Slots(s, {Guid(1), Guid(2)});
  s.SetPortName(port.c_str());
  s.Open();
  zNetClient a, b;
  a.SetClientGuid(Guid(1).c_str());
  b.SetClientGuid(Guid(2).c_str());
  for (zNetClient* c : {&a, &b}) {
    c->SetServerHostName("127.0.0.1");
    c->SetServerPortName(port.c_str());
    c->Open();
  }
  double t = 0.0;
  auto step = [&] {
    t += 0.1;
    for (zNetClient* c : {&a, &b}) {
      c->SetTime(t);
      if (c->IsOpen()) c->Trigger();
    }
    if (s.IsOpen()) s.Trigger();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(s.starts == 1 && a.GetClientStatus() == zNetClient::Started && b.GetClientStatus() == zNetClient::Started) &&
         std::chrono::steady_clock::now() < deadline) {
    step();
  }
  EXPECT_EQ(1, s.starts);
  // Admitted, then started by the server's "~start".
  EXPECT_STREQ("started", zNetClient::StatusName(a.GetClientStatus()));
  EXPECT_STREQ("started", zNetClient::StatusName(b.GetClientStatus()));
  a.Close();
  const auto closing = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((s.IsOpen() || b.IsOpen()) && std::chrono::steady_clock::now() < closing) step();
  EXPECT_FALSE(s.IsOpen());
  EXPECT_FALSE(b.IsOpen());
  EXPECT_EQ(1, s.starts);
}

}  // namespace

namespace {

// A raw TCP connection to 127.0.0.1 for byte-exact sends.
int RawConnect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_port = htons((uint16_t)port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, (sockaddr*)&sa, sizeof(sa)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads from `fd` into `into` until it holds `text` (within 10 s); true when it does.
bool WaitForBytes(int fd, std::string& into, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (into.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      char buf[256];
      const ssize_t n = recv(fd, buf, sizeof(buf), 0);
      if (n <= 0) break;
      into.append(buf, (size_t)n);
    }
  }
  return into.find(text) != std::string::npos;
}

TEST_F(NetGame, SplitAndJoinedMessagesAreEachHandledOnceInOrder) {
  const std::string app = nettest::FreeAppName("Split");
  const std::string port = app + "Game";
  CountingServer s;
  Slots(s, {Guid(1), Guid(2)});
  s.SetPortName(port.c_str());
  s.Open();
  const int fd = RawConnect(zIpcAddress::PortNumFromName(port.c_str()));
  ASSERT_GE(fd, 0);
  const std::string Z("\0", 1);
  const std::string first = "~handshake " + port + Z + "~joinsess";
  const std::string rest = "ion " + Guid(1) + Z + "hello" + Z + "world" + Z;
  ASSERT_EQ((ssize_t)first.size(), send(fd, first.data(), first.size(), MSG_NOSIGNAL));
  for (int i = 0; i < 20; i++) {
    s.Trigger();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(zNetServer::Waiting, s.GetClientStatusAt(0));
  ASSERT_EQ((ssize_t)rest.size(), send(fd, rest.data(), rest.size(), MSG_NOSIGNAL));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (s.messages.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    s.Trigger();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(zNetServer::Connected, s.GetClientStatusAt(0));
  ASSERT_EQ(2u, s.messages.size());
  EXPECT_EQ("hello", s.messages[0]);
  EXPECT_EQ("world", s.messages[1]);
  // The one answer arrives once.
  std::string got;
  char buf[256];
  const auto answered = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got.find("~joinaccepted") == std::string::npos && std::chrono::steady_clock::now() < answered) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      const ssize_t n = recv(fd, buf, sizeof(buf), 0);
      if (n > 0) got.append(buf, (size_t)n);
    }
  }
  EXPECT_EQ(std::string("~joinaccepted") + Z, got);
  close(fd);
  s.Close();
}

// A game server that goes away without "~closesession" after the start, and
// one that never answers the join: the client shows "timeout" and stays there.
TEST_F(NetGame, AClientWhoseServerVanishesOrNeverAnswersTimesOut) {
  for (bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "vanishes after the start" : "never answers");
    const std::string app = nettest::FreeAppName("Vanish");
    const std::string port = app + "Game";
    const int lfd = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16_t)zIpcAddress::PortNumFromName(port.c_str()));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(lfd, (sockaddr*)&sa, sizeof(sa)));
    ASSERT_EQ(0, listen(lfd, 4));
    zNetClient c;
    c.SetClientGuid(Guid(1).c_str());
    c.SetServerHostName("127.0.0.1");
    c.SetServerPortName(port.c_str());
    c.Open();
    double t = 0.0;
    auto drive = [&](double until) {
      for (; t < until; t += 0.05) {
        c.SetTime(t);
        c.Trigger();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    };
    // Triggers at the present clock until `done` holds (the other side's part may take a loaded machine a while).
    auto until = [&](const std::function<bool()>& done) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!done() && std::chrono::steady_clock::now() < deadline) {
        c.Trigger();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      return done();
    };
    drive(1.05);
    c.SetTime(t);
    // The first attempt, just after 1 s of the clock, connects; the request goes out at this clock.
    ASSERT_TRUE(until([&] { return c.GetClientStatus() == zNetClient::JoinRequested; }));
    const double requested = t;
    pollfd p = {lfd, POLLIN, 0};
    ASSERT_EQ(1, poll(&p, 1, 10000));
    const int fd = accept(lfd, nullptr, nullptr);
    const std::string Z("\0", 1);
    if (answers) {
      const std::string answer = "~joinaccepted" + Z + "~start" + Z;
      send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
      drive(requested + 0.5);
      EXPECT_TRUE(until([&] { return c.GetClientStatus() == zNetClient::Started; }));
      close(fd);
      drive(requested + 1.0);
      until([&] { return c.GetClientStatus() == zNetClient::Timeout; });
    } else {
      // Still waiting within the answer time, timed out after it.
      drive(requested + zNetClient::JoinAnswerTimeout - 0.1);
      EXPECT_EQ(zNetClient::JoinRequested, c.GetClientStatus());
      drive(requested + zNetClient::JoinAnswerTimeout + 0.2);
      close(fd);
    }
    EXPECT_STREQ("timeout", zNetClient::StatusName(c.GetClientStatus()));
    EXPECT_TRUE(c.IsOpen());
    EXPECT_EQ(1, log.Count("status timeout"));
    // It stays there, without a line per frame, until it is closed.
    drive(t + 1.0);
    EXPECT_EQ(zNetClient::Timeout, c.GetClientStatus());
    EXPECT_LE(log.Count("Receive(): failed!"), 1);
    c.Close();
    EXPECT_EQ(zNetClient::Invalid, c.GetClientStatus());
    close(lfd);
    log.Clear();
  }
}

// The game port is taken by another program: "open" and "isopen" answer
// false, one line names the port, and nothing of the server opens; once the
// port is free it opens. Without slots "open" is false too.
TEST_F(NetGame, ATakenGamePortOpensNothing) {
  const std::string app = nettest::FreeAppName("Taken");
  const std::string port = app + "Game";
  const int portNum = zIpcAddress::PortNumFromName(port.c_str());
  zNetServer* s = static_cast<zNetServer*>(ks->New("znetserver", "/test/taken"));
  ztest::ScriptCmd noSlots(s, "open");
  noSlots.Run();
  EXPECT_FALSE(noSlots.Out()->GetB());
  Slots(*s, {Guid(1)});
  s->SetPortName(port.c_str());
  {
    // A squatter listens on the port.
    const int squatter = ztest::BoundSocket(SOCK_STREAM, portNum);
    ASSERT_GE(squatter, 0);
    ASSERT_EQ(0, listen(squatter, 4));
    ztest::ScriptCmd open(s, "open");
    open.Run();
    EXPECT_FALSE(open.Out()->GetB());
    ztest::ScriptCmd isOpen(s, "isopen");
    isOpen.Run();
    EXPECT_FALSE(isOpen.Out()->GetB());
    EXPECT_EQ(nullptr, s->GetIpcServer());
    EXPECT_EQ(1, log.Count("game port '" + port + "' (" + std::to_string(portNum) + ") is taken"));
    EXPECT_STREQ("invalid", zNetServer::StatusName(s->GetClientStatusAt(0)));
    close(squatter);
  }
  ztest::ScriptCmd open(s, "open");
  open.Run();
  EXPECT_TRUE(open.Out()->GetB());
  EXPECT_TRUE(s->IsOpen());
  EXPECT_STREQ("waiting", zNetServer::StatusName(s->GetClientStatusAt(0)));
  s->Release();
}

// A denied game client's connection stays open, as does one that has not
// joined yet, however long they wait: nothing times them out. A member
// joins meanwhile, and both are still there for the server's close.
TEST_F(NetGame, ADeniedClientStaysConnected) {
  const std::string app = nettest::FreeAppName("Denied");
  const std::string port = app + "Game";
  CountingServer s;
  Slots(s, {Guid(1), Guid(2)});
  s.SetPortName(port.c_str());
  ASSERT_TRUE(s.Open());
  const std::string Z("\0", 1);
  const int denied = RawConnect(zIpcAddress::PortNumFromName(port.c_str()));
  const int waiting = RawConnect(zIpcAddress::PortNumFromName(port.c_str()));
  ASSERT_GE(denied, 0);
  ASSERT_GE(waiting, 0);
  const std::string join = "~handshake " + port + Z + "~joinsession " + Guid(9) + Z;
  send(denied, join.data(), join.size(), MSG_NOSIGNAL);
  const std::string hello = "~handshake " + port + Z;
  send(waiting, hello.data(), hello.size(), MSG_NOSIGNAL);
  std::string got;
  // Reads what arrived; false once the connection ended (closed or reset).
  auto read = [&](int fd, std::string& into) {
    char buf[256];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT)) > 0) into.append(buf, (size_t)n);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got.find("~joindenied") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    s.Trigger();
    read(denied, got);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ("~joindenied" + Z, got);
  // A member joins; the others wait well past the 5 s that once closed them.
  zNetClient member;
  member.SetClientGuid(Guid(1).c_str());
  member.SetServerHostName("127.0.0.1");
  member.SetServerPortName(port.c_str());
  member.Open();
  double t = 0.0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(6500);
  std::string waited;
  while (std::chrono::steady_clock::now() < until) {
    t += 0.05;
    member.SetTime(t);
    member.Trigger();
    s.Trigger();
    ASSERT_TRUE(read(denied, got)) << "the denied client's connection ended";
    ASSERT_TRUE(read(waiting, waited)) << "the waiting connection ended";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(zNetClient::JoinAccepted, member.GetClientStatus());
  EXPECT_EQ(3, s.GetIpcServer()->GetNumConnections());
  // Still connected: the server's close reaches them.
  s.Close();
  EXPECT_TRUE(WaitForBytes(denied, got, "~closesession" + Z));
  EXPECT_TRUE(WaitForBytes(waiting, waited, "~closesession" + Z));
  member.Close();
  close(denied);
  close(waiting);
}

}  // namespace
