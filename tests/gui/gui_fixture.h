// Fixture of the GUI tests: the graphics test kernel with the Direct3D 9
// server on the recording device (or OpenGL offscreen), the Tcl server with
// the GUI start-up procedures of data/scripts/gui.tcl, the input server, a
// held time-server clock, the GUI classes and an open GUI server at
// /sys/servers/gui with its root "/gui", skinned by the generated default
// skin. Helpers feed window mouse and keyboard events through a Trigger and
// draw frames.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/gfxkernel.h"
#include "gui/zguiclientwindow.h"
#include "gui/zguievent.h"
#include "gui/zguiserver.h"
#include "gui/zguiskin.h"
#include "gui/zguiwidget.h"
#include "gui/zguiwindow.h"
#include "input/zinputserver.h"
#include "kernel/ztimeserver.h"
#include "script/ztclserver.h"

namespace guitest {

// A widget that records what reaches it ("zguitestwidget").
class TestWidget : public zGuiWidget {
 public:
  std::vector<std::string> calls;
  std::vector<vector2> positions;   // server mouse position seen at each call
  std::vector<int> events;          // types of the events it received as listener
  std::vector<zGuiWidget*> senders; // the widgets of those events
  bool unregisterOnEvent = false;   // unregisters itself on its first event
  bool takeClicks = false;          // OnButtonDown returns true
  std::function<void()> onRender;   // run by Render while shown
  std::function<void(const zGuiEvent&)> onEvent;  // run by OnEvent for each event it receives as listener

  bool Render() override;

  bool OnMouseMoved(const vector2& p) override;
  bool OnButtonDown(const vector2& p) override;
  bool OnButtonUp(const vector2& p) override;
  bool OnRButtonDown(const vector2& p) override;
  bool OnRButtonUp(const vector2& p) override;
  bool OnKeyDown(int key) override;
  void OnChar(unsigned char c) override;
  void OnEvent(const zGuiEvent& event) override;
  // Number of recorded calls that start with `name`.
  int Count(const std::string& name) const;
  // Number of received events of `type` about `sender`.
  int CountEvents(int type, const zGuiWidget* sender) const;
};

// The Direct3D 9 server that also records the text and 2D line drawing
// reaching it ("zguitestdrawgfx"; GuiTest::gfxClass picks it).
class DrawLogGfx : public zD3D9Server {
 public:
  struct Text {
    std::string text;
    vector4 color;
    rectangle rect;
    int flags;
  };
  struct Lines {
    std::vector<vector2> vertices;
    vector4 color;
  };
  std::vector<Text> texts;
  std::vector<Lines> lines;

  void DrawText(const char* text, const vector4& color, const rectangle& rect, int flags) override;
  void DrawLines2d(const vector2* vertexList, int numVertices, const vector4& color) override;
  // Forgets what was recorded.
  void ClearDrawLog() {
    this->texts.clear();
    this->lines.clear();
  }
};

class GuiTest : public ::testing::Test, protected ztest::GfxKernel {
 protected:
  GuiTest();
  void SetUp() override;
  void TearDown() override;
  // Opens the display on `backend` (w x h) and the GUI server; called by SetUp with the recording device.
  void OpenGui(zpBackend backend, int w, int h);

  // One frame of window input: links the events, runs the GUI server's Trigger, flushes.
  void Move(float x, float y);
  void Press(int button, float x, float y);
  void Release(int button, float x, float y);
  void Click(float x, float y);
  void KeyDown(int key);
  // One frame of what was posted on the application window's own event queue (zInputServer's Post
  // commands): the window's pump, the GUI server's Trigger, the events flushed.
  void PumpWindow();
  // A Trigger without input.
  void Idle();
  // Sets the held clock of the time server and the GUI time.
  void SetTime(double t);
  // Draws one frame: BeginFrame, BeginScene, clear, the GUI's Render, EndScene, Present, EndFrame.
  void RenderFrame();
  // A widget of class `cls` named `name` created below `parent` (kernel New with the parent current).
  zRoot* NewChild(zRoot* parent, const char* cls, const char* name);
  // Runs a Tcl line, expecting success.
  std::string Tcl(const std::string& line);

  zTclServer* tcl = nullptr;
  zInputServer* input = nullptr;
  zGuiServer* gui = nullptr;
  zTimeServer* timeServer = nullptr;
  bool openRecording = true;
  // The display size SetUp opens the recording device with.
  int openWidth = 640;
  int openHeight = 480;
  // The graphics server class OpenGui makes (a test's own subclass of zd3d9server, registered before SetUp).
  const char* gfxClass = "zd3d9server";
  // Opens the OpenAL server (null output) at /sys/servers/audio before the GUI server.
  bool withAudio = false;
  zRoot* audio = nullptr;

 private:
  zInputEvent* NewEvent(int type, int device);
};

// GuiTest with a window "Root" below /gui that is the GUI's root window and
// a full-screen window made by the GUI server.
class GuiWindowTest : public GuiTest {
 protected:
  void SetUp() override;
  // Adds a hidden "zguitestwidget" "listener" below the root and registers it as the GUI's event listener.
  void AddListener();

  zGuiWindow* root = nullptr;
  zGuiWindow* window = nullptr;
  TestWidget* listener = nullptr;
};

}  // namespace guitest
