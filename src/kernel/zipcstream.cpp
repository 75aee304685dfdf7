// Message framing over a TCP connection and the shared socket helpers.
#include "kernel/zipcstream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "kernel/zlogbudget.h"
#include "kernel/ztypes.h"

namespace {

// Milliseconds left until `deadline`, never negative.
int MillisLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? (int)left.count() : 0;
}

bool WouldBlockErrno(int e) { return e == EAGAIN || e == EWOULDBLOCK; }

}  // namespace

zIpcStream::zIpcStream() : discarding(false) {}

void zIpcStream::LogDropped(int cap) {
  if (this->log) {
    this->log->Print("zIpcStream: message longer than %d bytes dropped!\n", cap);
  } else {
    z_printf("zIpcStream: message longer than %d bytes dropped!\n", cap);
  }
}

void zIpcStream::Reset() {
  this->tail.clear();
  this->discarding = false;
  this->pendingOut.clear();
  this->pendingOutHead = 0;
  this->firstWhole = false;
}

int zIpcStream::GetTailSize() const { return (int)this->tail.size(); }

zIpcStream::Result zIpcStream::Receive(int sock, zIpcBuffer& buf) {
  const int cap = buf.GetBufferSize() - 1;
  char* p = buf.GetPtr();
  buf.SetSize(0);
  if (cap <= 0) return Failed;

  int tailSize = (int)this->tail.size();
  if (tailSize >= cap) {
    // Only possible when a smaller buffer follows a larger one.
    this->LogDropped(cap);
    this->tail.clear();
    this->discarding = true;
    tailSize = 0;
  }
  if (tailSize > 0) memcpy(p, this->tail.data(), (size_t)tailSize);

  ssize_t n;
  do {
    n = recv(sock, p + tailSize, (size_t)(cap - tailSize), 0);
  } while (n < 0 && errno == EINTR);
  if (n == 0) {
    this->tail.clear();
    return Closed;
  }
  if (n < 0) {
    return WouldBlockErrno(errno) ? WouldBlock : Failed;
  }

  const int total = tailSize + (int)n;
  if (!this->firstWhole && !this->discarding) {
    // The first message, whole or not: the bytes up to the first NUL.
    const char* nul = (const char*)memchr(p, 0, (size_t)total);
    const int firstLen = nul ? (int)(nul - p) : total;
    if (this->refuseHttp && LooksLikeHttp(p, firstLen)) {
      this->tail.clear();
      return Foreign;
    }
    if (this->refuseOverlongFirst && !nul && total >= cap) {
      // Dropping it would make whatever follows its NUL the first message.
      this->tail.clear();
      return Overlong;
    }
  }
  int start = 0;
  if (this->discarding) {
    // Drop the rest of an over-long message, up to and including its NUL.
    const char* nul = (const char*)memchr(p, 0, (size_t)total);
    if (!nul) {
      this->tail.clear();
      return Incomplete;
    }
    start = (int)(nul - p) + 1;
    this->discarding = false;
  }

  // The last NUL ends the last whole message.
  int lastNul = -1;
  for (int i = total - 1; i >= start; i--) {
    if (0 == p[i]) {
      lastNul = i;
      break;
    }
  }
  if (lastNul < 0) {
    const int remaining = total - start;
    if (remaining >= cap) {
      this->LogDropped(cap);
      this->tail.clear();
      this->discarding = true;
    } else {
      this->tail.assign(p + start, p + total);
    }
    return Incomplete;
  }
  this->tail.assign(p + lastNul + 1, p + total);
  const int whole = lastNul + 1 - start;
  if (start > 0) memmove(p, p + start, (size_t)whole);
  buf.SetSize(whole);
  this->firstWhole = true;
  return Complete;
}

bool zIpcStream::Send(int sock, const void* data, int len) {
  if (len <= 0) return true;
  if (!this->Flush(sock)) return false;
  const char* bytes = (const char*)data;
  int sent = 0;
  // A message goes out whole or not at all: behind kept bytes it must fit
  // entirely, and the rest of one that went out in part is always kept, so
  // the peer never sees half a message followed by the next.
  const int pending = this->GetPendingOutSize();
  if (pending > 0 && pending + len > this->maxPendingOut) return false;
  if (pending == 0) {
    ssize_t n;
    do {
      n = send(sock, bytes, (size_t)len, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      if (!WouldBlockErrno(errno)) return false;
      n = 0;
    }
    sent = (int)n;
  }
  if (sent < len) {
    this->pendingOut.insert(this->pendingOut.end(), bytes + sent, bytes + len);
  }
  return true;
}

bool zIpcStream::Flush(int sock) {
  size_t& head = this->pendingOutHead;
  bool ok = true;
  while (head < this->pendingOut.size()) {
    ssize_t n = send(sock, this->pendingOut.data() + head, this->pendingOut.size() - head, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (!WouldBlockErrno(errno)) ok = false;
      break;
    }
    head += (size_t)n;
  }
  // What went out is dropped from the front only once it is most of the queue: a
  // reader that takes a little at a time costs what it takes, not the queue's size.
  if (head == this->pendingOut.size()) {
    this->pendingOut.clear();
    head = 0;
    // A queue that filled once does not keep its room for good.
    if (this->pendingOut.capacity() > (size_t)64 * 1024) this->pendingOut.shrink_to_fit();
  } else if (head >= 4096 && head * 2 >= this->pendingOut.size()) {
    this->pendingOut.erase(this->pendingOut.begin(), this->pendingOut.begin() + (std::ptrdiff_t)head);
    head = 0;
  }
  return ok;
}

int zIpcStream::GetPendingOutSize() const { return (int)(this->pendingOut.size() - this->pendingOutHead); }

bool zIpcStream::SendAll(int sock, const void* data, int len, int timeoutMs) {
  const char* bytes = (const char*)data;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int done = 0;
  while (done < len) {
    ssize_t n = send(sock, bytes + done, (size_t)(len - done), MSG_NOSIGNAL);
    if (n >= 0) {
      done += (int)n;
      continue;
    }
    if (errno == EINTR) continue;
    if (!WouldBlockErrno(errno)) return false;
    pollfd pfd;
    pfd.fd = sock;
    pfd.events = POLLOUT;
    pfd.revents = 0;
    const int left = MillisLeft(deadline);
    if (left <= 0) return false;
    int r = poll(&pfd, 1, left);
    if (r < 0 && errno != EINTR) return false;
  }
  return true;
}

int zIpcStream::ConnectWithTimeout(int sock, const sockaddr_in& addr, int timeoutMs) {
  const int flags = fcntl(sock, F_GETFL, 0);
  if (flags < 0) return errno;
  if (!(flags & O_NONBLOCK) && fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0) return errno;

  int result = 0;
  if (connect(sock, (const sockaddr*)&addr, sizeof(addr)) != 0) {
    result = errno;
    if (result == EINPROGRESS || result == EINTR) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      result = ETIMEDOUT;
      for (;;) {
        pollfd pfd;
        pfd.fd = sock;
        pfd.events = POLLOUT;
        pfd.revents = 0;
        const int left = MillisLeft(deadline);
        int r = poll(&pfd, 1, left);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
          result = errno;
          break;
        }
        if (r == 0) {
          result = ETIMEDOUT;
          break;
        }
        int soError = 0;
        socklen_t len = sizeof(soError);
        if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
        result = soError;
        break;
      }
    }
  }
  if (!(flags & O_NONBLOCK)) fcntl(sock, F_SETFL, flags);
  return result;
}

int zIpcStream::SetBlockingMode(int sock, bool blocking) {
  int flags = fcntl(sock, F_GETFL, 0);
  if (flags < 0) return -1;
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return fcntl(sock, F_SETFL, flags) < 0 ? -1 : 0;
}

namespace {

bool IsTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("!#$%&'*+-.^_`|~", c);
}

// True when the line of `len` bytes (without its end) starts like an HTTP request line or header; `crlf`
// says it was ended by CR LF.
bool LineLooksLikeHttp(const char* line, int len, bool crlf) {
  int i = 0;
  while (i < len && line[i] >= 'A' && line[i] <= 'Z') i++;
  if (i > 0 && i < len && line[i] == ' ') {
    // A method, the target, "HTTP/" and a digit.
    int j = i + 1;
    const int targetStart = j;
    while (j < len && line[j] != ' ' && (unsigned char)line[j] > ' ') j++;
    if (j > targetStart && len - j >= 7 && 0 == memcmp(line + j, " HTTP/", 6) && line[j + 6] >= '0' &&
        line[j + 6] <= '9') {
      return true;
    }
  }
  if (!crlf) return false;
  // A field name and its colon.
  i = 0;
  while (i < len && line[i] && IsTokenChar(line[i])) i++;
  return i > 0 && i < len && line[i] == ':';
}

}  // namespace

bool zIpcStream::LooksLikeHttp(const char* bytes, int len) {
  int start = 0;
  for (int i = 0; i <= len; i++) {
    if (i < len && bytes[i] != '\n' && bytes[i] != '\0') continue;
    // A line without its end is judged as a request line only: its CR LF may still come.
    const bool ended = i < len && bytes[i] == '\n';
    int end = i;
    const bool crlf = ended && end > start && bytes[end - 1] == '\r';
    if (crlf) end--;
    if (end > start && LineLooksLikeHttp(bytes + start, end - start, crlf)) return true;
    start = i + 1;
  }
  return false;
}

void zIpcStream::Close(int& sock) {
  if (sock != INVALID_SOCKET) {
    shutdown(sock, SHUT_RDWR);
    close(sock);
    sock = INVALID_SOCKET;
  }
}

void zIpcStream::Abort(int& sock) {
  if (sock != INVALID_SOCKET) {
    linger reset;
    reset.l_onoff = 1;
    reset.l_linger = 0;
    setsockopt(sock, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    close(sock);
    sock = INVALID_SOCKET;
  }
}
