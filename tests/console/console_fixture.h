// Fixture of the console tests: a kernel with the Tcl server, the input
// server, a graphics server that records the texts queued for drawing, and
// the console at /sys/servers/console; a log handler that records what is
// printed and keeps the last lines in a line buffer like the default one.
#pragma once

#include <gtest/gtest.h>

#include "common/assertbanner.h"

#include <cstdarg>
#include <string>
#include <vector>

#include "gfx2/zgfxserver2.h"
#include "input/zconserver.h"
#include "input/zinputserver.h"
#include "kernel/zkernelserver.h"
#include "kernel/zloghandler.h"
#include "resource/zresourceserver.h"
#include "script/ztclserver.h"
#include "util/zlinebuffer.h"

namespace contest {

using ztest::kAssertBanner;

// Records printed output and keeps it in a line buffer (or none, on request).
class ConsoleLog : public zLogHandler {
 public:
  void Print(const char* msg, va_list args) override;
  void Message(const char* msg, va_list args) override;
  void Error(const char* msg, va_list args) override;
  zLineBuffer* GetLineBuffer() override { return this->keepLines ? &this->lines : nullptr; }
  // How often `needle` occurs in the recorded text.
  int Count(const std::string& needle) const;

  std::string text;
  zLineBuffer lines;
  bool keepLines = true;
};

// One text the graphics server was asked to queue.
struct QueuedText {
  std::string text;
  vector4 color;
  float x;
  float y;
};

// A graphics device that keeps a display mode and records the positioned text queue.
class TextRecordingGfx : public zGfxServer2 {
 public:
  zDisplayMode2 mode;
  std::vector<QueuedText> texts;

  void SetDisplayMode(const zDisplayMode2& m) override { this->mode = m; }
  const zDisplayMode2& GetDisplayMode() const override { return this->mode; }
  void Text(const char* text, const vector4& color, float x, float y) override {
    this->texts.push_back({text, color, x, y});
  }
  // Every character of a queued text `charWidth` wide (relative to the display); 0: nothing measures.
  vector2 GetQueuedTextExtent(const char* text) override {
    return vector2(this->charWidth * float(std::string(text).size()), this->charWidth > 0.0f ? 0.03f : 0.0f);
  }
  float charWidth = 0.0f;
};

class ConsoleTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // Feeds a character event straight to the console; answers whether it was consumed.
  bool Char(int c);
  // Feeds the character events of a text.
  void Type(const char* text);
  // Feeds a key-down event of keyb0; answers whether it was consumed.
  bool Down(int key);
  // Feeds a key-up event of keyb0; answers whether it was consumed.
  bool Up(int key);
  // Key down and up.
  void Press(int key);
  // Ctrl held around one key press.
  void CtrlPress(int key);
  // Types a line and presses return.
  void Enter(const char* line);
  // Links a keyb0 event into the input server's frame list.
  zInputEvent* PutEvent(int type, int code);
  // Sets the display height in pixels (width 640).
  void SetDisplayHeight(int h);

  zKernelServer* ks = nullptr;
  zTclServer* tcl = nullptr;
  zInputServer* is = nullptr;
  zResourceServer* rs = nullptr;
  TextRecordingGfx* gfx = nullptr;
  zConServer* con = nullptr;
  ConsoleLog log;
};

}  // namespace contest
