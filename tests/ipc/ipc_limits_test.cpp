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
  // A server that admits nobody closes no open connection to make room, however long they have been open.
  std::this_thread::sleep_for(std::chrono::duration<double>(zIpcServer::MinWaitBeforeEviction + 0.2));
  RawConn late(server->GetPortNum());
  ASSERT_TRUE(late.Ok());
  EXPECT_TRUE(late.WaitClosed(3.0));
  int stillOpen = 0;
  for (auto& c : conns) {
    if (!c->WaitClosed(0.1)) stillOpen++;
  }
  EXPECT_EQ(3, stillOpen);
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
    if (i != 3) {
      ASSERT_TRUE(conns.back()->Send(hello));
    }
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

namespace {

const std::string Nul("\0", 1);

// Connections that shook hands and were not admitted within the admission
// time are dropped; admitted ones stay, and one whose admission is taken
// back has the admission time again.
TEST(IpcLimits, UnadmittedConnectionsAreDroppedAfterTheAdmissionTime) {
  std::string portName;
  auto server = BindServer(portName);
  ASSERT_TRUE(server);
  server->SetAdmitTimeout(0.3);
  RawConn member(server->GetPortNum());
  RawConn idle(server->GetPortNum());
  ASSERT_TRUE(member.Send("~handshake " + portName + Nul + "hello" + Nul));
  ASSERT_TRUE(idle.Send("~handshake " + portName + Nul));
  zIpcBuffer msg(4096);
  int id = -1;
  ASSERT_TRUE(WaitFor([&] { return server->Poll() && server->GetMsg(msg, id); }));
  EXPECT_TRUE(server->Admit(id));
  EXPECT_FALSE(server->Admit(id + 1000));
  // Polled until the idle one is gone (on a busy machine it may be accepted only after the member was admitted).
  EXPECT_TRUE(WaitFor([&] { server->Poll(); return idle.WaitClosed(0.01); }, 10.0));
  EXPECT_EQ(1, server->GetNumConnections());
  // Polled well past the admission time, the member stays.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
  while (std::chrono::steady_clock::now() < until) server->Poll();
  EXPECT_EQ(1, server->GetNumConnections());
  // Taken back: the admission time starts anew, then it goes too.
  EXPECT_TRUE(server->Admit(id, false));
  EXPECT_EQ(1, server->GetNumConnections());
  EXPECT_TRUE(WaitFor([&] { server->Poll(); return server->GetNumConnections() == 0; }, 5.0));
  std::vector<int> closed;
  server->TakeClosedClients(closed);
  EXPECT_NE(closed.end(), std::find(closed.begin(), closed.end(), id));
}

// Over the cap on waiting connections, a newcomer closes the oldest waiting
// one once that waited a second, is refused while all of them are younger,
// and never closes an admitted one.
TEST(IpcLimits, ANewcomerClosesTheOldestWaitingConnection) {
  std::string portName;
  auto server = BindServer(portName);
  ASSERT_TRUE(server);
  server->SetMaxPending(2);
  server->SetMaxConnections(3);
  RawConn member(server->GetPortNum());
  ASSERT_TRUE(member.Send("~handshake " + portName + Nul + "join" + Nul));
  zIpcBuffer msg(4096);
  int id = -1;
  ASSERT_TRUE(WaitFor([&] { return server->Poll() && server->GetMsg(msg, id); }));
  ASSERT_TRUE(server->Admit(id));
  RawConn oldest(server->GetPortNum());
  RawConn older(server->GetPortNum());
  ASSERT_TRUE(WaitFor([&] { server->Poll(); return server->GetNumConnections() == 3; }));
  // Both waiting ones are young: a newcomer finds no room.
  RawConn early(server->GetPortNum());
  EXPECT_TRUE(early.WaitClosed(3.0));
  std::this_thread::sleep_for(std::chrono::duration<double>(zIpcServer::MinWaitBeforeEviction + 0.2));
  RawConn newcomer(server->GetPortNum());
  EXPECT_TRUE(oldest.WaitClosed(3.0));
  EXPECT_TRUE(WaitFor([&] { server->Poll(); return server->GetNumConnections() == 3; }));
  EXPECT_FALSE(member.WaitClosed(0.2));
  EXPECT_FALSE(older.WaitClosed(0.2));
  EXPECT_FALSE(newcomer.WaitClosed(0.2));
  // A lower cap closes waiting ones at the next Poll, not the member.
  server->SetMaxConnections(1);
  server->Poll();
  EXPECT_EQ(1, server->GetNumConnections());
  EXPECT_TRUE(older.WaitClosed(3.0));
  EXPECT_TRUE(newcomer.WaitClosed(3.0));
  EXPECT_FALSE(member.WaitClosed(0.2));
}

// A slow reader's send queue refuses whole messages when full: what the
// reader gets is an unbroken run of whole messages from the first; a reader
// that catches up stays, one that never reads is dropped once its queue
// stayed full for the slow-reader time, not before.
TEST(IpcLimits, ASlowReadersQueueRefusesWholeMessagesAndDropsItOnlyAfterItsTime) {
  std::string portName;
  auto server = BindServer(portName);
  ASSERT_TRUE(server);
  server->SetSendQueue(8 * 1024, 0.5);
  RawConn reader(server->GetPortNum());
  ASSERT_TRUE(reader.Send("~handshake " + portName + Nul + "hi" + Nul));
  zIpcBuffer in(4096);
  int id = -1;
  ASSERT_TRUE(WaitFor([&] { return server->Poll() && server->GetMsg(in, id); }));
  auto fill = [&](int first) {
    std::vector<int> overflowed;
    for (int i = first; i < first + 50000; i++) {
      std::string m = "m" + std::to_string(i) + " ";
      m.resize(1000, 'x');
      zIpcBuffer out(m.c_str());
      server->Send(id, out);
      server->TakeOverflowedClients(overflowed);
      if (!overflowed.empty()) return i;
    }
    return -1;
  };
  const int refused = fill(0);
  ASSERT_GT(refused, 0);
  EXPECT_GT(server->GetPendingOut(id), 0);
  EXPECT_EQ(1, server->GetNumConnections());
  // Catching up: every message before the refused one, whole and in order.
  std::string got;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::vector<char> chunk(1 << 16);
  while (std::chrono::steady_clock::now() < until && got.size() < (size_t)refused * 1001) {
    ssize_t n;
    while ((n = recv(reader.fd, chunk.data(), chunk.size(), MSG_DONTWAIT)) > 0) got.append(chunk.data(), (size_t)n);
    server->Poll();
  }
  ASSERT_EQ((size_t)refused * 1001, got.size());
  for (int i = 0; i < refused; i++) {
    const std::string m = got.substr((size_t)i * 1001, 1001);
    ASSERT_EQ(0u, m.find("m" + std::to_string(i) + " ")) << i;
    ASSERT_EQ('\0', m.back()) << i;
  }
  EXPECT_EQ(0, server->GetPendingOut(id));
  const auto wait = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  while (std::chrono::steady_clock::now() < wait) server->Poll();
  EXPECT_EQ(1, server->GetNumConnections());
  // Never reading again while the server goes on sending: dropped, but not before the slow-reader time. (The
  // sending goes on so that the queue stays full however much the system's socket buffers take meanwhile.)
  ASSERT_GT(fill(refused + 1), 0);
  const auto full = std::chrono::steady_clock::now();
  std::string more(999, 'y');
  zIpcBuffer moreMsg(more.c_str());
  ASSERT_TRUE(WaitFor([&] {
    server->Send(id, moreMsg);
    server->Poll();
    return server->GetNumConnections() == 0;
  }, 10.0));
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - full).count(), 0.45);
  EXPECT_EQ(-1, server->GetPendingOut(id));
}

}  // namespace
