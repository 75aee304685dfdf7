/*
  zAudioServer3: the audio server interface the rest of the engine programs
  against (script class "zaudioserver3", a singleton below /sys/servers).

  A back end (the OpenAL server "zopenalserver") derives from this class,
  from zSoundResource (the shared, loaded data of one sound file) and from
  zSound3 (one playing instance with its own position, volume and category).
  The server opens and closes the device, takes the listener each frame,
  starts, updates and stops sounds, and keeps one master volume for each of
  the four sound categories "effect", "music", "speech" and "ambient".

      zAudioServer3* audio = (zAudioServer3*)ks->New("zopenalserver", "/sys/servers/audio");
      audio->Open();
      zSound3* snd = audio->NewSound();              // unique name, one reference
      snd->SetFilename("sounds:shot.wav");
      if (snd->Load()) audio->StartSound(snd);
      audio->SetMasterVolume(zAudioServer3::Music, 0.5f);
      ...
      snd->Release();
      audio->Close();

  In this base class the listener and sound calls must be bracketed by
  BeginScene and EndScene; the OpenAL back end drops that requirement.
*/
#pragma once

#include "kernel/zroot.h"
#include "mathlib/matrix44.h"
#include "mathlib/vector3.h"
#include "util/zfixedarray.h"

class zSound3;
class zSoundResource;

// The listener record handed to zAudioServer3::UpdateListener each frame.
class zAudioListener {
 public:
  // Identity transform, no velocity, rolloff and doppler factors 1.0.
  zAudioListener() : rolloffFactor(1.0f), dopplerFactor(1.0f) {}
  // Sets the transform (row 3 the position, row 2 forward, row 1 up).
  void SetTransform(const matrix44& m) { this->transform = m; }
  // The transform.
  const matrix44& GetTransform() const { return this->transform; }
  // Sets the velocity.
  void SetVelocity(const vector3& v) { this->velocity = v; }
  // The velocity.
  const vector3& GetVelocity() const { return this->velocity; }
  // Sets the rolloff factor.
  void SetRollOffFactor(float f) { this->rolloffFactor = f; }
  // The rolloff factor.
  float GetRollOffFactor() const { return this->rolloffFactor; }
  // Sets the doppler factor.
  void SetDopplerFactor(float f) { this->dopplerFactor = f; }
  // The doppler factor.
  float GetDopplerFactor() const { return this->dopplerFactor; }

 private:
  matrix44 transform;
  vector3 velocity;
  float rolloffFactor;
  float dopplerFactor;
};

class zAudioServer3 : public zRoot {
 public:
  // The sound categories, each with its own master volume.
  enum Category {
    Effect = 0,
    Music = 1,
    Speech = 2,
    Ambient = 3,

    NumCategorys = 4,
    InvalidCategory = -1,
  };

  // Makes itself the singleton (a second server is a fatal assertion).
  zAudioServer3();
  // Clears the singleton.
  ~zAudioServer3() override;
  // The singleton (asserted to exist).
  static zAudioServer3* Instance();

  // Opens the device; the base marks the server open.
  virtual bool Open();
  // Closes the device; the base marks the server closed.
  virtual void Close();
  // Stops every sound instance that reports itself as playing.
  virtual void Reset();
  // Starts a frame at the given time.
  virtual bool BeginScene(double time);
  // Takes the listener of this frame.
  virtual void UpdateListener(const zAudioListener& l);
  // Starts a sound.
  virtual void StartSound(zSound3* s);
  // Updates a playing sound's properties.
  virtual void UpdateSound(zSound3* s);
  // Stops a sound.
  virtual void StopSound(zSound3* s);
  // Ends the frame.
  virtual void EndScene();
  // Calls Update of every sound instance that reports itself as playing.
  virtual void UpdateAllSounds();
  // A new sound instance of the back end's class (one reference), or null in the base.
  virtual zSound3* NewSound();
  // The back end's sound resource of that name (one more reference), or null in the base.
  virtual zSoundResource* NewSoundResource(const char* name);

  // Sets the master volume of a category and marks the category changed.
  virtual void SetMasterVolume(int category, float volume);
  // The master volume of a category.
  float GetMasterVolume(int category) const;
  // True when the category's volume changed since the flag was last cleared.
  bool IsCategoryChanged(int category) const;
  // Clears the category's changed flag.
  void ClearCategoryChanged(int category);
  // The scene time of the category's last volume change.
  double GetCategoryChangeTime(int category) const;
  // Saves the four volumes and sets them to 0.
  void Mute();
  // Restores the four volumes saved by Mute.
  void Unmute();
  // True between Mute and Unmute.
  bool IsMuted() const { return this->isMuted; }
  // True while the server is open.
  bool IsOpen() const { return this->isOpen; }
  // True between BeginScene and EndScene.
  bool InBeginScene() const { return this->inBeginScene; }
  // The time handed to the last BeginScene.
  double GetSceneTime() const { return this->sceneTime; }

  // The category index of a name ("effect", "music", "speech", "ambient"); fatal for any other.
  static Category StringToCategory(const char* str);
  // The category index of a name, or InvalidCategory for any other text (for script input).
  static Category FindCategory(const char* str);
  // The name of a category index; fatal outside 0 to 3.
  static const char* CategoryToString(int category);

 protected:
  static zAudioServer3* Singleton;

  bool isOpen;
  bool inBeginScene;
  zFixedArray<float> masterVolume;
  zFixedArray<bool> masterVolumeChanged;
  zFixedArray<double> masterVolumeChangedTime;
  zFixedArray<float> savedMasterVolume;
  bool isMuted;
  double sceneTime;
};

// Class-init of "zaudioserver3".
bool zaudioserver3_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zaudioserver3".
void* zaudioserver3_new();
