// Port names for the kernel's messaging whose port is free when asked: the
// messaging maps a port name onto one of 999 ports (kernel/zipcaddress.h),
// and tests that run side by side must not meet on one.
//
//     const std::string name = ztest::FreePortName(SOCK_STREAM, "console");
//     ... a server of this process or a program it starts opens `name`
//
// The port is free when the name is handed out; whoever binds it first has
// it, so a test opens its server soon after.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "kernel/zipcaddress.h"

namespace ztest {

// True when a socket of `type` (SOCK_STREAM, SOCK_DGRAM) can be bound to the port on every interface just now.
inline bool PortFree(int type, int port) {
  const int fd = socket(AF_INET, type, 0);
  if (fd < 0) return false;
  sockaddr_in sa;
  memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  sa.sin_port = htons((uint16_t)port);
  sa.sin_addr.s_addr = htonl(INADDR_ANY);
  const bool ok = bind(fd, (sockaddr*)&sa, sizeof(sa)) == 0;
  close(fd);
  return ok;
}

// A port name of this process ("<prefix><pid>_<n>", never the same twice) whose port is free for `type` just now;
// a test failure and "none" when 200 names in a row find none.
inline std::string FreePortName(int type, const char* prefix) {
  static std::atomic<int> counter{0};
  for (int i = 0; i < 200; i++) {
    const std::string name = std::string(prefix) + std::to_string((int)getpid()) + "_" + std::to_string(counter++);
    if (PortFree(type, zIpcAddress::PortNumFromName(name.c_str()))) return name;
  }
  ADD_FAILURE() << "no free port in the messaging range";
  return "none";
}

}  // namespace ztest
