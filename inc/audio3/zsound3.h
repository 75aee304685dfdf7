/*
  zSound3: one sound instance (script class "zsound3", superclass
  "zresource", resource type SoundInstance) with its own position, volume,
  distances, cone and category.

  Instances are made by the audio server's NewSound (unique names), given a
  file name and properties, loaded (the back end finds or creates the shared
  zSoundResource for the file and loads it), then started, updated and
  stopped through the server:

      zSound3* s = audio->NewSound();
      s->SetFilename("sounds:engine.ogg");
      s->SetLooping(true);
      s->SetCategory(zAudioServer3::Ambient);
      if (s->Load()) audio->StartSound(s);
      s->SetTransform(m); audio->UpdateSound(s);
      audio->StopSound(s); s->Release();

  The back end implements the load and unload hooks and Start, Stop, Update
  and IsPlaying; the base starts nothing and never plays.
*/
#pragma once

#include "mathlib/matrix44.h"
#include "mathlib/vector3.h"
#include "resource/zresource.h"

class zSound3 : public zResource {
 public:
  // The defaults: 5 tracks, volume 1, distances 10 and 100, cone 0/360 degrees, category "effect".
  zSound3();
  // Unloads a loaded sound.
  ~zSound3() override;

  // Starts playing; nothing in the base.
  virtual void Start();
  // Stops playing; nothing in the base.
  virtual void Stop();
  // Applies changed properties to a playing sound; nothing in the base.
  virtual void Update();
  // True while the sound plays; false in the base.
  virtual bool IsPlaying();

  // Sets the number of simultaneous copies.
  void SetNumTracks(int n) { this->numTracks = n; }
  // The number of simultaneous copies.
  int GetNumTracks() const { return this->numTracks; }
  // Sets whether the sound is two-dimensional.
  void SetAmbient(bool b) { this->ambient = b; }
  // The ambient flag.
  bool GetAmbient() const { return this->ambient; }
  // Sets whether the sound streams.
  void SetStreaming(bool b) { this->streaming = b; }
  // The streaming flag.
  bool GetStreaming() const { return this->streaming; }
  // Sets whether the sound loops.
  void SetLooping(bool b) { this->looping = b; }
  // The looping flag.
  bool GetLooping() const { return this->looping; }
  // Sets the priority.
  void SetPriority(int p) { this->priority = p; }
  // The priority.
  int GetPriority() const { return this->priority; }
  // Sets the volume (0 silent, 1 full).
  virtual void SetVolume(float v) { this->volume = v; }
  // The volume.
  virtual float GetVolume() const { return this->volume; }
  // Sets the transform (its translation row is the position) and marks the 3D properties changed.
  void SetTransform(const matrix44& m) {
    this->transform = m;
    this->props3DDirty = true;
  }
  // The transform.
  const matrix44& GetTransform() const { return this->transform; }
  // The position: the translation row of the transform.
  vector3 GetPosition() const { return this->transform.Position(); }
  // Sets the velocity.
  void SetVelocity(const vector3& v) { this->velocity = v; }
  // The velocity.
  const vector3& GetVelocity() const { return this->velocity; }
  // Sets the minimum distance.
  void SetMinDist(float d) { this->minDist = d; }
  // The minimum distance.
  float GetMinDist() const { return this->minDist; }
  // Sets the maximum distance.
  void SetMaxDist(float d) { this->maxDist = d; }
  // The maximum distance.
  float GetMaxDist() const { return this->maxDist; }
  // Sets the inside cone angle in degrees.
  void SetInsideConeAngle(int a) { this->insideConeAngle = a; }
  // The inside cone angle in degrees.
  int GetInsideConeAngle() const { return this->insideConeAngle; }
  // Sets the outside cone angle in degrees.
  void SetOutsideConeAngle(int a) { this->outsideConeAngle = a; }
  // The outside cone angle in degrees.
  int GetOutsideConeAngle() const { return this->outsideConeAngle; }
  // Sets the volume outside the cone.
  void SetConeOutsideVolume(float v) { this->coneOutsideVolume = v; }
  // The volume outside the cone.
  float GetConeOutsideVolume() const { return this->coneOutsideVolume; }
  // Sets the category (asserted to be 0 to 3).
  void SetCategory(int c);
  // The category.
  int GetCategory() const { return this->category; }
  // Sets or clears the 3D-properties-changed flag.
  void Set3DPropertiesDirty(bool b) { this->props3DDirty = b; }
  // The 3D-properties-changed flag.
  bool Get3DPropertiesDirty() const { return this->props3DDirty; }

 protected:
  int numTracks;
  bool ambient;
  bool streaming;
  bool looping;
  int priority;
  float volume;
  matrix44 transform;
  vector3 velocity;
  float minDist;
  float maxDist;
  int insideConeAngle;
  int outsideConeAngle;
  float coneOutsideVolume;
  int category;
  bool props3DDirty;
};

// Class-init of "zsound3".
bool zsound3_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zsound3".
void* zsound3_new();
