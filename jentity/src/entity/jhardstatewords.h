// The timeline words of the hard states. Every word takes a timeline that
// may be missing (null): a missing timeline is not playing and nothing is
// done to it.
#pragma once

#include "animmixer/zanimtimeline.h"

namespace hardwords {

inline bool Playing(const zAnimTimeline* t) { return t && t->IsPlaying(); }
inline bool FadingOut(const zAnimTimeline* t) { return t && t->IsFadingOut(); }
// Not playing, or fading out: the condition under which a state may start it again.
inline bool Idle(const zAnimTimeline* t) { return !Playing(t) || FadingOut(t); }
inline float CurTime(const zAnimTimeline* t) { return t ? t->GetCurTime() : 0.0f; }

// start T (in, out): when T is not playing or is fading out.
inline void Start(zAnimTimeline* t, float in, float out) {
  if (!t || !Idle(t)) return;
  t->SetFadeIn(in);
  t->SetFadeOut(out);
  t->Play();
}

// play T (in, out[, scale]): with no condition.
inline void PlayT(zAnimTimeline* t, float in, float out, float scale = 0.0f) {
  if (!t) return;
  t->SetFadeIn(in);
  t->SetFadeOut(out);
  if (scale > 0.0f) t->SetTimeScale(scale);
  t->Play();
}

// kill T: when playing, stop twice (the second ends a fade-out at once).
inline void Kill(zAnimTimeline* t) {
  if (!Playing(t)) return;
  t->Stop();
  t->Stop();
}

// restart T (in, out[, scale]).
inline void Restart(zAnimTimeline* t, float in, float out, float scale = 0.0f) {
  Kill(t);
  PlayT(t, in, out, scale);
}

// release T [(out)]: when playing and not fading out; out < 0 keeps the fade-out rate.
inline void Release(zAnimTimeline* t, float out = -1.0f) {
  if (!Playing(t) || FadingOut(t)) return;
  if (out >= 0.0f) t->SetFadeOut(out);
  t->Stop();
}

// release loop T [(out)]: release, and in the same case repeat time 0.1.
inline void ReleaseLoop(zAnimTimeline* t, float out = -1.0f) {
  if (!Playing(t) || FadingOut(t)) return;
  if (out >= 0.0f) t->SetFadeOut(out);
  t->Stop();
  t->SetRepeatTime(0.1f);
}

// stop T: with no condition.
inline void StopT(zAnimTimeline* t) {
  if (t) t->Stop();
}

}  // namespace hardwords
