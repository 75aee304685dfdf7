// zKeyboardDevice: a DirectInput keyboard, which adds nothing to the window's keys.
#include "input/zkeyboarddevice.h"

#include "kernel/ztypes.h"

zKeyboardDevice::zKeyboardDevice(zKernelServer* ks, zInputServer* is, zDI8Device* dev, int num, int axes,
                                 int buttons, int povs)
    : zInputDevice(ks, is, dev, num, axes, buttons, povs) {
  // A keyboard is built with buttons only; any axes or hats fail these assertions.
  if (!(0 == this->numAxes)) z_assert_failed("0 == this->numAxes", __FILE__, __LINE__);
  if (!(0 == this->numPovs)) z_assert_failed("0 == this->numPovs", __FILE__, __LINE__);
}

void zKeyboardDevice::Export(zRoot* devsDir) {
  // Nothing is exported; only the directory pointer is checked.
  z_assert(devsDir);
}

// Checks that the button number is in range and sends no event.
void zKeyboardDevice::OnButton(int btnNum, bool down) {
  if (!((btnNum >= 0) && (btnNum < this->numButtons))) {
    z_assert_failed("(btnNum >= 0) && (btnNum < this->numButtons)", __FILE__, __LINE__);
  }
}
