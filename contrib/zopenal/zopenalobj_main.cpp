// zOpenALObj: a sound instance playing through its resource's source.
#include "zopenal/zopenalobj.h"

#include "kernel/zkernelserver.h"
#include "zopenal/zopenalresource.h"
#include "zopenal/zopenalserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zOpenALObj, zopenalobj, "zsound3")

zOpenALObj::zOpenALObj() : index(-1), refSoundServer("/sys/servers/audio"), referenceDistance(1.0f) {}

// Stop must run before Unload: unloading invalidates the resource reference, after which GetSource
// yields 0 and the stop would reach no source.
zOpenALObj::~zOpenALObj() {
  if (this->IsLoaded()) {
    this->Stop();
    this->Unload();
  }
}

bool zOpenALObj::LoadResource() {
  z_assert(!this->IsValid());
  z_assert(!this->refSoundResource.isvalid());

  // If the resource handed back is already loaded, the settings below are skipped and this object
  // plays the resource's existing buffer with that resource's own filename, looping and distance.
  zSoundResource* rsrc = this->refSoundServer->NewSoundResource(this->GetName());
  z_assert(rsrc);
  zOpenALResource* alRsrc = dynamic_cast<zOpenALResource*>(rsrc);
  if (!alRsrc) {
    z_printf("zOpenALObj: '%s' is no OpenAL sound resource\n", this->GetName());
    // A resource of another class is given back at once, so a refused load holds no reference.
    rsrc->Release();
    return false;
  }
  if (!alRsrc->IsLoaded()) {
    alRsrc->SetFilename(this->filename);
    alRsrc->SetNumTracks(this->numTracks);
    alRsrc->SetAmbient(this->ambient);
    alRsrc->SetStreaming(this->streaming);
    alRsrc->SetLooping(this->looping);
    alRsrc->SetReferenceDistance(this->referenceDistance);
    if (!alRsrc->Load()) {
      alRsrc->Release();
      return false;
    }
  }
  // The index is copied from the resource; a resource loaded on a silent server carries -1 here.
  this->index = alRsrc->GetIndex();
  this->refSoundResource = alRsrc;
  this->SetState(Valid);
  return true;
}

void zOpenALObj::UnloadResource() {
  z_assert(this->IsValid());
  z_assert(this->refSoundResource.isvalid());
  // The pointer is taken before the reference is invalidated, so the resource can still be
  // released afterwards.
  zOpenALResource* rsrc = this->refSoundResource.get();
  this->refSoundResource.invalidate();
  rsrc->Release();
  this->index = -1;
  this->SetState(Unloaded);
}

ALuint zOpenALObj::GetSource() {
  // getunsafe yields null when no resource is set, so an unloaded object returns 0 here instead of
  // failing.
  zOpenALResource* rsrc = this->refSoundResource.getunsafe();
  return rsrc ? rsrc->GetSource() : 0;
}

ALuint zOpenALObj::GetBuffer() {
  zOpenALResource* rsrc = this->refSoundResource.getunsafe();
  return rsrc ? rsrc->GetBuffer() : 0;
}

void zOpenALObj::ApplyGain() {
  const ALuint src = this->GetSource();
  if (!src) return;
  // The final gain is the instance volume times its category's master volume: a volume of 0.5
  // under a master of 0.8 sets AL_GAIN to 0.4. Without a server, the volume is used alone.
  float gain = this->volume;
  zOpenALServer* server = this->refSoundServer.check();
  if (server) gain *= server->GetMasterVolume(this->category);
  alSourcef(src, AL_GAIN, gain);
}

void zOpenALObj::Start() {
  z_assert(this->IsValid());
  const ALuint src = this->GetSource();
  if (!src) {
    zOpenALServer* server = this->refSoundServer.check();
    // A silent server gives no source to any sound, so the message is kept back there to avoid one
    // line per start.
    if (!server || !server->IsSilent()) z_printf("zOpenALObj: sound '%s' has no source to play\n", this->GetName());
    return;
  }
  // The gain is applied just before playing, because the resource set its source's gain to 1 when
  // it loaded.
  this->ApplyGain();
  alSourcePlay(src);
}

void zOpenALObj::Stop() {
  const ALuint src = this->GetSource();
  if (src) alSourceStop(src);
}

// Each call pushes position, velocity, looping, reference distance and gain to the source, so
// changes to these fields take effect on the next update.
void zOpenALObj::Update() {
  const ALuint src = this->GetSource();
  if (!src) return;
  const vector3 pos = this->transform.Position();
  const ALfloat p[3] = {pos.x, pos.y, pos.z};
  const ALfloat v[3] = {this->velocity.x, this->velocity.y, this->velocity.z};
  alSourcefv(src, AL_POSITION, p);
  alSourcefv(src, AL_VELOCITY, v);
  alSourcei(src, AL_LOOPING, this->looping ? AL_TRUE : AL_FALSE);
  alSourcef(src, AL_REFERENCE_DISTANCE, this->referenceDistance);
  this->ApplyGain();
}

bool zOpenALObj::IsPlaying() {
  const ALuint src = this->GetSource();
  if (!src) return false;
  // Starting from AL_STOPPED means a failed query reports the sound as not playing.
  ALint state = AL_STOPPED;
  alGetSourcei(src, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

void zOpenALObj::SetVolume(float v) {
  // The new volume reaches the source at once; with no source, ApplyGain returns and the value is
  // only stored.
  this->volume = v;
  this->ApplyGain();
}

float zOpenALObj::GetVolume() const { return this->volume; }
