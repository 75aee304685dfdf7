// The HTTP session against a small HTTP/1.1 server that each test runs on
// 127.0.0.1 in a thread of its own: GET and POST with headers and bodies,
// status codes, cookies, bodies in several blocks, the body cap, redirects,
// time-outs and refused names.
#include "common/assertbanner.h"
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

// One request as the test server read it.
struct Request {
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
struct Response {
  int status = 200;
  std::string headers;                 // extra header lines, each ending in CR LF
  std::vector<std::string> blocks;     // body, sent block by block with a pause between
  bool contentLength = true;           // false: the body ends when the connection closes
  int delayMs = 0;                     // pause before answering
};

// A one-thread HTTP/1.1 server on 127.0.0.1: one request per connection.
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

  // "127.0.0.1:<port>"
  std::string Name() const { return "127.0.0.1:" + std::to_string(port); }
  void SetHandler(std::function<Response(const Request&)> h) {
    std::lock_guard<std::mutex> lock(mutex);
    handler = std::move(h);
  }
  std::vector<Request> Requests() {
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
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

  void Serve(int c) {
    std::string in;
    // A connection check sends nothing and closes: nothing to answer.
    if (!ReadUntil(c, in, [&] { return in.find("\r\n\r\n") != std::string::npos; })) return;
    Request req;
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

    Response resp;
    {
      std::lock_guard<std::mutex> lock(mutex);
      requests.push_back(req);
      if (handler) resp = handler(req);
    }
    if (resp.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(resp.delayMs));
    size_t total = 0;
    for (const std::string& b : resp.blocks) total += b.size();
    std::string head = "HTTP/1.1 " + std::to_string(resp.status) + " Status\r\n" + resp.headers;
    if (resp.contentLength) head += "Content-Length: " + std::to_string(total) + "\r\n";
    head += "Connection: close\r\n\r\n";
    send(c, head.data(), head.size(), MSG_NOSIGNAL);
    for (size_t i = 0; i < resp.blocks.size(); i++) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
      send(c, resp.blocks[i].data(), resp.blocks[i].size(), MSG_NOSIGNAL);
    }
  }

  int fd = -1;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::function<Response(const Request&)> handler;
  std::vector<Request> requests;
};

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

Response Text(const std::string& body, int status = 200) {
  Response r;
  r.status = status;
  r.blocks = {body};
  return r;
}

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

TEST_F(HttpSessionTest, ErrorStatusStillReturnsItsBody) {
  server.SetHandler([](const Request&) { return Text("no such page", 404); });
  ASSERT_TRUE(http.Connect());
  zString response;
  EXPECT_TRUE(http.SendGetRequest("/missing", "", response));
  EXPECT_STREQ("no such page", response.Get());
  EXPECT_EQ(404, http.GetStatusCode());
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

TEST_F(HttpSessionTest, SlowServerTimesOut) {
  http.SetTransferTimeout(0.3);
  server.SetHandler([](const Request&) {
    Response r = Text("late");
    r.delayMs = 1500;
    return r;
  });
  ASSERT_TRUE(http.Connect());
  zString response;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(http.SendGetRequest("/slow", "", response));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
  EXPECT_STRNE("", http.GetLastError());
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
