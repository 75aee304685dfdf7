/*
  zThreadSafeList: a zList shared between threads.

  The list carries a mutex and an auto-reset event. Every change of the list
  happens between Lock and Unlock; a producer signals the event after it has
  added nodes, and a consumer blocked in WaitEvent wakes and drains the whole
  list (one signal wakes one waiter once, signals do not add up).

      producer:                      consumer:
        list.Lock();                   list.WaitEvent();
        list.AddTail(node);            list.Lock();
        list.Unlock();                 while ((n = list.RemHead())) ...
        list.SignalEvent();            list.Unlock();

  The list owns nothing: it must be empty when it is destroyed.
*/
#pragma once

#include "kernel/zevent.h"
#include "kernel/zmutex.h"
#include "util/zlist.h"

class zThreadSafeList : public zList {
 public:
  // Creates an empty list with its mutex and its unsignalled event.
  zThreadSafeList();
  // Closes the event and the mutex; the list must be empty.
  ~zThreadSafeList();

  // Takes the list's mutex.
  void Lock();
  // Gives the list's mutex back.
  void Unlock();
  // Signals the list's event (new entries are there).
  void SignalEvent();
  // Waits without a time-out for the list's event.
  void WaitEvent();
  // Waits at most `seconds` for the list's event; true when it was signalled.
  bool TimedWaitEvent(double seconds);

 private:
  zMutex mutex;
  zEvent event;
};
