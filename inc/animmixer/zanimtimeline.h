/*
  zAnimTimeline: the playback state of one skeletal clip inside an animation
  mixer (script class "zanimtimeline", superclass "zroot").

  A timeline knows whether it plays, its time within the clip and over all
  loops, looping with an optional loop count, fades in and out with rates per
  second, a time scale, a blend weight that rises and falls with the fades,
  and one enabled flag per bone. It produces no pose itself: subclasses write
  their keys in Sample, for the enabled bones only (three vector4 keys per
  bone: translation, rotation quaternion, scale). Timelines are children of
  their mixer, which drives them:

      timeline->SetFadeIn(2.0f);           // weight from 0 to 1 in 0.5 s
      timeline->SetLoop(true, 0);          // endless
      timeline->Play();
      timeline->Process(frameTime);        // the mixer's AddTime / UpdateTime
      timeline->Sample(keys, numKeys);     // the mixer's Process

  Negative fade rates and time scales of 0 or less are refused with a log
  line; bone indices outside the flags are reported and ignored.
*/
#pragma once

#include <vector>

#include "kernel/zroot.h"
#include "mathlib/vector4.h"

class zAnimTimeline : public zRoot {
 public:
  // One run of enabled bones: first key (3 x first bone) and key count (3 x bones).
  struct KeyRange {
    int firstKey;
    int numKeys;
  };

  // Stopped, weight 0, ideal weight 1, time scale 1, auto fade-out on, no bones.
  zAnimTimeline();
  ~zAnimTimeline() override;
  // Writes the loop, fade, time scale and ideal weight commands after the object's.
  bool SaveCmds(zPersistServer* ps) override;

  // Starts playing (or resumes, or cancels a fade-out / fade-in), see the class notes.
  virtual void Play();
  // Holds the time until Play.
  virtual void Pause();
  // Stops at once, or begins to fade out when a fade-out rate is set.
  virtual void Stop();
  // Advances time, loops and weight by `delta` seconds (scaled by the time scale).
  virtual void Process(float delta);
  // Sets one bone's flag; logs and ignores an index at or beyond the bone count.
  virtual void SetBoneEnabled(unsigned int boneIndex, bool enabled);
  // Sets every bone's flag.
  virtual void SetAllBoneEnabled(bool enabled);
  // One bone's flag; false (logged) for an index at or beyond the bone count. Final, so that the mixer's
  // per-bone calls are inlined (subclasses change flags through the setters).
  virtual bool IsBoneEnabled(unsigned int boneIndex) const final {
    return boneIndex < this->numBones ? 0 != this->boneEnabledArray[boneIndex] : this->BadBoneIndex(boneIndex);
  }
  // Brings the key ranges up to date; subclasses then write 3 keys per enabled bone into keys[0 .. numKeys - 1].
  virtual void Sample(vector4* keys, int numKeys);
  // 0 frees the flags; a larger count replaces them by `count` enabled flags; a smaller one changes nothing.
  virtual void SetNumBones(unsigned int count);

  // True while playing.
  bool IsPlaying() const { return this->playing; }
  // True while paused.
  bool IsPaused() const { return this->paused; }
  // True while fading in.
  bool IsFadingIn() const { return this->fadingIn; }
  // True while fading out.
  bool IsFadingOut() const { return this->fadingOut; }
  // Sets looping and the loop count (0: endless).
  void SetLoop(bool looping, unsigned int loopCount);
  // Looping and loop count.
  void GetLoop(bool& looping, unsigned int& loopCount) const;
  // Sets the weight gained per second (0: no fade-in); false (logged) for a negative or non-finite rate.
  bool SetFadeIn(float amount);
  // The fade-in rate.
  float GetFadeIn() const { return this->fadeInAmount; }
  // Sets the weight lost per second (0: no fade-out); false (logged) for a negative or non-finite rate.
  bool SetFadeOut(float amount);
  // The fade-out rate.
  float GetFadeOut() const { return this->fadeOutAmount; }
  // Sets whether the time holds while fading in.
  void SetFadeInPause(bool b) { this->fadeInPause = b; }
  // True when the time holds while fading in.
  bool GetFadeInPause() const { return this->fadeInPause; }
  // Sets whether the time holds while fading out.
  void SetFadeOutPause(bool b) { this->fadeOutPause = b; }
  // True when the time holds while fading out.
  bool GetFadeOutPause() const { return this->fadeOutPause; }
  // Sets whether the timeline fades out by itself so that the weight reaches 0 at the end.
  void SetAutoFadeOut(bool b) { this->autoFadeOut = b; }
  // The auto fade-out flag.
  bool GetAutoFadeOut() const { return this->autoFadeOut; }
  // Sets the time scale; false (logged) unless it is a finite value above 0.
  bool SetTimeScale(float scale);
  // The time scale.
  float GetTimeScale() const { return this->timeScale; }
  // (Loop counter - 1) x anim length + time.
  float GetCurTime() const;
  // The sum of all unscaled deltas given to Process.
  float GetActualTime() const { return this->actualTime; }
  // Sets the actual time without processing (the mixer's jump for a time that went back).
  void SetActualTime(float t) { this->actualTime = t; }
  // Sets the weight the timeline settles at.
  void SetIdealBlendWeight(float w) { this->idealBlendWeight = w; }
  // The weight the timeline settles at.
  float GetIdealBlendWeight() const { return this->idealBlendWeight; }
  // The weight the mixer uses.
  float GetCurBlendWeight() const { return this->curBlendWeight; }
  // The number of bone flags.
  unsigned int GetNumBones() const { return this->numBones; }
  // Sets the time added to every Process delta while not 0.
  void SetRepeatTime(float t) { this->repeatTime = t; }
  // The repeat time.
  float GetRepeatTime() const { return this->repeatTime; }
  // Length of one loop in seconds (0: no wrapping).
  float GetAnimLength() const { return this->animLength; }
  // Position within the current loop.
  float GetTime() const { return this->time; }
  // Number of the loop being played (from 1).
  unsigned int GetLoopCounter() const { return this->loopCounter; }
  // Asks the processor to fetch the playback state ahead of use (for callers walking many timelines).
  void PrefetchState() const { __builtin_prefetch(&this->animLength); }
  // The runs of enabled bones as of the last Sample.
  const std::vector<KeyRange>& GetKeyRanges() const { return this->keyRanges; }

 protected:
  // Rebuilds the runs of enabled bones from the flags.
  void RebuildKeyRanges();
  // Logs a bone index at or beyond the bone count in IsBoneEnabled; false.
  bool BadBoneIndex(unsigned int boneIndex) const;

  // The playback state that every frame's time update reads and writes starts a cache line of its own
  // and fits in it; the key ranges and bone flags (read by blends of playing timelines) follow.
  alignas(64) float animLength;

 private:
  bool playing;
  bool paused;
  bool looping;
  unsigned int loopCount;
  unsigned int loopCounter;
  bool fadingIn;
  bool fadingOut;
  bool fadeInPause;
  bool fadeOutPause;
  bool autoFadeOut;
  float fadeInAmount;
  float fadeOutAmount;
  float idealBlendWeight;
  float curBlendWeight;
  float time;
  float actualTime;
  float timeScale;
  float repeatTime;
  bool keyRangesDirty;
  unsigned int numBones;
  std::vector<KeyRange> keyRanges;
  std::vector<unsigned char> boneEnabledArray;
};

// Class-init of "zanimtimeline".
bool zanimtimeline_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zanimtimeline".
void* zanimtimeline_new();
