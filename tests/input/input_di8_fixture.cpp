// The DirectInput server fixture.
#include "input_di8_fixture.h"

#include "kernel/zclass.h"
#include "kernel/zenv.h"

// Sets up, for each test, a kernel with the input and DirectInput server modules and a window
// handle at /sys/env/hwnd. NewServer creates an unopened server at /sys/servers/input and can
// install the recording fake backend. Frame runs one trigger, copies that frame's events and
// flushes them; ButtonsOf and AxisOf then filter the copies by device.
Z_DECLARE_MODULE(zinputserver);
Z_DECLARE_MODULE(zdi8server);

void DI8Test::SetUp() {
  this->ks = new zKernelServer;
  this->ks->SetLogHandler(&this->log);
  Z_ADD_MODULE(this->ks, zinputserver);
  Z_ADD_MODULE(this->ks, zdi8server);
  // The handle is written before any server exists, so Open finds a window unless a test
  // overwrites it, such as with 0.
  this->SetHwnd(7);
}

void DI8Test::TearDown() {
  // The server is released while the kernel that created it still exists.
  if (this->is) this->is->Release();
  this->is = nullptr;
  this->fake = nullptr;
  this->ks->SetLogHandler(nullptr);
  delete this->ks;
  this->ks = nullptr;
}

void DI8Test::NewServer(bool withFake) {
  this->is = static_cast<zDI8Server*>(this->ks->New("zdi8server", "/sys/servers/input"));
  ASSERT_NE(nullptr, this->is);
  if (withFake) {
    this->fake = new zpFakeInput;
    this->is->SetInputBackend(this->fake);
  }
}

void DI8Test::SetHwnd(int hwnd) {
  static_cast<zEnv*>(this->ks->New("zenv", "/sys/env/hwnd"))->SetI(hwnd);
}

std::vector<DI8Ev> DI8Test::Frame(double time) {
  this->is->Trigger(time);
  std::vector<DI8Ev> out;
  for (zInputEvent* e = this->is->FirstEvent(); e; e = this->is->NextEvent(e)) {
    out.push_back({e->GetType(), e->GetDeviceId(), e->GetAxis(), e->GetAxisValue()});
  }
  // Flushing after copying means the next Frame returns only its own events.
  this->is->FlushEvents();
  return out;
}

std::vector<std::pair<int, int>> ButtonsOf(const std::vector<DI8Ev>& evs, int dev) {
  std::vector<std::pair<int, int>> out;
  for (const DI8Ev& e : evs) {
    if (e.dev == dev && (e.type == Z_INPUT_BUTTON_DOWN || e.type == Z_INPUT_BUTTON_UP)) out.push_back({e.type, e.axis});
  }
  return out;
}

float AxisOf(const std::vector<DI8Ev>& evs, int dev, int axis) {
  // Stays -1 when the device sent no move on that half-axis; otherwise the last matching event
  // wins.
  float v = -1.0f;
  for (const DI8Ev& e : evs) {
    if (e.dev == dev && e.type == Z_INPUT_AXIS_MOVE && e.axis == axis) v = e.value;
  }
  return v;
}
