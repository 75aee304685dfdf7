/*
  zIpcPeer: a UDP endpoint of the kernel's messaging that sends and receives
  single datagrams, also to the LAN broadcast address.

  The flags choose what the peer has:
      BlockingRecv    (1)  the receive socket blocks (else it never does)
      AllowBroadcast  (2)  the send socket may send to a broadcast address
      CreateSender    (4)  a send socket
      CreateReceiver  (8)  a receive socket, bound to the self address
  So flags 6 make a broadcasting sender and flags 8 a non-blocking receiver:

      zIpcAddress self("any", "lobby");
      zIpcPeer receiver(&self, zIpcPeer::CreateReceiver);
      zIpcPeer sender(nullptr, zIpcPeer::AllowBroadcast | zIpcPeer::CreateSender);
      zIpcAddress to("broadcast", "lobby");
      zIpcBuffer msg("who is there?");
      sender.SendTo(to, msg);
      zIpcBuffer in(4096);
      zIpcAddress from;
      if (receiver.ReceiveFrom(in, from)) ... from.GetIpAddrString() ...

  A receive socket that cannot be bound (the address is not local, or the
  port is taken) is logged; IsValid then says false and ReceiveFrom never
  receives. A peer is used from one thread.
*/
#pragma once

#include "kernel/zipcaddress.h"
#include "kernel/zipcbuffer.h"
#include "kernel/zipcstream.h"

class zIpcPeer {
 public:
  enum {
    BlockingRecv = 1,
    AllowBroadcast = 2,
    CreateSender = 4,
    CreateReceiver = 8,
  };

  // Creates the sockets the flags ask for; a receive socket is bound to `selfAddr`.
  zIpcPeer(zIpcAddress* selfAddr, int flags);
  // Shuts down and closes both sockets.
  ~zIpcPeer();
  zIpcPeer(const zIpcPeer&) = delete;
  zIpcPeer& operator=(const zIpcPeer&) = delete;

  // True when every socket the flags asked for exists (the receive socket is bound).
  bool IsValid() const;
  // Sends the bytes in use of `buf` as one datagram to `addr`; false on failure.
  bool SendTo(zIpcAddress& addr, zIpcBuffer& buf);
  // Receives one datagram of at most capacity - 1 bytes; false with size 0 when none (or a longer one) came.
  bool ReceiveFrom(zIpcBuffer& buf, zIpcAddress& fromAddr);

 private:
  int sendSocket;
  int recvSocket;
  bool recvBindFailed;
};
