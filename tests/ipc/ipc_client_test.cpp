// The TCP client against plain sockets on loopback: connect failures and
// time-outs, the handshake it sends, and whole messages out of pieces.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "ipc/ipc_util.h"
#include "kernel/zipcclient.h"

namespace {

using ipctest::RawListener;
using ipctest::WaitFor;

const std::string kNul("\0", 1);

std::string ReadExactly(int fd, size_t n) {
  timeval tv{3, 0};  // never wait forever
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  std::string out;
  char buf[256];
  while (out.size() < n) {
    ssize_t r = recv(fd, buf, std::min(sizeof(buf), n - out.size()), 0);
    if (r <= 0) break;
    out.append(buf, (size_t)r);
  }
  return out;
}

void SendRaw(int fd, const std::string& bytes) {
  ASSERT_EQ((ssize_t)bytes.size(), send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL));
}

TEST(IpcClient, ConnectToClosedPortFailsCleanly) {
  const std::string name = ipctest::FreeTcpPortName();
  zIpcClient client;
  client.SetConnectTimeout(60.0f);  // a refusal ends the attempt long before
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.Connect(zIpcAddress("127.0.0.1", name.c_str())));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_FALSE(client.IsConnected());
  zIpcBuffer buf("x");
  EXPECT_FALSE(client.Send(buf));
  EXPECT_FALSE(client.Receive(buf));
  EXPECT_EQ(0, buf.GetSize());
  client.Disconnect();  // nothing to do
}

TEST(IpcClient, ConnectToUnansweringHostTimesOut) {
  // A listener whose backlog is full drops further connection requests
  // unanswered: the state of a host that does not answer.
  const std::string name = ipctest::FreeTcpPortName();
  RawListener listener(zIpcAddress::PortNumFromName(name.c_str()), 0);
  ASSERT_TRUE(listener.Ok());
  std::vector<int> fillers;
  for (int i = 0; i < 4; i++) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    zIpcStream::SetBlockingMode(fd, false);
    zIpcAddress addr("127.0.0.1", name.c_str());
    const sockaddr_in& sa = addr.GetAddrStruct();
    connect(fd, (const sockaddr*)&sa, sizeof(sa));
    fillers.push_back(fd);
  }
  zIpcClient client;
  client.SetConnectTimeout(0.3f);
  EXPECT_FLOAT_EQ(0.3f, client.GetConnectTimeout());
  const auto start = std::chrono::steady_clock::now();
  const bool connected = client.Connect(zIpcAddress("127.0.0.1", name.c_str()));
  const auto took = std::chrono::steady_clock::now() - start;
  for (int fd : fillers) close(fd);
  EXPECT_FALSE(connected);
  EXPECT_GE(took, std::chrono::milliseconds(250));
  EXPECT_LT(took, std::chrono::seconds(20));  // the system's own wait for an answer is minutes
}

TEST(IpcClient, SendsHandshakeAndCloseAndAssemblesPieces) {
  const std::string name = ipctest::FreeTcpPortName();
  RawListener listener(zIpcAddress::PortNumFromName(name.c_str()), 5);
  ASSERT_TRUE(listener.Ok());
  zIpcClient client;
  ASSERT_TRUE(client.Connect(zIpcAddress("localhost", name.c_str())));
  int fd = listener.Accept();
  ASSERT_GE(fd, 0);
  const std::string handshake = "~handshake " + name + kNul;
  EXPECT_EQ(handshake, ReadExactly(fd, handshake.size()));

  // Blocking receive (the default): waits until the message is whole.
  EXPECT_TRUE(client.GetBlocking());
  SendRaw(fd, "ab");
  zIpcBuffer buf(4096);
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SendRaw(fd, "c" + kNul + "d");
  });
  ASSERT_TRUE(client.Receive(buf));
  later.join();
  EXPECT_EQ("abc|", ipctest::Strings(buf));

  // Non-blocking: the tail "d" waits for its NUL.
  client.SetBlocking(false);
  EXPECT_FALSE(client.Receive(buf));
  EXPECT_EQ(0, buf.GetSize());
  SendRaw(fd, kNul + "e" + kNul);
  ASSERT_TRUE(WaitFor([&] { return client.Receive(buf); }));
  EXPECT_EQ("d|e|", ipctest::Strings(buf));

  zIpcBuffer out("up");
  ASSERT_TRUE(client.Send(out));
  EXPECT_EQ("up" + kNul, ReadExactly(fd, 3));
  client.Disconnect();
  EXPECT_EQ("~close" + kNul, ReadExactly(fd, 7));
  char c;
  EXPECT_EQ(0, recv(fd, &c, 1, 0));  // closed after ~close
  close(fd);
}

TEST(IpcClient, ServerGoneMakesSendFailAndDisconnect) {
  const std::string name = ipctest::FreeTcpPortName();
  RawListener listener(zIpcAddress::PortNumFromName(name.c_str()), 5);
  zIpcClient client;
  client.SetBlocking(false);
  ASSERT_TRUE(client.Connect(zIpcAddress("127.0.0.1", name.c_str())));
  int fd = listener.Accept();
  ASSERT_GE(fd, 0);
  // A reset from the server side.
  linger l{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
  close(fd);
  zIpcBuffer buf("ping");
  // No SIGPIPE: the send fails, is reported and disconnects.
  EXPECT_TRUE(WaitFor([&] { return !client.Send(buf); }));
  EXPECT_FALSE(client.IsConnected());
  EXPECT_FALSE(client.Receive(buf));
}

// The server closes the connection after a message: the message still
// arrives, then the next Receive finds the connection closed and ends it,
// so later calls neither read nor report it again.
TEST(IpcClient, ServerClosingEndsTheConnectionAtTheNextReceive) {
  const std::string name = ipctest::FreeTcpPortName();
  RawListener listener(zIpcAddress::PortNumFromName(name.c_str()), 5);
  zIpcClient client;
  client.SetBlocking(false);
  ASSERT_TRUE(client.Connect(zIpcAddress("127.0.0.1", name.c_str())));
  int fd = listener.Accept();
  ASSERT_GE(fd, 0);
  SendRaw(fd, "bye" + kNul);
  close(fd);
  zIpcBuffer buf(4096);
  ASSERT_TRUE(WaitFor([&] { return client.Receive(buf); }));
  EXPECT_STREQ("bye", buf.GetPtr());
  EXPECT_TRUE(WaitFor([&] {
    client.Receive(buf);
    return !client.IsConnected();
  }));
  EXPECT_FALSE(client.Receive(buf));
  EXPECT_EQ(0, buf.GetSize());
  zIpcBuffer msg("late");
  EXPECT_FALSE(client.Send(msg));
}

}  // namespace
