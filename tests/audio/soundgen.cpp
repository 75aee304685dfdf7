/*
 * Builds the tests' input by hand. Le16 and Le32 feed Chunk, FmtBody and Wav, which assemble RIFF
 * WAVE files byte by byte so a test can set any field, including wrong ones. Tone16 and Sine
 * compute the same phase-shifted sine for WAV and Ogg, and Noise gives repeatable samples for
 * EncodeOgg, which drives libvorbisenc and libogg from a sample callback. DecodeReference reads a
 * file back through vorbisfile.
 */
#include "soundgen.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio3/zoggfile.h"

namespace soundgen {

// Low byte first: 0x1234 becomes 0x34 then 0x12.
std::string Le16(uint16_t v) {
  std::string s(2, '\0');
  s[0] = (char)(v & 0xff);
  s[1] = (char)(v >> 8);
  return s;
}

std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; i++) s[i] = (char)((v >> (8 * i)) & 0xff);
  return s;
}

// The size field holds the body's size unless sizeOverride is 0 or more, which lets a test write a
// size that disagrees with the body. An odd body gets a pad byte that the size does not count: a
// 5-byte body is stored with size 5 and followed by 6 bytes.
std::string Chunk(const char* id, const std::string& body, int64_t sizeOverride) {
  std::string s(id, 4);
  s += Le32(sizeOverride >= 0 ? (uint32_t)sizeOverride : (uint32_t)body.size());
  s += body;
  if (body.size() & 1) s += '\0';
  return s;
}

std::string FmtBody(int channels, int rate, int bits, uint16_t tag) {
  // Bytes per frame: stereo 16-bit gives 2 x 16 / 8 = 4, so the byte rate at 22050 Hz is 88200.
  const int align = channels * bits / 8;
  return Le16(tag) + Le16((uint16_t)channels) + Le32((uint32_t)rate) + Le32((uint32_t)(rate * align)) +
         Le16((uint16_t)align) + Le16((uint16_t)bits);
}

std::string Tone16(int frames, int channels, int rate, double freq, double amplitude) {
  std::string s;
  s.reserve((size_t)frames * channels * 2);
  for (int f = 0; f < frames; f++) {
    for (int c = 0; c < channels; c++) {
      // Channel c is shifted by 0.7 x c radians so the channels of one frame differ.
      const double v = amplitude * std::sin(2.0 * M_PI * freq * f / rate + c * 0.7);
      // Scaled to 32767 and rounded; the cast through int16_t keeps a negative sample's
      // two's-complement bits in the uint16_t.
      s += Le16((uint16_t)(int16_t)std::lround(v * 32767.0));
    }
  }
  return s;
}

std::string Wav(int channels, int rate, const std::string& data, const std::string& before) {
  // The RIFF size counts "WAVE" and the chunks after it; with `before` empty the file is 12 + 24 +
  // 8 = 44 header bytes plus the data.
  const std::string body = std::string("WAVE") + Chunk("fmt ", FmtBody(channels, rate, 16)) + before + Chunk("data", data);
  return std::string("RIFF") + Le32((uint32_t)body.size()) + body;
}

std::function<float(int, int)> Sine(int rate, double freq, double amplitude) {
  return [=](int f, int c) { return (float)(amplitude * std::sin(2.0 * M_PI * freq * f / rate + c * 0.7)); };
}

std::function<float(int, int)> Noise(double amplitude) {
  return [=](int f, int c) {
    // Each sample is a hash of frame and channel alone, with no state, so the same call always
    // yields the same samples; the low 16 bits map to [-1, 1) times the amplitude.
    uint32_t x = (uint32_t)f * 2654435761u + (uint32_t)c * 40503u + 12345u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return (float)(amplitude * ((double)(x & 0xffff) / 32768.0 - 1.0));
  };
}

void Damage(std::string& bytes, size_t at, size_t count) {
  // The loop also stops at the end of the string, so a range running past the end damages only the
  // bytes that exist.
  for (size_t i = at; i < at + count && i < bytes.size(); i++) bytes[i] = (char)(i * 13 + 5);
}

bool EncodeOgg(const std::string& path, int channels, int rate, int frames,
               const std::function<float(int, int)>& sample, float quality) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // VBR setup fails for a layout the encoder does not accept; the info is cleared and the file
  // closed before returning.
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    std::fclose(out);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", "test tone");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 12345);
  ogg_packet hdr, hdrComm, hdrCode;
  vorbis_analysis_headerout(&vd, &vc, &hdr, &hdrComm, &hdrCode);
  ogg_stream_packetin(&os, &hdr);
  ogg_stream_packetin(&os, &hdrComm);
  ogg_stream_packetin(&os, &hdrCode);
  ogg_page og;
  // Flushing puts the three header packets on pages of their own, written before any audio page.
  while (ogg_stream_flush(&os, &og) != 0) {
    std::fwrite(og.header, 1, og.header_len, out);
    std::fwrite(og.body, 1, og.body_len, out);
  }

  const int block = 1024;
  int done = 0;
  bool eos = false;
  while (!eos) {
    // Up to 1024 frames go in per round; once all frames are in, writing 0 frames marks the end of
    // the stream, blockout drains what is left, and the page carrying the end-of-stream flag ends
    // the outer loop.
    const int n = (frames - done) < block ? (frames - done) : block;
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, n);
      for (int f = 0; f < n; f++)
        for (int c = 0; c < channels; c++) buf[c][f] = sample(done + f, c);
      vorbis_analysis_wrote(&vd, n);
      done += n;
    } else {
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        // No page is written after the end-of-stream page.
        while (!eos && ogg_stream_pageout(&os, &og) != 0) {
          std::fwrite(og.header, 1, og.header_len, out);
          std::fwrite(og.body, 1, og.body_len, out);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  // The fclose result is returned, so a failure to flush the file reports false.
  return std::fclose(out) == 0;
}

std::vector<short> DecodeReference(const std::string& path, int* channels, long long* pcmTotal) {
  std::vector<short> out;
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return out;
  vorbis_info* vi = ov_info(&vf, -1);
  const int ch = vi ? vi->channels : 0;
  if (channels) *channels = ch;
  if (pcmTotal) *pcmTotal = ov_pcm_total(&vf, -1);
  for (;;) {
    float** pcm = nullptr;
    int link = 0;
    const long n = ov_read_float(&vf, &pcm, 4096, &link);
    // OV_HOLE marks a gap in the data: reading goes on past it, while 0 or any other negative
    // result ends the loop.
    if (n == OV_HOLE) continue;
    if (n <= 0) break;
    for (long f = 0; f < n; f++) {
      for (int c = 0; c < ch; c++) {
        bool clipped = false;
        out.push_back(COggFile::FloatToPcm16(pcm[c][f], clipped));
      }
    }
  }
  ov_clear(&vf);
  return out;
}

}  // namespace soundgen
