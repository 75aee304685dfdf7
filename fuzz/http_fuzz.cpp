// HTTP responses as the program's HTTP session receives them: the tests'
// HTTP server on loopback answers every request with the input's bytes as
// they stand (status line, headers, body) and closes the connection; the
// session connects, sends a GET and a POST, then a GET in the background as
// the frame loop does, and takes each body through its write callback (the
// body cap, NUL bytes), the status, and the cookies the responses set
// through its cookie-line splitter. Redirects are followed as the session
// follows them; the target runs in the sandbox, so a redirect to another
// host reaches nothing.
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "common/fuzzenv.h"
#include "common/httptestserver.h"
#include "misc/zhttpsession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zfuzz::Kernel();
  ztest::TestHttpServer server;
  const std::string answer(reinterpret_cast<const char*>(data), size);
  server.SetHandler([&answer](const ztest::HttpRequest&) {
    ztest::HttpResponse r;
    r.raw = true;
    r.blocks = {answer};
    return r;
  });
  zHttpSession http;
  http.SetServerName(server.Name().c_str());
  http.SetConnectTimeout(2.0);
  http.SetIdleTimeout(1.0);
  http.SetTransferTimeout(2.0);
  http.SetMaxBodySize(2048);
  if (!http.Connect()) return 0;
  zString page;
  http.SendGetRequest("/index.html", "Accept: text/plain\r\n", page);
  http.GetCookie();
  http.SendPostRequest("/form/send", "Content-Type: text/plain\r\n", "a=1&b=2", page);
  http.GetCookie();
  if (http.BeginGetRequest("/scores", "")) {
    // The frame loop asks on later frames.
    for (int frame = 0; frame < 600 && http.IsBusy(); frame++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    http.GetResult(page);
  }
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
