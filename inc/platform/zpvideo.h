/*
  zpVideoPlayer: plays one film file into pixels the engine draws over its
  window (the video server's playback layer).

  A player opens a film, tells its picture size (or that it has no video),
  keeps where the film shows in the window, runs it on the playback clock,
  decodes the frame that is due whenever it is updated, and posts a
  completion event once the last frame's time has passed. Films play
  without sound. Everything runs on the caller's thread; nothing waits.

      zpVideoPlayer* p = zpVideoPlayer::Create();
      std::string err;
      if (!p->Open("/data/intro.avi", &err)) log(err);
      int w, h;
      if (p->GetVideoSize(w, h)) p->SetWindowPosition((800 - w) / 2, (600 - h) / 2, w, h);
      p->Run();
      ... every frame:
      p->Update();                                  // decodes what is due
      if (p->GetFrameSerial() != shown) upload(p->GetFrame(pitch));
      int code;
      while (p->GetEvent(code)) if (code == zpVideoEventComplete) ...;
      delete p;

  Two backends implement the interface (zpVideoPlayer::SetDefaultBackend):
  - zpVideoBackend::FFmpeg: libavformat, libavcodec and libswscale; frames
    become 32-bit BGRA rows of the film's size. Files are read through a
    reader of our own (no protocol or network access), and every film is
    checked: one FFmpeg cannot open, whose picture is 0 or more than
    MaxDimension pixels on a side, or whose codec has no decoder is refused
    by Open with a reason; a read or decode error later ends the film with a
    reason (TakeError) and the completion event.
  - zpVideoBackend::Recording: plays films that tests describe by path
    (size, frame count, frame rate, colour per frame) and logs every call
    (platform/zpvideo_rec.h).

  The playback clock is the steady clock in seconds; tests drive it with
  SetClockHook. A film's frames are due at their time stamps counted from the
  clock time of Run; the film is complete at the end of its last frame.
*/
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The player backends.
enum class zpVideoBackend : int { FFmpeg = 0, Recording = 1 };

// Event codes of GetEvent.
enum : int { zpVideoEventComplete = 1 };

class zpVideoPlayer {
 public:
  // Largest width or height of a film's picture.
  static const int MaxDimension = 8192;
  // A clock source: seconds on a monotonic clock.
  typedef std::function<double()> ClockFunc;

  // A new player of the default backend.
  static zpVideoPlayer* Create();
  // Chooses the backend Create makes (process-wide).
  static void SetDefaultBackend(zpVideoBackend backend);
  // The backend Create makes.
  static zpVideoBackend GetDefaultBackend();
  // Replaces the playback clock (process-wide); an empty function restores the steady clock.
  static void SetClockHook(ClockFunc clock);
  // The playback clock's time in seconds.
  static double Now();

  // Closes the film.
  virtual ~zpVideoPlayer() = default;
  // Opens a film file by its file-system path; false with a reason when it cannot be played.
  virtual bool Open(const char* path, std::string* error) = 0;
  // True when the open film has a picture.
  virtual bool HasVideo() const = 0;
  // The picture's size; false when the film has no picture.
  virtual bool GetVideoSize(int& width, int& height) const = 0;
  // Sets where the picture shows, in pixels of the window's client area.
  virtual void SetWindowPosition(int x, int y, int width, int height) = 0;
  // Where the picture shows.
  virtual void GetWindowPosition(int& x, int& y, int& width, int& height) const = 0;
  // Starts the film at the playback clock's current time; false with a reason when it cannot start.
  virtual bool Run(std::string* error) = 0;
  // Decodes the frame due at the playback clock's time and notices the film's end.
  virtual void Update() = 0;
  // Counts the frames made current so far (0: none yet).
  virtual int GetFrameSerial() const = 0;
  // The current frame as BGRA rows, top row first, `pitch` bytes apart; null before the first frame.
  virtual const uint8_t* GetFrame(int& pitch) const = 0;
  // Takes the next event (after updating); false when there is none.
  virtual bool GetEvent(int& code) = 0;
  // The reason the film ended early, emptied by the call; empty when there is none.
  virtual std::string TakeError() = 0;
};

// A player of the FFmpeg backend, whatever the default.
zpVideoPlayer* zpCreateFFmpegVideoPlayer();
// An FFmpeg player that has opened the film held in `data` (the caller keeps
// the bytes while the player lives), or null with a reason.
zpVideoPlayer* zpOpenFFmpegVideoMemory(const void* data, size_t size, std::string* error);
// A recording player (platform/zpvideo_rec.h), whatever the default.
zpVideoPlayer* zpCreateRecordingVideoPlayer();
