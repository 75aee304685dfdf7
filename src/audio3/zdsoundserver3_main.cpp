// zDSoundServer3: the sound device's life, the listener, the scene bracket
// with its stream refills and category volumes, and the package.
#include "audio3/zdsoundserver3.h"

#include <cstring>

#include "audio3/zdsound3.h"
#include "audio3/zdsoundresource.h"
#include "kernel/zkernelserver.h"
#include "kernel/ztimeserver.h"

#define SUCCEEDED(hr) zpSucceeded(hr)

Z_IMPLEMENT_CLASS_NOCMDS(zDSoundServer3, zdsoundserver3, "zaudioserver3")

void zdsound_package(zKernelServer* ks) {
  // Registers the three classes with the kernel under their class names.
  ks->AddModule("zdsound3", zdsound3_init, zdsound3_new);
  ks->AddModule("zdsoundresource", zdsoundresource_init, zdsoundresource_new);
  ks->AddModule("zdsoundserver3", zdsoundserver3_init, zdsoundserver3_new);
}

namespace {

// Calls `fn` on every resource of the pool of that type, taking the next one first.
template <class T, class FN>
void ForEachResource(zResource::Type type, FN fn) {
  // Same walk as ForEachPlayingSound, for any resource type and without the playing test.
  zResourceServer* rs = zResourceServer::Instance();
  if (!rs) return;
  zRoot* pool = rs->GetResourcePool(type);
  if (!pool) return;
  zRoot* cur = pool->GetHead();
  while (cur) {
    zRoot* next = cur->GetSucc();
    T* r = dynamic_cast<T*>(cur);
    if (r) fn(r);
    cur = next;
  }
}

}  // namespace

zDSoundServer3::zDSoundServer3()
    : refResourceServer("/sys/servers/resource"),
      soundManager(nullptr),
      refHwnd("/sys/env/hwnd"),
      dsListener(nullptr),
      lastStreamUpdate(0.0),
      noSound(false) {
  // Every listener field starts at zero before the size field is set.
  memset(static_cast<void*>(&this->listenerParams), 0, sizeof(this->listenerParams));
  this->listenerParams.size = sizeof(zpDS3DListener);
}

zDSoundServer3::~zDSoundServer3() {
  // Closing here deletes the device objects, which the asserts below then require to be gone.
  if (this->isOpen) this->Close();
  z_assert(0 == this->soundManager);
  z_assert(0 == this->dsListener);
}

// Maps a linear volume onto -6000 to 0: zero, negative or NaN give the minimum and 1 or more gives
// 0. Example: 0.5 gives (0.3 + 0.4) * 10000 - 10000 = -3000; values just above 0 give about -6000.
int32_t zDSoundServer3::ToDSoundVolume(float v) {
  if (!(v > 0.0f)) return zpDSBVOLUME_MIN;
  // Above full volume the buffer cannot go: it stays at 0 dB.
  if (v >= 1.0f) return 0;
  return (int32_t)((0.6 * (double)v + 0.4) * 10000.0 - 10000.0);
}

bool zDSoundServer3::Open() {
  z_assert(!this->isOpen);
  z_assert(0 == this->soundManager);
  z_assert(0 == this->dsListener);

  unsigned int window = 0;
  zEnv* hwnd = this->refHwnd.check();
  // The window handle is taken from /sys/env/hwnd only when it holds an int; otherwise 0 is
  // passed.
  if (hwnd && hwnd->GetType() == zArg::Int) window = (unsigned int)hwnd->GetI();
  this->soundManager = new CSoundManager;
  z_assert(this->soundManager);
  int hr = this->soundManager->Initialize(window, zpDSSCL_PRIORITY);
  // Without a device the server still counts as open but in noSound mode: scene, listener and
  // sound calls return early and Open reports false, while Close still works.
  if (hr < 0) {
    z_printf("zDSoundServer3: no sound device; sound stays silent\n");
    this->isOpen = true;
    this->noSound = true;
    return false;
  }
  this->noSound = false;
  // Primary buffer set to 2 channels, 22050 Hz, 16 bits.
  hr = this->soundManager->SetPrimaryBufferFormat(2, 22050, 16);
  z_assert(SUCCEEDED(hr));
  hr = this->soundManager->Get3DListenerInterface(&this->dsListener);
  z_assert(SUCCEEDED(hr));
  memset(static_cast<void*>(&this->listenerParams), 0, sizeof(this->listenerParams));
  this->listenerParams.size = sizeof(zpDS3DListener);
  // Reset so that the first EndScene after opening measures time from 0.
  this->lastStreamUpdate = 0.0;
  return zAudioServer3::Open();
}

void zDSoundServer3::Close() {
  z_assert(this->isOpen);
  zResourceServer* rs = this->refResourceServer.check();
  // Sounds and resources are unloaded first, while the sound manager that created their buffers
  // still exists.
  if (rs) rs->UnloadResources(zResource::SoundResource | zResource::SoundInstance);
  delete this->dsListener;
  this->dsListener = nullptr;
  delete this->soundManager;
  this->soundManager = nullptr;
  this->noSound = false;
  zAudioServer3::Close();
}

CSoundManager* zDSoundServer3::GetSoundManager() {
  z_assert(this->isOpen);
  return this->soundManager;
}

bool zDSoundServer3::BeginScene(double time) {
  // In noSound mode no scene is begun, so the base class's bracket asserts never fire; EndScene
  // skips likewise.
  if (this->noSound) return true;
  return zAudioServer3::BeginScene(time);
}

void zDSoundServer3::UpdateListener(const zAudioListener& l) {
  if (this->noSound) return;
  z_assert(this->dsListener);
  // Listener axes come from the transform rows: the fourth gives position, the third front and the
  // second top.
  const matrix44& m = l.GetTransform();
  zpDS3DListener& p = this->listenerParams;
  p.size = sizeof(zpDS3DListener);
  p.position = zpSoundVec{m.m[3][0], m.m[3][1], m.m[3][2]};
  p.velocity = zpSoundVec{l.GetVelocity().x, l.GetVelocity().y, l.GetVelocity().z};
  p.orientFront = zpSoundVec{m.m[2][0], m.m[2][1], m.m[2][2]};
  p.orientTop = zpSoundVec{m.m[1][0], m.m[1][1], m.m[1][2]};
  p.distanceFactor = 1.0f;
  p.rolloffFactor = l.GetRollOffFactor();
  p.dopplerFactor = l.GetDopplerFactor();
  // Applied at once rather than deferred.
  const int hr = this->dsListener->SetListenerParameters(p, zpDS3D_IMMEDIATE);
  z_assert(SUCCEEDED(hr));
}

void zDSoundServer3::StartSound(zSound3* sound) {
  if (this->noSound) return;
  z_assert(sound);
  sound->Start();
}

void zDSoundServer3::UpdateSound(zSound3* sound) {
  if (this->noSound) return;
  z_assert(sound);
  sound->Update();
}

void zDSoundServer3::StopSound(zSound3* sound) {
  if (this->noSound) return;
  z_assert(sound);
  sound->Stop();
}

void zDSoundServer3::EndScene() {
  if (this->noSound) return;

  // Streams: the next block of every stream whose buffer plays and whose write
  // cursor entered the block filled last. A stream is refilled until its
  // buffer stops, even after two blocks of silence, so that it always reaches
  // the refill that stops it.
  zTimeServer* ts = zTimeServer::Instance();
  const double t = ts ? ts->GetTime() : 0.0;
  const double dt = t - this->lastStreamUpdate;
  // Streams are checked at most every 20 ms of time-server time; a clock standing still or going
  // back (dt <= 0) forces a check. Example: last check at 1.00, now 1.015 gives dt 0.015 and no
  // check; at 1.03 dt is 0.03 and streams are checked.
  if (dt > 0.02 || dt <= 0.0) {
    this->lastStreamUpdate = t;
    ForEachResource<zDSoundResource>(zResource::SoundResource, [](zDSoundResource* r) {
      CStreamSound* stream = r->GetStreamingSound();
      if (r->GetStreaming() && stream && stream->IsSoundPlaying(0) && stream->NeedsRefill()) {
        stream->RefillNextBlock(r->GetLooping());
      }
    });
  }

  // Category volumes changed since the last frame reach the playing sounds.
  for (int c = 0; c < NumCategorys; c++) {
    // The flag is cleared before the walk, so each change reaches the sounds once; nothing in the
    // base EndScene clears it.
    if (!this->masterVolumeChanged[c]) continue;
    this->masterVolumeChanged[c] = false;
    ForEachResource<zSound3>(zResource::SoundInstance, [c](zSound3* s) {
      // Update recomputes the buffer volume through GetDSoundVolume, which reads the new master
      // value.
      if (s->GetCategory() == c && s->IsPlaying()) s->Update();
    });
  }

  // The base EndScene closes the bracket last, after the refills and volume updates.
  zAudioServer3::EndScene();
}

zSound3* zDSoundServer3::NewSound() {
  // Instances are created without a name; resources below are created under the file name.
  zResource* r = this->refResourceServer->NewResource("zdsound3", nullptr, zResource::SoundInstance);
  return static_cast<zSound3*>(r);
}

zSoundResource* zDSoundServer3::NewSoundResource(const char* name) {
  zResource* r = this->refResourceServer->NewResource("zdsoundresource", name, zResource::SoundResource);
  return static_cast<zSoundResource*>(r);
}
