// The ports that tests are handed (common/freeport.h): a port handed out and
// not yet bound is handed to no one else, in its holder's process or in
// another, until its holder ends; and the lock folder the test processes
// share is used only when it is a real directory of this user's alone.
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/freeport.h"
#include "common/testenv.h"
#include "common/waitfor.h"
#include "kernel/zipcaddress.h"

namespace {

// Names asked for besides the first, by the holder and by the process beside it.
constexpr int kMoreNames = 40;

// A line read from `fd` (without its end), or what came before the deadline or the end of the pipe.
std::string ReadLine(int fd, double seconds) {
  std::string line;
  const auto start = std::chrono::steady_clock::now();
  while (ztest::SecondsSince(start) < seconds) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char c;
    if (read(fd, &c, 1) != 1 || c == '\n') break;
    line += c;
  }
  return line;
}

// The port of port name `name`.
int PortOf(const std::string& name) { return zIpcAddress::PortNumFromName(name.c_str()); }

// A child process that is handed a port name and more, reports them, and holds them until told to end.
class Holder {
 public:
  Holder() {
    int up[2], down[2];
    if (pipe2(up, O_CLOEXEC) != 0) return;
    if (pipe2(down, O_CLOEXEC) != 0) {
      close(up[0]);
      close(up[1]);
      return;
    }
    this->pid = fork();
    if (this->pid == 0) {
      close(up[0]);
      close(down[1]);
      // Reported in one line: the first name, whether this process finds its port free for a stream and for a
      // datagram socket, then the port of every name it was handed (the first one's first).
      const std::string name = ztest::FreePortName(SOCK_STREAM, "held");
      std::ostringstream out;
      out << name << " " << ztest::PortFree(SOCK_STREAM, PortOf(name)) << " "
          << ztest::PortFree(SOCK_DGRAM, PortOf(name)) << " " << PortOf(name);
      for (int i = 0; i < kMoreNames; i++) {
        out << " " << PortOf(ztest::FreePortName(i % 2 ? SOCK_DGRAM : SOCK_STREAM, "more"));
      }
      out << "\n";
      const std::string text = out.str();
      const bool sent = write(up[1], text.data(), text.size()) == (ssize_t)text.size();
      // Holds everything until the other end of the pipe closes.
      char c;
      while (read(down[0], &c, 1) > 0) {
      }
      _exit(sent ? 0 : 1);
    }
    close(up[1]);
    close(down[0]);
    this->fromChild = up[0];
    this->toChild = down[1];
    if (this->pid < 0) End();
  }
  ~Holder() {
    End();
    if (this->fromChild >= 0) close(this->fromChild);
  }
  bool Started() const { return this->pid > 0; }
  // The holder's report (see above), "" when none came.
  std::string Report() { return ReadLine(this->fromChild, ztest::kWaitSeconds); }
  // Tells the holder to end and waits for it; its exit status, or -1 when it had to be killed.
  int End() {
    if (this->toChild >= 0) close(this->toChild);
    this->toChild = -1;
    if (this->pid <= 0) return -1;
    int status = 0;
    const bool ended = ztest::WaitFor([&] { return waitpid(this->pid, &status, WNOHANG) == this->pid; });
    if (!ended) {
      kill(this->pid, SIGKILL);
      waitpid(this->pid, &status, 0);
    }
    this->pid = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid = -1;
  int fromChild = -1;
  int toChild = -1;
};

TEST(FreePort, APortHandedOutIsHandedToNoOneElseUntilItsHolderEnds) {
  Holder holder;
  ASSERT_TRUE(holder.Started());
  std::istringstream report(holder.Report());
  std::string name;
  int freeForStream = -1, freeForDatagram = -1;
  std::vector<int> held;
  report >> name >> freeForStream >> freeForDatagram;
  for (int port; report >> port;) held.push_back(port);
  ASSERT_EQ((size_t)kMoreNames + 1, held.size()) << "the holder's report: " << name;
  const int port = held[0];
  EXPECT_EQ(PortOf(name), port);

  // The holder itself: neither is its port free for it any more, nor is any port handed to it twice.
  EXPECT_EQ(0, freeForStream) << "the holder of " << port << " finds it free for a stream socket";
  EXPECT_EQ(0, freeForDatagram) << "the holder of " << port << " finds it free for a datagram socket";
  EXPECT_EQ(held.size(), std::set<int>(held.begin(), held.end()).size()) << "a port was handed to the holder twice";

  // This process, beside the holder: none of the holder's ports is free, for either kind of socket, and none of
  // them is among the ports this process is handed.
  const std::set<int> heldSet(held.begin(), held.end());
  std::vector<int> freeHere;
  for (int p : held) {
    if (ztest::PortFree(SOCK_STREAM, p) || ztest::PortFree(SOCK_DGRAM, p)) freeHere.push_back(p);
  }
  EXPECT_EQ(std::vector<int>(), freeHere) << "ports the holder holds, found free beside it";
  std::vector<int> handedAgain;
  for (int i = 0; i < kMoreNames; i++) {
    const int p = PortOf(ztest::FreePortName(i % 2 ? SOCK_STREAM : SOCK_DGRAM, "beside"));
    if (heldSet.count(p)) handedAgain.push_back(p);
  }
  EXPECT_EQ(std::vector<int>(), handedAgain) << "ports the holder holds, handed out again beside it";

  // Once the holder ends, its port may be handed out again.
  EXPECT_EQ(0, holder.End());
  EXPECT_TRUE(ztest::WaitFor([&] { return ztest::PortFree(SOCK_STREAM, port) && ztest::PortFree(SOCK_DGRAM, port); }))
      << "port " << port << " stays reserved after its holder ended";
}

// What a lock folder may be found as: the folder is used for reservations only when it is a directory of this
// user's that no one else may enter, and a symbolic link is never followed. Two instances on one folder stand
// for two processes.
TEST(FreePort, TheLockFolderIsUsedOnlyWhenItIsAPrivateDirectoryOfThisUser) {
  struct Case {
    const char* what;
    bool used;
    // Puts what the case is about at `path` (`elsewhere`: a private directory of this user's); false when this
    // machine cannot (a folder of another user's needs root).
    bool (*make)(const std::string& path, const std::string& elsewhere);
  };
  const Case cases[] = {
      {"missing", true, [](const std::string&, const std::string&) { return true; }},
      {"a private directory", true,
       [](const std::string& path, const std::string&) { return mkdir(path.c_str(), 0700) == 0; }},
      {"a directory open to everyone", false,
       [](const std::string& path, const std::string&) {
         return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), 0755) == 0;
       }},
      {"a directory that others may pass through", false,
       [](const std::string& path, const std::string&) {
         return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), 0701) == 0;
       }},
      {"a symbolic link to a private directory", false,
       [](const std::string& path, const std::string& elsewhere) {
         return symlink(elsewhere.c_str(), path.c_str()) == 0;
       }},
      {"a regular file", false,
       [](const std::string& path, const std::string&) { return ztest::WriteFile(path, ""); }},
      {"another user's private directory", false,
       [](const std::string& path, const std::string&) {
         return mkdir(path.c_str(), 0700) == 0 && chown(path.c_str(), 65534, 65534) == 0;
       }},
  };
  // A port this process holds in the suite's folder, so that no other test binds it meanwhile.
  const int port = PortOf(ztest::FreePortName(SOCK_STREAM, "folder"));
  const std::string root = ztest::MakeTempDir("portlocks");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = root + "/locks" + std::to_string(n);
    const std::string elsewhere = ztest::MakeTempDir("elsewhere");
    ASSERT_EQ(0, chmod(elsewhere.c_str(), 0700));
    n++;
    if (!c.make(path, elsewhere)) {
      ASSERT_EQ(EPERM, errno) << "the case could not be made";
      continue;
    }
    auto first = std::make_unique<ztest::PortReservations>(path);
    ztest::PortReservations second(path);
    EXPECT_EQ(c.used, first->Shared()) << first->Problem();
    EXPECT_EQ(c.used, first->Problem().empty()) << first->Problem();

    bool reserved = false;
    if (c.used) {
      reserved = first->Reserve({{SOCK_STREAM, port}});
    } else {
      EXPECT_NONFATAL_FAILURE(reserved = first->Reserve({{SOCK_STREAM, port}}),
                              "ports are reserved within this process only");
    }
    EXPECT_TRUE(reserved);
    // Its holder has it, and is not handed it again; another holder sees it only through a folder in use.
    EXPECT_TRUE(first->Reserved(port));
    EXPECT_FALSE(first->Reserve({{SOCK_DGRAM, port}}));
    EXPECT_EQ(c.used, second.Reserved(port));
    struct stat st;
    if (c.used) {
      EXPECT_FALSE(second.Reserve({{SOCK_STREAM, port}}));
      ASSERT_EQ(0, lstat(path.c_str(), &st));
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(0700u, st.st_mode & 0777u);
      EXPECT_EQ(std::vector<std::string>{std::to_string(port)}, ztest::ListDir(path));
      // Free again once its holder ends.
      first.reset();
      EXPECT_FALSE(second.Reserved(port));
      EXPECT_TRUE(second.Reserve({{SOCK_STREAM, port}}));
    } else {
      // Nothing is written into a folder not in use, nor where a link points.
      if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        EXPECT_EQ(std::vector<std::string>(), ztest::ListDir(path));
      }
      EXPECT_EQ(std::vector<std::string>(), ztest::ListDir(elsewhere));
    }
  }
}

// Ports reserved together are reserved all or none: a port that another holder has, one that a program has
// bound, or one asked for twice leaves the others free.
TEST(FreePort, PortsReservedTogetherAreReservedAllOrNone) {
  const std::string path = ztest::MakeTempDir("portlocks") + "/locks";
  // Ports this process holds in the suite's folder, so that no other test binds them meanwhile.
  const int a = PortOf(ztest::FreePortName(SOCK_STREAM, "together"));
  const int b = PortOf(ztest::FreePortName(SOCK_STREAM, "together"));
  const int c = PortOf(ztest::FreePortName(SOCK_DGRAM, "together"));
  const int d = PortOf(ztest::FreePortName(SOCK_STREAM, "together"));
  ztest::PortReservations mine(path), other(path);
  ASSERT_TRUE(mine.Shared()) << mine.Problem();
  ASSERT_TRUE(other.Reserve({{SOCK_STREAM, b}}));
  // A program listens on d on loopback, outside any reservation.
  const int listener = ztest::BoundSocket(SOCK_STREAM, d, INADDR_LOOPBACK);
  ASSERT_GE(listener, 0);
  ASSERT_EQ(0, listen(listener, 1));
  EXPECT_FALSE(mine.Reserve({{SOCK_STREAM, a}, {SOCK_STREAM, b}, {SOCK_DGRAM, c}}));
  EXPECT_FALSE(mine.Reserve({{SOCK_STREAM, a}, {SOCK_DGRAM, c}, {SOCK_STREAM, d}}));
  EXPECT_FALSE(mine.Reserve({{SOCK_STREAM, a}, {SOCK_DGRAM, c}, {SOCK_DGRAM, a}}));
  close(listener);
  EXPECT_FALSE(other.Reserved(a));
  EXPECT_FALSE(other.Reserved(c));
  EXPECT_FALSE(other.Reserved(d));
  EXPECT_TRUE(mine.Reserve({{SOCK_STREAM, a}, {SOCK_DGRAM, c}}));
  EXPECT_TRUE(other.Reserved(a));
  EXPECT_TRUE(other.Reserved(c));
}

}  // namespace
