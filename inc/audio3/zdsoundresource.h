/*
  zDSoundResource: the loaded sound of one file for the DirectSound back
  end (script class "zdsoundresource", superclass "zsoundresource").

  Every zDSound3 of one file shares it. Loading makes, through the server's
  sound manager, a static sound of as many copies as the resource has
  tracks, or a streaming sound of 4 blocks of 0x8000 bytes when the
  streaming flag is set. Ambient resources are plain 2D buffers with volume
  control; others are 3D buffers (mono files only) muted beyond their
  maximum distance. A file that cannot be read or played fails the load
  with a log line.

      zSoundResource* r = ds->NewSoundResource("sounds:door.wav");
      r->SetFilename("sounds:door.wav");
      if (r->Load()) ((zDSoundResource*)r)->GetSound()->Play(...);
*/
#pragma once

#include "audio3/dsutil.h"
#include "audio3/zsoundresource.h"
#include "kernel/zautoref.h"

class zDSoundServer3;

class zDSoundResource : public zSoundResource {
 public:
  // Buffer flags of ambient and of positioned sounds.
  static const uint32_t AmbientFlags = 0x40080;
  static const uint32_t PositionalFlags = 0x60090;

  // Unloaded.
  zDSoundResource();
  // Unloads a loaded resource.
  ~zDSoundResource() override;

  // The streaming sound when the streaming flag is set, else the static one (null while unloaded).
  CStaticSound* GetSound() const;
  // The static sound, or null.
  CStaticSound* GetStaticSound() const { return this->dsSound; }
  // The streaming sound, or null.
  CStreamSound* GetStreamingSound() const { return this->dsStreamingSound; }

 protected:
  // Makes the static or streaming sound from the file.
  bool LoadResource() override;
  // Deletes the sounds.
  void UnloadResource() override;

 private:
  zAutoRef<zDSoundServer3> refSoundServer;
  CStaticSound* dsSound;
  CStreamSound* dsStreamingSound;
};

// Class-init of "zdsoundresource".
bool zdsoundresource_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zdsoundresource".
void* zdsoundresource_new();
