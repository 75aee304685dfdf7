/*
  zhttpserver (zHttpServer): lets scripts send HTTP GET and POST requests
  to one web server and read the answers as text. A thin wrapper of the
  kernel's zHttpSession; the server may be "host" or "host:port".

      /sys/share/web.connect 127.0.0.1:8080   ;# true when connected
      /sys/share/web.get /index.html          ;# true <body>
      /sys/share/web.post /form "a=1"         ;# true <body>
      /sys/share/web.disconnect

  Connecting while connected disconnects first. A request without a
  connection is a precondition failure of the C++ interface; the script
  commands log it and answer false with an empty text.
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
  // The session, for its settings.
  zHttpSession& GetSession() { return this->httpSession; }

 private:
  zHttpSession httpSession;
};
