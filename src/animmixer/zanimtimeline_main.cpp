// zAnimTimeline: playback, looping, fades, weights, bone flags and persistence.
#include "animmixer/zanimtimeline.h"

#include <climits>
#include <cmath>

#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "kernel/zpersistserver.h"

// Keeps the playback state of one animation clip: a time within the clip, a loop counter, a blend
// weight that fades toward an ideal weight, and per-bone enabled flags. Play, Pause and Stop move
// between states. Process advances time and weight by a frame delta, wrapping loops, ending the
// clip and starting fade-outs. Changes to the bone flags mark the key ranges dirty, and Sample
// rebuilds them before use, turning each run of enabled bones into one range of three keys per
// bone. SaveCmds writes the loop, fade, time-scale and ideal-weight settings as script commands
// and leaves the playback state unsaved.
Z_IMPLEMENT_CLASS(zAnimTimeline, zanimtimeline, "zroot")

zAnimTimeline::zAnimTimeline()
    : animLength(0.0f),
      playing(false),
      paused(false),
      looping(false),
      loopCount(0),
      loopCounter(1),
      fadingIn(false),
      fadingOut(false),
      fadeInPause(false),
      fadeOutPause(false),
      autoFadeOut(true),
      fadeInAmount(0.0f),
      fadeOutAmount(0.0f),
      idealBlendWeight(1.0f),
      curBlendWeight(0.0f),
      time(0.0f),
      actualTime(0.0f),
      timeScale(1.0f),
      repeatTime(0.0f),
      keyRangesDirty(true),
      numBones(0) {}

zAnimTimeline::~zAnimTimeline() {}

// What Play does depends on the state. From stopped it restarts at time 0 on the first loop. If
// paused it only resumes. While fading out it turns into a fade-in from the current weight. While
// fading in it jumps straight to the ideal weight. If already playing without a fade, it does
// nothing.
void zAnimTimeline::Play() {
  if (!this->playing) {
    this->playing = true;
    this->paused = false;
    this->time = 0.0f;
    this->loopCounter = 1;
    this->repeatTime = 0.0f;
    this->fadingOut = false;
    if (0.0f != this->fadeInAmount) {
      this->fadingIn = true;
      // Not 0: the mixer skips timelines of weight 0, and this one must be sampled from its first frame.
      this->curBlendWeight = 1e-8f;
    } else {
      this->fadingIn = false;
      // Without a fade-in the weight starts at 1 rather than at idealBlendWeight; Process then
      // moves it toward the ideal weight at the fade rates.
      this->curBlendWeight = 1.0f;
    }
  } else if (this->paused) {
    this->paused = false;
  } else if (this->fadingOut) {
    this->loopCounter = 1;
    this->repeatTime = 0.0f;
    this->fadingOut = false;
    if (0.0f != this->fadeInAmount) {
      this->fadingIn = true;
    } else {
      this->curBlendWeight = this->idealBlendWeight;
    }
  } else if (this->fadingIn) {
    this->fadingIn = false;
    this->curBlendWeight = this->idealBlendWeight;
  }
}

// Pause only sets the flag. Process ignores steps while it is set, and both Play and Stop clear
// it.
void zAnimTimeline::Pause() { this->paused = true; }

// Stop while already fading out ends playback at once. Otherwise, with a fade-out rate it only
// starts the fade, and Process ends playback when the weight reaches 0.
void zAnimTimeline::Stop() {
  if (!this->playing) return;
  this->paused = false;
  if (this->fadingOut) {
    this->curBlendWeight = 0.0f;
    this->fadingOut = false;
    this->playing = false;
  } else if (0.0f != this->fadeOutAmount) {
    this->fadingIn = false;
    this->fadingOut = true;
  } else {
    this->curBlendWeight = 0.0f;
    this->playing = false;
  }
}

void zAnimTimeline::Process(float delta) {
  // A non-finite step would poison every time and weight from here on.
  if (!std::isfinite(delta)) return;
  // The actual time counts every finite delta, even while paused or stopped, and before the repeat
  // time and time scale are applied.
  this->actualTime += delta;
  // A nonzero repeat time is added to every step until Play sets it back to 0.
  if (0.0f != this->repeatTime) delta += this->repeatTime;
  // Negative steps are ignored for playback, so the clip time does not run backwards here.
  if (delta < 0.0f || this->paused || !this->playing) return;
  delta *= this->timeScale;

  // A fade with its pause flag set freezes the clip time while the weight keeps changing.
  const bool holding = (this->fadingIn && this->fadeInPause) || (this->fadingOut && this->fadeOutPause);
  if (!holding) this->time += delta;

  // The delta the weight moves by: the part of the frame beyond the end when the clip ends holding its last frame.
  float weightDelta = delta;
  // A length of 0 means there is no clip, so the time grows without wrapping.
  if (this->animLength > 0.0f && !holding && this->time >= this->animLength) {
    if (this->looping && 0 == this->loopCount) {
      // Endless: any number of loops in one step, without iterating over them.
      const double loops = std::floor(double(this->time) / double(this->animLength));
      this->time = float(double(this->time) - loops * double(this->animLength));
      // This guards against float rounding that could leave the result at the length or just below
      // 0.
      if (this->time >= this->animLength || this->time < 0.0f) this->time = 0.0f;
      // The counter saturates at UINT_MAX instead of wrapping around.
      const double room = double(UINT_MAX - this->loopCounter);
      this->loopCounter += (unsigned int)(loops < room ? loops : room);
    } else {
      // Counted looping, and playback without looping, wrap one length at a time. With loopCount 2
      // the counter goes from 1 to 2 at the first wrap, and the second wrap ends the clip. Without
      // looping, the first wrap ends it.
      while (this->time >= this->animLength) {
        this->time -= this->animLength;
        // The loop counter counts completed loops for counted looping, so the clip ends after loopCount loops.
        const bool ended = !this->looping || this->loopCounter >= this->loopCount;
        if (!ended) {
          this->loopCounter++;
          continue;
        }
        // Without a held fade-out the clip stops at its end at once, even in the middle of a
        // fade-in, and the weight keeps its last value.
        if (!this->fadeOutPause || 0.0f == this->fadeOutAmount) {
          this->playing = false;
          return;
        }
        // Hold the last frame and fade out from here.
        weightDelta = this->time;
        this->time = this->animLength;
        this->fadingIn = false;
        this->fadingOut = true;
        break;
      }
    }
  }

  // The fade rate is weight per unit of scaled time, so a rate of 2 fades a full weight of 1 in
  // 0.5 time units.
  if (this->fadingIn) {
    if (0.0f == this->fadeInAmount) {
      this->curBlendWeight = this->idealBlendWeight;
      this->fadingIn = false;
    } else {
      this->curBlendWeight += weightDelta * this->fadeInAmount;
      if (this->curBlendWeight >= this->idealBlendWeight) {
        this->curBlendWeight = this->idealBlendWeight;
        this->fadingIn = false;
      }
    }
  } else if (this->fadingOut) {
    if (0.0f == this->fadeOutAmount) {
      // The rate was cleared during the fade: it would never end.
      this->curBlendWeight = 0.0f;
      this->fadingOut = false;
      this->playing = false;
      return;
    }
    this->curBlendWeight -= weightDelta * this->fadeOutAmount;
    // Playback ends once the weight reaches 0, which can leave the weight slightly below 0.
    if (this->curBlendWeight <= 0.0f) {
      this->playing = false;
      return;
    }
  } else if (this->curBlendWeight != this->idealBlendWeight) {
    if (this->curBlendWeight > this->idealBlendWeight) {
      if (0.0f == this->fadeOutAmount) {
        this->curBlendWeight = this->idealBlendWeight;
      } else {
        this->curBlendWeight -= weightDelta * this->fadeOutAmount;
        if (this->curBlendWeight < this->idealBlendWeight) this->curBlendWeight = this->idealBlendWeight;
      }
    } else {
      if (0.0f == this->fadeInAmount) {
        this->curBlendWeight = this->idealBlendWeight;
      } else {
        this->curBlendWeight += weightDelta * this->fadeInAmount;
        if (this->curBlendWeight > this->idealBlendWeight) this->curBlendWeight = this->idealBlendWeight;
      }
    }
  }

  // The last loop is any run without looping, or the counted loop whose counter equals loopCount;
  // endless looping never starts a fade-out here.
  const bool lastLoop = !this->looping || (0 != this->loopCount && this->loopCounter == this->loopCount);
  if (this->autoFadeOut && !this->fadingOut && 0.0f != this->fadeOutAmount && this->animLength > 0.0f && lastLoop) {
    const float remaining = this->animLength - this->time;
    // The fade starts when a full fade from weight 1 would outlast the rest of the clip, and the
    // weight is set so that it reaches 0 exactly at the end. Example: rate 2, length 3 and time
    // 2.6 leave 0.4, which is under 0.5, so the weight becomes 0.8.
    if (1.0f / this->fadeOutAmount >= remaining) {
      this->curBlendWeight = remaining * this->fadeOutAmount;
      this->fadingIn = false;
      this->fadingOut = true;
    }
  }
}

// The loop counter is not reset here; Process reads the new settings at each step.
void zAnimTimeline::SetLoop(bool l, unsigned int count) {
  this->looping = l;
  this->loopCount = count;
}

void zAnimTimeline::GetLoop(bool& l, unsigned int& count) const {
  l = this->looping;
  count = this->loopCount;
}

bool zAnimTimeline::SetFadeIn(float amount) {
  // Writing the test as !(amount >= 0) rejects NaN, which fails every comparison; infinity is
  // refused separately.
  if (!(amount >= 0.0f) || !std::isfinite(amount)) {
    z_printf("zAnimTimeline::SetFadeIn() - Error: fade-in amount %f must be 0 or more, call failed.\n", double(amount));
    return false;
  }
  this->fadeInAmount = amount;
  return true;
}

bool zAnimTimeline::SetFadeOut(float amount) {
  if (!(amount >= 0.0f) || !std::isfinite(amount)) {
    z_printf("zAnimTimeline::SetFadeOut() - Error: fade-out amount %f must be 0 or more, call failed.\n", double(amount));
    return false;
  }
  this->fadeOutAmount = amount;
  return true;
}

bool zAnimTimeline::SetTimeScale(float scale) {
  // Zero is refused as well, because a scale of 0 would freeze the clip time.
  if (!(scale > 0.0f) || !std::isfinite(scale)) {
    z_printf("zAnimTimeline::SetTimeScale() - Error: time scale %f must be greater than 0, call failed.\n",
             double(scale));
    return false;
  }
  this->timeScale = scale;
  return true;
}

// This is the total time played across loops, with the counter starting at 1. Example: counter 3,
// length 2 and clip time 0.5 give 4.5.
float zAnimTimeline::GetCurTime() const { return float(this->loopCounter - 1) * this->animLength + this->time; }

// Apart from a reset to 0, the bone count only grows. Growing enables every bone again and drops
// the earlier flags, and a smaller nonzero count changes nothing.
void zAnimTimeline::SetNumBones(unsigned int count) {
  if (0 == count) {
    this->boneEnabledArray.clear();
    this->numBones = 0;
    this->keyRangesDirty = true;
  } else if (count > this->numBones) {
    this->boneEnabledArray.assign(count, 1);
    this->numBones = count;
    this->keyRangesDirty = true;
  }
}

void zAnimTimeline::SetBoneEnabled(unsigned int boneIndex, bool enabled) {
  if (boneIndex >= this->numBones) {
    z_printf(
        "zAnimTimeline::SetBoneEnabled() - Error: boneIndex %i is beyond the current maximum of %i bones, call "
        "failed.\n",
        int(boneIndex), int(this->numBones));
    return;
  }
  // The flag is stored as one byte per bone, and the change forces a rebuild of the key ranges at
  // the next Sample.
  this->boneEnabledArray[boneIndex] = enabled ? 1 : 0;
  this->keyRangesDirty = true;
}

void zAnimTimeline::SetAllBoneEnabled(bool enabled) {
  // Only existing flags are set, so this has no effect before a bone count is set, though it still
  // marks the ranges dirty.
  for (unsigned char& f : this->boneEnabledArray) f = enabled ? 1 : 0;
  this->keyRangesDirty = true;
}

// Prints the out-of-range message and returns false, which serves as the answer for a bone that
// does not exist.
bool zAnimTimeline::BadBoneIndex(unsigned int boneIndex) const {
  z_printf(
      "zAnimTimeline::IsBoneEnabled() - Error: boneIndex %i is beyond the current maximum of %i bones, call "
      "failed.\n",
      int(boneIndex), int(this->numBones));
  return false;
}

// The base class only keeps the key ranges current; derived timelines call it first and then
// sample into the keys.
void zAnimTimeline::Sample(vector4* /*keys*/, int /*numKeys*/) {
  if (this->keyRangesDirty) {
    this->RebuildKeyRanges();
    this->keyRangesDirty = false;
  }
}

// Example: the flags 1,1,0,1 give the ranges {0,6} and {9,3}, each written as first key and number
// of keys.
void zAnimTimeline::RebuildKeyRanges() {
  this->keyRanges.clear();
  const int n = int(this->numBones);
  int b = 0;
  while (b < n) {
    if (!this->boneEnabledArray[b]) {
      b++;
      continue;
    }
    const int s = b;
    while (b < n && this->boneEnabledArray[b]) b++;
    this->keyRanges.push_back({3 * s, 3 * (b - s)});
  }
}

// The base class commands go first. Each setting is then written as its setter command under that
// command's id, so replaying the saved commands restores it through the same validation.
bool zAnimTimeline::SaveCmds(zPersistServer* ps) {
  if (!zRoot::SaveCmds(ps)) return false;
  zCmd* cmd = ps->GetCmd(this, Z_FOURCC('S', 'T', 'L', 'P'));
  cmd->In()->SetB(this->looping);
  cmd->In()->SetI(int(this->loopCount));
  ps->PutCmd(cmd);
  auto putF = [&](zFourCC id, float f) {
    zCmd* c = ps->GetCmd(this, id);
    c->In()->SetF(f);
    ps->PutCmd(c);
  };
  auto putB = [&](zFourCC id, bool b) {
    zCmd* c = ps->GetCmd(this, id);
    c->In()->SetB(b);
    ps->PutCmd(c);
  };
  putF(Z_FOURCC('S', 'T', 'F', 'I'), this->fadeInAmount);
  putF(Z_FOURCC('S', 'T', 'F', 'O'), this->fadeOutAmount);
  putB(Z_FOURCC('S', 'F', 'I', 'P'), this->fadeInPause);
  putB(Z_FOURCC('S', 'F', 'O', 'P'), this->fadeOutPause);
  putB(Z_FOURCC('S', 'A', 'F', 'O'), this->autoFadeOut);
  putF(Z_FOURCC('S', 'T', 'T', 'S'), this->timeScale);
  putF(Z_FOURCC('S', 'I', 'B', 'W'), this->idealBlendWeight);
  return true;
}
