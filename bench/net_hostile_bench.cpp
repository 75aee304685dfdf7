// The frame loop's longest frame (its stall) while hostile peers on
// loopback attack the network objects: a lobby of two clients, a game
// server of two seats, a session client, the remote console and the HTTP
// object, all driven once a frame the way the program drives them. Each
// attack runs from a thread of its own for a few seconds:
//
//   drop     peers join the lobby and the game and go away without a word
//   sameid   two connections at a time join with one identifier
//   flood    10 peers send messages of 600 characters as fast as they can
//   console  100 connections to the remote console, one line every 10 ms
//   attrfill one connection joins, sends 32 attributes, leaves, and again
//            with a fresh identifier and fresh names
//   flip     a member changes one of its attributes every 5 ms while
//            another member reads its connection 4 times a second
//   query    8 connections send the handshake and then ask for the
//            server attributes over and over
//   idle     10 connections send the handshake and nothing more; a real
//            member joins, and again every 200 ms
//   churn    connect, handshake, join, close, as fast as it goes
//   spoof    announcements with a fresh identifier each, naming 127.0.0.1
//            and other loopback hosts, 20 every millisecond
//   consolechurn
//            connections to the remote console that send one line each and close
//   httpslow, httphang, http404
//            HTTP requests in the background against a server that
//            trickles its answer, one that never answers, one that says 404
//   httpleave
//            a background request against a server that never answers is
//            left every 50 ms by a connect (which disconnects first)
//   depart   from 127.0.0.2, 64 members of 32 attributes fill a lobby of
//            64; then, over and over, the member at position 0 leaves and
//            a new one joins (every later position moves up)
//   biglobby from 127.0.0.2, a lobby of 128 fills with members of 32
//            attributes of the longest names and values (joining many at
//            a time), and each member sends all of them anew as fast as it
//            can, reading everything; every tenth round the member at
//            position 0 leaves and joins again
//   biglobbymute
//            the same with members that never read
//   biglobbystop
//            the same with members that read for the first second of
//            rounds and then stop (their queues fill while it runs)
//   lobby300, lobby300mute, lobby300stop, lobby1024, lobby1024mute,
//   lobby1024stop
//            the same three with lobbies of 300 and 1,024 members (each
//            runs at least 4 to 8 s, as the lobby takes a while to fill)
//   hostilehost
//            8 lobbies of their own hosts (127.0.0.2 to 127.0.0.9), which
//            the session client joins as it browses, each send 2,000
//            attributes and then "~serverattr Client1_Status [open]"
//            without end (the lobby of the other attacks is closed meanwhile)
//   refuse   one connection joins with 40 attributes (8 over the cap),
//            leaves and joins again under a fresh identifier
//   addresses
//            connections from 300 addresses (127.0.1.x and 127.0.2.x), each
//            with a message the lobby logs as ignored, and announcements
//            with a broken field from each of those addresses
//   consoleweb
//            a web page's requests to the console as a browser sends them:
//            a POST whose body carries the console's handshake and a line,
//            a GET with headers, each on a connection of its own
//   consolefail
//            16 console clients on 16 addresses each send a line that fails
//            with a 3,000-character error every 10 ms
//   churn2   4 threads on another address (127.0.0.2) open connections to
//            the lobby and the game and drop each 8 connections later, as
//            fast as they go, while a player on 127.0.0.1 joins the lobby
//            and the game and leaves, again and again (prints the share of
//            joins that got in within 5 s)
//   gamelog  connections from 300 addresses send the game port what no
//            member would, and go
//   consoleslow
//            two console clients send lines whose answers are 3,000
//            characters, 3,000 lines at a time: one reads its answers
//            every half second, the other never reads (prints the
//            answers the reading one got)
//   overlong a web page's fetch POSTs and the same bytes without the HTTP
//            head, to the lobby, the game port and the console in turn: a
//            first message of 5,000 x, then the port's handshake, a join
//            (or a script line) and a name; prints the answers any of
//            them got (join answers, console answers: 0 expected)
//   flood250 2,000 connections a second from 250 addresses (127.10.1.1 to
//            127.10.1.250) that send nothing, for 15 s against the lobby,
//            with the host at 60 frames a second: a player on 127.0.0.1
//            joins every 0.3 s (handshake and join sent together) and
//            leaves, and the engine's lobby browser looks at the lobby
//            every frame and joins it, stays half a second and leaves, over
//            and over (prints the share of the player's joins that got in
//            within 5 s, of the frames in which the browser listed the
//            lobby, which it found before the flood, and of the browser's
//            joins)
//   flood250game
//            the same flood for 15 s against the game port: a member joins
//            one of the two seats every 0.3 s and drops again
//   flood250hello
//            the flood of "flood250", each connection sending the lobby's
//            handshake as soon as it is made (the handshake does not make
//            a connection keep its place beyond the bounds on such
//            connections)
//
// The same attacks then meet the raw socket loop doing the same socket
// work in the same run: one poll over a listening socket and its accepted
// connections, every pending connection accepted, one receive of at most
// 4 KiB per connection and frame, the bytes dropped, at most 256 datagrams
// of the announcement port read and dropped (and, for HTTP, a non-blocking
// request read once a frame). Prints per attack
//   RESULT net.hostile.<attack>.max_stall_ms, .raw_max_stall_ms, .log_kib
// (and for the lobby attacks .peak_members, .frames_over_50ms and
// .max_frame_cpu_ms, the most CPU time one frame took: its own work,
// without the time a loaded machine kept it waiting), and then RESULT net.hostile.max_stall_ms (the worst attack; goal: at most
// 50 ms), net.hostile.raw_max_stall_ms and net.hostile.ratio. For
// reference it prints net.hostile.http_sync_hang_ms: how long a `get` that
// waits for its answer holds the frame against a server that never answers
// (the idle time-out).
//
//   net_hostile_bench [seconds per attack, default 2] [attack ...]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_common.h"
#include "common/connflood.h"
#include "common/httptestserver.h"
#include "kernel/zipcaddress.h"
#include "kernel/zipcserver.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "kernel/zremoteserver.h"
#include "network/zhttpserver.h"
#include "network/znetserver.h"
#include "network/zsessionclient.h"
#include "network/zsessionservercontext.h"
#include "network/zsessionserver.h"
#include "zscripthost_packages.h"

namespace {

const std::string Z("\0", 1);

// Counts the bytes the engine logs; writes nothing.
class CountingLog : public zLogHandler {
 public:
  void Print(const char* msg, va_list args) override {
    char buf[2048];
    const int n = vsnprintf(buf, sizeof(buf), msg, args);
    if (n > 0) bytes += (size_t)n;
  }
  void Message(const char* msg, va_list args) override { Print(msg, args); }
  std::atomic<size_t> bytes{0};
};

bool LoopbackOnly(std::vector<uint32_t>& out) {
  out.assign(1, htonl(INADDR_LOOPBACK));
  return true;
}

std::string Guid(int n) {
  char buf[40];
  snprintf(buf, sizeof(buf), "00000000-0000-4000-8000-%012d", n);
  return buf;
}

// A non-blocking TCP connection to 127.0.0.1:port on its way (-1 when it failed at once).
int StartConnect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_port = htons((uint16_t)port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, (sockaddr*)&sa, sizeof(sa)) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

// A non-blocking TCP connection to 127.0.0.1:port, made within 200 ms where it could be (-1 when it failed).
int Connect(int port) {
  const int fd = StartConnect(port);
  if (fd < 0) return -1;
  pollfd p = {fd, POLLOUT, 0};
  poll(&p, 1, 200);
  return fd;
}

void Send(int fd, const std::string& bytes) {
  if (fd >= 0) send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void Drain(int fd) {
  char buf[4096];
  while (fd >= 0 && recv(fd, buf, sizeof(buf), MSG_DONTWAIT) > 0) {
  }
}

// Where an attack aims: the ports and the handshake names of the three
// channels, the announcement port and the application name.
struct Target {
  int sessionPort, gamePort, consolePort;
  std::string sessionName, gameName, consoleName;
  int broadcastPort;
  std::string app;
};

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A non-blocking TCP connection from `from` (host byte order) to 127.0.0.1:port, or -1.
int ConnectFrom(int port, uint32_t from, int rcvbuf = 0) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof(rcvbuf));
  sockaddr_in self = {};
  self.sin_family = AF_INET;
  self.sin_addr.s_addr = htonl(from);
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_port = htons((uint16_t)port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, (sockaddr*)&self, sizeof(self)) != 0 ||
      (connect(fd, (sockaddr*)&sa, sizeof(sa)) != 0 && errno != EINPROGRESS)) {
    close(fd);
    return -1;
  }
  pollfd p = {fd, POLLOUT, 0};
  poll(&p, 1, 200);
  return fd;
}

// Reads `fd` for up to `ms` milliseconds until a join answer arrives; true for "~joinaccepted".
bool AwaitJoinAnswer(int fd, int ms) {
  const auto end = zbench::Clock::now() + std::chrono::milliseconds(ms);
  std::string tail;
  while (zbench::Clock::now() < end) {
    pollfd p = {fd, POLLIN, 0};
    poll(&p, 1, 5);
    char buf[4096];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT)) > 0) {
      tail.append(buf, (size_t)n);
      if (tail.find("~joinaccepted" + Z) != std::string::npos) return true;
      if (tail.find("~joindenied" + Z) != std::string::npos) return false;
      if (tail.size() > 64) tail.erase(0, tail.size() - 64);
    }
  }
  return false;
}

// A member from 127.0.0.2 that joins with `attrs` attributes named `prefix`<k> of
// `valueLength` characters; waits for the answer. Its socket, or -1.
int JoinMember(const Target& t, int n, const std::string& prefix, int attrs, int valueLength, int rcvbuf = 0) {
  const int fd = ConnectFrom(t.sessionPort, INADDR_LOOPBACK + 1, rcvbuf);
  if (fd < 0) return -1;
  const std::string g = Guid(100000 + n);
  std::string batch = "~handshake " + t.sessionName + Z + "~joinsession " + g + Z;
  for (int k = 0; k < attrs; k++) {
    batch += "~clientattr " + g + " " + prefix + std::to_string(k) + " [" + std::string((size_t)valueLength, 'v') + "]" + Z;
  }
  Send(fd, batch);
  AwaitJoinAnswer(fd, 500);
  return fd;
}

void AttackDepart(const Target& t, const std::atomic<bool>& stop) {
  std::deque<std::pair<int, int>> members;  // socket and number, in join order
  int n = 0;
  auto join = [&] {
    const int fd = JoinMember(t, n, "d" + std::to_string(n) + "_", 32, 20);
    if (fd >= 0) members.emplace_back(fd, n);
    n++;
  };
  while (!stop && (int)members.size() < 64) join();
  while (!stop && !members.empty()) {
    // The member at position 0 leaves; a new one joins at the end.
    Send(members.front().first, "~leavesession " + Guid(100000 + members.front().second) + Z);
    close(members.front().first);
    members.pop_front();
    join();
    for (int k = 0; k < 10 && !stop; k++) {
      for (const auto& m : members) Drain(m.first);
      Pause(10);
    }
  }
  for (const auto& m : members) close(m.first);
}

// Sends `more` behind what `pending` holds, as much as the socket takes now
// (never waiting); the rest stays in `pending`, so no message is cut.
void Pump(int fd, std::string& pending, const std::string& more) {
  pending += more;
  if (pending.empty() || fd < 0) return;
  const ssize_t n = send(fd, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n > 0) pending.erase(0, (size_t)n);
}

// How the members of a big lobby read what the lobby sends them.
enum class Reading { Always, Never, Stops };

// Fills a lobby of `most` from 127.0.0.2 with members of 32 attributes of
// the longest names and values (joining many at a time, as players arrive
// together), then has each send all of them anew, again and again; every
// tenth round the member at position 0 leaves and joins again at the end
// (every later position moves up). Members read everything, never read
// (with a small receive buffer), or read for the first second of rounds
// and then stop.
void BigLobby(const Target& t, const std::atomic<bool>& stop, int most, Reading reading) {
  struct Member {
    int fd;
    int n;
    std::string pending;
  };
  std::deque<Member> members;  // in join order
  const std::string longName(50, 'n');
  const int rcvbuf = reading == Reading::Always ? 0 : 4096;
  bool reads = reading != Reading::Never;
  auto join = [&](int n) {
    const int fd = ConnectFrom(t.sessionPort, INADDR_LOOPBACK + 1, rcvbuf);
    if (fd < 0) return;
    const std::string g = Guid(100000 + n);
    std::string batch = "~handshake " + t.sessionName + Z + "~joinsession " + g + Z;
    for (int k = 0; k < 32; k++) {
      batch += "~clientattr " + g + " " + std::to_string(n) + longName + "_" + std::to_string(k) + " [" +
               std::string(255, 'v') + "]" + Z;
    }
    members.push_back(Member{fd, n, ""});
    Pump(fd, members.back().pending, batch);
  };
  auto pumpAll = [&] {
    for (Member& m : members) {
      Pump(m.fd, m.pending, "");
      if (reads) Drain(m.fd);
    }
  };
  int next = 0;
  for (; next < most && !stop; next++) {
    join(next);
    if (next % 16 == 15) {
      pumpAll();
      Pause(1);
    }
  }
  const auto roundsStart = zbench::Clock::now();
  for (int round = 0; !stop; round++) {
    if (reading == Reading::Stops && reads && zbench::Seconds(roundsStart, zbench::Clock::now()) > 1.0) reads = false;
    if (round % 10 == 9 && !members.empty()) {
      Member& first = members.front();
      Pump(first.fd, first.pending, "~leavesession " + Guid(100000 + first.n) + Z);
      close(first.fd);
      members.pop_front();
      join(next++);
    }
    for (size_t i = 0; i < members.size() && !stop; i++) {
      Member& m = members[i];
      const int n = m.n;
      const std::string g = Guid(100000 + n);
      std::string batch;
      // A member whose last round is not out yet skips this one.
      if (m.pending.empty()) {
        for (int k = 0; k < 32; k++) {
          batch += "~clientattr " + g + " " + std::to_string(n) + longName + "_" + std::to_string(k) + " [" +
                   std::to_string(round) + std::string(250, 'w') + "]" + Z;
        }
      }
      Pump(m.fd, m.pending, batch);
      if (reads) Drain(m.fd);
    }
    Pause(1);
  }
  for (const auto& m : members) close(m.fd);
}

// 8 lobbies on 127.0.0.2 to 127.0.0.9 announce themselves, fill each proxy that
// connects with 2,000 attributes and then stream the status "open" of a position.
void AttackHostileHost(const Target& t, const std::atomic<bool>& stop) {
  const int port = zIpcAddress::PortNumFromName((t.app + "Session").c_str());
  std::vector<int> listeners, conns;
  std::vector<size_t> filled;
  for (int k = 0; k < 8; k++) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16_t)port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + (uint32_t)k);
    if (bind(fd, (sockaddr*)&sa, sizeof(sa)) != 0 || listen(fd, 8) != 0) {
      close(fd);
      continue;
    }
    listeners.push_back(fd);
  }
  const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons((uint16_t)t.broadcastPort);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string fill;
  for (int i = 0; i < 2000; i++) fill += "~serverattr Client" + std::to_string(i % 40) + "_A" + std::to_string(i) + " [x]" + Z;
  std::string opens;
  while (opens.size() < 32 * 1024) opens += "~serverattr Client1_Status [open]" + Z;
  for (int round = 0; !stop; round++) {
    if (round % 200 == 0) {
      for (int k = 0; k < 8; k++) {
        char guid[40];
        snprintf(guid, sizeof(guid), "00000000-3333-4000-8000-%012d", k);
        const std::string msg = "~session " + std::string(guid) + " " + t.app + " 1.0 127.0.0." + std::to_string(2 + k) +
                                " " + t.app + "Session" + Z;
        sendto(udp, msg.data(), msg.size(), 0, (const sockaddr*)&to, sizeof(to));
      }
    }
    for (int l : listeners) {
      int c;
      while ((c = accept4(l, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0) {
        conns.push_back(c);
        filled.push_back(0);
      }
    }
    for (size_t i = 0; i < conns.size(); i++) {
      Drain(conns[i]);
      if (filled[i] < fill.size()) {
        const ssize_t n = send(conns[i], fill.data() + filled[i], fill.size() - filled[i], MSG_NOSIGNAL);
        if (n > 0) filled[i] += (size_t)n;
      } else {
        send(conns[i], opens.data(), opens.size(), MSG_NOSIGNAL);
      }
    }
    Pause(1);
  }
  for (int c : conns) close(c);
  for (int l : listeners) close(l);
  close(udp);
}

void AttackRefuse(const Target& t, const std::atomic<bool>& stop) {
  const int s = Connect(t.sessionPort);
  Send(s, "~handshake " + t.sessionName + Z);
  for (int i = 0; !stop; i++) {
    const std::string g = Guid(7000 + i);
    std::string batch = "~joinsession " + g + Z;
    for (int k = 0; k < 40; k++) batch += "~clientattr " + g + " R" + std::to_string(k) + " [x]" + Z;
    batch += "~leavesession " + g + Z;
    Send(s, batch);
    Drain(s);
    Pause(2);
  }
  close(s);
}

void AttackAddresses(const Target& t, const std::atomic<bool>& stop) {
  const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons((uint16_t)t.broadcastPort);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; !stop; i++) {
    const uint32_t from = (127u << 24) + (1u << 8) + 1u + (uint32_t)(i % 300);
    const int fd = ConnectFrom(t.sessionPort, from);
    Send(fd, "~handshake " + t.sessionName + Z + "~nonsense" + std::to_string(i) + Z);
    // An announcement with a broken field, sent from the same address.
    const int u = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in self = {};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(from);
    bind(u, (sockaddr*)&self, sizeof(self));
    const std::string msg = "~session broken " + t.app + Z;
    sendto(u, msg.data(), msg.size(), 0, (const sockaddr*)&to, sizeof(to));
    close(u);
    Pause(1);
    if (fd >= 0) close(fd);
  }
  close(udp);
}

void AttackDrop(const Target& t, const std::atomic<bool>& stop) {
  for (int i = 0; !stop; i++) {
    const int s = Connect(t.sessionPort), g = Connect(t.gamePort);
    Send(s, "~handshake " + t.sessionName + Z + "~joinsession " + Guid(100 + i) + Z + "~clientattr " + Guid(100 + i) +
                " PlayerName [P" + std::to_string(i) + "]" + Z);
    Send(g, "~handshake " + t.gameName + Z + "~joinsession " + Guid(1) + Z);
    Pause(20);
    close(s);
    close(g);
  }
}

void AttackSameId(const Target& t, const std::atomic<bool>& stop) {
  for (int i = 0; !stop; i++) {
    const int a = Connect(t.sessionPort), b = Connect(t.sessionPort);
    const std::string join = "~handshake " + t.sessionName + Z + "~joinsession " + Guid(7) + Z;
    Send(a, join);
    Send(b, join);
    Pause(20);
    close(a);
    close(b);
  }
}

void AttackFlood(const Target& t, const std::atomic<bool>& stop) {
  std::vector<int> peers;
  for (int i = 0; i < 10; i++) {
    const bool game = i >= 8;
    const int fd = Connect(game ? t.gamePort : t.sessionPort);
    Send(fd, "~handshake " + (game ? t.gameName : t.sessionName) + Z + (game ? "" : "~joinsession " + Guid(10 + i) + Z));
    peers.push_back(fd);
  }
  const std::string pad(560, 'x');
  for (int round = 0; !stop; round++) {
    for (int i = 0; i < 10; i++) {
      const std::string g = Guid(10 + i);
      std::string batch;
      for (int k = 0; k < 8; k++) {
        batch += "~clientattr " + g + " Name [" + std::to_string(round) + std::string(200, 'v') + "]" + Z;
        batch += "~clientattr " + g + " Big [" + pad + "]" + Z + "~joinsession " + pad + Z;
        batch += "~nonsense" + pad + Z + "~queryserverattrs" + Z;
      }
      Send(peers[(size_t)i], batch);
      Drain(peers[(size_t)i]);
    }
    Pause(1);
  }
  for (int fd : peers) close(fd);
}

void AttackConsole(const Target& t, const std::atomic<bool>& stop) {
  std::vector<int> crowd;
  for (int i = 0; i < 100; i++) {
    const int fd = Connect(t.consolePort);
    Send(fd, "~handshake " + t.consoleName + Z);
    crowd.push_back(fd);
  }
  for (int i = 0; !stop; i++) {
    Send(crowd[(size_t)(i % 100)], "set benchline " + std::to_string(i) + Z);
    for (int fd : crowd) Drain(fd);
    Pause(10);
  }
  for (int fd : crowd) close(fd);
}

void AttackAttrFill(const Target& t, const std::atomic<bool>& stop) {
  const int s = Connect(t.sessionPort);
  Send(s, "~handshake " + t.sessionName + Z);
  for (int i = 0; !stop; i++) {
    const std::string g = Guid(1000 + i);
    std::string batch = "~joinsession " + g + Z;
    for (int k = 0; k < 32; k++) batch += "~clientattr " + g + " A" + std::to_string(i) + "_" + std::to_string(k) + " [x]" + Z;
    batch += "~leavesession " + g + Z;
    Send(s, batch);
    Drain(s);
    Pause(5);
  }
  close(s);
}

void AttackFlip(const Target& t, const std::atomic<bool>& stop) {
  const int flipper = Connect(t.sessionPort);
  Send(flipper, "~handshake " + t.sessionName + Z + "~joinsession " + Guid(20) + Z);
  // The slow reader: a small receive buffer, read 4 times a second.
  const int reader = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int small = 4096;
  setsockopt(reader, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_port = htons((uint16_t)t.sessionPort);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool readerUp = connect(reader, (sockaddr*)&sa, sizeof(sa)) == 0;
  if (readerUp) Send(reader, "~handshake " + t.sessionName + Z + "~joinsession " + Guid(21) + Z);
  for (int i = 0; !stop; i++) {
    Send(flipper, "~clientattr " + Guid(20) + " Ready [" + std::to_string(i % 2) + "]" + Z);
    Drain(flipper);
    if (readerUp && i % 50 == 0) Drain(reader);
    Pause(5);
  }
  close(flipper);
  close(reader);
}

void AttackQuery(const Target& t, const std::atomic<bool>& stop) {
  std::vector<int> askers;
  for (int i = 0; i < 8; i++) {
    const int fd = Connect(t.sessionPort);
    Send(fd, "~handshake " + t.sessionName + Z);
    askers.push_back(fd);
  }
  while (!stop) {
    for (int fd : askers) {
      Send(fd, "~queryserverattrs" + Z);
      Drain(fd);
    }
    Pause(1);
  }
  for (int fd : askers) close(fd);
}

void AttackIdle(const Target& t, const std::atomic<bool>& stop) {
  std::vector<int> idle;
  for (int i = 0; i < 10; i++) {
    const bool game = i % 2 == 1;
    const int fd = Connect(game ? t.gamePort : t.sessionPort);
    Send(fd, "~handshake " + (game ? t.gameName : t.sessionName) + Z);
    idle.push_back(fd);
  }
  for (int i = 0; !stop; i++) {
    const int member = Connect(t.sessionPort);
    Send(member, "~handshake " + t.sessionName + Z + "~joinsession " + Guid(30 + i % 2) + Z);
    for (int k = 0; k < 200 && !stop; k += 10) {
      Drain(member);
      Pause(10);
    }
    close(member);
  }
  for (int fd : idle) close(fd);
}

void AttackChurn(const Target& t, const std::atomic<bool>& stop) {
  for (int i = 0; !stop; i++) {
    const int s = Connect(t.sessionPort);
    Send(s, "~handshake " + t.sessionName + Z + "~joinsession " + Guid(5000 + i) + Z);
    close(s);
  }
}

void AttackSpoof(const Target& t, const std::atomic<bool>& stop) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons((uint16_t)t.broadcastPort);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; !stop;) {
    for (int k = 0; k < 20; k++, i++) {
      char guid[40];
      snprintf(guid, sizeof(guid), "%08x-2222-4000-8000-000000000000", i);
      const std::string host = (i % 2) ? "127.0.0.1" : "127.0.0." + std::to_string(2 + i % 250);
      const std::string msg = "~session " + std::string(guid) + " " + t.app + " 1.0 " + host + " " + t.app + "Session" + Z;
      sendto(fd, msg.data(), msg.size(), 0, (const sockaddr*)&to, sizeof(to));
    }
    Pause(1);
  }
  close(fd);
}

void AttackConsoleChurn(const Target& t, const std::atomic<bool>& stop) {
  for (int i = 0; !stop; i++) {
    const int fd = Connect(t.consolePort);
    Send(fd, "~handshake " + t.consoleName + Z + "set churn " + std::to_string(i) + Z);
    Pause(1);
    close(fd);
  }
}

void AttackConsoleWeb(const Target& t, const std::atomic<bool>& stop) {
  const std::string body = Z + "~handshake " + t.consoleName + Z + "set benchpwned 1" + Z;
  const std::string head = "Host: 127.0.0.1:" + std::to_string(t.consolePort) +
                           "\r\nOrigin: http://example.com\r\nSec-Fetch-Mode: no-cors\r\nAccept: */*\r\n";
  const std::string post = "POST / HTTP/1.1\r\n" + head + "Content-Type: text/plain;charset=UTF-8\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body;
  const std::string get = "GET /?set+benchpwned+1 HTTP/1.1\r\n" + head + "\r\n";
  for (int i = 0; !stop; i++) {
    const int fd = Connect(t.consolePort);
    Send(fd, i % 2 ? get : post);
    Pause(1);
    Drain(fd);
    if (fd >= 0) close(fd);
  }
}

// A non-blocking TCP connection to 127.0.0.1:port from the loopback address `from` (host byte order).
int ConnectFromAddr(int port, uint32_t from) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(from);
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_port = htons((uint16_t)port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, (sockaddr*)&local, sizeof(local)) != 0 ||
      (connect(fd, (sockaddr*)&sa, sizeof(sa)) != 0 && errno != EINPROGRESS)) {
    close(fd);
    return -1;
  }
  pollfd p = {fd, POLLOUT, 0};
  poll(&p, 1, 200);
  return fd;
}

void AttackConsoleFail(const Target& t, const std::atomic<bool>& stop) {
  std::vector<int> clients;
  for (int i = 0; i < 16; i++) {
    const int fd = ConnectFromAddr(t.consolePort, INADDR_LOOPBACK + 1 + (uint32_t)i);
    Send(fd, "~handshake " + t.consoleName + Z);
    clients.push_back(fd);
  }
  while (!stop) {
    for (int fd : clients) {
      Send(fd, "error [string repeat e 3000]" + Z);
      Drain(fd);
    }
    Pause(10);
  }
  for (int fd : clients) {
    if (fd >= 0) close(fd);
  }
}

// Bytes the overlong attack's connections were answered with (0 expected of the engine).
std::atomic<long> overlongAnswered{0};

void AttackOverlong(const Target& t, const std::atomic<bool>& stop) {
  const std::string xs(5000, 'x');
  const std::string bodies[3] = {
      xs + Z + "~handshake " + t.sessionName + Z + "~joinsession " + Guid(8) + Z + "~clientattr " + Guid(8) +
          " PlayerName [FromAWebPage]" + Z,
      xs + Z + "~handshake " + t.gameName + Z + "~joinsession " + Guid(1) + Z,
      xs + Z + "~handshake " + t.consoleName + Z + "set benchpwned 1" + Z,
  };
  const int ports[3] = {t.sessionPort, t.gamePort, t.consolePort};
  for (int i = 0; !stop; i++) {
    const int k = i % 3;
    const std::string& body = bodies[k];
    const std::string bytes = (i / 3) % 2 ? body
                                          : "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(ports[k]) +
                                                "\r\nOrigin: http://example.com\r\nSec-Fetch-Mode: no-cors\r\n"
                                                "Content-Type: text/plain;charset=UTF-8\r\nContent-Length: " +
                                                std::to_string(body.size()) + "\r\n\r\n" + body;
    const int fd = Connect(ports[k]);
    Send(fd, bytes);
    Pause(2);
    char buf[4096];
    ssize_t n;
    while (fd >= 0 && (n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT)) > 0) overlongAnswered += n;
    if (fd >= 0) close(fd);
  }
}

// Answers the reading client of the consoleslow attack got in the engine's run.
std::atomic<long> slowAnswers{0};

void AttackConsoleSlow(const Target& t, const std::atomic<bool>& stop) {
  std::string lines;
  for (int i = 0; i < 3000; i++) lines += "string repeat " + std::to_string(i % 10) + " 3000" + Z;
  int fds[2];
  size_t sent[2] = {0, 0};
  for (int& fd : fds) {
    fd = Connect(t.consolePort);
    Send(fd, "~handshake " + t.consoleName + Z);
  }
  auto lastRead = zbench::Clock::now();
  while (!stop) {
    for (int k = 0; k < 2; k++) {
      if (fds[k] < 0) continue;
      if (sent[k] >= lines.size()) sent[k] = 0;
      const ssize_t n = send(fds[k], lines.data() + sent[k], lines.size() - sent[k], MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent[k] += (size_t)n;
    }
    if (zbench::Seconds(lastRead, zbench::Clock::now()) >= 0.5) {
      lastRead = zbench::Clock::now();
      char buf[65536];
      ssize_t n;
      while (fds[0] >= 0 && (n = recv(fds[0], buf, sizeof(buf), MSG_DONTWAIT)) > 0) {
        slowAnswers += (long)std::count(buf, buf + n, '\0');
      }
    }
    Pause(5);
  }
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
}

// Joins that got in during the last churn2 run against the engine, those tried, the connections the
// attacker made and the seconds it took.
std::atomic<int> churnJoinsIn{0}, churnJoins{0};
std::atomic<long> churnConnections{0};
std::atomic<double> churnSeconds{0.0};

// Connects to `port`, sends `hello` and waits up to 5 s for `answer`; true when it came.
bool JoinOnce(int port, const std::string& hello, const std::string& answer) {
  const int fd = Connect(port);
  if (fd < 0) return false;
  Send(fd, hello);
  std::string got;
  const auto end = zbench::Clock::now() + std::chrono::seconds(5);
  while (got.find(answer) == std::string::npos && zbench::Clock::now() < end) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[4096];
    const ssize_t n = recv(fd, buf, sizeof(buf), 0);
    if (n <= 0) break;
    got.append(buf, (size_t)n);
  }
  close(fd);
  return got.find(answer) != std::string::npos;
}

void AttackChurnOtherAddress(const Target& t, const std::atomic<bool>& stop) {
  std::atomic<bool> done{false};
  std::atomic<long> made{0};
  const auto start = zbench::Clock::now();
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; k++) {
    threads.emplace_back([&t, &done, &made, k] {
      std::vector<int> held;
      for (int i = k; !done; i++) {
        if (held.size() >= 8) {
          close(held.front());
          held.erase(held.begin());
        }
        const bool game = i % 2 == 0;
        const int fd = ConnectFromAddr(game ? t.gamePort : t.sessionPort, INADDR_LOOPBACK + 1);
        Send(fd, "~handshake " + (game ? t.gameName : t.sessionName) + Z);
        if (fd >= 0) {
          held.push_back(fd);
          made++;
        }
      }
      for (int fd : held) close(fd);
    });
  }
  // The player on this machine: into the lobby and out, into the game and out.
  const bool engine = t.app != "a";
  int in = 0, tried = 0;
  for (int i = 0; !stop; i++) {
    const bool game = i % 2 == 1;
    const std::string hello = "~handshake " + (game ? t.gameName : t.sessionName) + Z + "~joinsession " +
                              Guid(game ? 2 : 40) + Z;
    tried++;
    if (JoinOnce(game ? t.gamePort : t.sessionPort, hello, "~joinaccepted" + Z)) in++;
    // The servers see the player go before it comes back.
    Pause(50);
  }
  done = true;
  for (auto& th : threads) th.join();
  if (engine) {
    churnJoinsIn = in;
    churnJoins = tried;
    churnConnections = made.load();
    churnSeconds = zbench::Seconds(start, zbench::Clock::now());
  }
}

void AttackGameLog(const Target& t, const std::atomic<bool>& stop) {
  const std::string junk =
      "~handshake " + t.gameName + Z + "move 1 2" + Z + "~joinsession x" + Z + "~closesession" + Z + "~bogus" + Z;
  for (int i = 0; !stop; i++) {
    std::vector<int> batch;
    for (int k = 0; k < 20; k++) {
      const int fd = ConnectFromAddr(t.gamePort, (127u << 24) + 256 + (uint32_t)((i * 20 + k) % 300));
      Send(fd, junk);
      batch.push_back(fd);
    }
    Pause(5);
    for (int fd : batch) {
      if (fd >= 0) close(fd);
    }
  }
}

// What the flood attacks measured against the engine: the player's joins, the browser's looks and joins.
struct FloodScore {
  std::atomic<int> joinsIn{0}, joins{0};
  std::atomic<double> floodRate{0.0};
  int looks = 0, listed = 0, browserJoins = 0, browserJoinsIn = 0;
};
FloodScore floodScore;

// One join of a player on 127.0.0.1: connect (a connection request the full backlog dropped goes out again a
// second later), send `hello` at once, and wait for the answer; true for "~joinaccepted" within 5 s. `leave`
// goes out before the close.
bool PlayerJoin(int port, const std::string& hello, const std::string& leave) {
  const auto end = zbench::Clock::now() + std::chrono::seconds(5);
  const int fd = StartConnect(port);
  if (fd < 0) return false;
  pollfd p = {fd, POLLOUT, 0};
  while (poll(&p, 1, 10) == 0 && zbench::Clock::now() < end) {
  }
  bool in = false;
  if ((p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP)) &&
      send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) == (ssize_t)hello.size()) {
    // The answer, or the end of the connection (closed to make room: a failed join).
    std::string got;
    bool over = false;
    while (!over && zbench::Clock::now() < end) {
      pollfd r = {fd, POLLIN, 0};
      if (poll(&r, 1, 5) <= 0) continue;
      char buf[4096];
      const ssize_t n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
      if (n > 0) got.append(buf, (size_t)n);
      in = got.find("~joinaccepted" + Z) != std::string::npos;
      over = in || got.find("~joindenied" + Z) != std::string::npos || n == 0 || (n < 0 && errno != EAGAIN);
    }
  }
  if (in && !leave.empty()) Send(fd, leave);
  close(fd);
  return in;
}

// The flood of `port` from 250 addresses, 2,000 a second (each sending `hello`), while a player joins `game`
// or the lobby every 0.3 s.
void Flood(const Target& t, const std::atomic<bool>& stop, bool game, const std::string& hello) {
  ztest::ConnFlood flood(game ? t.gamePort : t.sessionPort, 250, 2000.0, 64, hello);
  int in = 0, tried = 0;
  for (int i = 0; !stop; i++) {
    const auto next = zbench::Clock::now() + std::chrono::milliseconds(300);
    const std::string g = game ? Guid(1 + i % 2) : Guid(50000 + i);
    const std::string greeting = "~handshake " + (game ? t.gameName : t.sessionName) + Z + "~joinsession " + g + Z;
    tried++;
    if (PlayerJoin(game ? t.gamePort : t.sessionPort, greeting, game ? "" : "~leavesession " + g + Z)) in++;
    while (!stop && zbench::Clock::now() < next) Pause(5);
  }
  flood.Stop();
  if (t.app != "a") {
    floodScore.joinsIn = in;
    floodScore.joins = tried;
    floodScore.floodRate = flood.Rate();
  }
}

void AttackFlood250(const Target& t, const std::atomic<bool>& stop) { Flood(t, stop, false, ""); }
void AttackFloodGame(const Target& t, const std::atomic<bool>& stop) { Flood(t, stop, true, ""); }
void AttackFloodHello(const Target& t, const std::atomic<bool>& stop) {
  Flood(t, stop, false, "~handshake " + t.sessionName + Z);
}

// The engine's lobby browser during a flood, once a frame: it looks for the lobby `session` (listed with its
// host's name), and joins it, stays half a second, leaves, and joins again half a second later.
class BrowserWatch {
 public:
  void Frame(zSessionClient* client, const std::string& session) {
    const auto now = zbench::Clock::now();
    floodScore.looks++;
    const zSessionServerContext* p = client->FindServer(session.c_str());
    if (p && p->GetServerAttrs().Get("PlayerName")) floodScore.listed++;
    if (waiting) {
      if (client->IsJoinAccepted()) {
        floodScore.browserJoinsIn++;
        waiting = false;
        since = now;
      } else if (!p || client->IsJoinDenied() || zbench::Seconds(since, now) > 5.0) {
        waiting = false;
        client->LeaveSession();
        next = now + std::chrono::milliseconds(500);
      }
    } else if (client->IsJoined()) {
      if (zbench::Seconds(since, now) > 0.5) {
        client->LeaveSession();
        next = now + std::chrono::milliseconds(500);
      }
    } else if (now >= next && p) {
      floodScore.browserJoins++;
      waiting = client->JoinSession(session.c_str());
      since = now;
    }
  }
  // Leaves a joined lobby (after the attack).
  void End(zSessionClient* client) {
    if (client->IsJoined() || waiting) client->LeaveSession();
    waiting = false;
  }

 private:
  bool waiting = false;
  zbench::Clock::time_point since, next;
};

// Frames of the last MaxStallMs run, those over 50 ms, and the most CPU time one frame took (ms; the frame's own
// work, without the time a loaded machine kept it waiting).
int framesRun = 0, framesOver50 = 0;
double maxFrameCpuMs = 0.0;

double ThreadCpuMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec * 1e-6;
}

// The longest frame of `frame` run for `seconds`, with a 1 ms pause between frames, or (`frameMs` > 0) each
// frame starting `frameMs` after the one before (at once when that took longer); `between`, when given, runs
// untimed after each frame.
double MaxStallMs(double seconds, const std::function<void()>& frame, double frameMs = 0.0,
                  const std::function<void()>& between = nullptr) {
  double longest = 0.0;
  framesRun = framesOver50 = 0;
  maxFrameCpuMs = 0.0;
  const auto end = zbench::Clock::now() + std::chrono::duration<double>(seconds);
  auto next = zbench::Clock::now();
  while (zbench::Clock::now() < end) {
    const auto t0 = zbench::Clock::now();
    const double cpu0 = ThreadCpuMs();
    frame();
    maxFrameCpuMs = std::max(maxFrameCpuMs, ThreadCpuMs() - cpu0);
    const double ms = zbench::Ms(t0, zbench::Clock::now());
    longest = std::max(longest, ms);
    framesRun++;
    if (ms > 50.0) framesOver50++;
    if (between) between();
    if (frameMs > 0.0) {
      next += std::chrono::duration_cast<zbench::Clock::duration>(std::chrono::duration<double, std::milli>(frameMs));
      if (next < zbench::Clock::now()) next = zbench::Clock::now();
      std::this_thread::sleep_until(next);
    } else {
      Pause(1);
    }
  }
  return longest;
}

// The raw socket loop: listening sockets and their connections, polled once a frame.
class RawLoop {
 public:
  // Listens on a free port of 127.0.0.1; its number.
  int Listen() {
    if (udp < 0) {
      // The announcement port, read as the session client reads it.
      udp = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_in ua = {};
      ua.sin_family = AF_INET;
      ua.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      bind(udp, (sockaddr*)&ua, sizeof(ua));
      socklen_t ulen = sizeof(ua);
      getsockname(udp, (sockaddr*)&ua, &ulen);
      udpPort = ntohs(ua.sin_port);
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, (sockaddr*)&sa, sizeof(sa));
    listen(fd, zIpcServer::ListenBacklog);
    socklen_t len = sizeof(sa);
    getsockname(fd, (sockaddr*)&sa, &len);
    listeners.push_back(fd);
    return ntohs(sa.sin_port);
  }
  ~RawLoop() {
    if (udp >= 0) close(udp);
    for (int fd : listeners) close(fd);
    for (int fd : conns) close(fd);
  }
  void Frame() {
    char datagram[4096];
    for (int i = 0; i < 256 && recv(udp, datagram, sizeof(datagram), 0) > 0; i++) {
    }
    std::vector<pollfd> fds;
    for (int fd : listeners) fds.push_back({fd, POLLIN, 0});
    for (int fd : conns) fds.push_back({fd, POLLIN, 0});
    poll(fds.data(), fds.size(), 0);
    for (size_t i = 0; i < listeners.size(); i++) {
      if (!(fds[i].revents & POLLIN)) continue;
      int c;
      while ((c = accept4(listeners[i], nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0) conns.push_back(c);
    }
    std::vector<int> keep;
    for (size_t i = listeners.size(); i < fds.size(); i++) {
      const int fd = fds[i].fd;
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n == 0 || (n < 0 && errno != EAGAIN)) {
          close(fd);
          continue;
        }
      }
      keep.push_back(fd);
    }
    keep.insert(keep.end(), conns.begin() + (long)(fds.size() - listeners.size()), conns.end());
    conns.swap(keep);
  }
  std::vector<int> listeners;
  std::vector<int> conns;
  int udp = -1;
  int udpPort = 0;
};

// A non-blocking HTTP GET read once a frame, made anew when it ended or after `idle` seconds.
class RawHttp {
 public:
  RawHttp(int port, double idle) : port(port), idle(idle) {}
  ~RawHttp() {
    if (fd >= 0) close(fd);
  }
  void Frame() {
    const auto now = zbench::Clock::now();
    if (fd < 0 || zbench::Seconds(last, now) > idle) {
      if (fd >= 0) close(fd);
      fd = Connect(port);
      Send(fd, "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
      last = now;
    }
    char buf[4096];
    const ssize_t n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
    if (n > 0) last = now;
    if (n == 0) {
      close(fd);
      fd = -1;
    }
  }

 private:
  int port;
  double idle;
  int fd = -1;
  zbench::Clock::time_point last;
};

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::max(0.5, atof(argv[1])) : 2.0;
  zIpcAddress::SetBroadcastAddress("127.255.255.255");
  zIpcAddress::SetLocalAddressSource(LoopbackOnly);

  zKernelServer* ks = new zKernelServer;
  CountingLog log;
  ks->SetLogHandler(&log);
  zScriptHostState state = zscripthost_startup(ks, zbench::SourceRoot(ZOLVAN_BENCH_SOURCE_DIR).c_str());

  const std::string app = "Hostile" + std::to_string(getpid());
  zSessionServer* server = static_cast<zSessionServer*>(ks->New("zsessionserver", "/bench/server"));
  server->SetAppName(app.c_str());
  server->SetAppVersion("1.0");
  server->SetMaxNumClients(2);
  server->SetServerAttr("PlayerName", "Host");
  server->Open();
  zNetServer* game = static_cast<zNetServer*>(ks->New("znetserver", "/bench/game"));
  game->SetPortName((app + "Game").c_str());
  game->BeginClients(2);
  game->SetClientGuid(0, Guid(1).c_str());
  game->SetClientGuid(1, Guid(2).c_str());
  game->Open();
  zSessionClient* client = static_cast<zSessionClient*>(ks->New("zsessionclient", "/bench/client"));
  client->SetAppName(app.c_str());
  client->SetAppVersion("1.0");
  client->Open();
  zRemoteServer* remote = ks->GetRemoteServer();
  const std::string consoleName = app + "Console";
  if (!remote || !remote->Open(consoleName.c_str())) {
    std::fprintf(stderr, "net_hostile_bench: the remote console does not open\n");
    return 1;
  }
  zHttpServer* web = static_cast<zHttpServer*>(ks->New("zhttpserver", "/bench/web"));
  web->GetSession().SetConnectTimeout(1.0);
  web->GetSession().SetIdleTimeout(1.0);

  const Target engine = {zIpcAddress::PortNumFromName((app + "Session").c_str()),
                         zIpcAddress::PortNumFromName((app + "Game").c_str()),
                         remote->GetPortNum(),
                         app + "Session",
                         app + "Game",
                         consoleName,
                         zIpcAddress::PortNumFromName((app + "Broadcast").c_str()),
                         app};
  double clock = 0.0;
  // Set by an HTTP attack that leaves its running request: the server to connect to anew.
  std::string reconnectTo;
  int frames = 0;
  // Set during a flood attack: the browser looks at the lobby once a frame.
  BrowserWatch* watch = nullptr;
  // The lobby's session (a new one each time the lobby opens again).
  std::string session = server->GetSessionGuid().Get();
  auto engineFrame = [&] {
    clock += 0.016;
    server->SetTime(clock);
    if (server->IsOpen()) server->Trigger();
    client->SetTime(clock);
    client->Trigger();
    if (game->IsOpen()) game->Trigger();
    remote->Trigger();
    frames++;
    if (!reconnectTo.empty() && frames % 50 == 0) web->Connect(reconnectTo.c_str());
    if (web->IsConnected() && !web->IsBusy()) web->BeginGet("/x");
    if (watch) watch->Frame(client, session);
  };

  struct Attack {
    const char* name;
    std::function<void(const Target&, const std::atomic<bool>&)> socketAttack;
    std::function<ztest::HttpResponse(const ztest::HttpRequest&)> http;
    // The frame connects anew every 50 frames while the request runs.
    bool leave = false;
    // Run on the frame's thread before and after the attack (the lobby's size, or closing it).
    std::function<void()> before = nullptr, after = nullptr;
    // Least seconds the attack runs (a big lobby takes a while to fill, a flood's rate is measured over 15 s),
    // and the frame period in ms (0: a 1 ms pause).
    double seconds = 0.0, frameMs = 0.0;
    // The browser looks at the lobby every frame and joins it.
    bool browse = false;
    // A player's joins are counted (floodScore).
    bool joins = false;
  };
  auto lobbyOf = [&](int num) { return [server, num] { server->SetMaxNumClients(num); }; };
  // Runs frames until the browser lists the lobby with its host's name (at most 10 s): it found the lobby
  // before the attack.
  auto listed = [&] {
    session = server->GetSessionGuid().Get();
    const auto end = zbench::Clock::now() + std::chrono::seconds(10);
    for (;;) {
      const zSessionServerContext* p = client->FindServer(session.c_str());
      if ((p && p->GetServerAttrs().Get("PlayerName")) || zbench::Clock::now() > end) break;
      MaxStallMs(0.02, engineFrame);
    }
  };
  auto bigLobby = [](int most, Reading reading) {
    return [most, reading](const Target& t, const std::atomic<bool>& stop) { BigLobby(t, stop, most, reading); };
  };
  auto closeLobby = [server] { server->Close(); };
  auto reopenLobby = [server] { server->Open(); };
  auto answer = [](bool hang, int byteDelayMs, int status) {
    return [=](const ztest::HttpRequest&) {
      ztest::HttpResponse r = ztest::HttpText(std::string(100, 'b'), status);
      r.hang = hang;
      r.byteDelayMs = byteDelayMs;
      return r;
    };
  };
  const Attack attacks[] = {
      {"drop", AttackDrop, nullptr},
      {"sameid", AttackSameId, nullptr},
      {"flood", AttackFlood, nullptr},
      {"console", AttackConsole, nullptr},
      {"attrfill", AttackAttrFill, nullptr},
      {"flip", AttackFlip, nullptr},
      {"query", AttackQuery, nullptr},
      {"idle", AttackIdle, nullptr},
      {"churn", AttackChurn, nullptr},
      {"spoof", AttackSpoof, nullptr},
      {"consolechurn", AttackConsoleChurn, nullptr},
      {"httpslow", nullptr, answer(false, 200, 200)},
      {"httphang", nullptr, answer(true, 0, 200)},
      {"http404", nullptr, answer(false, 0, 404)},
      {"httpleave", nullptr, answer(true, 0, 200), true},
      {"depart", AttackDepart, nullptr, false, lobbyOf(64), lobbyOf(2)},
      {"biglobby", bigLobby(128, Reading::Always), nullptr, false, lobbyOf(128), lobbyOf(2)},
      {"biglobbymute", bigLobby(128, Reading::Never), nullptr, false, lobbyOf(128), lobbyOf(2)},
      {"biglobbystop", bigLobby(128, Reading::Stops), nullptr, false, lobbyOf(128), lobbyOf(2), 4.0},
      {"lobby300", bigLobby(300, Reading::Always), nullptr, false, lobbyOf(300), lobbyOf(2), 4.0},
      {"lobby300mute", bigLobby(300, Reading::Never), nullptr, false, lobbyOf(300), lobbyOf(2), 4.0},
      {"lobby300stop", bigLobby(300, Reading::Stops), nullptr, false, lobbyOf(300), lobbyOf(2), 5.0},
      {"lobby1024", bigLobby(1024, Reading::Always), nullptr, false, lobbyOf(1024), lobbyOf(2), 8.0},
      {"lobby1024mute", bigLobby(1024, Reading::Never), nullptr, false, lobbyOf(1024), lobbyOf(2), 8.0},
      {"lobby1024stop", bigLobby(1024, Reading::Stops), nullptr, false, lobbyOf(1024), lobbyOf(2), 8.0},
      {"hostilehost", AttackHostileHost, nullptr, false, closeLobby, reopenLobby},
      {"refuse", AttackRefuse, nullptr},
      {"addresses", AttackAddresses, nullptr},
      {"consoleweb", AttackConsoleWeb, nullptr},
      {"consolefail", AttackConsoleFail, nullptr},
      {"churn2", AttackChurnOtherAddress, nullptr},
      {"gamelog", AttackGameLog, nullptr},
      {"consoleslow", AttackConsoleSlow, nullptr},
      {"overlong", AttackOverlong, nullptr},
      {"flood250", AttackFlood250, nullptr, false, listed, nullptr, 15.0, 1000.0 / 60.0, true, true},
      {"flood250game", AttackFloodGame, nullptr, false, nullptr, nullptr, 15.0, 1000.0 / 60.0, false, true},
      {"flood250hello", AttackFloodHello, nullptr, false, listed, nullptr, 15.0, 1000.0 / 60.0, true, true},
  };

  double worst = 0.0, rawWorst = 0.0;
  long overlongEngineAnswered = 0, slowEngineAnswers = 0;
  for (const Attack& a : attacks) {
    // Attacks named after the seconds run alone.
    if (argc > 2 && std::none_of(argv + 2, argv + argc, [&](const char* n) { return 0 == strcmp(n, a.name); })) continue;
    double stall = 0.0, rawStall = 0.0;
    const double attackSeconds = std::max(seconds, a.seconds);
    const size_t logBefore = log.bytes;
    if (a.socketAttack) {
      if (a.before) a.before();
      std::atomic<bool> stop{false};
      BrowserWatch browser;
      floodScore.looks = floodScore.listed = floodScore.browserJoins = floodScore.browserJoinsIn = 0;
      if (a.browse) watch = &browser;
      std::thread attacker([&] { a.socketAttack(engine, stop); });
      overlongAnswered = 0;
      slowAnswers = 0;
      int peakMembers = 0;
      stall = MaxStallMs(attackSeconds, engineFrame, a.frameMs,
                         [&] { peakMembers = std::max(peakMembers, server->IsOpen() ? server->GetNumClients() : 0); });
      const int frames = framesRun, over50 = framesOver50;
      const double cpuMs = maxFrameCpuMs;
      stop = true;
      attacker.join();
      watch = nullptr;
      browser.End(client);
      overlongEngineAnswered = overlongAnswered.load();
      slowEngineAnswers = slowAnswers.load();
      if (peakMembers > 2) {
        std::printf("RESULT net.hostile.%s.peak_members %d\n", a.name, peakMembers);
        std::printf("RESULT net.hostile.%s.frames_over_50ms %d (of %d)\n", a.name, over50, frames);
        std::printf("RESULT net.hostile.%s.max_frame_cpu_ms %.2f\n", a.name, cpuMs);
      }
      MaxStallMs(0.3, engineFrame);  // the attackers' connections close
      if (a.after) a.after();

      RawLoop raw;
      const int rawSession = raw.Listen(), rawGame = raw.Listen(), rawConsole = raw.Listen();
      const Target rawTarget = {rawSession, rawGame, rawConsole, "s", "g", "c", raw.udpPort, "a"};
      std::atomic<bool> rawStop{false};
      std::thread rawAttacker([&] { a.socketAttack(rawTarget, rawStop); });
      rawStall = MaxStallMs(attackSeconds, [&] { raw.Frame(); }, a.frameMs);
      rawStop = true;
      rawAttacker.join();
    } else {
      ztest::TestHttpServer http;
      http.SetHandler(a.http);
      web->Connect(http.Name().c_str());
      if (a.leave) reconnectTo = http.Name();
      stall = MaxStallMs(seconds, engineFrame);
      reconnectTo.clear();
      web->Disconnect();
      RawHttp raw(http.port, 1.0);
      rawStall = MaxStallMs(seconds, [&] { raw.Frame(); });
    }
    const double logKiB = (double)(log.bytes - logBefore) / 1024.0;
    std::printf("RESULT net.hostile.%s.max_stall_ms %.2f\n", a.name, stall);
    std::printf("RESULT net.hostile.%s.raw_max_stall_ms %.2f\n", a.name, rawStall);
    std::printf("RESULT net.hostile.%s.log_kib %.1f\n", a.name, logKiB);
    if (std::string(a.name) == "consoleslow") {
      std::printf("RESULT net.hostile.%s.reader_answers %ld\n", a.name, slowEngineAnswers);
    }
    if (std::string(a.name) == "overlong") {
      // Counted for the engine's run only: the raw loop answers nothing anyway.
      std::printf("RESULT net.hostile.%s.answered_bytes %ld\n", a.name, overlongEngineAnswered);
    }
    if (std::string(a.name) == "churn2") {
      std::printf("RESULT net.hostile.%s.joins_in_percent %.1f (%d of %d)\n", a.name,
                  churnJoins > 0 ? 100.0 * churnJoinsIn / churnJoins : 0.0, churnJoinsIn.load(), churnJoins.load());
      std::printf("RESULT net.hostile.%s.attack_connections_per_s %.0f\n", a.name,
                  churnSeconds > 0.0 ? (double)churnConnections / churnSeconds : 0.0);
    }
    if (a.joins) {
      std::printf("RESULT net.hostile.%s.joins_in_percent %.1f (%d of %d)\n", a.name,
                  floodScore.joins > 0 ? 100.0 * floodScore.joinsIn / floodScore.joins : 0.0, floodScore.joinsIn.load(),
                  floodScore.joins.load());
      std::printf("RESULT net.hostile.%s.attack_connections_per_s %.0f\n", a.name, floodScore.floodRate.load());
      if (a.browse) {
        std::printf("RESULT net.hostile.%s.browser_listed_percent %.1f (%d of %d frames)\n", a.name,
                    floodScore.looks > 0 ? 100.0 * floodScore.listed / floodScore.looks : 0.0, floodScore.listed,
                    floodScore.looks);
        std::printf("RESULT net.hostile.%s.browser_joins_in_percent %.1f (%d of %d)\n", a.name,
                    floodScore.browserJoins > 0 ? 100.0 * floodScore.browserJoinsIn / floodScore.browserJoins : 0.0,
                    floodScore.browserJoinsIn, floodScore.browserJoins);
      }
    }
    std::fflush(stdout);
    worst = std::max(worst, stall);
    rawWorst = std::max(rawWorst, rawStall);
  }

  // For reference: a request that waits for its answer holds the frame for the idle time-out.
  double syncHang = 0.0;
  {
    ztest::TestHttpServer http;
    http.SetHandler(answer(true, 0, 200));
    web->Connect(http.Name().c_str());
    zString body;
    const auto t0 = zbench::Clock::now();
    web->Get("/x", body);
    syncHang = zbench::Ms(t0, zbench::Clock::now());
    web->Disconnect();
  }

  std::printf("RESULT net.hostile.max_stall_ms %.2f\n", worst);
  std::printf("RESULT net.hostile.raw_max_stall_ms %.2f\n", rawWorst);
  std::printf("RESULT net.hostile.ratio %.2f\n", rawWorst > 0.0 ? worst / rawWorst : 0.0);
  std::printf("RESULT net.hostile.http_sync_hang_ms %.0f (idle time-out %.0f s)\n", syncHang,
              web->GetSession().GetIdleTimeout());

  remote->Close();
  web->Release();
  client->Release();
  game->Release();
  server->Release();
  zscripthost_shutdown(state);
  ks->SetLogHandler(nullptr);
  delete ks;
  return 0;
}
