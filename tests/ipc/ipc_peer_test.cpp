// UDP peers on loopback: datagram round trip, non-blocking receive, longer
// datagrams, and broadcasting (to loopback's broadcast address only).
#include <gtest/gtest.h>

#include <string>

#include "ipc/ipc_util.h"
#include "kernel/zipcpeer.h"

namespace {

using ipctest::WaitFor;

// Each peer binds its own free loopback port with both sockets, so B can answer on A's bound port
// just as A reached B.
TEST(IpcPeer, DatagramRoundTrip) {
  const std::string nameA = ipctest::FreeUdpPortName();
  const std::string nameB = ipctest::FreeUdpPortName();
  zIpcAddress selfA("127.0.0.1", nameA.c_str()), selfB("127.0.0.1", nameB.c_str());
  const int both = zIpcPeer::CreateSender | zIpcPeer::CreateReceiver;
  zIpcPeer a(&selfA, both), b(&selfB, both);
  ASSERT_TRUE(a.IsValid());
  ASSERT_TRUE(b.IsValid());

  zIpcAddress toB("127.0.0.1", nameB.c_str());
  zIpcBuffer ping("ping");
  ASSERT_TRUE(a.SendTo(toB, ping));
  zIpcBuffer in(4096);
  zIpcAddress from;
  // ReceiveFrom does not block, so WaitFor keeps polling it until the datagram is there; Strings
  // puts a "|" after each string in the buffer, so "ping" reads "ping|".
  ASSERT_TRUE(WaitFor([&] { return b.ReceiveFrom(in, from); }));
  EXPECT_EQ("ping|", ipctest::Strings(in));
  EXPECT_STREQ("127.0.0.1", from.GetIpAddrString());
  EXPECT_STREQ("127.0.0.1", from.GetHostName());
  // A sender's port name comes back as its port number written in decimal, so port 40000 reads
  // "40000".
  EXPECT_EQ(std::to_string(from.GetPortNum()), from.GetPortName());

  zIpcAddress toA("127.0.0.1", nameA.c_str());
  zIpcBuffer pong("pong");
  ASSERT_TRUE(b.SendTo(toA, pong));
  ASSERT_TRUE(WaitFor([&] { return a.ReceiveFrom(in, from); }));
  EXPECT_EQ("pong|", ipctest::Strings(in));

  // Nothing waiting: a non-blocking receive returns at once.
  EXPECT_FALSE(a.ReceiveFrom(in, from));
  // A receive that finds nothing leaves the buffer at size 0 rather than still holding "pong".
  EXPECT_EQ(0, in.GetSize());
}

TEST(IpcPeer, LongerDatagramIsNotReceived) {
  const std::string name = ipctest::FreeUdpPortName();
  zIpcAddress self("127.0.0.1", name.c_str());
  zIpcPeer receiver(&self, zIpcPeer::CreateReceiver);
  // A peer that only sends needs no address of its own; only receivers must be given one.
  zIpcPeer sender(nullptr, zIpcPeer::CreateSender);
  zIpcBuffer big(std::string(100, 'x').c_str());
  zIpcBuffer fits("short");
  ASSERT_TRUE(sender.SendTo(self, big));
  ASSERT_TRUE(sender.SendTo(self, fits));
  // The 100-byte datagram arrives first and cannot fit, so the only string expected is the 5-byte
  // one sent after it.
  zIpcBuffer in(64);  // at most 63 bytes
  zIpcAddress from;
  std::string got;
  // WaitFor's result is ignored here: if nothing arrives, got stays empty and the check below
  // fails.
  WaitFor([&] {
    if (receiver.ReceiveFrom(in, from)) got += ipctest::Strings(in);
    return !got.empty();
  });
  EXPECT_EQ("short|", got);
}

TEST(IpcPeer, BroadcastNeedsThePermission) {
  // The tests' broadcast setting is loopback's broadcast address.
  ASSERT_STREQ("127.255.255.255", zIpcAddress::GetBroadcastAddress().Get());
  const std::string name = ipctest::FreeUdpPortName();
  // Bound to "any", the receiver also gets datagrams sent to the broadcast address.
  zIpcAddress any("any", name.c_str());
  zIpcPeer receiver(&any, zIpcPeer::CreateReceiver);
  ASSERT_TRUE(receiver.IsValid());
  zIpcAddress to("broadcast", name.c_str());
  ASSERT_STREQ("127.255.255.255", to.GetIpAddrString());

  zIpcBuffer msg("anyone?");
  zIpcPeer plain(nullptr, zIpcPeer::CreateSender);
  // Without AllowBroadcast, sending to the broadcast address fails.
  EXPECT_FALSE(plain.SendTo(to, msg));

  zIpcPeer broadcaster(nullptr, zIpcPeer::AllowBroadcast | zIpcPeer::CreateSender);
  ASSERT_TRUE(broadcaster.SendTo(to, msg));
  zIpcBuffer in(4096);
  zIpcAddress from;
  ASSERT_TRUE(WaitFor([&] { return receiver.ReceiveFrom(in, from); }));
  EXPECT_EQ("anyone?|", ipctest::Strings(in));
}

TEST(IpcPeer, UnbindableAddressIsReported) {
  // 127.0.0.1 is local, but 0.0.0.1 can never be bound.
  const std::string name = ipctest::FreeUdpPortName();
  zIpcAddress notLocal("0.0.0.1", name.c_str());
  // The failed bind leaves the peer invalid instead of stopping the program, and receiving on it
  // returns false.
  zIpcPeer peer(&notLocal, zIpcPeer::CreateReceiver);
  EXPECT_FALSE(peer.IsValid());
  zIpcBuffer in(64);
  zIpcAddress from;
  EXPECT_FALSE(peer.ReceiveFrom(in, from));
}

TEST(IpcPeerDeathTest, MissingSocketsAreProgrammerErrors) {
  zIpcPeer sender(nullptr, zIpcPeer::CreateSender);
  zIpcBuffer in(64);
  zIpcAddress from;
  EXPECT_DEATH(sender.ReceiveFrom(in, from), "this->recvSocket != INVALID_SOCKET");
  zIpcAddress self("127.0.0.1", "x");
  // With flags 0 no send socket is created, so SendTo trips the assertion on the send socket.
  zIpcPeer receiver(&self, 0);
  EXPECT_DEATH(receiver.SendTo(self, in), "this->sendSocket != INVALID_SOCKET");
  EXPECT_DEATH(zIpcPeer(nullptr, zIpcPeer::CreateReceiver), "selfAddr");
}

}  // namespace
