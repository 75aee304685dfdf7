/*
  Texture image files: decoding into pixel levels ready for a zpTexture, and
  the DDS writer.

  DDS files are read by the reader here (2D and cube images, their own mip
  levels, DXT1..DXT5, the 16- and 32-bit float formats, A8R8G8B8, X8R8G8B8,
  A8B8G8R8 and R8G8B8 (turned into A8R8G8B8 / X8R8G8B8), R5G6B5, X1R5G5B5,
  A1R5G5B5, A4R4G4B4, G16R16 and A8); PNG files through libpng, JPEG files
  through libjpeg-turbo (both told apart by their signatures), and BMP, TGA,
  GIF, PSD, PIC and HDR files through stb_image (one level; 8-bit files
  become A8R8G8B8 when they have alpha and X8R8G8B8 otherwise, HDR files
  A32B32G32R32F). A decoder's error is a failed decode with its reason.

      zpImageData img;
      std::string err;
      if (!zpDecodeImage(bytes.data(), bytes.size(), img, &err)) log(err);
      for each face f, level l: img.Level(l, f) holds GetLevelSize(l) bytes, rows top first.

  Every size in a file is checked against the data before it is used: a
  file that is cut short, claims more levels than its size allows, has
  dimensions of 0 or above zpImageMaxDimension, or a format the reader does
  not know is refused with a reason. Volume images are refused as well
  (zpImageData::volume tells the caller that this was the reason).
*/
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/zpdevice.h"

// Largest width or height an image file may have.
const int zpImageMaxDimension = 16384;

// Decoded pixel levels of a 2D or cube image.
struct zpImageData {
  zpTextureType type = zpTextureType::Texture2D;
  zpFormat format = zpFormat::Unknown;
  int width = 0;
  int height = 0;
  int numLevels = 0;
  bool volume = false;        // set when a file was refused because it holds a volume image
  bool fromDDS = false;       // set when the data came from a DDS file
  // Per face and level (index face * numLevels + level): tightly packed rows, top row first.
  std::vector<std::vector<uint8_t>> levels;

  // Number of faces (6 for a cube).
  int NumFaces() const { return this->type == zpTextureType::Cube ? 6 : 1; }
  // The bytes of a level of a face.
  std::vector<uint8_t>& Level(int level, int face = 0) { return this->levels[size_t(face * this->numLevels + level)]; }
  // The bytes of a level of a face.
  const std::vector<uint8_t>& Level(int level, int face = 0) const {
    return this->levels[size_t(face * this->numLevels + level)];
  }
  // Width of a level.
  int GetLevelWidth(int level) const { return (this->width >> level) > 0 ? (this->width >> level) : 1; }
  // Height of a level.
  int GetLevelHeight(int level) const { return (this->height >> level) > 0 ? (this->height >> level) : 1; }
  // Bytes of a level (of one face).
  size_t GetLevelSize(int level) const;
};

// Bytes of one row (one row of 4x4 blocks for DXT formats) of a level `width` wide; 0 for unknown formats.
size_t zpImageRowPitch(zpFormat format, int width);
// Bytes of a whole level; 0 for unknown formats.
size_t zpImageLevelSize(zpFormat format, int width, int height);
// True when the data starts with the DDS magic "DDS ".
bool zpIsDDS(const void* data, size_t size);
// Decodes a DDS file; false with a reason on malformed or unsupported data.
bool zpDecodeDDS(const void* data, size_t size, zpImageData& out, std::string* error);
// True when the data starts with the PNG signature.
bool zpIsPNG(const void* data, size_t size);
// True when the data starts like a JPEG file (FF D8 FF).
bool zpIsJPEG(const void* data, size_t size);
// Decodes a PNG file with libpng; false with a reason on malformed data.
bool zpDecodePNG(const void* data, size_t size, zpImageData& out, std::string* error);
// Decodes a JPEG file with libjpeg-turbo; false with a reason on malformed data.
bool zpDecodeJPEG(const void* data, size_t size, zpImageData& out, std::string* error);
// Decodes any image file this module reads (DDS, PNG and JPEG by their signatures, else through stb_image).
bool zpDecodeImage(const void* data, size_t size, zpImageData& out, std::string* error);
// Converts a level of `format` (rows `pitch` bytes apart) to 8-bit RGBA rows; false for float and unknown formats.
bool zpConvertToRGBA(zpFormat format, int width, int height, const uint8_t* data, int pitch, std::vector<uint8_t>& rgba);
// Writes `img` as a DDS file into `out`; false for formats a DDS file cannot carry here.
bool zpEncodeDDS(const zpImageData& img, std::string& out, std::string* error);
