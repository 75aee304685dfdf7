// zDSound3: a sound instance playing one copy of its file's shared sound.
#include "audio3/zdsound3.h"

#include "audio3/zdsoundserver3.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zDSound3, zdsound3, "zsound3")

zDSound3::zDSound3() : refSoundServer("/sys/servers/audio"), bufferIndex(-1) {
  // The 3D property block carries its own size, set here and again each time Update3DProps refills
  // it.
  this->ds3DProps.size = sizeof(zpDS3DBuffer);
}

zDSound3::~zDSound3() {
  if (this->IsLoaded()) this->Unload();
}

// Gets the resource for this file from the server; only when it is not yet loaded do this sound's
// track count, ambient, streaming and looping settings configure it before Load. An already loaded
// resource is used with its settings unchanged.
bool zDSound3::LoadResource() {
  z_assert(!this->IsLoaded());
  z_assert(!this->refSoundResource.isvalid());
  zDSoundServer3* server = this->refSoundServer.check();
  if (!server) {
    z_printf("zDSound3: no audio server to load '%s'\n", this->filename.Get());
    return false;
  }
  zSoundResource* rsrc = server->NewSoundResource(this->filename.Get());
  z_assert(rsrc);
  zDSoundResource* dsRsrc = dynamic_cast<zDSoundResource*>(rsrc);
  if (!dsRsrc) {
    z_printf("zDSound3: '%s' is no DirectSound sound resource\n", this->filename.Get());
    rsrc->Release();
    return false;
  }
  if (!dsRsrc->IsLoaded()) {
    dsRsrc->SetFilename(this->filename);
    dsRsrc->SetNumTracks(this->numTracks);
    dsRsrc->SetAmbient(this->ambient);
    dsRsrc->SetStreaming(this->streaming);
    dsRsrc->SetLooping(this->looping);
    if (!dsRsrc->Load()) {
      dsRsrc->Release();
      return false;
    }
  }
  // Only a successful load stores the resource and marks the sound valid; UnloadResource drops it
  // again.
  this->refSoundResource = dsRsrc;
  this->SetState(Valid);
  return true;
}

void zDSound3::UnloadResource() {
  z_assert(this->IsLoaded());
  z_assert(this->refSoundResource.isvalid());
  zDSoundResource* rsrc = this->refSoundResource.get();
  this->refSoundResource.invalidate();
  rsrc->Release();
  // The copies belong to the resource: this sound plays none of them any more.
  this->bufferIndex = -1;
  this->SetState(Unloaded);
}

int32_t zDSound3::GetDSoundVolume() {
  // The sound's own volume is scaled by its category's master volume when the server exists.
  // Example: 0.5 under a master of 0.5 gives 0.25, which ToDSoundVolume maps to (0.15 + 0.4) *
  // 10000 - 10000 = -4500.
  float v = this->volume;
  zDSoundServer3* server = this->refSoundServer.check();
  if (server) v *= server->GetMasterVolume(this->category);
  return zDSoundServer3::ToDSoundVolume(v);
}

void zDSound3::Update3DProps() {
  // Recomputed only when the dirty flag is set; the flag is cleared first.
  if (!this->props3DDirty) return;
  this->props3DDirty = false;
  const matrix44& m = this->transform;
  zpDS3DBuffer& p = this->ds3DProps;
  p.size = sizeof(zpDS3DBuffer);
  // Position comes from the transform's fourth row and cone orientation from its third.
  p.position = zpSoundVec{m.m[3][0], m.m[3][1], m.m[3][2]};
  p.velocity = zpSoundVec{this->velocity.x, this->velocity.y, this->velocity.z};
  p.insideConeAngle = (uint32_t)this->insideConeAngle;
  p.outsideConeAngle = (uint32_t)this->outsideConeAngle;
  p.coneOrientation = zpSoundVec{m.m[2][0], m.m[2][1], m.m[2][2]};
  float outside = this->coneOutsideVolume;
  zDSoundServer3* server = this->refSoundServer.check();
  // The cone's outside volume is scaled by the category master too, so a zero master also silences
  // the cone's outer region.
  if (server) outside *= server->GetMasterVolume(this->category);
  p.coneOutsideVolume = zDSoundServer3::ToDSoundVolume(outside);
  p.minDistance = this->minDist;
  p.maxDistance = this->maxDist;
  p.mode = zpDS3DMODE_NORMAL;
}

void zDSound3::Start() {
  z_assert(this->refSoundResource.isvalid());
  zDSoundResource* rsrc = this->refSoundResource.get();
  CStaticSound* snd = rsrc->GetSound();
  z_assert(snd);
  const int32_t vol = this->GetDSoundVolume();
  this->Update3DProps();

  // A streaming sound is reset and its first buffer filled before playing; it always plays buffer
  // 0 with the looping flag, since EndScene refills new data into that buffer.
  if (rsrc->GetStreaming()) {
    CStreamSound* stream = rsrc->GetStreamingSound();
    stream->ResetAll();
    stream->FillBufferWithSound(stream->GetBuffer(0), this->looping);
    this->bufferIndex = 0;
  }
  uint32_t flags = (this->looping || rsrc->GetStreaming()) ? uint32_t(zpDSBPLAY_LOOPING) : 0u;
  // Passed to Play and read back afterwards; the value it then holds becomes bufferIndex.
  int index = this->bufferIndex;
  int hr = 0;
  if (this->ambient) {
    hr = snd->Play(this->priority, flags, vol, 0, 0, &index);
    if (hr < 0) z_printf("zDSoundServer3: failed to start 2D sound '%s'\n", this->filename.Get());
  } else {
    // Positional sounds also get the terminate-by-distance and terminate-by-priority flags.
    flags |= zpDSBPLAY_TERMINATEBY_DISTANCE | zpDSBPLAY_TERMINATEBY_PRIORITY;
    hr = snd->Play3D(this->ds3DProps, this->priority, flags, vol, 0, &index);
    if (hr < 0) z_printf("zDSoundServer3: failed to start 3D sound '%s'\n", this->filename.Get());
  }
  // A failed start leaves -1, so Stop, Update and IsPlaying treat the sound as silent.
  this->bufferIndex = hr < 0 ? -1 : index;
}

void zDSound3::Stop() {
  // With nothing started this does nothing; the resource may already be gone, so it is fetched
  // with getunsafe and checked for null.
  if (this->bufferIndex == -1) return;
  zDSoundResource* rsrc = this->refSoundResource.getunsafe();
  CStaticSound* snd = rsrc ? rsrc->GetSound() : nullptr;
  if (snd) snd->Stop(this->bufferIndex);
  this->bufferIndex = -1;
}

void zDSound3::Update() {
  if (this->bufferIndex == -1) return;
  zDSoundResource* rsrc = this->refSoundResource.getunsafe();
  CStaticSound* snd = rsrc ? rsrc->GetSound() : nullptr;
  if (!snd || !snd->IsAnyPlaying()) return;
  // Streams always play in buffer 0, static sounds in the copy Play chose; only the volume is
  // refreshed here, not the 3D properties.
  zpSoundBuffer* buf = snd->GetBuffer(rsrc->GetStreaming() ? 0 : this->bufferIndex);
  if (buf) buf->SetVolume(this->GetDSoundVolume());
}

bool zDSound3::IsPlaying() {
  if (this->bufferIndex == -1) return false;
  zDSoundResource* rsrc = this->refSoundResource.getunsafe();
  if (!rsrc) return false;
  // A stream counts as playing while any of its buffers play, whatever bufferIndex holds.
  if (rsrc->GetStreaming()) {
    CStreamSound* stream = rsrc->GetStreamingSound();
    return stream && stream->IsAnyPlaying();
  }
  CStaticSound* snd = rsrc->GetSound();
  return snd && snd->IsSoundPlaying(this->bufferIndex);
}
