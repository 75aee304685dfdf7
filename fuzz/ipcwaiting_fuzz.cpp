// A connection that waits unadmitted while newcomers push for its place:
// bytes sent over TCP on loopback to a messaging server (zIpcServer) whose
// waiting places are few (4, the owner admits nobody). Each newcomer from
// another address makes the server's listener thread choose a connection
// to close to make room; before it closes one, it looks at the first bytes
// waiting in its socket without taking them (zIpcMiniServer's
// ShowedHandshake), and keeps a connection whose bytes start with the
// handshake. The owner's Poll then reads those bytes as usual.
//
// Input: pieces, each a control byte and what it needs:
//   0 to 127    the next that many bytes (or what is left) go out on the
//               waiting connection
//   128 to 191  a newcomer from another address connects and stays (the
//               oldest newcomer goes once 6 are open)
//   192 to 254  the owner polls and takes the messages
//   255         the waiting connection closes and a new one waits instead
// Invariants: the server holds no more connections than its caps, and a
// message arrives only from a connection whose bytes began with the
// handshake, and is one of the strings it sent.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "common/fuzzenv.h"
#include "kernel/zipcaddress.h"
#include "kernel/zipcbuffer.h"
#include "kernel/zipcserver.h"

namespace {

const char* const PortName = "fuzzwaiting";

// A blocking TCP connection to the server from `from` (host byte order), or -1.
int Connect(uint32_t from) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in self = {};
  self.sin_family = AF_INET;
  self.sin_addr.s_addr = htonl(from);
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(zIpcAddress::PortNumFromName(PortName));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof(self)) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Waits (at most 1 s) until the listener took connection `id` from `from` or reset `fd`.
void AwaitAccept(zIpcServer& server, int id, uint32_t from, int fd) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < end) {
    if (server.GetPeerAddr(id) == htonl(from)) return;
    tcp_info info;
    socklen_t len = sizeof(info);
    if (fd < 0 || (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 && info.tcpi_state == TCP_CLOSE)) return;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

void Reset(int& fd) {
  if (fd < 0) return;
  linger l = {1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
  close(fd);
  fd = -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zfuzz::Kernel();
  zIpcServer server(zIpcAddress("127.0.0.1", PortName));
  if (!server.IsValid()) {
    fprintf(stderr, "ipcwaiting: the server did not bind\n");
    abort();
  }
  server.SetMaxPending(4);
  server.SetMaxConnections(6);
  server.SetHandshakeTimeout(600.0);
  server.SetMinWaitBeforeEviction(0.0);
  // Every connection the listener takes gets the next id.
  int nextId = 0;
  const uint32_t waiterAddr = INADDR_LOOPBACK + 1;
  int waiterId = nextId;
  int waiter = Connect(waiterAddr);
  AwaitAccept(server, nextId++, waiterAddr, waiter);
  // What each waiting connection sent, by its id: a message of an earlier one may still be queued when the
  // owner takes the messages.
  std::map<int, std::string> sentBy;
  std::deque<int> newcomers;
  const std::string hello = std::string("~handshake ") + PortName + std::string(1, '\0');
  zIpcBuffer msg(4096);
  size_t at = 0;
  while (at < size) {
    const unsigned c = data[at++];
    if (c < 128) {
      const size_t n = c < size - at ? c : size - at;
      if (waiter >= 0 && n > 0 && send(waiter, data + at, n, MSG_NOSIGNAL) > 0) {
        sentBy[waiterId].append((const char*)data + at, n);
      }
      at += n;
    } else if (c < 192) {
      const uint32_t from = (127u << 24) | (3u << 8) | (1u + (uint32_t)(nextId % 200));
      const int fd = Connect(from);
      AwaitAccept(server, nextId++, from, fd);
      newcomers.push_back(fd);
      if (newcomers.size() > 6) {
        Reset(newcomers.front());
        newcomers.pop_front();
      }
    } else if (c < 255) {
      server.Poll();
      int id = -1;
      while (server.GetMsg(msg, id)) {
        const std::string text(msg.GetPtr());
        // Newcomers send nothing: an id not known here is the waiting connection's, had its accept come
        // later than AwaitAccept waited.
        const auto from = sentBy.find(id);
        const std::string& sent = from != sentBy.end() ? from->second : sentBy[waiterId];
        if (sent.compare(0, hello.size(), hello) != 0 || sent.find(text + std::string(1, '\0')) == std::string::npos) {
          fprintf(stderr, "ipcwaiting: a message that was not sent after the handshake arrived\n");
          abort();
        }
      }
    } else {
      Reset(waiter);
      waiterId = nextId;
      waiter = Connect(waiterAddr);
      AwaitAccept(server, nextId++, waiterAddr, waiter);
    }
    server.Poll();
    if (server.GetNumConnections() > server.GetMaxConnections()) {
      fprintf(stderr, "ipcwaiting: %d connections over the cap of %d\n", server.GetNumConnections(),
              server.GetMaxConnections());
      abort();
    }
  }
  Reset(waiter);
  for (int& fd : newcomers) Reset(fd);
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  const std::string hello = std::string("~handshake fuzzwaiting") + std::string(1, '\0');
  auto piece = [](const std::string& bytes) { return std::string(1, char(bytes.size())) + bytes; };
  const std::string push(1, char(128)), poll(1, char(192)), again(1, char(255));
  const std::string pushes = push + push + push + push + push + push;
  zfuzz::WriteSeed(dir, "handshake-then-newcomers", piece(hello + "~joinsession x" + std::string(1, '\0')) + pushes + poll);
  zfuzz::WriteSeed(dir, "handshake-in-pieces", piece("~hands") + push + piece(hello.substr(6)) + pushes + poll);
  zfuzz::WriteSeed(dir, "nothing-sent", pushes + poll);
  zfuzz::WriteSeed(dir, "another-port", piece(std::string("~handshake other") + std::string(1, '\0')) + pushes + poll);
  zfuzz::WriteSeed(dir, "read-then-pushed",
                   piece(hello) + poll + piece(std::string("a") + std::string(1, '\0')) + pushes + poll + again +
                       piece(hello) + pushes + poll);
}
