// The kernel server's start-up, log-handler switching and shutdown check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "kernel/zenv.h"
#include "kernel/zloghandler.h"
#include "common/waitfor.h"
#include "kernel_fixture.h"

using KernelServerTest = KernelTest;

namespace {

// Records what reaches it.
class RecordingHandler : public zLogHandler {
 public:
  std::string printed;
  int opens = 0;
  int closes = 0;
  bool Open() override {
    opens++;
    return zLogHandler::Open();
  }
  void Close() override {
    closes++;
    zLogHandler::Close();
  }
  void Print(const char* msg, va_list args) override {
    char buf[256];
    vsnprintf(buf, sizeof(buf), msg, args);
    printed += buf;
  }
};

}  // namespace

TEST_F(KernelServerTest, BuildsRootServersAndMemoryStatistics) {
  EXPECT_EQ(ks, zKernelServer::Instance());
  EXPECT_EQ(ks, kernelServer);
  EXPECT_STREQ("/", ks->GetRoot()->GetName());
  EXPECT_EQ(ks->GetRoot(), ks->GetCwd());
  // The time server's class is registered, so it exists.
  zRoot* time = ks->Lookup("/sys/servers/time");
  ASSERT_NE(nullptr, time);
  EXPECT_EQ(time, ks->GetTimeServer<zRoot>());
  EXPECT_STREQ("ztimeserver", time->GetClass()->GetName());

  const char* stats[] = {"/sys/var/mem_highwatersize", "/sys/var/mem_totalsize", "/sys/var/mem_totalcount"};
  ks->Trigger();
  for (const char* path : stats) {
    zRoot* o = ks->Lookup(path);
    ASSERT_NE(nullptr, o) << path;
    ASSERT_TRUE(o->IsA("zenv")) << path;
    EXPECT_EQ(zArg::Int, static_cast<zEnv*>(o)->GetType()) << path;
    EXPECT_EQ(0, static_cast<zEnv*>(o)->GetI()) << path;
  }
}

TEST_F(KernelServerTest, ServerReleasedByOthersIsNotReleasedAgain) {
  // A script may delete a standard server; the kernel must not release it twice.
  zRoot* time = ks->Lookup("/sys/servers/time");
  ASSERT_NE(nullptr, time);
  time->Release();
  EXPECT_EQ(nullptr, ks->GetTimeServer<zRoot>());
}

TEST_F(KernelServerTest, LogHandlerSwitchOpensAndCloses) {
  zLogHandler* def = ks->GetLogHandler();
  ASSERT_NE(nullptr, def);
  EXPECT_EQ(def, ks->GetDefaultLogHandler());
  EXPECT_TRUE(def->IsOpen());

  RecordingHandler handler;
  ks->SetLogHandler(&handler);
  EXPECT_FALSE(def->IsOpen());
  EXPECT_TRUE(handler.IsOpen());
  EXPECT_EQ(&handler, ks->GetLogHandler());
  ks->Print("value %d\n", 5);
  z_printf("through the engine %s\n", "routine");
  EXPECT_EQ("value 5\nthrough the engine routine\n", handler.printed);

  ks->SetLogHandler(nullptr);
  EXPECT_EQ(1, handler.closes);
  EXPECT_FALSE(handler.IsOpen());
  EXPECT_TRUE(def->IsOpen());
  EXPECT_EQ(def, ks->GetLogHandler());
}

// A server's thread prints all the while the main thread replaces the log
// handler and destroys the old one as soon as the switch returns: no text
// reaches a handler after it was closed, and none reaches a destroyed one.
TEST_F(KernelServerTest, AReplacedHandlerGetsNoTextOnceTheSwitchReturns) {
  struct Counting : zLogHandler {
    std::atomic<int> got{0};
    std::atomic<int> whileClosed{0};
    void Print(const char*, va_list) override {
      if (!this->IsOpen()) whileClosed++;
      got++;
    }
  };
  auto current = std::make_unique<Counting>();
  ks->SetLogHandler(current.get());
  std::atomic<bool> stop{false};
  std::thread printer([&] {
    while (!stop) z_printf("from the listener %d\n", 1);
  });
  ASSERT_TRUE(ztest::WaitFor([&] { return current->got > 0; }));
  int closedPrints = 0;
  for (int i = 0; i < 2000; i++) {
    auto next = std::make_unique<Counting>();
    ks->SetLogHandler(next.get());
    closedPrints += current->whileClosed;
    current = std::move(next);
  }
  stop = true;
  printer.join();
  ks->SetLogHandler(nullptr);
  EXPECT_EQ(0, closedPrints + current->whileClosed);
}

TEST(KernelShutdownDeathTest, ClassStillReferencedIsReported) {
  EXPECT_DEATH(
      {
        // The listing is printed output: let it reach the death test's capture.
        dup2(fileno(stderr), fileno(stdout));
        zKernelServer* ks = new zKernelServer;
        ks->AddPackage(ztest_package);
        ks->CreateObject("ztestleaf");  // never released
        delete ks;
      },
      "~zKernelServer\\(\\): ref_count error cleaning up class list!\n"
      "Offending classes:\n"
      "(.*\n)*ztestleaf: refcount 1\n"
      "(.*\n)*zKernelServer: Refcount errors occured during cleanup, check log for details!");
}

TEST(KernelShutdown, CleanShutdownDeletesEveryClass) {
  // Two kernels in a row: the first one's shutdown leaves nothing behind.
  for (int k = 0; k < 2; k++) {
    zKernelServer* ks = new zKernelServer;
    ks->AddPackage(ztest_package);
    zRoot* o = ks->New("ztestleaf", "/usr/leaf");
    zObject* loose = ks->CreateObject("ztestnode");
    loose->Release();
    EXPECT_NE(nullptr, o);
    delete ks;
    EXPECT_EQ(nullptr, zKernelServer::Instance());
  }
}
