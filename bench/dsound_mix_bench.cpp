// The sound device's mixer: 32 voices (16-bit stereo at 22,050 Hz, volume 0)
// mixed for 10 s of output, against a plain loop adding the same samples into
// the same 32-bit accumulator and clipping it, period by period, in the same
// run. Prints both times and `RESULT dsound.mix_ratio <mixer/loop>`, then the
// times of the pitched path (every voice at another frequency, resampled) and
// of the 3D path (32 mono voices placed around the listener).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_common.h"
#include "platform/zpsound.h"
#include "platform/zpsound_rec.h"

namespace {

const int kVoices = 32;
const int kRate = 22050;
const int kSeconds = 10;
// Each voice holds one second of frames, so over the 10 s run every voice wraps back to its start
// ten times.
const int kVoiceFrames = kRate;  // one second each, looping
// The mix period in frames. The plain loop uses the same size for its chunks, matching the device
// created with zpRecSound(kPeriod).
const int kPeriod = 512;

// Repeatable noise for the voices.
std::vector<int16_t> Noise(int samples, uint32_t seed) {
  std::vector<int16_t> s((size_t)samples);
  uint32_t x = seed * 2654435761u + 1;
  for (int16_t& v : s) {
    x = x * 1664525u + 1013904223u;
    // x >> 16 lies in 0..65535, and /8 then -4096 gives -4096..4095. Thirty-two voices can
    // therefore sum to ±131040, well past 16 bits, so the clipping step does real work.
    v = (int16_t)((int32_t)(x >> 16) / 8 - 4096);
  }
  return s;
}

// A device with 32 playing voices of that layout; `setup` adjusts each buffer.
template <class SETUP>
double MixerTime(const std::vector<std::vector<int16_t>>& voices, int channels, uint32_t flags, SETUP setup) {
  zpRecSound dev(kPeriod);
  dev.keepOutput = false;
  dev.Initialise();
  dev.SetCooperativeLevel(1, zpDSSCL_PRIORITY);
  // For the 3D path, the listener is set once, with default parameters, through a primary buffer
  // that is deleted before any voice is created.
  if (flags & zpDSBCAPS_CTRL3D) {
    zpSoundBufferDesc pd;
    pd.flags = zpDSBCAPS_PRIMARYBUFFER | zpDSBCAPS_CTRL3D;
    zpSoundBuffer* primary = nullptr;
    dev.CreateSoundBuffer(pd, &primary);
    primary->SetListenerParameters(zpDS3DListener(), zpDS3D_IMMEDIATE);
    delete primary;
  }
  const zpSoundFormat fmt = zpMakeSoundFormat(channels, kRate, 16);
  std::vector<zpSoundBuffer*> bufs;
  for (int v = 0; v < kVoices; v++) {
    zpSoundBufferDesc desc;
    desc.flags = flags;
    // The size is frames × channels × 2 bytes per sample: 88,200 bytes for stereo and 44,100 for
    // mono. This matches the size of each noise vector.
    desc.bufferBytes = (uint32_t)(kVoiceFrames * channels * 2);
    desc.format = &fmt;
    zpSoundBuffer* b = nullptr;
    if (dev.CreateSoundBuffer(desc, &b) < 0) return -1.0;
    void* p = nullptr;
    uint32_t n = 0;
    // zpDSBLOCK_ENTIREBUFFER makes `n` the whole buffer size, so the memcpy fills it from the
    // voice's samples.
    b->Lock(0, 0, &p, &n, nullptr, nullptr, zpDSBLOCK_ENTIREBUFFER);
    memcpy(p, voices[(size_t)v].data(), n);
    b->Unlock(p, n, nullptr, 0);
    // `setup` runs before Play, so volume, frequency or 3D placement are already in force when
    // mixing starts.
    setup(b, v);
    b->Play(0, 0, zpDSBPLAY_LOOPING);
    bufs.push_back(b);
  }
  // Only Advance is timed. Buffer creation, filling and setup are left out.
  const auto t0 = std::chrono::steady_clock::now();
  dev.Advance(kRate * kSeconds);
  const auto t1 = std::chrono::steady_clock::now();
  for (zpSoundBuffer* b : bufs) delete b;
  return zbench::Seconds(t0, t1);
}

// The same sum done plainly: 32-bit accumulator, each voice added with its wrap, clipped to 16 bits.
double LoopTime(const std::vector<std::vector<int16_t>>& voices, int64_t* checksum) {
  std::vector<int32_t> acc((size_t)kPeriod * 2);
  std::vector<int16_t> out((size_t)kPeriod * 2);
  // Each voice's read position is in frames and carries over from one period to the next.
  std::vector<int> pos(kVoices, 0);
  int64_t sum = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int done = 0; done < kRate * kSeconds; done += kPeriod) {
    // 220,500 frames are 430 full periods of 512 frames, then a last period of 340.
    const int frames = std::min(kPeriod, kRate * kSeconds - done);
    std::fill(acc.begin(), acc.begin() + frames * 2, 0);
    for (int v = 0; v < kVoices; v++) {
      const int16_t* s = voices[(size_t)v].data();
      int i = 0;
      while (i < frames) {
        // The copy stops at the voice's end. For example, at pos 21,900 with 512 frames wanted,
        // 150 frames are copied, pos wraps to 0, and the next pass copies the other 362.
        const int n = std::min(frames - i, kVoiceFrames - pos[(size_t)v]);
        const int16_t* src = s + (size_t)pos[(size_t)v] * 2;
        int32_t* dst = acc.data() + (size_t)i * 2;
        for (int k = 0; k < n * 2; k++) dst[k] += src[k];
        i += n;
        pos[(size_t)v] = (pos[(size_t)v] + n) % kVoiceFrames;
      }
    }
    for (int k = 0; k < frames * 2; k++) out[(size_t)k] = (int16_t)std::clamp(acc[(size_t)k], -32768, 32767);
    // Only the first sample of each period goes into the checksum. This is still enough to make
    // the clipped output a printed result.
    sum += out[0];
  }
  const auto t1 = std::chrono::steady_clock::now();
  *checksum = sum;
  return zbench::Seconds(t0, t1);
}

}  // namespace

int main() {
  std::vector<std::vector<int16_t>> stereo;
  std::vector<std::vector<int16_t>> mono;
  for (int v = 0; v < kVoices; v++) {
    stereo.push_back(Noise(kVoiceFrames * 2, (uint32_t)v + 1));
    mono.push_back(Noise(kVoiceFrames, (uint32_t)v + 101));
  }
  const int runs = 5;
  // Each figure starts high so that std::min keeps the best of the five runs.
  double mixer = 1e9, loop = 1e9, pitched = 1e9, spatial = 1e9, gained = 1e9;
  int64_t checksum = 0;
  for (int r = 0; r < runs; r++) {
    mixer = std::min(mixer, MixerTime(stereo, 2, zpDSBCAPS_CTRLVOLUME, [](zpSoundBuffer* b, int) { b->SetVolume(0); }));
    loop = std::min(loop, LoopTime(stereo, &checksum));
    gained = std::min(gained, MixerTime(stereo, 2, zpDSBCAPS_CTRLVOLUME,
                                        [](zpSoundBuffer* b, int v) { b->SetVolume(-100 * (v % 20)); }));
    pitched = std::min(pitched, MixerTime(stereo, 2, zpDSBCAPS_CTRLFREQUENCY,
                                          [](zpSoundBuffer* b, int v) { b->SetFrequency((uint32_t)(16000 + 500 * v)); }));
    spatial = std::min(spatial, MixerTime(mono, 1, zpDSBCAPS_CTRL3D | zpDSBCAPS_CTRLVOLUME, [](zpSoundBuffer* b, int v) {
      zpDS3DBuffer p;
      // x runs from -4 to 3 across each row of eight voices, and z from 0.5 to 3.5 over the four
      // rows.
      p.position = zpSoundVec{(float)(v % 8) - 4.0f, 0.0f, (float)(v / 8) + 0.5f};
      p.minDistance = 1.0f;
      p.maxDistance = 50.0f;
      p.insideConeAngle = 90;
      p.outsideConeAngle = 270;
      p.coneOutsideVolume = -1200;
      b->Set3DParameters(p, zpDS3D_IMMEDIATE);
    }));
  }
  std::printf("32 voices, %d s of 16-bit stereo output at %d Hz, best of %d runs (checksum %lld)\n", kSeconds, kRate,
              runs, (long long)checksum);
  std::printf("mixer, volume 0:           %8.2f ms\n", mixer * 1e3);
  std::printf("plain loop, same samples:  %8.2f ms\n", loop * 1e3);
  std::printf("mixer, volumes -0..-19 dB: %8.2f ms\n", gained * 1e3);
  std::printf("mixer, pitched (resampled):%8.2f ms\n", pitched * 1e3);
  std::printf("mixer, 3D (mono voices):   %8.2f ms\n", spatial * 1e3);
  // A ratio above 1 means the mixer took longer than the plain loop over the same samples.
  std::printf("RESULT dsound.mix_ratio %.3f\n", mixer / loop);
  std::printf("RESULT dsound.mix_ms %.3f\n", mixer * 1e3);
  std::printf("RESULT dsound.loop_ms %.3f\n", loop * 1e3);
  std::printf("RESULT dsound.gain_ms %.3f\n", gained * 1e3);
  std::printf("RESULT dsound.pitched_ms %.3f\n", pitched * 1e3);
  std::printf("RESULT dsound.3d_ms %.3f\n", spatial * 1e3);
  return 0;
}
