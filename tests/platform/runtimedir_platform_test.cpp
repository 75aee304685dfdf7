// The private runtime folder on its own: what it holds goes with it (folders
// below it too; a symbolic link goes, what it points at stays), and while it
// lives the signals whose default would end the process carry its handler,
// which the destructor takes away again; a signal someone else ignores or
// handles is left to them.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "common/testenv.h"
#include "platform/zpruntimedir.h"

namespace {

// Sets (or, with nullopt, takes out) an environment variable for the scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name(name) {
    if (const char* old = std::getenv(name)) this->old = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (this->old) setenv(this->name, this->old->c_str(), 1);
    else unsetenv(this->name);
  }

 private:
  const char* name;
  std::optional<std::string> old;
};

// True when the signal is handled by the system's default.
bool IsDefault(int signal) {
  struct sigaction sa;
  sigaction(signal, nullptr, &sa);
  return !(sa.sa_flags & SA_SIGINFO) && sa.sa_handler == SIG_DFL;
}

TEST(RuntimeDirTest, TheFolderGoesWithWhatItHoldsAndItsSignalHandlersGoWithIt) {
  namespace fs = std::filesystem;
  const std::string tmp = ztest::MakeTempDir("runtimedir");
  const std::string outside = ztest::MakeTempDir("runtimedir_outside");
  ASSERT_TRUE(ztest::WriteFile(outside + "/keep", "kept"));
  // Someone ignores SIGUSR2 before the folder is made.
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof(ignore));
  ignore.sa_handler = SIG_IGN;
  struct sigaction before;
  ASSERT_EQ(0, sigaction(SIGUSR2, &ignore, &before));
  ASSERT_TRUE(IsDefault(SIGUSR1));
  ASSERT_TRUE(IsDefault(SIGQUIT));
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv tmpdir("TMPDIR", tmp);
    std::string made;
    {
      zpRuntimeDir dir("zolvan");
      made = dir.Made();
      ASSERT_EQ(tmp + "/zolvan-runtime-", made.substr(0, tmp.size() + 16));
      ASSERT_STREQ(made.c_str(), std::getenv("XDG_RUNTIME_DIR"));
      // What the window system's libraries leave there: files, folders in folders, a socket, links.
      ASSERT_TRUE(fs::create_directories(made + "/a/b/c"));
      ASSERT_TRUE(ztest::WriteFile(made + "/a/b/c/deep", "x"));
      ASSERT_TRUE(ztest::WriteFile(made + "/a/file", "x"));
      for (int i = 0; i < 300; i++) ASSERT_TRUE(ztest::WriteFile(made + "/many" + std::to_string(i), "x"));
      fs::create_directory_symlink(outside, made + "/link");
      fs::create_symlink(outside + "/keep", made + "/a/filelink");
      const int s = socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(s, 0);
      sockaddr_un addr;
      std::memset(&addr, 0, sizeof(addr));
      addr.sun_family = AF_UNIX;
      const std::string sock = made + "/wayland-0";
      ASSERT_LT(sock.size(), sizeof(addr.sun_path));
      std::memcpy(addr.sun_path, sock.c_str(), sock.size());
      ASSERT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
      close(s);
      // While it lives, the signals that would end the process remove it first; the ignored one stays ignored.
      EXPECT_FALSE(IsDefault(SIGUSR1));
      EXPECT_FALSE(IsDefault(SIGQUIT));
      struct sigaction now;
      sigaction(SIGUSR2, nullptr, &now);
      EXPECT_EQ(SIG_IGN, now.sa_handler);
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(ztest::ListDir(tmp).empty());
    // The link's target and its file stay.
    EXPECT_EQ("kept", ztest::ReadFile(outside + "/keep"));
    // The handlers are gone again.
    EXPECT_TRUE(IsDefault(SIGUSR1));
    EXPECT_TRUE(IsDefault(SIGQUIT));
  }
  sigaction(SIGUSR2, &before, nullptr);
}

TEST(RuntimeDirTest, ASessionsRuntimeFolderIsKeptAndNoHandlerIsInstalled) {
  const std::string given = ztest::MakeTempDir("runtimedir_given");
  ScopedEnv runtime("XDG_RUNTIME_DIR", given);
  {
    zpRuntimeDir dir("zolvan");
    EXPECT_TRUE(dir.Made().empty());
    EXPECT_STREQ(given.c_str(), std::getenv("XDG_RUNTIME_DIR"));
    EXPECT_TRUE(IsDefault(SIGUSR1));
  }
  EXPECT_TRUE(std::filesystem::is_directory(given));
}

}  // namespace
