/*
  zHttpSession: a small HTTP/1.1 client for one server (libcurl).

  A session talks to one server, named by host ("example.org") or by host
  and port ("127.0.0.1:8080"). It sends GET and POST requests for objects
  (paths) on it with optional extra request headers, returns the response
  body as text whatever the status code (a 404 page is a result like any
  other), keeps cookies in memory for the session's lifetime and sends them
  back on later requests, and remembers the text of the last failure:

      zHttpSession http;
      http.SetServerName("127.0.0.1:8080");
      if (!http.Connect()) z_printf("error '%s'\n", http.GetLastError());
      zString page;
      if (http.SendGetRequest("/index.html", "", page)) ...
      http.SendPostRequest("/form", "Content-Type: text/plain\r\n", "a=1", page);
      http.Disconnect();

  Extra headers are one text of lines separated by CR LF (or LF). The body
  is text: a NUL byte in it ends the text taken from the block it came in.
  GetCookie gives the cookies that apply to the last object requested, as
  "name=value; name=value"; only their names are ever logged.

  A response with a status of 400 or more fails the request: the result is
  false, the last error says "HTTP status <n>", GetStatusCode gives the
  status, and `response` still holds the answer's body.

  Limits (each with a setter): the connection must be made within the
  connect time-out (5 s), the server may not go quiet for longer than the
  idle time-out (5 s: a request that receives fewer than IdleMinBytes
  bytes a second for that long fails, so a server that hangs or trickles
  its answer a byte at a time is given up), a whole request must end within
  the transfer time-out (30 s), and a response body may hold at most the
  body cap (16 MiB); a larger body fails the request. Redirects are
  followed (at most 5) only to http and https. A proxy from the environment
  (http_proxy and friends) is used unless SetUseEnvironmentProxy(false);
  loopback hosts never go through one.

  A request blocks its caller until it is done. A caller that must not
  wait (the frame loop) starts it in the background instead and asks on
  later frames; the request then runs on a thread of its own:

      http.BeginGetRequest("/scores", "");
      // each frame:
      if (!http.IsBusy()) {
        zString page;
        bool ok = http.GetResult(page);   // the outcome of that request
      }

  While a background request runs, the session starts no other request (a
  request then fails at once). Cancel ends it and returns once it stopped
  (a few milliseconds: the thread's wait is woken). Disconnect and the
  destructor never wait for it: they cancel it and leave it to its thread,
  which frees what it used when it ends; its outcome is "request
  cancelled". So Disconnect, and a Connect that disconnects first, return
  at once while a request runs. A session is otherwise used from one
  thread.
*/
#pragma once

#include <cstdint>
#include <string>
#include <thread>

#include "util/zstring.h"

class zHttpSession {
 public:
  // Default of the connect and idle time-outs, in seconds.
  static constexpr double DefaultTimeout = 5.0;
  // A request that receives fewer bytes a second than this for the idle time-out is given up.
  static constexpr long IdleMinBytes = 16;

  // Disconnected; agent "Zolvan2::HttpSession", no user name or password.
  zHttpSession();
  // Disconnects when connected.
  ~zHttpSession();
  zHttpSession(const zHttpSession&) = delete;
  zHttpSession& operator=(const zHttpSession&) = delete;

  // Sets the server: a host name or a dotted address, optionally followed by ":port".
  void SetServerName(const char* name);
  // The server as set.
  const char* GetServerName() const { return this->serverName.Get(); }
  // Sets the user-agent text.
  void SetAgentName(const char* name);
  // The user-agent text.
  const char* GetAgentName() const { return this->agentName.Get(); }
  // Sets the user name sent to the server (empty: none).
  void SetUserName(const char* name);
  // Sets the password sent to the server (empty: none).
  void SetPassword(const char* password);

  // Sets how long making a connection may take, in seconds (> 0).
  void SetConnectTimeout(double seconds);
  // How long making a connection may take, in seconds.
  double GetConnectTimeout() const { return this->connectTimeout; }
  // Sets how long the server may stay (nearly) silent during a request, in seconds (> 0; counted in whole seconds, at least 1).
  void SetIdleTimeout(double seconds);
  // How long the server may stay (nearly) silent during a request, in seconds.
  double GetIdleTimeout() const { return this->idleTimeout; }
  // Sets how long a whole request may take, in seconds (> 0).
  void SetTransferTimeout(double seconds);
  // How long a whole request may take, in seconds.
  double GetTransferTimeout() const { return this->transferTimeout; }
  // Sets the largest response body accepted, in bytes (> 0; at most 1 GiB).
  void SetMaxBodySize(int64_t bytes);
  // The largest response body accepted, in bytes.
  int64_t GetMaxBodySize() const { return this->maxBodySize; }
  // Chooses whether a proxy named by the environment is used (loopback hosts never use one).
  void SetUseEnvironmentProxy(bool b) { this->useEnvironmentProxy = b; }

  // Opens the session and checks that the server accepts connections; false with the last error set.
  bool Connect();
  // Closes the session; its cookies are forgotten.
  void Disconnect();
  // True between a successful Connect and Disconnect.
  bool IsConnected() const { return this->connected; }

  // Sends a GET for `object` with extra `headers`; the body goes to `response`. False on failure.
  bool SendGetRequest(const zString& object, const zString& headers, zString& response);
  // Sends a POST for `object` with extra `headers` and `body` (no bytes when empty). False on failure.
  bool SendPostRequest(const zString& object, const zString& headers, const zString& body, zString& response);

  // Starts a GET for `object` on a thread of its own and returns at once; false (last error set) when it cannot start.
  bool BeginGetRequest(const zString& object, const zString& headers);
  // Starts a POST the same way; false (last error set) when it cannot start.
  bool BeginPostRequest(const zString& object, const zString& headers, const zString& body);
  // True while a background request runs; once it is done its outcome becomes the session's (status, last error, cookie).
  bool IsBusy();
  // The outcome of the last background request once it is done: its success, and its body in `response`.
  bool GetResult(zString& response) const;
  // Ends a background request that still runs (it fails with "request cancelled") and waits until it stopped.
  void Cancel();

  // The text of the last failure.
  const char* GetLastError() const { return this->lastError.Get(); }
  // The cookies for the last object requested ("name=value; ..."), or empty.
  const char* GetCookie() const { return this->cookie.Get(); }
  // The status code of the last response (0 when none arrived).
  int GetStatusCode() const { return this->statusCode; }

 private:
  // What the write callback fills during one request.
  struct BodyState {
    std::string text;
    int64_t received = 0;
    int64_t limit = 0;
    bool overflow = false;
  };
  struct Transfer;
  // Checks the object and sets up the session's handle for one request; null (last error set) when it cannot go.
  Transfer* Prepare(const zString& object, const zString& headers, const zString* body);
  // Runs a prepared transfer to its end on the caller's thread.
  static void Perform(void* handle, Transfer* transfer);
  // Runs a prepared transfer on the background thread until it ends or is cancelled; frees it when orphaned.
  static void PerformInBackground(void* handle, Transfer* transfer);
  // Cancels the background request and leaves it with the handle to its thread; false when it had ended already.
  bool LetGo();
  // Takes the outcome of a finished transfer: status, last error, cookie, body into `response`; frees it. True on success.
  bool Finish(Transfer* transfer, zString& response);
  // Waits for the background request's thread and takes its outcome.
  void Collect();
  // Starts a background request: a POST with `body`, a GET without.
  bool Begin(const zString& object, const zString& headers, const zString* body);
  // Sends one request: a POST with `body`, a GET without.
  bool SendRequest(const zString& object, const zString& headers, const zString* body, zString& response);
  // The URL of `object` on the server.
  zString MakeUrl(const zString& object) const;
  // Sets the options every transfer of the session shares on `handle`.
  void SetCommonOptions(void* handle, char* errorBuffer) const;
  // Reads the cookies that apply to `object` from the session's store into `cookie`.
  void ReadCookie(const zString& object);
  // Sets the last error from a transfer's result and error text.
  void SetError(int code, const char* errorBuffer);
  // Receives one block of the response body (libcurl write callback).
  static size_t WriteBody(char* data, size_t size, size_t count, void* userData);
  // Lets a cancelled transfer end (libcurl progress callback).
  static int Progress(void* userData, int64_t dlTotal, int64_t dlNow, int64_t ulTotal, int64_t ulNow);

  bool connected;
  zString userName;
  zString password;
  zString serverName;
  zString agentName;
  zString lastError;
  zString cookie;
  int statusCode;
  double connectTimeout;
  double idleTimeout;
  double transferTimeout;
  int64_t maxBodySize;
  bool useEnvironmentProxy;
  void* hInternet;  // the session's transfer handle (CURL*), or null

  // The background request while it runs (or is done and not yet taken), else null.
  Transfer* background;
  std::thread worker;
  // The outcome of the last background request.
  bool resultOk;
  zString resultBody;
};
