// zThreadSafeList: a zList with a mutex and an auto-reset event.
#include "kernel/zthreadsafelist.h"

zThreadSafeList::zThreadSafeList() {}

zThreadSafeList::~zThreadSafeList() {}

void zThreadSafeList::Lock() { this->mutex.Lock(); }

void zThreadSafeList::Unlock() { this->mutex.Unlock(); }

void zThreadSafeList::SignalEvent() { this->event.Signal(); }

void zThreadSafeList::WaitEvent() { this->event.Wait(); }

bool zThreadSafeList::TimedWaitEvent(double seconds) { return this->event.TimedWait(seconds); }
