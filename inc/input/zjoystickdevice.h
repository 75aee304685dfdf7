/*
  zJoystickDevice: a joystick or gamepad found by the DirectInput server
  (joy<n>, device id n | 0x40000): absolute axes, point-of-view hats and
  buttons.

  A raw axis value becomes v = (raw - min) / (max - min) x 2 - 1, 0 inside
  +-0.01; the first four axes are smoothed over the last three values, and
  each half-axis carries the square of its part of v. A hat value in
  hundredths of a degree clockwise from north (low 16 bits all ones:
  centred) drives the hat's four half-axes with 0 or 1. At the end of each
  frame the first four axes report their filtered values again, so a held
  stick keeps reporting and the average settles within three frames:

      zJoystickDevice* joy = new zJoystickDevice(ks, is, record, 0, 4, 12, 1);
      joy->SetRange(0, 65535);
      joy->BeginFrame(dt);
      joy->OnAxis(0, 65535);   // +x: 1/9, +xbtn down
      joy->EndFrame();         // +x: 4/9
*/
#pragma once

#include "input/zaxisfilter.h"
#include "input/zinputdevice.h"

class zJoystickDevice : public zInputDevice {
 public:
  // Axes smoothed by a filter.
  static const int NumFilters = 4;

  // A joystick; filters of history 3; a value store of 2 x axes + 4 x hats when either is there.
  zJoystickDevice(zKernelServer* kernelServer, zInputServer* inputServer, zDI8Device* device, int devNum,
                  int numAxes, int numButtons, int numPovs);
  // Publishes joy<n>/channels: the half-axes and their buttons, the buttons, the hats' half-axes and buttons.
  void Export(zRoot* devsDir) override;
  // Takes a raw absolute axis value (fatal assertion "(axisNum >= 0) && (axisNum < this->numAxes)" outside).
  void OnAxis(int axisNum, int value) override;
  // Sends a button down or up (fatal assertion "(btnNum >= 0) && (btnNum < this->numButtons)" outside).
  void OnButton(int btnNum, bool down) override;
  // Takes a hat direction (fatal assertion "(povNum >= 0) && (povNum < this->numPovs)" outside).
  void OnPov(int povNum, int value) override;
  // Reports the filtered first four axes again.
  void EndFrame() override;
  // The device id: the device number | 0x40000.
  int GetDeviceId() const;
  // The horizontal and vertical direction (-1, 0, 1 each) of a raw hat value.
  static void PovDirection(int value, int& hori, int& vert);
  // The filter of axis `a` (0..3).
  const zAxisFilter& GetFilter(int a) const { return this->filters[a]; }

 private:
  // Sends the halves of v for axis a: squared, with their buttons.
  void SendAxis(int a, float v);

  zAxisFilter filters[NumFilters];
};
