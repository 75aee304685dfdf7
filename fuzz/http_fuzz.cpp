// HTTP responses as the program's HTTP session receives them: a small server
// on loopback answers every request with the input's bytes as they stand
// (status line, headers, body) and closes the connection; the session
// connects, sends a GET and a POST, and takes the body through its write
// callback (the body cap, NUL bytes), the status, and the cookies the
// responses set through its cookie-line splitter. Redirects are followed as
// the session follows them; the target runs in the sandbox, so a redirect to
// another host reaches nothing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "common/fuzzenv.h"
#include "misc/zhttpsession.h"

namespace {

// Answers each connection with the current response and closes it.
class RawServer {
 public:
  RawServer() {
    this->fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(sa);
    if (this->fd < 0 || bind(this->fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 ||
        listen(this->fd, 16) != 0 || getsockname(this->fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
      fprintf(stderr, "http: no server socket\n");
      abort();
    }
    this->port = ntohs(sa.sin_port);
    std::thread([this] { this->Run(); }).detach();
  }
  void SetResponse(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> lock(this->mutex);
    this->response.assign(reinterpret_cast<const char*>(data), size);
  }
  int port = 0;

 private:
  void Run() {
    for (;;) {
      const int c = accept4(this->fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      this->Serve(c);
      close(c);
    }
  }
  // Reads the request head (the session's connection check sends none), then answers.
  void Serve(int c) {
    std::string in;
    char buf[4096];
    while (in.find("\r\n\r\n") == std::string::npos) {
      pollfd p = {c, POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) return;
      const ssize_t n = recv(c, buf, sizeof(buf), 0);
      if (n <= 0) return;
      in.append(buf, size_t(n));
    }
    std::string out;
    {
      std::lock_guard<std::mutex> lock(this->mutex);
      out = this->response;
    }
    size_t at = 0;
    while (at < out.size()) {
      const ssize_t n = send(c, out.data() + at, out.size() - at, MSG_NOSIGNAL);
      if (n <= 0) break;
      at += size_t(n);
    }
    shutdown(c, SHUT_WR);
    // What the client still sends (a POST body) is read, so the close does not reset the answer.
    pollfd p = {c, POLLIN, 0};
    while (poll(&p, 1, 20) > 0 && recv(c, buf, sizeof(buf), 0) > 0) {
    }
  }

  int fd = -1;
  std::mutex mutex;
  std::string response;
};

RawServer& Server() {
  static RawServer* server = new RawServer;
  return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zfuzz::Kernel();
  RawServer& server = Server();
  server.SetResponse(data, size);
  zHttpSession http;
  http.SetServerName(("127.0.0.1:" + std::to_string(server.port)).c_str());
  http.SetConnectTimeout(2.0);
  http.SetTransferTimeout(2.0);
  http.SetMaxBodySize(2048);
  if (!http.Connect()) return 0;
  zString page;
  http.SendGetRequest("/index.html", "Accept: text/plain\r\n", page);
  http.GetCookie();
  http.SendPostRequest("/form/send", "Content-Type: text/plain\r\n", "a=1&b=2", page);
  http.GetCookie();
  http.GetStatusCode();
  http.Disconnect();
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  zfuzz::WriteSeed(dir, "plain", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello");
  zfuzz::WriteSeed(dir, "cookies",
                   "HTTP/1.1 200 OK\r\nSet-Cookie: id=42; Path=/\r\nSet-Cookie: theme=dark; Path=/form\r\n"
                   "Set-Cookie: secret=x; Secure\r\nSet-Cookie: old=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT\r\n"
                   "Content-Length: 2\r\n\r\nok");
  zfuzz::WriteSeed(dir, "chunked",
                   "HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nnot \r\n5\r\nfound\r\n0\r\n\r\n");
  zfuzz::WriteSeed(dir, "redirect", "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n");
  zfuzz::WriteSeed(dir, "until-close", std::string("HTTP/1.0 200 OK\r\n\r\ntext with a ") + '\0' + " NUL");
  zfuzz::WriteSeed(dir, "too-big", "HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n" + std::string(4000, 'b'));
}
