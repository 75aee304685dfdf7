// Message framing over a byte stream (zIpcStream), on a local socket pair:
// messages split across sends, joined in one send, and over-long ones.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "ipc/ipc_util.h"
#include "kernel/zipcstream.h"

namespace {

class IpcStream : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
    ASSERT_EQ(0, zIpcStream::SetBlockingMode(fds[1], false));
  }
  void TearDown() override {
    close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
  }
  void Write(const std::string& bytes) {
    ASSERT_EQ((ssize_t)bytes.size(), write(fds[0], bytes.data(), bytes.size()));
  }
  // Receives once and returns the strings found ("" when none).
  std::string ReceiveOnce(zIpcStream::Result expected, int capacity = 4096) {
    zIpcBuffer buf(capacity);
    EXPECT_EQ(expected, stream.Receive(fds[1], buf));
    return ipctest::Strings(buf);
  }
  int fds[2] = {-1, -1};
  zIpcStream stream;
};

TEST_F(IpcStream, SplitMessageArrivesWhole) {
  Write("hel");
  EXPECT_EQ("", ReceiveOnce(zIpcStream::Incomplete));
  EXPECT_EQ(3, stream.GetTailSize());
  Write(std::string("lo\0wor", 6));
  EXPECT_EQ("hello|", ReceiveOnce(zIpcStream::Complete));
  Write(std::string("ld\0", 3));
  EXPECT_EQ("world|", ReceiveOnce(zIpcStream::Complete));
  EXPECT_EQ(0, stream.GetTailSize());
  EXPECT_EQ("", ReceiveOnce(zIpcStream::WouldBlock));
}

TEST_F(IpcStream, SeveralMessagesInOneReceive) {
  Write(std::string("a\0bb\0\0ccc\0", 10));
  EXPECT_EQ("a|bb||ccc|", ReceiveOnce(zIpcStream::Complete));
}

TEST_F(IpcStream, OverlongMessageIsDroppedUpToItsNul) {
  // 20 bytes without a NUL cannot fit a 16-byte buffer; the next message survives.
  Write(std::string(20, 'x') + std::string("\0next\0", 6));
  EXPECT_EQ("", ReceiveOnce(zIpcStream::Incomplete, 16));
  EXPECT_EQ("next|", ReceiveOnce(zIpcStream::Complete, 16));
  // A message of exactly capacity - 1 bytes with its NUL still fits.
  Write(std::string(14, 'y') + std::string("\0", 1));
  EXPECT_EQ(std::string(14, 'y') + "|", ReceiveOnce(zIpcStream::Complete, 16));
}

TEST_F(IpcStream, ClosedAndFailed) {
  Write("partial");
  EXPECT_EQ("", ReceiveOnce(zIpcStream::Incomplete));
  close(fds[0]);
  fds[0] = socket(AF_UNIX, SOCK_STREAM, 0);  // keeps TearDown simple
  EXPECT_EQ("", ReceiveOnce(zIpcStream::Closed));
  EXPECT_EQ(0, stream.GetTailSize());
  close(fds[1]);
  zIpcBuffer buf(64);
  EXPECT_EQ(zIpcStream::Failed, stream.Receive(fds[1], buf));
  fds[1] = -1;
}

TEST_F(IpcStream, NonBlockingSendKeepsWhatDoesNotFit) {
  int small = 4096;
  setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
  const std::string chunk(1000, 'z');
  int sends = 0;
  while (stream.GetPendingOutSize() == 0 && sends < 10000) {
    ASSERT_TRUE(stream.Send(fds[1], chunk.data(), (int)chunk.size()));
    sends++;
  }
  ASSERT_GT(stream.GetPendingOutSize(), 0);
  // Every byte arrives, in order, once the reader drains.
  const size_t total = (size_t)sends * chunk.size();
  size_t got = 0;
  char buf[65536];
  for (int i = 0; i < 100000 && got < total; i++) {
    ssize_t n = read(fds[0], buf, sizeof(buf));
    ASSERT_GT(n, 0);
    for (ssize_t k = 0; k < n; k++) ASSERT_EQ('z', buf[k]);
    got += (size_t)n;
    ASSERT_TRUE(stream.Flush(fds[1]));
  }
  EXPECT_EQ(total, got);
  EXPECT_EQ(0, stream.GetPendingOutSize());
}

TEST_F(IpcStream, NonBlockingSendGivesUpWhenTheReaderNeverReads) {
  const std::string chunk(4000, 'q');
  bool overflowed = false;
  for (int i = 0; i < 100000 && !overflowed; i++) {
    overflowed = !stream.Send(fds[1], chunk.data(), (int)chunk.size());
  }
  EXPECT_TRUE(overflowed);
  EXPECT_LE(stream.GetPendingOutSize(), zIpcStream::MaxPendingOut);
}

// Behind kept bytes a message that does not fit is refused whole: nothing
// of it goes out, and the reader gets exactly the messages accepted.
TEST_F(IpcStream, AMessageThatDoesNotFitBehindKeptBytesIsRefusedWhole) {
  stream.SetMaxPendingOut(8192);
  const std::string chunk(1000, 'k');
  size_t accepted = 0;
  for (int i = 0; i < 100000 && stream.GetPendingOutSize() == 0; i++) {
    ASSERT_TRUE(stream.Send(fds[1], chunk.data(), (int)chunk.size()));
    accepted += chunk.size();
  }
  ASSERT_GT(stream.GetPendingOutSize(), 0);
  const int kept = stream.GetPendingOutSize();
  const std::string big((size_t)(8192 - kept + 1), 'b');
  EXPECT_FALSE(stream.Send(fds[1], big.data(), (int)big.size()));
  EXPECT_EQ(kept, stream.GetPendingOutSize());
  const std::string fits((size_t)(8192 - kept), 'f');
  EXPECT_TRUE(stream.Send(fds[1], fits.data(), (int)fits.size()));
  accepted += fits.size();
  size_t got = 0;
  size_t bigBytes = 0;
  char buf[65536];
  for (int i = 0; i < 100000 && got < accepted; i++) {
    const ssize_t n = read(fds[0], buf, sizeof(buf));
    ASSERT_GT(n, 0);
    for (ssize_t k = 0; k < n; k++) bigBytes += buf[k] == 'b';
    got += (size_t)n;
    ASSERT_TRUE(stream.Flush(fds[1]));
  }
  EXPECT_EQ(accepted, got);
  EXPECT_EQ(0u, bigBytes);
}

// A message that went out in part is kept to its end, even past the limit:
// the reader never gets half a message.
TEST_F(IpcStream, AMessageThatWentOutInPartIsKeptToItsEnd) {
  stream.SetMaxPendingOut(100);
  const std::string huge((size_t)4 << 20, 'h');
  ASSERT_TRUE(stream.Send(fds[1], huge.data(), (int)huge.size()));
  EXPECT_GT(stream.GetPendingOutSize(), 100);
  size_t got = 0;
  char buf[65536];
  for (int i = 0; i < 100000 && got < huge.size(); i++) {
    const ssize_t n = read(fds[0], buf, sizeof(buf));
    ASSERT_GT(n, 0);
    got += (size_t)n;
    ASSERT_TRUE(stream.Flush(fds[1]));
  }
  EXPECT_EQ(huge.size(), got);
  EXPECT_EQ(0, stream.GetPendingOutSize());
}

// A reader that takes a little at a time while more is sent: what the
// queue keeps goes out from its front in order, behind what went out before,
// and the queue counts only what is still to go.
TEST_F(IpcStream, AQueueDrainedBitByBitKeepsItsOrder) {
  int small = 4096;
  setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
  std::string sent, got;
  char buf[1500];
  for (int i = 0; i < 2000; i++) {
    const std::string msg = "m" + std::to_string(i) + std::string((size_t)(i % 97), '.') + ";";
    if (stream.Send(fds[1], msg.data(), (int)msg.size())) sent += msg;
    if (i % 3 == 0) {
      // Less than the three messages sent meanwhile.
      const ssize_t n = read(fds[0], buf, 100);
      ASSERT_GT(n, 0);
      got.append(buf, (size_t)n);
      ASSERT_TRUE(stream.Flush(fds[1]));
    }
  }
  ASSERT_GT(stream.GetPendingOutSize(), 0);
  for (int i = 0; i < 100000 && got.size() < sent.size(); i++) {
    const ssize_t n = read(fds[0], buf, sizeof(buf));
    ASSERT_GT(n, 0);
    got.append(buf, (size_t)n);
    const int before = stream.GetPendingOutSize();
    ASSERT_TRUE(stream.Flush(fds[1]));
    // Nothing is sent now: the queue only shrinks, and never below what the reader still lacks in total.
    EXPECT_LE(stream.GetPendingOutSize(), before);
    EXPECT_LE((size_t)stream.GetPendingOutSize(), sent.size() - got.size());
  }
  EXPECT_EQ(sent, got);
  EXPECT_EQ(0, stream.GetPendingOutSize());
}

}  // namespace
