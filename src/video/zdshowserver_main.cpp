// zDShowServer: opening, playing, stopping and the per-frame update. The
// drawing of the film's frames lives in zdshowserver_draw.cpp.
#include <string>

#include "gfx2/zd3d9server.h"
#include "gfx2/zmesh2.h"
#include "gfx2/zshader2.h"
#include "gfx2/ztexture2.h"
#include "input/zinputserver.h"
#include "kernel/zclass.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "platform/zpvideo.h"
#include "video/zdshowserver.h"

// The server has no script commands of its own and derives from "zvideoserver".
Z_IMPLEMENT_CLASS_NOCMDS(zDShowServer, zdshowserver, "zvideoserver")

zDShowServer::zDShowServer()
    : refHwnd("/sys/env/hwnd"),
      refInputServer("/sys/servers/input"),
      graphBuilder(nullptr),
      mediaControl(nullptr),
      mediaEvent(nullptr),
      videoWindow(nullptr),
      basicVideo(nullptr),
      firstFrame(false),
      uploadedSerial(0) {}

// The mesh and shader survive from film to film, so they are only released here. The texture goes
// with each film in ReleaseInterfaces.
zDShowServer::~zDShowServer() {
  if (this->IsOpen()) this->Close();
  // A film started while the server was closed still plays: stop it too.
  if (this->IsPlaying()) this->Stop();
  if (zMesh2* mesh = this->refQuadMesh.getunsafe()) {
    this->refQuadMesh.invalidate();
    mesh->Release();
  }
  if (zShader2* shader = this->refShader.getunsafe()) {
    this->refShader.invalidate();
    shader->Release();
  }
}

bool zDShowServer::Open() {
  z_assert(!this->IsOpen());
  z_assert(0 == this->graphBuilder);
  z_assert(0 == this->mediaControl);
  z_assert(0 == this->mediaEvent);
  z_assert(0 == this->videoWindow);
  z_assert(0 == this->basicVideo);
  return zVideoServer::Open();
}

void zDShowServer::Close() {
  z_assert(this->IsOpen());
  if (this->IsPlaying()) this->Stop();
  zVideoServer::Close();
}

// Clears the screen to black and presents it once. It does nothing when no display is open or a
// frame has already begun.
void zDShowServer::ShowBlackFrame() {
  zGfxServer2* gfx = zGfxServer2::Singleton;
  if (!gfx || !gfx->IsDisplayOpen() || gfx->InBeginFrame()) return;
  if (gfx->BeginFrame()) {
    if (gfx->BeginScene()) {
      gfx->Clear(zGfxServer2::AllBuffers, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0);
      gfx->EndScene();
    }
    gfx->PresentScene();
    gfx->EndFrame();
  }
}

// The size of the window's client area is used first. When it is not available or is zero, the
// display mode's size is used instead.
void zDShowServer::GetClientRect(int& right, int& bottom) {
  right = 0;
  bottom = 0;
  zD3D9Server* d3d9 = dynamic_cast<zD3D9Server*>(zGfxServer2::Singleton);
  if (d3d9 && this->refHwnd.check()) {
    zpWindow* window = d3d9->GetWindowHandler().GetWindowBackend();
    if (window && d3d9->GetWindowHandler().IsWindowOpen()) window->GetClientSize(right, bottom);
  }
  if ((right <= 0 || bottom <= 0) && zGfxServer2::Singleton && zGfxServer2::Singleton->IsDisplayOpen()) {
    const zDisplayMode2& mode = zGfxServer2::Singleton->GetDisplayMode();
    right = mode.GetWidth();
    bottom = mode.GetHeight();
  }
}

bool zDShowServer::PlayFile(const char* filename) {
  z_assert(filename);
  if (this->IsPlaying()) this->Stop();
  z_assert(0 == this->graphBuilder);
  z_assert(0 == this->mediaControl);
  z_assert(0 == this->mediaEvent);
  z_assert(0 == this->videoWindow);
  z_assert(0 == this->basicVideo);

  this->ShowBlackFrame();

  zFileServer2* fs = kernelServer ? kernelServer->GetFileServer() : nullptr;
  // A single player object serves as all five interface pointers. Only graphBuilder is deleted, in
  // ReleaseInterfaces. basicVideo is set only when the film has a picture.
  const zString mangled = fs ? fs->ManglePath(zString(filename)) : zString(filename);

  // The film is outside input: a file that cannot be played is logged and refused.
  zpVideoPlayer* player = zpVideoPlayer::Create();
  std::string reason;
  if (!player->Open(mangled.Get(), &reason)) {
    z_printf("zDShowServer::PlayFile(): could not render file '%s'\n", mangled.Get());
    z_printf("zDShowServer::PlayFile(): %s\n", reason.c_str());
    delete player;
    return false;
  }
  this->graphBuilder = player;
  this->mediaControl = player;
  this->mediaEvent = player;
  this->videoWindow = player;
  this->basicVideo = player->HasVideo() ? player : nullptr;
  this->fileName = mangled;

  // Placement in the client area.
  int right = 0, bottom = 0;
  this->GetClientRect(right, bottom);
  const int left = 0, top = 0;
  int x = 0, y = 0, width = right, height = bottom;
  int videoWidth = 0, videoHeight = 0;
  const bool sized = this->basicVideo && this->basicVideo->GetVideoSize(videoWidth, videoHeight);
  // With scaling, the film fills the client area. Without it, the film keeps its own size and is
  // centred: a 640x480 film in a 1024x768 client area lands at x=192, y=144.
  if (!this->enableScaling && sized) {
    width = videoWidth;
    height = videoHeight;
    x = (right + left - width) / 2;
    y = (bottom + top - height) / 2;
  }
  // A film without a picture has no size to centre: it covers the client area.

  zGfxServer2* gfx = zGfxServer2::Singleton;
  if (gfx) gfx->EnterDialogBoxMode();

  this->videoWindow->SetWindowPosition(x, y, width, height);
  // If this fails, no texture exists and DrawOverlay draws nothing while the film still plays.
  if (sized) this->CreateDrawResources(videoWidth, videoHeight);
  if (!this->mediaControl->Run(&reason)) {
    z_printf("zDShowServer::PlayFile(): could not run file '%s': %s\n", mangled.Get(), reason.c_str());
    if (gfx) gfx->LeaveDialogBoxMode();
    this->ReleaseInterfaces();
    return false;
  }
  // Only a film with a picture is drawn as an overlay.
  if (gfx && this->basicVideo) gfx->AddOverlay(this);

  // This flag makes Trigger ignore the keys of the frame in which the film started.
  this->firstFrame = true;
  return zVideoServer::PlayFile(filename);
}

// The overlay is removed first so the graphics server stops drawing through the player before it
// is deleted. The other four pointers alias graphBuilder, so they are only cleared. The texture
// belongs to this film's size and is released here.
void zDShowServer::ReleaseInterfaces() {
  zGfxServer2* gfx = zGfxServer2::Singleton;
  if (gfx) gfx->RemoveOverlay(this);
  this->basicVideo = nullptr;
  this->videoWindow = nullptr;
  this->mediaControl = nullptr;
  this->mediaEvent = nullptr;
  delete this->graphBuilder;
  this->graphBuilder = nullptr;
  if (zTexture2* tex = this->refTexture.getunsafe()) {
    this->refTexture.invalidate();
    tex->Release();
  }
  this->uploadedSerial = 0;
}

// Dialog box mode is left and the player is released before the window is restored and the base
// class records the stop.
void zDShowServer::Stop() {
  z_assert(this->IsPlaying());
  zGfxServer2* gfx = zGfxServer2::Singleton;
  if (gfx) gfx->LeaveDialogBoxMode();
  this->ReleaseInterfaces();
  // The application window comes back as it was.
  zD3D9Server* d3d9 = dynamic_cast<zD3D9Server*>(gfx);
  if (d3d9 && d3d9->GetWindowHandler().IsWindowOpen() && d3d9->GetWindowHandler().GetWindowBackend()) {
    d3d9->GetWindowHandler().GetWindowBackend()->Restore();
  }
  zVideoServer::Stop();
}

void zDShowServer::Trigger() {
  z_assert(this->IsOpen());
  if (!this->IsPlaying()) return;
  z_assert(this->mediaEvent);

  // All pending player events are drained, and any error text is logged. A completion event stops
  // the film; Stop clears mediaEvent, which also ends the loop.
  while (this->mediaEvent) {
    int code = 0;
    if (!this->mediaEvent->GetEvent(code)) break;
    const std::string error = this->mediaEvent->TakeError();
    if (!error.empty()) z_printf("zDShowServer: film '%s' failed: %s\n", this->fileName.Get(), error.c_str());
    if (zpVideoEventComplete == code && this->IsPlaying()) {
      this->Stop();
      break;
    }
  }

  if (this->firstFrame) {
    // The keys of the frame in which the film started are not looked at.
    this->firstFrame = false;
    return;
  }

  zInputServer* is = this->refInputServer.check();
  if (!is) return;
  // A key press of Escape or Space stops the film. Only the first such key is acted on.
  for (zInputEvent* e = is->FirstEvent(); e; e = is->NextEvent(e)) {
    if (Z_INPUT_KEY_DOWN == e->GetType() && (Z_KEY_ESC == e->GetKey() || Z_KEY_SPACE == e->GetKey())) {
      if (this->IsPlaying()) this->Stop();
      break;
    }
  }
}

// All four values are zero when no film is loaded.
void zDShowServer::GetVideoRect(int& x, int& y, int& width, int& height) const {
  x = y = width = height = 0;
  if (this->videoWindow) this->videoWindow->GetWindowPosition(x, y, width, height);
}
