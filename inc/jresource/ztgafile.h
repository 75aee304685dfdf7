/*
  zTgaFile: reads rectangles of pixels from uncompressed 32-bit TGA images
  and writes such images. A plain value type: embed it or put it on the
  stack; files are reached through the kernel's file server, so paths may
  use assigns and archives. Heightmap terrain and heightmap collision read
  their maps with it.

      zTgaFile tga(kernelServer);
      if (tga.Open("textures:height.tga")) {
        std::vector<unsigned char> px(tga.GetWidth() * tga.GetHeight() * 4);
        tga.ReadRect(0, 0, tga.GetWidth(), tga.GetHeight(), px.data(), (int)px.size());
        tga.Close();
      }

  Row r is the r-th row stored in the file (nothing is flipped); a pixel is
  4 bytes in file order (blue, green, red, alpha). Files are outside input:
  a header that is not an uncompressed 32-bit true-colour image, a
  rectangle outside the image (negative coordinates included) and a file
  shorter than its pixels are refused with a log line and an error code.
*/
#pragma once

#include "util/zstring.h"

class zFile;
class zKernelServer;

class zTgaFile {
 public:
  // Reasons of the last failure (GetError).
  enum Error { ErrNone = 0, ErrOpen = 1, ErrFormat = 2, ErrRect = 3, ErrBuffer = 4, ErrShortRead = 5 };
  // Largest width or height accepted (the header's fields are 16 bits anyway).
  static constexpr int MaxSide = 65535;

  // A reader that holds no file.
  explicit zTgaFile(zKernelServer* ks);
  // Closes an open file.
  ~zTgaFile();
  zTgaFile(const zTgaFile&) = delete;
  zTgaFile& operator=(const zTgaFile&) = delete;

  // Opens an image for reading and reads its header; false (logged) when it is not an uncompressed 32-bit TGA.
  bool Open(const char* path);
  // Closes and releases the file (asserts that one is open); width and height are kept.
  void Close();
  // True while a file is open.
  bool IsOpen() const { return this->file != nullptr; }
  int GetWidth() const { return this->width; }
  int GetHeight() const { return this->height; }
  // Byte offset of the first pixel.
  int GetDataOffset() const { return this->dataOffset; }
  // Reason of the last failure (Error).
  int GetError() const { return this->error; }
  // Copies the w x h rectangle at (x, y) into buffer, w * 4 bytes per row; false (logged) outside the image,
  // for a buffer below w * h * 4 bytes, or when the file ends early.
  bool ReadRect(int x, int y, int w, int h, void* buffer, int bufferSize);
  // Creates an image of the held width and height filled with opaque magenta, open for WriteRect.
  bool Create(const char* path);
  // Writes the w x h rectangle at (x, y) from buffer; false (logged) outside the image or on a short write.
  bool WriteRect(int x, int y, int w, int h, const void* buffer);

 private:
  // True when the rectangle lies inside the image (error 3 and a log line otherwise).
  bool CheckRect(const char* who, int x, int y, int w, int h);
  // Closes and releases the file after a failure.
  void Drop();

  zKernelServer* kernelServer;
  zFile* file;
  int width;
  int height;
  int dataOffset;
  int error;
  zString path;
};
