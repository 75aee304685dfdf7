// zD3D9Server: the device's life: caps and feature set, buffer formats,
// device creation and defaults, lost and reset devices, display open and
// close, dialog-box mode, cursor, software processing, resource factory.
#include "gfx2/zd3d9server.h"
#include "gfx2/zeffect.h"
#include "kernel/zkernelserver.h"
#include "resource/zresource.h"
#include "resource/zresourceserver.h"

Z_IMPLEMENT_CLASS(zD3D9Server, zd3d9server, "zgfxserver2")

namespace {

// The buffer format table: display, back buffer, depth-stencil, tried in this order.
struct BufferFormats {
  zpFormat display;
  zpFormat back;
  zpFormat depthStencil;
};
// Rows are tried first to last, so the 32-bit rows with a stencil-bearing depth format win over
// D24X8 and D16, and the R5G6B5/D16 row is the last resort; in windowed mode only the depthStencil
// column is read, paired with the adapter's own display format.
const BufferFormats kBufferFormats[] = {
    {zpFormat::X8R8G8B8, zpFormat::X8R8G8B8, zpFormat::D24S8},
    {zpFormat::X8R8G8B8, zpFormat::X8R8G8B8, zpFormat::D24X4S4},
    {zpFormat::X8R8G8B8, zpFormat::X8R8G8B8, zpFormat::D24X8},
    {zpFormat::X8R8G8B8, zpFormat::X8R8G8B8, zpFormat::D16},
    {zpFormat::R5G6B5, zpFormat::R5G6B5, zpFormat::D16},
};

// A resource known by a class name only (resources derive from zResource through their first base).
zResource* AsResource(zReferenced* obj) { return static_cast<zResource*>(obj); }

}  // namespace

// The caps provider is opened and the feature set and adapter identity are read at construction;
// no window or device exists until OpenDisplay.
zD3D9Server::zD3D9Server()
    : windowHandler(this),
      deviceBehaviourFlags(0),
      featureSet(InvalidFeatureSet),
      backBufferSurface(nullptr),
      depthStencilSurface(nullptr),
      captureSurface(nullptr),
      lastFrameTime(0.0),
      watchNumPrimitives("gfxNumPrimitives", zArg::Int),
      watchFPS("gfxFPS", zArg::Float),
      watchNumDrawCalls("gfxNumDrawCalls", zArg::Int),
      watchNumRenderStateChanges("gfxNumRenderStateChanges", zArg::Int),
      watchNumTextureChanges("gfxNumTextureChanges", zArg::Int),
      numTextureChanges(0),
      numRenderStateChanges(0),
      numDrawCalls(0),
      numPrimitives(0),
      softwareProcessing(false),
      d3d9Device(nullptr),
      d3d9(nullptr) {
  // OpenDirect3D must come first, because InitDeviceState queries the adapter through d3d9.
  this->OpenDirect3D();
  this->InitDeviceState();
}

// The effect pool's refresher is cleared first so it no longer calls back into this server;
// CloseDisplay then deletes the device, whose absence CloseDirect3D asserts.
zD3D9Server::~zD3D9Server() {
  if (zEffectPool::Instance()->HasRefresher(this)) zEffectPool::Instance()->SetRefresher(nullptr, nullptr);
  if (this->displayOpen) this->CloseDisplay();
  this->CloseDirect3D();
  // A server that never opened its display has no window to close.
  if (this->windowHandler.IsWindowOpen()) this->windowHandler.CloseWindow();
  this->drawRes.textQueue.clear();
}

// A missing caps provider is reported as an input error; otherwise the feature set is detected at
// once.
void zD3D9Server::OpenDirect3D() {
  z_assert(0 == this->d3d9);
  this->d3d9 = zpGetCapsProvider();
  if (!this->d3d9) z_input_error("zD3D9Server: could not initialize Direct3D!\n");
  this->UpdateFeatureSet();
}

// Only drops the pointer; the device must already be closed.
void zD3D9Server::CloseDirect3D() {
  z_assert(this->d3d9);
  z_assert(0 == this->d3d9Device);
  this->d3d9 = nullptr;
}

// Vertex shader 2.0 or later gives dx9, raised to dx9flt when a 16-bit float RGBA texture can be a
// render target; 1.1 or later gives dx8, raised to dx8sb when a D24S8 texture can be made;
// anything lower is dx7. Example: version 1.4 with D24S8 textures gives dx8sb.
void zD3D9Server::UpdateFeatureSet() {
  this->devCaps = zpCaps();
  // A failed caps query only logs; detection then runs on the default-constructed caps set on the
  // line above.
  if (!this->d3d9->GetDeviceCaps(this->devCaps)) {
    z_printf("GetDeviceCaps() in zD3D9Server::UpdateFeatureSet() failed!\n");
  }
  const uint32_t vs = this->devCaps.vertexShaderVersion;
  if (vs >= zpVertexShaderVersion(2, 0)) {
    const bool flt = this->d3d9->CheckDeviceFormat(zpFormat::X8R8G8B8, zpUsageRenderTarget, zpResourceType::Texture,
                                                   zpFormat::A16B16G16R16F);
    this->featureSet = flt ? dx9flt : dx9;
  } else if (vs >= zpVertexShaderVersion(1, 1)) {
    const bool sb = this->d3d9->CheckDeviceFormat(zpFormat::X8R8G8B8, 0, zpResourceType::Texture, zpFormat::D24S8);
    this->featureSet = sb ? dx8sb : dx8;
  } else {
    this->featureSet = dx7;
  }
  // The value logged ignores featureSetOverride, which GetFeatureSet applies.
  z_printf("zD3D9Server detected feature set '%s' (pre-override)\n", FeatureSetToString(this->featureSet));
}

// A vendor and device id pair of the adapter picks deviceIdentifier; an adapter matching none of
// the three, or one whose identifier cannot be read, leaves deviceIdentifier unchanged.
void zD3D9Server::InitDeviceState() {
  zpAdapterInfo info;
  if (!this->d3d9->GetAdapterIdentifier(info)) {
    z_printf("zD3D9Server::InitDeviceState(): GetAdapterIdentifier() failed!\n");
    return;
  }
  if (info.vendorId == 0x8086 && info.deviceId == 0x2572) {
    this->deviceIdentifier = Intel82865G;
    z_printf("Intel(R) 82865G Graphics Controller detected.\n");
  } else if (info.vendorId == 0x1039 && info.deviceId == 0x6330) {
    this->deviceIdentifier = SiS741;
    z_printf("SiS 741 detected.\n");
  } else if (info.vendorId == 0x1039 && info.deviceId == 0x6300) {
    this->deviceIdentifier = SiS630;
    z_printf("SiS 630 detected.\n");
  }
}

// ---- display mode, feature set ----

void zD3D9Server::SetDisplayMode(const zDisplayMode2& mode) { this->windowHandler.SetDisplayMode(mode); }

const zDisplayMode2& zD3D9Server::GetDisplayMode() const { return this->windowHandler.GetDisplayMode(); }

void zD3D9Server::SetWindowTitle(const char* title) { this->windowHandler.SetWindowTitle(title); }

// The override wins unless it is InvalidFeatureSet.
zGfxServer2::FeatureSet zD3D9Server::GetFeatureSet() {
  if (this->featureSetOverride != InvalidFeatureSet) return this->featureSetOverride;
  return this->featureSet;
}

// dx7, detected or overridden, counts as emulated; otherwise only a device created with
// HardwareVertexProcessing runs shaders in hardware, so mixed and software devices report true.
bool zD3D9Server::AreVertexShadersEmulated() {
  z_assert(this->d3d9Device);
  if (dx7 == this->GetFeatureSet()) return true;
  return 0 == (this->deviceBehaviourFlags & HardwareVertexProcessing);
}

bool zD3D9Server::Trigger() { return this->windowHandler.Trigger(); }

void zD3D9Server::SetSkipMsgLoop(bool skip) { this->windowHandler.SetSkipMsgLoop(skip); }

namespace {

// A client position outside the window's client area (on the desktop beside the window, or past an edge the window
// was made smaller over) is taken at the area's centre; one inside, or one of a window whose size is not known, as
// it is.
void IntoClientArea(zpWindow* window, int& x, int& y) {
  int w = 0;
  int h = 0;
  window->GetClientSize(w, h);
  // Example: a client area of 800x600 turns (900, 100) or (-1, 0) into (400, 300); a reported size
  // of 0 in either direction leaves the position as read.
  if (w > 0 && h > 0 && (x < 0 || y < 0 || x >= w || y >= h)) {
    x = w / 2;
    y = h / 2;
  }
}

}  // namespace

bool zD3D9Server::GetCursorPosition(int& x, int& y) {
  // The outputs are zeroed first, so a false return leaves (0, 0).
  x = 0;
  y = 0;
  zpWindow* window = this->windowHandler.GetWindowBackend();
  if (!window || !window->IsOpen() || !window->GetCursorPos(x, y)) return false;
  // A cursor held at the position read is then over the picture, and a click there reaches the program.
  IntoClientArea(window, x, y);
  return true;
}

void zD3D9Server::SetCursorPosition(int x, int y) {
  zpWindow* window = this->windowHandler.GetWindowBackend();
  if (!window || !window->IsOpen()) return;
  // The desktop's pointer is never put outside the window: a position held since the window was larger (made
  // smaller by the user, restored from maximized, tiled beside another program) would leave the user's pointer
  // on the desktop or on another program, and a click there would go to it.
  IntoClientArea(window, x, y);
  window->WarpCursor(x, y);
}

unsigned int zD3D9Server::GetParentHwnd() const { return this->windowHandler.GetParentHwnd(); }

int zD3D9Server::GetNumStencilBits() const {
  z_assert(this->d3d9Device);
  return zpFormatStencilBits(this->presentParams.depthStencilFormat);
}

int zD3D9Server::GetNumDepthBits() const {
  z_assert(this->d3d9Device);
  const zpFormat f = this->presentParams.depthStencilFormat;
  // Only the three D24 formats give 24; every other format, D16 included, counts as 16.
  return (f == zpFormat::D24S8 || f == zpFormat::D24X8 || f == zpFormat::D24X4S4) ? 24 : 16;
}

// ---- buffer formats ----

bool zD3D9Server::CheckBufferFormats(zpFormat dispFormat, zpFormat backFormat, zpFormat zsFormat) {
  // The depth-stencil format must be usable on its own and must also match the display and back
  // buffer pair.
  return this->d3d9->CheckDeviceFormat(dispFormat, zpUsageDepthStencil, zpResourceType::Surface, zsFormat) &&
         this->d3d9->CheckDepthStencilMatch(dispFormat, backFormat, zsFormat);
}

// The outputs start as Unknown; only zsFormat is checked at the end, so the error fires when no
// table row passes.
void zD3D9Server::FindBufferFormats(zpFormat& dispFormat, zpFormat& backFormat, zpFormat& zsFormat) {
  dispFormat = backFormat = zsFormat = zpFormat::Unknown;
  if (zDisplayMode2::Fullscreen == this->windowHandler.GetDisplayMode().GetType()) {
    for (const BufferFormats& b : kBufferFormats) {
      if (this->CheckBufferFormats(b.display, b.back, b.depthStencil)) {
        dispFormat = b.display;
        backFormat = b.back;
        zsFormat = b.depthStencil;
        break;
      }
    }
  } else {
    if (!this->d3d9->GetAdapterDisplayFormat(dispFormat)) z_printf("GetAdapterDisplayFormat() failed.\n");
    // Example: an R5G6B5 desktop keeps R5G6B5 for the back buffer, while any 24- or 32-bit desktop
    // uses X8R8G8B8.
    if (dispFormat == zpFormat::R8G8B8 || dispFormat == zpFormat::A8R8G8B8 || dispFormat == zpFormat::X8R8G8B8) {
      backFormat = zpFormat::X8R8G8B8;
    } else {
      backFormat = dispFormat;
    }
    for (const BufferFormats& b : kBufferFormats) {
      if (this->CheckBufferFormats(dispFormat, backFormat, b.depthStencil)) {
        zsFormat = b.depthStencil;
        break;
      }
    }
  }
  if (zpFormat::Unknown == zsFormat) z_input_error("zD3D9Server: No valid Direct3D display format found!\n");
}

// ---- device ----

bool zD3D9Server::DeviceOpen() {
  z_assert(this->d3d9);
  z_assert(!this->d3d9Device);
  z_assert(this->windowHandler.IsWindowOpen());
  // DeviceClose minimizes the window, so a device is only opened on a minimized window;
  // RestoreWindow at the end brings it back.
  z_assert(this->windowHandler.IsWindowMinimized());
  z_assert(!this->inBeginScene);
  z_assert(0 == this->depthStencilSurface);
  z_assert(0 == this->backBufferSurface);
  // No surfaces may remain from an earlier device; OnLostDevice clears all three.
  z_assert(0 == this->captureSurface);

  z_printf("zD3D9Server::DeviceOpen()\n");
  this->windowHandler.AdjustWindowForChange();

  zpFormat dispFormat, backFormat, zsFormat;
  this->FindBufferFormats(dispFormat, backFormat, zsFormat);

  // FpuPreserve is always set; no hardware transform and lighting gives software processing,
  // hardware T&L with a feature set below dx9 (override included) gives mixed, and otherwise
  // hardware processing, plus PureDevice when the caps offer it.
  this->deviceBehaviourFlags = FpuPreserve;
  if (!this->devCaps.hardwareTransformAndLight) {
    this->deviceBehaviourFlags |= SoftwareVertexProcessing;
    z_printf("zD3D9Server: using software vertex processing\n");
  } else if (this->GetFeatureSet() < dx9) {
    this->deviceBehaviourFlags |= MixedVertexProcessing;
    z_printf("zD3D9Server: using mixed vertex processing\n");
  } else {
    this->deviceBehaviourFlags |= HardwareVertexProcessing;
    z_printf("zD3D9Server: using hardware vertex processing\n");
    if (this->devCaps.pureDevice) this->deviceBehaviourFlags |= PureDevice;
  }
  // Mixed devices start with software processing off; SetSoftwareProcessing may switch it later.
  this->softwareProcessing = 0 != (this->deviceBehaviourFlags & SoftwareVertexProcessing);

  const zDisplayMode2& mode = this->windowHandler.GetDisplayMode();
  // The parameters are reset each time so nothing from a previous device carries over;
  // TestResetDevice later reuses them.
  this->presentParams = zpPresentParams();
  this->presentParams.width = mode.GetWidth();
  this->presentParams.height = mode.GetHeight();
  this->presentParams.backBufferFormat = backFormat;
  this->presentParams.depthStencilFormat = zsFormat;
  this->presentParams.windowed = zDisplayMode2::Fullscreen != mode.GetType();
  // The back buffer is lockable only in dialog-box mode.
  this->presentParams.lockableBackBuffer = mode.GetDialogBoxMode();
  this->presentParams.verticalSync = mode.GetVerticalSync();
  zpWindow* backend = this->windowHandler.GetWindowBackend();
  // Without a window backend no native window is passed to the device.
  this->presentParams.window = backend ? static_cast<SDL_Window*>(backend->GetNativeHandle()) : nullptr;

  std::string error;
  this->d3d9Device = zpDevice::Create(this->presentParams, &error);
  if (!this->d3d9Device) {
    z_input_error("zD3D9Server: Could not create d3d device!\nDirectX Error is: %s\n", error.c_str());
  }
  z_assert(this->d3d9Device);
  z_printf("zD3D9Server: %s\n", this->d3d9Device->GetDescription().c_str());

  // Passing true makes the resource server fully load device resources, as opposed to the
  // OnRestored path of a reset; defaults come after because they read the new device's viewport
  // and caps.
  this->OnRestoreDevice(true);
  this->ApplyDeviceDefaults();
  this->windowHandler.RestoreWindow();
  return true;
}

// The reverse of DeviceOpen: resources and standard shaders are unloaded while the device still
// exists, then it is deleted.
void zD3D9Server::DeviceClose() {
  z_assert(this->d3d9);
  z_assert(this->d3d9Device);
  z_assert(this->windowHandler.IsWindowOpen());
  z_assert(this->windowHandler.GetHwnd());
  z_printf("zD3D9Server::DeviceClose()\n");
  this->OnLostDevice(true);
  this->ReleaseInstanceBuffers();
  delete this->d3d9Device;
  this->d3d9Device = nullptr;
  this->windowHandler.MinimizeWindow();
}

// The device's integer viewport is copied into the server's float viewport and the camera is set
// again so the projection matches it; devCaps is then replaced by the created device's own caps.
void zD3D9Server::ApplyDeviceDefaults() {
  z_assert(this->d3d9Device);
  const zpViewport& dvp = this->d3d9Device->GetViewport();
  this->viewport.x = float(dvp.x);
  this->viewport.y = float(dvp.y);
  this->viewport.width = float(dvp.width);
  this->viewport.height = float(dvp.height);
  this->viewport.nearZ = dvp.minZ;
  this->viewport.farZ = dvp.maxZ;
  this->SetCamera(this->camera);
  // Clockwise culling, dithering on and fixed-function lighting off are the defaults every new or
  // reset device gets.
  this->d3d9Device->SetRenderState(zpRS::CullMode, uint32_t(zpCull::CW));
  this->d3d9Device->SetRenderState(zpRS::DitherEnable, 1);
  this->d3d9Device->SetRenderState(zpRS::Lighting, 0);
  this->devCaps = this->d3d9Device->GetCaps();
}

// Runs on a device with no surfaces and no shared shader held, that is, after OnLostDevice or on
// first open.
void zD3D9Server::OnRestoreDevice(bool loadResources) {
  z_assert(!this->refSharedShader.isvalid());
  z_assert(0 == this->depthStencilSurface);
  z_assert(0 == this->backBufferSurface);
  z_assert(0 == this->captureSurface);

  this->backBufferSurface = this->d3d9Device->GetBackBuffer();
  z_assert(this->backBufferSurface);
  this->depthStencilSurface = this->d3d9Device->GetDepthStencilSurface();
  z_assert(this->depthStencilSurface);
  // The capture image has the back buffer's size in BGRA8 and is reused by SaveScreenshot.
  this->captureSurface = new zpImage;
  this->captureSurface->Allocate(this->backBufferSurface->GetWidth(), this->backBufferSurface->GetHeight(),
                                 zpImage::BGRA8);

  if (this->refResource.isvalid()) {
    // True from DeviceOpen loads device resources; false from TestResetDevice only tells them the
    // device was restored.
    if (loadResources) {
      this->refResource->LoadResources(zResource::DeviceResourceTypes);
    } else {
      this->refResource->OnRestored(zResource::DeviceResourceTypes);
    }
  }
  this->CreateTextResources();

  // Forcing the flag makes UpdateCursor re-apply the cursor to the new device.
  this->cursorDirty = true;
  this->UpdateCursor();

  this->LoadStandardShader(this->refShapeShader, "shape", "shaders:shape.fx");
  // The shape shader's load error is dropped; the shared shader's reason is kept, an empty string
  // meaning it loaded.
  this->sharedShaderError = this->LoadStandardShader(this->refSharedShader, "shared", "shaders:shared.fx");
  // Shared transform values that nothing reads are made when the effect pool asks for them.
  this->sharedReadVersion = 0;
  // The refresher lives only while the device does; OnLostDevice and the destructor remove it.
  zEffectPool::Instance()->SetRefresher(&zD3D9Server::RefreshShared, this);
  this->FlushSharedTransforms();
  this->SetCamera(this->camera);
}

// The reverse of OnRestoreDevice; false, from a reset, leaves resources to OnLost instead of
// unloading them.
void zD3D9Server::OnLostDevice(bool unloadResources) {
  this->ReleaseTextResources();
  if (this->refResource.isvalid()) {
    if (unloadResources) {
      this->refResource->UnloadResources(zResource::DeviceResourceTypes);
    } else {
      this->refResource->OnLost(zResource::DeviceResourceTypes);
    }
  }
  if (zEffectPool::Instance()->HasRefresher(this)) zEffectPool::Instance()->SetRefresher(nullptr, nullptr);
  this->sharedReadVersion = 0;
  // Each reference is invalidated before its shader is released so it never points at a released
  // object; OnRestoreDevice loads both shaders again.
  for (zFwdRef<zShader2>* ref : {&this->refShapeShader, &this->refSharedShader}) {
    zReferenced* shd = ref->getbase();
    if (shd) {
      ref->invalidate();
      shd->Release();
    }
  }
  delete this->captureSurface;
  this->captureSurface = nullptr;
  // The back buffer and depth-stencil pointers are only nulled, not deleted, unlike the capture
  // image.
  this->backBufferSurface = nullptr;
  this->depthStencilSurface = nullptr;
}

// True when the device is usable; any state other than Ok or NotReset returns false so the caller
// can try again later; NotReset releases resources, picks formats again, resets and restores.
bool zD3D9Server::TestResetDevice() {
  z_assert(this->d3d9Device);
  const zpDeviceState state = this->d3d9Device->TestCooperativeLevel();
  if (zpDeviceState::Ok == state) return true;
  if (zpDeviceState::NotReset != state) return false;

  this->OnLostDevice(false);
  zpFormat dispFormat, backFormat, zsFormat;
  this->FindBufferFormats(dispFormat, backFormat, zsFormat);
  this->presentParams.backBufferFormat = backFormat;
  this->presentParams.depthStencilFormat = zsFormat;
  // A failed reset returns false after the resources were already released.
  if (!this->d3d9Device->Reset(this->presentParams)) {
    z_printf("zD3D9Server: Failed to reset d3d device!\n");
    return false;
  }
  z_printf("zD3D9Server: Device reset!\n");
  this->OnRestoreDevice(false);
  this->ApplyDeviceDefaults();
  return true;
}

// Returns an empty string on success and otherwise the reason; a shader that is already loaded is
// used as is, and on failure the new shader is released and ref is left untouched.
zString zD3D9Server::LoadStandardShader(zFwdRef<zShader2>& ref, const char* name, const char* file) {
  zShader2* shd = this->NewShader(name);
  if (!shd) return zString("no shader could be made");
  zResource* res = AsResource(zFwdRefBase(shd));
  if (!res->IsLoaded()) {
    res->SetFilename(file);
    if (!res->Load()) {
      zString why = res->GetLoadError();
      res->Release();
      // A loader that gives no reason still yields a non-empty message.
      return why.IsEmpty() ? zString("it could not be loaded") : why;
    }
  }
  ref.set(shd);
  return zString();
}

void zD3D9Server::ReleaseTextResources() {
  // Texts queued for the frame die with the device's text resources.
  this->drawRes.textQueue.clear();
}

void zD3D9Server::CreateTextResources() {
  // The default font is made the first time text is drawn or measured
  // (CreateDefaultFont), so a server used without text never needs one.
}

// ---- display ----

bool zD3D9Server::OpenDisplay() {
  // A window is opened only when none is open; after the device opens, one frame cleared to black
  // with depth 1 and stencil 0 is presented, and a failed frame or scene still returns true.
  z_assert(!this->displayOpen);
  if (!this->windowHandler.IsWindowOpen() && !this->windowHandler.OpenWindow()) return false;
  if (!this->DeviceOpen()) return false;
  zGfxServer2::OpenDisplay();
  if (this->BeginFrame()) {
    if (this->BeginScene()) {
      this->Clear(AllBuffers, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
      this->EndScene();
      this->PresentScene();
    }
    this->EndFrame();
  }
  return true;
}

// The device is closed before the base class marks the display closed.
void zD3D9Server::CloseDisplay() {
  z_assert(this->displayOpen);
  this->DeviceClose();
  zGfxServer2::CloseDisplay();
}

// ---- dialog-box mode ----

void zD3D9Server::EnterDialogBoxMode() {
  // Dialog-box mode needs the lockable back buffer that DeviceOpen requests for such display
  // modes.
  z_assert(this->windowHandler.GetDisplayMode().GetDialogBoxMode());
  z_assert(this->d3d9Device);
  zGfxServer2::EnterDialogBoxMode();
  // The window keeps its own buffers: dialogs show over it without a device change.
}

void zD3D9Server::LeaveDialogBoxMode() {
  z_assert(this->windowHandler.GetDisplayMode().GetDialogBoxMode());
  z_assert(this->d3d9Device);
  zGfxServer2::LeaveDialogBoxMode();
}

// ---- cursor ----

void zD3D9Server::UpdateCursor() {
  // Nothing happens unless something marked the cursor dirty.
  if (!this->cursorDirty) return;
  this->cursorDirty = false;
  if (this->mouseCursor.GetFilename() && !this->mouseCursor.IsLoaded()) {
    // The texture comes from the texture resources; until it loads the cursor is tried again next frame.
    if (this->mouseCursor.Load()) this->cursorDirty = true;
  }
  // Any other visibility value leaves the window's cursor unchanged.
  switch (this->cursorVisibility) {
    case None: this->windowHandler.ApplyCursor(zpWindow::CursorHidden); break;
    case System: this->windowHandler.ApplyCursor(zpWindow::CursorSystem); break;
    case Custom: this->windowHandler.ApplyCursor(zpWindow::CursorCustom); break;
  }
}

// ---- vertex processing ----

void zD3D9Server::SetSoftwareProcessing(bool b) {
  z_assert(this->d3d9Device);
  // Only mixed devices can switch; software and hardware devices keep their fixed mode.
  z_assert(this->deviceBehaviourFlags & MixedVertexProcessing);
  this->softwareProcessing = b;
}

bool zD3D9Server::GetSoftwareProcessing() {
  z_assert(this->d3d9Device);
  // Hardware is checked before software and mixed, so the flags DeviceOpen sets each map to one
  // answer.
  if (this->deviceBehaviourFlags & HardwareVertexProcessing) return false;
  if (this->deviceBehaviourFlags & SoftwareVertexProcessing) return true;
  if (this->deviceBehaviourFlags & MixedVertexProcessing) return this->softwareProcessing;
  z_error("zD3D9Server::GetSoftwareProcessing(): can't happen!");
}

// ---- resource factory ----

zRoot* zD3D9Server::NewDeviceResource(const char* className, const char* rsrcName, int rsrcType) {
  // Null when no resource server is referenced or the class is not registered with the kernel;
  // otherwise the resource server's result for that name and type is returned.
  if (!this->refResource.isvalid()) return nullptr;
  if (!kernelServer->FindClass(className)) {
    z_printf("zD3D9Server: resource class '%s' is not registered\n", className);
    return nullptr;
  }
  return this->refResource->NewResource(className, rsrcName, zResource::Type(rsrcType));
}

zMesh2* zD3D9Server::NewMesh(const char* rsrcName) {
  // Each factory below only picks the device class name and resource type and casts the result to
  // the wanted interface.
  return zFwdRefTarget<zMesh2>(this->NewDeviceResource("zd3d9mesh", rsrcName, zResource::Mesh));
}

zMeshArray* zD3D9Server::NewMeshArray(const char* rsrcName) {
  return zFwdRefTarget<zMeshArray>(this->NewDeviceResource("zd3d9mesharray", rsrcName, zResource::Mesh));
}

zTexture2* zD3D9Server::NewTexture(const char* rsrcName) {
  return zFwdRefTarget<zTexture2>(this->NewDeviceResource("zd3d9texture", rsrcName, zResource::Texture));
}

zShader2* zD3D9Server::NewShader(const char* rsrcName) {
  return zFwdRefTarget<zShader2>(this->NewDeviceResource("zd3d9shader", rsrcName, zResource::Shader));
}
