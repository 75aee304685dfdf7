// zAnimationServer: creates shared animation resources through the resource
// server's Animation pool.
#include "anim2/zanimationserver.h"

#include "kernel/zkernelserver.h"
#include "resource/zresourceserver.h"

// Wraps the resource server's Animation pool. The constructor binds to the resource server and
// registers the single instance. The New methods ask that server for animation objects of a given
// class, and LoadMemoryAnimation also loads the file named by the resource name. Destruction
// unloads every Animation resource.
Z_IMPLEMENT_CLASS_NOCMDS(zAnimationServer, zanimationserver, "zroot")

zAnimationServer* zAnimationServer::Singleton = nullptr;

zAnimationServer::zAnimationServer() : refResourceServer("/sys/servers/resource") {
  z_assert(0 == Singleton);
  Singleton = this;
}

// The pool is unloaded only while the resource server still exists; the singleton slot is cleared
// afterwards so that a new server can be created.
zAnimationServer::~zAnimationServer() {
  if (this->refResourceServer.isvalid()) {
    this->refResourceServer->UnloadResources(zResource::Animation);
  }
  z_assert(0 != Singleton);
  Singleton = nullptr;
}

zAnimation* zAnimationServer::NewMemoryAnimation(const char* rsrcName) {
  z_assert(rsrcName);
  return static_cast<zAnimation*>(
      this->refResourceServer->NewResource("zmemoryanimation", rsrcName, zResource::Animation));
}

zAnimation* zAnimationServer::LoadMemoryAnimation(const char* rsrcName) {
  zAnimation* anim = this->NewMemoryAnimation(rsrcName);
  // A resource already loaded under this name is returned as it is; a failed load releases the new
  // object and yields null.
  if (anim && !anim->IsLoaded()) {
    anim->SetFilename(rsrcName);
    if (!anim->Load()) {
      anim->Release();
      anim = nullptr;
    }
  }
  return anim;
}

zAnimation* zAnimationServer::NewStreamingAnimation() {
  // The resource server cannot make an object of a class the kernel does not know.
  if (!zKernelServer::Instance()->FindClass("zstreaminganimation")) {
    z_printf("zAnimationServer::NewStreamingAnimation(): class 'zstreaminganimation' is not available!\n");
    return nullptr;
  }
  return static_cast<zAnimation*>(
      this->refResourceServer->NewResource("zstreaminganimation", nullptr, zResource::Animation));
}
