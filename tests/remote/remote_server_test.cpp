// The remote script console with real clients on loopback: lines run by the
// Tcl server at /sys/servers/script, per-client current objects, the
// fail-on-error flag, the client and connection caps (a hundred idle
// connections), over-long lines, the server's script commands, a web
// page's requests and over-long first messages (reset, nothing runs), lines
// with Windows line ends after the handshake, clients that read their
// answers slowly or never, and the log budgets "puts" output passes.
#include "common/assertbanner.h"
#include "common/capturelog.h"
#include "common/freeport.h"
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kernel/zclass.h"
#include "kernel/zfileserver2.h"
#include "kernel/zipcclient.h"
#include "kernel/zipcserver.h"
#include "kernel/zkernelserver.h"
#include "kernel/zlogfilter.h"
#include "kernel/zremoteserver.h"
#include "script/ztclserver.h"

Z_DECLARE_MODULE(zfilenode);
Z_DECLARE_MODULE(zfileserver2);
Z_DECLARE_MODULE(zscriptserver);
Z_DECLARE_MODULE(ztclserver);
Z_DECLARE_MODULE(zremoteserver);

namespace {

// Calls `pred` until it is true or `seconds` have passed (generous: a loaded machine may take its time, and
// a test that passes returns as soon as it holds).
template <typename Pred>
bool WaitFor(Pred pred, double seconds = 10.0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// CPU time of the calling thread in seconds.
double ThreadCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// A port name of this process whose port is free now.
std::string FreePortName() { return ztest::FreePortName(SOCK_STREAM, "rc"); }

class RemoteServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ks = new zKernelServer;
    Z_ADD_MODULE(ks, zfilenode);
    Z_ADD_MODULE(ks, zfileserver2);
    Z_ADD_MODULE(ks, zscriptserver);
    Z_ADD_MODULE(ks, ztclserver);
    Z_ADD_MODULE(ks, zremoteserver);
    if (!zFileServer2::Instance()) ownFileServer = ks->New("zfileserver2", "/sys/servers/file2");
    tcl = static_cast<zTclServer*>(ks->New("ztclserver", "/sys/servers/script"));
    ASSERT_NE(nullptr, tcl);
    remote = ks->GetRemoteServer();
    if (!remote) {
      ownRemote = static_cast<zRemoteServer*>(ks->New("zremoteserver", "/sys/servers/remote"));
      remote = ownRemote;
    }
    ASSERT_NE(nullptr, remote);
  }

  void TearDown() override {
    clients.clear();
    if (ownRemote) ownRemote->Release();
    if (tcl) tcl->Release();
    if (ownFileServer) ownFileServer->Release();
    delete ks;
  }

  // Opens the remote server on a free port name.
  void Open() {
    for (int i = 0; i < 20 && !remote->IsOpen(); i++) {
      portName = FreePortName();
      remote->Open(portName.c_str());
    }
    ASSERT_TRUE(remote->IsOpen());
  }

  // A connected, non-blocking client of the remote server.
  zIpcClient* NewClient() {
    clients.push_back(std::make_unique<zIpcClient>());
    zIpcClient* c = clients.back().get();
    EXPECT_TRUE(c->Connect(zIpcAddress("127.0.0.1", portName.c_str())));
    c->SetBlocking(false);
    return c;
  }

  // Triggers the server until the client has an answer; the answers' strings joined by '|' ("" on time-out).
  std::string Answer(zIpcClient* c, double seconds = 10.0) {
    zIpcBuffer buf(4096);
    if (!WaitFor([&] { remote->Trigger(); return c->Receive(buf); }, seconds)) return "<none>";
    std::string out;
    for (const char* s = buf.GetFirstString(); s; s = buf.GetNextString()) {
      if (!out.empty()) out += "|";
      out += s;
    }
    return out;
  }

  // Sends one line and returns its answer.
  std::string Ask(zIpcClient* c, const std::string& line) {
    zIpcBuffer msg(line.c_str());
    EXPECT_TRUE(c->Send(msg)) << line;
    return Answer(c);
  }

  zKernelServer* ks = nullptr;
  zRoot* ownFileServer = nullptr;
  zTclServer* tcl = nullptr;
  zRemoteServer* remote = nullptr;
  zRemoteServer* ownRemote = nullptr;
  std::string portName;
  std::vector<std::unique_ptr<zIpcClient>> clients;
};

TEST_F(RemoteServerTest, ClosedServerDoesNothing) {
  EXPECT_FALSE(remote->IsOpen());
  EXPECT_EQ(0, remote->GetPortNum());
  EXPECT_STREQ("127.0.0.1", remote->GetBindAddress());
  EXPECT_EQ(zRemoteServer::DefaultMaxClients, remote->GetMaxClients());
  tcl->SetFailOnError(true);
  EXPECT_FALSE(remote->Trigger());
  EXPECT_TRUE(tcl->GetFailOnError());
  remote->Broadcast("nobody listens");
}

TEST_F(RemoteServerTest, LineResultComesBack) {
  Open();
  zIpcClient* c = NewClient();
  EXPECT_EQ("/", Ask(c, "psel"));
  EXPECT_EQ("7", Ask(c, "set x 7"));
  EXPECT_EQ("8", Ask(c, "expr {$x + 1}"));
  // The line really ran in the main interpreter.
  zString result;
  ASSERT_TRUE(tcl->Run("set x", result));
  EXPECT_STREQ("7", result.Get());
}

TEST_F(RemoteServerTest, EmptyAndLongResults) {
  Open();
  zIpcClient* c = NewClient();
  // An empty result is a lone NUL.
  zIpcBuffer msg("set e {}");
  ASSERT_TRUE(c->Send(msg));
  zIpcBuffer buf(4096);
  ASSERT_TRUE(WaitFor([&] { remote->Trigger(); return c->Receive(buf); }));
  ASSERT_EQ(1, buf.GetSize());
  EXPECT_EQ('\0', buf.GetPtr()[0]);
  // A result beyond what a client can receive is cut to MaxLineLength characters.
  EXPECT_EQ(std::string(zRemoteServer::MaxLineLength, 'a'), Ask(c, "string repeat a 5000"));
}

TEST_F(RemoteServerTest, LinesOfOneSendAreAnsweredInOrder) {
  Open();
  zIpcClient* c = NewClient();
  const char bytes[] = "set a 1\0set b 2\0psel";
  zIpcBuffer msg(bytes, (int)sizeof(bytes));
  ASSERT_TRUE(c->Send(msg));
  std::string all;
  ASSERT_TRUE(WaitFor([&] {
    remote->Trigger();
    zIpcBuffer buf(4096);
    if (c->Receive(buf)) {
      for (const char* s = buf.GetFirstString(); s; s = buf.GetNextString()) all += std::string(s) + "|";
    }
    return all.size() >= 6;
  }));
  EXPECT_EQ("1|2|/|", all);
}

TEST_F(RemoteServerTest, ClientsKeepSeparateCurrentObjects) {
  Open();
  zRoot* before = ks->GetCwd();
  zIpcClient* a = NewClient();
  zIpcClient* b = NewClient();

  EXPECT_EQ("/sys", Ask(a, "sel /sys"));
  std::string sysChildren;
  for (zRoot* child = ks->Lookup("/sys")->GetHead(); child; child = child->GetSucc()) {
    sysChildren += std::string(child->GetName()) + " ";
  }
  EXPECT_EQ(sysChildren, Ask(a, "dir"));
  // B still works where the kernel's current object was.
  EXPECT_EQ("/", Ask(b, "psel"));
  EXPECT_EQ("/sys", Ask(a, "psel"));
  // Relative paths start at each client's own object.
  EXPECT_EQ("/sys/servers/script", Ask(a, "sel servers/script"));
  EXPECT_EQ("/sys", Ask(b, "sel sys"));
  EXPECT_EQ("/sys/servers/script", Ask(a, "psel"));
  EXPECT_EQ(2, remote->GetNumClientContexts());
  // Every line's push was matched by a pop.
  EXPECT_EQ(before, ks->GetCwd());
}

TEST_F(RemoteServerTest, ClientWhoseObjectDiedContinuesInKernelObject) {
  Open();
  zIpcClient* a = NewClient();
  EXPECT_EQ("/usr/tmp", Ask(a, "new zroot /usr/tmp; sel /usr/tmp"));
  zRoot* obj = ks->Lookup("/usr/tmp");
  ASSERT_NE(nullptr, obj);
  obj->Release();
  ASSERT_EQ(nullptr, ks->Lookup("/usr/tmp"));
  ks->SetCwd(ks->Lookup("/sys"));
  EXPECT_EQ("/sys", Ask(a, "psel"));
  ks->SetCwd(nullptr);
  // The fallback became the client's own object.
  EXPECT_EQ("/sys", Ask(a, "psel"));
}

TEST_F(RemoteServerTest, FailOnErrorIsClearedPerLineAndRestored) {
  Open();
  zIpcClient* c = NewClient();
  for (bool flag : {true, false}) {
    SCOPED_TRACE(flag);
    tcl->SetFailOnError(flag);
    // With the flag set a failing line would end the program; here it is answered.
    const std::string answer = Ask(c, "no_such_command_here 1 2");
    EXPECT_NE(std::string::npos, answer.find("no_such_command_here")) << answer;
    EXPECT_EQ(flag, tcl->GetFailOnError());
    EXPECT_EQ("3", Ask(c, "expr 1 + 2"));
    EXPECT_EQ(flag, tcl->GetFailOnError());
  }
}

TEST_F(RemoteServerTest, ClientCapRefusesFurtherClients) {
  remote->SetMaxClients(2);
  Open();
  zIpcClient* a = NewClient();
  zIpcClient* b = NewClient();
  zIpcClient* c = NewClient();
  EXPECT_EQ("/", Ask(a, "psel"));
  EXPECT_EQ("/", Ask(b, "psel"));
  EXPECT_EQ("### too many clients!", Ask(c, "set refused 1"));
  zString result;
  EXPECT_TRUE(tcl->Run("info exists refused", result));
  EXPECT_STREQ("0", result.Get());
  EXPECT_EQ(2, remote->GetNumClientContexts());

  // Once a served client has gone, the waiting one gets its place.
  a->Disconnect();
  std::string answer;
  EXPECT_TRUE(WaitFor([&] {
    answer = Ask(c, "psel");
    return answer == "/";
  }));
  EXPECT_EQ("/", answer);
  EXPECT_EQ(2, remote->GetNumClientContexts());
  EXPECT_EQ("/", Ask(b, "psel"));
}

// A hundred connections that send the handshake and then nothing: the
// console holds 16 and closes the others at once, its Trigger stays quick,
// a console client that comes meanwhile is refused at once rather than left
// waiting, and once the crowd is gone a client is served again.
TEST_F(RemoteServerTest, AHundredConnectionsAreHeldToSixteen) {
  Open();
  const std::string handshake = "~handshake " + portName + std::string("\0", 1);
  std::vector<int> crowd;
  for (int i = 0; i < 100; i++) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa;
    memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16_t)remote->GetPortNum());
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // One refused while its connect still waits to return (a loaded machine) sees the reset there.
    const int connected = connect(fd, (sockaddr*)&sa, sizeof(sa));
    ASSERT_TRUE(connected == 0 || errno == ECONNRESET) << strerror(errno);
    send(fd, handshake.data(), handshake.size(), MSG_NOSIGNAL);
    crowd.push_back(fd);
  }
  // Closed by the server: the peer reads the end of the stream (or a reset).
  auto closedByServer = [](int fd) {
    char b;
    const ssize_t n = recv(fd, &b, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  };
  // The work of a Trigger in CPU time of this thread (a loaded machine may stretch its wall time).
  double longest = 0.0;
  int closed = 0;
  WaitFor([&] {
    const double t0 = ThreadCpuSeconds();
    remote->Trigger();
    longest = std::max(longest, ThreadCpuSeconds() - t0);
    closed = 0;
    for (int fd : crowd) closed += closedByServer(fd) ? 1 : 0;
    return closed >= 100 - zRemoteServer::MaxConnections;
  });
  EXPECT_EQ(100 - zRemoteServer::MaxConnections, closed);
  EXPECT_EQ(zRemoteServer::MaxConnections, remote->GetNumConnections());
  EXPECT_LT(longest, 0.05);

  // Refused with a reset: the connect itself may fail already, or the connection ends at once.
  zIpcClient late;
  if (late.Connect(zIpcAddress("127.0.0.1", portName.c_str()))) {
    late.SetBlocking(false);
    zIpcBuffer line("set late 1");
    late.Send(line);
    zIpcBuffer buf(4096);
    EXPECT_TRUE(WaitFor([&] {
      remote->Trigger();
      late.Receive(buf);
      return !late.IsConnected();
    }, 5.0));
  }
  EXPECT_EQ(zRemoteServer::MaxConnections, remote->GetNumConnections());

  for (int fd : crowd) close(fd);
  EXPECT_TRUE(WaitFor([&] {
    remote->Trigger();
    return remote->GetNumConnections() == 0;
  }));
  zIpcClient* c = NewClient();
  EXPECT_EQ("/", Ask(c, "psel"));
  zString result;
  EXPECT_TRUE(tcl->Run("info exists late", result));
  EXPECT_STREQ("0", result.Get());
}

TEST_F(RemoteServerTest, OverLongLineIsRefused) {
  Open();
  zIpcClient* c = NewClient();
  // A line of exactly MaxLineLength characters still runs.
  std::string longest = "set fits 1";
  longest.resize(zRemoteServer::MaxLineLength, ' ');
  EXPECT_EQ("1", Ask(c, longest));

  // One character more never reaches the script server; the client stays served.
  std::string tooLong = "set toolong 1";
  tooLong.resize(zRemoteServer::MaxLineLength + 1, ' ');
  zIpcBuffer msg(tooLong.c_str());
  ASSERT_TRUE(c->Send(msg));
  EXPECT_EQ("0", Ask(c, "info exists toolong"));
  EXPECT_TRUE(c->IsConnected());
}

TEST_F(RemoteServerTest, BroadcastReachesEveryClient) {
  Open();
  zIpcClient* a = NewClient();
  zIpcClient* b = NewClient();
  EXPECT_EQ("/", Ask(a, "psel"));
  EXPECT_EQ("/", Ask(b, "psel"));
  remote->Broadcast("news");
  EXPECT_EQ("news", Answer(a));
  EXPECT_EQ("news", Answer(b));
}

TEST_F(RemoteServerTest, ScriptCommandsOpenAndClose) {
  zString result;
  tcl->SetFailOnError(false);
  portName = FreePortName();
  EXPECT_TRUE(tcl->Run("/sys/servers/remote.getbindaddress", result));
  EXPECT_STREQ("127.0.0.1", result.Get());
  EXPECT_TRUE(tcl->Run("/sys/servers/remote.setmaxclients 3", result));
  EXPECT_EQ(3, remote->GetMaxClients());
  tcl->Run("/sys/servers/remote.setmaxclients 0", result);
  EXPECT_EQ(3, remote->GetMaxClients());
  EXPECT_TRUE(tcl->Run("/sys/servers/remote.setbindaddress any", result));
  EXPECT_STREQ("any", remote->GetBindAddress());
  EXPECT_TRUE(tcl->Run(("/sys/servers/remote.open " + portName).c_str(), result));
  EXPECT_STREQ("true", result.Get());
  EXPECT_TRUE(remote->IsOpen());
  // A second open is refused, not fatal.
  EXPECT_TRUE(tcl->Run(("/sys/servers/remote.open " + portName).c_str(), result));
  EXPECT_STREQ("false", result.Get());

  // Bound to every interface, it still serves loopback; a line can close it.
  zIpcClient* c = NewClient();
  EXPECT_EQ("true", Ask(c, "/sys/servers/remote.isopen"));
  zIpcBuffer msg("/sys/servers/remote.close");
  ASSERT_TRUE(c->Send(msg));
  EXPECT_TRUE(WaitFor([&] {
    remote->Trigger();
    return !remote->IsOpen();
  }));
  EXPECT_EQ(0, remote->GetNumClientContexts());
  EXPECT_TRUE(tcl->Run("/sys/servers/remote.close", result));
  EXPECT_FALSE(remote->IsOpen());
}

TEST_F(RemoteServerTest, OpenFailsWhenPortIsTaken) {
  portName = FreePortName();
  zIpcServer other(zIpcAddress("127.0.0.1", portName.c_str()));
  ASSERT_TRUE(other.IsValid());
  EXPECT_FALSE(remote->Open(portName.c_str()));
  EXPECT_FALSE(remote->IsOpen());
  EXPECT_EQ(0, remote->GetPortNum());
}

TEST_F(RemoteServerTest, ReopenAfterCloseServesNewClients) {
  Open();
  zIpcClient* a = NewClient();
  EXPECT_EQ("/", Ask(a, "psel"));
  remote->Close();
  EXPECT_FALSE(remote->IsOpen());
  EXPECT_EQ(0, remote->GetNumClientContexts());
  Open();
  zIpcClient* b = NewClient();
  EXPECT_EQ("/", Ask(b, "psel"));
}

// A raw connection to 127.0.0.1:port from the loopback address `from` (host byte order), or -1.
int RawConnect(int port, uint32_t from = INADDR_LOOPBACK) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local;
  memset(&local, 0, sizeof(local));
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(from);
  sockaddr_in sa;
  memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  sa.sin_port = htons((uint16_t)port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || bind(fd, (sockaddr*)&local, sizeof(local)) != 0 || connect(fd, (sockaddr*)&sa, sizeof(sa)) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// True once the server reset the connection, seen without reading (an orderly end would leave it waiting for
// this side's close, in CLOSE_WAIT).
bool WasReset(int fd) {
  tcp_info info;
  socklen_t len = sizeof(info);
  return getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 && info.tcpi_state == TCP_CLOSE;
}

// What a browser sends when a web page posts to the console's port with a
// plain fetch (no-cors, a text body that carries the console's own
// protocol), what it sends for a fetch without a body, the same with the
// head and the body apart, and a first message longer than the receive
// buffer in front of the handshake (a POST whose body starts with 5,000
// characters, or such bytes alone): the connection is reset, no answer
// comes and nothing of the request runs. A client that follows the
// protocol never notices.
TEST_F(RemoteServerTest, AWebPagesRequestRunsNothing) {
  Open();
  const std::string Z("\0", 1);
  const std::string host = "Host: 127.0.0.1:" + std::to_string(remote->GetPortNum()) + "\r\n";
  const std::string headers = host +
                              "Connection: keep-alive\r\n"
                              "User-Agent: Mozilla/5.0 (X11; Linux x86_64)\r\n"
                              "Accept: */*\r\n"
                              "Origin: http://example.com\r\n"
                              "Sec-Fetch-Site: cross-site\r\n"
                              "Sec-Fetch-Mode: no-cors\r\n"
                              "Referer: http://example.com/\r\n"
                              "Accept-Encoding: gzip, deflate\r\n";
  const std::string body = Z + "~handshake " + portName + Z + "set pwned 1" + Z;
  const std::string post = "POST / HTTP/1.1\r\n" + headers + "Content-Type: text/plain;charset=UTF-8\r\n" +
                           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  const std::string get = "GET /?line=set%20pwned%201 HTTP/1.1\r\n" + headers + "\r\n";
  const struct {
    const char* name;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a POST whose body holds the handshake and a line", {post + body}},
      {"a GET with headers", {get}},
      {"the POST's head, then its body", {post, body}},
      {"a request line alone", {"POST / HTTP/1.1\r\n"}},
      // The body comes first in the buffer's first 4,095 bytes: no NUL there.
      {"a POST whose text body is 5,000 x, then the handshake and a line",
       {"POST / HTTP/1.1\r\n" + headers + "Content-Type: text/plain;charset=UTF-8\r\n\r\n" + std::string(5000, 'x') + body}},
      {"an over-long first message, then the handshake and a line", {std::string(5000, 'x') + body}},
      {"bytes without a NUL that fill the buffer, then the handshake", {std::string(4095, 'x'), body}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = RawConnect(remote->GetPortNum());
    ASSERT_GE(fd, 0);
    for (const std::string& piece : c.pieces) {
      // Reset by what came before (a request's head): the rest never goes.
      if (send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) != (ssize_t)piece.size()) break;
      if (piece.compare(0, 10, "~handshake") == 0) {
        // A real client's line is answered before the request comes.
        char answer[16];
        EXPECT_TRUE(WaitFor([&] {
          remote->Trigger();
          return recv(fd, answer, sizeof(answer), MSG_DONTWAIT) > 0;
        }));
        continue;
      }
      // Each piece is taken in by the server before the next goes (unless it reset the connection already).
      (void)WaitFor([&] {
        remote->Trigger();
        int unacknowledged = 0;
        return WasReset(fd) || (ioctl(fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0);
      });
      for (int i = 0; i < 3; i++) remote->Trigger();
    }
    EXPECT_TRUE(WaitFor([&] {
      remote->Trigger();
      return WasReset(fd);
    }));
    for (int i = 0; i < 20; i++) remote->Trigger();
    // No answer came before the reset: nothing of the request ran.
    char answer[4096];
    EXPECT_GE(0, recv(fd, answer, sizeof(answer), MSG_DONTWAIT));
    close(fd);
    zString result;
    ASSERT_TRUE(tcl->Run("info exists pwned", result));
    EXPECT_STREQ("0", result.Get());
  }
  // A client that follows the protocol is served as ever.
  zIpcClient* client = NewClient();
  EXPECT_EQ("1", Ask(client, "set fine 1"));
  EXPECT_TRUE(client->IsConnected());
}

// After its handshake a client's lines run whatever they look like: script
// lines with Windows line ends (a file sent as one message), a namespaced
// command alone on its line ("t::p"), a line that reads like a request
// line. Each is answered, and the client stays.
TEST_F(RemoteServerTest, LinesWithWindowsLineEndsRunAfterTheHandshake) {
  Open();
  zIpcClient* c = NewClient();
  ASSERT_EQ("", Ask(c, "namespace eval t { proc p {} { return pong } }"));
  ASSERT_EQ("", Ask(c, "namespace eval myns { proc init {} { return ready } }"));
  ASSERT_EQ("", Ask(c, "proc GET {path version} { return \"got $path $version\" }"));
  ASSERT_EQ("", Ask(c, "proc Content-Type: {value} { return \"type $value\" }"));
  const struct {
    std::string line;
    std::string answer;
  } cases[] = {
      {"info commands t::p\r\nt::p\r\n", "pong"},
      {"myns::init\r\n", "ready"},
      {"set x {\r\nGET /a HTTP/1.0\r\n}", "\r\nGET /a HTTP/1.0\r\n"},
      {"GET / HTTP/1.1\r\n", "got / HTTP/1.1"},
      {"Content-Type: text/plain\r\n", "type text/plain"},
      {"set a 1\r\nset b 2\r\nexpr {$a + $b}\r\n", "3"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    EXPECT_EQ(k.answer, Ask(c, k.line));
    EXPECT_TRUE(c->IsConnected());
  }
  // Several such lines in one send, each answered in its order.
  const std::string Z("\0", 1);
  const std::string lines = "t::p\r\n" + Z + "myns::init\r\n" + Z;
  zIpcBuffer msg(lines.data(), (int)lines.size());
  ASSERT_TRUE(c->Send(msg));
  std::string got;
  while (got.find("ready") == std::string::npos) {
    const std::string a = Answer(c);
    if (a == "<none>") break;
    got += (got.empty() ? "" : "|") + a;
  }
  EXPECT_EQ("pong|ready", got);
  EXPECT_EQ(1, remote->GetNumConnections());
}

// A raw console client from 127.0.0.1 with a receive buffer of `rcvbuf` bytes (0: the system's), its handshake
// sent; -1 when it could not connect.
int ConsoleClient(int port, const std::string& portName, int rcvbuf = 0) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof(rcvbuf));
  sockaddr_in sa;
  memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  sa.sin_port = htons((uint16_t)port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::string hello = "~handshake " + portName + std::string("\0", 1);
  if (connect(fd, (sockaddr*)&sa, sizeof(sa)) != 0 || send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// `count` lines whose answers are `size` characters each, the line's number first ("00042xxx...").
std::string NumberedLines(int count, int size) {
  std::string out;
  for (int i = 0; i < count; i++) {
    char line[64];
    snprintf(line, sizeof(line), "format %%05d%%0%dd %d 0", size - 5, i);
    out += line;
    out += '\0';
  }
  return out;
}

// A client sends 3,000 lines whose answers are 3,000 characters each, far
// more than its send queue holds, and reads them: as fast as it can, or in
// a burst every half second, starting only once its queue refused an
// answer (its receive buffer is held to 64 KiB, so that the system's
// buffers cannot take all 9 MB). It gets every answer, whole and in order,
// and stays; what waits for it meanwhile is at most one answer and one
// receive of lines. The frame keeps running the other clients' lines.
TEST_F(RemoteServerTest, AClientThatReadsGetsEveryAnswer) {
  Open();
  const int size = 3000;
  const struct {
    double pause;
    int lines;
    int rcvbuf;
  } readers[] = {{0.0, 3000, 0}, {0.5, 3000, 64 * 1024}};
  for (const auto& reader : readers) {
    const double pause = reader.pause;
    const int lines = reader.lines;
    const std::string all = NumberedLines(lines, size);
    SCOPED_TRACE(pause > 0.0 ? "reading every half second" : "reading as fast as it can");
    const int fd = ConsoleClient(remote->GetPortNum(), portName, reader.rcvbuf);
    ASSERT_GE(fd, 0);
    zIpcClient* other = NewClient();
    size_t sent = 0;
    std::string got;
    int answers = 0;
    bool inOrder = true;
    size_t mostWaiting = 0;
    auto lastRead = std::chrono::steady_clock::now();
    const auto start = lastRead;
    int otherAsked = 0, otherAnswered = 0;
    bool otherWaits = false;
    bool reading = pause == 0.0;
    while (answers < lines && std::chrono::steady_clock::now() - start < std::chrono::seconds(240)) {
      if (sent < all.size()) {
        const ssize_t n = send(fd, all.data() + sent, all.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) sent += (size_t)n;
      }
      remote->Trigger();
      mostWaiting = std::max(mostWaiting, remote->GetWaitingBytes());
      // Another client is served meanwhile.
      if (!otherWaits) {
        zIpcBuffer q("set other 1");
        ASSERT_TRUE(other->Send(q));
        otherAsked++;
        otherWaits = true;
      } else {
        zIpcBuffer a(4096);
        if (other->Receive(a)) {
          otherAnswered++;
          otherWaits = false;
        }
      }
      const auto now = std::chrono::steady_clock::now();
      if (!reading) {
        // The pausing reader first lets its answers outrun the queue.
        if (remote->GetNumWaitingClients() == 0 && now - start < std::chrono::seconds(60)) continue;
        reading = true;
        lastRead = now;
      }
      if (std::chrono::duration<double>(now - lastRead).count() < pause) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      lastRead = now;
      char buf[65536];
      ssize_t n;
      while ((n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT)) > 0) {
        got.append(buf, (size_t)n);
        size_t at;
        while ((at = got.find('\0')) != std::string::npos) {
          char expect[8];
          snprintf(expect, sizeof(expect), "%05d", answers);
          inOrder = inOrder && at == (size_t)size && got.compare(0, 5, expect) == 0;
          answers++;
          got.erase(0, at + 1);
        }
      }
      ASSERT_TRUE(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
          << "the console ended the connection after " << answers << " answers";
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d answers of %d characters in %.1f s, at most %zu bytes waiting\n", answers, size, took, mostWaiting);
    EXPECT_EQ(lines, answers);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(TCP_ESTABLISHED, [&] {
      tcp_info info;
      socklen_t len = sizeof(info);
      return getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 ? (int)info.tcpi_state : -1;
    }());
    // One answer and one receive's lines (of 4,095 bytes), with their NULs.
    EXPECT_LE(mostWaiting, (size_t)(2 * 4096));
    EXPECT_EQ(0, remote->GetNumWaitingClients());
    EXPECT_GT(otherAnswered, 0) << otherAsked << " lines of the other client";
    // Pausing, the client's answers outran its queue, and waited for it.
    if (pause > 0.0) EXPECT_GT(mostWaiting, 0u);
    close(fd);
  }
}

// A client that sends lines with long answers and never reads is reset once
// its send queue stayed full for the slow-reader time, not before; what
// waited for it goes with it, and the other clients are served throughout.
TEST_F(RemoteServerTest, AClientThatNeverReadsIsResetAfterTheGrace) {
  Open();
  const int fd = ConsoleClient(remote->GetPortNum(), portName, 4096);
  ASSERT_GE(fd, 0);
  zIpcClient* other = NewClient();
  const std::string all = NumberedLines(3000, 3000);
  size_t sent = 0;
  std::chrono::steady_clock::time_point fullSince;
  bool full = false;
  const auto start = std::chrono::steady_clock::now();
  int otherAnswers = 0;
  while (!WasReset(fd) && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    if (sent < all.size()) {
      const ssize_t n = send(fd, all.data() + sent, all.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent += (size_t)n;
    }
    remote->Trigger();
    if (!full && remote->GetNumWaitingClients() > 0) {
      full = true;
      fullSince = std::chrono::steady_clock::now();
    }
    EXPECT_LE(remote->GetWaitingBytes(), (size_t)(2 * 4096));
    if (otherAnswers < 20 && "1" == Ask(other, "set other 1")) otherAnswers++;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(full);
  EXPECT_TRUE(WasReset(fd));
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - fullSince).count();
  EXPECT_GE(waited, zRemoteServer::SlowReaderSeconds - 0.1);
  EXPECT_LT(waited, zRemoteServer::SlowReaderSeconds + 10.0);
  for (int i = 0; i < 10; i++) remote->Trigger();
  EXPECT_EQ(0, remote->GetNumWaitingClients());
  EXPECT_EQ(0u, remote->GetWaitingBytes());
  EXPECT_EQ(20, otherAnswers);
  EXPECT_EQ(1, remote->GetNumConnections());
  EXPECT_EQ("1", Ask(other, "set other 1"));
  close(fd);
}

// What a console line prints with "puts" counts against the console's log
// budgets like its errors: one line printing 100 lines logs the address's
// 5, each cut to 200 characters, and the answer is still whole. What was
// held back is reported in the log when the console closes, also when the
// kernel goes with the log handler still in place.
TEST_F(RemoteServerTest, PutsOutputPassesTheConsolesBudgets) {
  ztest::CaptureLog log;
  ks->SetLogHandler(&log);
  Open();
  zIpcClient* c = NewClient();
  const size_t before = log.Size();
  EXPECT_EQ(std::string(300, 'p'), Ask(c, "for {set i 0} {$i < 100} {incr i} { puts \"putsline $i [string repeat p 300]\" }; "
                                          "puts [string repeat p 300]"));
  const std::string text = log.Text().substr(before);
  size_t printed = 0;
  for (size_t at = text.find("putsline "); at != std::string::npos; at = text.find("putsline ", at + 1)) printed++;
  EXPECT_LE(printed, (size_t)zRemoteServer::PeerLogLines);
  EXPECT_GT(printed, 0u);
  EXPECT_FALSE(log.Has(std::string(300, 'p')));
  EXPECT_FALSE(log.Has("lines not logged"));
  // The kernel goes while the log is the test's: the console closes first and reports into it.
  clients.clear();
  if (ownRemote) ownRemote->Release();
  ownRemote = nullptr;
  tcl->Release();
  tcl = nullptr;
  if (ownFileServer) ownFileServer->Release();
  ownFileServer = nullptr;
  delete ks;
  ks = nullptr;
  EXPECT_TRUE(log.Has("lines not logged"));
}

// Sixteen clients, from sixteen addresses, send failing lines with long
// errors as fast as the console answers them: every line is answered with
// its whole error, and the log keeps at most the budget of all clients per
// window, each line cut short, whatever the number of lines or addresses.
TEST_F(RemoteServerTest, FailingLinesFromManyAddressesKeepTheLogSmall) {
  ztest::CaptureLog log;
  ks->SetLogHandler(&log);
  remote->SetMaxClients(zRemoteServer::MaxConnections);
  Open();
  const std::string Z("\0", 1);
  const std::string error(3000, 'e');
  std::vector<int> fds;
  for (int i = 0; i < zRemoteServer::MaxConnections; i++) {
    const int fd = RawConnect(remote->GetPortNum(), INADDR_LOOPBACK + (uint32_t)i);
    ASSERT_GE(fd, 0);
    ASSERT_GT(send(fd, ("~handshake " + portName + Z).data(), portName.size() + 12, MSG_NOSIGNAL), 0);
    fds.push_back(fd);
  }
  const std::string lines = "error [string repeat e 3000]" + Z + "error [string repeat e 3000]" + Z;
  const size_t logBefore = log.Size();
  const auto start = std::chrono::steady_clock::now();
  size_t answered = 0;
  bool wholeError = false;
  std::string got;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
    for (int fd : fds) send(fd, lines.data(), lines.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    remote->Trigger();
    char buf[65536];
    for (int fd : fds) {
      ssize_t n;
      while ((n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT)) > 0) {
        got.append(buf, (size_t)n);
        for (size_t at; (at = got.find('\0')) != std::string::npos; got.erase(0, at + 1)) {
          answered++;
          wholeError = wholeError || got.compare(0, at, error) == 0;
        }
      }
      got.clear();
    }
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  remote->Close();
  const size_t grew = log.Size() - logBefore;
  std::printf("%zu failing lines answered in %.1f s, the log grew %zu bytes\n", answered, took, grew);
  EXPECT_GT(answered, (size_t)200);
  EXPECT_TRUE(wholeError);
  // Each window: the budget's lines, each at most the cut length and "...\n", and its report.
  const int windows = (int)(took / zRemoteServer::AllClientsLogWindow) + 2;
  EXPECT_LE(grew, (size_t)windows * (zRemoteServer::AllClientsLogLines * (zLogFilter::DefaultMaxLineLength + 4) + 100));
  EXPECT_TRUE(log.Has("lines not logged"));
  EXPECT_FALSE(log.Has(std::string(300, 'e')));
  for (int fd : fds) close(fd);
  ks->SetLogHandler(nullptr);
}

using RemoteServerDeathTest = RemoteServerTest;

TEST_F(RemoteServerDeathTest, OpenTwiceAndSecondInstanceAreFatal) {
  Open();
  EXPECT_DEATH(remote->Open("again"), ZTEST_ASSERT_BANNER ".*!this->isOpen");
  EXPECT_DEATH(ks->NewUnnamed("zremoteserver"), ZTEST_ASSERT_BANNER ".*0 == Singleton");
}

}  // namespace
