// Ports for tests, handed out so that tests running side by side never meet
// on one: the messaging maps a port name onto one of 999 ports
// (kernel/zipcaddress.h), and a test that is handed a port often binds it
// only later (a program it starts opens a console there, say).
//
//     const std::string name = ztest::FreePortName(SOCK_STREAM, "console");
//     ... a server of this process or a program it starts opens `name`
//
//     if (ztest::ReservePorts({{SOCK_STREAM, sessionPort}, {SOCK_DGRAM, broadcastPort}})) ... both are this test's
//     const int squatter = ztest::BoundSocket(SOCK_STREAM, port);   // another program has the port
//
// A port handed out is reserved until the process ends (ctest runs every test
// in a process of its own, so for the test's life): every test process of
// the user shares the folder /tmp/zolvan-test-ports-<uid>, which holds one
// lock file per port number, locked (flock) by the process that holds the
// port. No test is handed a port that another holds, in this process or in
// another one, nor one that some program has bound just then (programs other
// than tests know nothing of reservations). A lock goes with the last
// descriptor of its holder, and programs that a test starts do not inherit
// it. The lock files stay when their holders end: one taken away could be
// made afresh and locked by a second holder while the first still held it.
//
// The folder is made 0700 when it is missing. When it is not a directory of
// this user's alone (a symbolic link, another user's, open to others) it is
// left alone: ports are then reserved within this process only, and each
// test that asks for one fails with a message that says where the folder is
// and what is wrong with it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/zipcaddress.h"

namespace ztest {

// A port and the kind of socket (SOCK_STREAM, SOCK_DGRAM) that is to bind it.
struct PortUse {
  int type;
  int port;
};

// A socket of `type` (SOCK_STREAM, SOCK_DGRAM) bound to the port on `address` (host order; every interface by
// default), not inherited by programs the test starts; -1 when it cannot be bound.
inline int BoundSocket(int type, int port, uint32_t address = INADDR_ANY) {
  const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in sa;
  memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  sa.sin_port = htons((uint16_t)port);
  sa.sin_addr.s_addr = htonl(address);
  if (bind(fd, (sockaddr*)&sa, sizeof(sa)) == 0) return fd;
  close(fd);
  return -1;
}

// True when a socket of `type` can be bound to the port on every interface just now.
inline bool PortBindsNow(int type, int port) {
  const int fd = BoundSocket(type, port);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Reservations of port numbers among the processes that share a lock folder. Two instances on one folder in the
// same process keep off each other's ports as two processes do (a lock belongs to the descriptor that took it).
class PortReservations {
 public:
  // Reservations in `folder` (made 0700 when missing); the folder is used only when it is a real directory of this
  // user's that no one else may enter.
  explicit PortReservations(const std::string& folder) : folder(folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      this->problem = std::string("cannot be made: ") + strerror(errno);
      return;
    }
    // No symbolic link is followed, not even one to a folder of ours: whoever planted it may change it later.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0) {
      const int err = errno;
      if (lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) this->problem = "is a symbolic link";
      else if (err == ENOTDIR) this->problem = "is not a directory";
      else this->problem = std::string("cannot be opened: ") + strerror(err);
      return;
    }
    char mode[16];
    if (fstat(fd, &st) != 0) {
      this->problem = std::string("cannot be looked at: ") + strerror(errno);
    } else if (!S_ISDIR(st.st_mode)) {
      this->problem = "is not a directory";
    } else if (st.st_uid != geteuid()) {
      this->problem = "belongs to user " + std::to_string((long)st.st_uid);
    } else if ((st.st_mode & 077) != 0) {
      snprintf(mode, sizeof(mode), "%03o", (unsigned)(st.st_mode & 0777));
      this->problem = std::string("is open to other users (mode ") + mode + ")";
    }
    if (this->problem.empty()) this->dir = fd;
    else close(fd);
  }
  // Gives up every reservation of this instance.
  ~PortReservations() {
    for (const auto& held : this->held) {
      if (held.second >= 0) close(held.second);
    }
    if (this->dir >= 0) close(this->dir);
  }
  PortReservations(const PortReservations&) = delete;
  PortReservations& operator=(const PortReservations&) = delete;

  // The reservations of every test process of this user, which last until the process ends.
  static PortReservations& Suite() {
    static PortReservations* const suite = new PortReservations(SuiteFolder());
    return *suite;
  }
  // The lock folder that the test processes of this user share; fixed, since each test has a TMPDIR of its own.
  static std::string SuiteFolder() { return "/tmp/zolvan-test-ports-" + std::to_string((long)geteuid()); }

  // True when the lock folder is used; false: reservations hold within this instance only.
  bool Shared() const { return this->dir >= 0; }
  // Why the lock folder is not used ("" when it is).
  const std::string& Problem() const { return this->problem; }

  // True when the port is reserved, by this instance or by another holder.
  bool Reserved(int port) {
    std::lock_guard<std::mutex> lock(this->mutex);
    if (this->held.count(port)) return true;
    if (!this->Shared()) return false;
    // Taken and given back at once when no one holds it; a holder that asks meanwhile tries another port.
    const int fd = this->Lock(port);
    if (fd < 0) return true;
    close(fd);
    return false;
  }

  // Reserves every port of `uses` until this instance ends, when none is reserved (a port twice in `uses`
  // counts as reserved) and each binds just now (PortBindsNow); otherwise reserves none. True when it did.
  // When the lock folder is not used, the first call of each test is a test failure that says why.
  bool Reserve(std::initializer_list<PortUse> uses) {
    this->ReportUnshared();
    std::lock_guard<std::mutex> lock(this->mutex);
    std::vector<int> taken;
    bool ok = true;
    for (const PortUse& use : uses) {
      if (this->held.count(use.port)) {
        ok = false;
        break;
      }
      const int fd = this->Shared() ? this->Lock(use.port) : -1;
      if (this->Shared() && fd < 0) {
        ok = false;
        break;
      }
      this->held[use.port] = fd;
      taken.push_back(use.port);
      if (!PortBindsNow(use.type, use.port)) {
        ok = false;
        break;
      }
    }
    if (!ok) {
      for (int port : taken) {
        if (this->held[port] >= 0) close(this->held[port]);
        this->held.erase(port);
      }
    }
    return ok;
  }

 private:
  // A descriptor of the port's lock file holding its lock, or -1 when another holder has it (or the file cannot
  // be opened).
  int Lock(int port) {
    const int fd = openat(this->dir, std::to_string(port).c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  void ReportUnshared() {
    if (this->Shared()) return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (this->reportedFor.exchange(test) == test && test) return;
    ADD_FAILURE() << "the port lock folder " << this->folder << " " << this->problem
                  << ": it is left alone and ports are reserved within this process only, so tests that run beside"
                     " this one may meet it on a port; remove the folder (it is made afresh, 0700)";
  }

  std::string folder;
  std::string problem;
  int dir = -1;
  std::mutex mutex;
  // Port number -> the descriptor that holds its lock (-1 when the folder is not used).
  std::map<int, int> held;
  std::atomic<const ::testing::TestInfo*> reportedFor{nullptr};
};

// Reserves every port of `uses` for the rest of this process when each is free (see PortReservations::Reserve);
// none when one is not. True when it did.
inline bool ReservePorts(std::initializer_list<PortUse> uses) { return PortReservations::Suite().Reserve(uses); }

// True when no test holds the port (this process included) and a socket of `type` (SOCK_STREAM, SOCK_DGRAM) can
// be bound to it on every interface just now.
inline bool PortFree(int type, int port) {
  return !PortReservations::Suite().Reserved(port) && PortBindsNow(type, port);
}

// A port name of this process ("<prefix><pid>_<n>", never the same twice) whose port is reserved for this process
// from now on and could be bound for `type` just now; a test failure and "none" when 200 names in a row find none.
inline std::string FreePortName(int type, const char* prefix) {
  static std::atomic<int> counter{0};
  for (int i = 0; i < 200; i++) {
    const std::string name = std::string(prefix) + std::to_string((int)getpid()) + "_" + std::to_string(counter++);
    if (ReservePorts({{type, zIpcAddress::PortNumFromName(name.c_str())}})) return name;
  }
  ADD_FAILURE() << "no free port in the messaging range";
  return "none";
}

}  // namespace ztest
