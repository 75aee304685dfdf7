// The scriptable HTTP object against a small HTTP server thread on 127.0.0.1:
// GET, POST echoed, an empty body, reconnecting, a closed port, the script
// commands' guard for requests without a connection, and servers that
// answer 404, hang or trickle, with requests in the frame and in the
// background.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "common/httptestserver.h"
#include "common/scriptcmd.h"
#include "network/netfixture.h"
#include "network/zhttpserver.h"

namespace {

// The test web server: GET /hello answers "hello world", GET /empty nothing,
// GET /missing a 404 page, GET /hang never, GET /slow a byte every 200 ms,
// and POST echoes its body.
class TinyHttp : public ztest::TestHttpServer {
 public:
  TinyHttp() {
    SetHandler([](const ztest::HttpRequest& r) {
      if (r.method == "POST") return ztest::HttpText(r.body);
      if (r.path == "/hello") return ztest::HttpText("hello world");
      if (r.path == "/missing") return ztest::HttpText("no such page", 404);
      ztest::HttpResponse answer = ztest::HttpText(r.path == "/slow" ? std::string(100, 's') : "");
      answer.hang = r.path == "/hang";
      answer.byteDelayMs = r.path == "/slow" ? 200 : 0;
      return answer;
    });
  }
  std::string Host() const { return Name(); }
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
  const int before = first.NumRequests();
  zString r;
  EXPECT_TRUE(h->Get("/hello", r));
  EXPECT_EQ(before, first.NumRequests());
  EXPECT_GE(second.NumRequests(), 1);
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

namespace {

// Seconds `fn` took.
template <class F>
double Took(F fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What a script sees of a server that answers 404, one that hangs and one
// that trickles: a failure with its status and reason, within the time-out.
TEST_F(HttpObject, AMissingPageAHangingAndASlowServerFailFromScript) {
  TinyHttp web;
  zHttpServer* h = New<zHttpServer>("zhttpserver", "/test/web");
  ztest::ScriptCmd gettimeout(h, "gettimeout");
  EXPECT_EQ(5.0f, gettimeout.Run().Out()->GetF());
  ztest::ScriptCmd settimeout(h, "settimeout");
  settimeout.F(1.0f).Run();
  ztest::ScriptCmd(h, "settimeout").F(-1.0f).Run();
  EXPECT_EQ(1.0f, ztest::ScriptCmd(h, "gettimeout").Run().Out()->GetF());
  ASSERT_TRUE(h->Connect(web.Host().c_str()));

  ztest::ScriptCmd missing(h, "get");
  missing.S("/missing").Run();
  EXPECT_FALSE(missing.Out()->GetB());
  EXPECT_STREQ("", missing.Out()->GetS());
  EXPECT_EQ(404, ztest::ScriptCmd(h, "getstatuscode").Run().Out()->GetI());
  EXPECT_STREQ("HTTP status 404", ztest::ScriptCmd(h, "getlasterror").Run().Out()->GetS());

  for (const char* path : {"/hang", "/slow"}) {
    SCOPED_TRACE(path);
    ztest::ScriptCmd get(h, "get");
    const double took = Took([&] { get.S(path).Run(); });
    EXPECT_FALSE(get.Out()->GetB());
    EXPECT_STREQ("", get.Out()->GetS());
    EXPECT_LT(took, 10.0);  // the slow page takes over 20 s to trickle out
  }
  // The same requests in the background never hold the caller.
  ztest::ScriptCmd beginget(h, "beginget");
  double longest = Took([&] { beginget.S("/hang").Run(); });
  EXPECT_TRUE(beginget.Out()->GetB());
  bool busy = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (busy && std::chrono::steady_clock::now() < deadline) {
    ztest::ScriptCmd isbusy(h, "isbusy");
    longest = std::max(longest, Took([&] { isbusy.Run(); }));
    busy = isbusy.Out()->GetB();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(busy);
  EXPECT_LT(longest, 0.5);  // a call that waited for the answer would take the 1 s time-out
  ztest::ScriptCmd response(h, "getresponse");
  response.Run();
  EXPECT_FALSE(response.Out()->GetB());
  EXPECT_STREQ("", response.Out()->GetS());

  ztest::ScriptCmd post(h, "beginpost");
  post.S("/echo").S("a=1").Run();
  ASSERT_TRUE(post.Out()->GetB());
  while (ztest::ScriptCmd(h, "isbusy").Run().Out()->GetB()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ztest::ScriptCmd echoed(h, "getresponse");
  echoed.Run();
  EXPECT_TRUE(echoed.Out()->GetB());
  EXPECT_STREQ("a=1", echoed.Out()->GetS());
  EXPECT_EQ(200, ztest::ScriptCmd(h, "getstatuscode").Run().Out()->GetI());
  // Every request reached the server once: nothing was retried behind the script's back.
  EXPECT_EQ(5, web.NumRequests());
}

}  // namespace
