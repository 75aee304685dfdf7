// Test sounds made by the tests themselves: RIFF WAVE pieces (so malformed
// files can be put together chunk by chunk), Ogg Vorbis files encoded with
// libvorbisenc, and vorbisfile's own decoding of a file for comparison.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace soundgen {

// Little-endian 16- and 32-bit values as bytes.
std::string Le16(uint16_t v);
std::string Le32(uint32_t v);

// One RIFF chunk: id, size (the body's size unless given), body, a pad byte when the size is odd.
std::string Chunk(const char* id, const std::string& body, int64_t sizeOverride = -1);
// A "fmt " chunk body of 16 bytes: PCM with the given layout.
std::string FmtBody(int channels, int rate, int bits, uint16_t tag = 1);
// 16-bit interleaved samples of a sine tone (each channel a different phase).
std::string Tone16(int frames, int channels, int rate, double freq, double amplitude);
// A whole PCM WAV file: "RIFF", size, "WAVE", fmt, the chunks in `before`, data.
std::string Wav(int channels, int rate, const std::string& data, const std::string& before = "");

// Encodes an Ogg Vorbis file of `frames` frames; sample(frame, channel) gives each float sample.
bool EncodeOgg(const std::string& path, int channels, int rate, int frames,
               const std::function<float(int, int)>& sample, float quality = 0.4f);
// A sine tone for EncodeOgg.
std::function<float(int, int)> Sine(int rate, double freq, double amplitude);
// Repeatable noise for EncodeOgg (encodes to many more bytes than a tone).
std::function<float(int, int)> Noise(double amplitude);
// Overwrites `count` bytes from `at` with a pattern: a damaged stretch of a file.
void Damage(std::string& bytes, size_t at, size_t count);

// What vorbisfile decodes from a file: floats per frame, converted to 16 bits
// with the same rule as the engine's reader (x 32767, truncated, clipped).
// Fills `frames` with the frame count and `channels`; empty on failure.
std::vector<short> DecodeReference(const std::string& path, int* channels, long long* pcmTotal);

}  // namespace soundgen
