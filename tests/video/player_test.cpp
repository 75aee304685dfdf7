// The film player on FFmpeg, on films the tests encode: size, frames due on
// the driven playback clock, completion once at the end of the last frame,
// films without a picture, and files that must be refused or end early
// without harm.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/testenv.h"
#include "filmwriter.h"
#include "platform/zpvideo.h"

namespace {

const uint32_t kRed = 0xffff0000u;
const uint32_t kGreen = 0xff00ff00u;
const uint32_t kBlue = 0xff0000ffu;

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zpVideoPlayer::SetClockHook([this] { return this->now; });
    this->dir = ztest::MakeTempDir("player");
  }
  void TearDown() override { zpVideoPlayer::SetClockHook(nullptr); }

  // A film of three frames (red, green, blue) at 8 frames a second: frames are due at 0, 0.125 and 0.25 s.
  std::string ThreeFrames(int w = 64, int h = 48) {
    const std::string path = this->dir + "/rgb.avi";
    std::string err;
    EXPECT_TRUE(vtest::WriteFilm(path, w, h, 8, {kRed, kGreen, kBlue}, &err)) << err;
    return path;
  }

  // The colour of the current frame's pixel (x, y) is near `argb`.
  static bool FrameIs(zpVideoPlayer* p, int x, int y, int w, uint32_t argb) {
    int pitch = 0;
    const uint8_t* f = p->GetFrame(pitch);
    if (!f || pitch != w * 4) return false;
    return vtest::NearColor(f + size_t(y) * size_t(pitch) + size_t(x) * 4u, argb);
  }

  // Runs the clock in 0.5 s steps until the player completes; false when it has not after 100 s.
  bool PlaysToTheEnd(zpVideoPlayer* p) {
    for (int i = 0; i < 200; i++) {
      this->now += 0.5;
      int code = 0;
      if (p->GetEvent(code)) return code == zpVideoEventComplete;
    }
    return false;
  }

  double now = 16.0;
  std::string dir;
};

TEST_F(PlayerTest, FramesAreDueOnThePlaybackClockAndTheFilmCompletesOnce) {
  std::unique_ptr<zpVideoPlayer> p(zpCreateFFmpegVideoPlayer());
  std::string err;
  ASSERT_TRUE(p->Open(this->ThreeFrames().c_str(), &err)) << err;
  ASSERT_TRUE(p->HasVideo());
  int w = 0, h = 0;
  ASSERT_TRUE(p->GetVideoSize(w, h));
  EXPECT_EQ(64, w);
  EXPECT_EQ(48, h);
  int pitch = 0;
  EXPECT_EQ(nullptr, p->GetFrame(pitch));
  EXPECT_EQ(0, p->GetFrameSerial());

  ASSERT_TRUE(p->Run(&err)) << err;
  EXPECT_EQ(1, p->GetFrameSerial());
  EXPECT_TRUE(FrameIs(p.get(), 0, 0, 64, kRed));
  EXPECT_TRUE(FrameIs(p.get(), 63, 47, 64, kRed));

  struct Step {
    double t;          // seconds after Run
    int serial;        // frames made current so far
    uint32_t color;    // the current frame's colour
    bool complete;     // the completion is taken at this step
  };
  const Step steps[] = {
      {0.0625, 1, kRed, false}, {0.125, 2, kGreen, false}, {0.2, 2, kGreen, false},
      {0.25, 3, kBlue, false},  {0.37, 3, kBlue, false},   {0.375, 3, kBlue, true},
      {0.5, 3, kBlue, false},   {2.0, 3, kBlue, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.t);
    this->now = 16.0 + s.t;
    int code = 0;
    const bool event = p->GetEvent(code);
    EXPECT_EQ(s.complete, event);
    if (event) {
      EXPECT_EQ(zpVideoEventComplete, code);
    }
    EXPECT_EQ(s.serial, p->GetFrameSerial());
    EXPECT_TRUE(FrameIs(p.get(), 32, 24, 64, s.color));
  }
  EXPECT_EQ("", p->TakeError());
}

TEST_F(PlayerTest, AClockThatJumpsShowsOnlyTheLatestDueFrame) {
  std::unique_ptr<zpVideoPlayer> p(zpCreateFFmpegVideoPlayer());
  std::string err;
  ASSERT_TRUE(p->Open(this->ThreeFrames().c_str(), &err)) << err;
  ASSERT_TRUE(p->Run(&err));
  this->now += 0.3;
  p->Update();
  EXPECT_EQ(2, p->GetFrameSerial());
  EXPECT_TRUE(FrameIs(p.get(), 10, 10, 64, kBlue));
}

TEST_F(PlayerTest, AFilmInMemoryPlaysLikeItsFile) {
  const std::string bytes = ztest::ReadFile(this->ThreeFrames(32, 16));
  ASSERT_FALSE(bytes.empty());
  std::string err;
  std::unique_ptr<zpVideoPlayer> p(zpOpenFFmpegVideoMemory(bytes.data(), bytes.size(), &err));
  ASSERT_NE(nullptr, p) << err;
  int w = 0, h = 0;
  ASSERT_TRUE(p->GetVideoSize(w, h));
  EXPECT_EQ(32, w);
  EXPECT_EQ(16, h);
  ASSERT_TRUE(p->Run(&err));
  this->now += 0.25;
  p->Update();
  EXPECT_TRUE(FrameIs(p.get(), 5, 5, 32, kBlue));
  EXPECT_TRUE(this->PlaysToTheEnd(p.get()));
}

TEST_F(PlayerTest, TheWindowPositionIsKept) {
  std::unique_ptr<zpVideoPlayer> p(zpCreateFFmpegVideoPlayer());
  p->SetWindowPosition(240, 180, 320, 240);
  int x = 0, y = 0, w = 0, h = 0;
  p->GetWindowPosition(x, y, w, h);
  EXPECT_EQ(240, x);
  EXPECT_EQ(180, y);
  EXPECT_EQ(320, w);
  EXPECT_EQ(240, h);
}

TEST_F(PlayerTest, AFilmWithoutAPictureHasNoSizeAndLastsItsSoundsLength) {
  const std::string path = this->dir + "/sound.wav";
  ASSERT_TRUE(vtest::WriteSoundOnly(path, 0.5));
  std::unique_ptr<zpVideoPlayer> p(zpCreateFFmpegVideoPlayer());
  std::string err;
  ASSERT_TRUE(p->Open(path.c_str(), &err)) << err;
  EXPECT_FALSE(p->HasVideo());
  int w = -1, h = -1;
  EXPECT_FALSE(p->GetVideoSize(w, h));
  ASSERT_TRUE(p->Run(&err));
  int code = 0;
  this->now += 0.45;
  EXPECT_FALSE(p->GetEvent(code));
  this->now += 0.1;
  EXPECT_TRUE(p->GetEvent(code));
  EXPECT_EQ(zpVideoEventComplete, code);
  EXPECT_EQ(0, p->GetFrameSerial());
}

// Files no film can be made of are refused by Open with a reason.
TEST_F(PlayerTest, FilesThatAreNoPlayableFilmAreRefused) {
  std::string err;
  const std::string film = this->ThreeFrames();
  const std::string bytes = ztest::ReadFile(film);
  ASSERT_GT(bytes.size(), 200u);
  const std::string huge = this->dir + "/huge.avi";
  ASSERT_TRUE(vtest::WriteFilm(huge, 8200, 16, 8, {kRed}, &err, vtest::Codec::Mjpeg)) << err;
  struct Case {
    const char* name;
    std::string contents;  // written to the file; "-" leaves no file
  };
  const std::vector<Case> cases = {
      {"missing.avi", "-"},
      {"empty.avi", ""},
      {"text.avi", "This is a text file, not a film.\nIt has two lines.\n"},
      {"header.avi", bytes.substr(0, 64)},
      {"zeros.avi", std::string(4096, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = this->dir + "/" + c.name;
    if (c.contents != "-") {
      ASSERT_TRUE(ztest::WriteFile(path, c.contents));
    }
    std::unique_ptr<zpVideoPlayer> p(zpCreateFFmpegVideoPlayer());
    err.clear();
    EXPECT_FALSE(p->Open(path.c_str(), &err));
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(p->HasVideo());
    EXPECT_FALSE(p->Run(&err));
  }
  // 8200 pixels wide is more than a film may have.
  std::unique_ptr<zpVideoPlayer> p(zpCreateFFmpegVideoPlayer());
  err.clear();
  EXPECT_FALSE(p->Open(huge.c_str(), &err));
  EXPECT_NE(std::string::npos, err.find("8200x16")) << err;
}

// A film cut anywhere either is refused or plays what it holds and completes.
TEST_F(PlayerTest, ACutFilmIsRefusedOrEndsEarlyWithoutHarm) {
  std::string err;
  const std::string path = this->dir + "/long.avi";
  std::vector<uint32_t> colors;
  for (int i = 0; i < 24; i++) colors.push_back(i % 2 ? kGreen : kRed);
  ASSERT_TRUE(vtest::WriteFilm(path, 64, 48, 8, colors, &err)) << err;
  const std::string bytes = ztest::ReadFile(path);
  int opened = 0;
  for (int tenth = 1; tenth <= 9; tenth++) {
    SCOPED_TRACE(tenth);
    const std::string cut = this->dir + "/cut" + std::to_string(tenth) + ".avi";
    ASSERT_TRUE(ztest::WriteFile(cut, bytes.substr(0, bytes.size() * size_t(tenth) / 10u)));
    std::unique_ptr<zpVideoPlayer> p(zpCreateFFmpegVideoPlayer());
    err.clear();
    if (!p->Open(cut.c_str(), &err)) {
      EXPECT_FALSE(err.empty());
      continue;
    }
    opened++;
    ASSERT_TRUE(p->Run(&err)) << err;
    EXPECT_TRUE(this->PlaysToTheEnd(p.get()));
    EXPECT_LE(p->GetFrameSerial(), 24);
  }
  // The later cuts keep the headers, so some of them open and play.
  EXPECT_GT(opened, 0);
}

}  // namespace
