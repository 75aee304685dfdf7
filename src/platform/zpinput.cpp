// The input service's shared part: device state, the item buffer, and the
// translation of pumped events into items.
#include "platform/zpinput.h"

#include <algorithm>
#include <cmath>

namespace {

// Most axes, hats and buttons the joystick format carries.
const int MaxAxes = 8;
const int MaxPovs = 4;
// Only joystick buttons are bounded by this. The constructor leaves caps.buttons uncapped above,
// so a keyboard keeps 256, and TakeEvent takes the smaller of caps.buttons and this before it
// indexes buttonState.
const int MaxJoyButtons = 32;
// Most mouse buttons the mouse format carries.
const int MaxMouseButtons = 8;
// Largest buffer a device keeps.
const int MaxBufferSize = 1024;
// Data of a pressed key or button.
const uint32_t Down = 0x80;

// Gamepads and plain joysticks share the joystick data format, the range property and the joystick
// branch of TakeEvent.
bool IsJoystickKind(int kind) {
  return kind == zpDevType_Joystick || kind == zpDevType_Gamepad;
}

}  // namespace

// ---- zpInputDevice ----

zpInputDevice::zpInputDevice(zpInput* owner, const zpInputInstance& instance, const zpInputCaps& caps, int joyId)
    : owner(owner),
      instance(instance),
      caps(caps),
      joyId(joyId),
      window(0),
      coopFlags(zpCoop_NonExclusive | zpCoop_Background),
      format(0),
      bufferSize(0),
      axisMode(zpAxisMode_Absolute),
      acquired(false),
      lost(false),
      unplugged(false),
      overflow(false),
      mouseSum{0, 0, 0} {
  // Axes and hats are clamped so that any index below caps can index the per-axis arrays and the
  // state vectors sized MaxAxes and MaxPovs. Buttons are only kept non-negative, because a
  // keyboard reports 256 keys.
  this->caps.axes = std::clamp(this->caps.axes, 0, MaxAxes);
  this->caps.povs = std::clamp(this->caps.povs, 0, MaxPovs);
  this->caps.buttons = std::max(this->caps.buttons, 0);
  // Each axis starts with no dead zone, full saturation and an output range of 0..65535. A centred
  // stick therefore scales to lround(32767.5) = 32768.
  for (int a = 0; a < MaxAxes; a++) {
    this->deadZone[a] = 0;
    this->saturation[a] = 10000;
    this->rangeMin[a] = 0;
    this->rangeMax[a] = 65535;
  }
  // Mice report deltas by default; every other kind starts in absolute mode.
  if (this->GetKind() == zpDevType_Mouse) this->axisMode = zpAxisMode_Relative;
  // The state vectors always get their full sizes whatever caps says, so the later checks only
  // need to compare against caps or the Max constants.
  this->axisState.assign(MaxAxes, 0);
  this->hatState.assign(MaxPovs, 0);
  this->buttonState.assign(MaxJoyButtons, false);
  // Registering with the owner is what lets zpInput::PutEvent hand this device its events. A
  // device without an owner receives none.
  if (this->owner) this->owner->AddDevice(this);
}

zpInputDevice::~zpInputDevice() {
  this->acquired = false;
  // Unregistering keeps the owner's list from holding a pointer to a destroyed device.
  if (this->owner) this->owner->RemoveDevice(this);
}

int zpInputDevice::GetCapabilities(zpInputCaps& out) {
  out = this->caps;
  return zpDI_OK;
}

int zpInputDevice::SetCooperativeLevel(unsigned int win, int flags) {
  if (this->acquired) return zpDIERR_ACQUIRED;
  const int share = flags & (zpCoop_Exclusive | zpCoop_NonExclusive);
  const int when = flags & (zpCoop_Foreground | zpCoop_Background);
  // Only the low five bits may be set, and flags must name exactly one of exclusive/non-exclusive
  // and exactly one of foreground/background. For example, Exclusive|NonExclusive gives a share
  // equal to neither and is refused.
  if ((flags & ~0x1F) != 0 || (share != zpCoop_Exclusive && share != zpCoop_NonExclusive) ||
      (when != zpCoop_Foreground && when != zpCoop_Background)) {
    return zpDIERR_INVALIDPARAM;
  }
  // The window has to be one the owner recognises, and the call is refused while acquired.
  if (!this->owner || !this->owner->IsWindow(win)) return zpE_HANDLE;
  this->window = win;
  this->coopFlags = flags;
  return zpDI_OK;
}

int zpInputDevice::SetDataFormat(zpInputFormat fmt) {
  if (this->acquired) return zpDIERR_ACQUIRED;
  const int kind = this->GetKind();
  // Each format fits exactly one kind of device. format stays 0 until this succeeds, and Acquire
  // refuses a zero format.
  const bool fits = (fmt == zpFormat_Keyboard && kind == zpDevType_Keyboard) ||
                    (fmt == zpFormat_Mouse2 && kind == zpDevType_Mouse) ||
                    (fmt == zpFormat_Joystick && IsJoystickKind(kind));
  if (!fits) return zpDIERR_INVALIDPARAM;
  this->format = fmt;
  return zpDI_OK;
}

// Maps a data-format offset back to an axis index, searching only axes below caps.axes. Joystick
// axes use the JoyAxisOffset table, mouse axes sit at 4-byte steps (0, 4, 8), and any other kind
// always gives -1.
int zpInputDevice::AxisOfOffset(int offset) const {
  for (int a = 0; a < this->caps.axes; a++) {
    const int ofs = IsJoystickKind(this->GetKind()) ? JoyAxisOffset(a) : (this->GetKind() == zpDevType_Mouse ? a * 4 : -1);
    if (ofs >= 0 && ofs == offset) return a;
  }
  return -1;
}

// zpHow_Device with object 0 addresses all eight axes; zpHow_ByOffset addresses the one axis that
// AxisOfOffset finds. Buffer size and axis mode are device-wide and fixed while acquired. Dead
// zone, saturation and range may change at any time and affect the next scaled value.
int zpInputDevice::SetProperty(zpInputProperty prop, zpInputHow how, int object, int value, int value2) {
  if (how != zpHow_Device && how != zpHow_ByOffset) return zpDIERR_INVALIDPARAM;
  if (how == zpHow_Device && object != 0) return zpDIERR_INVALIDPARAM;
  int first = 0;
  int last = MaxAxes - 1;
  if (how == zpHow_ByOffset) {
    first = last = this->AxisOfOffset(object);
    if (first < 0) return zpDIERR_NOTFOUND;
  }
  switch (prop) {
    case zpProp_BufferSize:
      if (how != zpHow_Device || value < 0) return zpDIERR_INVALIDPARAM;
      if (this->acquired) return zpDIERR_ACQUIRED;
      // Sizes above MaxBufferSize are cut down rather than refused. A size of 0 turns buffering
      // off, so GetDeviceData answers NOTBUFFERED.
      this->bufferSize = std::min(value, MaxBufferSize);
      return zpDI_OK;
    case zpProp_AxisMode:
      if (how != zpHow_Device || (value != zpAxisMode_Absolute && value != zpAxisMode_Relative)) {
        return zpDIERR_INVALIDPARAM;
      }
      if (this->acquired) return zpDIERR_ACQUIRED;
      this->axisMode = value;
      return zpDI_OK;
    case zpProp_DeadZone:
    case zpProp_Saturation:
      // Both values are ten-thousandths of the half range. ScaleAxis treats a saturation below the
      // dead zone as equal to it.
      if (value < 0 || value > 10000) return zpDIERR_INVALIDPARAM;
      for (int a = first; a <= last; a++) (prop == zpProp_DeadZone ? this->deadZone : this->saturation)[a] = value;
      return zpDI_OK;
    case zpProp_Range:
      if (!IsJoystickKind(this->GetKind())) return zpDIERR_UNSUPPORTED;
      // min and max are what full negative and full positive deflection map to, so the range must
      // not be empty.
      if (value >= value2) return zpDIERR_INVALIDPARAM;
      for (int a = first; a <= last; a++) {
        this->rangeMin[a] = value;
        this->rangeMax[a] = value2;
      }
      return zpDI_OK;
    default:
      return zpDIERR_UNSUPPORTED;
  }
}

int zpInputDevice::GetProperty(zpInputProperty prop, zpInputHow how, int object, int& value, int& value2) {
  if (how != zpHow_Device && how != zpHow_ByOffset) return zpDIERR_INVALIDPARAM;
  if (how == zpHow_Device && object != 0) return zpDIERR_INVALIDPARAM;
  int a = 0;
  if (how == zpHow_ByOffset) {
    a = this->AxisOfOffset(object);
    if (a < 0) return zpDIERR_NOTFOUND;
  }
  // value2 is zeroed first because only the range property fills it. With zpHow_Device, the
  // per-axis properties report axis 0.
  value2 = 0;
  switch (prop) {
    case zpProp_BufferSize: value = this->bufferSize; return zpDI_OK;
    case zpProp_AxisMode: value = this->axisMode; return zpDI_OK;
    case zpProp_DeadZone: value = this->deadZone[a]; return zpDI_OK;
    case zpProp_Saturation: value = this->saturation[a]; return zpDI_OK;
    case zpProp_Range:
      if (!IsJoystickKind(this->GetKind())) return zpDIERR_UNSUPPORTED;
      value = this->rangeMin[a];
      value2 = this->rangeMax[a];
      return zpDI_OK;
    default:
      return zpDIERR_UNSUPPORTED;
  }
}

int zpInputDevice::Acquire() {
  // The checks run in this order. An unplugged device reports UNPLUGGED even without a format, and
  // a second Acquire reports NOEFFECT before focus is looked at.
  if (this->unplugged) return zpDIERR_UNPLUGGED;
  if (!this->owner) return zpDIERR_NOTINITIALIZED;
  if (this->format == 0) return zpDIERR_INVALIDPARAM;
  if (this->acquired) return zpDI_NOEFFECT;
  // Foreground devices can be acquired only while the owner has focus, which PutEvent tracks from
  // focus events.
  if ((this->coopFlags & zpCoop_Foreground) && !this->owner->HasFocus()) return zpDIERR_OTHERAPPHASPRIO;
  this->acquired = true;
  // Clearing lost stops Poll and GetDeviceData from reporting INPUTLOST.
  this->lost = false;
  return zpDI_OK;
}

int zpInputDevice::Unacquire() {
  // lost is cleared even when the device is not acquired, so a device lost to focus or unplugging
  // reports NOTACQUIRED from then on. Releasing also drops unread items and the overflow flag.
  this->lost = false;
  if (!this->acquired) return zpDI_NOEFFECT;
  this->acquired = false;
  this->buffer.clear();
  this->overflow = false;
  return zpDI_OK;
}

int zpInputDevice::Poll() {
  if (!this->acquired) return this->lost ? zpDIERR_INPUTLOST : zpDIERR_NOTACQUIRED;
  // Events are pushed in through PutEvent, so an acquired device has nothing to poll.
  return zpDI_NOEFFECT;
}

// Hands out at most *count of the oldest items in arrival order and sets *count to the number
// handed out. Without zpGetData_Peek they are removed even if items is null. Example: with 5
// buffered and *count 3, items 0..2 are copied, 2 remain, and *count stays 3.
int zpInputDevice::GetDeviceData(int itemSize, zpInputItem* items, int* count, int flags) {
  if (itemSize != (int)sizeof(zpInputItem) || !count || *count < 0) return zpDIERR_INVALIDPARAM;
  if (this->bufferSize == 0) return zpDIERR_NOTBUFFERED;
  if (!this->acquired) return this->lost ? zpDIERR_INPUTLOST : zpDIERR_NOTACQUIRED;
  const int n = std::min(*count, (int)this->buffer.size());
  if (items) std::copy(this->buffer.begin(), this->buffer.begin() + n, items);
  // Overflow is reported on the read after items were dropped, and any non-peek read clears it.
  const int result = this->overflow ? zpDI_BUFFEROVERFLOW : zpDI_OK;
  if (!(flags & zpGetData_Peek)) {
    this->buffer.erase(this->buffer.begin(), this->buffer.begin() + n);
    this->overflow = false;
  }
  *count = n;
  return result;
}

void zpInputDevice::PutItem(uint32_t offset, uint32_t data) {
  if (!this->acquired) return;
  // Once bufferSize items are waiting, newer items are dropped and overflow is set. A zero
  // bufferSize therefore drops everything.
  if ((int)this->buffer.size() >= this->bufferSize) {
    this->overflow = true;
    return;
  }
  zpInputItem item;
  item.offset = offset;
  item.data = data;
  // Without an owner, timeStamp and sequence are not set.
  if (this->owner) {
    item.timeStamp = this->owner->Now();
    item.sequence = this->owner->NextSequence();
  }
  this->buffer.push_back(item);
}

void zpInputDevice::OnFocusLost() {
  // Only foreground devices lose acquisition when focus goes. lost then makes Poll and
  // GetDeviceData report INPUTLOST until Acquire or Unacquire.
  if (!this->acquired || !(this->coopFlags & zpCoop_Foreground)) return;
  this->acquired = false;
  this->lost = true;
  this->buffer.clear();
  this->overflow = false;
}

void zpInputDevice::OnUnplugged() {
  this->acquired = false;
  this->lost = true;
  // From here on every Acquire fails with UNPLUGGED; the device stays registered with its owner.
  this->unplugged = true;
  this->buffer.clear();
}

void zpInputDevice::SetAxisState(int axis, int value) {
  // Sets the reference state without producing an item, so the next event is compared against it.
  if (axis >= 0 && axis < MaxAxes) this->axisState[axis] = value;
}

int zpInputDevice::JoyAxisOffset(int axis) {
  // The fourth axis is the stick's twist (z rotation), where programs that
  // read four axes look for it; the rotations about x and y come after.
  static const int offsets[MaxAxes] = {zpJoyOfs_X,  zpJoyOfs_Y,  zpJoyOfs_Z,       zpJoyOfs_Rz,
                                       zpJoyOfs_Rx, zpJoyOfs_Ry, zpJoyOfs_Slider0, zpJoyOfs_Slider1};
  return (axis >= 0 && axis < MaxAxes) ? offsets[axis] : -1;
}

// Normalises a signed 16-bit reading to -1..1, applies the dead zone and saturation to its
// magnitude, then maps -1..1 linearly onto rangeMin..rangeMax. Example with default range and dead
// zone 1000: raw 16384 gives mag≈5000, m=(5000-1000)/9000≈0.444, and out=(1.444)*0.5*65535≈47331.
uint32_t zpInputDevice::ScaleAxis(int axis, int value) const {
  if (axis < 0 || axis >= MaxAxes) return 0;
  // Dividing by 32767 and by 32768 on the two sides lets both 32767 and -32768 reach full scale.
  double n = value >= 0 ? value / 32767.0 : value / 32768.0;
  n = std::clamp(n, -1.0, 1.0);
  // Dead zone and saturation are ten-thousandths of the half range, measured from the centre.
  const double mag = std::fabs(n) * 10000.0;
  const double dz = this->deadZone[axis];
  const double sat = std::max((double)this->saturation[axis], dz);
  double m;
  if (mag <= dz) {
    m = 0.0;
  } else if (mag >= sat) {
    m = 1.0;
  } else {
    m = (mag - dz) / (sat - dz);
  }
  const double s = n < 0.0 ? -m : m;
  const double lo = this->rangeMin[axis];
  const double hi = this->rangeMax[axis];
  const double out = lo + (s + 1.0) * 0.5 * (hi - lo);
  // A negative result, possible when the range is negative, comes back as its two's-complement bit
  // pattern through int32_t.
  return (uint32_t)(int32_t)std::lround(out);
}

// Angles are hundredths of a degree clockwise from up, so Up|Right gives 4500 and Left gives
// 27000. Bits outside the four directions are masked off first.
uint32_t zpInputDevice::HatAngle(int bits) {
  switch (bits & (zpHat_Up | zpHat_Right | zpHat_Down | zpHat_Left)) {
    case zpHat_Up: return 0;
    case zpHat_Up | zpHat_Right: return 4500;
    case zpHat_Right: return 9000;
    case zpHat_Down | zpHat_Right: return 13500;
    case zpHat_Down: return 18000;
    case zpHat_Down | zpHat_Left: return 22500;
    case zpHat_Left: return 27000;
    case zpHat_Up | zpHat_Left: return 31500;
    default: return zpHatCentred;  // centred, or opposite directions at once
  }
}

// Every registered device sees every pumped event and keeps only those of its own kind; joysticks
// also need e.device to match joyId. The state (mouse sums, axis, hat and button state) updates
// even when unacquired, but PutItem buffers only while acquired.
void zpInputDevice::TakeEvent(const zpWindowEvent& e) {
  const int kind = this->GetKind();
  if (kind == zpDevType_Keyboard) {
    // Auto-repeated downs are skipped so each press gives one down item. Key codes 1..255 become
    // the item offset directly.
    if ((e.type == zpEvent_KeyDown && !e.repeat) || e.type == zpEvent_KeyUp) {
      if (e.key > 0 && e.key < 256) this->PutItem((uint32_t)e.key, e.type == zpEvent_KeyDown ? Down : 0);
    }
    return;
  }
  if (kind == zpDevType_Mouse) {
    const bool absolute = this->axisMode == zpAxisMode_Absolute;
    // Each mouse axis keeps a running sum of deltas even in relative mode. Absolute mode reports
    // that sum and relative mode reports the delta, at offset a*4. A zero delta or an axis beyond
    // caps makes no item.
    auto axis = [this, absolute](int a, int delta) {
      if (delta == 0 || a >= this->caps.axes) return;
      this->mouseSum[a] += delta;
      this->PutItem((uint32_t)(a * 4), (uint32_t)(absolute ? this->mouseSum[a] : delta));
    };
    switch (e.type) {
      case zpEvent_MouseMove:
        axis(0, e.dx);
        axis(1, e.dy);
        return;
      case zpEvent_Wheel:
        // A wheel step counts as 120, so dy 2 gives 240, or a sum grown by 240 in absolute mode.
        axis(2, e.dy * 120);
        return;
      case zpEvent_ButtonDown:
      // A double click is reported as a press.
      case zpEvent_DoubleClick:
      case zpEvent_ButtonUp:
        if (e.button >= 0 && e.button < std::min(this->caps.buttons, MaxMouseButtons)) {
          this->PutItem((uint32_t)(zpMouseOfs_Button0 + e.button), e.type == zpEvent_ButtonUp ? 0 : Down);
        }
        return;
      default:
        return;
    }
  }
  if (!IsJoystickKind(kind) || e.device != this->joyId) return;
  switch (e.type) {
    case zpEvent_JoyAxis: {
      // A value equal to the stored state makes no item. The old value is kept so that relative
      // mode can scale it too.
      if (e.index < 0 || e.index >= this->caps.axes || e.value == this->axisState[e.index]) return;
      const int old = this->axisState[e.index];
      this->axisState[e.index] = e.value;
      uint32_t data = this->ScaleAxis(e.index, e.value);
      // Relative mode reports the change in the scaled value. The unsigned subtraction wraps, so a
      // drop from 47331 to 32768 yields the int32 bit pattern of -14563.
      if (this->axisMode == zpAxisMode_Relative) data -= this->ScaleAxis(e.index, old);
      this->PutItem((uint32_t)JoyAxisOffset(e.index), data);
      return;
    }
    case zpEvent_JoyHat:
      // Items are made only on change, at 4-byte steps from zpJoyOfs_Pov0, and carry the angle
      // rather than the bits.
      if (e.index < 0 || e.index >= this->caps.povs || e.value == this->hatState[e.index]) return;
      this->hatState[e.index] = e.value;
      this->PutItem((uint32_t)(zpJoyOfs_Pov0 + 4 * e.index), HatAngle(e.value));
      return;
    case zpEvent_JoyButtonDown:
    case zpEvent_JoyButtonUp: {
      const bool down = e.type == zpEvent_JoyButtonDown;
      // A press of a button already down, or a release of one already up, is dropped, so each
      // button's items alternate.
      if (e.index < 0 || e.index >= std::min(this->caps.buttons, MaxJoyButtons) || this->buttonState[e.index] == down) {
        return;
      }
      this->buttonState[e.index] = down;
      this->PutItem((uint32_t)(zpJoyOfs_Button0 + e.index), down ? Down : 0);
      return;
    }
    default:
      return;
  }
}

// ---- zpInput ----

zpInput::zpInput() : focus(true), sequence(0) {}

zpInput::~zpInput() {
  // Devices are detached, not deleted; the list is then cleared.
  for (zpInputDevice* d : this->devices) d->Detach();
  this->devices.clear();
}

void zpInput::AddDevice(zpInputDevice* d) {
  this->devices.push_back(d);
}

void zpInput::RemoveDevice(zpInputDevice* d) {
  // Erase-remove takes out every copy of the pointer. A pointer not in the list changes nothing.
  this->devices.erase(std::remove(this->devices.begin(), this->devices.end(), d), this->devices.end());
}

// Focus and unplug events are consumed here and never reach TakeEvent. Every other event goes to
// each device in registration order. Regaining focus does not reacquire: Acquire must be called
// again.
void zpInput::PutEvent(const zpWindowEvent& e) {
  switch (e.type) {
    case zpEvent_FocusLost:
      this->focus = false;
      for (zpInputDevice* d : this->devices) d->OnFocusLost();
      return;
    case zpEvent_FocusGained:
      this->focus = true;
      return;
    case zpEvent_JoyRemoved:
      for (zpInputDevice* d : this->devices) {
        // Devices are matched by joystick id, so every device opened on that stick is unplugged.
        if (d->GetJoyId() == e.device) d->OnUnplugged();
      }
      return;
    default:
      for (zpInputDevice* d : this->devices) d->TakeEvent(e);
      return;
  }
}
