/*
  Image files written from read-back pixels: the screenshot formats.

  The graphics server reads the back buffer back (zpDevice::ReadBack) and
  hands the pixels here with the format its file name asks for:

      zpImage img;
      dev->ReadBack(dev->GetBackBuffer(), img, zpImage::BGRA8);
      std::string err;
      if (!zpSaveImage("/tmp/shot.png", zpImageFileFormat::PNG, img, false, &err)) log(err);

  PNG, JPEG (quality 90), BMP and HDR (Radiance RGBE) are written through
  stb_image_write; TGA (uncompressed, top-left origin), DIB (a 24-bit
  bottom-up device-independent bitmap file) and PFM (little-endian float RGB)
  by the writers here. Colour formats write RGB, or RGBA where the format has
  alpha (PNG, TGA) and `keepAlpha` asks for it. A failure returns false with
  a reason and leaves no partial file behind.
*/
#pragma once

#include <string>

#include "platform/zpdevice.h"

// File formats for screenshots.
enum class zpImageFileFormat : int { BMP = 0, JPG = 1, TGA = 2, PNG = 3, DIB = 6, HDR = 7, PFM = 8 };

// Writes `img` to the native path `path`; false with a reason in `error` on failure.
bool zpSaveImage(const char* path, zpImageFileFormat format, const zpImage& img, bool keepAlpha, std::string* error);
// Encodes `img` into `out` as a file of `format` would hold it; false on failure.
bool zpEncodeImage(zpImageFileFormat format, const zpImage& img, bool keepAlpha, std::string& out);
