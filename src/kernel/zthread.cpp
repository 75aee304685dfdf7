// zThread: worker thread on pthreads with the start-up and shutdown handshake.
#include "kernel/zthread.h"

#include <unistd.h>

#include "kernel/zmsgnode.h"
#include "kernel/ztypes.h"

namespace {

// Bytes of stack for a request: at least MinStackSize, whole pages.
size_t StackSizeFor(int requested) {
  size_t size = requested > 0 ? (size_t)requested : 0;
  if (size < (size_t)zThread::MinStackSize) size = (size_t)zThread::MinStackSize;
  long page = sysconf(_SC_PAGESIZE);
  if (page > 0) size = (size + (size_t)page - 1) / (size_t)page * (size_t)page;
  return size;
}

}  // namespace

zThread::zThread(zThreadFunc _thread_func, int priority, int stackSize, zThreadWakeupFunc wakeupFunc,
                 zThreadSafeList* extMsgList, void* userData)
    : stopRequested(false),
      threadStopped(false),
      threadFunc(_thread_func),
      wakeupFunc(wakeupFunc),
      msgList(nullptr),
      externalMsgList(false),
      userData(userData),
      priority(priority),
      stackSize(StackSizeFor(stackSize)),
      thread(),
      started(false) {
  z_assert(_thread_func);
  if (extMsgList) {
    this->msgList = extMsgList;
    this->externalMsgList = true;
  } else {
    this->msgList = new zThreadSafeList;
  }

  // Priorities have no effect here: every worker runs at the default one.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, this->stackSize);
  if (0 == rc) rc = pthread_create(&this->thread, &attr, zThread::ThreadEntry, this);
  pthread_attr_destroy(&attr);
  if (rc != 0) z_assert_failed("this->thread", __FILE__, __LINE__);

  // Synchronous start: return only once the thread function is past ThreadStarted.
  this->startupEvent.Wait();
}

zThread::~zThread() {
  // The worker cannot wait for its own end.
  z_assert2(!pthread_equal(pthread_self(), this->thread), "zThread deleted by its own thread");
  this->stopRequested = true;
  if (this->wakeupFunc) this->wakeupFunc(this);
  // A worker of this class normally blocks in WaitMsg: wake it there too,
  // unless an external list belongs to an owner that wakes it itself.
  if (!this->externalMsgList || !this->wakeupFunc) this->msgList->SignalEvent();
  this->shutdownEvent.Signal();

  // Wait for the thread without a time limit: what follows frees the list
  // and the events the worker uses, so it must have ended first.
  pthread_join(this->thread, nullptr);

  if (!this->externalMsgList) {
    this->msgList->Lock();
    while (zNode* node = this->msgList->RemHead()) {
      delete static_cast<zMsgNode*>(node);
    }
    this->msgList->Unlock();
    delete this->msgList;
  }
  this->msgList = nullptr;
}

void* zThread::ThreadEntry(void* arg) {
  zThread* self = static_cast<zThread*>(arg);
  self->threadFunc(self);
  // A thread function that returned without announcing itself would leave
  // the creator waiting forever: release it now.
  if (!self->started.exchange(true)) self->startupEvent.Signal();
  return nullptr;
}

void zThread::ThreadStarted() {
  if (!this->started.exchange(true)) this->startupEvent.Signal();
}

bool zThread::ThreadStopRequested() const { return this->stopRequested; }

void zThread::ThreadFinished() {
  this->shutdownEvent.Wait();
  this->threadStopped = true;
}

bool zThread::ThreadIsStopped() const { return this->threadStopped; }

void* zThread::LockUserData() {
  if (this->userData) this->userDataMutex.Lock();
  return this->userData;
}

void zThread::UnlockUserData() {
  if (this->userData) this->userDataMutex.Unlock();
}

void zThread::PostMsg(const void* buf, int size) {
  z_assert(buf);
  z_assert(size > 0);
  zMsgNode* msg = new zMsgNode(buf, size);
  this->msgList->Lock();
  this->msgList->AddTail(msg);
  this->msgList->Unlock();
  this->msgList->SignalEvent();
}

zMsgNode* zThread::GetMsg() {
  this->msgList->Lock();
  zMsgNode* msg = static_cast<zMsgNode*>(this->msgList->RemHead());
  this->msgList->Unlock();
  return msg;
}

void zThread::FreeMsg(zMsgNode* msg) { delete msg; }

void zThread::WaitMsg() { this->msgList->WaitEvent(); }

zThreadSafeList* zThread::GetMsgList() const { return this->msgList; }

void zThread::Sleep(float seconds) { z_sleep((double)seconds); }

size_t zThread::GetStackSize() const { return this->stackSize; }

int zThread::GetPriority() const { return this->priority; }
