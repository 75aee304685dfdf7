/*
  zAnimationServer: the singleton that creates animation resources by name
  (script class "zanimationserver"), created by the application at
  "/sys/servers/anim".

      zAnimationServer* as = zAnimationServer::Instance();
      zAnimation* anim = as->NewMemoryAnimation("anims:walk.zax2");   // caller owns one reference
      if (!anim->IsLoaded()) {
        anim->SetFilename("anims:walk.zax2");
        if (!anim->Load()) { ...log...; anim->Release(); }
      }
      zAnimation* same = as->LoadMemoryAnimation("anims:walk.zax2");  // the same in one call; null on failure

  Users that ask for the same name share one resource. When the server goes
  away while the resource server still exists, every animation resource is
  unloaded.
*/
#pragma once

#include "anim2/zanimation.h"
#include "kernel/zautoref.h"
#include "kernel/zroot.h"

class zResourceServer;

class zAnimationServer : public zRoot {
 public:
  // Makes itself the singleton (asserts that none exists).
  zAnimationServer();
  // Unloads every animation resource, then clears the singleton.
  ~zAnimationServer() override;
  // The singleton, or null when none exists.
  static zAnimationServer* Instance() { return Singleton; }

  // The shared "zmemoryanimation" of that name (one more reference), created unloaded when new.
  virtual zAnimation* NewMemoryAnimation(const char* rsrcName);
  // NewMemoryAnimation, loaded from the file of that name when it is not yet; null (the reference
  // released) when it does not load. Callers log.
  zAnimation* LoadMemoryAnimation(const char* rsrcName);
  // An unnamed "zstreaminganimation"; null (logged) while no such class is registered.
  virtual zAnimation* NewStreamingAnimation();

 private:
  static zAnimationServer* Singleton;
  zAutoRef<zResourceServer> refResourceServer;
};

// Class-init of "zanimationserver".
bool zanimationserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zanimationserver".
void* zanimationserver_new();
