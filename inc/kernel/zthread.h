/*
  zThread: a worker thread with a start-up and shutdown handshake, a wake-up
  callback and a message list.

  The owner creates it with `new` and deletes it to stop it. The constructor
  returns only after the thread function has called ThreadStarted. Every
  thread function follows the same protocol:

      unsigned int MyWorker(zThread* t) {
        t->ThreadStarted();
        MyServer* server = (MyServer*)t->LockUserData();
        t->UnlockUserData();
        while (!t->ThreadStopRequested()) {
          t->WaitMsg();                       // or accept(), or a job event
          while (zMsgNode* msg = t->GetMsg()) { ...; t->FreeMsg(msg); }
        }
        t->ThreadFinished();
        return 0;
      }

  The destructor sets the stop request, wakes the worker (through the
  wake-up function, or by signalling the message list when there is none),
  lets ThreadFinished return and waits for the thread to end; it never frees
  anything the worker may still use. A worker that blocks elsewhere must be
  given a wake-up function that unblocks it, or the destructor waits for it.

  Every thread gets at least 256 KiB of stack (a request of 0, or a smaller
  one, is raised to that). The priority (0 below normal, 1 normal, 2 above
  normal) is accepted and has no effect here: all threads run at the
  platform's default priority.
*/
#pragma once

#include <pthread.h>

#include <atomic>

#include "kernel/zevent.h"
#include "kernel/zmutex.h"
#include "kernel/zthreadsafelist.h"

class zThread;
class zMsgNode;

// The body the thread runs; its result is the thread's exit code.
typedef unsigned int (*zThreadFunc)(zThread* thread);
// Called by the destructor to get a blocked thread back to its loop test.
typedef void (*zThreadWakeupFunc)(zThread* thread);

class zThread {
 public:
  // Smallest stack a thread is given, in bytes.
  static const int MinStackSize = 256 * 1024;

  // Starts `threadFunc` on a new thread and waits until it calls ThreadStarted.
  zThread(zThreadFunc _thread_func, int priority, int stackSize, zThreadWakeupFunc wakeupFunc,
          zThreadSafeList* extMsgList, void* userData);
  // Requests the stop, wakes the thread, waits for it to end, frees its own list.
  ~zThread();
  zThread(const zThread&) = delete;
  zThread& operator=(const zThread&) = delete;

  // Announces that the thread runs; the thread function calls it first.
  void ThreadStarted();
  // True once the owner has asked the thread to stop.
  bool ThreadStopRequested() const;
  // Waits until the owner lets the thread go, then marks it stopped; called last.
  void ThreadFinished();
  // True once the thread function has passed ThreadFinished.
  bool ThreadIsStopped() const;

  // Takes the user-data mutex (when there is user data) and returns the user data.
  void* LockUserData();
  // Gives the user-data mutex back (when there is user data).
  void UnlockUserData();

  // Queues a copy of `size` bytes on the message list and signals it.
  void PostMsg(const void* buf, int size);
  // Removes and returns the first queued message, or null.
  zMsgNode* GetMsg();
  // Deletes a message that GetMsg returned (null is ignored).
  void FreeMsg(zMsgNode* msg);
  // Waits for the message list's event.
  void WaitMsg();
  // The thread's message list (its own or the one given at creation).
  zThreadSafeList* GetMsgList() const;

  // Suspends the calling thread for `seconds`.
  void Sleep(float seconds);

  // Stack size the thread was started with, in bytes.
  size_t GetStackSize() const;
  // Priority asked for at creation.
  int GetPriority() const;

 private:
  // Platform entry point: runs the thread function with the zThread.
  static void* ThreadEntry(void* arg);

  zMutex userDataMutex;
  zEvent shutdownEvent;
  zEvent startupEvent;
  std::atomic<bool> stopRequested;
  std::atomic<bool> threadStopped;
  zThreadFunc threadFunc;
  zThreadWakeupFunc wakeupFunc;
  zThreadSafeList* msgList;
  bool externalMsgList;
  void* userData;
  int priority;
  size_t stackSize;
  pthread_t thread;
  std::atomic<bool> started;
};
