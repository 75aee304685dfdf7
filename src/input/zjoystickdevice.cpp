// zJoystickDevice: absolute axes through the axis filters, hats and buttons of a joystick.
#include "input/zjoystickdevice.h"

#include <cstdio>

#include "input/zinputevent.h"
#include "kernel/ztypes.h"

zJoystickDevice::zJoystickDevice(zKernelServer* ks, zInputServer* is, zDI8Device* dev, int num, int axes,
                                 int buttons, int povs)
    : zInputDevice(ks, is, dev, num, axes, buttons, povs) {
  // Each filter averages the last three samples of its axis.
  for (zAxisFilter& f : this->filters) f.SetHistorySize(3);
  // Makes room for two values per axis (negative and positive half) and four per hat (west, east,
  // north, south); for example, 3 axes and 1 hat give 10 values.
  if (axes > 0 || povs > 0) this->InitValues(2 * axes + 4 * povs);
}

int zJoystickDevice::GetDeviceId() const {
  // Combines the device number with the joystick flag bit.
  return this->devNum | Z_INPUT_DEV_JOY;
}

void zJoystickDevice::Export(zRoot* devsDir) {
  z_assert(devsDir);
  char name[32];
  std::snprintf(name, sizeof(name), "joy%d", this->devNum);
  this->ExportAxesAndButtons(devsDir, name, this->GetDeviceId(), true);
}

void zJoystickDevice::SendAxis(int a, float v) {
  // Splits the signed value into two non-negative halves and squares each, so small deflections
  // shrink; for example, -0.5 sends 0.25 on the negative half and 0 on the positive.
  const float neg = v < 0.0f ? -v : 0.0f;
  const float pos = v > 0.0f ? v : 0.0f;
  this->SendHalves(this->GetDeviceId(), a, neg * neg, pos * pos);
}

void zJoystickDevice::OnAxis(int axisNum, int value) {
  if (!((axisNum >= 0) && (axisNum < this->numAxes))) {
    z_assert_failed("(axisNum >= 0) && (axisNum < this->numAxes)", __FILE__, __LINE__);
  }
  // Without a range (the device did not tell it) a raw value means nothing.
  if (this->maxRange <= this->minRange) return;
  const double span = (double)this->maxRange - (double)this->minRange;
  // Maps minRange..maxRange linearly onto -1..1; for example, with range 0..65535 a raw 49151
  // gives about 0.5.
  float v = (float)(((double)value - (double)this->minRange) / span * 2.0 - 1.0);
  // Readings within 0.01 of centre are snapped to exactly 0.
  if (v > -0.01f && v < 0.01f) v = 0.0f;
  // Only axes below NumFilters are smoothed; the others are sent as read.
  if (axisNum < NumFilters) {
    this->filters[axisNum].Push(v);
    v = this->filters[axisNum].GetAverage();
  }
  this->SendAxis(axisNum, v);
}

void zJoystickDevice::OnButton(int btnNum, bool down) {
  if (!((btnNum >= 0) && (btnNum < this->numButtons))) {
    z_assert_failed("(btnNum >= 0) && (btnNum < this->numButtons)", __FILE__, __LINE__);
  }
  if (down) {
    this->PutButtonDownEvent(this->GetDeviceId(), btnNum);
  } else {
    this->PutButtonUpEvent(this->GetDeviceId(), btnNum);
  }
}

void zJoystickDevice::PovDirection(int value, int& hori, int& vert) {
  hori = 0;
  vert = 0;
  // A value whose low 16 bits are all set means centred, and both outputs stay 0.
  if ((value & 0xFFFF) == 0xFFFF) return;  // centred
  // Each direction covers a 4500-wide sector centred on a multiple of 4500, with -1 meaning north
  // or west; for example, 9000 lies in 6751..11250 and gives east only.
  if (value > 33750 || value <= 2250) {
    vert = -1;
  } else if (value <= 6750) {
    hori = 1;
    vert = -1;
  } else if (value <= 11250) {
    hori = 1;
  } else if (value <= 15750) {
    hori = 1;
    vert = 1;
  } else if (value <= 20250) {
    vert = 1;
  } else if (value <= 24750) {
    hori = -1;
    vert = 1;
  } else if (value <= 29250) {
    hori = -1;
  } else {
    hori = -1;
    vert = -1;
  }
}

void zJoystickDevice::OnPov(int povNum, int value) {
  if (!((povNum >= 0) && (povNum < this->numPovs))) {
    z_assert_failed("(povNum >= 0) && (povNum < this->numPovs)", __FILE__, __LINE__);
  }
  int h = 0;
  int v = 0;
  PovDirection(value, h, v);
  const float west = h < 0 ? 1.0f : 0.0f;
  const float east = h > 0 ? 1.0f : 0.0f;
  const float north = v < 0 ? 1.0f : 0.0f;
  const float south = v > 0 ? 1.0f : 0.0f;
  const int devId = this->GetDeviceId();
  // A hat's four values follow the axis halves; for example, with 3 axes, hat 1 starts at 2*3+4*1
  // = 10.
  const int n0 = 2 * this->numAxes + 4 * povNum;
  this->PutAxisEvent(devId, n0, west);
  this->PutAxisEvent(devId, n0 + 1, east);
  this->PutAxisEvent(devId, n0 + 2, north);
  this->PutAxisEvent(devId, n0 + 3, south);
  if (!(n0 < this->numValues)) z_assert_failed("horiNegAxisIndex < this->numValues", __FILE__, __LINE__);
  if (!(n0 + 1 < this->numValues)) z_assert_failed("horiPosAxisIndex < this->numValues", __FILE__, __LINE__);
  if (!(n0 + 2 < this->numValues)) z_assert_failed("vertNegAxisIndex < this->numValues", __FILE__, __LINE__);
  if (!(n0 + 3 < this->numValues)) z_assert_failed("vertPosAxisIndex < this->numValues", __FILE__, __LINE__);
  const float values[4] = {west, east, north, south};
  float old[4];
  // The old values are read before any are stored, so each button event compares old against new.
  for (int i = 0; i < 4; i++) old[i] = this->GetValue(n0 + i);
  // These half-axis buttons are numbered after the device's real buttons.
  for (int i = 0; i < 4; i++) this->PutAxisButtonEvent(devId, this->numButtons + n0 + i, old[i], values[i]);
  for (int i = 0; i < 4; i++) this->SetValue(n0 + i, values[i]);
}

void zJoystickDevice::EndFrame() {
  for (int a = 0; a < NumFilters && a < this->numAxes; a++) {
    // Pushes sample 0 again and resends the average each frame, so the sent value keeps moving
    // even on frames with no axis report.
    this->filters[a].Push(this->filters[a].GetSample(0));
    this->SendAxis(a, this->filters[a].GetAverage());
  }
}
