/*
  The receivers of the network classes fed through their message seams,
  without sockets, for the fuzz targets netmsg, netsessionserver,
  netsessionproxy, netannounce, netserver and netclient.

  Input: messages separated by NUL bytes. For the receivers that know
  connections, the first byte of each message is a control byte: its low
  two bits choose the connection (0 to 3), its top bit advances the
  object's clock by 0.7 s and runs its Trigger before the message, and one
  more bit (0x20 for the session server, 0x40 for the net server) closes
  the connection before the message arrives on it.
*/
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class zKernelServer;

namespace netfuzz {

enum Receiver { Parser, SessionServer, SessionProxy, Announcements, NetServer, NetClient };

// The process's kernel with the network classes, the LAN on loopback (broadcast
// 127.255.255.255, the machine's own address 127.0.0.1) and a net client.
zKernelServer* NetKernel();
// Feeds one input to `receiver`; aborts when an invariant breaks.
void Run(Receiver receiver, const uint8_t* data, size_t size);
// Writes the seeds of `receiver` (the protocol's messages) into `dir`.
void WriteSeeds(Receiver receiver, const std::string& dir);

}  // namespace netfuzz
