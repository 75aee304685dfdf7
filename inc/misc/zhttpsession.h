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

  Limits (each with a setter): the connection must be made within the
  connect time-out (10 s), a whole request within the transfer time-out
  (30 s), and a response body may hold at most the body cap (16 MiB); a
  larger body fails the request. Redirects are followed (at most 5) only to
  http and https. A proxy from the environment (http_proxy and friends) is
  used unless SetUseEnvironmentProxy(false); loopback hosts never go
  through one. A session is used from one thread.
*/
#pragma once

#include <cstdint>
#include <string>

#include "util/zstring.h"

class zHttpSession {
 public:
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

  // The text of the last failure.
  const char* GetLastError() const { return this->lastError.Get(); }
  // The cookies for the last object requested ("name=value; ..."), or empty.
  const char* GetCookie() const { return this->cookie.Get(); }
  // The status code of the last response (0 when none arrived).
  int GetStatusCode() const { return this->statusCode; }

 private:
  // Sends one request with the verb "GET" or "POST".
  bool SendRequest(const char* verb, const zString& object, const zString& headers, const zString* body,
                   zString& response);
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

  bool connected;
  zString userName;
  zString password;
  zString serverName;
  zString agentName;
  zString lastError;
  zString cookie;
  int statusCode;
  double connectTimeout;
  double transferTimeout;
  int64_t maxBodySize;
  bool useEnvironmentProxy;
  void* hInternet;  // the session's transfer handle (CURL*), or null

  // What the write callback fills during one request.
  struct BodyState {
    std::string text;
    int64_t received = 0;
    int64_t limit = 0;
    bool overflow = false;
  };
};
