/*
  zSignalServer: runs commands at a later time (script class
  "zsignalserver", superclass "zroot", a singleton).

  PostCmd queues a command (a signal command or any other) for an object
  with a delay in seconds relative to the time server's frame time; Trigger
  runs every queued command whose due time has come, in due order. The queue
  is a fixed pool of 512 entries: a full queue refuses the command. A queued
  command belongs to the server until it has run (then it goes back to its
  prototype) or the server dies; its object is held by a zRef, so a command
  whose object died is dropped without running.

  Nothing in the engine creates the server or calls its Trigger; a script
  creates one with "new zsignalserver /sys/servers/signal" and code that
  wants posted commands to run calls Trigger with the time server's frame
  time:

      zSignalServer* ss = zSignalServer::Instance();
      ss->PostCmd(0.5, obj, cmd);     // cmd from proto->NewCmd(), now owned by ss
      ss->Trigger(zTimeServer::Instance()->GetFrameTime());

  Among equal due times the command posted last runs first. A command posted
  while Trigger runs (by a command that Trigger runs) waits for the next
  Trigger, so a command that re-posts itself cannot stall the caller.
  Main thread only.
*/
#pragma once

#include "kernel/zref.h"
#include "kernel/zroot.h"
#include "util/zlist.h"
#include "util/znode.h"

class zClass;
class zCmd;
class zKernelServer;

class zSignalServer : public zRoot {
 public:
  // The number of entries in the pool.
  static const int MaxEntries = 512;

  // Registers the singleton (a second one is a fatal assertion) and frees every entry.
  zSignalServer();
  // Returns the commands still queued to their prototypes; clears the singleton.
  ~zSignalServer() override;
  // The singleton, or null when none exists.
  static zSignalServer* Instance() { return Singleton; }

  // Queues `cmd` for `obj` to run `delay` seconds after the frame time; false (nothing changed) when full or invalid.
  bool PostCmd(double delay, zObject* obj, zCmd* cmd);
  // Runs, in due order, every command queued before this call whose due time is at or before `time`.
  void Trigger(double time);
  // The number of queued commands.
  int GetNumQueued() const;
  // The due time of the first queued command, or -1 when the queue is empty.
  double GetNextDueTime() const;
  // Drops every queued command without running it.
  void Clear();

  static zSignalServer* Singleton;

 private:
  // One queued command.
  struct Entry {
    zNode node;              // link in the free list or the queue; user pointer: the entry
    zRef<zObject> target;    // the object the command runs on
    zCmd* cmd = nullptr;     // owned while queued
    double dueTime = 0.0;    // seconds of the time server's clock
    unsigned int serial = 0; // post order, to hold back commands posted during Trigger
  };

  // Hands the entry's command back to its prototype, clears it and frees the entry.
  void Recycle(Entry* e);

  Entry entries[MaxEntries];
  zList freeList;
  zList queue;
  unsigned int nextSerial;
};

// Class-init of "zsignalserver": names the class and links "zroot".
bool zsignalserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zsignalserver".
void* zsignalserver_new();
