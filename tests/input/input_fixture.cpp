// The recording log handler and the input server fixture.
#include "common/capturelog.h"
#include "input_fixture.h"

#include <cstdarg>
#include <cstdio>

#include "kernel/zclass.h"
#include "kernel/zenv.h"

Z_DECLARE_MODULE(ztclserver);
Z_DECLARE_MODULE(zinputserver);

namespace {

}  // namespace

// Print and Message only record the formatted text.
void InputLog::Print(const char* msg, va_list args) { this->text += ztest::FormatV(msg, args); }
void InputLog::Message(const char* msg, va_list args) { this->text += ztest::FormatV(msg, args); }
void InputLog::Error(const char* msg, va_list args) {
  const std::string s = ztest::FormatV(msg, args);
  // Error also writes to stderr and flushes it, so the text is written out before an assert ends
  // the process.
  std::fputs(s.c_str(), stderr);
  std::fflush(stderr);
  this->text += s;
}

// The log handler is set before the modules are added and the objects created, so all of their
// messages are recorded. The check against Instance confirms that the new server registered itself
// as the singleton.
void InputTest::SetUp() {
  this->ks = new zKernelServer;
  this->ks->SetLogHandler(&this->log);
  Z_ADD_MODULE(this->ks, ztclserver);
  Z_ADD_MODULE(this->ks, zinputserver);
  this->tcl = static_cast<zTclServer*>(this->ks->New("ztclserver", "/sys/servers/script"));
  this->tcl->SetFailOnError(false);
  this->is = static_cast<zInputServer*>(this->ks->New("zinputserver", "/sys/servers/input"));
  ASSERT_NE(nullptr, this->is);
  ASSERT_EQ(this->is, zInputServer::Instance());
}

// The input server is released before the Tcl server, and the log handler is detached before the
// kernel is deleted. The null checks cover tests that have already released a server and cleared
// its pointer.
void InputTest::TearDown() {
  if (this->is) this->is->Release();
  this->is = nullptr;
  if (this->tcl) this->tcl->Release();
  this->tcl = nullptr;
  this->ks->SetLogHandler(nullptr);
  delete this->ks;
  this->ks = nullptr;
}

zInputEvent* InputTest::PutKey(int type, int key) {
  zInputEvent* e = this->is->NewEvent();
  e->SetType(type);
  e->SetDeviceId(Z_INPUT_DEV_KEYB);
  e->SetKey(key);
  this->is->LinkEvent(e);
  return e;
}

zInputEvent* InputTest::PutButton(int type, int button) {
  zInputEvent* e = this->is->NewEvent();
  e->SetType(type);
  e->SetDeviceId(Z_INPUT_DEV_MOUSE);
  e->SetButton(button);
  // This fixed position is the xy=[10,20] seen in the log test.
  e->SetAbsPos(10, 20);
  this->is->LinkEvent(e);
  return e;
}

zInputEvent* InputTest::PutAxis(int deviceId, int axis, float value) {
  zInputEvent* e = this->is->NewEvent();
  e->SetType(Z_INPUT_AXIS_MOVE);
  e->SetDeviceId(deviceId);
  e->SetAxis(axis);
  e->SetAxisValue(value);
  this->is->LinkEvent(e);
  return e;
}

zInputEvent* InputTest::PutMouseMove(float x, float y) {
  zInputEvent* e = this->is->NewEvent();
  e->SetType(Z_INPUT_MOUSE_MOVE);
  e->SetDeviceId(Z_INPUT_DEV_MOUSE);
  // The position is scaled to 640 by 480, so (0.5, 0.25) gives (320, 120).
  e->SetAbsPos((int)(x * 640.0f), (int)(y * 480.0f));
  e->SetRelPos(x, y);
  this->is->LinkEvent(e);
  return e;
}

// Flushing after the trigger makes each frame start with an empty event list.
void InputTest::Frame(double time) {
  this->is->Trigger(time);
  this->is->FlushEvents();
}

std::string InputTest::Tcl(const std::string& script, bool* ok) {
  zString result;
  // The result text is returned whether or not the run succeeded.
  const bool success = this->tcl->Run(script.c_str(), result);
  if (ok) *ok = success;
  return result.Get();
}

void InputTest::PublishChannel(const char* dev, const char* chn, const char* text) {
  const std::string path = std::string("/sys/share/input/devs/") + dev + "/channels/" + chn;
  zEnv* env = static_cast<zEnv*>(this->ks->New("zenv", path.c_str()));
  env->SetS(text);
}

void InputTest::Declare(std::initializer_list<std::pair<const char*, const char*>> maps) {
  this->is->BeginMap();
  for (const auto& m : maps) EXPECT_TRUE(this->is->Map(m.first, m.second)) << m.first << " -> " << m.second;
  this->is->EndMap();
}
