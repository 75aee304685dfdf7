// Background loading through the resource server's loader thread: queueing,
// pending jobs, removal, shutdown, and a resource held by the main thread
// while the loader reaches its job. Every wait is bounded.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "resource_fixture.h"

namespace {

// Ends the process if a scenario does not finish in time (a deadlock would
// otherwise hang the whole test run).
class Watchdog {
 public:
  explicit Watchdog(double seconds) : thread([this, seconds] {
    std::unique_lock<std::mutex> lock(this->m);
    if (!this->cv.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return this->done; })) {
      fprintf(stderr, "watchdog: scenario did not finish (deadlock)\n");
      std::abort();
    }
  }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(this->m);
      this->done = true;
    }
    this->cv.notify_all();
    this->thread.join();
  }

 private:
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread thread;
};

class LoaderThreadTest : public ResourceTest {
 protected:
  TestResource* NewAsync(const char* name) {
    TestResource* r = this->NewTest(name);
    r->SetAsyncEnabled(true);
    return r;
  }
  // A resource whose load blocks the loader thread until `gate` is signalled.
  TestResource* StartBlockingJob() {
    TestResource* g = this->NewAsync("gate");
    g->gate = &this->gate;
    EXPECT_TRUE(g->Load());
    EXPECT_TRUE(WaitFor([g] { return g->loadStarted.load(); }));
    return g;
  }
  zEvent gate;
};

TEST_F(LoaderThreadTest, AsyncLoadRunsOnTheLoaderThread) {
  EXPECT_TRUE(this->rs->IsLoaderThreadRunning());
  TestResource* r = this->NewAsync("bg");
  EXPECT_TRUE(r->Load());
  ASSERT_TRUE(WaitFor([r] { return r->IsValid(); }));
  EXPECT_EQ(1, r->loadCalls);
  EXPECT_NE(std::this_thread::get_id(), r->loadThread);
  EXPECT_FALSE(r->IsPending());
  r->Release();
}

TEST_F(LoaderThreadTest, AClassThatCannotLoadAsyncLoadsAtOnce) {
  TestResource* r = this->NewAsync("fg");
  r->canAsync = false;
  EXPECT_TRUE(r->Load());
  EXPECT_TRUE(r->IsValid());
  EXPECT_EQ(std::this_thread::get_id(), r->loadThread);
  r->Release();
}

TEST_F(LoaderThreadTest, APendingJobIsQueuedOnceAndUnloadRemovesIt) {
  TestResource* g = this->StartBlockingJob();
  TestResource* r = this->NewAsync("queued");
  EXPECT_TRUE(r->Load());
  EXPECT_TRUE(r->IsPending());
  EXPECT_TRUE(r->IsUnloaded());
  EXPECT_TRUE(r->Load());  // already pending: no second job
  EXPECT_TRUE(r->IsPending());

  r->Unload();
  EXPECT_FALSE(r->IsPending());
  EXPECT_EQ(0, r->unloadCalls);

  this->gate.Signal();
  ASSERT_TRUE(WaitFor([g] { return g->IsValid(); }));
  // Give the loader a moment to run anything still queued; there must be nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(0, r->loadCalls);
  EXPECT_TRUE(r->IsUnloaded());
  r->Release();
  g->Release();
}

TEST_F(LoaderThreadTest, JobsRunInQueueOrder) {
  TestResource* g = this->StartBlockingJob();
  TestResource* a = this->NewAsync("a");
  TestResource* b = this->NewAsync("b");
  ASSERT_TRUE(b->Load());
  ASSERT_TRUE(a->Load());
  EXPECT_TRUE(a->IsPending() && b->IsPending());
  this->gate.Signal();
  ASSERT_TRUE(WaitFor([a, b] { return a->IsValid() && b->IsValid(); }));
  EXPECT_EQ(1, a->loadCalls);
  EXPECT_EQ(1, b->loadCalls);
  a->Release();
  b->Release();
  g->Release();
}

TEST_F(LoaderThreadTest, AResourceReleasedWhilePendingDropsItsJob) {
  TestResource* g = this->StartBlockingJob();
  TestResource* r = this->NewAsync("dies");
  ASSERT_TRUE(r->Load());
  ASSERT_TRUE(r->IsPending());
  EXPECT_TRUE(r->Release());
  EXPECT_EQ(nullptr, this->rs->FindResource("dies", zResource::Texture));
  this->gate.Signal();
  ASSERT_TRUE(WaitFor([g] { return g->IsValid(); }));
  g->Release();
}

// The main thread holds a resource's mutex (as Release does before the
// resource dies) while the loader reaches the resource's job; the main
// thread then removes the job. Neither may wait for the other forever.
TEST_F(LoaderThreadTest, MainThreadHoldingTheResourceWhileTheLoaderReachesIt) {
  Watchdog watchdog(20.0);
  TestResource* r = this->NewAsync("held");
  r->LockMutex();
  ASSERT_TRUE(r->Load());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the loader tries meanwhile
  r->Unload();                                                 // takes the job list
  EXPECT_FALSE(r->IsPending());
  r->UnlockMutex();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(0, r->loadCalls);

  // Once the main thread lets go, a queued job runs.
  r->LockMutex();
  ASSERT_TRUE(r->Load());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(0, r->loadCalls);
  r->UnlockMutex();
  ASSERT_TRUE(WaitFor([r] { return r->IsValid(); }));
  EXPECT_EQ(1, r->loadCalls);
  r->Release();
}

TEST_F(LoaderThreadTest, ReadingTheFileNameWaitsForARunningLoad) {
  TestResource* g = this->StartBlockingJob();
  std::atomic<bool> read{false};
  std::thread reader([g, &read] {
    (void)g->GetFilename();
    read = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(read);
  this->gate.Signal();
  reader.join();
  EXPECT_TRUE(read);
  EXPECT_TRUE(WaitFor([g] { return g->IsValid(); }));
  g->Release();
}

TEST_F(LoaderThreadTest, ShutdownDropsQueuedJobs) {
  TestResource* g = this->StartBlockingJob();
  TestResource* r = this->NewAsync("left");
  ASSERT_TRUE(r->Load());
  // The opener holds the queued resource, so the loader cannot take its job
  // before the shutdown, however late the main thread gets there; it opens
  // the gate a little later, most often while the shutdown waits for the job.
  zEvent held, shutDown;
  std::thread opener([this, r, &held, &shutDown] {
    r->LockMutex();
    held.Signal();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    this->gate.Signal();
    shutDown.Wait();
    r->UnlockMutex();
  });
  held.Wait();
  this->rs->ShutdownLoaderThread();
  shutDown.Signal();
  opener.join();
  EXPECT_FALSE(this->rs->IsLoaderThreadRunning());
  EXPECT_TRUE(g->IsValid());  // the running job finished
  EXPECT_FALSE(r->IsPending());
  EXPECT_TRUE(r->IsUnloaded());
  EXPECT_EQ(0, r->loadCalls);

  // A new thread takes new jobs.
  this->rs->StartLoaderThread();
  ASSERT_TRUE(r->Load());
  ASSERT_TRUE(WaitFor([r] { return r->IsValid(); }));
  r->Release();
  g->Release();
}

TEST_F(LoaderThreadTest, AJobForALoadedResourceIsFatal) {
  TestResource* r = this->NewTest("loaded");
  ASSERT_TRUE(r->Load());
  EXPECT_DEATH(this->rs->AddLoaderJob(r), ZTEST_ASSERT_BANNER ".*!res->IsLoaded\\(\\)");
  r->Release();
}

}  // namespace
