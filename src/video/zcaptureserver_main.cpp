// zCaptureServer: sequence directories, the locked time step and one
// picture per frame.
#include <climits>

#include "gfx2/zgfxserver2.h"
#include "kernel/zclass.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "kernel/ztimeserver.h"
#include "video/zcaptureserver.h"

Z_IMPLEMENT_CLASS(zCaptureServer, zcaptureserver, "zroot")

zCaptureServer* zCaptureServer::Singleton = nullptr;

// The default time step is 0.04 seconds, and sequence directories go below "temp:".
zCaptureServer::zCaptureServer()
    : capturing(false), frameTime(0.04), baseDirectory("temp:"), sequenceNumber(0), frameNumber(0) {
  z_assert(0 == Singleton);
  Singleton = this;
}

zCaptureServer::~zCaptureServer() {
  if (this->IsCapturing()) this->Stop();
  z_assert(Singleton);
  Singleton = nullptr;
}

// Sequence 3 below "temp:" gives "temp:/0003".
zString zCaptureServer::GetSequenceDirectory() const {
  zString dir;
  dir.Format("%s/%04d", this->baseDirectory.Get(), this->sequenceNumber);
  return dir;
}

// The sequence number is raised until it names a directory that does not exist yet, so earlier
// captures are never reused. The loop stops at INT_MAX so the counter cannot overflow. While
// capturing, the time server's step is locked to frameTime, and Stop sets the lock back to 0.0.
bool zCaptureServer::Start() {
  z_assert(!this->IsCapturing());
  zFileServer2* fs = zFileServer2::Instance();
  z_assert(fs);
  zString dir;
  do {
    if (this->sequenceNumber == INT_MAX) {
      z_printf("zCaptureServer::Start(): no sequence number left below '%s'\n", this->baseDirectory.Get());
      return false;
    }
    this->sequenceNumber++;
    dir = this->GetSequenceDirectory();
  } while (fs->DirectoryExists(dir));
  if (!fs->MakePath(dir)) {
    z_printf("zCaptureServer::Start(): could not create '%s'\n", dir.Get());
    return false;
  }
  zTimeServer* ts = zTimeServer::Instance();
  if (ts) ts->LockDeltaT(this->frameTime);
  this->capturing = true;
  this->frameNumber = 0;
  return true;
}

void zCaptureServer::Stop() {
  z_assert(this->IsCapturing());
  zTimeServer* ts = zTimeServer::Instance();
  if (ts) ts->LockDeltaT(0.0);
  this->capturing = false;
}

void zCaptureServer::Toggle() {
  if (this->IsCapturing()) {
    this->Stop();
  } else {
    this->Start();
  }
}

// Calls made while no capture runs count as success. The number is raised before the name is
// built, so the first picture is ".../00001.jpg". The number advances even when saving the picture
// fails.
bool zCaptureServer::Trigger() {
  if (!this->IsCapturing()) return true;
  z_assert(this->IsCapturing());
  this->frameNumber++;
  zString picture;
  picture.Format("%s/%05d.jpg", this->GetSequenceDirectory().Get(), this->frameNumber);
  zGfxServer2* gfx = zGfxServer2::Singleton;
  if (!gfx) {
    z_printf("zCaptureServer::Trigger(): no graphics server to capture '%s'\n", picture.Get());
    return false;
  }
  return gfx->SaveScreenshot(picture.Get());
}
