/*
  zpRecordingVideoPlayer: the film player backend for logic tests.

  It plays films that the test describes by path, with no file and no
  decoder behind them, and logs every call of every recording player as one
  line of text (process-wide, since the engine makes its players itself):

      zpVideoPlayer::SetDefaultBackend(zpVideoBackend::Recording);
      zpRecordingVideoPlayer::Film film;
      film.width = 320; film.height = 240; film.numFrames = 5; film.frameRate = 25.0;
      zpRecordingVideoPlayer::AddFilm("/films/a.avi", film);
      ... run engine code ...
      zpRecordingVideoPlayer::GetLog();   // {"Open(/films/a.avi)", "SetWindowPosition(240,180,320,240)", "Run", ...}

  Frames follow the playback clock exactly as in the FFmpeg backend: frame i
  is due i / frameRate seconds after Run, and the film is complete
  numFrames / frameRate seconds after Run. Every pixel of frame i has the
  colour colors[i % colors.size()] (ARGB). A path that names no film fails to
  open; a film with `failAtFrame` >= 0 ends with an error when that frame
  would be due.
*/
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/zpvideo.h"

class zpRecordingVideoPlayer : public zpVideoPlayer {
 public:
  // A film the recording backend can play.
  struct Film {
    int width = 320;
    int height = 240;
    bool hasVideo = true;
    int numFrames = 25;
    double frameRate = 25.0;
    std::vector<uint32_t> colors = {0xffff0000u};  // ARGB per frame, repeated
    int failAtFrame = -1;                         // frame whose decoding fails; -1: none
  };

  // Makes `film` playable under `path` (replacing one of the same path).
  static void AddFilm(const std::string& path, const Film& film);
  // Forgets every film.
  static void ClearFilms();
  // The calls of every recording player so far.
  static const std::vector<std::string>& GetLog();
  // Empties the log.
  static void ClearLog();
  // How many log lines start with `name` followed by "(" or the end of the line.
  static int CountCalls(const char* name);
  // The number of recording players alive.
  static int GetNumAlive();

  // Counts itself alive.
  zpRecordingVideoPlayer();
  // Logs "Close".
  ~zpRecordingVideoPlayer() override;
  // Logs "Open(path)"; false when no film was added under the path.
  bool Open(const char* path, std::string* error) override;
  // The film's hasVideo.
  bool HasVideo() const override;
  // The film's size; false without video.
  bool GetVideoSize(int& width, int& height) const override;
  // Logs "SetWindowPosition(x,y,w,h)".
  void SetWindowPosition(int x, int y, int width, int height) override;
  // The last position set.
  void GetWindowPosition(int& x, int& y, int& width, int& height) const override;
  // Logs "Run"; starts the film at the clock's time.
  bool Run(std::string* error) override;
  // Makes the due frame current; posts the completion at the end or on the failing frame.
  void Update() override;
  // Frames made current so far.
  int GetFrameSerial() const override { return this->serial; }
  // The current frame's pixels, or null.
  const uint8_t* GetFrame(int& pitch) const override;
  // Updates, then takes the next event.
  bool GetEvent(int& code) override;
  // The error of a failing frame, once.
  std::string TakeError() override;

 private:
  Film film;
  bool open = false;
  bool running = false;
  bool completed = false;
  bool eventPending = false;
  double startTime = 0.0;
  int current = -1;
  int serial = 0;
  int winX = 0, winY = 0, winW = 0, winH = 0;
  std::string error;
  std::vector<uint8_t> pixels;
};
