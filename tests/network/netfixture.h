// Shared set-up of the network tests: a kernel with the network classes, a
// captured log, and recorders for what the objects send.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/capturelog.h"
#include "kernel/zkernelserver.h"
#include "network/znetworkpackage.h"

namespace nettest {

// The captured log (it already takes a lock against the messaging servers'
// listener threads).
using LockedLog = ztest::CaptureLog;

// A kernel with the network package and a captured log.
class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ks = new zKernelServer;
    ks->SetLogHandler(&log);
    ks->AddPackage(znetwork_package);
  }
  void TearDown() override {
    delete ks;
    ks = nullptr;
  }
  template <class T>
  T* New(const char* cls, const char* path) {
    return static_cast<T*>(ks->New(cls, path));
  }
  zKernelServer* ks = nullptr;
  LockedLog log;
};

// Messages sent by a server object: (connection id, text).
struct Outbox {
  std::vector<std::pair<int, std::string>> sent;
  // How many messages went to `id` (with -1 meaning "to all") with exactly `text`.
  int Count(int id, const std::string& text) const {
    int n = 0;
    for (const auto& m : sent) {
      if (m.first == id && m.second == text) n++;
    }
    return n;
  }
  // How many messages to `id` start with `prefix`.
  int CountPrefix(int id, const std::string& prefix) const {
    int n = 0;
    for (const auto& m : sent) {
      if (m.first == id && m.second.compare(0, prefix.size(), prefix) == 0) n++;
    }
    return n;
  }
};

// Identifiers of the right form, numbered.
inline std::string Guid(int n) {
  char buf[40];
  snprintf(buf, sizeof(buf), "00000000-0000-4000-8000-%012d", n);
  return buf;
}

}  // namespace nettest
