/*
  zResourceServer: the singleton that owns the shared resources (script
  class "zresourceserver", created at "/sys/servers/resource").

  Resources live in nine typed pools under "/sys/share/rsrc" (bundle, mesh,
  tex, shd, anim, sndrsrc, sndinst, font, other). A file name becomes a
  resource name by taking its last 31 characters and turning '.', '/', ':'
  and '\' into '_' ("textures:System/cursor.dds" -> textures_System_cursor_dds);
  no name gives "unique0", "unique1", ...

      zResourceServer* rs = zResourceServer::Instance();
      zResource* r = rs->NewResource("zd3d9mesh", "meshes:box.zvx2", zResource::Mesh);  // +1 ref
      zResource* same = rs->FindResource("meshes:box.zvx2", zResource::Mesh);         // no ref
      rs->LoadResources(zResource::Mesh | zResource::Texture);
      rs->OnLost(zResource::DeviceResourceTypes);      // the graphics device, around a reset
      rs->OnRestored(zResource::DeviceResourceTypes);
      r->Release();

  Sharing is checked: a resource is handed out again only to a caller that
  asks with the same name and a class the resource is (IsA). Two different
  names that fold to the same resource name, or the same name asked for with
  an unrelated class, get resources of their own; the later one is named
  with a numbered suffix ("..._2").

  The server owns one background loader thread. A resource whose
  asynchronous loading is enabled, and whose class can load asynchronously,
  queues itself with AddLoaderJob from Load; the thread runs the job's
  LoadResource while holding the resource's object mutex.
*/
#pragma once

#include "kernel/zref.h"
#include "kernel/zroot.h"
#include "kernel/zthreadsafelist.h"
#include "resource/zresource.h"

class zThread;

class zResourceServer : public zRoot {
 public:
  // Makes itself the singleton, creates the pools and starts the loader thread.
  zResourceServer();
  // Stops the loader thread, unloads every resource and clears the singleton.
  ~zResourceServer() override;
  // The singleton (asserted to exist).
  static zResourceServer* Instance();

  // The resource of that name in the pool of `rsrcType`, or null; the count is not changed.
  virtual zResource* FindResource(const char* rsrcName, zResource::Type rsrcType);
  // The shared resource of that name (one more reference), created as `className` when absent.
  virtual zResource* NewResource(const char* className, const char* rsrcName, zResource::Type rsrcType);
  // Unloads every resource of the types in the mask (bundles too when meshes, textures or animations are named).
  virtual void UnloadResources(int typeMask);
  // Loads every unloaded resource of the types in the mask; true when every load succeeded.
  virtual bool LoadResources(int typeMask);
  // Tells every resource of the types in the mask that the device was lost.
  virtual void OnLost(int typeMask);
  // Tells every resource of the types in the mask that the device is back.
  virtual void OnRestored(int typeMask);

  // Writes the resource name for a file name (or a new unique name for null) into `buf`; returns `buf`.
  char* GetResourceId(const char* rsrcName, char* buf, int bufSize);
  // The pool object of exactly one type bit.
  zRoot* GetResourcePool(zResource::Type rsrcType);
  // Number of resources in the pool of a type.
  int GetNumResources(zResource::Type rsrcType);
  // Sum of GetByteSize over the pool of a type.
  int GetResourceByteSize(zResource::Type rsrcType);

  // Starts the loader thread (there must be none).
  void StartLoaderThread();
  // Stops the loader thread and drops every job that is still queued.
  void ShutdownLoaderThread();
  // True while the loader thread runs.
  bool IsLoaderThreadRunning() const { return this->loaderThread != nullptr; }
  // Queues a loader job for an unloaded resource that has none pending, and wakes the thread.
  void AddLoaderJob(zResource* res);
  // Drops the pending loader job of a resource, if it has one.
  void RemLoaderJob(zResource* res);
  // True while the resource's job is queued.
  bool IsJobPending(zResource* res);

  // Device-loss hook: the walk a lost device runs (OnLost over the device resource types).
  void SimulateDeviceLost() { this->OnLost(zResource::DeviceResourceTypes); }
  // Device-loss hook: the walk a reset device runs (OnRestored over the device resource types).
  void SimulateDeviceRestored() { this->OnRestored(zResource::DeviceResourceTypes); }

 private:
  // What a walk over the pools does to each resource.
  enum WalkAction { WalkUnload, WalkLoad, WalkLost, WalkRestored };

  // Runs an action on every resource of every pool in the mask; ANDs the load results.
  bool WalkPools(int typeMask, WalkAction action);
  // The resource named `id` in `pool` if it was asked for as `rsrcName` and is a `className`
  // (null: any class); else another resource of the pool that was; else null.
  zResource* FindShared(zRoot* pool, const char* id, const char* rsrcName, const char* className);
  // Turns `id` into a name that no object of `pool` carries yet.
  void MakeFreeName(zRoot* pool, char* id, int bufSize);
  // The loader thread's body.
  static unsigned int LoaderThreadFunc(zThread* thread);
  // Wakes the loader thread when it is asked to stop.
  static void LoaderThreadWakeupFunc(zThread* thread);
  // Runs every queued job (on the loader thread).
  void RunLoaderJobs(zThread* thread);

  static zResourceServer* Singleton;

  int uniqueNameCounter;
  zRef<zRoot> refMeshPool;
  zRef<zRoot> refTexPool;
  zRef<zRoot> refShdPool;
  zRef<zRoot> refAnimPool;
  zRef<zRoot> refSndRsrcPool;
  zRef<zRoot> refSndInstPool;
  zRef<zRoot> refFontPool;
  zRef<zRoot> refBundlePool;
  zRef<zRoot> refOtherPool;
  zThreadSafeList jobList;
  zThread* loaderThread;
  zClass* resourceClass;
};

// Class-init of "zresourceserver".
bool zresourceserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zresourceserver".
void* zresourceserver_new();
