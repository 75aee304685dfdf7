// The recording input backend for tests.
#include "platform/zpinput_fake.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// A device of the fake backend: records each call and gives the failures its declaration asks for.
class zpFakeInputDevice : public zpInputDevice {
 public:
  // The entry's instance, caps and joy id feed the base, which registers the device with the fake
  // as its owner.
  zpFakeInputDevice(zpFakeInput* fake, int index)
      : zpInputDevice(fake, fake->Entry(index).instance, fake->Entry(index).caps, fake->Entry(index).joyId),
        fake(fake),
        index(index) {}
  ~zpFakeInputDevice() override {
    // Release is recorded only while the device still has an owner.
    if (this->owner) this->fake->Record("Release %s", this->Name());
  }

  // Each override logs first, then returns the entry's non-zero fail code in place of the base
  // behaviour.
  int GetCapabilities(zpInputCaps& out) override {
    this->Log("GetCapabilities %s", this->Name());
    return this->Entry().failCaps ? this->Entry().failCaps : zpInputDevice::GetCapabilities(out);
  }
  int SetCooperativeLevel(unsigned int win, int flags) override {
    this->Log("SetCooperativeLevel %s %u 0x%x", this->Name(), win, flags);
    return this->Entry().failCoop ? this->Entry().failCoop : zpInputDevice::SetCooperativeLevel(win, flags);
  }
  int SetDataFormat(zpInputFormat fmt) override {
    this->Log("SetDataFormat %s %d", this->Name(), (int)fmt);
    return zpInputDevice::SetDataFormat(fmt);
  }
  int SetProperty(zpInputProperty prop, zpInputHow how, int object, int value, int value2) override {
    // value2 is not logged.
    this->Log("SetProperty %s %d %d %d %d", this->Name(), (int)prop, (int)how, object, value);
    return zpInputDevice::SetProperty(prop, how, object, value, value2);
  }
  int GetProperty(zpInputProperty prop, zpInputHow how, int object, int& value, int& value2) override {
    this->Log("GetProperty %s %d %d %d", this->Name(), (int)prop, (int)how, object);
    // failRange affects only the range property; all other properties go to the base.
    if (prop == zpProp_Range && this->Entry().failRange) return this->Entry().failRange;
    return zpInputDevice::GetProperty(prop, how, object, value, value2);
  }
  int Acquire() override {
    this->Log("Acquire %s", this->Name());
    return this->Entry().failAcquire ? this->Entry().failAcquire : zpInputDevice::Acquire();
  }
  int Unacquire() override {
    this->Log("Unacquire %s", this->Name());
    return zpInputDevice::Unacquire();
  }
  int Poll() override {
    this->Log("Poll %s", this->Name());
    return zpInputDevice::Poll();
  }
  int GetDeviceData(int itemSize, zpInputItem* items, int* count, int flags) override {
    this->Log("GetDeviceData %s %d %d", this->Name(), itemSize, count ? *count : -1);
    // The fail code comes back without touching *count or the buffer.
    if (this->Entry().failGetData) return this->Entry().failGetData;
    return zpInputDevice::GetDeviceData(itemSize, items, count, flags);
  }
 private:
  const char* Name() const { return this->instance.instanceName.c_str(); }
  template <typename... Args>
  void Log(const char* fmt, Args... args) {
    // Without an owner nothing is recorded and the fake pointer is not used.
    if (this->owner) this->fake->Record(fmt, args...);
  }

  // The declaration the device was made from; its failures may be changed at any time.
  const zpFakeInputEntry& Entry() const {
    // Standing in when there is no owner means Entry never reaches the fake pointer.
    static const zpFakeInputEntry none;
    return this->owner ? this->fake->Entry(this->index) : none;
  }

  zpFakeInput* fake;
  int index;
};

}  // namespace

zpFakeInput::zpFakeInput() {}

zpFakeInput::~zpFakeInput() {}

int zpFakeInput::Declare(int type, const char* name, int axes, int buttons, int povs, int joyId) {
  zpFakeInputEntry e;
  // Ids are 1-based while returned indices are 0-based, so index i gets id i+1. A null name
  // becomes empty.
  e.instance.id = (unsigned int)this->entries.size() + 1;
  e.instance.type = type;
  e.instance.instanceName = name ? name : "";
  e.instance.productName = e.instance.instanceName + " product";
  e.caps.axes = axes;
  e.caps.buttons = buttons;
  e.caps.povs = povs;
  e.joyId = joyId;
  this->entries.push_back(e);
  return (int)this->entries.size() - 1;
}

// Finds the live device made from that entry by comparing instance ids. Returns null if the index
// is out of range or no such device exists.
zpInputDevice* zpFakeInput::Device(int index) const {
  if (index < 0 || index >= (int)this->entries.size()) return nullptr;
  for (zpInputDevice* d : this->devices) {
    if (d->GetInstance().id == this->entries[(size_t)index].instance.id) return d;
  }
  return nullptr;
}

// The item still goes through PutItem's acquisition and buffer-size rules; true only means a
// device was found.
bool zpFakeInput::PushItem(int index, uint32_t offset, uint32_t data) {
  zpInputDevice* d = this->Device(index);
  if (!d) return false;
  d->PutItem(offset, data);
  return true;
}

int zpFakeInput::Start() {
  this->Record("Start");
  return this->startResult;
}

int zpFakeInput::EnumDevices(std::vector<zpInputInstance>& found) {
  this->Record("EnumDevices");
  found.clear();
  // A negative enumResult fails with an empty list; otherwise every entry is listed and enumResult
  // is returned.
  if (this->enumResult < 0) return this->enumResult;
  for (const zpFakeInputEntry& e : this->entries) found.push_back(e.instance);
  return this->enumResult;
}

// The entry is found by instance id. With a failCreate code, *device stays null. The caller owns
// the new device.
int zpFakeInput::CreateDevice(const zpInputInstance& inst, zpInputDevice** device) {
  this->Record("CreateDevice %s", inst.instanceName.c_str());
  if (!device) return zpE_POINTER;
  *device = nullptr;
  for (size_t i = 0; i < this->entries.size(); i++) {
    if (this->entries[i].instance.id != inst.id) continue;
    if (this->entries[i].failCreate) return this->entries[i].failCreate;
    *device = new zpFakeInputDevice(this, (int)i);
    return zpDI_OK;
  }
  return zpDIERR_DEVICENOTREG;
}

bool zpFakeInput::IsWindow(unsigned int window) {
  // Any non-zero window counts as a window.
  return window != 0;
}

uint32_t zpFakeInput::Now() {
  return this->now;
}
