// zDSoundResource: the static or streaming sound of one file.
#include "audio3/zdsoundresource.h"

#include "audio3/zdsoundserver3.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zDSoundResource, zdsoundresource, "zsoundresource")

zDSoundResource::zDSoundResource()
    : refSoundServer("/sys/servers/audio"), dsSound(nullptr), dsStreamingSound(nullptr) {}

zDSoundResource::~zDSoundResource() {
  if (this->IsLoaded()) this->Unload();
}

// A streaming resource hands out its streaming sound through the CStaticSound pointer, so callers
// use one interface for both kinds.
CStaticSound* zDSoundResource::GetSound() const {
  if (this->streaming) return this->dsStreamingSound;
  return this->dsSound;
}

bool zDSoundResource::LoadResource() {
  z_assert(!this->IsLoaded());
  z_assert(0 == this->dsSound);
  z_assert(0 == this->dsStreamingSound);
  zDSoundServer3* server = this->refSoundServer.check();
  if (!server || !server->IsOpen()) {
    z_printf("zDSoundResource: no open audio server to load '%s'\n", this->filename.Get());
    return false;
  }
  CSoundManager* mgr = server->GetSoundManager();
  // Ambient files get the ambient flags, all others the positional ones; the choice is fixed at
  // load.
  const uint32_t flags = this->ambient ? AmbientFlags : PositionalFlags;
  const zString name = this->filename;
  if (this->streaming) {
    const int hr = mgr->CreateStreaming(&this->dsStreamingSound, name.Get(), flags, zpDS3DALG_DEFAULT, 4, 0x8000);
    if (hr < 0 || !this->dsStreamingSound) {
      z_printf("zDSoundServer::LoadResource(): Creating streaming sound '%s' failed!\n", name.Get());
      // Whatever the manager left in the pointer is deleted and cleared, so a failed load leaves
      // both pointers null as the asserts at the next LoadResource expect.
      delete this->dsStreamingSound;
      this->dsStreamingSound = nullptr;
      return false;
    }
  } else {
    const int hr = mgr->Create(&this->dsSound, name.Get(), flags, zpDS3DALG_DEFAULT, this->numTracks);
    if (hr < 0 || !this->dsSound) {
      z_printf("zDSoundServer::LoadResource(): Creating static sound '%s' failed!\n", name.Get());
      delete this->dsSound;
      this->dsSound = nullptr;
      return false;
    }
  }
  this->SetState(Valid);
  return true;
}

void zDSoundResource::UnloadResource() {
  z_assert(this->IsLoaded());
  // Both pointers are deleted and cleared whichever kind was loaded; deleting the null one has no
  // effect.
  delete this->dsSound;
  this->dsSound = nullptr;
  delete this->dsStreamingSound;
  this->dsStreamingSound = nullptr;
  this->SetState(Unloaded);
}
