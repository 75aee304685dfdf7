/*
  zpFakeInput: an input backend that touches no device (see zpinput.h).

  The test declares the devices the enumeration lists, in order, with their
  kind, name and counts; each call of the backend and of its devices is
  recorded as one line of text ("Start", "CreateDevice Mouse B",
  "SetCooperativeLevel Mouse B 7 0x16", "SetProperty Mouse B 1 0 0 128",
  "Acquire Mouse B", ...); a declared device can be made to fail at one
  step with a result of the test's choice. Items reach a device as from the
  hardware, straight into its buffer, or from pumped events like those of
  the SDL backend (mice and keyboards take the window's events, a
  joystick those carrying its joystick id). So a second mouse, which SDL
  cannot tell from the first, is declared here:

      zpFakeInput* fake = new zpFakeInput;
      server->SetInputBackend(fake);                       // the server owns it
      fake->Declare(zpDevType_Mouse, "Mouse A", 3, 5, 0);
      int b = fake->Declare(zpDevType_Mouse, "Mouse B", 3, 5, 0);
      server->Open();
      fake->PushItem(b, zpMouseOfs_Button0 + 1, 0x80);      // relmouse1, button 1 down
      server->Trigger(t);
*/
#pragma once

#include <string>
#include <vector>

#include "platform/zpcalllog.h"
#include "platform/zpinput.h"

// One declared device, with the failures it is to give.
struct zpFakeInputEntry {
  zpInputInstance instance;
  zpInputCaps caps;
  int joyId = -1;        // joystick events with this id reach the device
  int failCreate = 0;    // a failure result of CreateDevice (0: it succeeds)
  int failCaps = 0;      // of GetCapabilities
  int failCoop = 0;      // of SetCooperativeLevel
  int failAcquire = 0;   // of Acquire
  int failGetData = 0;   // of GetDeviceData
  int failRange = 0;     // of GetProperty of the range
};

class zpFakeInput : public zpInput, public zpCallLog {
 public:
  zpFakeInput();
  ~zpFakeInput() override;

  int Start() override;
  int EnumDevices(std::vector<zpInputInstance>& found) override;
  int CreateDevice(const zpInputInstance& instance, zpInputDevice** device) override;
  bool IsWindow(unsigned int window) override;
  uint32_t Now() override;

  // Declares a device of that kind (zpInputDeviceType), name and counts; its index. The product name is "<name> product".
  int Declare(int type, const char* name, int axes, int buttons, int povs, int joyId = -1);
  // The declared device of that index (to set its failures).
  zpFakeInputEntry& Entry(int index) { return this->entries.at((size_t)index); }
  // The live device made from declaration `index`, or null.
  zpInputDevice* Device(int index) const;
  // Puts an item into the buffer of declaration `index`'s device as the hardware would; false without a device.
  bool PushItem(int index, uint32_t offset, uint32_t data);


  int startResult = 0;   // what Start gives
  int enumResult = 0;    // what EnumDevices gives
  uint32_t now = 0;      // the time stamp of items

 private:
  std::vector<zpFakeInputEntry> entries;
};
