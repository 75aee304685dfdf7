/*
  zInputDevice: one physical input device as the input server reads it,
  turning its raw data into input events and publishing its channels.

  The DirectInput server (input/zdi8server.h) makes one device object per
  attached keyboard, mouse or joystick, lets it publish its channels under
  /sys/share/input/devs, and every frame hands it the frame time, the
  device's buffered data item by item and the end of the frame:

      zJoystickDevice* joy = new zJoystickDevice(ks, is, record, 0, 4, 12, 1);
      joy->SetRange(0, 65535);
      joy->Export(devsDir);          // joy0/channels/-x, +x, -xbtn, ..., btn0, ..., -a, +a, ...
      joy->BeginFrame(0.02);
      joy->OnAxis(0, 65535);         // axis events on half-axes 0 and 1, +xbtn goes down
      joy->OnPov(0, 4500);           // north-east
      joy->OnButton(3, true);
      joy->EndFrame();               // filtered axes report again

  Every analog axis is split into a negative and a positive half-axis, each
  carrying a value of 0 or more, and each half-axis is also a button that
  goes down when its value leaves 0 and up when it returns to 0. Axis a
  gives half-axes 2a and 2a+1; hat h gives 2A+4h (west), +1 (east), +2
  (north), +3 (south), A being the number of axes; the button of half-axis
  n is button B+n, B being the number of real buttons.

  The subclasses are zKeyboardDevice (publishes nothing, sends nothing),
  zJoystickDevice and zRelMouseDevice. The device calls assert that their
  axis, hat and button numbers lie inside the device's counts; the server
  checks outside data against the counts before calling.
*/
#pragma once

#include "util/znode.h"

class zKernelServer;
class zInputServer;
class zDI8Device;
class zRoot;

class zInputDevice : public zNode {
 public:
  // A device of number `devNum` with those counts (fatal assertions "this->kernelServer", "this->inputServer").
  zInputDevice(zKernelServer* kernelServer, zInputServer* inputServer, zDI8Device* device, int devNum,
               int numAxes, int numButtons, int numPovs);
  // Frees the value store.
  virtual ~zInputDevice();

  // Publishes the device's channels below the devices directory object; nothing here.
  virtual void Export(zRoot* devsDir);
  // Starts a frame of `frameTime` seconds.
  virtual void BeginFrame(double frameTime);
  // Takes a raw value of axis `axisNum`; nothing here.
  virtual void OnAxis(int axisNum, int value);
  // Takes a button change; nothing here.
  virtual void OnButton(int btnNum, bool down);
  // Takes a raw value of hat `povNum`; nothing here.
  virtual void OnPov(int povNum, int value);
  // Ends the frame; nothing here.
  virtual void EndFrame();
  // Creates a zEnv `chnName` in the kernel's current object: "devid=%d type=5 axis=%d" (fatal assertion "chnName").
  virtual void ExportAxisChannel(int devId, const char* chnName, int axisNum);
  // Creates a zEnv `chnName` in the kernel's current object: "devid=%d type=6 btn=%d" (fatal assertion "chnName").
  virtual void ExportButtonChannel(int devId, const char* chnName, int btnNum);
  // Links an axis event of that device, half-axis and value.
  virtual void PutAxisEvent(int devId, int axisNum, float value);
  // Links a button-down event.
  virtual void PutButtonDownEvent(int devId, int btnNum);
  // Links a button-up event.
  virtual void PutButtonUpEvent(int devId, int btnNum);
  // Links a button down when the value leaves 0, a button up when it returns to 0, else nothing.
  virtual void PutAxisButtonEvent(int devId, int btnNum, float oldVal, float newVal);

  // The device record the data comes from.
  zDI8Device* GetDevice() const { return this->device; }
  // The device number (the low 16 bits of the device id).
  int GetDeviceNumber() const { return this->devNum; }
  // Sets the raw range of absolute axes.
  void SetRange(int minRange, int maxRange);
  // The lowest raw axis value.
  int GetMinRange() const { return this->minRange; }
  // The highest raw axis value.
  int GetMaxRange() const { return this->maxRange; }
  // The number of axes.
  int GetNumAxes() const { return this->numAxes; }
  // The number of buttons.
  int GetNumButtons() const { return this->numButtons; }
  // The number of hats.
  int GetNumPovs() const { return this->numPovs; }
  // The frame time handed to the last BeginFrame.
  double GetFrameTime() const { return this->frameTime; }

  // Allocates `s` values set to 0 (fatal assertions "s > 0", "0 == this->valueStore").
  void InitValues(int s);
  // Sets the last value sent on half-axis `index`.
  void SetValue(int index, float value);
  // The last value sent on half-axis `index`.
  float GetValue(int index) const;
  // The number of values kept.
  int GetNumValues() const { return this->numValues; }

 protected:
  // Names axis a ("x", "y", "z", "r", "s", "t", "u", "v", "w"), null beyond the ninth.
  static const char* AxisName(int a);
  // Publishes the half-axes of the axes and the buttons under "<name>/channels" in the devices directory.
  void ExportAxesAndButtons(zRoot* devsDir, const char* devName, int devId, bool withHats);
  // Sends both halves of axis `a` (values neg and pos) with their buttons, then stores them.
  void SendHalves(int devId, int a, float neg, float pos);

  zKernelServer* kernelServer;
  zInputServer* inputServer;
  double frameTime;
  zDI8Device* device;
  int devNum;
  int minRange;
  int maxRange;
  int numAxes;
  int numButtons;
  int numPovs;
  int numValues;
  float* valueStore;
};
