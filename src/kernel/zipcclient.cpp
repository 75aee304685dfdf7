// TCP client of the kernel's messaging.
#include "kernel/zipcclient.h"

#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "kernel/ztypes.h"

namespace {
// Non-positive and NaN timeouts become 0 and anything over an hour is capped, so 2.0 s gives 2000
// ms and the int cannot overflow.
int MillisFromSeconds(float s) {
  if (!(s > 0.0f)) return 0;
  if (s > 3600.0f) s = 3600.0f;
  return (int)(s * 1000.0f);
}

// Uses the steady clock, so connect deadlines do not jump when the wall clock changes.
double NowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

zIpcClient::zIpcClient()
    : sock(INVALID_SOCKET),
      connecting(false),
      connectDeadline(0.0),
      blocking(true),
      connected(false),
      connectTimeout(2.0f),
      sendTimeout(2.0f) {}

// A connected client sends "~close" through Disconnect before its socket is closed.
zIpcClient::~zIpcClient() {
  if (this->connected || this->connecting) this->Disconnect();
  zIpcStream::Close(this->sock);
}

bool zIpcClient::Connect(const zIpcAddress& addr) {
  // When already connected it returns true without looking at addr, so switching servers needs
  // Disconnect first.
  if (this->connected) return true;

  this->serverAddr = addr;
  this->stream.Reset();
  zIpcStream::Close(this->sock);
  // SOCK_CLOEXEC keeps the socket out of programs started with exec.
  this->sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  z_assert(this->sock != INVALID_SOCKET);
  int on = 1;
  int res = setsockopt(this->sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  z_assert(res != -1);

  const char* host = this->serverAddr.GetHostName();
  // Reading the port number resolves the port name; GetAddrStruct then resolves the host.
  const int port = this->serverAddr.GetPortNum();
  z_printf("zIpcClient: trying host %s port %d...\n", host, port);
  const sockaddr_in& sa = this->serverAddr.GetAddrStruct();
  int err = EHOSTUNREACH;
  // A host that cannot be resolved fails here without a connect attempt.
  if (this->serverAddr.IsAddrStructValid()) {
    err = zIpcStream::ConnectWithTimeout(this->sock, sa, MillisFromSeconds(this->connectTimeout));
  }
  if (err != 0) {
    z_printf("zIpcClient: failed to connect to host %s port %d!\n", host, port);
    zIpcStream::Close(this->sock);
    return false;
  }

  return this->FinishConnect();
}

// Sends "~handshake <port name>" with its NUL, which zIpcMiniServer requires as the first message,
// then applies the chosen blocking mode; only after both does the client count as connected.
bool zIpcClient::FinishConnect() {
  std::string handshake = "~handshake ";
  handshake += this->serverAddr.GetPortName();
  if (!zIpcStream::SendAll(this->sock, handshake.c_str(), (int)handshake.size() + 1,
                           MillisFromSeconds(this->sendTimeout))) {
    z_printf("zIpcClient: failed to send handshake to host %s port %d!\n", this->serverAddr.GetHostName(),
             (int)this->serverAddr.GetPortNum());
    zIpcStream::Close(this->sock);
    return false;
  }
  const int res = zIpcStream::SetBlockingMode(this->sock, this->blocking);
  z_assert(0 == res);
  this->connected = true;
  return true;
}

// This is the non-blocking form of Connect. It returns ConnectDone when the connection completes
// at once, otherwise ConnectPending, and PollConnect is then called until Done or Failed.
zIpcClient::ConnectState zIpcClient::BeginConnect(const zIpcAddress& addr) {
  if (this->connected) return ConnectDone;
  this->connecting = false;
  this->serverAddr = addr;
  this->stream.Reset();
  zIpcStream::Close(this->sock);
  const sockaddr_in& sa = this->serverAddr.GetAddrStruct();
  if (!this->serverAddr.IsAddrStructValid()) {
    z_printf("zIpcClient: cannot resolve host %s!\n", this->serverAddr.GetHostName());
    return ConnectFailed;
  }
  this->sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  z_assert(this->sock != INVALID_SOCKET);
  int r;
  do {
    r = connect(this->sock, (const sockaddr*)&sa, sizeof(sa));
  } while (r != 0 && errno == EINTR);
  if (r == 0) return this->FinishConnect() ? ConnectDone : ConnectFailed;
  if (errno != EINPROGRESS) {
    z_printf("zIpcClient: failed to connect to host %s port %d!\n", this->serverAddr.GetHostName(),
             (int)this->serverAddr.GetPortNum());
    zIpcStream::Close(this->sock);
    return ConnectFailed;
  }
  this->connecting = true;
  // connectTimeout is in seconds, and PollConnect compares against this deadline.
  this->connectDeadline = NowSeconds() + this->connectTimeout;
  return ConnectPending;
}

zIpcClient::ConnectState zIpcClient::PollConnect() {
  if (this->connected) return ConnectDone;
  if (!this->connecting) return ConnectFailed;
  pollfd pfd;
  pfd.fd = this->sock;
  pfd.events = POLLOUT;
  pfd.revents = 0;
  // A zero timeout makes poll return at once. Writability means the connect finished, and SO_ERROR
  // tells whether it succeeded.
  const int r = poll(&pfd, 1, 0);
  if (r > 0) {
    this->connecting = false;
    int soError = 0;
    socklen_t len = sizeof(soError);
    if (getsockopt(this->sock, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
    if (soError == 0 && this->FinishConnect()) return ConnectDone;
    z_printf("zIpcClient: failed to connect to host %s port %d!\n", this->serverAddr.GetHostName(),
             (int)this->serverAddr.GetPortNum());
    zIpcStream::Close(this->sock);
    return ConnectFailed;
  }
  // The deadline is checked only when poll found nothing, so a connection that finishes at the
  // last moment still counts.
  if (NowSeconds() > this->connectDeadline) {
    this->connecting = false;
    z_printf("zIpcClient: connecting to host %s port %d timed out!\n", this->serverAddr.GetHostName(),
             (int)this->serverAddr.GetPortNum());
    zIpcStream::Close(this->sock);
    return ConnectFailed;
  }
  return ConnectPending;
}

bool zIpcClient::IsConnecting() const { return this->connecting; }

// A pending connect is dropped without a message. A live connection gets "~close" with its NUL,
// which the server treats as an orderly close rather than a fault.
void zIpcClient::Disconnect() {
  if (this->connecting) {
    this->connecting = false;
    zIpcStream::Close(this->sock);
  }
  if (!this->connected) return;
  z_assert(INVALID_SOCKET != this->sock);
  static const char closeMsg[] = "~close";
  if (!zIpcStream::SendAll(this->sock, closeMsg, (int)sizeof(closeMsg), MillisFromSeconds(this->sendTimeout))) {
    z_printf("zIpcClient: failed to send close msg to host %s port %s\n", this->serverAddr.GetHostName(),
             this->serverAddr.GetPortName());
  }
  zIpcStream::Close(this->sock);
  this->stream.Reset();
  this->connected = false;
}

bool zIpcClient::IsConnected() const { return this->connected; }

// While not connected only the flag changes; FinishConnect applies it to the next socket.
void zIpcClient::SetBlocking(bool b) {
  this->blocking = b;
  if (this->connected) {
    int res = zIpcStream::SetBlockingMode(this->sock, b);
    z_assert(0 == res);
  }
}

bool zIpcClient::GetBlocking() const { return this->blocking; }

// Seconds. Connect uses it for its blocking wait and BeginConnect for its deadline.
void zIpcClient::SetConnectTimeout(float seconds) { this->connectTimeout = seconds; }

float zIpcClient::GetConnectTimeout() const { return this->connectTimeout; }

void zIpcClient::SetSendTimeout(float seconds) { this->sendTimeout = seconds; }

float zIpcClient::GetSendTimeout() const { return this->sendTimeout; }

// A failed send disconnects the client, so later Receive calls return false with an empty buffer.
bool zIpcClient::Send(zIpcBuffer& buf) {
  if (!this->connected) return false;
  z_assert(INVALID_SOCKET != this->sock);
  if (!zIpcStream::SendAll(this->sock, buf.GetPtr(), buf.GetSize(), MillisFromSeconds(this->sendTimeout))) {
    z_printf("zIpcClient: Send() failed!\n");
    this->Disconnect();
    return false;
  }
  return true;
}

bool zIpcClient::Receive(zIpcBuffer& buf) {
  if (!this->connected) {
    // A connection lost through a failed Send is no programmer error.
    buf.SetSize(0);
    return false;
  }
  z_assert(INVALID_SOCKET != this->sock);
  // The loop repeats only while a blocking client holds a partial message; every other outcome
  // returns.
  for (;;) {
    switch (this->stream.Receive(this->sock, buf)) {
      case zIpcStream::Complete:
        return true;
      case zIpcStream::Incomplete:
        // A blocking receive waits for the rest of the message.
        if (this->blocking) continue;
        return false;
      case zIpcStream::WouldBlock:
        return false;
      case zIpcStream::Closed:
      case zIpcStream::Failed:
      case zIpcStream::Foreign:
      case zIpcStream::Overlong:
        // (Foreign and Overlong only for a stream that guards its first message, which a client's does not.)
        // The server closed the connection or it broke: it can never carry
        // another message, so it is closed here and reported once (the
        // later calls are those of a client that is not connected).
        z_printf("zIpcClient::Receive(): failed!\n");
        zIpcStream::Close(this->sock);
        this->stream.Reset();
        this->connected = false;
        buf.SetSize(0);
        return false;
    }
  }
}

const zIpcAddress& zIpcClient::GetServerAddr() const { return this->serverAddr; }
