// The video server that plays films: real films encoded by the tests on the
// OpenGL device offscreen (frames read back from the screen), and films of
// the recording player on the recording device for the placement, the keys,
// replacing a film and failures.
#include <gtest/gtest.h>

#include "common/scriptcmd.h"
#include "common/testenv.h"
#include "filmwriter.h"
#include "kernel/zfileserver2.h"
#include "platform/zpwindow_fake.h"
#include "video_fixture.h"

namespace vtest {
namespace {

const uint32_t kRed = 0xffff0000u;
const uint32_t kGreen = 0xff00ff00u;

// A 320 x 240 film at 8 frames a second: red (0 s), green (0.125 s), ending at 0.25 s.
std::string RedGreenFilm(const std::string& dir) {
  const std::string path = dir + "/redgreen.avi";
  std::string err;
  EXPECT_TRUE(WriteFilm(path, 320, 240, 8, {kRed, kGreen}, &err)) << err;
  return path;
}

TEST_F(VideoTest, AFilmPlaysToItsEndOnTheDrivenClockAndItsFramesReachTheScreen) {
  this->Start(zpBackend::GL, zpVideoBackend::FFmpeg);
  zFileServer2::Instance()->SetAssign("films", this->dir.c_str());
  RedGreenFilm(this->dir);
  ASSERT_TRUE(this->video->PlayFile("films:redgreen.avi")) << this->log.text;
  EXPECT_TRUE(this->video->IsPlaying());
  EXPECT_TRUE(this->gfx->InDialogBoxMode());
  int x = 0, y = 0, w = 0, h = 0;
  this->video->GetVideoRect(x, y, w, h);
  EXPECT_EQ(240, x);
  EXPECT_EQ(180, y);
  EXPECT_EQ(320, w);
  EXPECT_EQ(240, h);

  // The first frame: red inside the film's rectangle, the scene's blue around it.
  zpImage img = this->Frame();
  EXPECT_TRUE(Near(img, 400, 300, kRed));
  EXPECT_TRUE(Near(img, 241, 181, kRed));
  EXPECT_TRUE(Near(img, 558, 418, kRed));
  EXPECT_TRUE(Near(img, 238, 300, kClearBlue));
  EXPECT_TRUE(Near(img, 400, 421, kClearBlue));
  EXPECT_TRUE(Near(img, 10, 10, kClearBlue));

  this->now += 0.125;
  img = this->Frame();
  EXPECT_TRUE(this->video->IsPlaying());
  EXPECT_TRUE(Near(img, 400, 300, kGreen));

  this->now += 0.1;
  img = this->Frame();
  EXPECT_TRUE(this->video->IsPlaying());

  // The end is noticed in the first Trigger after it: the film is gone from the screen.
  this->now += 0.025;
  img = this->Frame();
  EXPECT_FALSE(this->video->IsPlaying());
  EXPECT_FALSE(this->gfx->InDialogBoxMode());
  EXPECT_EQ(0, this->gfx->GetNumOverlays());
  EXPECT_EQ(nullptr, this->video->GetPlayer());
  EXPECT_TRUE(Near(img, 400, 300, kClearBlue));
}

TEST_F(VideoTest, EnableScalingStretchesTheFilmOverTheWholeWindow) {
  this->Start(zpBackend::GL, zpVideoBackend::FFmpeg, 400, 300);
  const std::string film = RedGreenFilm(this->dir);
  this->video->SetEnableScaling(true);
  ASSERT_TRUE(this->video->PlayFile(film.c_str())) << this->log.text;
  int x = -1, y = -1, w = 0, h = 0;
  this->video->GetVideoRect(x, y, w, h);
  EXPECT_EQ(0, x);
  EXPECT_EQ(0, y);
  EXPECT_EQ(400, w);
  EXPECT_EQ(300, h);
  const zpImage img = this->Frame();
  for (int py : {1, 150, 298}) {
    for (int px : {1, 200, 398}) EXPECT_TRUE(Near(img, px, py, kRed)) << px << "," << py;
  }
}

// Where the recording player's films go in an 800 x 600 client area.
TEST_F(VideoTest, PlacementCentresTheFilmOrCoversTheClientArea) {
  this->Start(zpBackend::Recording, zpVideoBackend::Recording);
  struct Case {
    const char* name;
    int width, height;
    bool hasVideo;
    bool scaling;
    int x, y, w, h;
  };
  const Case cases[] = {
      {"centred", 320, 240, true, false, 240, 180, 320, 240},
      {"odd size", 321, 241, true, false, 239, 179, 321, 241},
      {"larger than the window", 1000, 700, true, false, -100, -50, 1000, 700},
      {"scaled", 320, 240, true, true, 0, 0, 800, 600},
      {"no picture", 0, 0, false, false, 0, 0, 800, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zpRecordingVideoPlayer::Film film;
    film.width = c.width;
    film.height = c.height;
    film.hasVideo = c.hasVideo;
    zpRecordingVideoPlayer::AddFilm("/films/f.avi", film);
    zpRecordingVideoPlayer::ClearLog();
    this->video->SetEnableScaling(c.scaling);
    ASSERT_TRUE(this->video->PlayFile("/films/f.avi"));
    int x = 0, y = 0, w = 0, h = 0;
    this->video->GetVideoRect(x, y, w, h);
    EXPECT_EQ(c.x, x);
    EXPECT_EQ(c.y, y);
    EXPECT_EQ(c.w, w);
    EXPECT_EQ(c.h, h);
    const std::vector<std::string>& l = zpRecordingVideoPlayer::GetLog();
    ASSERT_EQ(3u, l.size());
    EXPECT_EQ("Open(/films/f.avi)", l[0]);
    EXPECT_EQ("SetWindowPosition(" + std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.w) +
                  "," + std::to_string(c.h) + ")",
              l[1]);
    EXPECT_EQ("Run", l[2]);
    // Only a film with a picture is drawn over the frames.
    EXPECT_EQ(c.hasVideo ? 1 : 0, this->gfx->GetNumOverlays());
    this->video->Stop();
  }
}

// esc and space stop the film on a key-down, but not in the frame the film started in.
TEST_F(VideoTest, EscAndSpaceStopTheFilmExceptInItsFirstFrame) {
  this->Start(zpBackend::Recording, zpVideoBackend::Recording);
  zpRecordingVideoPlayer::Film film;
  film.numFrames = 250;  // ten seconds: the clock stands still here
  zpRecordingVideoPlayer::AddFilm("/films/long.avi", film);
  struct Case {
    const char* name;
    std::vector<Key> second;  // the events of the frame after the first
    bool stops;
  };
  const Case cases[] = {
      {"space down", {{Z_INPUT_KEY_DOWN, Z_KEY_SPACE}}, true},
      {"esc down", {{Z_INPUT_KEY_DOWN, Z_KEY_ESC}}, true},
      {"after another key", {{Z_INPUT_KEY_DOWN, Z_KEY_A}, {Z_INPUT_KEY_DOWN, Z_KEY_ESC}}, true},
      {"space up", {{Z_INPUT_KEY_UP, Z_KEY_SPACE}}, false},
      {"esc up", {{Z_INPUT_KEY_UP, Z_KEY_ESC}}, false},
      {"return down", {{Z_INPUT_KEY_DOWN, Z_KEY_RETURN}}, false},
      {"a space character", {{Z_INPUT_KEY_CHAR, ' '}}, false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(this->video->PlayFile("/films/long.avi"));
    // The frame the film started in: a space down does not stop it.
    this->Frame({{Z_INPUT_KEY_DOWN, Z_KEY_SPACE}});
    EXPECT_TRUE(this->video->IsPlaying());
    this->Frame(c.second);
    EXPECT_EQ(!c.stops, this->video->IsPlaying());
    if (this->video->IsPlaying()) this->video->Stop();
    EXPECT_FALSE(this->gfx->InDialogBoxMode());
  }
}

TEST_F(VideoTest, ASecondFilmReplacesTheFirst) {
  this->Start(zpBackend::Recording, zpVideoBackend::Recording);
  zpRecordingVideoPlayer::Film a, b;
  a.colors = {kRed};
  b.width = 160;
  b.height = 120;
  b.colors = {kGreen};
  zpRecordingVideoPlayer::AddFilm("/films/a.avi", a);
  zpRecordingVideoPlayer::AddFilm("/films/b.avi", b);
  zpFakeWindow* window = static_cast<zpFakeWindow*>(this->gfx->GetWindowHandler().GetWindowBackend());
  window->ClearCalls();
  ASSERT_TRUE(this->video->PlayFile("/films/a.avi"));
  this->Frame();
  ASSERT_TRUE(this->video->PlayFile("/films/b.avi"));
  EXPECT_TRUE(this->video->IsPlaying());
  EXPECT_TRUE(this->gfx->InDialogBoxMode());
  EXPECT_EQ(1, zpRecordingVideoPlayer::GetNumAlive());
  EXPECT_EQ(1, this->gfx->GetNumOverlays());
  // The first film was stopped (its player closed, the window restored) before the second opened.
  const std::vector<std::string>& l = zpRecordingVideoPlayer::GetLog();
  const std::vector<std::string> expected = {"Open(/films/a.avi)", "SetWindowPosition(240,180,320,240)", "Run",
                                             "Close", "Open(/films/b.avi)", "SetWindowPosition(320,240,160,120)",
                                             "Run"};
  EXPECT_EQ(expected, l);
  EXPECT_EQ(1, window->CountCalls("Restore"));
  // The second film's frames are what the texture holds now.
  const zpImage img = this->Frame();
  EXPECT_EQ(800, img.width);
  this->video->Stop();
  EXPECT_EQ(0, zpRecordingVideoPlayer::GetNumAlive());
  EXPECT_EQ(2, window->CountCalls("Restore"));
}

TEST_F(VideoTest, FilesThatAreNoFilmFailCleanly) {
  this->Start(zpBackend::GL, zpVideoBackend::FFmpeg, 320, 240);
  const std::string good = RedGreenFilm(this->dir);
  const std::string bytes = ztest::ReadFile(good);
  const std::string cut = this->dir + "/cut.avi";
  const std::string text = this->dir + "/notes.avi";
  ASSERT_TRUE(ztest::WriteFile(cut, bytes.substr(0, 100)));
  ASSERT_TRUE(ztest::WriteFile(text, "Not a film.\n"));
  for (const std::string& path : {cut, text, this->dir + "/missing.avi"}) {
    SCOPED_TRACE(path);
    this->log.text.clear();
    EXPECT_FALSE(this->video->PlayFile(path.c_str()));
    EXPECT_FALSE(this->video->IsPlaying());
    EXPECT_FALSE(this->gfx->InDialogBoxMode());
    EXPECT_EQ(0, this->gfx->GetNumOverlays());
    EXPECT_TRUE(this->log.Has("zDShowServer::PlayFile(): could not render file '" + path + "'")) << this->log.text;
    this->Frame({{Z_INPUT_KEY_DOWN, Z_KEY_SPACE}});
  }
  // A good film still plays afterwards, also after a failure replaced a playing one.
  ASSERT_TRUE(this->video->PlayFile(good.c_str()));
  EXPECT_FALSE(this->video->PlayFile(text.c_str()));
  EXPECT_FALSE(this->video->IsPlaying());
  ASSERT_TRUE(this->video->PlayFile(good.c_str()));
  const zpImage img = this->Frame();
  EXPECT_TRUE(Near(img, 160, 120, kRed));
}

TEST_F(VideoTest, AFilmThatFailsWhilePlayingIsLoggedAndEnds) {
  this->Start(zpBackend::Recording, zpVideoBackend::Recording);
  zpRecordingVideoPlayer::Film film;
  film.failAtFrame = 3;
  zpRecordingVideoPlayer::AddFilm("/films/bad.avi", film);
  ASSERT_TRUE(this->video->PlayFile("/films/bad.avi"));
  this->Frame();
  this->now += 0.1;  // frame 2 of 25 a second
  this->Frame();
  EXPECT_TRUE(this->video->IsPlaying());
  this->now += 0.03;  // frame 3
  this->Frame();
  EXPECT_FALSE(this->video->IsPlaying());
  EXPECT_TRUE(this->log.Has("zDShowServer: film '/films/bad.avi' failed: frame 3 could not be decoded"))
      << this->log.text;
}

TEST_F(VideoTest, CloseStopsTheFilmAndTheScriptCommandsCheckTheState) {
  this->Start(zpBackend::Recording, zpVideoBackend::Recording);
  zpRecordingVideoPlayer::AddFilm("/films/a.avi", zpRecordingVideoPlayer::Film());

  ztest::ScriptCmd open(this->video, "open");
  open.Run();
  EXPECT_FALSE(open.Out()->GetB());
  EXPECT_TRUE(this->log.Has("zVideoServer: open: the server is open already"));
  ztest::ScriptCmd stop(this->video, "stop");
  stop.Run();
  EXPECT_TRUE(this->log.Has("zVideoServer: stop: no film is playing"));
  ztest::ScriptCmd empty(this->video, "playfile");
  empty.S("").Run();
  EXPECT_FALSE(empty.Out()->GetB());

  ztest::ScriptCmd scaling(this->video, "setenablescaling");
  scaling.B(true).Run();
  ztest::ScriptCmd getScaling(this->video, "getenablescaling");
  EXPECT_TRUE(getScaling.Run().Out()->GetB());

  ztest::ScriptCmd play(this->video, "playfile");
  EXPECT_TRUE(play.S("/films/a.avi").Run().Out()->GetB());
  ztest::ScriptCmd playing(this->video, "isplaying");
  EXPECT_TRUE(playing.Run().Out()->GetB());

  ztest::ScriptCmd close(this->video, "close");
  close.Run();
  EXPECT_FALSE(this->video->IsOpen());
  EXPECT_FALSE(this->video->IsPlaying());
  EXPECT_FALSE(this->gfx->InDialogBoxMode());
  EXPECT_EQ(0, zpRecordingVideoPlayer::GetNumAlive());
  ztest::ScriptCmd close2(this->video, "close");
  close2.Run();
  EXPECT_TRUE(this->log.Has("zVideoServer: close: the server is not open"));
  ztest::ScriptCmd isOpen(this->video, "isopen");
  EXPECT_FALSE(isOpen.Run().Out()->GetB());

  // A film started on a closed server is stopped when the server goes away.
  EXPECT_TRUE(this->video->PlayFile("/films/a.avi"));
  this->video->Release();
  this->video = nullptr;
  EXPECT_EQ(0, zpRecordingVideoPlayer::GetNumAlive());
  EXPECT_FALSE(this->gfx->InDialogBoxMode());
}

using VideoDeathTest = VideoTest;

TEST_F(VideoDeathTest, MisuseOfTheStatesIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  this->Start(zpBackend::Recording, zpVideoBackend::Recording);
  EXPECT_DEATH(this->video->Open(), ZTEST_ASSERT_BANNER "\nexpression: !this->IsOpen\\(\\)\n");
  EXPECT_DEATH(this->video->Stop(), ZTEST_ASSERT_BANNER "\nexpression: this->IsPlaying\\(\\)\n");
  this->video->Close();
  EXPECT_DEATH(this->video->Trigger(), ZTEST_ASSERT_BANNER "\nexpression: this->IsOpen\\(\\)\n");
}

}  // namespace
}  // namespace vtest
