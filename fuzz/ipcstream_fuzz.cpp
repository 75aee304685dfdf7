// The remote console as a client reaches it: bytes sent over TCP on loopback
// to the remote server of a fresh kernel of the program's classes and
// servers. The message server's connection (zIpcMiniServer) puts the pieces
// together into messages, drops a connection whose first message is not
// "~handshake <port name>" or whose bytes look like HTTP, handles "~close",
// and queues the messages of a validated client; the remote server's Trigger,
// run once per piece as the frame loop runs it, takes them from the queue
// and runs each line with the Tcl server (restricted as
// fuzz/common/scriptenv.h says), answering every line. The target runs in
// the sandbox. Its inputs reach 8 KiB, so that a first message longer than
// the 4,095-byte receive buffer fits (its seeds "overlong-first",
// "overlong-post", "buffer-without-nul").
//
// Input: pieces, each a length byte and that many bytes (the last piece
// takes what is left); the length 255 closes the connection and opens a new
// one instead.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fuzzenv.h"
#include "common/scriptenv.h"
#include "kernel/zipcaddress.h"
#include "kernel/zremoteserver.h"

namespace {

const char* const PortName = "fuzzconsole";

// A connected client socket, or -1 when the server did not take it.
int Connect() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(zIpcAddress::PortNumFromName(PortName));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
    close(fd);
    return -1;
  }
  // The server's listener thread accepts it meanwhile (the bytes wait in the socket until it has).
  usleep(200);
  return fd;
}

// Reads and drops every answer waiting on the client socket.
void DrainAnswers(int fd) {
  char buf[4096];
  pollfd p = {fd, POLLIN, 0};
  while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
    if (recv(fd, buf, sizeof(buf), MSG_DONTWAIT) <= 0) break;
  }
}

// One frame of the program's loop for the console; the server may be gone (a line can delete it).
void Frame(int fd) {
  if (zRemoteServer* rs = zRemoteServer::Instance()) rs->Trigger();
  if (fd >= 0) DrainAnswers(fd);
}

void Hangup(int& fd) {
  if (fd < 0) return;
  shutdown(fd, SHUT_WR);
  Frame(fd);
  close(fd);
  fd = -1;
  Frame(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zfuzz::ScriptKernel kernel;
  zRemoteServer* rs = zRemoteServer::Instance();
  if (!rs || !rs->Open(PortName)) {
    fprintf(stderr, "ipcstream: the remote server did not open\n");
    abort();
  }
  int fd = Connect();
  size_t at = 0;
  while (at < size) {
    const size_t len = data[at++];
    if (len == 255) {
      Hangup(fd);
      fd = Connect();
      continue;
    }
    const size_t n = len < size - at ? len : size - at;
    if (fd >= 0 && n > 0 && send(fd, data + at, n, MSG_NOSIGNAL) < 0) {
      close(fd);
      fd = -1;
    }
    at += n;
    Frame(fd);
  }
  Hangup(fd);
  return 0;
}

// The bytes of a string literal with its embedded and final NULs.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

void zfuzz_write_seeds(const std::string& dir) {
  auto piece = [](const std::string& bytes) { return std::string(1, char(bytes.size())) + bytes; };
  const std::string hello = piece(Bytes("~handshake fuzzconsole\0"));
  zfuzz::WriteSeed(dir, "lines", hello + piece(Bytes("new zroot /usr/a\0sel /usr/a\0psel\0")) +
                                     piece(Bytes("dir\0/sys/servers/remote.getmaxclients\0")));
  zfuzz::WriteSeed(dir, "split", hello + piece("puts \"hel") + piece(Bytes("lo\"\0exists /sys\0")));
  zfuzz::WriteSeed(dir, "no-handshake", piece(Bytes("puts x\0")) + piece(Bytes("~handshake other\0puts y\0")));
  zfuzz::WriteSeed(dir, "close-reconnect", hello + piece(Bytes("sel /sys\0~close\0psel\0")) +
                                               std::string(1, char(255)) + hello + piece(Bytes("psel\0")));
  // A web page's requests as a browser sends them: the body of a POST carries the handshake and a line.
  zfuzz::WriteSeed(dir, "http-post",
                   piece("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nContent-Length: 33\r\n\r\n") +
                       piece(Bytes("\0~handshake fuzzconsole\0puts x\0")));
  zfuzz::WriteSeed(dir, "http-get", piece("GET /?puts HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://a\r\n\r\n"));
  zfuzz::WriteSeed(dir, "header-after-handshake", hello + piece(Bytes("psel\0")) + piece("Accept: */*\r\n") +
                                                      piece(Bytes("puts y\0")));
  // Script lines with Windows line ends after the handshake: they run.
  zfuzz::WriteSeed(dir, "crlf-lines", hello + piece(Bytes("namespace eval t { proc p {} { return 1 } }\0")) +
                                          piece(Bytes("info commands t::p\r\nt::p\r\n\0")) +
                                          piece(Bytes("set x {\r\nGET /a HTTP/1.0\r\n}\0")));
  // A first message longer than the 4,095-byte receive buffer, then the handshake and a line (as a web page's
  // fetch sends it, and alone); and 4,095 bytes without a NUL, then the handshake.
  std::string xs;
  for (int i = 0; i < 20; i++) xs += piece(std::string(250, 'x'));
  const std::string after = piece(Bytes("\0~handshake fuzzconsole\0set pwned 1\0"));
  zfuzz::WriteSeed(dir, "overlong-first", xs + after);
  zfuzz::WriteSeed(dir, "overlong-post",
                   piece("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n\r\n") + xs + after);
  std::string full;
  for (int left = 4095; left > 0; left -= 254) full += piece(std::string(left < 254 ? left : 254, 'y'));
  zfuzz::WriteSeed(dir, "buffer-without-nul", full + after);
}
