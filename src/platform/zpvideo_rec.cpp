// zpRecordingVideoPlayer: films described by tests, every call logged.
#include <cmath>
#include <map>

#include "platform/zpvideo_rec.h"

namespace {

// A registry shared by every recording player and keyed by path; Open finds a film only if it was
// added here first.
std::map<std::string, zpRecordingVideoPlayer::Film>& Films() {
  static std::map<std::string, zpRecordingVideoPlayer::Film> films;
  return films;
}

// One log shared by every recording player; the destructor adds "Close".
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// Incremented by each constructor and decremented by each destructor, so it counts players not yet
// destroyed.
int g_numAlive = 0;

}  // namespace

void zpRecordingVideoPlayer::AddFilm(const std::string& path, const Film& film) { Films()[path] = film; }

void zpRecordingVideoPlayer::ClearFilms() { Films().clear(); }

const std::vector<std::string>& zpRecordingVideoPlayer::GetLog() { return Log(); }

void zpRecordingVideoPlayer::ClearLog() { Log().clear(); }

// Counts entries equal to name or starting with name followed by '('. "Open" matches "Open(a.mp4)"
// but not "OpenX", and "Run" matches "Run".
int zpRecordingVideoPlayer::CountCalls(const char* name) {
  const std::string n(name ? name : "");
  int count = 0;
  for (const std::string& line : Log()) {
    if (line.compare(0, n.size(), n) == 0 && (line.size() == n.size() || line[n.size()] == '(')) count++;
  }
  return count;
}

int zpRecordingVideoPlayer::GetNumAlive() { return g_numAlive; }

zpRecordingVideoPlayer::zpRecordingVideoPlayer() { g_numAlive++; }

zpRecordingVideoPlayer::~zpRecordingVideoPlayer() {
  Log().push_back("Close");
  g_numAlive--;
}

// The film is copied, so a later AddFilm or ClearFilms does not change an open player. The copy
// gets defaults: one colour if none is given, and 25 frames per second if the rate is not
// positive, which also covers NaN.
bool zpRecordingVideoPlayer::Open(const char* path, std::string* error) {
  const std::string p(path ? path : "");
  Log().push_back("Open(" + p + ")");
  auto it = Films().find(p);
  if (it == Films().end()) {
    if (error) *error = "no such film";
    return false;
  }
  this->film = it->second;
  // Written low byte first as 00 00 00 ff, which reads as opaque black in BGRA.
  if (this->film.colors.empty()) this->film.colors.push_back(0xff000000u);
  if (!(this->film.frameRate > 0.0)) this->film.frameRate = 25.0;
  if (this->film.hasVideo) {
    this->pixels.assign(size_t(this->film.width) * size_t(this->film.height) * 4u, 0);
  }
  this->open = true;
  return true;
}

bool zpRecordingVideoPlayer::HasVideo() const { return this->open && this->film.hasVideo; }

bool zpRecordingVideoPlayer::GetVideoSize(int& width, int& height) const {
  if (!this->HasVideo()) return false;
  width = this->film.width;
  height = this->film.height;
  return true;
}

void zpRecordingVideoPlayer::SetWindowPosition(int x, int y, int width, int height) {
  Log().push_back("SetWindowPosition(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) +
                  "," + std::to_string(height) + ")");
  this->winX = x;
  this->winY = y;
  this->winW = width;
  this->winH = height;
}

void zpRecordingVideoPlayer::GetWindowPosition(int& x, int& y, int& width, int& height) const {
  x = this->winX;
  y = this->winY;
  width = this->winW;
  height = this->winH;
}

bool zpRecordingVideoPlayer::Run(std::string* error) {
  Log().push_back("Run");
  if (!this->open) {
    if (error) *error = "no film is open";
    return false;
  }
  this->running = true;
  this->startTime = Now();
  this->Update();
  return true;
}

// The due frame is floor(now * rate), with 1e-9 so that exact frame times do not round down a
// frame. At 25 fps, now = 0.1 gives frame 2. The index is capped at the last frame, and a film
// with no frames gives -1, so no picture is drawn.
void zpRecordingVideoPlayer::Update() {
  if (!this->running || this->completed) return;
  const double now = Now() - this->startTime;
  const double length = double(this->film.numFrames) / this->film.frameRate;
  int due = int(std::floor(now * this->film.frameRate + 1e-9));
  if (due >= this->film.numFrames) due = this->film.numFrames - 1;
  // Reaching failAtFrame ends the film with an error and a completion event, before any picture
  // for that frame.
  if (this->film.hasVideo && this->film.failAtFrame >= 0 && due >= this->film.failAtFrame) {
    this->error = "frame " + std::to_string(this->film.failAtFrame) + " could not be decoded";
    this->completed = true;
    this->eventPending = true;
    return;
  }
  // Pixels are refilled, and serial bumped, only when the due frame changes; colours repeat by
  // frame index modulo their count.
  if (this->film.hasVideo && due >= 0 && due != this->current) {
    this->current = due;
    const uint32_t c = this->film.colors[size_t(due) % this->film.colors.size()];
    for (size_t i = 0; i + 3 < this->pixels.size(); i += 4) {
      this->pixels[i + 0] = uint8_t(c);
      this->pixels[i + 1] = uint8_t(c >> 8);
      this->pixels[i + 2] = uint8_t(c >> 16);
      this->pixels[i + 3] = uint8_t(c >> 24);
    }
    this->serial++;
  }
  // The film completes once elapsed time reaches numFrames / frameRate: 50 frames at 25 fps
  // complete at 2 seconds.
  if (now >= length) {
    this->completed = true;
    this->eventPending = true;
  }
}

const uint8_t* zpRecordingVideoPlayer::GetFrame(int& pitch) const {
  if (this->serial == 0) return nullptr;
  pitch = this->film.width * 4;
  return this->pixels.data();
}

// "Complete" is logged only when the pending event is handed out, so a completion is logged once
// however often this is polled.
bool zpRecordingVideoPlayer::GetEvent(int& code) {
  this->Update();
  if (!this->eventPending) return false;
  this->eventPending = false;
  Log().push_back("Complete");
  code = zpVideoEventComplete;
  return true;
}

std::string zpRecordingVideoPlayer::TakeError() {
  std::string e;
  e.swap(this->error);
  return e;
}

zpVideoPlayer* zpCreateRecordingVideoPlayer() { return new zpRecordingVideoPlayer; }
