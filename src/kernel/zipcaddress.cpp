// Named endpoints of the kernel's messaging: port-name rule, host-name
// resolution (with the special names) and the LAN broadcast setting.
#include "kernel/zipcaddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/ztypes.h"
#include "util/zarray.h"

namespace {

// The address "broadcast" stands for, in network byte order (all ones read
// the same in either order). Constant-initialised: a setting made while the
// static objects of other files are made is never undone by this file's own
// initialisation, whatever order they run in.
constinit std::atomic<uint32_t> broadcastAddr{0xFFFFFFFFu};

// Where "self" and "inetself" take the local addresses from.
std::atomic<zIpcAddress::LocalAddressSource> localAddressSource{nullptr};

bool IsLoopback(uint32_t netAddr) { return (ntohl(netAddr) >> 24) == 127; }

// A linear search keeps each address at the place where it was first found, so the list keeps the
// order of discovery.
void AddUnique(std::vector<uint32_t>& list, uint32_t a) {
  if (std::find(list.begin(), list.end(), a) == list.end()) list.push_back(a);
}

// Resolves a machine name or dotted address to its first IPv4 address.
bool LookupHost(const char* name, uint32_t& out) {
  // A dotted address is taken as it stands, with no name lookup.
  in_addr direct;
  if (inet_pton(AF_INET, name, &direct) == 1) {
    out = direct.s_addr;
    return true;
  }
  addrinfo hints;
  memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_INET;
  // Restricting to stream sockets keeps getaddrinfo from listing each address once per socket
  // type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return false;
  bool ok = false;
  // Only the first IPv4 entry is used; out is left untouched when there is none.
  for (addrinfo* ai = res; ai; ai = ai->ai_next) {
    if (ai->ai_family == AF_INET && ai->ai_addr) {
      out = ((const sockaddr_in*)ai->ai_addr)->sin_addr.s_addr;
      ok = true;
      break;
    }
  }
  freeaddrinfo(res);
  return ok;
}

void DottedFromAddr(uint32_t netAddr, char* buf, size_t size) {
  in_addr a;
  a.s_addr = netAddr;
  if (!inet_ntop(AF_INET, &a, buf, (socklen_t)size)) snprintf(buf, size, "0.0.0.0");
}

}  // namespace

// All three valid flags start false, so nothing is resolved until a getter asks.
zIpcAddress::zIpcAddress()
    : hostName("localhost"), ipAddr(0), portNum(0), addrStructValid(false), ipAddrValid(false),
      portNumValid(false) {
  memset(&this->addrStruct, 0, sizeof(this->addrStruct));
}

zIpcAddress::zIpcAddress(const char* hostName, const char* portName) : zIpcAddress() {
  this->SetHostName(hostName);
  this->SetPortName(portName);
}

// Changing the host invalidates the host address and the socket structure but keeps a resolved
// port, so the next GetAddrStruct repeats only the host lookup.
void zIpcAddress::SetHostName(const char* name) {
  z_assert(name);
  this->hostName = name;
  this->addrStructValid = false;
  this->ipAddrValid = false;
}

const char* zIpcAddress::GetHostName() const { return this->hostName.Get(); }

// As with SetHostName, the port number and the structure are redone on next use, while the host
// address is kept.
void zIpcAddress::SetPortName(const char* name) {
  z_assert(name);
  this->portName = name;
  this->addrStructValid = false;
  this->portNumValid = false;
}

const char* zIpcAddress::GetPortName() const { return this->portName.Get(); }

// Resolves lazily. If resolution fails, the returned structure is stale or zeroed, so callers must
// check IsAddrStructValid afterwards, as zIpcClient does.
const sockaddr_in& zIpcAddress::GetAddrStruct() {
  if (!this->addrStructValid) this->ResolveAddrStruct();
  return this->addrStruct;
}

const char* zIpcAddress::GetIpAddrString() {
  if (!this->ipAddrValid) this->ResolveHostName();
  return this->ipAddrString.Get();
}

uint16_t zIpcAddress::GetPortNum() {
  if (!this->portNumValid) this->ResolvePortName();
  return this->portNum;
}

bool zIpcAddress::IsAddrStructValid() const { return this->addrStructValid; }
bool zIpcAddress::IsIpAddrValid() const { return this->ipAddrValid; }
bool zIpcAddress::IsPortNumValid() const { return this->portNumValid; }

// Marks all three values valid, so the decimal port name written here is not passed through
// PortNumFromName while they stand.
void zIpcAddress::InitFromSockAddr(const sockaddr_in& addr) {
  char dotted[INET_ADDRSTRLEN];
  DottedFromAddr(addr.sin_addr.s_addr, dotted, sizeof(dotted));
  this->addrStruct = addr;
  this->ipAddr = addr.sin_addr.s_addr;
  this->portNum = ntohs(addr.sin_port);
  this->hostName = dotted;
  this->ipAddrString = dotted;
  char port[16];
  snprintf(port, sizeof(port), "%u", (unsigned)this->portNum);
  this->portName = port;
  this->addrStructValid = true;
  this->ipAddrValid = true;
  this->portNumValid = true;
}

bool zIpcAddress::IsInetAddr(const char* dottedAddr) {
  z_assert(dottedAddr);
  // Split at '.' into exactly four numbers.
  zArray<zString> tokens;
  zString(dottedAddr).Tokenize(".", tokens);
  z_assert(tokens.Size() == 4);
  const int a = tokens[0].AsInt(), b = tokens[1].AsInt(), c = tokens[2].AsInt();
  if (a == 10 && b >= 0 && b <= 254) return false;
  if (a == 172 && b >= 16 && b <= 31) return false;
  if (a == 192 && b == 168 && c >= 0 && c <= 254) return false;
  if (a >= 224) return false;
  return true;
}

// Each byte is weighted by its 1-based position and the sum folded into 12000..12998: "ab" gives
// 1*97 + 2*98 = 293, so port 12293, and an empty name gives 12000. Different names can share a
// port.
uint16_t zIpcAddress::PortNumFromName(const char* name) {
  z_assert(name);
  // Summed wide so that no length of name can overflow the sum.
  uint64_t sum = 0;
  for (uint64_t i = 0; name[i]; i++) sum += (i + 1) * (uint64_t)(unsigned char)name[i];
  return (uint16_t)(12000 + (sum % 999));
}

// Takes the first address by default; with inet set, it takes the first one IsInetAddr accepts,
// keeping the first when none does. It fails only on an empty list.
bool zIpcAddress::ChooseLocalAddress(const std::vector<uint32_t>& addrs, bool inet, uint32_t& out) {
  if (addrs.empty()) return false;
  out = addrs[0];
  if (inet) {
    for (uint32_t a : addrs) {
      char dotted[INET_ADDRSTRLEN];
      DottedFromAddr(a, dotted, sizeof(dotted));
      if (IsInetAddr(dotted)) {
        out = a;
        break;
      }
    }
  }
  return true;
}

// Tries three sources and stops at the first that yields anything: non-loopback addresses of the
// machine's name, then non-loopback IPv4 addresses of interfaces that are up, then the name's
// addresses with loopback included.
bool zIpcAddress::GetLocalAddresses(std::vector<uint32_t>& out) {
  out.clear();
  char name[512];
  if (gethostname(name, sizeof(name)) != 0) {
    z_printf("zIpcAddress: could not get the local machine's name!\n");
    return false;
  }
  // gethostname may leave a truncated name without a terminator, so the last byte is forced to
  // NUL.
  name[sizeof(name) - 1] = 0;

  // The addresses the machine's name resolves to.
  std::vector<uint32_t> byName;
  addrinfo hints;
  memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &res) == 0) {
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
      if (ai->ai_family == AF_INET && ai->ai_addr)
        AddUnique(byName, ((const sockaddr_in*)ai->ai_addr)->sin_addr.s_addr);
    }
    freeaddrinfo(res);
  }
  for (uint32_t a : byName) {
    if (!IsLoopback(a)) out.push_back(a);
  }
  if (!out.empty()) return true;

  // The name gave only loopback (or nothing): the interfaces that are up.
  ifaddrs* ifs = nullptr;
  if (getifaddrs(&ifs) == 0) {
    for (ifaddrs* i = ifs; i; i = i->ifa_next) {
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
      if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
      uint32_t a = ((const sockaddr_in*)i->ifa_addr)->sin_addr.s_addr;
      if (!IsLoopback(a)) AddUnique(out, a);
    }
    freeifaddrs(ifs);
  }
  if (!out.empty()) return true;

  // Last resort: what the name gave, loopback included.
  out = byName;
  return !out.empty();
}

// Input that does not parse leaves the previous setting. Addresses already resolved from
// "broadcast" keep the old value, because ResolveHostName reads the setting only when it runs.
void zIpcAddress::SetBroadcastAddress(const char* dottedAddr) {
  z_assert(dottedAddr);
  in_addr a;
  if (inet_pton(AF_INET, dottedAddr, &a) != 1) {
    z_printf("zIpcAddress: '%s' is not a dotted address, broadcast address unchanged!\n", dottedAddr);
    return;
  }
  broadcastAddr.store(a.s_addr);
}

// Passing null brings back GetLocalAddresses, since ResolveHostName falls back to it.
void zIpcAddress::SetLocalAddressSource(LocalAddressSource source) { localAddressSource.store(source); }

zString zIpcAddress::GetBroadcastAddress() {
  char dotted[INET_ADDRSTRLEN];
  DottedFromAddr(broadcastAddr.load(), dotted, sizeof(dotted));
  return zString(dotted);
}

// "any", "broadcast", "self" and "inetself" are matched exactly before the name is looked up. On
// failure ipAddrValid stays false, so the next getter tries again.
bool zIpcAddress::ResolveHostName() {
  z_assert(!this->ipAddrValid);
  const char* name = this->hostName.Get();
  uint32_t addr = 0;
  bool ok = false;
  if (0 == strcmp(name, "any")) {
    addr = htonl(INADDR_ANY);
    ok = true;
  } else if (0 == strcmp(name, "broadcast")) {
    addr = broadcastAddr.load();
    ok = true;
  } else if (0 == strcmp(name, "self") || 0 == strcmp(name, "inetself")) {
    std::vector<uint32_t> local;
    LocalAddressSource source = localAddressSource.load();
    if (!source) source = GetLocalAddresses;
    // "inetself" prefers an address IsInetAddr accepts; "self" takes the first one the source
    // lists.
    ok = source(local) && ChooseLocalAddress(local, 0 == strcmp(name, "inetself"), addr);
  } else {
    ok = LookupHost(name, addr);
  }
  if (!ok) {
    z_printf("zIpcAddress: could not resolve host '%s'!\n", name);
    return false;
  }
  char dotted[INET_ADDRSTRLEN];
  DottedFromAddr(addr, dotted, sizeof(dotted));
  this->ipAddr = addr;
  this->ipAddrString = dotted;
  this->ipAddrValid = true;
  return true;
}

bool zIpcAddress::ResolvePortName() {
  z_assert(!this->portNumValid);
  this->portNum = PortNumFromName(this->portName.Get());
  this->portNumValid = true;
  return true;
}

// Resolves host and port only where they are not cached, then rebuilds the structure from zero so
// no stale bytes remain.
bool zIpcAddress::ResolveAddrStruct() {
  z_assert(!this->addrStructValid);
  if (!this->ipAddrValid && !this->ResolveHostName()) return false;
  if (!this->portNumValid && !this->ResolvePortName()) return false;
  memset(&this->addrStruct, 0, sizeof(this->addrStruct));
  this->addrStruct.sin_family = AF_INET;
  this->addrStruct.sin_port = htons(this->portNum);
  this->addrStruct.sin_addr.s_addr = this->ipAddr;
  this->addrStructValid = true;
  return true;
}
