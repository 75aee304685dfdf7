// zDI8Server: the per-frame reading of the devices' buffered items.
#include "input/zdi8server.h"
#include "platform/zpinput.h"

void zDI8Server::Trigger(double t) {
  // The devices get the frame interval; a first, stalled or backwards frame counts as a tiny one.
  float dt = (float)(t - this->curTime);
  // For example, with t 3.0 seconds after curTime, dt becomes 0.0001; curTime is read before
  // zInputServer::Trigger(t) runs at the end.
  if (!(dt > 0.0001f && dt <= 2.0f)) dt = 0.0001f;
  this->deviceFrameTime = dt;
  if (this->opened) {
    // The window is checked first, so a changed window gets its cooperative level before devices
    // are acquired.
    this->CheckWindow();
    for (zInputDevice* d = this->FirstInputDevice(); d; d = static_cast<zInputDevice*>(d->GetSucc())) {
      // All wrappers begin the frame before any item arrives and end it after every device has
      // been read.
      d->BeginFrame(dt);
    }
    // One buffer is reused for every device; count goes in as the capacity and comes back as the
    // number of items read.
    zpInputItem items[BufferSize];
    for (zDI8Device* rec = this->FirstDevice(); rec; rec = static_cast<zDI8Device*>(rec->GetSucc())) {
      zpInputDevice* dev = rec->GetDevice();
      int hr = dev->Acquire();
      // An already acquired device reports NOEFFECT and is still read; any other result skips the
      // device for this frame.
      if (hr != zpDI_OK && hr != zpDI_NOEFFECT) continue;
      dev->Poll();
      int count = BufferSize;
      hr = dev->GetDeviceData((int)sizeof(zpInputItem), items, &count, 0);
      if (hr < 0) continue;
      for (zInputDevice* d = this->FirstInputDevice(); d; d = static_cast<zInputDevice*>(d->GetSucc())) {
        if (d->GetDevice() != rec) continue;
        for (int i = 0; i < count; i++) this->FeedItem(rec, d, items[i]);
      }
    }
    for (zInputDevice* d = this->FirstInputDevice(); d; d = static_cast<zInputDevice*>(d->GetSucc())) d->EndFrame();
  }
  zInputServer::Trigger(t);
}

void zDI8Server::CheckWindow() {
  const unsigned int hwnd = this->GetHwnd();
  if (hwnd == 0 || hwnd == this->curHwnd) return;
  // curHwnd is updated even when calls fail, so a failure is not retried each frame.
  this->curHwnd = hwnd;
  for (zDI8Device* rec = this->FirstDevice(); rec; rec = static_cast<zDI8Device*>(rec->GetSucc())) {
    zpInputDevice* dev = rec->GetDevice();
    // Trigger acquires the devices again on its next pass.
    dev->Unacquire();
    const int hr = dev->SetCooperativeLevel(hwnd, CoopFlags);
    if (hr < 0) z_printf("SetCooperativeLevel() failed on '%s' with '%s'\n", rec->GetInstanceName(), Error(hr));
  }
}

void zDI8Server::FeedItem(zDI8Device* rec, zInputDevice* dev, const zpInputItem& item) {
  const int ofs = (int)item.offset;
  // data is sign-extended from 32 bits, so negative motion stays negative; down is bit 0x80 of
  // data.
  const int data = (int)(int32_t)item.data;
  const bool down = (item.data & 0x80) != 0;
  // Devices assert their numbers: data naming a control the device did not declare is dropped here.
  auto axis = [dev, data](int a) {
    if (a < dev->GetNumAxes()) dev->OnAxis(a, data);
  };
  auto button = [dev, down](int b) {
    if (b >= 0 && b < dev->GetNumButtons()) dev->OnButton(b, down);
  };
  switch (rec->GetType()) {
    case zDI8Device::Keyboard:
      // Keyboard offset 1 becomes button 0; offset 0 gives -1 and is dropped.
      button(ofs - 1);
      return;
    case zDI8Device::Mouse:
      if (ofs == zpMouseOfs_X || ofs == zpMouseOfs_Y || ofs == zpMouseOfs_Z) {
        // The axis is the offset divided by 4, so offset 4 gives axis 1.
        axis(ofs / 4);
      } else if (ofs >= zpMouseOfs_Button0 && ofs < zpMouseOfs_Button0 + 8) {
        button(ofs - zpMouseOfs_Button0);
      }
      return;
    case zDI8Device::Joystick:
      switch (ofs) {
        case zpJoyOfs_X: axis(0); return;
        case zpJoyOfs_Y: axis(1); return;
        case zpJoyOfs_Z: axis(2); return;
        case zpJoyOfs_Rz: axis(3); return;
        case zpJoyOfs_Pov0:
        case zpJoyOfs_Pov0 + 4:
        case zpJoyOfs_Pov0 + 8:
        case zpJoyOfs_Pov0 + 12: {
          // Hats sit four bytes apart: Pov0 + 8 gives hat 2, which is dropped unless the device
          // declared at least 3 hats.
          const int h = (ofs - zpJoyOfs_Pov0) / 4;
          if (h < dev->GetNumPovs()) dev->OnPov(h, data);
          return;
        }
        default:
          // Sixteen buttons from Button0; any other offset is ignored.
          if (ofs >= zpJoyOfs_Button0 && ofs < zpJoyOfs_Button0 + 16) button(ofs - zpJoyOfs_Button0);
          return;
      }
    default:
      return;
  }
}
