// zpVideoPlayer: the backend choice and the playback clock.
#include <chrono>

#include "platform/zpvideo.h"

namespace {

// This is process-wide, so every later Create builds the recording player once the backend is
// switched to Recording.
zpVideoBackend g_defaultVideoBackend = zpVideoBackend::FFmpeg;
// When set, Now returns its value instead of the steady clock, so playback time can be driven from
// outside.
zpVideoPlayer::ClockFunc g_clock;

}  // namespace

zpVideoPlayer* zpVideoPlayer::Create() {
  if (g_defaultVideoBackend == zpVideoBackend::Recording) return zpCreateRecordingVideoPlayer();
  return zpCreateFFmpegVideoPlayer();
}

void zpVideoPlayer::SetDefaultBackend(zpVideoBackend backend) { g_defaultVideoBackend = backend; }

zpVideoBackend zpVideoPlayer::GetDefaultBackend() { return g_defaultVideoBackend; }

void zpVideoPlayer::SetClockHook(ClockFunc clock) { g_clock = std::move(clock); }

// Players only subtract two readings of this clock, so the unspecified epoch of steady_clock does
// not matter.
double zpVideoPlayer::Now() {
  if (g_clock) return g_clock();
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since).count();
}
