// zRelMouseDevice: relative movement through the axis filters, the wheel and the buttons of a mouse.
#include "input/zrelmousedevice.h"

#include <cstdio>

#include "input/zinputevent.h"
#include "input/zinputserver.h"
#include "kernel/ztypes.h"

zRelMouseDevice::zRelMouseDevice(zKernelServer* ks, zInputServer* is, zDI8Device* dev, int num, int axes,
                                 int buttons, int povs)
    : zInputDevice(ks, is, dev, num, axes, buttons, povs), xMoved(false), yMoved(false) {
  // Each filter averages the last five samples of its axis.
  for (zAxisFilter& f : this->filters) f.SetHistorySize(5);
  // Two values per axis, for the negative and positive halves; a mouse has no hat slots.
  if (axes > 0) this->InitValues(2 * axes);
}

int zRelMouseDevice::GetDeviceId() const {
  return this->devNum | Z_INPUT_DEV_RELMOUSE;
}

void zRelMouseDevice::Export(zRoot* devsDir) {
  z_assert(devsDir);
  char name[32];
  std::snprintf(name, sizeof(name), "relmouse%d", this->devNum);
  this->ExportAxesAndButtons(devsDir, name, this->GetDeviceId(), false);
}

void zRelMouseDevice::BeginFrame(double t) {
  // Clears the moved flags for the new frame; OnAxis sets them, and EndFrame zeroes any axis that
  // stayed unmoved.
  this->xMoved = false;
  this->yMoved = false;
  zInputDevice::BeginFrame(t);
}

void zRelMouseDevice::OnAxis(int axisNum, int value) {
  if (axisNum == 0) this->xMoved = true;
  if (axisNum == 1) this->yMoved = true;
  // Raw counts are scaled by 0.1; for example, 30 counts give 3.0 before filtering.
  float v = (float)value * 0.1f;
  if (axisNum >= 0 && axisNum < NumFilters) {
    this->filters[axisNum].Push(v);
    v = this->filters[axisNum].GetAverage();
  }
  const int devId = this->GetDeviceId();
  if (axisNum == 2) {
    // The wheel: one click of the half-axis button per notch report.
    const int btn = this->numButtons + (value < 1 ? 4 : 5);
    this->PutButtonDownEvent(devId, btn);
    this->PutButtonUpEvent(devId, btn);
    return;
  }
  const float f = this->inputServer->GetMouseFactor();
  // Inversion applies to the y axis only.
  if (this->inputServer->GetMouseInvert() && axisNum == 1) v = -v;
  // Unlike the joystick, the halves are not squared; they are scaled linearly by the mouse factor.
  const float neg = f * (v < 0.0f ? -v : 0.0f);
  const float pos = f * (v > 0.0f ? v : 0.0f);
  this->SendHalves(devId, axisNum, neg, pos);
}

void zRelMouseDevice::OnButton(int btnNum, bool down) {
  if (!((btnNum >= 0) && (btnNum < this->numButtons))) {
    z_assert_failed("(btnNum >= 0) && (btnNum < this->numButtons)", __FILE__, __LINE__);
  }
  if (down) {
    this->PutButtonDownEvent(this->GetDeviceId(), btnNum);
  } else {
    this->PutButtonUpEvent(this->GetDeviceId(), btnNum);
  }
}

void zRelMouseDevice::ResetAxis(int a) {
  this->SendHalves(this->GetDeviceId(), a, 0.0f, 0.0f);
}

void zRelMouseDevice::EndFrame() {
  // An axis with no report this frame gets a zero sample and has both halves sent as 0, so motion
  // stops when the mouse stops.
  if (this->numAxes >= 1 && !this->xMoved) {
    this->filters[0].Push(0.0f);
    this->ResetAxis(0);
  }
  if (this->numAxes >= 2 && !this->yMoved) {
    this->filters[1].Push(0.0f);
    this->ResetAxis(1);
  }
}
