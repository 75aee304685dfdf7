// A connection flood on loopback from many addresses, for the hostile tests
// and the hostile benchmark: a thread of its own opens TCP connections to a
// port of 127.0.0.1 at a steady rate, each from the next of `addresses`
// source addresses 127.10.0.1, 127.10.0.2, ... (every 127.x.y.z is this
// machine on Linux, so each stands for another machine). A connection is
// made without waiting, sends nothing (or, when asked, the handshake
// `hello`), and is held until `hold` newer ones exist; then it is reset.
//
//   ztest::ConnFlood flood(port, 250, 2000.0);
//   ... the frames and the real players run ...
//   flood.Stop();
//   printf("%.0f connections a second\n", flood.Rate());
//
// Every wait is bounded: Stop (or the destructor) ends the thread within a
// few milliseconds.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>

namespace ztest {

class ConnFlood {
 public:
  // Starts flooding `port` on 127.0.0.1 from `addresses` addresses at `perSecond` connections a second.
  ConnFlood(int port, int addresses, double perSecond, int hold = 64, std::string hello = "")
      : port(port), addresses(addresses > 0 ? addresses : 1), perSecond(perSecond), hold(hold), hello(std::move(hello)) {
    this->start = std::chrono::steady_clock::now();
    this->thread = std::thread([this] { this->Run(); });
  }
  ~ConnFlood() { this->Stop(); }
  ConnFlood(const ConnFlood&) = delete;
  ConnFlood& operator=(const ConnFlood&) = delete;

  // Ends the flood and resets every connection it holds.
  void Stop() {
    if (!this->thread.joinable()) return;
    this->stop = true;
    this->thread.join();
    this->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - this->start).count();
  }
  // Connections made so far.
  long Made() const { return this->made.load(); }
  // Connections made a second (over the whole flood once stopped).
  double Rate() const {
    const double s = this->seconds > 0.0
                         ? this->seconds
                         : std::chrono::duration<double>(std::chrono::steady_clock::now() - this->start).count();
    return s > 0.0 ? (double)this->made.load() / s : 0.0;
  }
  // Source address `i` of the flood (host byte order).
  static uint32_t Address(int i) { return (127u << 24) | (10u << 16) | (uint32_t)(1 + i / 250) << 8 | (uint32_t)(1 + i % 250); }

 private:
  static void Reset(int fd) {
    linger l = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    close(fd);
  }
  void Run() {
    std::deque<int> held;
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons((uint16_t)this->port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    long n = 0;
    while (!this->stop) {
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - this->start).count();
      if ((double)n >= elapsed * this->perSecond) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        continue;
      }
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) {
        // Out of descriptors: give the oldest back and go on.
        if (!held.empty()) {
          Reset(held.front());
          held.pop_front();
        }
        continue;
      }
      sockaddr_in self = {};
      self.sin_family = AF_INET;
      self.sin_addr.s_addr = htonl(Address((int)(n % this->addresses)));
      n++;
      if (bind(fd, (sockaddr*)&self, sizeof(self)) != 0 ||
          (connect(fd, (sockaddr*)&to, sizeof(to)) != 0 && errno != EINPROGRESS)) {
        close(fd);
        continue;
      }
      // Sent when the connection is made at once (on loopback it mostly is); else nothing.
      if (!this->hello.empty()) send(fd, this->hello.data(), this->hello.size(), MSG_NOSIGNAL);
      this->made++;
      held.push_back(fd);
      while ((int)held.size() > this->hold) {
        Reset(held.front());
        held.pop_front();
      }
    }
    for (int fd : held) Reset(fd);
  }

  int port;
  int addresses;
  double perSecond;
  int hold;
  std::string hello;
  std::chrono::steady_clock::time_point start;
  double seconds = 0.0;
  std::atomic<bool> stop{false};
  std::atomic<long> made{0};
  std::thread thread;
};

}  // namespace ztest
