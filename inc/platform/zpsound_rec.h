/*
  zpRecSound: a sound device backend whose clock the test drives (see
  zpsound.h). Nothing is played: Advance mixes the frames the clock passes,
  period by period, and appends them to `output`, which the test reads back.

      zpRecSound* rec = new zpRecSound;               // or through zpSetSoundFactory
      rec->Initialise();
      ... create buffers, play ...
      rec->AdvanceMs(100);                             // 2205 frames at 22,050 Hz
      const std::vector<int16_t>& pcm = rec->output;   // interleaved, output format (16 bit)

  `failInit` makes Initialise answer zpDSERR_NODRIVER, as a machine without
  an audio device does. 8-bit output formats are widened to 16 bits in
  `output` ((b - 128) << 8).
*/
#pragma once

#include <cstdint>
#include <vector>

#include "platform/zpsound.h"

class zpRecSound : public zpSound {
 public:
  // A device of that period (frames mixed per step of the clock).
  explicit zpRecSound(int periodFrames = 512);
  ~zpRecSound() override;

  int Initialise() override;
  int GetPeriodFrames() const override { return this->period; }

  // Lets `frames` output frames pass, mixing them in steps of at most one period.
  void Advance(int frames);
  // Lets `ms` milliseconds of output pass (rounded down to whole frames).
  void AdvanceMs(int ms);
  // Frames mixed since Initialise.
  int64_t GetFramesMixed() const { return this->mixed; }

  std::vector<int16_t> output;  // everything mixed, interleaved
  bool failInit = false;        // Initialise fails as without a device
  bool keepOutput = true;       // false: mix without keeping the output

 protected:
  bool ApplyOutputFormat(const zpSoundFormat& old, const zpSoundFormat& format) override;

 private:
  int period;
  int64_t mixed;
  std::vector<uint8_t> scratch;
};
