// The capture server: sequence directories, one JPEG picture per frame with
// the time server locked to the frame time, and the script commands. The
// time server's clock is a counter the tests move.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>

#include "common/gfxkernel.h"
#include "common/scriptcmd.h"
#include "common/testenv.h"
#include "kernel/zclass.h"
#include "kernel/zfileserver2.h"
#include "kernel/ztimeserver.h"
#include "platform/zpimagefile.h"
#include "video/zcaptureserver.h"

// The module is declared here so that the fixture can register it with the kernel through
// Z_ADD_MODULE.
Z_DECLARE_MODULE(zcaptureserver);

namespace vtest {
namespace {

// The counter counts 1000000 ticks a second, so Pass(0.3) adds 300000 ticks.
const int64_t kFrequency = 1000000;
// The hook lambda captures nothing and reads this global, so the tests move the clock only through
// this value.
int64_t g_counter = 0;

// Puts the time server on a counter the test moves, before the kernel makes the server.
struct CounterClock {
  CounterClock() {
    // The counter starts at a nonzero value; after Pass(3.0) the test expects GetTime() to read
    // 3.0, so the time server counts from the counter value it sees when it starts.
    g_counter = 5000000;
    zTimeServer::SetCounterHook([] { return g_counter; }, kFrequency);
  }
  // The hook is removed so that a later test does not get a clock that reads this test's counter.
  ~CounterClock() { zTimeServer::SetCounterHook(nullptr, 0); }
  // Lets `seconds` of real time pass.
  static void Pass(double seconds) { g_counter += int64_t(seconds * double(kFrequency)); }
};

// Base classes are built in the order they are listed, so CounterClock installs the hook before
// GfxKernel's constructor creates the time server.
class CaptureTest : public ::testing::Test, protected CounterClock, protected ztest::GfxKernel {
 protected:
  CaptureTest() : GfxKernel({"ztexture2", "zd3d9texture"}) {
    Z_ADD_MODULE(this->ks, zcaptureserver);
    this->dir = ztest::MakeTempDir("capture");
    zFileServer2::Instance()->SetAssign("cap", this->dir.c_str());
    this->ts = zTimeServer::Instance();
    // dynamic_cast gives null if the object made is not a zCaptureServer; each test that uses cap
    // asserts or relies on it being set.
    this->cap = dynamic_cast<zCaptureServer*>(this->ks->New("zcaptureserver", "/sys/servers/capture"));
  }
  ~CaptureTest() override {
    // A test that releases the server itself sets cap to null, so it is not released twice.
    if (this->cap) this->cap->Release();
  }

  // One frame: a scene cleared to the colour, the capture, the frame shown, the time server's step.
  bool Frame(float r, float g, float b) {
    EXPECT_TRUE(this->gfx->BeginFrame());
    if (this->gfx->BeginScene()) {
      this->gfx->Clear(zGfxServer2::AllBuffers, r, g, b, 1.0f, 1.0f, 0);
      this->gfx->EndScene();
    }
    // Trigger runs after the scene is drawn and before PresentScene; its result is whether the
    // frame was handled, and it is true even when nothing is captured.
    const bool saved = this->cap->Trigger();
    this->gfx->PresentScene();
    this->gfx->EndFrame();
    // While a capture runs, this step moves the locked time by exactly the frame time, whatever
    // the counter did.
    this->ts->Trigger();
    return saved;
  }

  bool Exists(const std::string& rel) const { return std::filesystem::exists(this->dir + "/" + rel); }

  std::string dir;
  zTimeServer* ts = nullptr;
  zCaptureServer* cap = nullptr;
};

TEST_F(CaptureTest, StartTakesTheNextFreeSequenceAndPicturesStartAtOne) {
  this->Open(zpBackend::Recording, 64, 48);
  ASSERT_NE(nullptr, this->cap);
  this->cap->SetBaseDirectory("cap:");
  EXPECT_STREQ("cap:", this->cap->GetBaseDirectory());
  // With 0001 and 0002 already present, Start takes the first free number, 0003, and names the
  // directory with four digits.
  std::filesystem::create_directory(this->dir + "/0001");
  std::filesystem::create_directory(this->dir + "/0002");

  ASSERT_TRUE(this->cap->Start());
  EXPECT_TRUE(this->cap->IsCapturing());
  EXPECT_EQ(3, this->cap->GetSequenceNumber());
  EXPECT_STREQ("cap:/0003", this->cap->GetSequenceDirectory().Get());
  EXPECT_TRUE(this->Exists("0003"));
  EXPECT_TRUE(this->Frame(1, 0, 0));
  EXPECT_TRUE(this->Frame(1, 0, 0));
  // Picture names have five digits and count from 1 within each sequence.
  EXPECT_TRUE(this->Exists("0003/00001.jpg"));
  EXPECT_TRUE(this->Exists("0003/00002.jpg"));
  EXPECT_EQ(2, this->cap->GetFrameNumber());
  this->cap->Stop();

  // The next capture of the run goes on with the next number, its pictures from 00001 again.
  ASSERT_TRUE(this->cap->Start());
  EXPECT_EQ(4, this->cap->GetSequenceNumber());
  EXPECT_EQ(0, this->cap->GetFrameNumber());
  EXPECT_TRUE(this->Frame(0, 1, 0));
  EXPECT_TRUE(this->Exists("0004/00001.jpg"));
  EXPECT_FALSE(this->Exists("0004/00002.jpg"));
  this->cap->Stop();

  // Idle, Trigger answers true and writes nothing.
  EXPECT_TRUE(this->cap->Trigger());
  EXPECT_FALSE(this->Exists("0004/00002.jpg"));
  EXPECT_FALSE(this->Exists("0005"));
}

TEST_F(CaptureTest, TwentyFiveFramesAdvanceTheTimeByOneSecondAndStopGoesOnFromThere) {
  this->Open(zpBackend::Recording, 32, 32);
  this->cap->SetBaseDirectory("cap:");
  // The default frame time is 0.04 s, which is 25 frames a second.
  EXPECT_DOUBLE_EQ(0.04, this->cap->GetFrameTime());
  CounterClock::Pass(3.0);
  const double start = this->ts->GetTime();
  EXPECT_NEAR(3.0, start, 1e-9);
  ASSERT_TRUE(this->cap->Start());
  EXPECT_DOUBLE_EQ(0.04, this->ts->GetLockDeltaT());
  for (int i = 0; i < 25; i++) {
    CounterClock::Pass(0.3);  // however long a frame takes
    EXPECT_TRUE(this->Frame(0, 0, 1));
  }
  const double locked = this->ts->GetTime();
  // The counter moved 25 × 0.3 = 7.5 s, but with the time locked the clock moved 25 × 0.04 = 1.0
  // s.
  EXPECT_NEAR(start + 1.0, locked, 1e-9);
  EXPECT_TRUE(this->Exists("0001/00025.jpg"));

  this->cap->Stop();
  // Stop removes the lock; the time then carries on from the locked value, so 2 s of counter adds
  // 2 s to it.
  EXPECT_EQ(0.0, this->ts->GetLockDeltaT());
  EXPECT_NEAR(locked, this->ts->GetTime(), 1e-9);
  CounterClock::Pass(2.0);
  EXPECT_NEAR(locked + 2.0, this->ts->GetTime(), 1e-9);
}

TEST_F(CaptureTest, PicturesAreJpegFilesOfTheRenderedFrame) {
  this->Open(zpBackend::GL, 96, 64);
  this->cap->SetBaseDirectory("cap:shots");
  ASSERT_TRUE(this->cap->Start());
  EXPECT_TRUE(this->Exists("shots/0001"));
  ASSERT_TRUE(this->Frame(1.0f, 0.5f, 0.0f));
  ASSERT_TRUE(this->Frame(0.0f, 0.25f, 1.0f));
  this->cap->Stop();
  struct Expect {
    const char* file;
    int r, g, b;
  };
  // The expected bytes are 1.0, 0.5 and 0.25 of 255, about 255, 127 and 63; the tolerance of 6
  // below absorbs JPEG loss and rounding.
  for (const Expect& e : {Expect{"shots/0001/00001.jpg", 255, 127, 0}, Expect{"shots/0001/00002.jpg", 0, 63, 255}}) {
    SCOPED_TRACE(e.file);
    const std::string bytes = ztest::ReadFile(this->dir + "/" + e.file);
    ASSERT_GT(bytes.size(), 3u);
    EXPECT_EQ('\xff', bytes[0]);  // a JPEG stream starts with its SOI marker
    EXPECT_EQ('\xd8', bytes[1]);
    zpImageData img;
    std::string err;
    ASSERT_TRUE(zpDecodeImage(bytes.data(), bytes.size(), img, &err)) << err;
    ASSERT_EQ(96, img.width);
    ASSERT_EQ(64, img.height);
    std::vector<uint8_t> rgba;
    // The decoded picture is turned into 4-byte RGBA rows so that each pixel can be read at a
    // fixed offset.
    ASSERT_TRUE(zpConvertToRGBA(img.format, img.width, img.height, img.Level(0).data(),
                                int(zpImageRowPitch(img.format, img.width)), rgba));
    for (int y : {0, 31, 63}) {
      for (int x : {0, 47, 95}) {
        // The offset is (y × width + x) × 4; for x 47 and y 31 that is (2976 + 47) × 4 = 12092.
        const uint8_t* p = &rgba[(size_t(y) * 96u + size_t(x)) * 4u];
        EXPECT_NEAR(e.r, p[0], 6) << x << "," << y;
        EXPECT_NEAR(e.g, p[1], 6) << x << "," << y;
        EXPECT_NEAR(e.b, p[2], 6) << x << "," << y;
      }
    }
  }
}

TEST_F(CaptureTest, ADirectoryThatCannotBeMadeLeavesTheCaptureIdle) {
  this->Open(zpBackend::Recording, 32, 32);
  // A plain file stands where the sequence parent has to be a directory, so creating
  // cap:plain/0001 fails.
  ASSERT_TRUE(ztest::WriteFile(this->dir + "/plain", "a file, not a folder"));
  this->cap->SetBaseDirectory("cap:plain");
  EXPECT_FALSE(this->cap->Start());
  EXPECT_FALSE(this->cap->IsCapturing());
  // A failed Start leaves no lock on the time server and logs the path it could not create.
  EXPECT_EQ(0.0, this->ts->GetLockDeltaT());
  EXPECT_TRUE(this->log.Has("zCaptureServer::Start(): could not create 'cap:plain/0001'")) << this->log.text;
  EXPECT_TRUE(this->cap->Trigger());
}

TEST_F(CaptureTest, ScriptCommandsCheckTheStateAndTheFrameTime) {
  this->Open(zpBackend::Recording, 32, 32);
  ztest::ScriptCmd setBase(this->cap, "setbasedirectory");
  setBase.S("cap:script").Run();
  ztest::ScriptCmd getBase(this->cap, "getbasedirectory");
  EXPECT_STREQ("cap:script", getBase.Run().Out()->GetS());

  // Each of the four values, negative, zero, infinite and NaN, is refused with one log line, which
  // the count of 4 below checks.
  for (float bad : {-0.04f, 0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    ztest::ScriptCmd c(this->cap, "setframetime");
    c.F(bad).Run();
  }
  EXPECT_EQ(4, this->log.Count("is no usable frame time"));
  ztest::ScriptCmd setTime(this->cap, "setframetime");
  setTime.F(0.5f).Run();
  ztest::ScriptCmd getTime(this->cap, "getframetime");
  EXPECT_FLOAT_EQ(0.5f, getTime.Run().Out()->GetF());

  ztest::ScriptCmd stop(this->cap, "stop");
  stop.Run();
  EXPECT_TRUE(this->log.Has("zCaptureServer: stop: no capture is running"));
  // Toggle on an idle server starts a capture, which then locks the time to the 0.5 s frame time
  // set above.
  ztest::ScriptCmd toggle(this->cap, "toggle");
  toggle.Run();
  ztest::ScriptCmd capturing(this->cap, "iscapturing");
  EXPECT_TRUE(capturing.Run().Out()->GetB());
  EXPECT_DOUBLE_EQ(0.5, this->ts->GetLockDeltaT());
  ztest::ScriptCmd start(this->cap, "start");
  start.Run();
  EXPECT_TRUE(this->log.Has("zCaptureServer: start: a capture is running already"));
  // The refused start made no second sequence directory.
  EXPECT_TRUE(this->Exists("script/0001"));
  EXPECT_FALSE(this->Exists("script/0002"));

  // Going away stops the capture: the time server runs on its own clock again.
  this->cap->Release();
  this->cap = nullptr;
  EXPECT_EQ(0.0, this->ts->GetLockDeltaT());
}

using CaptureDeathTest = CaptureTest;

TEST_F(CaptureDeathTest, StartWhileCapturingAndStopWhileIdleAreFatal) {
  // The threadsafe style runs each death statement in a fresh child process that reruns the test
  // up to that point.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  this->cap->SetBaseDirectory("cap:");
  // Parentheses are escaped because the death message is matched as a regular expression.
  EXPECT_DEATH(this->cap->Stop(), ZTEST_ASSERT_BANNER "\nexpression: this->IsCapturing\\(\\)\n");
  ASSERT_TRUE(this->cap->Start());
  EXPECT_DEATH(this->cap->Start(), ZTEST_ASSERT_BANNER "\nexpression: !this->IsCapturing\\(\\)\n");
  this->cap->Stop();
}

}  // namespace
}  // namespace vtest
