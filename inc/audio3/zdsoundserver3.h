/*
  zDSoundServer3: the DirectSound audio back end (script class
  "zdsoundserver3", superclass "zaudioserver3") over the platform's
  software sound device (platform/zpsound.h). Its package function
  zdsound_package registers "zdsound3", "zdsoundresource" and
  "zdsoundserver3".

  Unlike the OpenAL back end, sounds of one file share one resource
  (zDSoundResource) with several copies that play at once, category volumes
  are applied, sounds play in 3D with cones and distances, and long files
  stream. Streams are refilled in EndScene (every 0.02 s), so a caller that
  streams brackets each frame with BeginScene and EndScene:

      zDSoundServer3* ds = (zDSoundServer3*)ks->New("zdsoundserver3", "/sys/servers/audio");
      ds->Open();                        // false without an audio device: the server runs silent
      zSound3* s = ds->NewSound();
      s->SetFilename("sounds:music.ogg"); s->SetStreaming(true); s->SetAmbient(true);
      if (s->Load()) ds->StartSound(s);
      ... each frame: ds->BeginScene(t); ds->UpdateListener(l); ds->EndScene();
      s->Release();
      ds->Close();

  Volumes become hundredths of a decibel: v = category volume x sound
  volume, (0.6 v + 0.4) x 10000 - 10000 for v > 0 (0 from v = 1 up),
  -10000 for v of 0 or less.
*/
#pragma once

#include "audio3/dsutil.h"
#include "audio3/zaudioserver3.h"
#include "kernel/zautoref.h"
#include "kernel/zenv.h"
#include "resource/zresourceserver.h"

class zDSoundServer3 : public zAudioServer3 {
 public:
  // Closed.
  zDSoundServer3();
  // Closes an open server.
  ~zDSoundServer3() override;

  // Opens the sound device (priority level, 2 channels at 22,050 Hz, 16 bit); false when there is none.
  bool Open() override;
  // Unloads every sound and sound resource, releases the listener and the device.
  void Close() override;
  // Starts a frame (nothing while silent).
  bool BeginScene(double time) override;
  // Sets the 3D listener from the record at once.
  void UpdateListener(const zAudioListener& l) override;
  // Starts a sound.
  void StartSound(zSound3* sound) override;
  // Updates a playing sound's volume.
  void UpdateSound(zSound3* sound) override;
  // Stops a sound.
  void StopSound(zSound3* sound) override;
  // Refills the streams that need it, applies changed category volumes, ends the frame.
  void EndScene() override;
  // A new "zdsound3" with a unique name (one reference).
  zSound3* NewSound() override;
  // The "zdsoundresource" of that name, created when new (one more reference).
  zSoundResource* NewSoundResource(const char* name) override;

  // The sound manager (asserts an open server).
  CSoundManager* GetSoundManager();
  // True when Open found no device: every listener, sound and scene call does nothing.
  bool IsSilent() const { return this->noSound; }
  // The listener parameters last set.
  const zpDS3DListener& GetListenerParams() const { return this->listenerParams; }
  // A sound volume (0..1) in hundredths of a decibel.
  static int32_t ToDSoundVolume(float v);

 private:
  zAutoRef<zResourceServer> refResourceServer;
  CSoundManager* soundManager;
  zAutoRef<zEnv> refHwnd;
  zpSoundBuffer* dsListener;
  zpDS3DListener listenerParams;
  double lastStreamUpdate;
  bool noSound;
};

// Registers "zdsound3", "zdsoundresource" and "zdsoundserver3" (in that order).
void zdsound_package(zKernelServer* kernelServer);

// Class-init of "zdsoundserver3".
bool zdsoundserver3_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zdsoundserver3".
void* zdsoundserver3_new();
