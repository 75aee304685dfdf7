/*
  zDSound3: one sound instance of the DirectSound back end (script class
  "zdsound3", superclass "zsound3").

  Loading asks the server for the sound resource named after the file, so
  all sounds of one file share one resource and its copies; Start plays a
  free copy (or restarts a random one when all play), in 2D for an ambient
  sound, else in 3D with the sound's position, cone and distances (taken at
  Start only). Update sets the playing copy's volume from the sound's and
  its category's volumes.

      zSound3* s = ds->NewSound();
      s->SetFilename("sounds:shot.wav");
      s->SetTransform(m);
      if (s->Load()) ds->StartSound(s);
      ... s->IsPlaying() ...
*/
#pragma once

#include "audio3/zdsoundresource.h"
#include "audio3/zsound3.h"
#include "kernel/zautoref.h"
#include "kernel/zref.h"
#include "platform/zpsound.h"

class zDSoundServer3;

class zDSound3 : public zSound3 {
 public:
  // Unloaded, buffer index -1.
  zDSound3();
  // Unloads a loaded sound.
  ~zDSound3() override;

  // Plays a copy of the resource's sound (2D or 3D); a failure is logged.
  void Start() override;
  // Stops the copy this sound plays.
  void Stop() override;
  // Sets the playing copy's volume.
  void Update() override;
  // True while the copy (or the stream) plays.
  bool IsPlaying() override;

  // The copy this sound plays, -1 when none.
  int GetBufferIndex() const { return this->bufferIndex; }
  // The sound resource, or null while not loaded.
  zDSoundResource* GetSoundResource() const { return this->refSoundResource.getunsafe(); }
  // The 3D parameters given at the last Start.
  const zpDS3DBuffer& Get3DParams() const { return this->ds3DProps; }
  // The volume in hundredths of a decibel (category and sound volume).
  int32_t GetDSoundVolume();

 protected:
  // Finds or creates the resource of the file and loads it.
  bool LoadResource() override;
  // Releases the resource.
  void UnloadResource() override;

 private:
  // Refreshes the 3D parameters when they changed.
  void Update3DProps();

  zAutoRef<zDSoundServer3> refSoundServer;
  zRef<zDSoundResource> refSoundResource;
  int bufferIndex;
  zpDS3DBuffer ds3DProps;
};

// Class-init of "zdsound3".
bool zdsound3_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zdsound3".
void* zdsound3_new();
