/*
  zIpcAddress: a named endpoint of the kernel's inter-process messaging.

  An address is a host name and a port name. The port name becomes a port
  number by a fixed rule: 12000 + (sum over its bytes of (position + 1) x
  byte, positions from 0, bytes unsigned) modulo 999, so every port lies in
  12000 .. 12998. The host name is a machine name, a dotted address, or one
  of the special names:

      "any"        0.0.0.0, every local interface (for binding)
      "broadcast"  the LAN broadcast destination (a setting, default
                   255.255.255.255; see SetBroadcastAddress)
      "self"       the first address of the local machine
      "inetself"   the first local address that is an internet address
                   (IsInetAddr), else the first local address

  The local machine's addresses are those its name resolves to; when that
  gives only loopback addresses (common on Linux, where the host name maps
  to 127.0.1.1), the addresses of the interfaces that are up are used
  instead, and loopback is the last resort.

  Resolution happens lazily, on the first GetAddrStruct, GetIpAddrString or
  GetPortNum after a setter; a failed resolution leaves the value invalid.

      zIpcAddress addr("localhost", "myport");
      const sockaddr_in& sa = addr.GetAddrStruct();
      if (addr.IsAddrStructValid()) ... connect(...)

  Addresses are plain values; copies take every field.
*/
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <vector>

#include "util/zstring.h"

class zIpcAddress {
 public:
  // An address with the loopback host name "localhost" and an empty port name.
  zIpcAddress();
  // An address with the given host and port names.
  zIpcAddress(const char* hostName, const char* portName);

  // Sets the host name (asserted non-null); the address must be resolved again.
  void SetHostName(const char* name);
  // The host name as set.
  const char* GetHostName() const;
  // Sets the port name (asserted non-null); the port must be computed again.
  void SetPortName(const char* name);
  // The port name as set.
  const char* GetPortName() const;

  // The IPv4 socket address, resolving what is not valid yet.
  const sockaddr_in& GetAddrStruct();
  // The resolved address in dotted form ("" when it cannot be resolved).
  const char* GetIpAddrString();
  // The port number of the port name.
  uint16_t GetPortNum();

  // True when the socket address is filled (after GetAddrStruct).
  bool IsAddrStructValid() const;
  // True when the host name is resolved.
  bool IsIpAddrValid() const;
  // True when the port number is computed.
  bool IsPortNumValid() const;

  // Takes a received datagram's sender: host and port name become its dotted address and port.
  void InitFromSockAddr(const sockaddr_in& addr);

  // False for private (10/8, 172.16/12, 192.168/16) and multicast or reserved (>= 224) addresses.
  static bool IsInetAddr(const char* dottedAddr);
  // The port number the port-name rule gives for `portName`.
  static uint16_t PortNumFromName(const char* portName);
  // Picks the "self" (inet false) or "inetself" (inet true) address from a local address list.
  static bool ChooseLocalAddress(const std::vector<uint32_t>& addrs, bool inet, uint32_t& out);
  // The local machine's IPv4 addresses (network byte order), in the order described above.
  static bool GetLocalAddresses(std::vector<uint32_t>& out);
  // Where "self" and "inetself" take the local addresses from.
  typedef bool (*LocalAddressSource)(std::vector<uint32_t>& out);
  // Replaces GetLocalAddresses as the source of local addresses (null restores it); for tests.
  static void SetLocalAddressSource(LocalAddressSource source);

  // Sets the dotted address that the host name "broadcast" stands for (not a dotted address: logged, unchanged).
  static void SetBroadcastAddress(const char* dottedAddr);
  // The dotted address that the host name "broadcast" stands for.
  static zString GetBroadcastAddress();

 private:
  // Resolves the host name into ipAddr and ipAddrString.
  bool ResolveHostName();
  // Computes portNum from the port name.
  bool ResolvePortName();
  // Fills addrStruct from the resolved address and port.
  bool ResolveAddrStruct();

  zString hostName;
  zString portName;
  sockaddr_in addrStruct;
  uint32_t ipAddr;
  zString ipAddrString;
  uint16_t portNum;
  bool addrStructValid;
  bool ipAddrValid;
  bool portNumValid;
};
