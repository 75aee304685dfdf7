// UDP endpoint of the kernel's messaging.
#include "kernel/zipcpeer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kernel/ztypes.h"

// Creates only the sockets the flags ask for and asserts that socket setup succeeds. A failed bind
// is not fatal: the receiver socket is closed and recvBindFailed is set, which IsValid reports.
zIpcPeer::zIpcPeer(zIpcAddress* selfAddr, int flags)
    : sendSocket(INVALID_SOCKET), recvSocket(INVALID_SOCKET), recvBindFailed(false) {
  int res;
  if (flags & CreateSender) {
    this->sendSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    z_assert(this->sendSocket != INVALID_SOCKET);
    int on = 1;
    res = setsockopt(this->sendSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    z_assert(res != -1);
    int bcast = (flags & AllowBroadcast) ? 1 : 0;
    res = setsockopt(this->sendSocket, SOL_SOCKET, SO_BROADCAST, &bcast, sizeof(bcast));
    z_assert(res != -1);
  }
  if (flags & CreateReceiver) {
    z_assert(selfAddr);
    this->recvSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    z_assert(this->recvSocket != INVALID_SOCKET);
    int on = 1;
    res = setsockopt(this->recvSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    z_assert(res != -1);
    res = zIpcStream::SetBlockingMode(this->recvSocket, (flags & BlockingRecv) != 0);
    z_assert(0 == res);
    const sockaddr_in& sa = selfAddr->GetAddrStruct();
    // Starting from SOCKET_ERROR makes an invalid address count as a failed bind without calling
    // bind.
    res = SOCKET_ERROR;
    if (selfAddr->IsAddrStructValid()) res = bind(this->recvSocket, (const sockaddr*)&sa, sizeof(sa));
    if (SOCKET_ERROR == res) {
      // The address is not ours or the port is taken: an outside condition, reported.
      z_printf("zIpcPeer: failed to bind to host %s port %d!\n", selfAddr->GetHostName(),
               (int)selfAddr->GetPortNum());
      close(this->recvSocket);
      this->recvSocket = INVALID_SOCKET;
      this->recvBindFailed = true;
    }
  }
}

zIpcPeer::~zIpcPeer() {
  zIpcStream::Close(this->sendSocket);
  zIpcStream::Close(this->recvSocket);
}

// Only a failed bind makes the peer invalid, so a peer made without CreateReceiver is always
// valid.
bool zIpcPeer::IsValid() const { return !this->recvBindFailed; }

// Needs CreateSender. An invalid address leaves n at -1, so the send reports failure. A short send
// counts as a failure too.
bool zIpcPeer::SendTo(zIpcAddress& addr, zIpcBuffer& buf) {
  z_assert(this->sendSocket != INVALID_SOCKET);
  const sockaddr_in& sa = addr.GetAddrStruct();
  ssize_t n = -1;
  if (addr.IsAddrStructValid()) {
    do {
      n = sendto(this->sendSocket, buf.GetPtr(), (size_t)buf.GetSize(), MSG_NOSIGNAL, (const sockaddr*)&sa,
                 sizeof(sa));
    } while (n < 0 && errno == EINTR);
  }
  if (n != (ssize_t)buf.GetSize()) {
    z_printf("zIpcPeer::SendTo(): sendto() failed!\n");
    return false;
  }
  return true;
}

bool zIpcPeer::ReceiveFrom(zIpcBuffer& buf, zIpcAddress& fromAddr) {
  // The size is cleared first, so every false return leaves the buffer empty.
  buf.SetSize(0);
  if (this->recvBindFailed) return false;
  z_assert(this->recvSocket != INVALID_SOCKET);
  // One byte of the buffer is always left unused. For example, a 512-byte buffer takes at most 511
  // bytes, so a 600-byte datagram returns 600 and is rejected.
  const int cap = buf.GetBufferSize() - 1;
  if (cap <= 0) return false;
  sockaddr_in from;
  memset(&from, 0, sizeof(from));
  socklen_t fromLen = sizeof(from);
  ssize_t n;
  do {
    // Reset before each retry because recvfrom overwrites it.
    fromLen = sizeof(from);
    // MSG_TRUNC reports a datagram's real length, so a longer one is noticed.
    n = recvfrom(this->recvSocket, buf.GetPtr(), (size_t)cap, MSG_TRUNC, (sockaddr*)&from, &fromLen);
  } while (n < 0 && errno == EINTR);
  // Empty datagrams and senders that are not IPv4 are rejected as well.
  if (n <= 0 || n > cap || from.sin_family != AF_INET) return false;
  fromAddr.InitFromSockAddr(from);
  buf.SetSize((int)n);
  return true;
}
