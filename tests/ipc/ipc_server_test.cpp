// The TCP message server with real clients on loopback: handshake, message
// exchange both ways, split and joined messages, disconnects and shutdown.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "ipc/ipc_util.h"
#include "kernel/zipcclient.h"
#include "kernel/zipcserver.h"

namespace {

using ipctest::RawConn;
using ipctest::WaitFor;

const std::string Z("\0", 1);

class IpcServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 20 && !server; i++) {
      portName = ipctest::FreeTcpPortName();
      server = std::make_unique<zIpcServer>(zIpcAddress("127.0.0.1", portName.c_str()));
      if (!server->IsValid()) server.reset();
    }
    ASSERT_TRUE(server) << "no server could be bound";
    port = server->GetPortNum();
  }

  // Polls the server until a message is there; returns "<clientId>:<text>" or "" on time-out.
  std::string NextMsg(double seconds = 10.0) {
    zIpcBuffer buf(4096);
    int clientId = -1;
    bool got = WaitFor([&] { return server->Poll() && server->GetMsg(buf, clientId); }, seconds);
    if (!got) return "";
    EXPECT_TRUE(buf.IsValidString());
    return std::to_string(clientId) + ":" + buf.GetPtr();
  }

  // Polls for a short while and says whether the connection count reached `n`.
  bool WaitConnections(int n) {
    return WaitFor([&] {
      server->Poll();
      return server->GetNumConnections() == n;
    });
  }

  // Polls a few times and says that no message came.
  bool NoMsgFor(double seconds) {
    zIpcBuffer buf(4096);
    int clientId = -1;
    return !WaitFor([&] { return server->Poll() && server->GetMsg(buf, clientId); }, seconds);
  }

  std::unique_ptr<zIpcServer> server;
  std::string portName;
  int port = 0;
};

// Receives on a non-blocking client until a whole message is there.
std::string ClientReceive(zIpcClient& client, double seconds = 10.0) {
  zIpcBuffer buf(4096);
  if (!WaitFor([&] { return client.Receive(buf); }, seconds)) return "";
  return ipctest::Strings(buf);
}

TEST_F(IpcServerTest, HandshakeAndMessagesBothWays) {
  zIpcClient client;
  ASSERT_TRUE(client.Connect(zIpcAddress("localhost", portName.c_str())));
  EXPECT_TRUE(client.IsConnected());
  client.SetBlocking(false);

  zIpcBuffer hello("hello");
  ASSERT_TRUE(client.Send(hello));
  EXPECT_EQ("0:hello", NextMsg());

  zIpcBuffer reply("world");
  EXPECT_TRUE(server->Send(0, reply));
  EXPECT_EQ("world|", ClientReceive(client));

  // A second client gets the next id; SendAll reaches both.
  zIpcClient second;
  second.SetBlocking(false);
  ASSERT_TRUE(second.Connect(zIpcAddress("127.0.0.1", portName.c_str())));
  zIpcBuffer two("from two");
  ASSERT_TRUE(second.Send(two));
  EXPECT_EQ("1:from two", NextMsg());
  zIpcBuffer all("to all");
  EXPECT_TRUE(server->SendAll(all));
  EXPECT_EQ("to all|", ClientReceive(client));
  EXPECT_EQ("to all|", ClientReceive(second));
  EXPECT_EQ(2, server->GetNumConnections());
}

TEST_F(IpcServerTest, HandshakeAndMessageInOneReceive) {
  RawConn raw(port);
  ASSERT_TRUE(raw.Ok());
  ASSERT_TRUE(raw.Send("~handshake " + portName + Z + "hello" + Z));
  EXPECT_EQ("0:hello", NextMsg());
}

TEST_F(IpcServerTest, MessageSplitAcrossTwoSendsArrivesWhole) {
  RawConn raw(port);
  ASSERT_TRUE(raw.Ok());
  // The handshake itself is split too.
  ASSERT_TRUE(raw.Send("~hands"));
  ASSERT_TRUE(WaitConnections(1));
  ASSERT_TRUE(raw.Send("hake " + portName + Z + "hel"));
  EXPECT_TRUE(NoMsgFor(0.1));
  EXPECT_EQ(1, server->GetNumConnections());
  ASSERT_TRUE(raw.Send("lo" + Z + "next" + Z));
  EXPECT_EQ("0:hello", NextMsg());
  EXPECT_EQ("0:next", NextMsg());
}

TEST_F(IpcServerTest, PartialReceiveKeepsTheClient) {
  RawConn raw(port);
  ASSERT_TRUE(raw.Ok());
  ASSERT_TRUE(raw.Send("~handshake " + portName + Z));
  ASSERT_TRUE(WaitConnections(1));
  ASSERT_TRUE(raw.Send("0123456789"));  // 10 bytes, no NUL
  EXPECT_TRUE(NoMsgFor(0.1));
  EXPECT_EQ(1, server->GetNumConnections());
}

TEST_F(IpcServerTest, OverlongMessageIsDroppedAndTheNextArrives) {
  RawConn raw(port);
  ASSERT_TRUE(raw.Ok());
  ASSERT_TRUE(raw.Send("~handshake " + portName + Z + std::string(5000, 'x') + Z + "after" + Z));
  EXPECT_EQ("0:after", NextMsg());
  EXPECT_EQ(1, server->GetNumConnections());
}

TEST_F(IpcServerTest, ClientsAreDroppedTable) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"handshake naming another port", "~handshake other" + Z + "lost" + Z},
      {"handshake without a port name", "~handshake" + Z + "lost" + Z},
      {"strings before any handshake", "lost" + Z},
      {"~close after a handshake", "~handshake " + portName + Z + "~close" + Z + "lost" + Z},
  };
  for (const Case& c : cases) {
    RawConn raw(port);
    ASSERT_TRUE(raw.Ok()) << c.what;
    ASSERT_TRUE(WaitConnections(1)) << c.what;
    ASSERT_TRUE(raw.Send(c.bytes)) << c.what;
    EXPECT_TRUE(WaitConnections(0)) << c.what;
    EXPECT_TRUE(raw.WaitClosed()) << c.what;
    zIpcBuffer buf(16);
    int id = -1;
    EXPECT_FALSE(server->GetMsg(buf, id)) << c.what;
  }
}

// With a receive budget a Poll starts with the connection the last one left out. When that is the last
// connection and it is gone, the Poll goes on from the first: the others are served in the same Poll.
TEST_F(IpcServerTest, APollWhoseFirstConnectionIsTheLastAndIsDroppedServesTheOthers) {
  server->SetReceiveBudget(100);
  RawConn a(port), b(port), c(port);
  ASSERT_TRUE(a.Ok() && b.Ok() && c.Ok());
  ASSERT_TRUE(WaitConnections(3));
  // a and b send 60-odd bytes each, c nothing: one Poll serves a and b and leaves c (the last) out.
  const std::string text(60, 'x');
  ASSERT_TRUE(a.Send("~handshake " + portName + Z + "a" + text + Z));
  ASSERT_TRUE(b.Send("~handshake " + portName + Z + "b" + text + Z));
  ASSERT_TRUE(a.WaitAcked() && b.WaitAcked());
  server->Poll();
  zIpcBuffer buf(4096);
  int id = -1;
  std::string got;
  while (server->GetMsg(buf, id)) got += std::to_string(id) + ":" + buf.GetPtr()[0] + " ";
  ASSERT_EQ("0:a 1:b ", got);

  // c goes; a and b have sent again. The next Poll starts with c, drops it and serves a and b.
  ASSERT_TRUE(a.Send("a2" + Z));
  ASSERT_TRUE(b.Send("b2" + Z));
  c.ShutdownWrite();
  ASSERT_TRUE(a.WaitAcked() && b.WaitAcked() && c.WaitAcked());
  EXPECT_TRUE(server->Poll());
  got.clear();
  while (server->GetMsg(buf, id)) got += std::to_string(id) + ":" + buf.GetPtr() + " ";
  EXPECT_EQ("0:a2 1:b2 ", got);
  EXPECT_EQ(2, server->GetNumConnections());
}

TEST_F(IpcServerTest, ServerSideDisconnects) {
  // Orderly: the client's Disconnect sends ~close.
  {
    zIpcClient client;
    ASSERT_TRUE(client.Connect(zIpcAddress("localhost", portName.c_str())));
    ASSERT_TRUE(WaitConnections(1));
    client.Disconnect();
    EXPECT_FALSE(client.IsConnected());
    EXPECT_TRUE(WaitConnections(0));
  }
  // The client just closes its socket.
  {
    auto raw = std::make_unique<RawConn>(port);
    ASSERT_TRUE(raw->Send("~handshake " + portName + Z));
    ASSERT_TRUE(WaitConnections(1));
    raw.reset();
    EXPECT_TRUE(WaitConnections(0));
  }
  // The client resets the connection.
  {
    RawConn raw(port);
    ASSERT_TRUE(raw.Send("~handshake " + portName + Z));
    ASSERT_TRUE(WaitConnections(1));
    raw.Reset();
    EXPECT_TRUE(WaitConnections(0));
  }
  // Ids are never reused.
  RawConn raw(port);
  ASSERT_TRUE(raw.Send("~handshake " + portName + Z + "late" + Z));
  EXPECT_EQ("3:late", NextMsg());
}

TEST_F(IpcServerTest, GetMsgAndSendWithoutMatchingClient) {
  zIpcBuffer buf("untouched");
  int id = 42;
  EXPECT_FALSE(server->Poll());
  EXPECT_FALSE(server->GetMsg(buf, id));
  EXPECT_STREQ("untouched", buf.GetPtr());
  EXPECT_EQ(42, id);
  EXPECT_FALSE(server->Send(7, buf));
  EXPECT_TRUE(server->SendAll(buf));
}

TEST_F(IpcServerTest, SendToUnvalidatedClientSendsNothing) {
  RawConn raw(port);
  ASSERT_TRUE(WaitConnections(1));
  zIpcBuffer buf("secret");
  EXPECT_TRUE(server->Send(0, buf));
  EXPECT_EQ("", raw.Recv(1, 0.1));
}

TEST_F(IpcServerTest, ClientThatNeverReadsIsDroppedWithoutBlocking) {
  RawConn raw(port, INADDR_LOOPBACK, 4096);
  ASSERT_TRUE(raw.Send("~handshake " + portName + Z + "hi" + Z));
  ASSERT_EQ("0:hi", NextMsg());
  zIpcBuffer big(4096);
  big.SetString(std::string(4000, 'b').c_str());
  // Send keeps reporting the client as found; the connection goes once
  // too much has piled up, and no send waits for the client meanwhile.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20000 && server->GetNumConnections() > 0; i++) {
    EXPECT_TRUE(server->SendAll(big));
    server->Poll();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(server->Send(0, big));
  EXPECT_TRUE(WaitConnections(0));
}

TEST_F(IpcServerTest, DestroyWithConnectedClientAndQueuedMessages) {
  RawConn raw(port);
  ASSERT_TRUE(raw.Send("~handshake " + portName + Z + "a" + Z + "b" + Z));
  ASSERT_TRUE(WaitFor([&] { return server->Poll(); }));
  const auto start = std::chrono::steady_clock::now();
  server.reset();  // the queued messages are freed (the sanitizer checks)
  // Catches a destructor that waits on something (a blocked listener, a client).
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(raw.WaitClosed());
  // The port is free again for a new server.
  zIpcServer again(zIpcAddress("127.0.0.1", portName.c_str()));
  EXPECT_TRUE(again.IsValid());
}

TEST_F(IpcServerTest, SecondServerOnTheSamePortIsReportedNotFatal) {
  zIpcServer second(zIpcAddress("127.0.0.1", portName.c_str()));
  EXPECT_FALSE(second.IsValid());
  EXPECT_FALSE(second.Poll());
  zIpcBuffer buf(16);
  int id = -1;
  EXPECT_FALSE(second.GetMsg(buf, id));
  EXPECT_FALSE(second.Send(0, buf));
}

TEST(IpcServerLifecycle, CreateAndDestroyRepeatedly) {
  // The listener thread ends within the destructor every time.
  const std::string name = ipctest::FreeTcpPortName();
  for (int i = 0; i < 20; i++) {
    zIpcServer server(zIpcAddress("any", name.c_str()));
    ASSERT_TRUE(server.IsValid());
  }
  // A server bound to one loopback address is woken through that address.
  zIpcServer bound(zIpcAddress("127.0.0.1", ipctest::FreeTcpPortName().c_str()));
  EXPECT_TRUE(bound.IsValid());
}

}  // namespace
