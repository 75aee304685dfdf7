/*
  zKeyboardDevice: a keyboard found by the DirectInput server. Keys come
  from the application window (keyb0), so this device publishes no channels
  and sends no events; it only checks the button numbers it is handed.

      zKeyboardDevice* kb = new zKeyboardDevice(ks, is, record, 0, 0, 256, 0);
      kb->Export(devsDir);     // publishes nothing
      kb->OnButton(30, true);  // sends nothing
*/
#pragma once

#include "input/zinputdevice.h"

class zKeyboardDevice : public zInputDevice {
 public:
  // A keyboard; it has no axes and no hats (fatal assertions "0 == this->numAxes", "0 == this->numPovs").
  zKeyboardDevice(zKernelServer* kernelServer, zInputServer* inputServer, zDI8Device* device, int devNum,
                  int numAxes, int numButtons, int numPovs);
  // Asserts the devices directory; publishes nothing.
  void Export(zRoot* devsDir) override;
  // Asserts the button number (fatal assertion "(btnNum >= 0) && (btnNum < this->numButtons)"); sends nothing.
  void OnButton(int btnNum, bool down) override;
};
