// zInputDevice: the base of the input devices: channels, events and the value store.
#include "input/zinputdevice.h"

#include <cstdio>

#include "input/zinputserver.h"
#include "kernel/zenv.h"
#include "kernel/zkernelserver.h"

namespace {

// Creates (or finds) the zEnv `name` in the kernel's current object and sets its text;
// an object of another kind or type already there is left alone with a message.
void SetChannelText(zKernelServer* ks, const char* name, const char* text) {
  // NewNoFail may return an object already at name. It is used only if it is a zenv that is still
  // empty (Void) or already holds text.
  zRoot* obj = ks->NewNoFail("zenv", name);
  zEnv* env = (obj && obj->IsA("zenv")) ? static_cast<zEnv*>(obj) : nullptr;
  if (!env || (env->GetType() != zArg::Void && env->GetType() != zArg::String)) {
    z_printf("zInputDevice: cannot publish the channel '%s'\n", name);
    return;
  }
  env->SetS(text);
}

}  // namespace

// The range is 0..10 until SetRange, and the value store stays empty until InitValues.
zInputDevice::zInputDevice(zKernelServer* ks, zInputServer* is, zDI8Device* dev, int num, int axes, int buttons,
                           int povs)
    : kernelServer(ks),
      inputServer(is),
      frameTime(0.0),
      device(dev),
      devNum(num),
      minRange(0),
      maxRange(10),
      numAxes(axes),
      numButtons(buttons),
      numPovs(povs),
      numValues(0),
      valueStore(nullptr) {
  if (!(this->kernelServer)) z_assert_failed("this->kernelServer", __FILE__, __LINE__);
  if (!(this->inputServer)) z_assert_failed("this->inputServer", __FILE__, __LINE__);
}

zInputDevice::~zInputDevice() {
  // For a device that never called InitValues, this is delete[] of a null pointer and does
  // nothing.
  delete[] this->valueStore;
  this->valueStore = nullptr;
}

// The base versions of Export, the On hooks and EndFrame do nothing.
void zInputDevice::Export(zRoot* devsDir) {}

// Trigger passes the frame interval here, not an absolute time.
void zInputDevice::BeginFrame(double t) {
  this->frameTime = t;
}

void zInputDevice::OnAxis(int axisNum, int value) {}

void zInputDevice::OnButton(int btnNum, bool down) {}

void zInputDevice::OnPov(int povNum, int value) {}

void zInputDevice::EndFrame() {}

void zInputDevice::SetRange(int minR, int maxR) {
  this->minRange = minR;
  this->maxRange = maxR;
}

void zInputDevice::ExportAxisChannel(int devId, const char* chnName, int axisNum) {
  if (!(chnName)) z_assert_failed("chnName", __FILE__, __LINE__);
  char text[64];
  // The zenv is made in the kernel's current object, so callers must set the cwd first, as
  // ExportAxesAndButtons does.
  std::snprintf(text, sizeof(text), "devid=%d type=%d axis=%d", devId, (int)Z_INPUT_AXIS_MOVE, axisNum);
  SetChannelText(this->kernelServer, chnName, text);
}

void zInputDevice::ExportButtonChannel(int devId, const char* chnName, int btnNum) {
  if (!(chnName)) z_assert_failed("chnName", __FILE__, __LINE__);
  char text[64];
  std::snprintf(text, sizeof(text), "devid=%d type=%d btn=%d", devId, (int)Z_INPUT_BUTTON_DOWN, btnNum);
  SetChannelText(this->kernelServer, chnName, text);
}

void zInputDevice::PutAxisEvent(int devId, int axisNum, float value) {
  // Each event comes from the server's NewEvent, is filled in and handed back through LinkEvent.
  zInputEvent* ie = this->inputServer->NewEvent();
  if (!(ie)) z_assert_failed("ie", __FILE__, __LINE__);
  ie->SetType(Z_INPUT_AXIS_MOVE);
  ie->SetDeviceId(devId);
  ie->SetAxis(axisNum);
  ie->SetAxisValue(value);
  this->inputServer->LinkEvent(ie);
}

void zInputDevice::PutButtonDownEvent(int devId, int btnNum) {
  zInputEvent* ie = this->inputServer->NewEvent();
  if (!(ie)) z_assert_failed("ie", __FILE__, __LINE__);
  ie->SetType(Z_INPUT_BUTTON_DOWN);
  ie->SetDeviceId(devId);
  ie->SetButton(btnNum);
  this->inputServer->LinkEvent(ie);
}

void zInputDevice::PutButtonUpEvent(int devId, int btnNum) {
  zInputEvent* ie = this->inputServer->NewEvent();
  if (!(ie)) z_assert_failed("ie", __FILE__, __LINE__);
  ie->SetType(Z_INPUT_BUTTON_UP);
  ie->SetDeviceId(devId);
  ie->SetButton(btnNum);
  this->inputServer->LinkEvent(ie);
}

void zInputDevice::PutAxisButtonEvent(int devId, int btnNum, float oldVal, float newVal) {
  // Turns a half-axis value into button edges: 0 to 0.3 puts a down, 0.3 to 0.7 puts nothing, and
  // 0.7 to 0 puts an up. A rise that starts from a negative old value puts no down.
  if (newVal > 0.0f && oldVal == 0.0f) {
    this->PutButtonDownEvent(devId, btnNum);
  } else if (newVal <= 0.0f && oldVal > 0.0f) {
    this->PutButtonUpEvent(devId, btnNum);
  }
}

void zInputDevice::InitValues(int s) {
  if (!(s > 0)) z_assert_failed("s > 0", __FILE__, __LINE__);
  // May run only once per device, since a second call fails this check; all values start at 0.
  if (!(0 == this->valueStore)) z_assert_failed("0 == this->valueStore", __FILE__, __LINE__);
  this->numValues = s;
  this->valueStore = new float[(size_t)s];
  for (int i = 0; i < s; i++) this->valueStore[i] = 0.0f;
}

void zInputDevice::SetValue(int index, float value) {
  // Valid indices are 0..numValues-1 of a store made by InitValues.
  if (!((index >= 0) && (index < this->numValues))) {
    z_assert_failed("(index >= 0) && (index < this->numValues)", __FILE__, __LINE__);
  }
  if (!(this->valueStore)) z_assert_failed("this->valueStore", __FILE__, __LINE__);
  this->valueStore[index] = value;
}

float zInputDevice::GetValue(int index) const {
  if (!((index >= 0) && (index < this->numValues))) {
    z_assert_failed("(index >= 0) && (index < this->numValues)", __FILE__, __LINE__);
  }
  if (!(this->valueStore)) z_assert_failed("this->valueStore", __FILE__, __LINE__);
  return this->valueStore[index];
}

const char* zInputDevice::AxisName(int a) {
  static const char* const names[] = {"x", "y", "z", "r", "s", "t", "u", "v", "w"};
  // There are nine names. nullptr past the ninth ends the axis loop in ExportAxesAndButtons, so
  // any further axes get no channels.
  return (a >= 0 && a < 9) ? names[a] : nullptr;
}

void zInputDevice::ExportAxesAndButtons(zRoot* devsDir, const char* devName, int devId, bool withHats) {
  zKernelServer* ks = this->kernelServer;
  // Works in devsDir/devName/channels through the kernel cwd; PopCwd restores the caller's cwd on
  // both return paths.
  ks->PushCwd(devsDir);
  zRoot* dev = ks->NewNoFail("zroot", devName);
  if (!dev) {
    ks->PopCwd();
    return;
  }
  ks->SetCwd(dev);
  zRoot* devChannels = ks->NewNoFail("zroot", "channels");
  if (!(devChannels)) z_assert_failed("devChannels", __FILE__, __LINE__);
  ks->SetCwd(devChannels);
  char name[32];
  // Half-axis buttons are numbered after the real buttons.
  const int b0 = this->numButtons;
  // Axis a gives axis channels 2a and 2a+1 (negative and positive half) and buttons b0+2a and
  // b0+2a+1. With 8 buttons, axis 1 gives axis channels 2 and 3 and buttons 10 and 11.
  for (int a = 0; a < this->numAxes && AxisName(a); a++) {
    std::snprintf(name, sizeof(name), "-%s", AxisName(a));
    this->ExportAxisChannel(devId, name, 2 * a);
    std::snprintf(name, sizeof(name), "+%s", AxisName(a));
    this->ExportAxisChannel(devId, name, 2 * a + 1);
    std::snprintf(name, sizeof(name), "-%sbtn", AxisName(a));
    this->ExportButtonChannel(devId, name, b0 + 2 * a);
    std::snprintf(name, sizeof(name), "+%sbtn", AxisName(a));
    this->ExportButtonChannel(devId, name, b0 + 2 * a + 1);
  }
  for (int b = 0; b < this->numButtons; b++) {
    std::snprintf(name, sizeof(name), "btn%d", b);
    this->ExportButtonChannel(devId, name, b);
  }
  if (withHats) {
    static const char* const hatNames[3][2] = {{"a", "b"}, {"c", "d"}, {"e", "f"}};
    // At most three hats. Hat h takes four axis channels from 2*numAxes+4h, so with 4 axes hat 1
    // uses 12..15 and buttons b0+12..b0+15.
    for (int h = 0; h < this->numPovs && h < 3; h++) {
      const int n0 = 2 * this->numAxes + 4 * h;
      const char* hori = hatNames[h][0];
      const char* vert = hatNames[h][1];
      std::snprintf(name, sizeof(name), "-%s", hori);
      this->ExportAxisChannel(devId, name, n0);
      std::snprintf(name, sizeof(name), "+%s", hori);
      this->ExportAxisChannel(devId, name, n0 + 1);
      std::snprintf(name, sizeof(name), "-%s", vert);
      this->ExportAxisChannel(devId, name, n0 + 2);
      std::snprintf(name, sizeof(name), "+%s", vert);
      this->ExportAxisChannel(devId, name, n0 + 3);
      std::snprintf(name, sizeof(name), "-%sbtn", hori);
      this->ExportButtonChannel(devId, name, b0 + n0);
      std::snprintf(name, sizeof(name), "+%sbtn", hori);
      this->ExportButtonChannel(devId, name, b0 + n0 + 1);
      std::snprintf(name, sizeof(name), "-%sbtn", vert);
      this->ExportButtonChannel(devId, name, b0 + n0 + 2);
      std::snprintf(name, sizeof(name), "+%sbtn", vert);
      this->ExportButtonChannel(devId, name, b0 + n0 + 3);
    }
  }
  ks->PopCwd();
}

void zInputDevice::SendHalves(int devId, int a, float neg, float pos) {
  // Needs InitValues with at least 2a+2 values. The old values are read before the new ones are
  // stored, so button edges compare against the previous call. Both halves get an axis event on
  // every call, whether or not they changed.
  const int negIndex = 2 * a;
  const int posIndex = 2 * a + 1;
  if (!(negIndex < this->numValues)) z_assert_failed("negAxisIndex < this->numValues", __FILE__, __LINE__);
  if (!(posIndex < this->numValues)) z_assert_failed("posAxisIndex < this->numValues", __FILE__, __LINE__);
  const float oldNeg = this->GetValue(negIndex);
  const float oldPos = this->GetValue(posIndex);
  this->PutAxisEvent(devId, negIndex, neg);
  this->PutAxisEvent(devId, posIndex, pos);
  this->PutAxisButtonEvent(devId, this->numButtons + negIndex, oldNeg, neg);
  this->PutAxisButtonEvent(devId, this->numButtons + posIndex, oldPos, pos);
  this->SetValue(negIndex, neg);
  this->SetValue(posIndex, pos);
}
