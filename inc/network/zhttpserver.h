/*
  zhttpserver (zHttpServer): lets scripts send HTTP GET and POST requests
  to one web server and read the answers as text. A thin wrapper of the
  kernel's zHttpSession; the server may be "host" or "host:port".

      /sys/share/web.connect 127.0.0.1:8080   ;# true when connected
      /sys/share/web.get /index.html          ;# true <body>
      /sys/share/web.post /form "a=1"         ;# true <body>
      /sys/share/web.getstatuscode            ;# 200
      /sys/share/web.disconnect

  Connecting while connected disconnects first. A request without a
  connection is a precondition failure of the C++ interface; the script
  commands log it and answer false with an empty text. An answer with a
  status of 400 or more is a failure (false and an empty text); its status
  is read with getstatuscode and the reason with getlasterror. Connecting
  and the silence of the server during a request are limited by the
  time-out (settimeout, 5 s unless set).

  get and post wait for the answer, and so hold the frame that runs them
  (for the time-outs at most). A script that must not hold the frame starts
  the request in the background and asks on later frames:

      web.beginget /scores                    ;# true when started
      # each frame:
      if {![web.isbusy]} { lassign [web.getresponse] ok text }

  disconnect, and connect (which disconnects first), never wait for a
  background request that still runs: it is cancelled and ends on its own
  thread, and getresponse answers false.
*/
#pragma once

#include "kernel/zroot.h"
#include "misc/zhttpsession.h"
#include "util/zstring.h"

class zHttpServer : public zRoot {
 public:
  // A disconnected object.
  zHttpServer();
  // Destroys the session, which disconnects.
  ~zHttpServer() override;

  // Connects to `serverName`, disconnecting first when connected; false (logged) on failure.
  bool Connect(const char* serverName);
  // Disconnects when connected.
  void Disconnect();
  // True while connected.
  bool IsConnected() const { return this->httpSession.IsConnected(); }
  // GETs `object` (connection asserted); the body goes to `response` (empty on failure).
  bool Get(const char* object, zString& response);
  // POSTs `content` to `object` (connection asserted); the body goes to `response` (empty on failure).
  bool Post(const char* object, const char* content, zString& response);
  // Starts a GET of `object` in the background (connection asserted); false (logged) when it cannot start.
  bool BeginGet(const char* object);
  // Starts a POST of `content` to `object` in the background (connection asserted); false (logged) when it cannot start.
  bool BeginPost(const char* object, const char* content);
  // True while a background request runs.
  bool IsBusy() { return this->httpSession.IsBusy(); }
  // The last background request's success, its body in `response` (empty on failure, or while one runs).
  bool GetResponse(zString& response);
  // The session, for its settings.
  zHttpSession& GetSession() { return this->httpSession; }

 private:
  zHttpSession httpSession;
};
