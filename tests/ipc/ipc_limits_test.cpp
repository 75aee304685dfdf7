// The messaging server's limits against misbehaving peers (connection cap,
// handshake time-out) and the client's connect that does not wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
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
  // Refused with a reset, seen without reading.
  auto refused = [&] {
    int n = 0;
    for (auto& c : conns) n += c->TcpState() == TCP_CLOSE ? 1 : 0;
    return n;
  };
  EXPECT_TRUE(WaitFor([&] { return refused() == 3; }));
  server->Poll();
  EXPECT_EQ(3, server->GetNumConnections());
  // A server that admits nobody closes no open connection to make room, however long they have been open.
  server->SetMinWaitBeforeEviction(0.0);
  RawConn late(server->GetPortNum());
  ASSERT_TRUE(late.Ok());
  EXPECT_TRUE(late.WaitReset(10.0));
  EXPECT_EQ(3, refused());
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
  EXPECT_TRUE(WaitFor([&] { server->Poll(); return server->GetNumConnections() == 1; }));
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
  EXPECT_TRUE(WaitFor([&] { server->Poll(); return server->GetNumConnections() == 1; }));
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
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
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
  // The first failure comes as soon as the listener runs; then 1.5 s more of failing accepts.
  const bool failed = WaitFor([&] { return CapturedCount("accept() failed!") >= 1; });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const int failures = CapturedCount("accept() failed!");
  for (int fd : fillers) close(fd);
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &saved));
  EXPECT_TRUE(failed);
  // Paced: a pause that doubles up to half a second, and the listener's budget.
  EXPECT_LE(failures, 12);
  EXPECT_TRUE(WaitFor([&] { server->Poll(); return server->GetNumConnections() == 3; }));
  z_set_output_handler(nullptr);
  for (int fd : waiting) close(fd);
}

}  // namespace

namespace {

const std::string Nul("\0", 1);

// Appends to `got` whatever waits on `fd` now.
void TakeWaiting(int fd, std::string& got) {
  char chunk[1 << 16];
  ssize_t n;
  while ((n = recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT)) > 0) got.append(chunk, (size_t)n);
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
  // Young until the test says otherwise, however long a loaded machine takes.
  server->SetMinWaitBeforeEviction(600.0);
  RawConn oldest(server->GetPortNum());
  RawConn older(server->GetPortNum());
  ASSERT_TRUE(WaitFor([&] { server->Poll(); return server->GetNumConnections() == 3; }));
  // Both waiting ones are young: a newcomer finds no room.
  RawConn early(server->GetPortNum());
  EXPECT_TRUE(early.WaitReset(10.0));
  // Now they waited long enough.
  server->SetMinWaitBeforeEviction(0.0);
  RawConn newcomer(server->GetPortNum());
  EXPECT_TRUE(oldest.WaitReset(10.0));
  EXPECT_TRUE(WaitFor([&] { server->Poll(); return server->GetNumConnections() == 3; }));
  EXPECT_FALSE(member.WaitClosed(0.2));
  EXPECT_FALSE(older.WaitClosed(0.2));
  EXPECT_FALSE(newcomer.WaitClosed(0.2));
  // A lower cap closes waiting ones at the next Poll, not the member.
  server->SetMaxConnections(1);
  server->Poll();
  EXPECT_EQ(1, server->GetNumConnections());
  EXPECT_TRUE(older.WaitReset(10.0));
  EXPECT_TRUE(newcomer.WaitReset(10.0));
  EXPECT_FALSE(member.WaitClosed(0.2));
}

// A slow reader's send queue refuses whole messages when full: what the
// reader gets is an unbroken run of whole messages from the first; a reader
// that catches up stays, one that never reads is dropped once its queue
// stayed full for the slow-reader time, not before, and is reset: it sees
// the end at once without reading what the system still held for it.
TEST(IpcLimits, ASlowReadersQueueRefusesWholeMessagesAndDropsItOnlyAfterItsTime) {
  std::string portName;
  auto server = BindServer(portName);
  ASSERT_TRUE(server);
  server->SetSendQueue(8 * 1024, 0.5);
  // A receive buffer of the reader's own: the system would let it grow to megabytes while the reader does not
  // read, and the server's queue would take that long to fill.
  RawConn reader(server->GetPortNum(), INADDR_LOOPBACK, 4096);
  ASSERT_TRUE(reader.Send("~handshake " + portName + Nul + "hi" + Nul));
  zIpcBuffer in(4096);
  int id = -1;
  ASSERT_TRUE(WaitFor([&] { return server->Poll() && server->GetMsg(in, id); }));
  auto message = [](int i) {
    std::string m = "m" + std::to_string(i) + " ";
    m.resize(1000, 'x');
    return m;
  };
  auto fill = [&](int first) {
    std::vector<int> overflowed;
    for (int i = first; i < first + 50000; i++) {
      zIpcBuffer out(message(i).c_str());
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
  ASSERT_TRUE(WaitFor([&] {
    TakeWaiting(reader.fd, got);
    server->Poll();
    return got.size() >= (size_t)refused * 1001;
  }, 60.0));
  ASSERT_EQ((size_t)refused * 1001, got.size());
  for (int i = 0; i < refused; i++) {
    const std::string m = got.substr((size_t)i * 1001, 1001);
    ASSERT_EQ(0u, m.find("m" + std::to_string(i) + " ")) << i;
    ASSERT_EQ('\0', m.back()) << i;
  }
  EXPECT_EQ(0, server->GetPendingOut(id));
  // Polled past the slow-reader time with an empty queue, it stays.
  const auto wait = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  while (std::chrono::steady_clock::now() < wait) server->Poll();
  EXPECT_EQ(1, server->GetNumConnections());
  // Never reading again while the server keeps its queue full: dropped, but not before the slow-reader time
  // (counted from before the queue filled).
  const auto beforeFull = std::chrono::steady_clock::now();
  ASSERT_GT(fill(refused + 1), 0);
  ASSERT_TRUE(WaitFor([&] {
    // Topped up each time until a message is refused: whatever the system still takes, the queue stays full.
    for (int k = 0; k < 100; k++) {
      const int pending = server->GetPendingOut(id);
      if (pending < 0) break;
      zIpcBuffer out(message(k).c_str());
      server->Send(id, out);
      if (pending + 1001 > 8 * 1024) break;
    }
    server->Poll();
    return server->GetNumConnections() == 0;
  }, 60.0));
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - beforeFull).count(), 0.5);
  EXPECT_EQ(-1, server->GetPendingOut(id));
  // Reset, not closed behind the megabytes the reader never read.
  EXPECT_TRUE(reader.WaitReset(1.0)) << "TCP state " << reader.TcpState();
}

// An owner whose messages must not be lost learns which one a slow reader's
// full queue refused (Deliver), and may hold what the client sends
// meanwhile: its bytes wait in the system, unread, until the owner lets
// them in again, while its queue still goes out.
TEST(IpcLimits, DeliverSaysWhatTheQueueRefusedAndAHeldClientIsNotRead) {
  std::string portName;
  auto server = BindServer(portName);
  ASSERT_TRUE(server);
  server->SetSendQueue(8 * 1024, 5.0);
  EXPECT_EQ(8 * 1024, server->GetSendQueueBytes());
  RawConn reader(server->GetPortNum(), INADDR_LOOPBACK, 4096);
  ASSERT_TRUE(reader.Send("~handshake " + portName + Nul + "hi" + Nul));
  zIpcBuffer in(4096);
  int id = -1;
  ASSERT_TRUE(WaitFor([&] { return server->Poll() && server->GetMsg(in, id); }));
  zIpcBuffer none("x");
  EXPECT_EQ(zIpcServer::NoClient, server->Deliver(id + 1, none));
  EXPECT_FALSE(server->HoldReceive(id + 1, true));

  std::string m(999, 'm');
  int delivered = 0;
  zIpcServer::Delivery last = zIpcServer::Delivered;
  for (int i = 0; i < 50000 && last == zIpcServer::Delivered; i++) {
    zIpcBuffer out(m.c_str());
    last = server->Deliver(id, out);
    if (last == zIpcServer::Delivered) delivered++;
  }
  ASSERT_EQ(zIpcServer::Refused, last);
  EXPECT_GT(server->GetPendingOut(id), 4 * 1024);

  ASSERT_TRUE(server->HoldReceive(id, true));
  ASSERT_TRUE(reader.Send("held" + Nul));
  for (int i = 0; i < 50; i++) {
    server->Poll();
    ipctest::Nap();
  }
  EXPECT_FALSE(server->GetMsg(in, id));
  EXPECT_EQ(1, server->GetNumConnections());
  // The reader reads: every message that was delivered arrives whole, none that was refused.
  std::string got;
  ASSERT_TRUE(WaitFor([&] {
    TakeWaiting(reader.fd, got);
    server->Poll();
    return server->GetPendingOut(id) == 0 && got.size() >= (size_t)delivered * 1000;
  }));
  EXPECT_EQ((size_t)delivered * 1000, got.size());
  EXPECT_FALSE(server->GetMsg(in, id));
  // Let in again: what waited arrives.
  ASSERT_TRUE(server->HoldReceive(id, false));
  ASSERT_TRUE(WaitFor([&] { return server->Poll() && server->GetMsg(in, id); }));
  EXPECT_STREQ("held", in.GetPtr());
  EXPECT_EQ(1, server->GetNumConnections());
}

}  // namespace

namespace {

const std::string Hs("~handshake ");
// Stands for the server's port name in the bytes a test sends.
const std::string Port("\x01");
// Stands for as many dots as make its message the longest that fits into the receive buffer.
const std::string Fill("\x02");

// Connections dropped for a fault of the peer are reset (the peer sees it at
// once, without reading anything); connections that the peer or the owner
// closes end in order, and the last messages sent before arrive.
TEST(IpcLimits, APeersFaultResetsTheConnectionAnOrderlyCloseDeliversTheLastMessages) {
  const struct {
    const char* name;
    // What the peer sends first (Port stands for the port name).
    std::string first;
    bool reset;
  } cases[] = {
      {"no handshake in time", "", true},
      {"a first message that is no handshake", "hello" + Nul, true},
      {"a handshake naming another port", Hs + "other" + Nul, true},
      {"a first message longer than the receive buffer, then the handshake",
       std::string(5000, 'x') + Nul + Hs + Port + Nul + "hello" + Nul, true},
      {"bytes without a NUL that fill the receive buffer", std::string(4095, 'x'), true},
      {"an orderly ~close", Hs + Port + Nul + "~close" + Nul, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string portName;
    auto server = BindServer(portName);
    ASSERT_TRUE(server);
    server->SetHandshakeTimeout(0.3);
    RawConn peer(server->GetPortNum());
    std::string first = c.first;
    for (size_t p; (p = first.find(Port)) != std::string::npos;) first.replace(p, 1, portName);
    if (!first.empty()) {
      ASSERT_TRUE(peer.Send(first));
    }
    ASSERT_TRUE(WaitFor([&] { server->Poll(); return peer.TcpState() != TCP_ESTABLISHED; }, 10.0));
    if (c.reset) {
      EXPECT_TRUE(peer.WaitReset(1.0)) << "TCP state " << peer.TcpState();
    } else {
      EXPECT_TRUE(peer.WaitClosed(1.0));
      EXPECT_FALSE(peer.WaitReset(0.0));
    }
  }
  // The owner closes: what it sent last arrives, then the end of the stream.
  std::string portName;
  auto server = BindServer(portName);
  ASSERT_TRUE(server);
  RawConn member(server->GetPortNum());
  ASSERT_TRUE(member.Send(Hs + portName + Nul + "hi" + Nul));
  zIpcBuffer in(4096);
  int id = -1;
  ASSERT_TRUE(WaitFor([&] { return server->Poll() && server->GetMsg(in, id); }));
  std::string sent;
  for (int i = 0; i < 20; i++) {
    zIpcBuffer out(("last " + std::to_string(i)).c_str());
    ASSERT_TRUE(server->Send(id, out));
    sent += "last " + std::to_string(i) + Nul;
  }
  server.reset();
  EXPECT_EQ(sent, member.Recv(sent.size() + 1, 5.0));
  EXPECT_NE(TCP_CLOSE, member.TcpState());
  EXPECT_TRUE(member.WaitClosed(1.0));
}

// The first message must be the handshake, read as every handshake is read,
// and must fit into the receive buffer: what follows a longer one never
// counts as the first message; a server that refuses HTTP drops a
// connection whose first message looks like HTTP at once, also before a NUL
// arrives. After the handshake nothing is judged by its looks.
TEST(IpcLimits, TheFirstMessageIsTheHandshakeAndHttpIsDroppedAtOnce) {
  const struct {
    const char* name;
    bool refuseHttp;
    // Sent one after the other, each received before the next (Port stands for the port name).
    std::vector<std::string> pieces;
    bool dropped;
  } cases[] = {
      {"the handshake", false, {Hs + Port + Nul + "hello" + Nul}, false},
      {"the handshake with blanks", false, {"  " + Hs + Port + "  " + Nul}, false},
      {"the handshake in pieces", false, {"~hands", "hake " + Port + Nul}, false},
      {"a message before the handshake", false, {"hello" + Nul + Hs + Port + Nul}, true},
      {"an empty message first", false, {Nul + Hs + Port + Nul}, true},
      {"an HTTP POST whose body holds the handshake", false,
       {"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 20\r\n\r\n" + Nul + Hs + Port + Nul + "x" + Nul}, true},
      {"an HTTP request without a NUL, refused", true, {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}, true},
      {"a request line in pieces", true, {"OPTIONS /x HT", "TP/1.1\r\n"}, true},
      {"an over-long first message, then the handshake", false,
       {std::string(5000, 'x') + Nul + Hs + Port + Nul + "hello" + Nul}, true},
      {"an over-long first message in pieces, then the handshake", false,
       {std::string(3000, 'x'), std::string(2000, 'x') + Nul + Hs + Port + Nul + "hello" + Nul}, true},
      {"bytes without a NUL that fill the buffer, in pieces", false, {std::string(3000, 'x'), std::string(1095, 'x')},
       true},
      {"a web page's POST whose body starts with 5,000 x", true,
       {"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n\r\n" + std::string(5000, 'x') + Nul + Hs +
        Port + Nul + "hello" + Nul},
       true},
      {"the longest handshake that fits", false, {Hs + Port + " " + Fill + Nul}, false},
      {"a header after the handshake", true, {Hs + Port + Nul + "hello" + Nul, "Origin: http://example.com\r\n" + Nul},
       false},
      {"a request line and headers after the handshake", true,
       {Hs + Port + Nul + "GET / HTTP/1.1\r\nHost: x\r\n" + Nul, "t::p\r\n" + Nul}, false},
      {"lines that mention HTTP", true, {Hs + Port + Nul + "set v HTTP/1.1" + Nul + "puts {Host: x}" + Nul}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string portName;
    auto server = BindServer(portName);
    ASSERT_TRUE(server);
    // Long enough that a drop seen here is never the handshake time-out.
    server->SetHandshakeTimeout(60.0);
    server->SetRefuseHttp(c.refuseHttp);
    RawConn peer(server->GetPortNum());
    ASSERT_TRUE(WaitFor([&] { server->Poll(); return server->GetNumConnections() == 1; }));
    for (std::string piece : c.pieces) {
      for (size_t p; (p = piece.find(Port)) != std::string::npos;) piece.replace(p, 1, portName);
      if (const size_t p = piece.find(Fill); p != std::string::npos) {
        // The message grows to the longest that fits into the receive buffer with its NUL: 4,094 characters.
        const size_t others = piece.find(Nul, p) - 1;
        piece.replace(p, 1, std::string(4094 - others, '.'));
      }
      ASSERT_TRUE(peer.Send(piece));
      // Each piece is in the server's socket, then read by a Poll, before the next goes.
      ASSERT_TRUE(WaitFor([&] {
        int unacknowledged = 0;
        return ioctl(peer.fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
      }));
      server->Poll();
    }
    if (c.dropped) {
      EXPECT_TRUE(WaitFor([&] { server->Poll(); return server->GetNumConnections() == 0; }, 5.0));
      EXPECT_TRUE(peer.WaitReset(1.0)) << "TCP state " << peer.TcpState();
      // Nothing it sent was handled: no message is queued.
      zIpcBuffer in(4096);
      int id = -1;
      EXPECT_FALSE(server->GetMsg(in, id)) << in.GetPtr();
      continue;
    }
    // Still served: a line sent now is queued.
    ASSERT_TRUE(peer.Send("ping" + Nul));
    zIpcBuffer in(4096);
    int id = -1;
    bool gotPing = false;
    EXPECT_TRUE(WaitFor([&] {
      server->Poll();
      while (server->GetMsg(in, id)) gotPing = gotPing || std::string(in.GetPtr()) == "ping";
      return gotPing;
    }));
    EXPECT_EQ(1, server->GetNumConnections());
    EXPECT_EQ(TCP_ESTABLISHED, peer.TcpState());
  }
  // A server that does not refuse HTTP frames it as anything else: without a NUL it is no message, and the
  // connection waits for its handshake.
  std::string portName;
  auto server = BindServer(portName);
  ASSERT_TRUE(server);
  server->SetHandshakeTimeout(60.0);
  RawConn web(server->GetPortNum());
  ASSERT_TRUE(web.Send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  ASSERT_TRUE(WaitFor([&] { server->Poll(); return server->GetNumConnections() == 1; }));
  for (int i = 0; i < 20; i++) server->Poll();
  EXPECT_EQ(1, server->GetNumConnections());
  EXPECT_EQ(TCP_ESTABLISHED, web.TcpState());
}

TEST(IpcLimits, WhatLooksLikeHttp) {
  const struct {
    std::string bytes;
    bool http;
  } cases[] = {
      {"GET / HTTP/1.1\r\n", true},
      {"POST /console HTTP/1.0", true},
      {"GET http://127.0.0.1:12345/ HTTP/1.1\r\n", true},
      {"hello" + Nul + "PUT /x HTTP/2\r\n", true},
      {"set a 1\nHost: 127.0.0.1\r\n", true},
      {"Content-Type: text/plain\r\n", true},
      {"GET / HTTP/", false},
      {"GET /", false},
      {"Host: x", false},
      {"Host: x\n", false},
      {"set version HTTP/1.1", false},
      {"puts {GET / HTTP/1.1}", false},
      {"~handshake console", false},
      {"a::b: c", false},
      {"", false},
      {Nul + Nul, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.http, zIpcStream::LooksLikeHttp(c.bytes.data(), (int)c.bytes.size())) << c.bytes;
  }
}

// Waiting places by peer address, among connections that have not sent
// their handshake: an address at its own cap is refused (or closes its own
// oldest that waited long enough); a newcomer from a less crowded address
// takes the place of the most crowded address's oldest waiting connection
// at once, whatever its age; admitted connections stay.
TEST(IpcLimits, ANewcomerFromALessCrowdedAddressTakesTheMostCrowdedOnesOldestPlace) {
  const uint32_t A = INADDR_LOOPBACK, B = INADDR_LOOPBACK + 1, C = INADDR_LOOPBACK + 2;
  std::string portName;
  auto server = BindServer(portName);
  ASSERT_TRUE(server);
  server->SetMaxPending(4);
  server->SetMaxPendingPerAddr(3);
  server->SetMaxConnections(6);
  server->SetHandshakeTimeout(600.0);
  // Every waiting connection counts as young until the test says otherwise.
  server->SetMinWaitBeforeEviction(600.0);
  std::vector<std::unique_ptr<RawConn>> conns;
  std::vector<int> ids;
  // Opens a connection from `from` that sends nothing, and waits until the server took it or refused it. One
  // at a time, the listener gives the n-th connection the id n.
  auto open = [&](uint32_t from) {
    const int index = (int)conns.size();
    conns.push_back(std::make_unique<RawConn>(server->GetPortNum(), from));
    ids.push_back(index);
    RawConn& c = *conns.back();
    EXPECT_TRUE(c.Ok());
    EXPECT_TRUE(WaitFor([&] {
      server->Poll();
      return server->GetPeerAddr(index) == htonl(from) || c.TcpState() == TCP_CLOSE;
    }, 10.0));
    return index;
  };
  // Which connections were reset so far.
  auto resetOnes = [&] {
    std::vector<int> out;
    for (size_t i = 0; i < conns.size(); i++) {
      if (conns[i]->TcpState() == TCP_CLOSE) out.push_back((int)i);
    }
    return out;
  };
  using V = std::vector<int>;
  // The server decided before the newcomer's line arrived; the resets reach the peers within moments.
  auto expectResets = [&](const V& expected) {
    WaitFor([&] { return resetOnes() == expected; });
    EXPECT_EQ(expected, resetOnes());
  };
  const int b0 = open(B), b1 = open(B), b2 = open(B);
  expectResets({});
  // B holds its three: a fourth from B is refused.
  const int b3 = open(B);
  expectResets({b3});
  const int c0 = open(C);
  EXPECT_EQ(4, server->GetNumConnections());
  // The waiting places are full. A (none waiting) and C (one) are less crowded than B: each closes B's oldest.
  const int a0 = open(A);
  expectResets({b0, b3});
  const int c1 = open(C);
  expectResets({b0, b1, b3});
  // C is the most crowded now (two): a third from C finds only young ones of its own and is refused.
  const int c2 = open(C);
  expectResets({b0, b1, b3, c2});
  // Admitted, A's first no longer waits: room for one more from A, then A's next newcomer closes C's oldest.
  ASSERT_TRUE(server->Admit(ids[(size_t)a0]));
  const int a1 = open(A);
  expectResets({b0, b1, b3, c2});
  const int a2 = open(A);
  expectResets({b0, b1, b3, c0, c2});
  // Once they waited long enough, a newcomer of the most crowded address (A, two waiting) closes its own oldest.
  server->SetMinWaitBeforeEviction(0.0);
  const int a3 = open(A);
  expectResets({b0, b1, b3, c0, c2, a1});
  // The open connections at their cap: B's second newcomer closes B's own waiting one, and C's (none
  // waiting) closes B's.
  for (int i : {b2, c1, a2, a3}) ASSERT_TRUE(server->Admit(ids[(size_t)i]));
  const int b4 = open(B);
  EXPECT_EQ(6, server->GetNumConnections());
  const int b5 = open(B);
  expectResets({b0, b1, b3, c0, c2, a1, b4});
  const int c3 = open(C);
  expectResets({b0, b1, b3, c0, c2, a1, b4, b5});
  // Every place held by admitted connections: a newcomer is refused, none of them is pushed out.
  ASSERT_TRUE(server->Admit(ids[(size_t)c3]));
  const int a4 = open(A);
  expectResets({b0, b1, b3, c0, c2, a1, b4, b5, a4});
  for (int i : {a0, b2, c1, a2, a3, c3}) EXPECT_EQ(TCP_ESTABLISHED, conns[(size_t)i]->TcpState()) << i;
  EXPECT_EQ(6, server->GetNumConnections());
}

// A connection that showed its handshake keeps its waiting place while
// newcomers from many addresses take the places of those that did not: a
// browser whose handshake a Poll read, a member that left and waits again,
// and a player whose handshake still waits unread in its socket (no Poll
// in between: the server looks at it without taking it, and the next Poll
// reads it as usual). A handshake naming another port, or other bytes,
// earn nothing.
TEST(IpcLimits, AConnectionThatShowedItsHandshakeKeepsItsPlaceAgainstNewcomers) {
  std::string portName;
  auto server = BindServer(portName);
  ASSERT_TRUE(server);
  server->SetMaxPending(8);
  server->SetMaxConnections(10);
  server->SetHandshakeTimeout(600.0);
  int made = 0;
  // Opens a connection from `from` that sends `bytes`, and waits until the server took it or refused it (one
  // at a time, the n-th connection gets the id n).
  auto open = [&](uint32_t from, const std::string& bytes, bool poll) {
    auto c = std::make_unique<RawConn>(server->GetPortNum(), from);
    EXPECT_TRUE(c->Ok());
    if (!bytes.empty()) EXPECT_TRUE(c->Send(bytes));
    const int id = made++;
    EXPECT_TRUE(WaitFor([&] {
      if (poll) server->Poll();
      return server->GetPeerAddr(id) == htonl(from) || c->TcpState() == TCP_CLOSE;
    }, 10.0));
    return c;
  };
  const std::string hello = Hs + portName + Nul;
  auto browser = open(INADDR_LOOPBACK, hello + "~queryserverattrs" + Nul, true);
  zIpcBuffer in(4096);
  int id = -1;
  ASSERT_TRUE(WaitFor([&] { return server->Poll() && server->GetMsg(in, id); }));
  EXPECT_STREQ("~queryserverattrs", in.GetPtr());
  // A member (admitted) that leaves and waits again.
  auto member = open(INADDR_LOOPBACK + 4, hello + "~joinsession m" + Nul, true);
  ASSERT_TRUE(WaitFor([&] { return server->Poll() && server->GetMsg(in, id); }));
  EXPECT_STREQ("~joinsession m", in.GetPtr());
  ASSERT_TRUE(server->Admit(id));
  ASSERT_TRUE(server->Admit(id, false));
  // From here on no Poll until the flood is over: nothing more is read.
  auto player = open(INADDR_LOOPBACK + 1, hello + "~joinsession x" + Nul, false);
  auto stranger = open(INADDR_LOOPBACK + 2, Hs + "otherport" + Nul, false);
  auto babbler = open(INADDR_LOOPBACK + 3, std::string("hello") + Nul, false);
  std::vector<std::unique_ptr<RawConn>> flood;
  for (int i = 0; i < 40; i++) flood.push_back(open((127u << 24) | (10u << 16) | (1u << 8) | (uint32_t)(1 + i), "", false));
  EXPECT_EQ(TCP_ESTABLISHED, browser->TcpState());
  EXPECT_EQ(TCP_ESTABLISHED, member->TcpState());
  EXPECT_EQ(TCP_ESTABLISHED, player->TcpState());
  EXPECT_TRUE(stranger->WaitReset(10.0));
  EXPECT_TRUE(babbler->WaitReset(10.0));
  // The newest newcomers have their places; the older ones of the flood made room for them.
  EXPECT_EQ(TCP_ESTABLISHED, flood.back()->TcpState());
  EXPECT_TRUE(flood.front()->WaitReset(10.0));
  server->Poll();
  EXPECT_LE(server->GetNumConnections(), 8);
  // What the player sent arrives whole.
  ASSERT_TRUE(WaitFor([&] { return server->Poll() && server->GetMsg(in, id); }));
  EXPECT_STREQ("~joinsession x", in.GetPtr());
  EXPECT_EQ(2, id);
}

// Connections that showed their handshake keep their places only within
// bounds: a few per address (below the address's own cap) and, over all
// addresses, all waiting places but a quarter (at least 2), which stay for
// newcomers; once those are taken, an address that holds two or more such
// connections than a newcomer's own address gives up its youngest (its
// oldest, a browser, stays). The others compete as newcomers do, and a
// newcomer is always let in.
TEST(IpcLimits, ConnectionsThatShowedTheirHandshakeKeepTheirPlacesOnlyWithinBounds) {
  struct Case {
    const char* name;
    int maxPending, maxPendingPerAddr;
    // Waiting connections with a handshake from each of these addresses (127.0.2.<k>), opened in this order.
    std::vector<int> perAddr;
    // How many of each address's are kept after the flood.
    std::vector<int> kept;
  };
  const Case cases[] = {
      {"one address: a few", 8, 0, {7}, {zIpcServer::MaxProvenPerAddr}},
      {"one address: below its own cap", 8, 3, {3}, {2}},
      {"many addresses: all places but a quarter", 8, 0, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 0, 0}},
      {"a crowded address gives up its youngest to an address without", 8, 0, {4, 2, 1}, {3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string portName;
    auto server = BindServer(portName);
    ASSERT_TRUE(server);
    server->SetMaxPending(c.maxPending);
    if (c.maxPendingPerAddr > 0) server->SetMaxPendingPerAddr(c.maxPendingPerAddr);
    server->SetMaxConnections(2 * c.maxPending);
    server->SetHandshakeTimeout(600.0);
    server->SetMinWaitBeforeEviction(0.0);
    EXPECT_EQ(c.maxPending - std::max(zIpcServer::MinNewcomerPlaces, c.maxPending / 4), server->GetMaxProven());
    int made = 0;
    auto open = [&](uint32_t from, const std::string& bytes) {
      auto conn = std::make_unique<RawConn>(server->GetPortNum(), from);
      EXPECT_TRUE(conn->Ok());
      if (!bytes.empty()) EXPECT_TRUE(conn->Send(bytes));
      const int id = made++;
      EXPECT_TRUE(WaitFor([&] {
        server->Poll();
        return server->GetPeerAddr(id) == htonl(from) || conn->TcpState() == TCP_CLOSE;
      }, 10.0));
      return conn;
    };
    std::vector<std::vector<std::unique_ptr<RawConn>>> shown(c.perAddr.size());
    for (size_t k = 0; k < c.perAddr.size(); k++) {
      for (int i = 0; i < c.perAddr[k]; i++) {
        shown[k].push_back(open((127u << 24) | (2u << 8) | (uint32_t)(1 + k), Hs + portName + Nul));
      }
    }
    // Newcomers from 30 other addresses, each sending nothing.
    std::vector<std::unique_ptr<RawConn>> flood;
    for (int i = 0; i < 30; i++) flood.push_back(open((127u << 24) | (3u << 8) | (uint32_t)(1 + i), ""));
    EXPECT_EQ(TCP_ESTABLISHED, flood.back()->TcpState());
    for (size_t k = 0; k < c.perAddr.size(); k++) {
      int kept = 0;
      for (auto& conn : shown[k]) kept += conn->TcpState() == TCP_ESTABLISHED ? 1 : 0;
      EXPECT_EQ(c.kept[k], kept) << "address " << k;
      // The oldest are kept.
      if (c.kept[k] > 0) EXPECT_EQ(TCP_ESTABLISHED, shown[k][0]->TcpState()) << "address " << k;
    }
    server->Poll();
    EXPECT_LE(server->GetNumConnections(), c.maxPending);
  }
}

}  // namespace
