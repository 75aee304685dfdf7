// The messaging server's limits against misbehaving peers (connection cap,
// handshake time-out) and the client's connect that does not wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ipc/ipc_util.h"
#include "kernel/zipcclient.h"
#include "kernel/zipcserver.h"
#include "kernel/ztypes.h"

namespace {

using ipctest::RawConn;
using ipctest::WaitFor;

std::unique_ptr<zIpcServer> BindServer(std::string& portName) {
  for (int i = 0; i < 20; i++) {
    portName = ipctest::FreeTcpPortName();
    auto server = std::make_unique<zIpcServer>(zIpcAddress("127.0.0.1", portName.c_str()));
    if (server->IsValid()) return server;
  }
  return nullptr;
}

TEST(IpcLimits, ConnectionsOverTheCapAreClosedAtOnce) {
  std::string portName;
  auto server = BindServer(portName);
  ASSERT_TRUE(server);
  server->SetMaxConnections(3);
  EXPECT_EQ(3, server->GetMaxConnections());
  std::vector<std::unique_ptr<RawConn>> conns;
  for (int i = 0; i < 6; i++) {
    conns.push_back(std::make_unique<RawConn>(server->GetPortNum()));
    ASSERT_TRUE(conns.back()->Ok());
  }
  int closed = 0;
  for (auto& c : conns) {
    if (c->WaitClosed(0.5)) closed++;
  }
  EXPECT_EQ(3, closed);
  server->Poll();
  EXPECT_EQ(3, server->GetNumConnections());
}

TEST(IpcLimits, ConnectionsWithoutAHandshakeAreDropped) {
  std::string portName;
  auto server = BindServer(portName);
  ASSERT_TRUE(server);
  server->SetHandshakeTimeout(0.2);
  RawConn silent(server->GetPortNum());
  RawConn polite(server->GetPortNum());
  ASSERT_TRUE(polite.Send("~handshake " + portName + std::string("\0", 1)));
  ASSERT_TRUE(WaitFor([&] { server->Poll(); return server->GetNumConnections() == 2; }));
  EXPECT_TRUE(WaitFor([&] { server->Poll(); return server->GetNumConnections() == 1; }, 3.0));
  EXPECT_TRUE(silent.WaitClosed(1.0));
  EXPECT_FALSE(polite.WaitClosed(0.3));
}

// A handshake sent in time but read only by a Poll after the time-out (its
// owner was busy) keeps the connection; a silent one is still dropped.
TEST(IpcLimits, AHandshakeSentInTimeCountsWhenTheFirstPollIsLate) {
  std::string portName;
  auto server = BindServer(portName);
  ASSERT_TRUE(server);
  server->SetHandshakeTimeout(0.2);
  RawConn polite(server->GetPortNum());
  RawConn silent(server->GetPortNum());
  ASSERT_TRUE(polite.Send("~handshake " + portName + std::string("\0", 1)));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  server->Poll();
  EXPECT_TRUE(WaitFor([&] { server->Poll(); return server->GetNumConnections() == 1; }, 3.0));
  EXPECT_TRUE(silent.WaitClosed(1.0));
  EXPECT_FALSE(polite.WaitClosed(0.3));
}

TEST(IpcLimits, ConnectWithoutWaiting) {
  std::string portName;
  auto server = BindServer(portName);
  ASSERT_TRUE(server);
  zIpcClient client;
  client.SetBlocking(false);
  zIpcClient::ConnectState state = client.BeginConnect(zIpcAddress("127.0.0.1", portName.c_str()));
  ASSERT_NE(zIpcClient::ConnectFailed, state);
  EXPECT_TRUE(WaitFor([&] { return (state = client.PollConnect()) != zIpcClient::ConnectPending; }));
  EXPECT_EQ(zIpcClient::ConnectDone, state);
  EXPECT_TRUE(client.IsConnected());
  zIpcBuffer msg("hello");
  ASSERT_TRUE(client.Send(msg));
  zIpcBuffer in(4096);
  int id = -1;
  ASSERT_TRUE(WaitFor([&] { return server->Poll() && server->GetMsg(in, id); }));
  EXPECT_STREQ("hello", in.GetPtr());
  client.Disconnect();
}

TEST(IpcLimits, ConnectWithoutWaitingToAClosedPortFails) {
  const std::string portName = ipctest::FreeTcpPortName();
  zIpcClient client;
  client.SetConnectTimeout(0.5f);
  zIpcClient::ConnectState state = client.BeginConnect(zIpcAddress("127.0.0.1", portName.c_str()));
  const auto start = std::chrono::steady_clock::now();
  while (state == zIpcClient::ConnectPending) {
    state = client.PollConnect();
    ipctest::Nap();
  }
  EXPECT_EQ(zIpcClient::ConnectFailed, state);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_FALSE(client.IsConnected());
  EXPECT_FALSE(client.IsConnecting());
}

// The owner learns the id of every connection that went away: closed with
// "~close", closed without a word, reset, or silent past the handshake
// time-out; each id once.
TEST(IpcLimits, TheOwnerLearnsWhichConnectionsWentAway) {
  std::string portName;
  auto server = BindServer(portName);
  ASSERT_TRUE(server);
  server->SetHandshakeTimeout(0.3);
  const std::string hello = "~handshake " + portName + std::string("\0", 1);
  std::vector<std::unique_ptr<RawConn>> conns;
  for (int i = 0; i < 5; i++) {
    conns.push_back(std::make_unique<RawConn>(server->GetPortNum()));
    // Connection 3 stays silent; the others introduce themselves.
    if (i != 3) ASSERT_TRUE(conns.back()->Send(hello));
    // Accepted in this order, so connection i has the id i.
    ASSERT_TRUE(WaitFor([&] { server->Poll(); return server->GetNumConnections() == i + 1; }));
  }
  ASSERT_TRUE(conns[0]->Send("~close" + std::string("\0", 1)));
  conns[1].reset();
  conns[2]->Reset();
  std::vector<int> gone, ids;
  ASSERT_TRUE(WaitFor([&] {
    server->Poll();
    server->TakeClosedClients(ids);
    gone.insert(gone.end(), ids.begin(), ids.end());
    return gone.size() >= 4;
  }));
  std::sort(gone.begin(), gone.end());
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), gone);
  server->Poll();
  server->TakeClosedClients(ids);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(1, server->GetNumConnections());
}

// What the engine prints while a test captures it (from any thread).
std::mutex capturedMutex;
std::string captured;
bool Capture(zOutputChannel, const char* fmt, va_list args) {
  char buf[1024];
  vsnprintf(buf, sizeof(buf), fmt, args);
  std::lock_guard<std::mutex> lock(capturedMutex);
  captured += buf;
  return true;
}
int CapturedCount(const std::string& needle) {
  std::lock_guard<std::mutex> lock(capturedMutex);
  int n = 0;
  for (size_t at = captured.find(needle); at != std::string::npos; at = captured.find(needle, at + 1)) n++;
  return n;
}

// The process runs out of descriptors while connections wait to be
// accepted: the failing accept is retried after a growing pause and logged
// within the listener's budget, not a hundred times a second; once
// descriptors are free again the connections are accepted.
TEST(IpcLimits, AFailingAcceptIsPacedAndLoggedWithinItsBudget) {
  std::string portName;
  auto server = BindServer(portName);
  ASSERT_TRUE(server);
  z_set_output_handler(Capture);
  // The sockets exist before the limit tightens; they connect after it.
  std::vector<int> waiting;
  for (int i = 0; i < 3; i++) waiting.push_back(socket(AF_INET, SOCK_STREAM, 0));
  rlimit saved;
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
  // No descriptor above the highest one open now.
  int highest = 0;
  for (int fd = 0; fd < 4096; fd++) {
    if (fcntl(fd, F_GETFD) != -1) highest = fd;
  }
  rlimit tight = saved;
  tight.rlim_cur = (rlim_t)highest + 1;
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &tight));
  // The free descriptors below the limit are taken too.
  std::vector<int> fillers;
  for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_port = htons((uint16_t)server->GetPortNum());
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int fd : waiting) connect(fd, (sockaddr*)&sa, sizeof(sa));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const int failures = CapturedCount("accept() failed!");
  for (int fd : fillers) close(fd);
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &saved));
  EXPECT_GE(failures, 1);
  EXPECT_LE(failures, 12);
  EXPECT_TRUE(WaitFor([&] { server->Poll(); return server->GetNumConnections() == 3; }, 3.0));
  z_set_output_handler(nullptr);
  for (int fd : waiting) close(fd);
}

}  // namespace
