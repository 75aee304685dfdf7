/*
  zRelMouseDevice: a mouse found by the DirectInput server, read as a
  relative device (relmouse<n>, device id n | 0x200000): movement, wheel
  and buttons.

  A raw movement value becomes raw x 0.1, smoothed over the last five
  values; its halves, times the input server's mouse factor (and with y
  negated when the server's invert mouse is on), go out as half-axis
  events. A wheel notch is a button down and up pair on the channel -zbtn
  (towards the user) or +zbtn (away). An axis that did not move in a frame
  is reset to 0 at the end of it, so its half-axis buttons go up:

      zRelMouseDevice* m = new zRelMouseDevice(ks, is, record, 0, 3, 5, 0);
      m->BeginFrame(dt);
      m->OnAxis(1, -30);       // upwards: -y (or +y when inverted)
      m->OnAxis(2, 120);       // +zbtn down and up
      m->EndFrame();           // x did not move: -x and +x report 0
*/
#pragma once

#include "input/zaxisfilter.h"
#include "input/zinputdevice.h"

class zRelMouseDevice : public zInputDevice {
 public:
  // Axes smoothed by a filter.
  static const int NumFilters = 2;

  // A relative mouse; filters of history 5; a value store of 2 x axes when there are axes.
  zRelMouseDevice(zKernelServer* kernelServer, zInputServer* inputServer, zDI8Device* device, int devNum,
                  int numAxes, int numButtons, int numPovs);
  // Publishes relmouse<n>/channels: the half-axes and their buttons, and the buttons.
  void Export(zRoot* devsDir) override;
  // Clears the moved flags and stores the frame time.
  void BeginFrame(double frameTime) override;
  // Takes a raw relative axis value (axis 2 is the wheel).
  void OnAxis(int axisNum, int value) override;
  // Sends a button down or up (fatal assertion "(btnNum >= 0) && (btnNum < this->numButtons)" outside).
  void OnButton(int btnNum, bool down) override;
  // Resets x and y when they did not move this frame.
  void EndFrame() override;
  // The device id: the device number | 0x200000.
  int GetDeviceId() const;

 private:
  // Sends 0 on both halves of axis a, with the button ups of halves that were down.
  void ResetAxis(int a);

  zAxisFilter filters[NumFilters];
  bool xMoved;
  bool yMoved;
};
