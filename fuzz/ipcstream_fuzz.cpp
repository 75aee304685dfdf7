// The message framing of the TCP stream (zIpcStream) and the remote console's
// line framing on top of it: the input arrives in pieces over a socket pair;
// every whole message is checked and split into lines as the console does.
//
// Input: one byte choosing the receive buffer (0: the console's 4096 bytes,
// else 1 + byte % 64), then pieces, each a length byte and that many bytes
// (the last piece takes what is left).
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/fuzzenv.h"
#include "kernel/zipcbuffer.h"
#include "kernel/zipcstream.h"
#include "kernel/zremoteserver.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "ipcstream: %s\n", what);
    abort();
  }
}

// Takes every whole message waiting on `sock`, as a connection's reader does.
void Drain(zIpcStream& stream, int sock, zIpcBuffer& buf) {
  for (int round = 0; round < 64; round++) {
    const zIpcStream::Result r = stream.Receive(sock, buf);
    if (r != zIpcStream::Complete) {
      if (r == zIpcStream::Incomplete) continue;
      return;
    }
    Check(buf.GetSize() > 0 && buf.GetSize() <= buf.GetBufferSize(), "a whole message outside the buffer");
    Check(buf.IsValidString(), "a whole message without its NUL");
    for (const char* line = buf.GetFirstString(); line; line = buf.GetNextString()) {
      Check(line >= buf.GetPtr() && line < buf.GetPtr() + buf.GetSize(), "a line outside the message");
      Check(strlen(line) < size_t(buf.GetBufferSize()), "a line longer than the buffer");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int capacity = data[0] == 0 ? zRemoteServer::MaxLineLength + 2 : 1 + data[0] % 64;
  int fds[2];
  Check(0 == socketpair(AF_UNIX, SOCK_STREAM, 0, fds), "no socket pair");
  zIpcStream::SetBlockingMode(fds[1], false);
  zIpcStream stream;
  zIpcBuffer buf(capacity);
  size_t at = 1;
  while (at < size) {
    size_t len = data[at++];
    if (len > size - at) len = size - at;
    if (len > 0) Check(ssize_t(len) == write(fds[0], data + at, len), "short write to the socket pair");
    at += len;
    Drain(stream, fds[1], buf);
  }
  close(fds[0]);
  Drain(stream, fds[1], buf);
  close(fds[1]);
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  // Whole lines, a line split over pieces, two lines in one piece, on the console's buffer and a small one.
  const std::string a("puts hello\0", 11), b("sel /sys\0dir\0", 13);
  std::string console(1, '\0');
  console += char(a.size()) + a + char(b.size()) + b + char(4) + std::string("part") + char(5) + std::string("ial\0x", 5);
  zfuzz::WriteSeed(dir, "console", console);
  std::string small(1, char(15));
  small += char(20) + std::string("a message too long\0ok", 20) + char(3) + std::string("\0\0z", 3);
  zfuzz::WriteSeed(dir, "small", small);
}
