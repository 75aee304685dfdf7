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

#include <chrono>
#include <thread>

#include "kernel/zipcaddress.h"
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
  auto drive = [&](double t) {
    c.SetTime(t);
    for (int i = 0; i < 50 && attempts() < 99; i++) {
      c.Trigger();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  drive(0.5);
  drive(1.0);
  EXPECT_EQ(0, attempts());
  drive(1.01);
  EXPECT_EQ(1, attempts());
  drive(2.0);
  EXPECT_EQ(1, attempts());
  drive(2.02);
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
  for (int i = 0; i < 200 && !(s.starts == 1 && a.GetClientStatus() == zNetClient::Started &&
                                b.GetClientStatus() == zNetClient::Started);
       i++) {
    step();
  }
  EXPECT_EQ(1, s.starts);
  // Admitted, then started by the server's "~start".
  EXPECT_STREQ("started", zNetClient::StatusName(a.GetClientStatus()));
  EXPECT_STREQ("started", zNetClient::StatusName(b.GetClientStatus()));
  a.Close();
  for (int i = 0; i < 200 && (s.IsOpen() || b.IsOpen()); i++) step();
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
  for (int i = 0; i < 100 && s.messages.size() < 2; i++) {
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
  for (int i = 0; i < 50 && got.find("~joinaccepted") == std::string::npos; i++) {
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
    drive(1.5);
    ASSERT_EQ(zNetClient::JoinRequested, c.GetClientStatus());
    pollfd p = {lfd, POLLIN, 0};
    ASSERT_EQ(1, poll(&p, 1, 1000));
    const int fd = accept(lfd, nullptr, nullptr);
    const std::string Z("\0", 1);
    if (answers) {
      const std::string answer = "~joinaccepted" + Z + "~start" + Z;
      send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
      drive(2.0);
      EXPECT_STREQ("started", zNetClient::StatusName(c.GetClientStatus()));
      close(fd);
      drive(2.5);
    } else {
      // The request went out at the first attempt, just after 1 s of the clock:
      // still waiting within the answer time, timed out after it.
      drive(1.0 + zNetClient::JoinAnswerTimeout - 0.1);
      EXPECT_EQ(zNetClient::JoinRequested, c.GetClientStatus());
      drive(1.2 + zNetClient::JoinAnswerTimeout + 0.1);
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
    log.text.clear();
  }
}

}  // namespace
