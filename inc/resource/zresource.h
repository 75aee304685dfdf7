/*
  zResource: the base of every loadable, shared, named piece of data
  (textures, shaders, meshes, fonts, animations, sounds, bundles...).

  A resource is an object in the named hierarchy, created by class name in
  one of the resource server's typed pools (zResourceServer::NewResource) and
  shared by name: whoever asks for a resource that already exists gets the
  same object with its count raised, and releases it with Release when done.

      zResource* tex = rsrcServer->NewResource("zd3d9texture", "textures:a.dds", zResource::Texture);
      if (!tex->IsLoaded()) {
        tex->SetFilename("textures:a.dds");
        if (!tex->Load()) ...                 // LoadResource ran (or a job was queued)
      }
      ...
      tex->Release();

  Users call only Load and Unload. A subclass implements LoadResource,
  UnloadResource, OnLost, OnRestored, GetByteSize and, where it can load in
  the background, CanLoadAsync; it sets the state itself as it goes (Valid or
  Empty, Unloaded, Lost). The base never changes the state. A resource must be
  Unloaded when it dies, so every subclass's destructor unloads first.

  Threads: the resource server's loader thread may run LoadResource of a
  resource whose asynchronous loading is enabled. It holds the resource's
  object mutex (zRoot::LockMutex) for the whole load; GetFilename,
  SetFilename, a synchronous Load and Unload take the same mutex, so they wait
  for a load in progress. The state is atomic: the draw loop reads it for
  every mesh and texture it sets, without taking a lock.
*/
#pragma once

#include <atomic>

#include "kernel/zautoref.h"
#include "kernel/zmutex.h"
#include "kernel/zroot.h"
#include "util/znode.h"
#include "util/zstring.h"

// Longest hierarchy name of a resource plus its terminating zero.
#ifndef Z_MAXNAMELEN
#define Z_MAXNAMELEN 32
#endif

class zFile;
class zResourceLoader;
class zResourceServer;

class zResource : public zRoot {
 public:
  // Where a resource stands; only an Unloaded resource may be destroyed.
  enum State {
    Unloaded = 0,  // no data
    Valid = 1,     // loaded and usable
    Lost = 2,      // device data released after a lost device; still counts as loaded
    Empty = 3,     // exists without content, to be filled by its owner; counts as loaded
  };

  // Resource types, one bit each; a type mask is their sum.
  enum Type {
    Bundle = (1 << 0),
    Mesh = (1 << 1),
    Texture = (1 << 2),
    Shader = (1 << 3),
    Animation = (1 << 4),
    SoundResource = (1 << 5),
    SoundInstance = (1 << 6),
    Font = (1 << 7),
    Other = (1 << 8),

    AllResourceTypes = 511,             // every pool
    InvalidResourceType = 0x40000000,   // no type; bounds the loops over type bits
  };

  // The types whose data lives on the graphics device (Mesh, Texture, Shader, Font).
  static constexpr int DeviceResourceTypes = Mesh | Texture | Shader | Font;

  // Unloaded, no file, a fresh unique id.
  zResource();
  // Asserts the Unloaded state, then drops a pending loader job.
  ~zResource() override;

  // True when the class can load on the loader thread; false in the base.
  virtual bool CanLoadAsync() const;
  // Loads from an open file at a byte offset; the base stops the program.
  virtual bool Load(zFile* file, int offset, int length);
  // Loads the resource unless it is loaded already, at once or through the loader thread.
  virtual bool Load();
  // Drops a pending loader job, then unloads a loaded resource.
  virtual void Unload();
  // Bytes the resource occupies; 0 in the base.
  virtual int GetByteSize();

  // The resource's state (an acquiring read: what a loader wrote before setting it is seen).
  State GetState() const { return this->state.load(std::memory_order_acquire); }
  // Sets the state (a releasing write).
  void SetState(State s) { this->state.store(s, std::memory_order_release); }
  // True when the state is not Unloaded.
  bool IsLoaded() const { return this->GetState() != Unloaded; }
  // True when the state is Valid.
  bool IsValid() const { return this->GetState() == Valid; }
  // True when the state is Unloaded.
  bool IsUnloaded() const { return this->GetState() == Unloaded; }
  // True while a loader job for the resource waits in the server's job list.
  bool IsPending();

  // A copy of the file name (under the object mutex, so it waits for a running load).
  zString GetFilename();
  // Sets the file name (under the object mutex).
  void SetFilename(const zString& name);
  // Why the last load failed, in a few words ("" when no load failed since the
  // last synchronous Load began); the subclasses that read files set it, so
  // that a caller which cannot go on without the resource can name the file
  // and the reason.
  zString GetLoadError();
  // Sets the hierarchy path of the zResourceLoader that LoadResource may hand its work to.
  void SetResourceLoader(const char* path);
  // The loader path, or null.
  const char* GetResourceLoader() const;
  // Enables or disables loading on the loader thread (effective where CanLoadAsync is true).
  void SetAsyncEnabled(bool b) { this->asyncEnabled = b; }
  // True when loading on the loader thread is enabled.
  bool GetAsyncEnabled() const { return this->asyncEnabled; }
  // The process-wide unique id of the resource (the first resource gets 1).
  int GetUniqueId() const { return this->uniqueId; }
  // The name the resource was asked for with NewResource (empty for an unnamed one).
  const char* GetResourceName() const { return this->resourceName.Get(); }

 protected:
  friend class zResourceServer;

  // The subclass's own loading; the base does nothing and returns true.
  virtual bool LoadResource();
  // The subclass's own unloading; the base does nothing.
  virtual void UnloadResource();
  // Releases device data after a lost device; the base does nothing.
  virtual void OnLost();
  // Re-creates device data after the device came back; the base does nothing.
  virtual void OnRestored();
  // Notes why the load that runs failed (a LoadResource sets it; Load clears it first).
  void SetLoadError(const zString& why);

  zDynAutoRef<zResourceLoader> refResourceLoader;
  zAutoRef<zResourceServer> refResourceServer;
  zString filename;
  bool asyncEnabled;
  zNode jobNode;
  zString resourceName;

 private:
  zString loadError;
  std::atomic<State> state;
  int uniqueId;

  static std::atomic<int> uniqueIdCounter;
};

// Class-init of "zresource".
bool zresource_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zresource".
void* zresource_new();
