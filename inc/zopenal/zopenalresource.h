/*
  zOpenALResource: the loaded data of one sound file in one OpenAL buffer,
  with the source that plays it (script class "zopenalresource",
  superclass "zsoundresource").

  Loading takes a free buffer/source slot from the OpenAL server
  (/sys/servers/audio), decodes the file by its extension ("wav" through
  ALUT, "ogg" through vorbisfile; compared case-sensitively) into the
  buffer and attaches the buffer to the source. Unloading stops the source
  and gives the slot back. Files are outside input: a missing, malformed or
  unsupported file fails the load with a message and leaves no slot taken.

      zSoundResource* r = al->NewSoundResource("door");
      r->SetFilename("sounds:door.wav");
      if (r->Load()) ... ((zOpenALResource*)r)->GetSource() ...
*/
#pragma once

#include <AL/al.h>

#include "audio3/zsoundresource.h"
#include "kernel/zautoref.h"

class zOpenALServer;

class zOpenALResource : public zSoundResource {
 public:
  // Largest decoded size, in bytes, that one sound may have.
  static const int MaxSoundBytes = 512 * 1024 * 1024;

  // Unloaded, index 0, reference distance 1.
  zOpenALResource();
  // Unloads a loaded resource.
  ~zOpenALResource() override;

  // Sets the reference distance given to the source at load.
  void SetReferenceDistance(float d) { this->referenceDistance = d; }
  // The reference distance.
  float GetReferenceDistance() const { return this->referenceDistance; }
  // The slot of the buffer and source in the server's table.
  int GetIndex() const { return this->index; }
  // The source that plays the resource, 0 while not loaded.
  ALuint GetSource();
  // The buffer that holds the data, 0 while not loaded.
  ALuint GetBuffer();
  // Bytes of decoded sample data in the buffer.
  int GetByteSize() override;

 protected:
  // Takes a slot, decodes the file into its buffer and sets up its source.
  bool LoadResource() override;
  // Stops the source and gives the slot back.
  void UnloadResource() override;

 private:
  // Decodes a WAV file into the buffer through ALUT (after checking its chunks).
  bool LoadWav(const zString& path, ALuint buffer);
  // Decodes an Ogg Vorbis file into the buffer through vorbisfile.
  bool LoadOgg(const zString& path, ALuint buffer);

  zAutoRef<zOpenALServer> refSoundServer;
  int index;
  float referenceDistance;
  int byteSize;
};

// Class-init of "zopenalresource".
bool zopenalresource_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zopenalresource".
void* zopenalresource_new();
