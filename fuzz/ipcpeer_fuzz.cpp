// LAN announcements as they arrive: datagrams sent over UDP on loopback to an
// open session client, whose Trigger receives them through its receiving
// peer (zIpcPeer: one datagram at a time into a 4 KiB buffer, longer ones
// refused) and hands every string of each to its announcement handler (which
// may make server proxies and connect them). The target runs in the sandbox:
// an announcement names the host a proxy connects to.
//
// Input: datagrams, each a two-byte length (little-endian; its low 13 bits
// are the length, bit 15 runs the client's Trigger after the datagram with
// the clock 0.5 s on) and that many bytes (the last takes what is left).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fuzzenv.h"
#include "common/netfuzz.h"
#include "kernel/zipcaddress.h"
#include "network/zsessionclient.h"

namespace {

// The UDP socket the datagrams come from.
int Sender() {
  static int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::NetKernel();
  zSessionClient client;
  client.SetAppName("Fuzz");
  client.SetAppVersion("1");
  client.Open();
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(zIpcAddress::PortNumFromName("FuzzBroadcast"));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  double now = 0.0;
  size_t at = 0;
  while (at + 2 <= size) {
    const unsigned head = unsigned(data[at]) | (unsigned(data[at + 1]) << 8);
    at += 2;
    size_t len = head & 0x1fff;
    if (len > size - at) len = size - at;
    sendto(Sender(), data + at, len, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    at += len;
    if (head & 0x8000) {
      now += 0.5;
      client.SetTime(now);
      client.Trigger();
    }
  }
  client.SetTime(now + 0.5);
  client.Trigger();
  client.Close();
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  auto datagram = [](const std::string& bytes, bool trigger) {
    const unsigned head = unsigned(bytes.size()) | (trigger ? 0x8000u : 0u);
    return std::string(1, char(head & 0xff)) + std::string(1, char(head >> 8)) + bytes;
  };
  const std::string ann = std::string("~session 0f8fad5b-d9cb-469f-a165-70867728950e Fuzz 1 127.0.0.1 FuzzSession") + '\0';
  zfuzz::WriteSeed(dir, "announce", datagram(ann, true) + datagram(ann + ann, false) +
                                        datagram(std::string("~session 1 2 3") + '\0', true));
  zfuzz::WriteSeed(dir, "oversized", datagram(std::string(4200, 'x'), true) + datagram(ann, true));
  zfuzz::WriteSeed(dir, "unterminated", datagram("~session 7c9e6679-7425-40de-944b-e07fc1f90ae7 Fuzz 1", true));
}
