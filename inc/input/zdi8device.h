/*
  zDI8Device: one attached input device as the DirectInput server keeps it:
  the platform's device (platform/zpinput.h), its names, its kind, the raw
  range of its axes and its axis, button and hat counts. The server makes
  one per device it found and links the input device objects to it;
  deleting it unacquires and releases the platform's device.

      zDI8Device* rec = new zDI8Device(dev, "Joystick 1", "Stick", zDI8Device::Joystick, 4, 12, 1);
      rec->SetRange(0, 65535);
*/
#pragma once

#include "util/znode.h"
#include "util/zstring.h"

class zpInputDevice;

class zDI8Device : public zNode {
 public:
  // Kinds of device.
  enum Type : int {
    Keyboard = 1,
    Mouse = 2,
    Joystick = 3,
  };

  // A record of the platform's device `dev` (required) with its names (fatal assertion "name" for null) and counts
  // (fatal assertion "num >= 0" for negative ones); it takes the device over.
  zDI8Device(zpInputDevice* dev, const char* instName, const char* prodName, int type, int numAxes, int numButtons,
             int numPovs);
  // Unacquires and releases the platform's device.
  ~zDI8Device();

  // The platform's device.
  zpInputDevice* GetDevice() const { return this->dev; }
  // The instance name from the enumeration.
  const char* GetInstanceName() const { return this->instName.Get(); }
  // The product name from the enumeration.
  const char* GetProductName() const { return this->prodName.Get(); }
  // The kind (Type).
  int GetType() const { return this->type; }
  // Sets the raw range of the device's axes.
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

 private:
  zpInputDevice* dev;
  zString instName;
  zString prodName;
  int type;
  int minRange;
  int maxRange;
  int numAxes;
  int numButtons;
  int numPovs;
};
