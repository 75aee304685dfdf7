/*
  zpSdlSound: the SDL2 audio backend of the sound device (see zpsound.h).

  Initialise brings up SDL's audio subsystem (counted, so other users of
  SDL are not disturbed) and opens the default output at the output format
  (2 channels, 22,050 Hz, 16 bit; SDL converts for the hardware), with a
  period of 512 frames. SDL's audio thread calls the mixer for each period,
  so buffers play in real time; with SDL_AUDIODRIVER=dummy (the tests) the
  output goes nowhere at the same pace. Setting the primary format reopens
  the output. No device (or no driver) makes Initialise answer
  zpDSERR_NODRIVER with a log line.
*/
#pragma once

#include <cstdint>

#include "platform/zpsound.h"

class zpSdlSound : public zpSound {
 public:
  // Not initialised.
  zpSdlSound();
  // Closes the output and stops the audio subsystem when it was started here.
  ~zpSdlSound() override;

  int Initialise() override;
  int GetPeriodFrames() const override { return this->period; }

  // Frames per period asked of SDL.
  static const int Period = 512;

 protected:
  bool ApplyOutputFormat(const zpSoundFormat& old, const zpSoundFormat& format) override;

 private:
  // Opens the output at that format; false (logged) when SDL cannot.
  bool OpenOutput(const zpSoundFormat& format);
  // Closes the output.
  void CloseOutput();
  // SDL's callback: mixes one period.
  static void Callback(void* user, uint8_t* stream, int len);

  bool started;
  uint32_t deviceId;
  int period;
};
