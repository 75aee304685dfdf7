/*
  zOpenALObj: one OpenAL sound instance (script class "zopenalobj",
  superclass "zsound3").

  Loading asks the OpenAL server for the sound resource named like the
  instance itself (NewSound names every instance uniquely, so every
  instance normally gets its own resource, buffer and source; instances
  that share a name share one resource and its source) and loads it with
  the instance's file name and flags. The instance then plays through its
  resource's source:

      zSound3* s = al->NewSound();
      s->SetFilename("sounds:loop.ogg"); s->SetLooping(true);
      if (s->Load()) { s->Start(); ... s->IsPlaying() ... s->Stop(); }

  The source's gain is the volume times the master volume of the sound's
  category. IsPlaying asks the source's state.
*/
#pragma once

#include <AL/al.h>

#include "audio3/zsound3.h"
#include "kernel/zautoref.h"
#include "kernel/zref.h"
#include "zopenal/zopenalresource.h"

class zOpenALServer;

class zOpenALObj : public zSound3 {
 public:
  // Unloaded, index -1, reference distance 1.
  zOpenALObj();
  // Stops and unloads a loaded sound.
  ~zOpenALObj() override;

  // Plays the source (asserts a loaded sound).
  void Start() override;
  // Stops the source; nothing for a sound that is not loaded.
  void Stop() override;
  // Sets position, velocity, looping, reference distance and gain on the source.
  void Update() override;
  // True while the source plays.
  bool IsPlaying() override;
  // Stores the volume and sets the source's gain (volume times category volume).
  void SetVolume(float v) override;
  // The stored volume.
  float GetVolume() const override;

  // Sets the source's gain from the volume and the category's master volume.
  void ApplyGain();
  // Sets the reference distance.
  void SetReferenceDistance(float d) { this->referenceDistance = d; }
  // The reference distance.
  float GetReferenceDistance() const { return this->referenceDistance; }
  // The slot of the resource's buffer and source, -1 while not loaded.
  int GetIndex() const { return this->index; }
  // The sound resource, or null while not loaded.
  zOpenALResource* GetSoundResource() const { return this->refSoundResource.getunsafe(); }
  // The source that plays the sound, 0 when there is none.
  ALuint GetSource();
  // The buffer that holds the sound's samples, 0 when there is none (not loaded, or no device).
  ALuint GetBuffer();

 protected:
  // Finds or creates the resource named like the sound and loads it.
  bool LoadResource() override;
  // Releases the resource.
  void UnloadResource() override;

 private:
  int index;
  zAutoRef<zOpenALServer> refSoundServer;
  zRef<zOpenALResource> refSoundResource;
  float referenceDistance;
};

// Class-init of "zopenalobj".
bool zopenalobj_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zopenalobj".
void* zopenalobj_new();
