// zResourceServer: the typed resource pools, resource names, sharing, the
// walks over the pools by type mask, and the background loader thread.
#include "resource/zresourceserver.h"

#include <cstdio>
#include <cstring>

#include "kernel/zkernelserver.h"
#include "kernel/zthread.h"

Z_IMPLEMENT_CLASS_NOCMDS(zResourceServer, zresourceserver, "zroot")

zResourceServer* zResourceServer::Singleton = nullptr;

namespace {

// Longest resource name in characters (without the terminating zero).
const int MaxIdChars = Z_MAXNAMELEN - 1;

// The types whose unload or load also unloads or loads the bundles.
const int BundledTypes = zResource::Mesh | zResource::Texture | zResource::Animation;

// Stack of the loader thread in bytes.
const int LoaderStackSize = 2500000;

}  // namespace

zResourceServer::zResourceServer()
    : uniqueNameCounter(0), loaderThread(nullptr), resourceClass(nullptr) {
  z_assert(0 == Singleton);
  Singleton = this;

  zKernelServer* ks = zKernelServer::Instance();
  z_assert(ks);
  this->refMeshPool = ks->New("zroot", "/sys/share/rsrc/mesh");
  this->refTexPool = ks->New("zroot", "/sys/share/rsrc/tex");
  this->refShdPool = ks->New("zroot", "/sys/share/rsrc/shd");
  this->refAnimPool = ks->New("zroot", "/sys/share/rsrc/anim");
  this->refSndRsrcPool = ks->New("zroot", "/sys/share/rsrc/sndrsrc");
  this->refSndInstPool = ks->New("zroot", "/sys/share/rsrc/sndinst");
  this->refFontPool = ks->New("zroot", "/sys/share/rsrc/font");
  this->refBundlePool = ks->New("zroot", "/sys/share/rsrc/bundle");
  this->refOtherPool = ks->New("zroot", "/sys/share/rsrc/other");

  this->resourceClass = ks->FindClass("zresource");
  z_assert(this->resourceClass);

  this->StartLoaderThread();
}

zResourceServer::~zResourceServer() {
  z_assert(Singleton);
  Singleton = nullptr;
  if (this->loaderThread) this->ShutdownLoaderThread();
  this->UnloadResources(zResource::AllResourceTypes);
  this->refMeshPool.invalidate();
  this->refTexPool.invalidate();
  this->refShdPool.invalidate();
  this->refAnimPool.invalidate();
  this->refSndRsrcPool.invalidate();
  this->refSndInstPool.invalidate();
  this->refFontPool.invalidate();
  this->refBundlePool.invalidate();
  this->refOtherPool.invalidate();
}

zResourceServer* zResourceServer::Instance() {
  z_assert(0 != Singleton);
  return Singleton;
}

char* zResourceServer::GetResourceId(const char* rsrcName, char* buf, int bufSize) {
  z_assert(buf);
  z_assert(bufSize >= Z_MAXNAMELEN);
  // An empty name names nothing: it gets a unique name like a missing one
  // (an empty hierarchy name would address the pool itself).
  if (!rsrcName || !rsrcName[0]) {
    snprintf(buf, (size_t)bufSize, "unique%d", this->uniqueNameCounter++);
    return buf;
  }
  const size_t len = strlen(rsrcName);
  const char* src = (len > (size_t)MaxIdChars) ? rsrcName + (len - (size_t)MaxIdChars) : rsrcName;
  char* dst = buf;
  for (; *src; src++, dst++) {
    const char c = *src;
    *dst = (c == '.' || c == '/' || c == ':' || c == '\\') ? '_' : c;
  }
  *dst = 0;
  return buf;
}

zRoot* zResourceServer::GetResourcePool(zResource::Type rsrcType) {
  switch (rsrcType) {
    case zResource::Bundle: return this->refBundlePool.get();
    case zResource::Mesh: return this->refMeshPool.get();
    case zResource::Texture: return this->refTexPool.get();
    case zResource::Shader: return this->refShdPool.get();
    case zResource::Animation: return this->refAnimPool.get();
    case zResource::SoundResource: return this->refSndRsrcPool.get();
    case zResource::SoundInstance: return this->refSndInstPool.get();
    case zResource::Font: return this->refFontPool.get();
    case zResource::Other: return this->refOtherPool.get();
    default: z_assert(false);
  }
  return nullptr;
}

zResource* zResourceServer::FindShared(zRoot* pool, const char* id, const char* rsrcName, const char* className) {
  auto matches = [&](zRoot* obj) {
    if (!obj->IsA(this->resourceClass)) return false;
    zResource* res = static_cast<zResource*>(obj);
    if (0 != strcmp(res->GetResourceName(), rsrcName)) return false;
    return (nullptr == className) || res->IsA(className);
  };
  zRoot* obj = pool->Find(id);
  if (obj && matches(obj)) return static_cast<zResource*>(obj);
  // The resource of this name may live under a numbered name: its own name
  // was taken by another file's resource when it was made, or still is.
  for (zRoot* cur = pool->GetHead(); cur; cur = cur->GetSucc()) {
    if (cur != obj && matches(cur)) return static_cast<zResource*>(cur);
  }
  return nullptr;
}

void zResourceServer::MakeFreeName(zRoot* pool, char* id, int bufSize) {
  char base[Z_MAXNAMELEN];
  snprintf(base, sizeof(base), "%s", id);
  const size_t baseLen = strlen(base);
  for (int n = 2; pool->Find(id); n++) {
    char suffix[16];
    snprintf(suffix, sizeof(suffix), "_%d", n);
    const size_t suffixLen = strlen(suffix);
    // Keep the tail of the name, as the name itself keeps the tail of the file name.
    const size_t keep = (baseLen + suffixLen > (size_t)MaxIdChars) ? (size_t)MaxIdChars - suffixLen : baseLen;
    snprintf(id, (size_t)bufSize, "%s%s", base + (baseLen - keep), suffix);
  }
}

zResource* zResourceServer::FindResource(const char* rsrcName, zResource::Type rsrcType) {
  z_assert(rsrcName);
  z_assert(rsrcType != zResource::InvalidResourceType);
  if (!rsrcName[0]) return nullptr;
  char id[Z_MAXNAMELEN];
  this->GetResourceId(rsrcName, id, sizeof(id));
  zRoot* rsrcPool = this->GetResourcePool(rsrcType);
  z_assert(rsrcPool);
  return this->FindShared(rsrcPool, id, rsrcName, nullptr);
}

zResource* zResourceServer::NewResource(const char* className, const char* rsrcName, zResource::Type rsrcType) {
  z_assert(className);
  z_assert(rsrcType != zResource::InvalidResourceType);
  const bool named = rsrcName && rsrcName[0];

  char id[Z_MAXNAMELEN];
  this->GetResourceId(rsrcName, id, sizeof(id));
  zRoot* rsrcPool = this->GetResourcePool(rsrcType);
  z_assert(rsrcPool);

  if (named) {
    zResource* shared = this->FindShared(rsrcPool, id, rsrcName, className);
    if (shared) {
      shared->AddRef();
      return shared;
    }
  }
  // The name is taken by a resource of another file or class (or by a
  // named resource that a generated name happens to repeat): this one gets
  // a name of its own instead of the other user's resource.
  if (rsrcPool->Find(id)) this->MakeFreeName(rsrcPool, id, sizeof(id));

  zKernelServer* ks = zKernelServer::Instance();
  ks->PushCwd(rsrcPool);
  zRoot* obj = ks->New(className, id);
  ks->PopCwd();
  z_assert(obj);
  z_assert2(obj->IsA(this->resourceClass), "zResourceServer::NewResource(): class is not a zresource");
  zResource* res = static_cast<zResource*>(obj);
  if (named) res->resourceName = rsrcName;
  return res;
}

bool zResourceServer::WalkPools(int typeMask, WalkAction action) {
  bool result = true;
  for (int bit = 1; bit < zResource::InvalidResourceType; bit <<= 1) {
    if (0 == (typeMask & bit)) continue;
    zRoot* pool = this->GetResourcePool((zResource::Type)bit);
    for (zRoot* cur = pool->GetHead(); cur; cur = cur->GetSucc()) {
      z_assert(cur->IsA(this->resourceClass));
      zResource* res = static_cast<zResource*>(cur);
      switch (action) {
        case WalkUnload: res->Unload(); break;
        case WalkLoad:
          if (!res->IsLoaded()) result = res->Load() && result;
          break;
        case WalkLost: res->OnLost(); break;
        case WalkRestored: res->OnRestored(); break;
      }
    }
  }
  return result;
}

void zResourceServer::UnloadResources(int typeMask) {
  if (typeMask & BundledTypes) typeMask |= zResource::Bundle;
  this->WalkPools(typeMask & zResource::AllResourceTypes, WalkUnload);
}

bool zResourceServer::LoadResources(int typeMask) {
  if (typeMask & BundledTypes) typeMask |= zResource::Bundle;
  return this->WalkPools(typeMask & zResource::AllResourceTypes, WalkLoad);
}

void zResourceServer::OnLost(int typeMask) { this->WalkPools(typeMask & zResource::AllResourceTypes, WalkLost); }

void zResourceServer::OnRestored(int typeMask) {
  this->WalkPools(typeMask & zResource::AllResourceTypes, WalkRestored);
}

int zResourceServer::GetNumResources(zResource::Type rsrcType) {
  zRoot* pool = this->GetResourcePool(rsrcType);
  int num = 0;
  for (zRoot* cur = pool->GetHead(); cur; cur = cur->GetSucc()) num++;
  return num;
}

int zResourceServer::GetResourceByteSize(zResource::Type rsrcType) {
  zRoot* pool = this->GetResourcePool(rsrcType);
  int size = 0;
  for (zRoot* cur = pool->GetHead(); cur; cur = cur->GetSucc()) {
    z_assert(cur->IsA(this->resourceClass));
    size += static_cast<zResource*>(cur)->GetByteSize();
  }
  return size;
}

// The loader thread -------------------------------------------------------

void zResourceServer::StartLoaderThread() {
  z_assert(0 == this->loaderThread);
  this->loaderThread = new zThread(LoaderThreadFunc, 1, LoaderStackSize, LoaderThreadWakeupFunc, nullptr, this);
}

void zResourceServer::ShutdownLoaderThread() {
  z_assert(this->loaderThread);
  delete this->loaderThread;
  this->loaderThread = nullptr;
  // Jobs that never ran are dropped; their resources stay Unloaded.
  this->jobList.Lock();
  while (this->jobList.RemHead()) {
  }
  this->jobList.Unlock();
}

void zResourceServer::AddLoaderJob(zResource* res) {
  z_assert(res);
  z_assert(!res->IsPending());
  z_assert(!res->IsLoaded());
  this->jobList.Lock();
  this->jobList.AddTail(&res->jobNode);
  this->jobList.Unlock();
  this->jobList.SignalEvent();
}

void zResourceServer::RemLoaderJob(zResource* res) {
  z_assert(res);
  this->jobList.Lock();
  if (res->jobNode.IsLinked()) res->jobNode.Remove();
  this->jobList.Unlock();
}

bool zResourceServer::IsJobPending(zResource* res) {
  z_assert(res);
  this->jobList.Lock();
  const bool pending = res->jobNode.IsLinked();
  this->jobList.Unlock();
  return pending;
}

unsigned int zResourceServer::LoaderThreadFunc(zThread* thread) {
  thread->ThreadStarted();
  zResourceServer* self = static_cast<zResourceServer*>(thread->LockUserData());
  thread->UnlockUserData();
  while (!thread->ThreadStopRequested()) {
    self->jobList.WaitEvent();
    if (!thread->ThreadStopRequested()) self->RunLoaderJobs(thread);
  }
  thread->ThreadFinished();
  return 0;
}

void zResourceServer::LoaderThreadWakeupFunc(zThread* thread) {
  zResourceServer* self = static_cast<zResourceServer*>(thread->LockUserData());
  thread->UnlockUserData();
  self->jobList.SignalEvent();
}

void zResourceServer::RunLoaderJobs(zThread* thread) {
  while (!thread->ThreadStopRequested()) {
    this->jobList.Lock();
    zNode* node = this->jobList.GetHead();
    if (!node) {
      this->jobList.Unlock();
      return;
    }
    zResource* res = static_cast<zResource*>(node->GetPtr());
    // The main thread may hold the resource's mutex while it waits for the
    // job list (a dying resource removing its job, Unload): never wait for
    // the resource while holding the list. Back off and try again; the job
    // stays linked, so the resource cannot die unnoticed meanwhile.
    if (!res->mutex.TryLock()) {
      this->jobList.Unlock();
      z_sleep(0.001);
      continue;
    }
    node->Remove();
    this->jobList.Unlock();
    // A resource loaded on the main thread since the job was queued stays as it is.
    if (!res->IsLoaded()) res->LoadResource();
    res->UnlockMutex();
  }
}
