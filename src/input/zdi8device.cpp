// zDI8Device: the DirectInput server's record of one attached device.
#include "input/zdi8device.h"

#include "kernel/ztypes.h"
#include "platform/zpinput.h"

// Takes ownership of d, which the destructor unacquires and deletes. inst and prod must not be
// null. No count may be negative: the check tests the smallest of axes, buttons and povs. The
// range stays 0..0 until SetRange.
zDI8Device::zDI8Device(zpInputDevice* d, const char* inst, const char* prod, int t, int axes, int buttons, int povs)
    : dev(d), type(t), minRange(0), maxRange(0), numAxes(axes), numButtons(buttons), numPovs(povs) {
  z_assert(this->dev);
  const char* name = inst;
  if (!(name)) z_assert_failed("name", __FILE__, __LINE__);
  name = prod;
  if (!(name)) z_assert_failed("name", __FILE__, __LINE__);
  this->instName = inst;
  this->prodName = prod;
  const int num = axes < buttons ? (axes < povs ? axes : povs) : (buttons < povs ? buttons : povs);
  if (!(num >= 0)) z_assert_failed("num >= 0", __FILE__, __LINE__);
}

zDI8Device::~zDI8Device() {
  if (this->dev) {
    this->dev->Unacquire();
    delete this->dev;
    this->dev = nullptr;
  }
}

void zDI8Device::SetRange(int minR, int maxR) {
  this->minRange = minR;
  this->maxRange = maxR;
}
