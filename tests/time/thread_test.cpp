// Threads and synchronisation: mutex, event, thread-safe list, message
// nodes and the worker thread's start-up and shutdown handshake.
#include <gtest/gtest.h>

#include "common/assertbanner.h"
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "kernel/zevent.h"
#include "kernel/zmsgnode.h"
#include "kernel/zmutex.h"
#include "kernel/zthread.h"
#include "kernel/zthreadsafelist.h"

namespace {

using ztest::kAssertBanner;

// Returns elapsed seconds on the monotonic clock. The polling loops below use it as a 10-second
// bailout, so a hung thread fails the test instead of hanging the run.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---------------------------------------------------------------------------
// zMutex

TEST(MutexTest, SameThreadMayTakeItAgainAndOthersWaitForTheLastUnlock) {
  zMutex m;
  // The mutex is recursive: the same thread locks it twice here and must unlock it twice before
  // any other thread can take it.
  m.Lock();
  m.Lock();
  EXPECT_TRUE(m.IsLockedByCaller());

  std::atomic<bool> otherGotIt{false};
  std::atomic<bool> tried{false};
  std::atomic<bool> tryResult{true};
  std::thread other([&] {
    // While the main thread holds the lock, TryLock has to fail at once. Lock then blocks until
    // the main thread's last Unlock.
    tryResult = m.TryLock();
    tried = true;
    m.Lock();
    otherGotIt = true;
    m.Unlock();
  });
  auto start = std::chrono::steady_clock::now();
  while (!tried.load() && SecondsSince(start) < 10.0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(tryResult.load());
  m.Unlock();  // still held once
  // Gives the other thread 50 ms to acquire the lock if the first Unlock had wrongly released it.
  // The hold count is still one, so it must not get it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(otherGotIt.load());
  // This second Unlock releases the lock. join then waits for the other thread to take it and give
  // it back.
  m.Unlock();
  other.join();
  EXPECT_TRUE(otherGotIt.load());
  EXPECT_FALSE(m.IsLockedByCaller());
}

TEST(MutexTest, ItsHolderMayDestroyIt) {
  // A hierarchy object takes its own lock before it deletes itself.
  zMutex* m = new zMutex;
  // Deleting a mutex while the calling thread holds it must neither assert nor block.
  m->Lock();
  delete m;
  SUCCEED();
}

TEST(MutexDeathTest, UnlockWithoutHoldingIsFatal) {
  // The threadsafe style re-runs the test binary for the dying child. That matters because other
  // tests in this process create threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  zMutex m;
  EXPECT_DEATH(m.Unlock(), kAssertBanner);
}

// ---------------------------------------------------------------------------
// zEvent

TEST(EventTest, StartsUnsignalledAndResetsWhenAWaitSucceeds) {
  zEvent ev;
  // A zero timeout only polls. A fresh event is unsignalled, so the poll fails.
  EXPECT_FALSE(ev.TimedWait(0.0));
  ev.Signal();
  EXPECT_TRUE(ev.IsSignalled());
  // A successful wait consumes the signal, so the flag clears and the 20 ms wait that follows
  // times out.
  EXPECT_TRUE(ev.TimedWait(0.0));
  EXPECT_FALSE(ev.IsSignalled());
  EXPECT_FALSE(ev.TimedWait(0.02));
}

TEST(EventTest, TwoSignalsBeforeTheWaitReleaseItOnlyOnce) {
  zEvent ev;
  ev.Signal();
  // Signals do not accumulate: two signals release one wait, and the second wait times out after
  // 50 ms.
  ev.Signal();
  ev.Wait();
  EXPECT_FALSE(ev.TimedWait(0.05));
}

TEST(EventTest, OneSignalReleasesOneOfTwoWaiters) {
  zEvent ev;
  std::atomic<int> released{0};
  auto waiter = [&] {
    // Each waiter waits up to 20 s and counts itself only if its wait succeeded.
    if (ev.TimedWait(20.0)) released++;
  };
  std::thread a(waiter), b(waiter);
  // The signal may arrive before either waiter is waiting. It stays set until one wait consumes
  // it, so exactly one thread is still released.
  ev.Signal();
  auto start = std::chrono::steady_clock::now();
  while (released.load() == 0 && SecondsSince(start) < 10.0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The extra 50 ms gives the second waiter time to wake wrongly if one signal had released both.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(1, released.load());
  // A second signal frees the remaining waiter so both joins can complete.
  ev.Signal();
  a.join();
  b.join();
  EXPECT_EQ(2, released.load());
}

// ---------------------------------------------------------------------------
// zMsgNode

TEST(MsgNodeTest, KeepsItsOwnCopyOfTheBytes) {
  char buf[8] = "hello";
  // The size 6 covers "hello" plus its terminator. The node copies these bytes when it is built,
  // so overwriting buf afterwards leaves the node's copy intact.
  zMsgNode node(buf, 6);
  strcpy(buf, "xxxxx");
  ASSERT_EQ(6, node.GetMsgSize());
  EXPECT_STREQ("hello", static_cast<const char*>(node.GetMsgPtr()));
  EXPECT_NE(static_cast<void*>(buf), node.GetMsgPtr());
}

TEST(MsgNodeDeathTest, NullBytesOrEmptySizeAreFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  char buf[4] = {1, 2, 3, 4};
  // In the expected output, the assertion banner is followed by the text of the failed expression.
  EXPECT_DEATH(zMsgNode(nullptr, 4), std::string(kAssertBanner) + "\nexpression: buf\n");
  EXPECT_DEATH(zMsgNode(buf, 0), std::string(kAssertBanner) + "\nexpression: size > 0\n");
}

// ---------------------------------------------------------------------------
// zThread

// What a test hands to its worker as user data.
struct WorkerState {
  // Set before ThreadStarted, so the owner can check that construction waited for the worker's
  // start-up code.
  std::atomic<bool> beforeStarted{false};
  std::atomic<bool> stopSeen{false};
  // Set only after ThreadFinished returns, that is, after the owner has let the worker go.
  std::atomic<bool> finished{false};
  // Counts calls of the wakeup function, which increments it under the user-data lock.
  std::atomic<int> wakeups{0};
  // How long the worker keeps running after it sees the stop request, before its final drain.
  std::atomic<int> lingerMs{0};
  std::vector<std::string> received;  // written by the worker only
  zEvent privateEvent;                // what the worker of WakeupWorker blocks on
  // Filled in by the worker from its own pthread attributes; it stays 0 if they cannot be read.
  size_t stackSize = 0;
};

// Drains the thread's message list into the user data.
void Drain(zThread* t, WorkerState* st) {
  // GetMsg returns null once the list is empty. Each message's bytes are copied into received
  // before FreeMsg gives the node back.
  while (zMsgNode* msg = t->GetMsg()) {
    // The string is built with an explicit length, so payloads need no terminator; the posts in
    // MessagesCrossToTheWorker send none.
    st->received.emplace_back(static_cast<const char*>(msg->GetMsgPtr()), (size_t)msg->GetMsgSize());
    t->FreeMsg(msg);
  }
}

// The standard protocol around a message loop; after the stop request it
// lingers for lingerMs and then still touches its list and user data.
unsigned int MessageWorker(zThread* t) {
  // The lock is taken only long enough to fetch the user-data pointer.
  WorkerState* st = static_cast<WorkerState*>(t->LockUserData());
  t->UnlockUserData();
  st->beforeStarted = true;
  t->ThreadStarted();
  while (!t->ThreadStopRequested()) {
    // Each wake-up drains everything that is queued, so several posts handled in one pass are not
    // lost.
    t->WaitMsg();
    Drain(t, st);
  }
  st->stopSeen = true;
  if (st->lingerMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(st->lingerMs.load()));
  // A final drain picks up messages that were queued after the last wake-up.
  // MessagesCrossToTheWorker counts on it to receive all 500.
  Drain(t, st);
  // This call blocks until the owner releases the worker, so finished can only become true during
  // the owner's shutdown.
  t->ThreadFinished();
  st->finished = true;
  return 0;
}

TEST(ThreadTest, ConstructorReturnsOnlyAfterThreadStarted) {
  WorkerState st;
  auto slowStart = [](zThread* t) -> unsigned int {
    // Delays ThreadStarted by 100 ms. If the constructor returned before ThreadStarted,
    // beforeStarted would still be false at the check below.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    WorkerState* s = static_cast<WorkerState*>(t->LockUserData());
    t->UnlockUserData();
    s->beforeStarted = true;
    t->ThreadStarted();
    while (!t->ThreadStopRequested()) t->WaitMsg();
    t->ThreadFinished();
    return 0;
  };
  zThread* t = new zThread(slowStart, 1, 0, nullptr, nullptr, &st);
  EXPECT_TRUE(st.beforeStarted.load());
  EXPECT_FALSE(t->ThreadStopRequested());
  EXPECT_FALSE(t->ThreadIsStopped());
  delete t;
}

TEST(ThreadTest, ShutdownWaitsForTheWorkerWithoutATimeLimit) {
  // The worker takes well over half a second to end after the stop request
  // and still uses its message list and user data meanwhile; the destructor
  // must not go on (and free the list) before it is done.
  WorkerState st;
  // The worker lingers 800 ms after the stop request. The 0.75 s bound leaves 50 ms of slack for
  // clock granularity.
  st.lingerMs = 800;
  zThread* t = new zThread(MessageWorker, 1, 0, nullptr, nullptr, &st);
  auto start = std::chrono::steady_clock::now();
  delete t;
  EXPECT_GE(SecondsSince(start), 0.75);
  EXPECT_TRUE(st.stopSeen.load());
  EXPECT_TRUE(st.finished.load());
}

TEST(ThreadTest, ThreadFinishedHoldsTheWorkerUntilTheOwnerLetsItGo) {
  std::atomic<bool> finished{false};
  struct Ctx {
    std::atomic<bool>* finished;
  } ctx{&finished};
  auto worker = [](zThread* t) -> unsigned int {
    Ctx* c = static_cast<Ctx*>(t->LockUserData());
    t->UnlockUserData();
    t->ThreadStarted();
    t->ThreadFinished();  // ends its work at once, but waits for the owner
    // ThreadFinished has returned at this point, so the owner has let the worker go and
    // ThreadIsStopped is expected to be true.
    c->finished->store(t->ThreadIsStopped());
    return 0;
  };
  zThread* t = new zThread(worker, 1, 0, nullptr, nullptr, &ctx);
  // After 50 ms the worker is still parked in ThreadFinished, so neither side sees it as stopped
  // yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(finished.load());
  EXPECT_FALSE(t->ThreadIsStopped());
  delete t;
  EXPECT_TRUE(finished.load());
}

void SignalPrivateEvent(zThread* t) {
  // The wakeup function holds the user-data lock while it counts the call and signals the worker's
  // private event.
  WorkerState* st = static_cast<WorkerState*>(t->LockUserData());
  st->wakeups++;
  st->privateEvent.Signal();
  t->UnlockUserData();
}

TEST(ThreadTest, WakeupFunctionUnblocksAWorkerBlockedElsewhere) {
  WorkerState st;
  auto worker = [](zThread* t) -> unsigned int {
    WorkerState* s = static_cast<WorkerState*>(t->LockUserData());
    t->UnlockUserData();
    t->ThreadStarted();
    while (!t->ThreadStopRequested()) s->privateEvent.Wait();
    s->stopSeen = true;
    t->ThreadFinished();
    return 0;
  };
  zThread* t = new zThread(worker, 2, 0, SignalPrivateEvent, nullptr, &st);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  delete t;
  // Over the thread's whole life the wakeup function ran exactly once, during delete.
  EXPECT_EQ(1, st.wakeups.load());
  EXPECT_TRUE(st.stopSeen.load());
}

TEST(ThreadTest, MessagesCrossToTheWorkerInOrderAsCopies) {
  WorkerState st;
  zThread* t = new zThread(MessageWorker, 0, 0, nullptr, nullptr, &st);
  const int count = 500;
  char buf[32];
  for (int i = 0; i < count; i++) {
    // n excludes the terminator, so only the visible characters are posted.
    int n = snprintf(buf, sizeof(buf), "msg %d", i);
    t->PostMsg(buf, n);
    // Overwriting the buffer after each post proves that the queued message is a separate copy.
    strcpy(buf, "overwritten");  // the queued message is a copy
    // Pauses on every 50th message (10 times in all), so the worker wakes and drains several times
    // while posts are still coming in.
    if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  delete t;  // drains what is left before it ends
  ASSERT_EQ((size_t)count, st.received.size());
  // Messages must arrive in posting order, and the final drain leaves none behind.
  for (int i = 0; i < count; i++) EXPECT_EQ("msg " + std::to_string(i), st.received[i]);
}

TEST(ThreadTest, SeveralProducersHandMessagesThroughAnExternalList) {
  // Workers produce into a list that the main thread owns and consumes,
  // draining the whole list after each wake-up.
  zThreadSafeList list;
  const int perProducer = 300;
  auto producer = [](zThread* t) -> unsigned int {
    int id = *static_cast<int*>(t->LockUserData());
    t->UnlockUserData();
    t->ThreadStarted();
    for (int i = 0; i < perProducer; i++) {
      int payload[2] = {id, i};
      // Each 8-byte payload carries the producer id and a per-producer sequence number.
      t->PostMsg(payload, sizeof(payload));
    }
    t->ThreadFinished();
    return 0;
  };
  // ids outlives every thread, because all threads are deleted before this scope ends.
  int ids[3] = {0, 1, 2};
  std::vector<zThread*> threads;
  for (int& id : ids) threads.push_back(new zThread(producer, 1, 0, nullptr, &list, &id));

  std::vector<int> next(3, 0);
  int total = 0;
  auto start = std::chrono::steady_clock::now();
  while (total < 3 * perProducer && SecondsSince(start) < 10.0) {
    // Wake-ups may coalesce, since signals do not accumulate, so each pass drains the whole list.
    // The 0.1 s timeout also guards against a missed signal.
    list.TimedWaitEvent(0.1);
    list.Lock();
    while (zNode* n = list.RemHead()) {
      zMsgNode* msg = static_cast<zMsgNode*>(n);
      ASSERT_EQ((int)(2 * sizeof(int)), msg->GetMsgSize());
      const int* payload = static_cast<const int*>(msg->GetMsgPtr());
      ASSERT_GE(payload[0], 0);
      ASSERT_LT(payload[0], 3);
      // Each producer's own order must hold. How the three producers interleave is not checked.
      EXPECT_EQ(next[payload[0]], payload[1]);  // each producer's order holds
      next[payload[0]] = payload[1] + 1;
      total++;
      // Nodes taken from an external list belong to the consumer, which deletes them itself.
      delete msg;
    }
    list.Unlock();
  }
  for (zThread* t : threads) delete t;
  EXPECT_EQ(3 * perProducer, total);
}

TEST(ThreadTest, OwnListIsEmptiedAtShutdownButAnExternalListKeepsItsNodes) {
  auto idle = [](zThread* t) -> unsigned int {
    t->ThreadStarted();
    t->ThreadFinished();
    return 0;
  };
  // Own list: the nodes die with the thread (the leak checker watches).
  zThread* own = new zThread(idle, 1, 0, nullptr, nullptr, nullptr);
  // The idle worker never reads these messages. Deleting the thread has to free them along with
  // its own list.
  own->PostMsg("a", 1);
  own->PostMsg("b", 1);
  delete own;

  zThreadSafeList list;
  zThread* ext = new zThread(idle, 1, 0, nullptr, &list, nullptr);
  // GetMsgList returns the external list it was given, not a list of its own.
  EXPECT_EQ(&list, ext->GetMsgList());
  ext->PostMsg("a", 1);
  ext->PostMsg("bc", 2);
  delete ext;
  int left = 0;
  list.Lock();
  while (zNode* n = list.RemHead()) {
    left++;
    delete static_cast<zMsgNode*>(n);
  }
  list.Unlock();
  // Both nodes are still in the external list after the thread is gone; the test frees them itself
  // above.
  EXPECT_EQ(2, left);
}

TEST(ThreadTest, StackIsLargeEnoughWhateverWasAsked) {
  struct Case {
    int requested;
    size_t atLeast;
  };
  // Requests of 0 and 4096 bytes both expect at least 64 KiB, while a large request expects at
  // least what was asked.
  const Case cases[] = {{0, 64 * 1024}, {4096, 64 * 1024}, {2500000, 2500000}};
  for (const Case& c : cases) {
    WorkerState st;
    auto worker = [](zThread* t) -> unsigned int {
      WorkerState* s = static_cast<WorkerState*>(t->LockUserData());
      t->UnlockUserData();
      pthread_attr_t attr;
      // pthread_getattr_np reports the stack of the running thread. If it fails, stackSize stays 0
      // and the check below fails.
      if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &s->stackSize);
        pthread_attr_destroy(&attr);
      }
      // Uses far more than 4096 bytes of stack.
      volatile char scratch[48 * 1024];
      // Touches a 48 KiB array every 512 bytes. volatile keeps the writes, which would overrun a
      // stack of only the 4096 bytes requested.
      for (size_t i = 0; i < sizeof(scratch); i += 512) scratch[i] = (char)i;
      t->ThreadStarted();
      t->ThreadFinished();
      return scratch[512];
    };
    zThread* t = new zThread(worker, 3, c.requested, nullptr, nullptr, &st);
    // GetStackSize is the owner's view; st.stackSize is what the worker itself measured.
    EXPECT_GE(t->GetStackSize(), c.atLeast) << "requested " << c.requested;
    EXPECT_GE(st.stackSize, c.atLeast) << "requested " << c.requested;
    delete t;
  }
}

// Shared with the worker of UserDataIsGuardedWhileTheOwnerHoldsIt.
struct GuardCtx {
  zEvent go;
  std::atomic<bool> workerHasData{false};
};
// The worker lambda captures nothing, so it reaches the test's context through this global.
GuardCtx* guardCtx = nullptr;

TEST(ThreadTest, UserDataIsGuardedWhileTheOwnerHoldsIt) {
  GuardCtx ctx;
  guardCtx = &ctx;
  // The worker fetches its user data only when told, so the owner can hold
  // the lock first.
  auto worker = [](zThread* t) -> unsigned int {
    t->ThreadStarted();
    guardCtx->go.Wait();
    GuardCtx* locked = static_cast<GuardCtx*>(t->LockUserData());
    locked->workerHasData = true;
    t->UnlockUserData();
    t->ThreadFinished();
    return 0;
  };
  zThread* t = new zThread(worker, 1, 0, nullptr, nullptr, &ctx);
  // The owner takes the user-data lock before releasing the worker, and LockUserData hands back
  // the pointer passed at construction.
  EXPECT_EQ(&ctx, t->LockUserData());
  ctx.go.Signal();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // During these 50 ms the worker must be blocked in LockUserData, so it has not touched the data
  // yet.
  EXPECT_FALSE(ctx.workerHasData.load());
  // Unlocking lets the worker in. delete then waits until it has finished.
  t->UnlockUserData();
  delete t;
  EXPECT_TRUE(ctx.workerHasData.load());
  // Reset so no later code sees a pointer to this test's dead stack object.
  guardCtx = nullptr;
}

TEST(ThreadTest, WithoutUserDataLockUserDataReturnsNull) {
  auto idle = [](zThread* t) -> unsigned int {
    t->ThreadStarted();
    t->ThreadFinished();
    return 0;
  };
  zThread* t = new zThread(idle, 1, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(nullptr, t->LockUserData());
  // With no user data, the unlock must still be harmless.
  t->UnlockUserData();  // nothing was taken, nothing is given back
  delete t;
}

TEST(ThreadDeathTest, MissingThreadFunctionOrEmptyMessageIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The expected output names the failed expression, _thread_func, after the banner.
  EXPECT_DEATH(new zThread(nullptr, 1, 0, nullptr, nullptr, nullptr),
               std::string(kAssertBanner) + "\nexpression: _thread_func\n");
  auto idle = [](zThread* t) -> unsigned int {
    t->ThreadStarted();
    t->ThreadFinished();
    return 0;
  };
  // A zero-size post asserts with the same expression text, size > 0, that zMsgNode uses.
  EXPECT_DEATH(
      {
        zThread t(idle, 1, 0, nullptr, nullptr, nullptr);
        t.PostMsg("x", 0);
      },
      std::string(kAssertBanner) + "\nexpression: size > 0\n");
}

}  // namespace
