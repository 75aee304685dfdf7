// Small films for the video tests, encoded here with FFmpeg's own encoders
// (MPEG-4 part 2 in AVI, or Motion JPEG for sizes MPEG-4 cannot take), and
// a sound-only WAV file. Every frame is one solid colour.
//
//     std::string err;
//     ASSERT_TRUE(vtest::WriteFilm(path, 320, 240, 25, {0xffff0000, 0xff00ff00}, &err)) << err;
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vtest {

// The encoders the films can be made with.
enum class Codec { Mpeg4, Mjpeg };

// Writes an AVI film of `colors.size()` frames (ARGB, one per frame) at `fps` frames a second.
bool WriteFilm(const std::string& path, int width, int height, int fps, const std::vector<uint32_t>& colors,
               std::string* error, Codec codec = Codec::Mpeg4);
// Writes a WAV file of `seconds` of 16-bit mono silence at 8000 Hz.
bool WriteSoundOnly(const std::string& path, double seconds);
// True when the BGRA pixel at `p` is within `tolerance` of the ARGB colour in red, green and blue.
bool NearColor(const uint8_t* p, uint32_t argb, int tolerance = 12);

}  // namespace vtest
