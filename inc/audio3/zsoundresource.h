/*
  zSoundResource: the shared, loaded data of one sound file (script class
  "zsoundresource", superclass "zresource", resource type SoundResource).

  Sound instances (zSound3) of a back end find or create their sound
  resource through zAudioServer3::NewSoundResource and load it; several
  instances can share one resource. The back end implements the load and
  unload hooks; this class only carries the properties every back end reads.

      zSoundResource* r = audio->NewSoundResource("shot");
      if (!r->IsLoaded()) { r->SetFilename("sounds:shot.wav"); r->SetLooping(false); r->Load(); }
*/
#pragma once

#include "resource/zresource.h"

class zSoundResource : public zResource {
 public:
  // Five tracks, not ambient, not streaming, not looping.
  zSoundResource();
  // Unloads a loaded resource.
  ~zSoundResource() override;

  // Sets how many copies of the sound may play at once (where the back end supports it).
  void SetNumTracks(int n) { this->numTracks = n; }
  // The number of tracks.
  int GetNumTracks() const { return this->numTracks; }
  // Sets whether the sound is two-dimensional (not positioned).
  void SetAmbient(bool b) { this->ambient = b; }
  // The ambient flag.
  bool GetAmbient() const { return this->ambient; }
  // Sets whether the sound is read piece by piece while playing.
  void SetStreaming(bool b) { this->streaming = b; }
  // The streaming flag.
  bool GetStreaming() const { return this->streaming; }
  // Sets whether the sound loops.
  void SetLooping(bool b) { this->looping = b; }
  // The looping flag.
  bool GetLooping() const { return this->looping; }

 protected:
  int numTracks;
  bool ambient;
  bool streaming;
  bool looping;
};

// Class-init of "zsoundresource".
bool zsoundresource_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zsoundresource".
void* zsoundresource_new();
