// zpSound's mixer: gains from volume, pan and the 3D parameters, linear
// resampling, and the sum of every playing buffer in the output format.
// Samples are summed as 32-bit integers in 16-bit scale with gains in 16.16
// fixed point, so a buffer at the output rate and unity gain passes through
// bit for bit.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/zpsound.h"

namespace {

const int32_t Unity = 65536;

// Hundredths of a decibel as an amplitude factor; -10000 and below is silence.
float DbGain(int32_t hundredths) {
  if (hundredths <= zpDSBVOLUME_MIN) return 0.0f;
  if (hundredths >= 0) return 1.0f;
  return std::pow(10.0f, (float)hundredths / 2000.0f);
}

float Dot(const zpSoundVec& a, const zpSoundVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

zpSoundVec Cross(const zpSoundVec& a, const zpSoundVec& b) {
  return zpSoundVec{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(const zpSoundVec& v) { return std::sqrt(Dot(v, v)); }

zpSoundVec Scale(const zpSoundVec& v, float s) { return zpSoundVec{v.x * s, v.y * s, v.z * s}; }

zpSoundVec Normalised(const zpSoundVec& v) {
  const float l = Length(v);
  return l > 0.0f ? Scale(v, 1.0f / l) : zpSoundVec{};
}

// One sample of frame `frame`, channel `ch` in 16-bit scale.
inline int32_t SampleAt(const uint8_t* d, uint32_t frame, int ch, int channels, int bits) {
  if (bits == 16) {
    const uint8_t* p = d + ((size_t)frame * channels + ch) * 2;
    return (int16_t)(uint16_t)(p[0] | (p[1] << 8));
  }
  return ((int32_t)d[(size_t)frame * channels + ch] - 128) << 8;
}

// A sample times a gain of at most 1.0 (65536): the product fits 32 bits.
inline int32_t ApplyGain(int32_t s, int32_t g) { return (s * g) >> 16; }

int32_t FixedGain(float g) {
  if (!(g > 0.0f)) return 0;
  if (g >= 1.0f) return Unity;
  return (int32_t)std::lround(g * (float)Unity);
}

}  // namespace

void zpSound::BufferGains(const zpSoundBuffer* b, float* left, float* right) const {
  float l = DbGain(b->volume);
  float r = l;
  if (b->pan < 0) r *= DbGain(b->pan);
  if (b->pan > 0) l *= DbGain(-b->pan);

  if ((b->flags & zpDSBCAPS_CTRL3D) && b->params3D.mode != zpDS3DMODE_DISABLE) {
    const zpDS3DBuffer& p = b->params3D;
    const zpDS3DListener& lis = this->listener;
    // The source in the listener's frame: x right, y up, z front.
    zpSoundVec rel;
    if (p.mode == zpDS3DMODE_HEADRELATIVE) {
      rel = p.position;
    } else {
      const zpSoundVec d{p.position.x - lis.position.x, p.position.y - lis.position.y, p.position.z - lis.position.z};
      const zpSoundVec front = Normalised(lis.orientFront);
      const zpSoundVec top = Normalised(lis.orientTop);
      const zpSoundVec rightAxis = Normalised(Cross(top, front));
      rel = zpSoundVec{Dot(d, rightAxis), Dot(d, top), Dot(d, front)};
    }
    float dist = Length(rel);
    const float minD = p.minDistance;
    const float maxD = std::max(p.maxDistance, minD);
    float gain = 1.0f;
    if (dist > maxD) {
      if (b->flags & zpDSBCAPS_MUTE3DATMAXDISTANCE) gain = 0.0f;
      dist = maxD;
    }
    if (gain > 0.0f && dist > minD) {
      const float denom = minD + lis.rolloffFactor * (dist - minD);
      gain *= denom > 0.0f ? minD / denom : 1.0f;
    }
    // The cone: full inside half its inside angle, the outside volume beyond
    // half its outside angle, in between linear in decibels.
    const float rawDist = Length(rel);
    if (gain > 0.0f && rawDist > 0.0f && (p.insideConeAngle < 360 || p.outsideConeAngle < 360)) {
      zpSoundVec orient = p.coneOrientation;
      if (p.mode != zpDS3DMODE_HEADRELATIVE) {
        const zpSoundVec front = Normalised(lis.orientFront);
        const zpSoundVec top = Normalised(lis.orientTop);
        const zpSoundVec rightAxis = Normalised(Cross(top, front));
        orient = zpSoundVec{Dot(orient, rightAxis), Dot(orient, top), Dot(orient, front)};
      }
      const float ol = Length(orient);
      if (ol > 0.0f) {
        // From the source towards the listener.
        const float c = -Dot(orient, rel) / (ol * rawDist);
        const float angle = std::acos(std::clamp(c, -1.0f, 1.0f)) * 180.0f / 3.14159265f * 2.0f;
        const float inside = (float)std::min(p.insideConeAngle, p.outsideConeAngle);
        const float outside = (float)p.outsideConeAngle;
        float db = 0.0f;
        if (angle >= outside) {
          db = (float)p.coneOutsideVolume;
        } else if (angle > inside) {
          db = (float)p.coneOutsideVolume * (angle - inside) / (outside - inside);
        }
        gain *= DbGain((int32_t)db);
      }
    }
    // Left and right: the far side loses up to 20 dB as the source turns to one side.
    const float side = rawDist > 0.0f ? std::clamp(rel.x / rawDist, -1.0f, 1.0f) : 0.0f;
    float gl = gain;
    float gr = gain;
    if (side > 0.0f) gl *= std::pow(10.0f, -side);
    if (side < 0.0f) gr *= std::pow(10.0f, side);
    l *= gl;
    r *= gr;
  }
  *left = l;
  *right = r;
}

void zpSound::MixBuffer(zpSoundBuffer* b, int32_t* acc, int frames) {
  if (!b->playing || b->lost || b->frames == 0 || !b->data) return;
  float fl = 0.0f;
  float fr = 0.0f;
  this->BufferGains(b, &fl, &fr);
  const int32_t gl = FixedGain(fl);
  const int32_t gr = FixedGain(fr);
  const uint32_t freq = b->frequency ? b->frequency : b->format.samplesPerSec;
  const uint64_t step = ((uint64_t)freq << 32) / this->output.samplesPerSec;
  const uint8_t* d = b->data->data();
  const int ch = b->format.channels;
  const int bits = b->format.bitsPerSample;
  const uint64_t end = (uint64_t)b->frames << 32;
  const bool silent = gl == 0 && gr == 0;

  int i = 0;
  while (i < frames && b->playing) {
    const uint32_t idx = (uint32_t)(b->position >> 32);
    const int left = frames - i;
    if (step == ((uint64_t)1 << 32) && (b->position & 0xffffffffu) == 0) {
      // At the output rate on a whole frame: a straight run up to the buffer's end.
      const int n = (int)std::min<uint64_t>((uint64_t)left, (uint64_t)(b->frames - idx));
      int32_t* out = acc + (size_t)i * 2;
      if (silent) {
        // Nothing to add; the position moves on all the same.
      } else if (bits == 16 && ch == 2 && gl == Unity && gr == Unity) {
        const int16_t* s = reinterpret_cast<const int16_t*>(d) + (size_t)idx * 2;
        for (int k = 0; k < n * 2; k++) out[k] += s[k];
      } else if (bits == 16 && ch == 2) {
        const int16_t* s = reinterpret_cast<const int16_t*>(d) + (size_t)idx * 2;
        for (int k = 0; k < n; k++) {
          out[2 * k] += ApplyGain(s[2 * k], gl);
          out[2 * k + 1] += ApplyGain(s[2 * k + 1], gr);
        }
      } else if (bits == 16 && ch == 1) {
        const int16_t* s = reinterpret_cast<const int16_t*>(d) + idx;
        for (int k = 0; k < n; k++) {
          out[2 * k] += ApplyGain(s[k], gl);
          out[2 * k + 1] += ApplyGain(s[k], gr);
        }
      } else {
        for (int k = 0; k < n; k++) {
          const int32_t sl = SampleAt(d, idx + (uint32_t)k, 0, ch, bits);
          const int32_t sr = ch == 2 ? SampleAt(d, idx + (uint32_t)k, 1, ch, bits) : sl;
          out[2 * k] += ApplyGain(sl, gl);
          out[2 * k + 1] += ApplyGain(sr, gr);
        }
      }
      i += n;
      b->position += (uint64_t)n << 32;
    } else {
      // Resampled: linear between a frame and the next (the first again when looping, else silence).
      int32_t* out = acc + (size_t)i * 2;
      int k = 0;
      while (k < left && b->position < end) {
        const uint32_t f0 = (uint32_t)(b->position >> 32);
        const int32_t frac = (int32_t)((b->position & 0xffffffffu) >> 16);
        uint32_t f1 = f0 + 1;
        const bool haveNext = f1 < b->frames || b->looping;
        if (f1 >= b->frames) f1 = 0;
        if (!silent) {
          for (int c = 0; c < 2; c++) {
            const int src = ch == 2 ? c : 0;
            const int32_t s0 = SampleAt(d, f0, src, ch, bits);
            const int32_t s1 = haveNext ? SampleAt(d, f1, src, ch, bits) : 0;
            const int32_t s = s0 + (int32_t)(((int64_t)(s1 - s0) * frac) >> 16);
            out[2 * k + c] += ApplyGain(s, c == 0 ? gl : gr);
          }
        }
        b->position += step;
        k++;
      }
      i += k;
    }
    if (b->position >= end) {
      if (b->looping) {
        b->position %= end;
      } else {
        b->playing = false;
        b->position = 0;
      }
    }
  }
}

void zpSound::Mix(void* out, int frames) {
  if (frames <= 0) return;
  std::lock_guard<std::recursive_mutex> guard(this->mixLock);
  this->accumulator.assign((size_t)frames * 2, 0);
  int32_t* acc = this->accumulator.data();
  for (zpSoundBuffer* b : this->buffers) {
    if (!b->IsPrimary()) this->MixBuffer(b, acc, frames);
  }
  const int ch = this->output.channels;
  const int bits = this->output.bitsPerSample;
  auto clip = [](int32_t v) { return (int16_t)std::clamp(v, -32768, 32767); };
  if (bits == 16) {
    int16_t* o = static_cast<int16_t*>(out);
    if (ch == 2) {
      for (int k = 0; k < frames * 2; k++) o[k] = clip(acc[k]);
    } else {
      for (int k = 0; k < frames; k++) o[k] = clip((acc[2 * k] + acc[2 * k + 1]) / 2);
    }
  } else {
    uint8_t* o = static_cast<uint8_t*>(out);
    if (ch == 2) {
      for (int k = 0; k < frames * 2; k++) o[k] = (uint8_t)((clip(acc[k]) >> 8) + 128);
    } else {
      for (int k = 0; k < frames; k++) o[k] = (uint8_t)((clip((acc[2 * k] + acc[2 * k + 1]) / 2) >> 8) + 128);
    }
  }
}
