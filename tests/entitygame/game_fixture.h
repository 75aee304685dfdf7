// The entity kernel (tests/entity) with what the entity game components
// need: the OpenAL audio server at /sys/servers/audio on the null output
// device, with "sounds:" on the test's own folder, and the GUI classes.
#pragma once

#include <AL/al.h>

#include <string>

#include "audio3/zsound3.h"
#include "entity_fixture.h"
#include "zopenal/zopenalserver.h"

class zResourceServer;

class GameFixture : public EntityFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes a file into the "sounds:" folder; its path there ("sounds:<name>").
  std::string Sound(const std::string& name, const std::string& bytes);
  // A one-second mono tone as WAV bytes.
  static std::string ToneWav(double freq);
  // The OpenAL source a sound plays through (0 when not loaded).
  static ALuint Source(zSound3* s);
  // Whether the sound's source is playing.
  static bool Playing(zSound3* s);
  // The position of the sound's source.
  static vector3 SourcePos(zSound3* s);

  zResourceServer* rs = nullptr;
  zOpenALServer* al = nullptr;
  std::string dir;
};
