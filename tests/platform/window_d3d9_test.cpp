// The graphics device server's window handler on the recording window
// backend and the recording device: Alt+Enter switches fullscreen and back
// by reopening the display, closing the window ends the frame loop, the
// cursor follows the server's visibility, a repaint presents again.
#include <gtest/gtest.h>

#include "gfx2/zd3d9server.h"
#include "gfx2/zd3d9windowhandler.h"
#include "kernel/zenv.h"
#include "platform/zpdevicerec.h"
#include "window_fixture.h"

namespace {

// A kernel, the recording input server, and the device server on the
// recording device with its window on the recording backend.
class D3D9WindowTest : public WindowKernelTest {
 protected:
  void SetUp() override {
    WindowKernelTest::SetUp();
    previousBackend = zpDevice::GetDefaultBackend();
    zpDevice::SetDefaultBackend(zpBackend::Recording);
    ks->AddPackage(zwindowgfxtest_package);
    sink = NewSink();
    gfx = dynamic_cast<zD3D9Server*>(ks->New("zd3d9server", "/sys/servers/gfx"));
    ASSERT_NE(nullptr, gfx);
    fake = new zpFakeWindow;
    gfx->GetWindowHandler().SetWindowBackend(fake);
  }
  void TearDown() override {
    if (gfx) gfx->Release();
    zpDevice::SetDefaultBackend(previousBackend);
    WindowKernelTest::TearDown();
  }
  // Opens a display of that type at 10,20 with 640 x 480.
  void Open(zDisplayMode2::Type type) {
    gfx->SetDisplayMode(zDisplayMode2("Jovar", type, 10, 20, 640, 480, false, false, nullptr));
    ASSERT_TRUE(gfx->OpenDisplay());
    fake->ClearCalls();
  }
  bool AltEnter() {
    fake->Inject(zpFakeWindow::Key(zpEvent_KeyDown, zpKey_Return, zpMod_Alt));
    return gfx->Trigger();
  }

  zpBackend previousBackend = zpBackend::GL;
  zTestInputSink* sink = nullptr;
  zD3D9Server* gfx = nullptr;
  zpFakeWindow* fake = nullptr;
};

TEST_F(D3D9WindowTest, OpenDisplayPublishesTheWindowAndPlacesIt) {
  gfx->SetDisplayMode(zDisplayMode2("Jovar", zDisplayMode2::Windowed, 10, 20, 640, 480, false, false, nullptr));
  ASSERT_TRUE(gfx->OpenDisplay());
  EXPECT_TRUE(fake->Called("Open 640x480 style=0"));
  EXPECT_TRUE(fake->Called("SetStyle 0"));
  EXPECT_TRUE(fake->Called("Place 10,20 640x480 top=0"));
  EXPECT_FALSE(gfx->GetWindowHandler().IsWindowMinimized());
  zEnv* hwnd = dynamic_cast<zEnv*>(ks->Lookup("/sys/env/hwnd"));
  ASSERT_NE(nullptr, hwnd);
  EXPECT_NE(0, hwnd->GetI());
  EXPECT_EQ((int)fake->GetId(), hwnd->GetI());
}

struct ToggleCase {
  zDisplayMode2::Type from;
  zDisplayMode2::Type first;
  const char* firstPlace;
};

TEST_F(D3D9WindowTest, AltEnterSwitchesFullscreenAndBack) {
  const ToggleCase cases[] = {
      {zDisplayMode2::Windowed, zDisplayMode2::Fullscreen, "SetFullscreen 1 640x480"},
      {zDisplayMode2::AlwaysOnTop, zDisplayMode2::Fullscreen, "SetFullscreen 1 640x480"},
      {zDisplayMode2::Fullscreen, zDisplayMode2::Windowed, "Place 10,20 640x480 top=0"},
  };
  for (const ToggleCase& c : cases) {
    SCOPED_TRACE(zDisplayMode2::TypeToString(c.from));
    Open(c.from);
    EXPECT_TRUE(AltEnter());
    EXPECT_EQ(c.first, gfx->GetDisplayMode().GetType());
    // The display went through close and open on the same window.
    EXPECT_TRUE(fake->Called("Minimize"));
    EXPECT_TRUE(fake->Called(c.firstPlace));
    EXPECT_FALSE(fake->Called("Close"));
    EXPECT_TRUE(gfx->IsDisplayOpen());
    EXPECT_NE(nullptr, gfx->GetDevice());
    EXPECT_EQ(c.first == zDisplayMode2::Fullscreen, fake->IsFullscreen());
    EXPECT_EQ(c.first != zDisplayMode2::Fullscreen, gfx->GetPresentParams().windowed);
    // Alt+Enter gives no key event.
    EXPECT_TRUE(sink->events.empty());

    // The second toggle comes back as a plain window (or goes fullscreen again).
    fake->ClearCalls();
    EXPECT_TRUE(AltEnter());
    const zDisplayMode2::Type second =
        (c.first == zDisplayMode2::Fullscreen) ? zDisplayMode2::Windowed : zDisplayMode2::Fullscreen;
    EXPECT_EQ(second, gfx->GetDisplayMode().GetType());
    EXPECT_EQ(second == zDisplayMode2::Fullscreen, fake->IsFullscreen());
    gfx->CloseDisplay();
  }
}

TEST_F(D3D9WindowTest, AltEnterWithTheDisplayClosedOnlySwitchesTheMode) {
  Open(zDisplayMode2::Windowed);
  gfx->CloseDisplay();
  fake->ClearCalls();
  EXPECT_TRUE(AltEnter());
  EXPECT_EQ(zDisplayMode2::Fullscreen, gfx->GetDisplayMode().GetType());
  EXPECT_FALSE(gfx->IsDisplayOpen());
  EXPECT_FALSE(fake->Called("SetFullscreen 1 640x480"));
  // The next opening uses it.
  ASSERT_TRUE(gfx->OpenDisplay());
  EXPECT_TRUE(fake->Called("SetFullscreen 1 640x480"));
}

TEST_F(D3D9WindowTest, ClosingTheWindowEndsTheFrameLoop) {
  Open(zDisplayMode2::Windowed);
  EXPECT_TRUE(gfx->Trigger());
  fake->Inject(zpFakeWindow::Plain(zpEvent_Close));
  EXPECT_FALSE(gfx->Trigger());
  EXPECT_FALSE(gfx->Trigger());
  // The window stays open until the server goes.
  EXPECT_TRUE(gfx->GetWindowHandler().IsWindowOpen());
  EXPECT_FALSE(fake->Called("Close"));
}

TEST_F(D3D9WindowTest, CursorFollowsTheServersVisibility) {
  Open(zDisplayMode2::Windowed);
  const struct {
    zGfxServer2::CursorVisibility visibility;
    const char* call;
  } cases[] = {
      {zGfxServer2::None, "SetCursorMode 1"},
      {zGfxServer2::Custom, "SetCursorMode 2"},
      {zGfxServer2::System, "SetCursorMode 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    gfx->SetCursorVisibility(c.visibility);
    fake->ClearCalls();
    fake->Inject(zpFakeWindow::Mouse(zpEvent_MouseMove, 3, 4));
    EXPECT_TRUE(gfx->Trigger());
    EXPECT_TRUE(fake->Called(c.call));
  }
  ASSERT_FALSE(sink->events.empty());
  EXPECT_EQ(zWindowInputEvent::MouseMove, sink->events.back().type);
}

TEST_F(D3D9WindowTest, RepaintPresentsOnlyAWindowedDisplay) {
  Open(zDisplayMode2::Windowed);
  zpRecordingDevice* device = static_cast<zpRecordingDevice*>(gfx->GetDevice());
  ASSERT_NE(nullptr, device);
  const int before = device->CountCalls("Present");
  fake->Inject(zpFakeWindow::Plain(zpEvent_Exposed));
  gfx->Trigger();
  EXPECT_EQ(before + 1, device->CountCalls("Present"));
  gfx->CloseDisplay();

  Open(zDisplayMode2::Fullscreen);
  device = static_cast<zpRecordingDevice*>(gfx->GetDevice());
  const int fullBefore = device->CountCalls("Present");
  fake->Inject(zpFakeWindow::Plain(zpEvent_Exposed));
  gfx->Trigger();
  EXPECT_EQ(fullBefore, device->CountCalls("Present"));
}

}  // namespace
