// A writer of small TGA files for the tests and the TGA fuzz target's seeds.
#pragma once

#include <string>
#include <vector>

namespace ptest {

// A TGA file: the 18-byte header with the fields given, an image ID of
// `idLength` bytes, then `pixels` as they stand.
inline std::string Tga(int width, int height, const std::vector<unsigned char>& pixels, int imageType = 2,
                       int depth = 32, int idLength = 0, int colourMapType = 0) {
  std::string s(18, '\0');
  s[0] = (char)idLength;
  s[1] = (char)colourMapType;
  s[2] = (char)imageType;
  s[12] = (char)(width & 0xff);
  s[13] = (char)(width >> 8);
  s[14] = (char)(height & 0xff);
  s[15] = (char)(height >> 8);
  s[16] = (char)depth;
  s[17] = 8;
  s += std::string((size_t)idLength, 'i');
  s.append(pixels.begin(), pixels.end());
  return s;
}

// A 32-bit grey image whose pixel i has the grey value grey[i].
inline std::string GreyTga(int width, int height, const std::vector<unsigned char>& grey) {
  std::vector<unsigned char> px;
  for (unsigned char g : grey) px.insert(px.end(), {g, g, g, 255});
  return Tga(width, height, px);
}

}  // namespace ptest
