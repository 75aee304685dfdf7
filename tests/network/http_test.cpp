// The scriptable HTTP object against a small HTTP server thread on 127.0.0.1:
// GET, POST echoed, an empty body, reconnecting, a closed port, and the
// script commands' guard for requests without a connection.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "common/scriptcmd.h"
#include "network/netfixture.h"
#include "network/zhttpserver.h"

namespace {

// Answers GET /hello with "hello world", GET /empty with nothing, POST with its body.
class TinyHttp {
 public:
  TinyHttp() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, (sockaddr*)&sa, sizeof(sa));
    socklen_t len = sizeof(sa);
    getsockname(fd, (sockaddr*)&sa, &len);
    port = ntohs(sa.sin_port);
    listen(fd, 8);
    thread = std::thread([this] { Run(); });
  }
  ~TinyHttp() {
    stop = true;
    thread.join();
    close(fd);
  }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port); }
  std::atomic<int> requests{0};

 private:
  void Run() {
    while (!stop) {
      pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int c = accept(fd, nullptr, nullptr);
      if (c < 0) continue;
      Serve(c);
      close(c);
    }
  }
  void Serve(int c) {
    std::string in;
    char buf[2048];
    size_t bodyAt = std::string::npos, want = 0;
    for (int rounds = 0; rounds < 200; rounds++) {
      pollfd p = {c, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) {
        if (in.empty()) continue;
      } else {
        const ssize_t n = recv(c, buf, sizeof(buf), 0);
        if (n <= 0) return;
        in.append(buf, (size_t)n);
      }
      if (bodyAt == std::string::npos) {
        const size_t end = in.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        bodyAt = end + 4;
        const size_t cl = in.find("Content-Length: ");
        if (cl != std::string::npos && cl < end) want = (size_t)atoi(in.c_str() + cl + 16);
      }
      if (in.size() >= bodyAt + want) break;
    }
    if (bodyAt == std::string::npos) return;
    requests++;
    std::string body;
    if (in.compare(0, 5, "POST ") == 0) {
      body = in.substr(bodyAt, want);
    } else if (in.compare(0, 11, "GET /hello ") == 0) {
      body = "hello world";
    }
    const std::string out = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n\r\n" + body;
    send(c, out.data(), out.size(), MSG_NOSIGNAL);
  }
  int fd = -1;
  int port = 0;
  std::atomic<bool> stop{false};
  std::thread thread;
};

class HttpObject : public nettest::NetTest {};

TEST_F(HttpObject, GetPostAndAnEmptyBody) {
  TinyHttp web;
  zHttpServer* h = New<zHttpServer>("zhttpserver", "/test/web");
  ASSERT_TRUE(h->Connect(web.Host().c_str()));
  EXPECT_TRUE(h->IsConnected());
  ztest::ScriptCmd get(h, "get");
  get.S("/hello").Run();
  EXPECT_TRUE(get.Out()->GetB());
  EXPECT_STREQ("hello world", get.Out()->GetS());
  ztest::ScriptCmd post(h, "post");
  post.S("/echo").S("name=Anna Lee&x=1").Run();
  EXPECT_TRUE(post.Out()->GetB());
  EXPECT_STREQ("name=Anna Lee&x=1", post.Out()->GetS());
  zString empty("not yet");
  EXPECT_TRUE(h->Get("/empty", empty));
  EXPECT_STREQ("", empty.Get());
  h->Disconnect();
  h->Disconnect();
  EXPECT_FALSE(h->IsConnected());
}

TEST_F(HttpObject, ASecondConnectLeavesTheFirstServer) {
  TinyHttp first, second;
  zHttpServer* h = New<zHttpServer>("zhttpserver", "/test/web");
  ASSERT_TRUE(h->Connect(first.Host().c_str()));
  ASSERT_TRUE(h->Connect(second.Host().c_str()));
  EXPECT_STREQ(second.Host().c_str(), h->GetSession().GetServerName());
  const int before = first.requests;
  zString r;
  EXPECT_TRUE(h->Get("/hello", r));
  EXPECT_EQ(before, first.requests.load());
  EXPECT_GE(second.requests.load(), 1);
}

TEST_F(HttpObject, AClosedPortLogsAndAnswersFalse) {
  // A port that was free a moment ago: bound, its number taken, closed again.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, (sockaddr*)&sa, sizeof(sa));
  socklen_t len = sizeof(sa);
  getsockname(fd, (sockaddr*)&sa, &len);
  close(fd);
  zHttpServer* h = New<zHttpServer>("zhttpserver", "/test/web");
  ztest::ScriptCmd conn(h, "connect");
  conn.S(("127.0.0.1:" + std::to_string(ntohs(sa.sin_port))).c_str()).Run();
  EXPECT_FALSE(conn.Out()->GetB());
  EXPECT_TRUE(log.Has("zHttpServer::Connect(): error '"));
  EXPECT_FALSE(h->IsConnected());
  ztest::ScriptCmd get(h, "get");
  get.S("/hello").Run();
  EXPECT_FALSE(get.Out()->GetB());
  EXPECT_STREQ("", get.Out()->GetS());
  EXPECT_TRUE(log.Has("zhttpserver.get: not connected"));
}

}  // namespace
