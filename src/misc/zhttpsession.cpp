// zHttpSession: GET and POST over HTTP/1.1 with libcurl, cookies in memory.
#include "misc/zhttpsession.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "kernel/ztypes.h"

namespace {

// Hosts that never go through a proxy.
const char* const LoopbackHosts = "localhost,127.0.0.0/8,::1";
// Schemes a transfer and its redirects may use.
const char* const AllowedProtocols = "http,https";
// Most redirects one request follows.
const long MaxRedirects = 5;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long Millis(double seconds) { return (long)(seconds * 1000.0 + 0.5); }

// Background requests a session let go of (Disconnect while they ran): each
// ends on its own thread within milliseconds and frees what it used. The
// program waits for them at its exit, at most ExitWait.
class Orphans {
 public:
  static constexpr std::chrono::seconds ExitWait{3};
  void Add() {
    std::lock_guard<std::mutex> lock(this->mutex);
    this->running++;
  }
  void Done() {
    std::lock_guard<std::mutex> lock(this->mutex);
    this->running--;
    this->ended.notify_all();
  }
  void WaitAll() {
    std::unique_lock<std::mutex> lock(this->mutex);
    this->ended.wait_for(lock, ExitWait, [this] { return this->running == 0; });
  }

 private:
  std::mutex mutex;
  std::condition_variable ended;
  int running = 0;
};

// Never destroyed: a thread that outlives the wait at exit still finds it.
Orphans& TheOrphans() {
  static Orphans* orphans = new Orphans;
  return *orphans;
}

// Waits for the orphaned requests when the program ends.
struct OrphansAtExit {
  ~OrphansAtExit() { TheOrphans().WaitAll(); }
} orphansAtExit;

// True for a character that may stand in a server name or an object: no
// spaces, no control characters, nothing that could split a request line.
bool IsPlainChar(unsigned char c) { return c > 0x20 && c < 0x7f; }

// A server name is "host" or "host:port": plain characters without the
// characters that would change what the URL means.
bool IsValidServerName(const char* name) {
  if (!name || !*name) return false;
  const char* colon = nullptr;
  for (const char* p = name; *p; p++) {
    const unsigned char c = (unsigned char)*p;
    if (!IsPlainChar(c) || strchr("/\\?#@[]", c)) return false;
    if (c == ':') {
      if (colon) return false;
      colon = p;
    }
  }
  if (colon) {
    if (colon == name || !colon[1] || strlen(colon + 1) > 5) return false;
    long port = 0;
    for (const char* p = colon + 1; *p; p++) {
      if (*p < '0' || *p > '9') return false;
      port = port * 10 + (*p - '0');
    }
    if (port < 1 || port > 65535) return false;
  }
  return true;
}

bool IsValidObject(const char* object) {
  for (const char* p = object; *p; p++) {
    if (!IsPlainChar((unsigned char)*p) || *p == '#') return false;
  }
  return true;
}

// The host part of a server name, in lower case.
std::string HostOf(const char* serverName) {
  std::string host(serverName);
  const size_t colon = host.find(':');
  if (colon != std::string::npos) host.resize(colon);
  for (char& c : host) {
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  }
  return host;
}

// The path of an object (without its query), always starting with '/'.
std::string PathOf(const char* object) {
  std::string path(object);
  const size_t q = path.find('?');
  if (q != std::string::npos) path.resize(q);
  if (path.empty() || path[0] != '/') path.insert(0, "/");
  return path;
}

// True when a cookie for `domain` (tail-matching when `tailMatch`) applies to `host`.
bool DomainMatches(std::string domain, bool tailMatch, const std::string& host) {
  for (char& c : domain) {
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  }
  if (!domain.empty() && domain[0] == '.') domain.erase(0, 1);
  if (host == domain) return true;
  if (!tailMatch || host.size() <= domain.size()) return false;
  return host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

// True when a cookie of `cookiePath` applies to `path`.
bool PathMatches(const std::string& cookiePath, const std::string& path) {
  if (cookiePath.empty() || cookiePath == "/") return true;
  if (path.compare(0, cookiePath.size(), cookiePath) != 0) return false;
  return path.size() == cookiePath.size() || cookiePath.back() == '/' || path[cookiePath.size()] == '/';
}

// Splits a cookie-list line (Netscape format) into its seven fields.
bool SplitCookieLine(const char* line, std::string fields[7]) {
  const char* p = line;
  for (int i = 0; i < 7; i++) {
    const char* tab = strchr(p, '\t');
    if (i < 6) {
      if (!tab) return false;
      fields[i].assign(p, (size_t)(tab - p));
      p = tab + 1;
    } else {
      fields[i].assign(p);
    }
  }
  return true;
}

}  // namespace

// One request's state that libcurl writes into while the transfer runs.
struct zHttpSession::Transfer {
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  struct curl_slist* headerList = nullptr;
  // The POST body, kept here for as long as the transfer may read it.
  std::string postBody;
  BodyState body;
  zString object;
  CURLcode result = CURLE_OK;
  std::atomic<bool> cancel{false};
  // A background transfer's multi handle (its poll can be woken), else null.
  CURLM* multi = nullptr;
  // Who owns a background transfer: the session while Running or Done, the thread once Orphaned.
  enum { Running, Done, Orphaned };
  std::atomic<int> state{Running};
};

zHttpSession::zHttpSession()
    : connected(false),
      agentName("Zolvan2::HttpSession"),
      statusCode(0),
      connectTimeout(DefaultTimeout),
      idleTimeout(DefaultTimeout),
      transferTimeout(30.0),
      maxBodySize(16 * 1024 * 1024),
      useEnvironmentProxy(true),
      hInternet(nullptr),
      background(nullptr),
      resultOk(false) {
  GlobalInit();
}

zHttpSession::~zHttpSession() {
  if (this->IsConnected()) this->Disconnect();
}

void zHttpSession::SetServerName(const char* name) { this->serverName = name ? name : ""; }

void zHttpSession::SetAgentName(const char* name) { this->agentName = name ? name : ""; }

void zHttpSession::SetUserName(const char* name) { this->userName = name ? name : ""; }

void zHttpSession::SetPassword(const char* pw) { this->password = pw ? pw : ""; }

void zHttpSession::SetConnectTimeout(double seconds) {
  if (seconds > 0.0 && seconds < 86400.0) this->connectTimeout = seconds;
}

void zHttpSession::SetIdleTimeout(double seconds) {
  if (seconds > 0.0 && seconds < 86400.0) this->idleTimeout = seconds;
}

void zHttpSession::SetTransferTimeout(double seconds) {
  if (seconds > 0.0 && seconds < 86400.0) this->transferTimeout = seconds;
}

void zHttpSession::SetMaxBodySize(int64_t bytes) {
  // The body ends up in one zString, whose length is an int.
  const int64_t largest = 1024LL * 1024 * 1024;
  if (bytes > 0) this->maxBodySize = (bytes < largest) ? bytes : largest;
}

void zHttpSession::SetCommonOptions(void* h, char* errorBuffer) const {
  CURL* curl = (CURL*)h;
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, AllowedProtocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, AllowedProtocols);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, MaxRedirects);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, Millis(this->connectTimeout));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, Millis(this->transferTimeout));
  // The idle limit: libcurl counts it in whole seconds.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, IdleMinBytes);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, (long)std::max(1.0, std::ceil(this->idleTimeout)));
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)this->maxBodySize);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, this->agentName.Get());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, LoopbackHosts);
  if (!this->useEnvironmentProxy) curl_easy_setopt(curl, CURLOPT_PROXY, "");
  if (!this->userName.IsEmpty()) curl_easy_setopt(curl, CURLOPT_USERNAME, this->userName.Get());
  if (!this->password.IsEmpty()) curl_easy_setopt(curl, CURLOPT_PASSWORD, this->password.Get());
}

void zHttpSession::SetError(int code, const char* errorBuffer) {
  if (errorBuffer && errorBuffer[0]) {
    this->lastError = errorBuffer;
    // libcurl's texts end with a line feed now and then.
    int len = this->lastError.Length();
    while (len > 0 && (this->lastError[len - 1] == '\n' || this->lastError[len - 1] == '\r')) len--;
    if (len < this->lastError.Length()) this->lastError.TerminateAtIndex(len);
  } else {
    this->lastError = curl_easy_strerror((CURLcode)code);
  }
}

zString zHttpSession::MakeUrl(const zString& object) const {
  zString url("http://");
  url += this->serverName;
  if (object.Get()[0] != '/') url += "/";
  url += object;
  return url;
}

bool zHttpSession::Connect() {
  z_assert(!this->IsConnected());
  z_assert(0 == this->hInternet);
  z_assert(!this->serverName.IsEmpty());
  z_assert(!this->agentName.IsEmpty());

  // There is nothing to dial here: the machine's network is either up or not,
  // and the connection check below says which.
  if (!IsValidServerName(this->serverName.Get())) {
    this->lastError.Format("invalid server name '%s'", this->serverName.Get());
    return false;
  }

  CURL* curl = curl_easy_init();
  if (!curl) {
    this->lastError = "InternetOpen() failed!";
    return false;
  }

  // Make sure the server takes connections: connect once without a request.
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  CURL* probe = curl_easy_init();
  if (!probe) {
    curl_easy_cleanup(curl);
    this->lastError = "InternetOpen() failed!";
    return false;
  }
  this->SetCommonOptions(probe, errorBuffer);
  const zString url = this->MakeUrl("/");
  curl_easy_setopt(probe, CURLOPT_URL, url.Get());
  curl_easy_setopt(probe, CURLOPT_CONNECT_ONLY, 1L);
  const CURLcode res = curl_easy_perform(probe);
  curl_easy_cleanup(probe);
  if (res != CURLE_OK) {
    this->SetError(res, errorBuffer);
    curl_easy_cleanup(curl);
    return false;
  }

  // An empty cookie file name switches the in-memory cookie store on.
  curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
  this->hInternet = curl;
  this->connected = true;
  return true;
}

void zHttpSession::Disconnect() {
  z_assert(this->IsConnected());
  if (this->background && this->LetGo()) {
    // The thread took the handle with the request: it frees both when it ends.
    this->hInternet = nullptr;
  } else {
    this->Cancel();
    curl_easy_cleanup((CURL*)this->hInternet);
    this->hInternet = nullptr;
  }
  this->connected = false;
}

bool zHttpSession::LetGo() {
  Transfer* t = this->background;
  t->cancel = true;
  curl_multi_wakeup(t->multi);
  int expected = Transfer::Running;
  if (!t->state.compare_exchange_strong(expected, Transfer::Orphaned)) return false;
  TheOrphans().Add();
  this->worker.detach();
  this->background = nullptr;
  this->statusCode = 0;
  this->cookie.Delete();
  this->lastError = "request cancelled";
  this->resultOk = false;
  this->resultBody.Delete();
  return true;
}

bool zHttpSession::SendGetRequest(const zString& object, const zString& headers, zString& response) {
  return this->SendRequest(object, headers, nullptr, response);
}

bool zHttpSession::SendPostRequest(const zString& object, const zString& headers, const zString& body,
                                   zString& response) {
  return this->SendRequest(object, headers, &body, response);
}

bool zHttpSession::BeginGetRequest(const zString& object, const zString& headers) {
  return this->Begin(object, headers, nullptr);
}

bool zHttpSession::BeginPostRequest(const zString& object, const zString& headers, const zString& body) {
  return this->Begin(object, headers, &body);
}

size_t zHttpSession::WriteBody(char* data, size_t size, size_t count, void* userData) {
  BodyState* state = (BodyState*)userData;
  const size_t n = size * count;
  if (state->received + (int64_t)n > state->limit) {
    state->overflow = true;
    return 0;  // ends the transfer
  }
  state->received += (int64_t)n;
  // The body is text: a NUL ends what this block adds.
  const void* nul = memchr(data, 0, n);
  const size_t len = nul ? (size_t)((const char*)nul - data) : n;
  if (len > 0) state->text.append(data, len);
  return n;
}

int zHttpSession::Progress(void* userData, int64_t, int64_t, int64_t, int64_t) {
  const Transfer* transfer = (const Transfer*)userData;
  return transfer->cancel.load() ? 1 : 0;
}

zHttpSession::Transfer* zHttpSession::Prepare(const zString& object, const zString& headers, const zString* body) {
  z_assert(this->IsConnected());
  z_assert(!object.IsEmpty());
  this->cookie.Delete();
  this->statusCode = 0;
  if (this->background) {
    this->lastError = "another request is running";
    return nullptr;
  }
  if (!IsValidObject(object.Get())) {
    this->lastError.Format("invalid object name '%s'", object.Get());
    return nullptr;
  }

  CURL* curl = (CURL*)this->hInternet;
  Transfer* t = new Transfer;
  t->object = object;
  this->SetCommonOptions(curl, t->errorBuffer);
  const zString url = this->MakeUrl(object);
  curl_easy_setopt(curl, CURLOPT_URL, url.Get());
  if (body) {
    t->postBody.assign(body->Get(), (size_t)body->Length());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)t->postBody.size());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, t->postBody.c_str());
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }

  // The extra headers: one per line; "Expect:" keeps a POST from waiting for "100 Continue".
  std::string all(headers.Get());
  size_t pos = 0;
  while (pos <= all.size()) {
    size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) t->headerList = curl_slist_append(t->headerList, line.c_str());
    pos = end + 1;
  }
  t->headerList = curl_slist_append(t->headerList, "Expect:");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, t->headerList);

  t->body.limit = this->maxBodySize;
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t->body);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, t);
  return t;
}

void zHttpSession::Perform(void* handle, Transfer* transfer) { transfer->result = curl_easy_perform((CURL*)handle); }

void zHttpSession::PerformInBackground(void* handle, Transfer* t) {
  CURL* curl = (CURL*)handle;
  CURLM* multi = t->multi;
  if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
    t->result = CURLE_FAILED_INIT;
  } else {
    // Polls that a cancel wakes at once, instead of waiting for the next
    // progress call (up to a second while nothing arrives).
    int running = 1;
    bool finished = false;
    while (!finished) {
      if (t->cancel.load()) {
        t->result = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        t->result = CURLE_FAILED_INIT;
        break;
      }
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg == CURLMSG_DONE) {
          t->result = msg->data.result;
          finished = true;
        }
      }
      if (!finished && running == 0) {
        t->result = CURLE_RECV_ERROR;
        finished = true;
      }
      if (!finished) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    curl_multi_remove_handle(multi, curl);
  }
  int expected = Transfer::Running;
  if (t->state.compare_exchange_strong(expected, Transfer::Done)) return;
  // The session let go of this request: nobody waits for its outcome.
  curl_multi_cleanup(multi);
  curl_easy_cleanup(curl);
  curl_slist_free_all(t->headerList);
  delete t;
  TheOrphans().Done();
}

bool zHttpSession::Finish(Transfer* t, zString& response) {
  CURL* curl = (CURL*)this->hInternet;
  long code = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  this->statusCode = (int)code;
  // The options point into the transfer: none may outlive it.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, (struct curl_slist*)nullptr);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, (void*)nullptr);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, (char*)nullptr);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, (char*)nullptr);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, (void*)nullptr);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
  curl_slist_free_all(t->headerList);
  if (t->multi) curl_multi_cleanup(t->multi);

  bool ok = false;
  if (t->result != CURLE_OK) {
    if (t->body.overflow || t->result == CURLE_FILESIZE_EXCEEDED) {
      this->lastError.Format("response body larger than %lld bytes", (long long)this->maxBodySize);
    } else if (t->result == CURLE_ABORTED_BY_CALLBACK) {
      this->lastError = "request cancelled";
    } else {
      this->SetError(t->result, t->errorBuffer);
    }
  } else {
    response.Set(t->body.text.c_str(), (int)t->body.text.size());
    this->ReadCookie(t->object);
    // An answer that says the request failed fails it; its body stays readable.
    if (code >= 400) {
      this->lastError.Format("HTTP status %ld", code);
    } else {
      ok = true;
    }
  }
  delete t;
  return ok;
}

bool zHttpSession::SendRequest(const zString& object, const zString& headers, const zString* body,
                               zString& response) {
  response.Delete();
  Transfer* t = this->Prepare(object, headers, body);
  if (!t) return false;
  Perform(this->hInternet, t);
  return this->Finish(t, response);
}

bool zHttpSession::Begin(const zString& object, const zString& headers, const zString* body) {
  this->resultOk = false;
  this->resultBody.Delete();
  Transfer* t = this->Prepare(object, headers, body);
  if (!t) return false;
  t->multi = curl_multi_init();
  if (!t->multi) {
    zString ignored;
    t->result = CURLE_FAILED_INIT;
    this->Finish(t, ignored);
    this->lastError = "InternetOpen() failed!";
    return false;
  }
  this->background = t;
  void* handle = this->hInternet;
  this->worker = std::thread([handle, t] { PerformInBackground(handle, t); });
  return true;
}

bool zHttpSession::IsBusy() {
  if (!this->background) return false;
  if (this->background->state.load() != Transfer::Done) return true;
  this->Collect();
  return false;
}

void zHttpSession::Collect() {
  if (this->worker.joinable()) this->worker.join();
  Transfer* t = this->background;
  this->background = nullptr;
  zString body;
  this->resultOk = this->Finish(t, body);
  this->resultBody = body;
}

bool zHttpSession::GetResult(zString& response) const {
  response = this->resultBody;
  return this->resultOk;
}

void zHttpSession::Cancel() {
  if (!this->background) return;
  this->background->cancel = true;
  // The thread's poll wakes at once and the transfer ends.
  curl_multi_wakeup(this->background->multi);
  this->Collect();
}

void zHttpSession::ReadCookie(const zString& object) {
  this->cookie.Delete();
  CURL* curl = (CURL*)this->hInternet;
  struct curl_slist* list = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &list) != CURLE_OK || !list) return;

  const std::string host = HostOf(this->serverName.Get());
  const std::string path = PathOf(object.Get());
  const long long now = (long long)time(nullptr);
  zString names;
  for (struct curl_slist* item = list; item; item = item->next) {
    std::string f[7];
    if (!SplitCookieLine(item->data, f)) continue;
    std::string domain = f[0];
    const char* httpOnly = "#HttpOnly_";
    if (domain.compare(0, strlen(httpOnly), httpOnly) == 0) domain.erase(0, strlen(httpOnly));
    const bool tailMatch = (f[1] == "TRUE");
    const bool secure = (f[3] == "TRUE");
    const long long expires = atoll(f[4].c_str());
    // The session only speaks http, so secure cookies never apply.
    if (secure || (expires != 0 && expires < now)) continue;
    if (!DomainMatches(domain, tailMatch, host) || !PathMatches(f[2], path)) continue;
    if (!this->cookie.IsEmpty()) {
      this->cookie += "; ";
      names += ", ";
    }
    this->cookie += f[5].c_str();
    this->cookie += "=";
    this->cookie += f[6].c_str();
    names += f[5].c_str();
  }
  curl_slist_free_all(list);
  // A cookie's value is a credential: only its name goes to the log.
  if (!this->cookie.IsEmpty()) z_printf("zHttpSession: received cookie '%s'\n", names.Get());
}
