// The scriptable HTTP object.
#include "network/zhttpserver.h"

#include "kernel/zkernelserver.h"
#include "kernel/ztypes.h"

Z_IMPLEMENT_CLASS(zHttpServer, zhttpserver, "zroot")

zHttpServer::zHttpServer() {}

zHttpServer::~zHttpServer() {}

bool zHttpServer::Connect(const char* serverName) {
  z_assert(serverName);
  // Drops any existing connection before the server name changes, so the session connects only to
  // the new server.
  if (this->httpSession.IsConnected()) this->httpSession.Disconnect();
  this->httpSession.SetServerName(serverName);
  const bool ok = this->httpSession.Connect();
  // On failure, the session's last error is logged and false is returned.
  if (!ok) z_printf("zHttpServer::Connect(): error '%s'\n", this->httpSession.GetLastError());
  return ok;
}

void zHttpServer::Disconnect() {
  if (this->httpSession.IsConnected()) this->httpSession.Disconnect();
}

// A blocking request. The response is the body on success and empty on failure. It asserts a
// connection, so callers check IsConnected first.
bool zHttpServer::Get(const char* object, zString& response) {
  z_assert(this->httpSession.IsConnected());
  z_assert(object);
  zString body;
  const bool ok = this->httpSession.SendGetRequest(object, "", body);
  response = ok ? body : zString("");
  return ok;
}

bool zHttpServer::Post(const char* object, const char* content, zString& response) {
  z_assert(this->httpSession.IsConnected());
  z_assert(object && content);
  zString body;
  const bool ok = this->httpSession.SendPostRequest(object, "", content, body);
  response = ok ? body : zString("");
  return ok;
}

// Starts the request without waiting. GetResponse collects the result once the session is no
// longer busy.
bool zHttpServer::BeginGet(const char* object) {
  z_assert(this->httpSession.IsConnected());
  z_assert(object);
  const bool ok = this->httpSession.BeginGetRequest(object, "");
  if (!ok) z_printf("zHttpServer::BeginGet(): error '%s'\n", this->httpSession.GetLastError());
  return ok;
}

bool zHttpServer::BeginPost(const char* object, const char* content) {
  z_assert(this->httpSession.IsConnected());
  z_assert(object && content);
  const bool ok = this->httpSession.BeginPostRequest(object, "", content);
  if (!ok) z_printf("zHttpServer::BeginPost(): error '%s'\n", this->httpSession.GetLastError());
  return ok;
}

// While the session is busy, returns false with an empty response. After that, it passes on
// GetResult's outcome and body.
bool zHttpServer::GetResponse(zString& response) {
  response = "";
  if (this->httpSession.IsBusy()) return false;
  zString body;
  const bool ok = this->httpSession.GetResult(body);
  if (ok) response = body;
  return ok;
}
