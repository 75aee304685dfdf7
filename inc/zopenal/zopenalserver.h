/*
  zOpenALServer: the OpenAL audio back end (script class "zopenalserver",
  superclass "zaudioserver3"), the one the application creates at
  /sys/servers/audio. Its package function zopenal_package registers
  "zopenalobj", "zopenalresource" and "zopenalserver".

  The server owns the OpenAL device and context and a table of 256 slots,
  each an OpenAL buffer with a source. Every loaded sound resource
  (zOpenALResource) takes one slot; a sound instance (zOpenALObj) plays
  through the source of its resource. A slot goes back to the table when its
  resource unloads, so slots are reused; a load that finds all 256 in use
  fails. WAV files are decoded by ALUT, Ogg Vorbis files by vorbisfile
  reading through the engine's files.

      zOpenALServer* al = (zOpenALServer*)ks->New("zopenalserver", "/sys/servers/audio");
      al->Open();                               // needs /sys/env/hwnd to be set
      zSound3* s = al->NewSound();
      s->SetFilename("sounds:hit.ogg");
      if (s->Load()) al->StartSound(s);
      ...
      al->Close();                              // unloads every sound, frees every slot

  Listener and sound calls work without the BeginScene/EndScene bracket.

  Without a sound device (none present, or none that gives a context) Open
  logs why, answers false and leaves the server open and silent: sounds load
  without reading their files and take no slot, and starting, updating and
  stopping them does nothing; the listener is not set.
  A source's gain is the sound's volume times its category's master volume;
  SetMasterVolume, Mute and Unmute reach the playing sources at once.
*/
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include "audio3/zaudioserver3.h"
#include "kernel/zautoref.h"
#include "kernel/zenv.h"
#include "resource/zresourceserver.h"

class zOpenALServer : public zAudioServer3 {
 public:
  // Number of buffer and source slots.
  static const int MaxBufSrc = 256;

  // Logs the ALC and AL information; makes itself the singleton.
  zOpenALServer();
  // Closes an open server; clears the singleton.
  ~zOpenALServer() override;
  // The singleton (asserted to exist).
  static zOpenALServer* Instance();

  // Opens the default device and a context, sets Doppler and listener; without a device: silent, false.
  bool Open() override;
  // True while the server is open without a device (every sound plays nothing).
  bool IsSilent() const { return this->noSound; }
  // Unloads every sound, deletes every source and buffer, closes the context and device.
  void Close() override;
  // Sets the listener's position, velocity and orientation from the record.
  void UpdateListener(const zAudioListener& l) override;
  // Starts a sound.
  void StartSound(zSound3* sound) override;
  // Applies a sound's position, velocity, looping and gain to its source.
  void UpdateSound(zSound3* sound) override;
  // Stops a sound.
  void StopSound(zSound3* sound) override;
  // A new "zopenalobj" with a unique name (one reference).
  zSound3* NewSound() override;
  // The "zopenalresource" of that name, created when new (one more reference).
  zSoundResource* NewSoundResource(const char* name) override;
  // Sets a category's master volume and applies it to that category's loaded sounds.
  void SetMasterVolume(int category, float volume) override;

  // Generates a buffer and a source into a free slot; false (logged) when none is free or OpenAL refuses.
  bool createBufSrc(int& index);
  // Deletes the source and the buffer of a slot in use and frees the slot.
  void releaseBufSrc(int index);
  // The buffer name of a slot in use, 0 otherwise.
  ALuint GetBuffer(int index) const;
  // The source name of a slot in use, 0 otherwise.
  ALuint GetSource(int index) const;
  // Number of buffers in use.
  int GetNumBuffers() const { return this->numBuffers; }
  // Number of sources in use.
  int GetNumSources() const { return this->numSources; }

  // Stops the program when OpenAL reports an error.
  static void CheckALError();
  // Logs a negative vorbisfile result as "OggVorbis error: <text> <code name>"; false for it, true otherwise.
  static bool ReportOggError(const char* text, long long result);
  // The vorbisfile name of an error code ("OV_HOLE", ...; "..." for unknown codes).
  static const char* OggErrorName(long long code);

 private:
  // Sets the listener vectors; logs and answers false on the first AL error.
  bool SetListener(const vector3& pos, const vector3& vel, const vector3& at, const vector3& up);
  // Deletes every source, then every buffer, of the slots still in use.
  void DeleteAllSlots();
  // Logs why there is no sound, opens the server silent and answers false.
  bool OpenSilent(const char* why);

  zAutoRef<zResourceServer> refResourceServer;
  zAutoRef<zEnv> refHwnd;
  ALCdevice* m_pDevice;
  ALuint buffers[MaxBufSrc];
  ALuint sources[MaxBufSrc];
  bool slotUsed[MaxBufSrc];
  int numBuffers;
  int numSources;
  bool noSound;

  static zOpenALServer* m_pSelf;
};

// Registers "zopenalobj", "zopenalresource" and "zopenalserver" (in that order).
void zopenal_package(zKernelServer* kernelServer);

// Class-init of "zopenalserver".
bool zopenalserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zopenalserver".
void* zopenalserver_new();
