// zpRecSound: the sound device whose clock the test drives.
#include "platform/zpsound_rec.h"

#include "kernel/ztypes.h"

// A period of zero or less falls back to 512 frames; the period caps how many frames each Mix call
// is given.
zpRecSound::zpRecSound(int periodFrames) : period(periodFrames > 0 ? periodFrames : 512), mixed(0) {}

zpRecSound::~zpRecSound() {}

// When failInit is set this reports no driver and leaves the device uninitialised; a second call
// after a success returns zpDSERR_ALREADYINITIALIZED.
int zpRecSound::Initialise() {
  if (this->failInit) {
    z_printf("zpRecSound: no audio device\n");
    return zpDSERR_NODRIVER;
  }
  if (this->initialised) return zpDSERR_ALREADYINITIALIZED;
  this->initialised = true;
  return zpDS_OK;
}

bool zpRecSound::ApplyOutputFormat(const zpSoundFormat&, const zpSoundFormat&) { return true; }

// Does nothing before Initialise succeeds. It mixes in chunks of at most one period: 1200 frames
// with a period of 512 become Mix calls of 512, 512 and 176.
void zpRecSound::Advance(int frames) {
  if (!this->initialised) return;
  while (frames > 0) {
    const int n = frames < this->period ? frames : this->period;
    const zpSoundFormat fmt = this->GetOutputFormat();
    this->scratch.resize((size_t)n * fmt.blockAlign);
    this->Mix(this->scratch.data(), n);
    if (this->keepOutput) {
      const size_t samples = (size_t)n * fmt.channels;
      if (fmt.bitsPerSample == 16) {
        const int16_t* s = reinterpret_cast<const int16_t*>(this->scratch.data());
        this->output.insert(this->output.end(), s, s + samples);
      } else {
        // Unsigned 8-bit samples are centred and widened to 16 bits: 128 becomes 0, 0 becomes
        // -32768, and 255 becomes 32512.
        for (size_t k = 0; k < samples; k++) this->output.push_back((int16_t)((this->scratch[k] - 128) << 8));
      }
    }
    this->mixed += n;
    frames -= n;
  }
}

void zpRecSound::AdvanceMs(int ms) {
  // The product is taken in 64 bits and the fraction is truncated: 10 ms at 44100 Hz gives 441
  // frames.
  const int64_t frames = (int64_t)ms * this->GetOutputFormat().samplesPerSec / 1000;
  this->Advance((int)frames);
}
