// Hostile and unlucky peers on 127.0.0.1 against the client side of the
// network: the lobby browser (zSessionClient) under spoofed announcements,
// the remote console under connection churn and bound beyond loopback, the
// HTTP object when it leaves a request that still runs, and the game net
// client whose join answer comes after it gave up. Everything runs on real
// sockets; every wait is bounded in count and time.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/freeport.h"
#include "common/httptestserver.h"
#include "kernel/zclass.h"
#include "kernel/zfileserver2.h"
#include "kernel/zipcaddress.h"
#include "kernel/zipcclient.h"
#include "kernel/zipcserver.h"
#include "kernel/zremoteserver.h"
#include "kernel/zscriptserver.h"
#include "network/netenv.h"
#include "network/netfixture.h"
#include "network/threadtimes.h"
#include "network/zhttpserver.h"
#include "network/znetclient.h"
#include "network/znetserver.h"
#include "network/zsessionclient.h"
#include "network/zsessionservercontext.h"

Z_DECLARE_MODULE(zfilenode);
Z_DECLARE_MODULE(zfileserver2);
Z_DECLARE_MODULE(zscriptserver);
Z_DECLARE_MODULE(ztclserver);
Z_DECLARE_MODULE(zremoteserver);

namespace hostileclient {

using nettest::Guid;
using Clock = std::chrono::steady_clock;

const std::string Z("\0", 1);

double SecondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Calls `pred` until it is true or `seconds` have passed, `step` between the calls. The default is generous: a
// loaded machine may take its time, and a test that passes returns as soon as it holds.
bool WaitFor(const std::function<bool()>& pred, double seconds = 10.0, const std::function<void()>& step = nullptr) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (pred()) return true;
    if (Clock::now() >= deadline) return false;
    if (step) step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A TCP listener on a loopback address that counts and holds the connections it accepts.
class Listener {
 public:
  Listener(const char* host, int port) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16_t)port);
    inet_pton(AF_INET, host, &sa.sin_addr);
    listening = bind(fd, (sockaddr*)&sa, sizeof(sa)) == 0 && listen(fd, 64) == 0;
  }
  ~Listener() {
    for (int c : accepted) close(c);
    close(fd);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  // Accepts what waits; the number accepted since construction.
  int Accept() {
    int c;
    while ((c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0) accepted.push_back(c);
    return (int)accepted.size();
  }
  bool listening = false;

 private:
  int fd = -1;
  std::vector<int> accepted;
};

// Sends announcements to the broadcast port of an application on 127.0.0.1.
class Announcer {
 public:
  explicit Announcer(const std::string& app) : app(app) {
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    to.sin_family = AF_INET;
    to.sin_port = htons(zIpcAddress::PortNumFromName((app + "Broadcast").c_str()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ~Announcer() { close(fd); }
  Announcer(const Announcer&) = delete;
  Announcer& operator=(const Announcer&) = delete;
  void Announce(const std::string& guid, const std::string& host) {
    const std::string msg = "~session " + guid + " " + app + " 1.0 " + host + " " + app + "Session" + Z;
    sendto(fd, msg.data(), msg.size(), 0, (const sockaddr*)&to, sizeof(to));
  }

 private:
  std::string app;
  int fd = -1;
  sockaddr_in to = {};
};

// A fresh identifier for spoofed announcement `n`.
std::string SpoofGuid(int n) {
  char buf[40];
  snprintf(buf, sizeof(buf), "%08x-1111-4000-8000-000000000000", n);
  return buf;
}

// A raw TCP connection to 127.0.0.1 (blocking connect, then non-blocking reads).
struct Raw {
  int fd = -1;
  // Connects to `port` on 127.0.0.1 from the loopback address `from` (host byte order).
  explicit Raw(int port, uint32_t from = INADDR_LOOPBACK) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (from != INADDR_LOOPBACK) {
      sockaddr_in local = {};
      local.sin_family = AF_INET;
      local.sin_addr.s_addr = htonl(from);
      if (bind(fd, (sockaddr*)&local, sizeof(local)) != 0) {
        close(fd);
        fd = -1;
        return;
      }
    }
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16_t)port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (sockaddr*)&sa, sizeof(sa)) != 0) {
      close(fd);
      fd = -1;
    }
  }
  ~Raw() {
    if (fd >= 0) close(fd);
  }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;
  void Send(const std::string& bytes) {
    if (fd >= 0) send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  // Everything received so far (without waiting).
  const std::string& Received() {
    char buf[4096];
    ssize_t n;
    while (fd >= 0 && (n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT)) > 0) in.append(buf, (size_t)n);
    return in;
  }
  std::string in;
};

class HostileClient;

struct Row {
  const char* name;
  std::function<void(HostileClient&)> attack;
  // Most bytes the log may grow by during the attack.
  size_t maxLogGrowth;
};

// A session client and the remote console (with the Tcl server behind it),
// driven frame by frame on a clock the test advances.
class HostileClient : public nettest::NetTest, public ::testing::WithParamInterface<int> {
 public:
  using nettest::NetTest::log;
  void SetUp() override {
    NetTest::SetUp();
    Z_ADD_MODULE(ks, zfilenode);
    Z_ADD_MODULE(ks, zfileserver2);
    Z_ADD_MODULE(ks, zscriptserver);
    Z_ADD_MODULE(ks, ztclserver);
    Z_ADD_MODULE(ks, zremoteserver);
    if (!zFileServer2::Instance()) ownFileServer = ks->New("zfileserver2", "/sys/servers/file2");
    script = ks->New("ztclserver", "/sys/servers/script");
    ASSERT_NE(nullptr, script);
    remote = ks->GetRemoteServer();
    if (!remote) {
      ownRemote = static_cast<zRemoteServer*>(ks->New("zremoteserver", "/sys/servers/remote"));
      remote = ownRemote;
    }
    ASSERT_NE(nullptr, remote);
    app = nettest::FreeAppName("HostileClient");
    client = New<zSessionClient>("zsessionclient", "/test/client");
    client->SetAppName(app.c_str());
    client->SetAppVersion("1.0");
    client->Open();
  }
  void TearDown() override {
    if (client) client->Release();
    if (remote && remote->IsOpen()) remote->Close();
    if (ownRemote) ownRemote->Release();
    if (script) script->Release();
    if (ownFileServer) ownFileServer->Release();
    NetTest::TearDown();
  }
  int SessionPort() const { return zIpcAddress::PortNumFromName((app + "Session").c_str()); }

  // One frame: the clock moves on by 10 ms and the session client and the console are triggered.
  void Frame() {
    clock += 0.01;
    const nettest::ThreadTimes t0 = nettest::ThreadTimes::Now();
    client->SetTime(clock);
    client->Trigger();
    remote->Trigger();
    const nettest::ThreadTimes took = nettest::ThreadTimes::Now() - t0;
    longest = std::max(longest, took.wall);
    longestSlept = std::max(longestSlept, took.slept);
  }

  // Opens the console on a free port name bound to `host`.
  void OpenConsole(const char* host) {
    remote->SetBindAddress(host);
    for (int i = 0; i < 20 && !remote->IsOpen(); i++) {
      consoleName = ztest::FreePortName(SOCK_STREAM, "Console");
      remote->Open(consoleName.c_str());
    }
    ASSERT_TRUE(remote->IsOpen());
  }

  std::string app;
  std::string consoleName;
  zSessionClient* client = nullptr;
  zRemoteServer* remote = nullptr;
  zRoot* script = nullptr;
  zRemoteServer* ownRemote = nullptr;
  zRoot* ownFileServer = nullptr;
  double clock = 0.0;
  // The longest frame in seconds, and the longest time a frame slept (neither on a CPU nor waiting for one).
  double longest = 0.0;
  double longestSlept = 0.0;
};

// Announcements with a fresh identifier each, all naming one host where a
// server listens, for 12 s of the client's clock: the browser connects to
// the host at most once per window, and the session that really runs
// there is found once the flood stops.
void SpoofOneHost(HostileClient& h) {
  Listener host("127.0.0.1", h.SessionPort());
  ASSERT_TRUE(host.listening);
  Announcer spoofer(h.app);
  int sent = 0;
  for (int frame = 0; frame < 1200; frame++) {
    for (int k = 0; k < 20; k++) spoofer.Announce(SpoofGuid(sent++), "127.0.0.1");
    h.Frame();
    host.Accept();
  }
  const double floodEnd = h.clock;
  const int windows = (int)(floodEnd / zSessionClient::ConnectWindow) + 1;
  EXPECT_GE(host.Accept(), 1);
  EXPECT_LE(host.Accept(), windows);
  EXPECT_GT(h.client->GetNumRefused(), sent / 2);
  EXPECT_LE(h.client->GetNumServers(), windows);
  // The real session announces itself once a second, as a session server does.
  const std::string real = Guid(42);
  for (int frame = 0; frame < 1000 && !h.client->FindServer(real.c_str()); frame++) {
    if (frame % 100 == 0) spoofer.Announce(real, "127.0.0.1");
    h.Frame();
    host.Accept();
  }
  EXPECT_NE(nullptr, h.client->FindServer(real.c_str()));
  EXPECT_LE(h.clock - floodEnd, zSessionClient::ConnectWindow + 1.5);
}

// Fresh identifiers naming ever other hosts of 127.0.0.0/8 where nothing
// listens: every attempt fails at once, and without a cap each would be
// tried anew (and logged three times).
void SpoofManyHosts(HostileClient& h) {
  Announcer spoofer(h.app);
  int sent = 0;
  for (int frame = 0; frame < 1200; frame++) {
    for (int k = 0; k < 20; k++, sent++) {
      spoofer.Announce(SpoofGuid(sent), "127.0.0." + std::to_string(2 + sent % 250));
    }
    h.Frame();
  }
  const int windows = (int)(h.clock / zSessionClient::ConnectWindow) + 1;
  EXPECT_GE(h.client->GetNumConnects(), 1);
  EXPECT_LE(h.client->GetNumConnects(), windows * zSessionClient::MaxConnectsPerWindow);
  EXPECT_GT(h.client->GetNumLinesHeldBack(), 0);
  // Closing reports what was held back.
  h.client->Close();
  EXPECT_TRUE(h.log.Has("lines not logged"));
}

// Connections to the console that each send one line and close, one after
// the other, all from 127.0.0.1: every line is answered, and the line about
// each new client is held to the budget of the peer address, which leaves
// room for a client from another address right after.
void ConsoleChurn(HostileClient& h) {
  h.OpenConsole("127.0.0.1");
  const int port = h.remote->GetPortNum();
  const auto t0 = Clock::now();
  int answered = 0;
  const int churn = 400;
  for (int i = 0; i < churn && SecondsSince(t0) < 20.0; i++) {
    Raw c(port);
    ASSERT_GE(c.fd, 0);
    c.Send("~handshake " + h.consoleName + Z + "set churn " + std::to_string(i) + Z);
    const std::string expect = std::to_string(i) + Z;
    if (WaitFor([&] { return c.Received() == expect; }, 10.0, [&] { h.Frame(); })) answered++;
  }
  // The last connections close; their contexts go.
  WaitFor([&] { return h.remote->GetNumConnections() == 0; }, 10.0, [&] { h.Frame(); });
  h.Frame();
  const double took = SecondsSince(t0);
  EXPECT_EQ(churn, answered);
  EXPECT_EQ(0, h.remote->GetNumClientContexts());
  const int windows = (int)(took / zRemoteServer::AllClientsLogWindow) + 1;
  const int logged = h.log.Count("creating new client context!");
  EXPECT_GE(logged, 1);
  EXPECT_LE(logged, windows * zRemoteServer::PeerLogLines);
  EXPECT_GT(h.remote->GetNumClientLinesHeldBack(), 0);
  // Another address has a budget of its own, and the one of all clients has room left.
  Raw other(port, INADDR_LOOPBACK + 1);
  ASSERT_GE(other.fd, 0);
  other.Send("~handshake " + h.consoleName + Z + "set other 1" + Z);
  EXPECT_TRUE(WaitFor([&] { return other.Received() == "1" + Z; }, 10.0, [&] { h.Frame(); }));
  EXPECT_EQ(logged + 1, h.log.Count("creating new client context!"));
  // Closing reports what the address budget held back.
  h.remote->Close();
  EXPECT_TRUE(h.log.Has("zRemoteServer: peer 127.0.0.1: "));
}

// True once the server reset the connection, seen without reading (an orderly end would leave it waiting for
// this side's close).
bool WasReset(int fd) {
  tcp_info info;
  socklen_t len = sizeof(info);
  return fd >= 0 && getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 && info.tcpi_state == TCP_CLOSE;
}

// For 3 s, a web page in the user's browser posts to the console's port,
// its body carrying the console's own protocol, and fetches with a query,
// one request after the other: each connection is reset, nothing of them
// runs, and a real client is served meanwhile.
void ConsoleWebPage(HostileClient& h) {
  h.OpenConsole("127.0.0.1");
  const int port = h.remote->GetPortNum();
  const std::string body = Z + "~handshake " + h.consoleName + Z + "set pwned 1" + Z;
  const std::string head = "Host: 127.0.0.1:" + std::to_string(port) +
                           "\r\nOrigin: http://example.com\r\nSec-Fetch-Mode: no-cors\r\nAccept: */*\r\n";
  const std::string post = "POST / HTTP/1.1\r\n" + head + "Content-Type: text/plain;charset=UTF-8\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body;
  const std::string get = "GET /?set+pwned+1 HTTP/1.1\r\n" + head + "\r\n";
  Raw user(port);
  user.Send("~handshake " + h.consoleName + Z);
  const auto t0 = Clock::now();
  int requests = 0, reset = 0, answers = 0;
  while (SecondsSince(t0) < 3.0) {
    Raw page(port);
    ASSERT_GE(page.fd, 0);
    page.Send(requests % 2 ? get : post);
    requests++;
    if (WaitFor([&] { return WasReset(page.fd); }, 10.0, [&] { h.Frame(); })) reset++;
    user.Send("set served " + std::to_string(requests) + Z);
    if (WaitFor([&] { return user.Received().find(std::to_string(requests) + Z) != std::string::npos; }, 10.0,
                [&] { h.Frame(); })) {
      answers++;
    }
  }
  for (int i = 0; i < 10; i++) h.Frame();
  std::printf("%d requests from a web page, %d reset\n", requests, reset);
  EXPECT_GT(requests, 10);
  EXPECT_EQ(requests, reset);
  EXPECT_EQ(requests, answers);
  zString result;
  static_cast<zScriptServer*>(h.script)->Run("info exists pwned", result);
  EXPECT_STREQ("0", result.Get());
}

// Sixteen console clients from sixteen addresses send two lines that fail
// with a 3,000-character error every frame for 5 s: every line is answered
// with its whole error, and the log grows by the budget of all clients at
// most (a few KB a second), not by every error.
void ConsoleFailingLines(HostileClient& h) {
  h.OpenConsole("any");
  h.remote->SetMaxClients(zRemoteServer::MaxConnections);
  const int port = h.remote->GetPortNum();
  std::vector<std::unique_ptr<Raw>> clients;
  for (int i = 0; i < zRemoteServer::MaxConnections; i++) {
    clients.push_back(std::make_unique<Raw>(port, INADDR_LOOPBACK + 1 + (uint32_t)i));
    ASSERT_GE(clients.back()->fd, 0);
    clients.back()->Send("~handshake " + h.consoleName + Z);
  }
  const std::string lines = "error [string repeat e 3000]" + Z + "error [string repeat f 3000]" + Z;
  const size_t logBefore = h.log.Size();
  const auto t0 = Clock::now();
  size_t answered = 0;
  while (SecondsSince(t0) < 5.0) {
    for (auto& c : clients) c->Send(lines);
    h.Frame();
    for (auto& c : clients) {
      const std::string& in = c->Received();
      answered += (size_t)std::count(in.begin(), in.end(), '\0');
      c->in.clear();
    }
  }
  const double took = SecondsSince(t0);
  const size_t grew = h.log.Size() - logBefore;
  std::printf("%zu failing lines answered in %.1f s, the log grew %.0f bytes a second\n", answered, took,
              (double)grew / took);
  EXPECT_GT(answered, (size_t)1000);
  EXPECT_LT((double)grew / took, 4.0 * 1024);
}

const Row rows[] = {
    {"spoofed announcements naming one host", SpoofOneHost, 16 * 1024},
    {"spoofed announcements naming 250 hosts", SpoofManyHosts, 32 * 1024},
    {"console churn", ConsoleChurn, 32 * 1024},
    {"a web page's requests to the console", ConsoleWebPage, 16 * 1024},
    {"failing console lines from 16 addresses", ConsoleFailingLines, 32 * 1024},
};

TEST_P(HostileClient, Table) {
  const Row& row = rows[GetParam()];
  SCOPED_TRACE(row.name);
  const size_t logBefore = log.Size();
  row.attack(*this);
  const size_t grew = log.Size() - logBefore;
  std::printf("%s: log grew %zu bytes, longest frame %.1f ms (%.1f ms asleep)\n", row.name, grew, longest * 1000.0,
              longestSlept * 1000.0);
  EXPECT_LT(grew, row.maxLogGrowth);
  // A blocking wait would sleep a second or more; a loaded machine only makes a frame wait longer to run.
  EXPECT_LT(longestSlept, 0.75);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileClient, ::testing::Range(0, (int)(sizeof(rows) / sizeof(rows[0]))));

// The console warns when it is reachable from beyond this machine, and
// serves its clients wherever it is bound.
TEST_F(HostileClient, ConsoleBoundBeyondLoopbackWarns) {
  const struct {
    const char* bind;
    const char* connectTo;
    bool warns;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1", false},
      {"127.0.0.2", "127.0.0.2", false},
      {"any", "127.0.0.1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bind);
    const int warningsBefore = log.Count("anyone who reaches port");
    OpenConsole(c.bind);
    EXPECT_EQ(!c.warns, remote->IsLoopbackOnly());
    EXPECT_EQ(warningsBefore + (c.warns ? 1 : 0), log.Count("anyone who reaches port"));
    zIpcClient line;
    ASSERT_TRUE(line.Connect(zIpcAddress(c.connectTo, consoleName.c_str())));
    line.SetBlocking(false);
    zIpcBuffer msg("set reached 7");
    ASSERT_TRUE(line.Send(msg));
    zIpcBuffer answer(4096);
    EXPECT_TRUE(WaitFor([&] { return line.Receive(answer); }, 10.0, [&] { Frame(); }));
    EXPECT_STREQ("7", answer.GetFirstString());
    line.Disconnect();
    remote->Close();
  }
}

// Leaving a background request that still runs (disconnect, or connect,
// which disconnects first) returns at once; the request is cancelled and
// the object is ready for the next one.
TEST_F(HostileClient, HttpLeavesARunningRequestAtOnce) {
  ztest::TestHttpServer server, other;
  const auto handler = [](const ztest::HttpRequest& r) {
    if (r.path == "/ok") return ztest::HttpText("ok");
    ztest::HttpResponse slow = ztest::HttpText("late");
    if (r.path == "/hang") slow.hang = true;
    slow.delayMs = (r.path == "/slow") ? 1500 : 0;
    return slow;
  };
  server.SetHandler(handler);
  other.SetHandler(handler);
  zHttpServer* web = New<zHttpServer>("zhttpserver", "/test/web");
  web->GetSession().SetConnectTimeout(2.0);
  const struct {
    const char* name;
    const char* object;
    std::function<void()> leave;
    bool connectedAfter;
  } cases[] = {
      {"disconnect", "/hang", [&] { web->Disconnect(); }, false},
      {"disconnect from a slow answer", "/slow", [&] { web->Disconnect(); }, false},
      {"connect to another server", "/hang", [&] { web->Connect(other.Name().c_str()); }, true},
      {"connect to the same server", "/slow", [&] { web->Connect(server.Name().c_str()); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fastest of three tries: a loaded machine may delay one, a wait for the request would delay all.
    double fastest = 1e9;
    for (int attempt = 0; attempt < 3; attempt++) {
      ASSERT_TRUE(web->Connect(server.Name().c_str()));
      const int before = server.NumRequests();
      ASSERT_TRUE(web->BeginGet(c.object));
      ASSERT_TRUE(WaitFor([&] { return server.NumRequests() > before; }));
      EXPECT_TRUE(web->IsBusy());
      const auto t0 = Clock::now();
      c.leave();
      fastest = std::min(fastest, SecondsSince(t0));
      EXPECT_FALSE(web->IsBusy());
      zString body;
      EXPECT_FALSE(web->GetResponse(body));
      EXPECT_STREQ("", body.Get());
      EXPECT_EQ(c.connectedAfter, web->IsConnected());
      if (web->IsConnected()) {
        // The next request goes through (the test server serves one connection at a time).
        EXPECT_TRUE(web->Get("/ok", body));
        EXPECT_STREQ("ok", body.Get());
        web->Disconnect();
      }
    }
    // A wait for the request would take its whole answer time (1.5 s) or forever.
    EXPECT_LT(fastest, 0.5) << c.name << " took " << fastest << " s";
  }
  web->Release();
}

// A game client whose join answer is late: once it gave up waiting it has
// closed its connection, so the server's seat is not left "connected"
// while the client says "timeout"; opened again, both agree it joined.
TEST_F(HostileClient, ALateJoinAnswerLeavesBothSidesAgreeing) {
  zNetServer* game = New<zNetServer>("znetserver", "/test/game");
  game->SetPortName((app + "Game").c_str());
  game->BeginClients(1);
  game->SetClientGuid(0, Guid(1).c_str());
  ASSERT_TRUE(game->Open());
  zNetClient* nc = New<zNetClient>("znetclient", "/test/netclient");
  nc->SetClientGuid(Guid(1).c_str());
  nc->SetServerHostName("127.0.0.1");
  nc->SetServerPortName((app + "Game").c_str());
  nc->Open();
  double t = 2.0;
  auto clientFrame = [&] {
    t += 0.05;
    nc->SetTime(t);
    nc->Trigger();
  };
  ASSERT_TRUE(WaitFor([&] { return nc->GetClientStatus() == zNetClient::JoinRequested; }, 10.0, clientFrame));
  // The server is busy and does not answer; the client's clock passes the answer's time-out.
  t += zNetClient::JoinAnswerTimeout + 0.5;
  nc->SetTime(t);
  nc->Trigger();
  EXPECT_EQ(zNetClient::Timeout, nc->GetClientStatus());
  // Now the server reads the request (and answers it), and finds the connection closed.
  EXPECT_TRUE(WaitFor([&] { return game->GetIpcServer()->GetNumConnections() == 0; }, 10.0, [&] { game->Trigger(); }));
  game->Trigger();
  for (int i = 0; i < 5; i++) clientFrame();
  EXPECT_NE(zNetServer::Connected, game->GetClientStatusAt(0));
  EXPECT_EQ(zNetClient::Timeout, nc->GetClientStatus());
  // Opened again, the member takes its seat.
  nc->Close();
  nc->Open();
  // The only seat taken, the server starts the game at once: the client may be Started already.
  const auto admitted = [&] {
    return nc->GetClientStatus() == zNetClient::JoinAccepted || nc->GetClientStatus() == zNetClient::Started;
  };
  EXPECT_TRUE(WaitFor([&] { return admitted() && game->GetClientStatusAt(0) == zNetServer::Connected; }, 10.0,
                      [&] {
                        game->Trigger();
                        clientFrame();
                      }));
  EXPECT_TRUE(admitted()) << zNetClient::StatusName(nc->GetClientStatus());
  EXPECT_EQ(zNetServer::Connected, game->GetClientStatusAt(0));
  nc->Close();
  game->Release();
  nc->Release();
}

}  // namespace hostileclient
