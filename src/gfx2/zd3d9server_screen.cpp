// zD3D9Server: screenshots and the gamma ramp.
#include <cmath>
#include <cstring>

#include "gfx2/zd3d9server.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "platform/zpimage.h"

bool zD3D9Server::SaveScreenshot(const char* fileName) {
  z_assert(fileName);
  z_assert(this->d3d9Device);
  zFileServer2* fs = kernelServer ? kernelServer->GetFileServer() : nullptr;
  // The name goes through the file server's path mangling when one exists; the extension is read
  // from the unmangled name.
  const zString path = fs ? fs->ManglePath(zString(fileName)) : zString(fileName);

  // The file format by the name's extension, compared as written.
  const char* dot = std::strrchr(fileName, '.');
  const char* ext = dot ? dot + 1 : "";
  zpImageFileFormat format = zpImageFileFormat::BMP;
  // Extensions are compared case-sensitively, so "shot.PNG" or a name without an extension is
  // saved as a bitmap.
  if (0 == std::strcmp(ext, "jpg")) format = zpImageFileFormat::JPG;
  else if (0 == std::strcmp(ext, "png")) format = zpImageFileFormat::PNG;
  else if (0 == std::strcmp(ext, "dib")) format = zpImageFileFormat::DIB;
  else if (0 == std::strcmp(ext, "hdr")) format = zpImageFileFormat::HDR;
  else if (0 == std::strcmp(ext, "pfm")) format = zpImageFileFormat::PFM;
  else if (0 == std::strcmp(ext, "tga")) format = zpImageFileFormat::TGA;
  else if (0 != std::strcmp(ext, "bmp")) z_printf("zD3D9Server::Screenshot(): Unknown extension -- saving as bitmap.\n");

  // HDR and PFM files are read back as 32-bit float RGBA, every other format as BGRA8.
  const bool floats = format == zpImageFileFormat::HDR || format == zpImageFileFormat::PFM;
  zpImage local;
  // The image allocated in OnRestoreDevice is reused when present; otherwise a local image
  // receives the pixels.
  zpImage& shot = this->captureSurface ? *this->captureSurface : local;
  if (!this->backBufferSurface ||
      !this->d3d9Device->ReadBack(this->backBufferSurface, shot, floats ? zpImage::RGBA32F : zpImage::BGRA8)) {
    z_printf("zD3D9Server::SaveScreenshot(): could not read the back buffer for '%s'\n", fileName);
    return false;
  }
  std::string error;
  if (!zpSaveImage(path.Get(), format, shot, false, &error)) {
    z_printf("zD3D9Server::SaveScreenshot(): could not save '%s': %s\n", path.Get(), error.c_str());
    return false;
  }
  return true;
}

// Example: gamma 1, brightness 0.5 and contrast 0.5 give v = i / 255 * 65535 exactly, so ramp[i] =
// 257 * i and ramp[255] = 65535.
void zD3D9Server::ComputeGammaRamp(float gamma, float brightness, float contrast, unsigned short ramp[256]) {
  // A gamma of 0 (or below, or not a number) would divide by zero: the smallest gamma is 0.01.
  if (!(gamma >= 0.01f)) gamma = 0.01f;
  for (int i = 0; i < 256; i++) {
    const double v = std::pow(double(i) / 255.0, 1.0 / double(gamma)) * (double(contrast) + 0.5) * 65535.0 +
                     (double(brightness) - 0.5) * 32768.0 - double(contrast) * 32768.0 + 16384.0;
    double t = std::trunc(v);
    // Negative and not-a-number results become 0 and large ones 65535, so the cast never wraps.
    if (!(t >= 0.0)) t = 0.0;
    if (t > 65535.0) t = 65535.0;
    ramp[i] = static_cast<unsigned short>(t);
  }
}

void zD3D9Server::AdjustGamma() {
  unsigned short ramp[256];
  // All three colour channels get the same ramp, applied only while the window is open.
  ComputeGammaRamp(this->gamma, this->brightness, this->contrast, ramp);
  zpWindow* backend = this->windowHandler.GetWindowBackend();
  if (backend && this->windowHandler.IsWindowOpen()) backend->SetGammaRamp(ramp, ramp, ramp);
}

void zD3D9Server::RestoreGamma() {
  unsigned short ramp[256];
  // The identity ramp is i times 256, so ramp[255] is 65280.
  for (int i = 0; i < 256; i++) ramp[i] = static_cast<unsigned short>(i * 256);
  zpWindow* backend = this->windowHandler.GetWindowBackend();
  if (backend && this->windowHandler.IsWindowOpen()) backend->SetGammaRamp(ramp, ramp, ramp);
}
