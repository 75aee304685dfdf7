// A kernel with the resource server, the audio classes and the OpenAL
// package, a folder for generated sounds behind the assign "sounds:", and a
// log handler that records what the audio code prints.
#pragma once

#include "common/assertbanner.h"

#include <gtest/gtest.h>

#include <AL/al.h>

#include <string>

#include "audio3/zaudioserver3.h"
#include "audio3/zsound3.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "resource/zresourceserver.h"
#include "zopenal/zopenalobj.h"
#include "zopenal/zopenalresource.h"
#include "zopenal/zopenalserver.h"

// Records printed lines and messages; fatal errors also go to stderr for death tests.
class AudioLog : public zLogHandler {
 public:
  void Print(const char* msg, va_list args) override;
  void Message(const char* msg, va_list args) override;
  void Error(const char* msg, va_list args) override;
  void OutputDebug(const char* msg, va_list args) override;
  std::string text;
};

// The death-test banner of a failed assertion.

// Registers the resource, audio and OpenAL classes with a kernel.
void RegisterAudioClasses(zKernelServer* ks);

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file into the test's folder; returns its native path.
  std::string Write(const std::string& name, const std::string& data);
  // The native path of a file in the test's folder.
  std::string Path(const std::string& name) const { return this->dir + "/" + name; }
  // The log recorded so far.
  const std::string& Log() const { return this->log.text; }
  void ClearLog() { this->log.text.clear(); }

  zKernelServer* ks = nullptr;
  zResourceServer* rs = nullptr;
  AudioLog log;
  std::string dir;
};

// An open OpenAL server at /sys/servers/audio (null output device).
class OpenALTest : public AudioTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new sound with that file name and flags, loaded; `ok` tells whether Load succeeded.
  zSound3* NewLoaded(const std::string& filename, bool* ok, bool looping = false);
  // The source of a loaded sound.
  static ALuint Source(zSound3* s) { return static_cast<zOpenALObj*>(s)->GetSource(); }
  // An integer property of the buffer of a loaded sound.
  static ALint BufferInt(zSound3* s, ALenum param);
  // The gain of a loaded sound's source.
  static float Gain(zSound3* s);
  // Polls until the sound stops playing or `seconds` pass; true when it stopped.
  static bool WaitStopped(zSound3* s, double seconds);

  zOpenALServer* al = nullptr;
};
