// The HTTP session against a small HTTP/1.1 server that each test runs on
// 127.0.0.1 in a thread of its own: GET and POST with headers and bodies,
// status codes, cookies, bodies in several blocks, the body cap, redirects,
// time-outs (a server that is slow, hangs or trickles), requests in the
// background and refused names.
#include "common/assertbanner.h"
#include "common/httptestserver.h"
#include "common/waitfor.h"
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "misc/zhttpsession.h"

namespace {

using Request = ztest::HttpRequest;
using Response = ztest::HttpResponse;
using ztest::TestHttpServer;

// Records what the engine prints; errors also go to standard error (death tests read them there).
class RecordingLog : public zLogHandler {
 public:
  void Print(const char* msg, va_list args) override { Add(msg, args); }
  void Message(const char* msg, va_list args) override { Add(msg, args); }
  void Error(const char* msg, va_list args) override {
    fputs(Add(msg, args).c_str(), stderr);
    fflush(stderr);
  }
  std::string text;

 private:
  std::string Add(const char* msg, va_list args) {
    char buf[2048];
    vsnprintf(buf, sizeof(buf), msg, args);
    text += buf;
    return buf;
  }
};

Response Text(const std::string& body, int status = 200) { return ztest::HttpText(body, status); }

class HttpSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ks = new zKernelServer;
    ks->SetLogHandler(&log);
    ASSERT_NE(0, server.port);
    http.SetUseEnvironmentProxy(false);
    http.SetConnectTimeout(2.0);
    http.SetTransferTimeout(5.0);
    http.SetServerName(server.Name().c_str());
  }
  void TearDown() override {
    if (http.IsConnected()) http.Disconnect();
    ks->SetLogHandler(nullptr);
    delete ks;
  }

  TestHttpServer server;
  zHttpSession http;
  zKernelServer* ks = nullptr;
  RecordingLog log;
};

TEST_F(HttpSessionTest, GetWithHeadersReturnsBody) {
  server.SetHandler([](const Request&) { return Text("hello there"); });
  ASSERT_TRUE(http.Connect()) << http.GetLastError();
  EXPECT_TRUE(http.IsConnected());
  zString response;
  ASSERT_TRUE(http.SendGetRequest("/index.html?q=1", "X-Test: 1\r\nX-Other: two\r\n", response));
  EXPECT_STREQ("hello there", response.Get());
  EXPECT_EQ(200, http.GetStatusCode());
  // An object without its slash names the same path.
  ASSERT_TRUE(http.SendGetRequest("index.html", "", response));

  const std::vector<Request> reqs = server.Requests();
  ASSERT_EQ(2u, reqs.size());
  EXPECT_EQ("GET", reqs[0].method);
  EXPECT_EQ("/index.html?q=1", reqs[0].path);
  EXPECT_EQ("HTTP/1.1", reqs[0].version);
  EXPECT_EQ("1", reqs[0].Header("X-Test"));
  EXPECT_EQ("two", reqs[0].Header("X-Other"));
  EXPECT_EQ("Zolvan2::HttpSession", reqs[0].Header("User-Agent"));
  EXPECT_EQ("", reqs[0].body);
  EXPECT_EQ("/index.html", reqs[1].path);
  EXPECT_EQ("<absent>", reqs[1].Header("X-Test"));
}

TEST_F(HttpSessionTest, PostSendsItsBody) {
  server.SetHandler([](const Request& r) { return Text("got " + std::to_string(r.body.size())); });
  ASSERT_TRUE(http.Connect()) << http.GetLastError();
  struct Case {
    const char* body;
    const char* contentLength;
  };
  const Case cases[] = {{"a=1&b=two", "9"}, {"", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    zString response;
    ASSERT_TRUE(http.SendPostRequest("/form", "Content-Type: text/plain", c.body, response)) << http.GetLastError();
    EXPECT_EQ("got " + std::string(c.contentLength), response.Get());
    const Request last = server.Requests().back();
    EXPECT_EQ("POST", last.method);
    EXPECT_EQ(c.body, last.body);
    EXPECT_EQ(c.contentLength, last.Header("Content-Length"));
    EXPECT_EQ("text/plain", last.Header("Content-Type"));
  }
}

// A status of 400 or more fails the request, with the status and the
// answer's body still readable; below 400 the request succeeds.
TEST_F(HttpSessionTest, AnErrorStatusFailsTheRequest) {
  struct Case {
    int status;
    bool ok;
  };
  const Case cases[] = {{200, true}, {204, true}, {399, true}, {400, false}, {404, false}, {500, false}, {503, false}};
  ASSERT_TRUE(http.Connect());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    server.SetHandler([&](const Request&) { return Text(c.status == 204 ? "" : "page", c.status); });
    zString response("old");
    EXPECT_EQ(c.ok, http.SendGetRequest("/page", "", response)) << http.GetLastError();
    EXPECT_EQ(c.status, http.GetStatusCode());
    EXPECT_STREQ(c.status == 204 ? "" : "page", response.Get());
    if (!c.ok) {
      EXPECT_EQ("HTTP status " + std::to_string(c.status), http.GetLastError());
    }
  }
}

TEST_F(HttpSessionTest, CookiesAreKeptAndSentBack) {
  server.SetHandler([](const Request& r) {
    Response resp = Text("ok");
    if (r.path == "/login") resp.headers = "Set-Cookie: sid=s3cr3tvalue; Path=/\r\nSet-Cookie: pref=blue; Path=/app\r\n";
    return resp;
  });
  ASSERT_TRUE(http.Connect());
  zString response;
  ASSERT_TRUE(http.SendGetRequest("/first", "", response));
  // Nothing is held for this request yet.
  EXPECT_STREQ("", http.GetCookie());

  ASSERT_TRUE(http.SendGetRequest("/login", "", response));
  EXPECT_STREQ("sid=s3cr3tvalue", http.GetCookie());
  // Only the names reach the log.
  EXPECT_NE(std::string::npos, log.text.find("received cookie 'sid'")) << log.text;
  EXPECT_EQ(std::string::npos, log.text.find("s3cr3tvalue")) << log.text;

  ASSERT_TRUE(http.SendGetRequest("/app/page", "", response));
  const std::string both = http.GetCookie();
  EXPECT_NE(std::string::npos, both.find("sid=s3cr3tvalue")) << both;
  EXPECT_NE(std::string::npos, both.find("pref=blue")) << both;
  EXPECT_EQ(std::string::npos, log.text.find("blue")) << log.text;

  const std::vector<Request> reqs = server.Requests();
  ASSERT_EQ(3u, reqs.size());
  EXPECT_EQ("<absent>", reqs[1].Header("Cookie"));
  const std::string sent = reqs[2].Header("Cookie");
  EXPECT_NE(std::string::npos, sent.find("sid=s3cr3tvalue")) << sent;
  EXPECT_NE(std::string::npos, sent.find("pref=blue")) << sent;

  // A new session starts without cookies.
  http.Disconnect();
  ASSERT_TRUE(http.Connect());
  ASSERT_TRUE(http.SendGetRequest("/again", "", response));
  EXPECT_STREQ("", http.GetCookie());
  EXPECT_EQ("<absent>", server.Requests().back().Header("Cookie"));
}

TEST_F(HttpSessionTest, BodyBlocksArriveAsOneText) {
  struct Case {
    const char* name;
    std::vector<std::string> blocks;
    bool contentLength;
    std::string expected;
  };
  const Case cases[] = {
      {"sized", {"part one, ", "part two, ", "part three"}, true, "part one, part two, part three"},
      {"until close", {"alpha ", "beta ", "gamma"}, false, "alpha beta gamma"},
      // The body is text: a NUL ends what its block adds.
      {"nul", {std::string("ab\0cd", 5), "ef"}, true, "abef"},
  };
  ASSERT_TRUE(http.Connect());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.SetHandler([&](const Request&) {
      Response r;
      r.blocks = c.blocks;
      r.contentLength = c.contentLength;
      return r;
    });
    zString response;
    ASSERT_TRUE(http.SendGetRequest("/blocks", "", response)) << http.GetLastError();
    EXPECT_EQ(c.expected, response.Get());
  }
}

TEST_F(HttpSessionTest, BodyOverTheCapIsRefused) {
  http.SetMaxBodySize(1000);
  ASSERT_TRUE(http.Connect());
  for (bool sized : {true, false}) {
    SCOPED_TRACE(sized);
    server.SetHandler([&](const Request&) {
      Response r;
      r.blocks = {std::string(600, 'x'), std::string(600, 'y')};
      r.contentLength = sized;
      return r;
    });
    zString response("old");
    EXPECT_FALSE(http.SendGetRequest("/big", "", response));
    EXPECT_STREQ("", response.Get());
    EXPECT_NE(nullptr, strstr(http.GetLastError(), "larger than 1000")) << http.GetLastError();
  }
  // A body right at the cap passes.
  server.SetHandler([](const Request&) { return Text(std::string(1000, 'z')); });
  zString response;
  EXPECT_TRUE(http.SendGetRequest("/fits", "", response));
  EXPECT_EQ(1000, response.Length());
}

TEST_F(HttpSessionTest, RedirectsOnlyToHttp) {
  std::string location;
  server.SetHandler([&](const Request& r) {
    if (r.path == "/target") return Text("arrived");
    Response resp = Text("moved", 302);
    resp.headers = "Location: " + location + "\r\n";
    return resp;
  });
  ASSERT_TRUE(http.Connect());
  zString response;
  location = "http://" + server.Name() + "/target";
  ASSERT_TRUE(http.SendGetRequest("/start", "", response)) << http.GetLastError();
  EXPECT_STREQ("arrived", response.Get());

  for (const char* target : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
    SCOPED_TRACE(target);
    location = target;
    response = "old";
    EXPECT_FALSE(http.SendGetRequest("/start", "", response));
    EXPECT_STREQ("", response.Get());
    // Refused before any connection is made for it.
    EXPECT_NE(nullptr, strstr(http.GetLastError(), "rotocol")) << http.GetLastError();
  }
}

// A server that never answers fails the request at the transfer time-out,
// not at the (here far longer) idle one.
TEST_F(HttpSessionTest, SlowServerTimesOut) {
  http.SetTransferTimeout(0.3);
  http.SetIdleTimeout(120.0);
  server.SetHandler([](const Request&) {
    Response r;
    r.hang = true;
    return r;
  });
  ASSERT_TRUE(http.Connect());
  zString response;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(http.SendGetRequest("/slow", "", response));
  const double took = ztest::SecondsSince(start);
  EXPECT_GE(took, 0.29);
  EXPECT_LT(took, 60.0);
  EXPECT_STRNE("", http.GetLastError());
}

// A server that accepts the request and then says nothing, or trickles its
// answer a byte at a time, holds a request for the idle time-out (5 s by
// default, 1 s here) and not for the whole transfer time-out.
TEST_F(HttpSessionTest, AServerThatHangsOrTricklesIsGivenUpWhenIdle) {
  zHttpSession fresh;
  EXPECT_EQ(5.0, fresh.GetConnectTimeout());
  EXPECT_EQ(5.0, fresh.GetIdleTimeout());
  http.SetTransferTimeout(30.0);
  http.SetIdleTimeout(1.0);
  struct Case {
    const char* name;
    bool hang;
    int byteDelayMs;
  };
  const Case cases[] = {{"hangs", true, 0}, {"a byte every 200 ms", false, 200}};
  ASSERT_TRUE(http.Connect());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.SetHandler([&](const Request&) {
      Response r = Text(std::string(200, 'x'));
      r.hang = c.hang;
      r.byteDelayMs = c.byteDelayMs;
      return r;
    });
    zString response;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(http.SendGetRequest("/idle", "", response));
    const double took = ztest::SecondsSince(start);
    EXPECT_GE(took, 0.9);
    EXPECT_LT(took, 20.0);  // the transfer time-out is 30 s
    EXPECT_NE(nullptr, strstr(http.GetLastError(), "too slow")) << http.GetLastError();
  }
}

// A request started in the background returns at once; the session refuses
// a second one meanwhile, gives the outcome once it is done, and cancels a
// request that hangs when it disconnects.
TEST_F(HttpSessionTest, BackgroundRequestsLeaveTheCallerFree) {
  // Time-outs far beyond the bounds below: only a call that waits for the
  // answer, or a cancel that waits for a time-out, can reach those bounds.
  http.SetTransferTimeout(120.0);
  http.SetIdleTimeout(120.0);
  ASSERT_TRUE(http.Connect());
  std::atomic<bool> answer{false};
  server.SetHandler([&answer](const Request& r) {
    if (r.path == "/missing") return Text("gone", 404);
    if (r.path == "/hang") {
      Response h;
      h.hang = true;
      return h;
    }
    Response late = Text("late answer");
    late.gate = &answer;  // held back until the test lets it go
    return late;
  });
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(http.BeginGetRequest("/late", ""));
  EXPECT_LT(ztest::SecondsSince(start), 30.0);
  EXPECT_TRUE(http.IsBusy());
  zString response;
  EXPECT_FALSE(http.SendGetRequest("/other", "", response));
  EXPECT_STREQ("another request is running", http.GetLastError());
  EXPECT_FALSE(http.BeginPostRequest("/other", "", "x"));
  EXPECT_TRUE(http.IsBusy());
  answer = true;
  EXPECT_TRUE(ztest::WaitFor([&] { return !http.IsBusy(); }));
  EXPECT_TRUE(http.GetResult(response));
  EXPECT_STREQ("late answer", response.Get());
  EXPECT_EQ(200, http.GetStatusCode());

  ASSERT_TRUE(http.BeginPostRequest("/missing", "", "a=1"));
  ASSERT_TRUE(ztest::WaitFor([&] { return !http.IsBusy(); }));
  EXPECT_FALSE(http.GetResult(response));
  EXPECT_EQ(404, http.GetStatusCode());
  EXPECT_EQ("POST", server.Requests().back().method);
  EXPECT_EQ("a=1", server.Requests().back().body);

  ASSERT_TRUE(http.BeginGetRequest("/hang", ""));
  ASSERT_TRUE(ztest::WaitFor([&] { return server.NumRequests() == 3; }));
  EXPECT_TRUE(http.IsBusy());
  start = std::chrono::steady_clock::now();
  http.Disconnect();
  EXPECT_LT(ztest::SecondsSince(start), 30.0);
  EXPECT_FALSE(http.IsBusy());
  EXPECT_FALSE(http.GetResult(response));
  EXPECT_STREQ("request cancelled", http.GetLastError());
}

TEST_F(HttpSessionTest, ConnectFailsWhereNothingListensAndMayBeRetried) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa;
  memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(fd, (sockaddr*)&sa, sizeof(sa)));
  socklen_t len = sizeof(sa);
  getsockname(fd, (sockaddr*)&sa, &len);
  const std::string closedName = "127.0.0.1:" + std::to_string(ntohs(sa.sin_port));
  // Bound but not listening: connections are refused.
  http.SetServerName(closedName.c_str());
  EXPECT_FALSE(http.Connect());
  EXPECT_FALSE(http.IsConnected());
  EXPECT_STRNE("", http.GetLastError());
  close(fd);

  http.SetServerName(server.Name().c_str());
  EXPECT_TRUE(http.Connect()) << http.GetLastError();
}

TEST_F(HttpSessionTest, BadNamesAreRefused) {
  for (const char* name : {"bad host", "host/path", "user@127.0.0.1", "127.0.0.1:99999", "127.0.0.1:", "h:1:2"}) {
    SCOPED_TRACE(name);
    http.SetServerName(name);
    EXPECT_FALSE(http.Connect());
    EXPECT_NE(nullptr, strstr(http.GetLastError(), "invalid server name"));
  }
  http.SetServerName(server.Name().c_str());
  server.SetHandler([](const Request&) { return Text("x"); });
  ASSERT_TRUE(http.Connect());
  for (const char* object : {"/a b", "/x\r\nInjected: 1", "/tab\there"}) {
    SCOPED_TRACE(object);
    zString response;
    EXPECT_FALSE(http.SendGetRequest(object, "", response));
    EXPECT_NE(nullptr, strstr(http.GetLastError(), "invalid object name"));
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpSessionTest, LoopbackNeverGoesThroughAnEnvironmentProxy) {
  // A proxy nobody runs: a request through it would fail.
  setenv("http_proxy", "http://127.0.0.1:9", 1);
  setenv("HTTP_PROXY", "http://127.0.0.1:9", 1);
  http.SetUseEnvironmentProxy(true);
  server.SetHandler([](const Request&) { return Text("direct"); });
  const bool connected = http.Connect();
  zString response;
  const bool ok = connected && http.SendGetRequest("/p", "", response);
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  EXPECT_TRUE(ok) << http.GetLastError();
  EXPECT_STREQ("direct", response.Get());
}

using HttpSessionDeathTest = HttpSessionTest;

TEST_F(HttpSessionDeathTest, MisuseIsFatal) {
  EXPECT_DEATH(http.Disconnect(), ZTEST_ASSERT_BANNER ".*this->IsConnected\\(\\)");
  ASSERT_TRUE(http.Connect());
  EXPECT_DEATH(http.Connect(), ZTEST_ASSERT_BANNER ".*!this->IsConnected\\(\\)");
}

}  // namespace
