// zResource: state, file name, and the Load/Unload entry points that run a
// subclass's LoadResource at once or hand it to the resource server's loader.
#include "resource/zresource.h"

#include "kernel/zkernelserver.h"
#include "resource/zresourceloader.h"
#include "resource/zresourceserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zResource, zresource, "zroot")

std::atomic<int> zResource::uniqueIdCounter{0};

zResource::zResource()
    : refResourceServer("/sys/servers/resource"),
      asyncEnabled(false),
      jobNode(this),
      state(Unloaded),
      uniqueId(++uniqueIdCounter) {}

zResource::~zResource() {
  z_assert(this->GetState() == Unloaded);
  // The dying object's mutex is held here (zRoot::Release), and the loader
  // thread unlinks a job only while holding it, so the link test is stable.
  if (this->jobNode.IsLinked() && this->refResourceServer.isvalid()) {
    this->refResourceServer->RemLoaderJob(this);
  }
  // The server unlinks every job when it stops; none may outlive it.
  z_assert(!this->jobNode.IsLinked());
}

bool zResource::CanLoadAsync() const { return false; }

bool zResource::Load(zFile* /*file*/, int /*offset*/, int /*length*/) {
  z_error("zResource::Load(file, offset, length) not implemented yet!");
}

bool zResource::Load() {
  if (this->GetState() != Unloaded) return true;

  if (this->asyncEnabled && this->CanLoadAsync()) {
    zResourceServer* server = this->refResourceServer.check();
    if (server) {
      if (this->IsPending()) return true;
      server->AddLoaderJob(this);
      return true;
    }
    // Without a server there is no loader thread: load here instead.
  }

  this->LockMutex();
  this->loadError.Delete();
  const bool ok = this->LoadResource();
  this->UnlockMutex();
  return ok;
}

void zResource::Unload() {
  if (this->refResourceServer.isvalid()) {
    this->refResourceServer->RemLoaderJob(this);
  }
  // Wait for a load that the loader thread may be running on this resource.
  this->LockMutex();
  if (this->GetState() != Unloaded) this->UnloadResource();
  this->UnlockMutex();
}

int zResource::GetByteSize() { return 0; }

bool zResource::LoadResource() { return true; }

void zResource::UnloadResource() {}

void zResource::OnLost() {}

void zResource::OnRestored() {}

bool zResource::IsPending() {
  zResourceServer* server = this->refResourceServer.check();
  if (server) return server->IsJobPending(this);
  return this->jobNode.IsLinked();
}

zString zResource::GetFilename() {
  this->LockMutex();
  zString copy = this->filename;
  this->UnlockMutex();
  return copy;
}

void zResource::SetFilename(const zString& name) {
  this->LockMutex();
  this->filename = name;
  this->UnlockMutex();
}

zString zResource::GetLoadError() {
  this->LockMutex();
  zString copy = this->loadError;
  this->UnlockMutex();
  return copy;
}

void zResource::SetLoadError(const zString& why) {
  this->LockMutex();
  this->loadError = why;
  this->UnlockMutex();
}

void zResource::SetResourceLoader(const char* path) { this->refResourceLoader.set(path); }

const char* zResource::GetResourceLoader() const { return this->refResourceLoader.getname(); }
