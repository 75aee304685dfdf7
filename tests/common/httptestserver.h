// A small HTTP/1.1 server for tests, on 127.0.0.1 in a thread of its own:
// it serves one connection at a time and one request per connection, and a
// handler chosen by the test decides each answer. Besides plain answers it
// plays the servers a client must survive: one that answers late (after a
// pause, or once the test opens its gate), one that trickles its answer a
// byte at a time, and one that never answers at all;
// a raw answer goes out exactly as given (the fuzz target's malformed ones).
//
//     ztest::TestHttpServer server;
//     server.SetHandler([](const ztest::HttpRequest& r) { return ztest::HttpText("hello", 200); });
//     http.SetServerName(server.Name().c_str());   // "127.0.0.1:<port>"
//
// A connection check that sends nothing and closes gets no answer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ztest {

// One request as the test server read it.
struct HttpRequest {
  std::string method, path, version, headers, body;
  // The value of header `name` (case-insensitive), or "<absent>".
  std::string Header(const std::string& name) const {
    size_t pos = 0;
    while (pos < headers.size()) {
      size_t end = headers.find("\r\n", pos);
      if (end == std::string::npos) end = headers.size();
      const std::string line = headers.substr(pos, end - pos);
      const size_t colon = line.find(':');
      if (colon == name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') v++;
        return line.substr(v);
      }
      pos = end + 2;
    }
    return "<absent>";
  }
};

// What the test server answers.
struct HttpResponse {
  int status = 200;
  std::string headers;              // extra header lines, each ending in CR LF
  std::vector<std::string> blocks;  // body, sent block by block with a pause between
  bool contentLength = true;        // false: the body ends when the connection closes
  int delayMs = 0;                  // pause before answering
  int byteDelayMs = 0;              // > 0: the whole answer goes out one byte at a time with this pause
  bool hang = false;                // never answer; hold the connection until the client closes it
  bool raw = false;                 // the blocks are the whole answer, sent as they stand (no status line or headers)
  const std::atomic<bool>* gate = nullptr;  // when set, the answer waits until it turns true (or the server stops)
};

// An answer with `body` and `status`.
inline HttpResponse HttpText(const std::string& body, int status = 200) {
  HttpResponse r;
  r.status = status;
  r.blocks = {body};
  return r;
}

class TestHttpServer {
 public:
  TestHttpServer() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa;
    memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = 0;
    if (fd < 0 || bind(fd, (sockaddr*)&sa, sizeof(sa)) != 0 || listen(fd, 8) != 0) return;
    socklen_t len = sizeof(sa);
    getsockname(fd, (sockaddr*)&sa, &len);
    port = ntohs(sa.sin_port);
    thread = std::thread([this] { Run(); });
  }
  ~TestHttpServer() {
    stop = true;
    if (thread.joinable()) thread.join();
    if (fd >= 0) close(fd);
  }
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  // "127.0.0.1:<port>"
  std::string Name() const { return "127.0.0.1:" + std::to_string(port); }
  void SetHandler(std::function<HttpResponse(const HttpRequest&)> h) {
    std::lock_guard<std::mutex> lock(mutex);
    handler = std::move(h);
  }
  std::vector<HttpRequest> Requests() {
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
  }
  // Number of requests read so far.
  int NumRequests() {
    std::lock_guard<std::mutex> lock(mutex);
    return (int)requests.size();
  }

  int port = 0;

 private:
  void Run() {
    while (!stop) {
      pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      Serve(c);
      close(c);
    }
  }

  // Reads until `done` says the bytes are complete; false on close or after 3 s.
  bool ReadUntil(int c, std::string& in, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done()) {
      if (stop || std::chrono::steady_clock::now() > deadline) return false;
      pollfd p = {c, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[4096];
      ssize_t n = recv(c, buf, sizeof(buf), 0);
      if (n <= 0) return false;
      in.append(buf, (size_t)n);
    }
    return true;
  }

  // Holds the connection until the client closes it or the server stops.
  void Hold(int c) {
    while (!stop) {
      pollfd p = {c, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[256];
      if (recv(c, buf, sizeof(buf), 0) <= 0) return;
    }
  }

  // Sends `bytes`, one at a time with `byteDelayMs` between them when that is set; false once the client is gone.
  bool SendOut(int c, const std::string& bytes, int byteDelayMs) {
    if (byteDelayMs <= 0) return send(c, bytes.data(), bytes.size(), MSG_NOSIGNAL) >= 0;
    for (char b : bytes) {
      if (stop || send(c, &b, 1, MSG_NOSIGNAL) != 1) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(byteDelayMs));
    }
    return true;
  }

  void Serve(int c) {
    std::string in;
    // A connection check sends nothing and closes: nothing to answer.
    if (!ReadUntil(c, in, [&] { return in.find("\r\n\r\n") != std::string::npos; })) return;
    HttpRequest req;
    const size_t headEnd = in.find("\r\n\r\n");
    const size_t lineEnd = in.find("\r\n");
    const std::string line = in.substr(0, lineEnd);
    const size_t s1 = line.find(' '), s2 = line.rfind(' ');
    req.method = line.substr(0, s1);
    req.path = line.substr(s1 + 1, s2 - s1 - 1);
    req.version = line.substr(s2 + 1);
    req.headers = in.substr(lineEnd + 2, headEnd - lineEnd);
    const std::string cl = req.Header("Content-Length");
    const size_t bodyLen = (cl == "<absent>") ? 0 : (size_t)atol(cl.c_str());
    if (!ReadUntil(c, in, [&] { return in.size() >= headEnd + 4 + bodyLen; })) return;
    req.body = in.substr(headEnd + 4, bodyLen);

    HttpResponse resp;
    {
      std::lock_guard<std::mutex> lock(mutex);
      requests.push_back(req);
      if (handler) resp = handler(req);
    }
    if (resp.hang) {
      Hold(c);
      return;
    }
    if (resp.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(resp.delayMs));
    while (resp.gate && !resp.gate->load() && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (resp.raw) {
      for (const std::string& b : resp.blocks) {
        if (!SendOut(c, b, resp.byteDelayMs)) return;
      }
      return;
    }
    size_t total = 0;
    for (const std::string& b : resp.blocks) total += b.size();
    std::string head = "HTTP/1.1 " + std::to_string(resp.status) + " Status\r\n" + resp.headers;
    if (resp.contentLength) head += "Content-Length: " + std::to_string(total) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!SendOut(c, head, resp.byteDelayMs)) return;
    for (size_t i = 0; i < resp.blocks.size(); i++) {
      if (i > 0 && resp.byteDelayMs <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
      if (!SendOut(c, resp.blocks[i], resp.byteDelayMs)) return;
    }
  }

  int fd = -1;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::function<HttpResponse(const HttpRequest&)> handler;
  std::vector<HttpRequest> requests;
};

}  // namespace ztest
