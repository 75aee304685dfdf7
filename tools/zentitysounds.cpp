// zentitysounds: writes the entity world's sounds into a folder:
//   sounds/music/desert_music.ogg  a four-second loop (a plucked pentatonic
//                                  tune over a drone, 22050 Hz mono, Ogg
//                                  Vorbis made with libvorbisenc);
//   sounds/entity/dodge.wav        a short falling whoosh;
//   sounds/entity/block.wav        a dull knock;
//   sounds/entity/attack.wav       a rising swish;
//   sounds/entity/weapondamage.wav a noisy crunch;
//   sounds/entity/heartbeat.wav    one second of a two-beat heart, made to loop.
// The WAV files are 22050 Hz, 16-bit mono PCM. Noise comes from a fixed
// integer hash and the Ogg stream has a fixed serial number, so every run
// writes the same bytes. The committed files under data/ are this tool's
// output; a test checks that they still match it.
//
//     zentitysounds <folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

#include "zdatawriter.h"

namespace {

using zdata::PutInt;
using zdata::PutShort;

const int kRate = 22050;
const double kPi = 3.14159265358979323846;

using Signal = std::function<double(int)>;

// Repeatable noise in -1 .. 1.
double Noise(int i) {
  uint32_t x = (uint32_t)i * 2654435761u + 12345u;
  x ^= x >> 13;
  x *= 0x5bd1e995u;
  x ^= x >> 15;
  return (double)(x & 0xffff) / 32768.0 - 1.0;
}

// A 16-bit mono PCM WAV file of `frames` samples of `sig` (clipped to -1 .. 1).
std::string Wav(int frames, const Signal& sig) {
  std::string data;
  for (int i = 0; i < frames; i++) {
    double v = sig(i);
    v = v > 1.0 ? 1.0 : (v < -1.0 ? -1.0 : v);
    PutShort(data, (uint16_t)(int16_t)std::lround(v * 32767.0));
  }
  std::string out = "RIFF";
  PutInt(out, (uint32_t)(36 + data.size()));
  out += "WAVEfmt ";
  PutInt(out, 16);
  PutShort(out, 1);
  PutShort(out, 1);
  PutInt(out, kRate);
  PutInt(out, kRate * 2);
  PutShort(out, 2);
  PutShort(out, 16);
  out += "data";
  PutInt(out, (uint32_t)data.size());
  return out + data;
}

// Writes the file; an empty `bytes` (a failed encoding) counts as a failure.
bool Save(const std::filesystem::path& p, const std::string& bytes) { return zdata::WriteFile(p.string(), bytes); }

// Appends the pages the stream has ready (all of them when `flush`).
void Pages(ogg_stream_state* os, std::string& out, bool flush) {
  ogg_page og;
  while ((flush ? ogg_stream_flush(os, &og) : ogg_stream_pageout(os, &og)) != 0) {
    out.append(reinterpret_cast<const char*>(og.header), (size_t)og.header_len);
    out.append(reinterpret_cast<const char*>(og.body), (size_t)og.body_len);
  }
}

// An Ogg Vorbis stream of `frames` mono samples; empty on failure.
std::string Ogg(int frames, const Signal& sig) {
  std::string out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, kRate, 0.2f) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", "desert music");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 20261214);
  ogg_packet hdr, comm, code;
  vorbis_analysis_headerout(&vd, &vc, &hdr, &comm, &code);
  ogg_stream_packetin(&os, &hdr);
  ogg_stream_packetin(&os, &comm);
  ogg_stream_packetin(&os, &code);
  Pages(&os, out, true);
  const int block = 1024;
  for (int done = 0;;) {
    const int n = frames - done < block ? frames - done : block;
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, n);
      for (int i = 0; i < n; i++) buf[0][i] = (float)sig(done + i);
      vorbis_analysis_wrote(&vd, n);
      done += n;
    } else {
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) ogg_stream_packetin(&os, &op);
    }
    Pages(&os, out, false);
    if (n <= 0) break;
  }
  Pages(&os, out, true);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// The music: eight plucked notes a second-and-a-half phrase twice over a drone on A.
double Music(int i) {
  const double t = (double)i / kRate;
  const double notes[16] = {220.0, 261.6, 293.7, 329.6, 392.0, 329.6, 293.7, 261.6,
                            220.0, 293.7, 329.6, 440.0, 392.0, 329.6, 293.7, 246.9};
  const double step = 0.25;
  const int k = (int)(t / step) % 16;
  const double local = t - (double)(int)(t / step) * step;
  const double pluck = std::exp(-local * 9.0) * (std::sin(2 * kPi * notes[k] * t) + 0.3 * std::sin(4 * kPi * notes[k] * t));
  const double drone = 0.18 * std::sin(2 * kPi * 110.0 * t) + 0.08 * std::sin(2 * kPi * 165.0 * t);
  return 0.45 * pluck + drone;
}

double Fade(int i, int frames) {
  const double t = (double)i / frames;
  return std::sin(kPi * t);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zentitysounds <folder>\n");
    return 2;
  }
  const std::filesystem::path root = std::filesystem::path(argv[1]) / "sounds";
  std::error_code ec;
  std::filesystem::create_directories(root / "music", ec);
  std::filesystem::create_directories(root / "entity", ec);

  bool ok = true;
  // Four seconds: a whole number of drone and note periods, so the loop joins without a click.
  const std::string music = Ogg(4 * kRate, Music);
  ok = Save(root / "music" / "desert_music.ogg", music) && ok;

  const int dodgeN = kRate / 4;
  ok = Save(root / "entity" / "dodge.wav", Wav(dodgeN, [&](int i) {
         const double t = (double)i / kRate;
         return 0.5 * Fade(i, dodgeN) * (0.6 * Noise(i) + 0.4 * std::sin(2 * kPi * (900.0 - 1400.0 * t) * t));
       })) && ok;
  const int blockN = kRate * 3 / 20;
  ok = Save(root / "entity" / "block.wav", Wav(blockN, [&](int i) {
         const double t = (double)i / kRate;
         return 0.8 * std::exp(-t * 30.0) * (std::sin(2 * kPi * 140.0 * t) + 0.3 * Noise(i));
       })) && ok;
  const int attackN = kRate / 5;
  ok = Save(root / "entity" / "attack.wav", Wav(attackN, [&](int i) {
         const double t = (double)i / kRate;
         return 0.5 * Fade(i, attackN) * (0.5 * Noise(i) + 0.5 * std::sin(2 * kPi * (300.0 + 2000.0 * t) * t));
       })) && ok;
  const int damageN = kRate * 3 / 10;
  ok = Save(root / "entity" / "weapondamage.wav", Wav(damageN, [&](int i) {
         const double t = (double)i / kRate;
         return 0.9 * std::exp(-t * 12.0) * (0.7 * Noise(i / 3) + 0.3 * std::sin(2 * kPi * 90.0 * t));
       })) && ok;
  const int heartN = kRate;
  ok = Save(root / "entity" / "heartbeat.wav", Wav(heartN, [&](int i) {
         const double t = (double)i / kRate;
         auto beat = [&](double at, double gain) {
           const double d = t - at;
           return d < 0.0 ? 0.0 : gain * std::exp(-d * 25.0) * std::sin(2 * kPi * 55.0 * d);
         };
         return 0.9 * (beat(0.0, 1.0) + beat(0.28, 0.7));
       })) && ok;
  if (!ok) {
    std::fprintf(stderr, "zentitysounds: could not write the sounds into %s\n", root.string().c_str());
    return 1;
  }
  return 0;
}
