// zOpenALServer: the per-frame work: listener, sound start/update/stop and
// the category volumes, none of which needs the BeginScene bracket.
#include "audio3/zsound3.h"
#include "zopenal/zopenalobj.h"
#include "zopenal/zopenalserver.h"

// The forward vector is the negated third row of the transform; the identity gives (0,0,-1) with
// up (0,1,0), the default set in Open.
void zOpenALServer::UpdateListener(const zAudioListener& l) {
  if (this->noSound) return;
  const matrix44& m = l.GetTransform();
  const vector3 at(-m.m[2][0], -m.m[2][1], -m.m[2][2]);
  this->SetListener(m.Position(), l.GetVelocity(), at, m.YAxis());
}

void zOpenALServer::StartSound(zSound3* sound) {
  z_assert(sound);
  sound->Start();
}

void zOpenALServer::UpdateSound(zSound3* sound) {
  z_assert(sound);
  sound->Update();
}

void zOpenALServer::StopSound(zSound3* sound) {
  z_assert(sound);
  sound->Stop();
}

// The base class stores the new volume first, because ApplyGain reads it back through
// GetMasterVolume.
void zOpenALServer::SetMasterVolume(int category, float volume) {
  zAudioServer3::SetMasterVolume(category, volume);
  zResourceServer* rs = this->refResourceServer.check();
  if (!rs) return;
  zRoot* pool = rs->GetResourcePool(zResource::SoundInstance);
  if (!pool) return;
  // Every valid instance of the category gets its gain again, so sounds already playing change
  // loudness at once and not only at their next update.
  for (zRoot* cur = pool->GetHead(); cur; cur = cur->GetSucc()) {
    zOpenALObj* snd = dynamic_cast<zOpenALObj*>(cur);
    if (snd && snd->IsValid() && snd->GetCategory() == category) snd->ApplyGain();
  }
}
