// zDI8Server: construction, finding and setting up the devices, and shutdown.
#include <vector>

#include "input/zdi8server.h"
#include "input/zjoystickdevice.h"
#include "input/zkeyboarddevice.h"
#include "input/zrelmousedevice.h"
#include "kernel/zkernelserver.h"
#include "platform/zpinput.h"

Z_IMPLEMENT_CLASS_NOCMDS(zDI8Server, zdi8server, "zinputserver")

namespace {

// InitInputDevices exports the device objects under this path; refDevices looks it up, and
// InitInputDevices creates it when it is missing.
const char* const DevsPath = "/sys/share/input/devs";

}  // namespace

zDI8Server::zDI8Server()
    : refDevices(DevsPath),
      refHwnd("/sys/env/hwnd"),
      di8(nullptr),
      curHwnd(0),
      numKeyboards(0),
      numMice(0),
      numJoysticks(0),
      opened(false),
      deviceFrameTime(0.0) {}

zDI8Server::~zDI8Server() {
  this->ShutdownDirectInput();
}

// Must be called before Open. From here the server owns the backend: a different previous backend
// is deleted, passing the current one again keeps it, and ShutdownDirectInput deletes it.
void zDI8Server::SetInputBackend(zpInput* backend) {
  z_assert(backend);
  z_assert(!this->opened);
  if (backend != this->di8) delete this->di8;
  this->di8 = backend;
}

void zDI8Server::PutWindowRawEvent(const zpWindowEvent& e) {
  if (this->di8) this->di8->PutEvent(e);
}

void zDI8Server::Open() {
  zInputServer::Open();
  // A second Open only logs, so devices are enumerated once until ShutdownDirectInput clears
  // opened.
  if (this->opened) {
    z_printf("zDI8Server::Open(): the devices are set up already\n");
    return;
  }
  if (!this->InitDirectInput()) z_input_error("zDI8Server: Could not initialize DirectInput8!\n");
  this->opened = true;
}

unsigned int zDI8Server::GetHwnd() {
  zEnv* env = this->refHwnd.check();
  // A result of 0 stands for no window: the env is missing or does not hold an integer.
  return (env && env->GetType() == zArg::Int) ? (unsigned int)env->GetI() : 0u;
}

bool zDI8Server::InitDirectInput() {
  // The program's module handle has no counterpart here: nothing to take.
  if (!this->di8) this->di8 = zpNewSdlInput();
  // A negative result means failure, as with every backend call here; after a failure the backend
  // stays set and is deleted at shutdown.
  int hr = this->di8->Start();
  if (hr < 0) {
    z_printf("zDI8Server: DirectInput8Create() failed with '%s'!\n", Error(hr));
    return false;
  }
  std::vector<zpInputInstance> found;
  hr = this->di8->EnumDevices(found);
  if (hr < 0) {
    z_printf("zDI8Server: EnumDevices() failed with '%s'\n", Error(hr));
    z_printf("zDI8Server: Failed to initialize DInput devices!\n");
    return false;
  }
  // Every found instance becomes a zDI8Device record first, and only then are the zInputDevice
  // wrappers built over the whole list.
  for (const zpInputInstance& inst : found) this->EnumDevice(inst);
  this->InitInputDevices();
  return true;
}

void zDI8Server::EnumDevice(const zpInputInstance& inst) {
  int type = 0;
  // Only the low byte of the type picks the kind. Joysticks and gamepads are both handled as
  // Joystick, and any other kind is skipped.
  switch (inst.type & 0xFF) {
    case zpDevType_Mouse: type = zDI8Device::Mouse; break;
    case zpDevType_Keyboard: type = zDI8Device::Keyboard; break;
    case zpDevType_Joystick:
    case zpDevType_Gamepad: type = zDI8Device::Joystick; break;
    default: return;
  }
  const char* name = inst.instanceName.c_str();
  zpInputDevice* dev = nullptr;
  int hr = this->di8->CreateDevice(inst, &dev);
  if (hr < 0 || !dev) {
    z_printf("zDI8Server: CreateDevice() failed on '%s' with '%s'\n", name, Error(hr));
    // A partly created device is deleted here, since no record owns it yet.
    delete dev;
    return;
  }
  zpInputCaps caps;
  hr = dev->GetCapabilities(caps);
  if (hr < 0) {
    z_printf("zDI8Server: GetCapabilities() failed!\n");
    delete dev;
    return;
  }
  // From here the record owns dev. The record is listed before the window and format setup, so a
  // device whose later calls fail still stays in the list.
  zDI8Device* rec = new zDI8Device(dev, name, inst.productName.c_str(), type, caps.axes, caps.buttons, caps.povs);
  this->di8Devices.AddTail(rec);

  const unsigned int hwnd = this->GetHwnd();
  z_assert2(hwnd != 0, "/sys/env/hwnd is NULL -- perhaps zWin32WindowHandler::OpenWindow() has not been called.");
  hr = dev->SetCooperativeLevel(hwnd, CoopFlags);
  if (hr < 0) z_printf("SetCooperativeLevel() failed on '%s' with '%s'\n", name, Error(hr));
  // Stored so CheckWindow can tell when the window changes.
  this->curHwnd = hwnd;

  // Setup failures are only logged, and setup goes on with the next call.
  auto check = [name](const char* call, int result) {
    if (result < 0) z_printf("zDI8Server: %s() failed on '%s' with '%s'\n", call, name, Error(result));
  };
  switch (type) {
    case zDI8Device::Keyboard:
      check("SetDataFormat", dev->SetDataFormat(zpFormat_Keyboard));
      break;
    case zDI8Device::Mouse:
      check("SetDataFormat", dev->SetDataFormat(zpFormat_Mouse2));
      check("SetProperty", dev->SetProperty(zpProp_BufferSize, zpHow_Device, 0, BufferSize));
      check("SetProperty", dev->SetProperty(zpProp_AxisMode, zpHow_Device, 0, zpAxisMode_Relative));
      rec->SetRange(-50, 50);
      break;
    case zDI8Device::Joystick: {
      check("SetDataFormat", dev->SetDataFormat(zpFormat_Joystick));
      check("SetProperty", dev->SetProperty(zpProp_BufferSize, zpHow_Device, 0, BufferSize));
      check("SetProperty", dev->SetProperty(zpProp_AxisMode, zpHow_Device, 0, zpAxisMode_Absolute));
      check("SetProperty", dev->SetProperty(zpProp_DeadZone, zpHow_Device, 0, 250));
      check("SetProperty", dev->SetProperty(zpProp_Saturation, zpHow_Device, 0, 9999));
      int lo = 0;
      int hi = 0;
      // The range is read from the X axis and used as the joystick's single range; if the read
      // fails, the range is 0..0.
      if (dev->GetProperty(zpProp_Range, zpHow_ByOffset, zpJoyOfs_X, lo, hi) >= 0) {
        rec->SetRange(lo, hi);
      } else {
        rec->SetRange(0, 0);
      }
      break;
    }
    default:
      break;
  }
  // The result is not checked, because Trigger acquires every device again each frame.
  dev->Acquire();
}

void zDI8Server::InitInputDevices() {
  zKernelServer* ks = zKernelServer::ks;
  zRoot* devsDir = this->refDevices.check();
  if (!devsDir) devsDir = ks->New("zroot", DevsPath);
  // The per-kind counters restart at 0, so two joysticks become numbers 0 and 1 while the first
  // keyboard is also 0.
  this->numKeyboards = 0;
  this->numMice = 0;
  this->numJoysticks = 0;
  for (zDI8Device* rec = this->FirstDevice(); rec; rec = static_cast<zDI8Device*>(rec->GetSucc())) {
    zInputDevice* dev = nullptr;
    switch (rec->GetType()) {
      case zDI8Device::Keyboard:
        dev = new zKeyboardDevice(ks, this, rec, this->numKeyboards++, 0, rec->GetNumButtons(), 0);
        break;
      case zDI8Device::Mouse:
        dev = new zRelMouseDevice(ks, this, rec, this->numMice++, rec->GetNumAxes(), rec->GetNumButtons(), 0);
        break;
      case zDI8Device::Joystick:
        dev = new zJoystickDevice(ks, this, rec, this->numJoysticks++, rec->GetNumAxes(), rec->GetNumButtons(),
                                  rec->GetNumPovs());
        break;
      default:
        continue;
    }
    // Each wrapper gets its record's range, is exported under devsDir and is kept in inputDevices,
    // which Trigger walks.
    dev->SetRange(rec->GetMinRange(), rec->GetMaxRange());
    dev->Export(devsDir);
    this->inputDevices.AddTail(dev);
  }
}

// Deletes the wrappers before the records, since each wrapper points at its record. The records,
// whose destructors unacquire and delete their devices, go before the backend. Clearing opened
// lets Open set up again.
void zDI8Server::ShutdownDirectInput() {
  // A server that was never opened has nothing to shut down.
  while (zNode* n = this->inputDevices.RemHead()) delete static_cast<zInputDevice*>(n);
  while (zNode* n = this->di8Devices.RemHead()) delete static_cast<zDI8Device*>(n);
  delete this->di8;
  this->di8 = nullptr;
  this->opened = false;
}
