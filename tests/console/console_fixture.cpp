// The recording log handler, the text-recording graphics server and the
// console fixture.
#include "common/capturelog.h"
#include "console_fixture.h"

#include <cstdio>

#include "kernel/zclass.h"

// These declare the modules that SetUp registers with the kernel through Z_ADD_MODULE.
Z_DECLARE_MODULE(zvariableserver);
Z_DECLARE_MODULE(ztclserver);
Z_DECLARE_MODULE(zinputserver);
Z_DECLARE_MODULE(zconserver);
Z_DECLARE_MODULE(zresource);
Z_DECLARE_MODULE(zresourceserver);
Z_DECLARE_MODULE(zgfxserver2);

// This makes TextRecordingGfx creatable by the kernel under the class name zcontestgfxserver,
// derived from zgfxserver2.
Z_IMPLEMENT_CLASS_NOCMDS(contest::TextRecordingGfx, zcontestgfxserver, "zgfxserver2")

namespace contest {

namespace {

}  // namespace

// Output is both appended to the whole text, for Count, and put into the line buffer that
// GetLineBuffer hands out while keepLines is set.
void ConsoleLog::Print(const char* msg, va_list args) {
  const std::string s = ztest::FormatV(msg, args);
  this->text += s;
  this->lines.Put(s.c_str());
}

void ConsoleLog::Message(const char* msg, va_list args) { this->Print(msg, args); }

// Errors go to stderr and to the text, but not to the line buffer.
void ConsoleLog::Error(const char* msg, va_list args) {
  const std::string s = ztest::FormatV(msg, args);
  std::fputs(s.c_str(), stderr);
  std::fflush(stderr);
  this->text += s;
}

// The search resumes one past each hit, so overlapping hits count: "aa" occurs twice in "aaa".
int ConsoleLog::Count(const std::string& needle) const {
  int n = 0;
  for (size_t pos = this->text.find(needle); pos != std::string::npos; pos = this->text.find(needle, pos + 1)) n++;
  return n;
}

// The log handler is set before any server is made, so their output is recorded. The graphics
// server has its 640x480 mode before the console is created.
void ConsoleTest::SetUp() {
  this->ks = new zKernelServer;
  this->ks->SetLogHandler(&this->log);
  Z_ADD_MODULE(this->ks, zvariableserver);
  Z_ADD_MODULE(this->ks, ztclserver);
  Z_ADD_MODULE(this->ks, zinputserver);
  Z_ADD_MODULE(this->ks, zconserver);
  Z_ADD_MODULE(this->ks, zresource);
  Z_ADD_MODULE(this->ks, zresourceserver);
  Z_ADD_MODULE(this->ks, zgfxserver2);
  Z_ADD_MODULE(this->ks, zcontestgfxserver);
  this->tcl = static_cast<zTclServer*>(this->ks->New("ztclserver", "/sys/servers/script"));
  this->tcl->SetFailOnError(true);
  this->is = static_cast<zInputServer*>(this->ks->New("zinputserver", "/sys/servers/input"));
  this->rs = static_cast<zResourceServer*>(this->ks->New("zresourceserver", "/sys/servers/resource"));
  // dynamic_cast gives null unless the kernel made a TextRecordingGfx, and the assertion then ends
  // SetUp.
  this->gfx = dynamic_cast<TextRecordingGfx*>(this->ks->New("zcontestgfxserver", "/sys/servers/gfx"));
  ASSERT_NE(nullptr, this->gfx);
  this->SetDisplayHeight(480);
  this->con = dynamic_cast<zConServer*>(this->ks->New("zconserver", "/sys/servers/console"));
  ASSERT_NE(nullptr, this->con);
  // The new console must be the one zConServer::Instance answers.
  ASSERT_EQ(this->con, zConServer::Instance());
}

// Servers are released in reverse order of creation. The log handler is detached before the kernel
// is deleted.
void ConsoleTest::TearDown() {
  if (this->con) this->con->Release();
  if (this->gfx) this->gfx->Release();
  if (this->rs) this->rs->Release();
  if (this->is) this->is->Release();
  if (this->tcl) this->tcl->Release();
  this->ks->SetLogHandler(nullptr);
  delete this->ks;
}

// The event goes straight to the console's HandleEvent without passing through the input server.
bool ConsoleTest::Char(int c) {
  zInputEvent e;
  e.SetType(Z_INPUT_KEY_CHAR);
  e.SetDeviceId(Z_INPUT_DEV_KEYB);
  e.SetChar(c);
  return this->con->HandleEvent(&e);
}

void ConsoleTest::Type(const char* text) {
  // The cast keeps bytes above 127 from reaching SetChar as negative values.
  for (const char* p = text; *p; p++) this->Char(static_cast<unsigned char>(*p));
}

bool ConsoleTest::Down(int key) {
  zInputEvent e;
  e.SetType(Z_INPUT_KEY_DOWN);
  e.SetDeviceId(Z_INPUT_DEV_KEYB);
  e.SetKey(key);
  return this->con->HandleEvent(&e);
}

bool ConsoleTest::Up(int key) {
  zInputEvent e;
  e.SetType(Z_INPUT_KEY_UP);
  e.SetDeviceId(Z_INPUT_DEV_KEYB);
  e.SetKey(key);
  return this->con->HandleEvent(&e);
}

void ConsoleTest::Press(int key) {
  this->Down(key);
  this->Up(key);
}

// Ctrl goes down before the key's press and comes up after it, so the console sees the key with
// Ctrl held.
void ConsoleTest::CtrlPress(int key) {
  this->Down(Z_KEY_CTRL);
  this->Press(key);
  this->Up(Z_KEY_CTRL);
}

void ConsoleTest::Enter(const char* line) {
  this->Type(line);
  this->Press(Z_KEY_RETURN);
}

// Unlike Down and Up, the event is linked into the input server rather than handed to the console.
zInputEvent* ConsoleTest::PutEvent(int type, int code) {
  zInputEvent* e = this->is->NewEvent();
  e->SetType(type);
  e->SetDeviceId(Z_INPUT_DEV_KEYB);
  e->SetKey(code);
  this->is->LinkEvent(e);
  return e;
}

// The width is always 640. The height is narrowed to unsigned short to fit the mode.
void ConsoleTest::SetDisplayHeight(int h) {
  zDisplayMode2 mode;
  mode.SetWidth(640);
  mode.SetHeight(static_cast<unsigned short>(h));
  this->gfx->SetDisplayMode(mode);
}

}  // namespace contest
