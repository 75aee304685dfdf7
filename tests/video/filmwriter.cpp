// The test films: solid-colour frames converted to the encoder's pixel format
// with libswscale and written through libavformat.
#include "filmwriter.h"

#include <cstdlib>

#include "common/testenv.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace vtest {

namespace {

// av_strerror writes a readable message for an FFmpeg error code into the zero-filled buffer.
std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, buf, sizeof(buf));
  return buf;
}

// Everything one encoding holds, freed in one place.
struct Encoder {
  AVFormatContext* oc = nullptr;
  AVCodecContext* c = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* pkt = nullptr;
  SwsContext* sws = nullptr;
  AVStream* st = nullptr;

  // Every pointer starts as null, so the destructor can run after a failure at any step of
  // WriteFilm.
  ~Encoder() {
    sws_freeContext(this->sws);
    av_packet_free(&this->pkt);
    av_frame_free(&this->frame);
    avcodec_free_context(&this->c);
    if (this->oc) {
      // The output file is closed apart from the context, and only once avio_open has set pb.
      if (this->oc->pb) avio_closep(&this->oc->pb);
      avformat_free_context(this->oc);
    }
  }

  // Sends a frame (null: flush) and writes the packets that come out.
  int Encode(AVFrame* f) {
    int r = avcodec_send_frame(this->c, f);
    if (r < 0) return r;
    for (;;) {
      r = avcodec_receive_packet(this->c, this->pkt);
      // EAGAIN means the encoder needs more input, and EOF comes after a flush has drained it;
      // neither is an error.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
      if (r < 0) return r;
      // Packet times are in the codec's 1/fps units; the muxer may change the stream's time base
      // while writing the header, so each packet is rescaled to it.
      av_packet_rescale_ts(this->pkt, this->c->time_base, this->st->time_base);
      this->pkt->stream_index = this->st->index;
      r = av_interleaved_write_frame(this->oc, this->pkt);
      if (r < 0) return r;
    }
  }
};

bool Fail(std::string* error, const std::string& what, int code) {
  if (error) *error = what + ": " + AvError(code);
  return false;
}

}  // namespace

bool WriteFilm(const std::string& path, int width, int height, int fps, const std::vector<uint32_t>& colors,
               std::string* error, Codec codec) {
  Encoder e;
  int r = avformat_alloc_output_context2(&e.oc, nullptr, "avi", path.c_str());
  if (r < 0 || !e.oc) return Fail(error, "output context", r);
  const bool mjpeg = codec == Codec::Mjpeg;
  // The Mjpeg choice uses the MJPEG encoder with full-range YUV; otherwise MPEG-4 with YUV 4:2:0
  // is used.
  const AVCodec* enc = avcodec_find_encoder(mjpeg ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_MPEG4);
  if (!enc) return Fail(error, "no encoder", AVERROR_ENCODER_NOT_FOUND);
  e.st = avformat_new_stream(e.oc, nullptr);
  e.c = avcodec_alloc_context3(enc);
  if (!e.st || !e.c) return Fail(error, "stream", AVERROR(ENOMEM));
  e.c->width = width;
  e.c->height = height;
  // With a time base of 1/fps, the pts of frame i is i; at 8 frames a second, frame 1 starts at
  // 0.125 s.
  e.c->time_base = AVRational{1, fps};
  e.c->framerate = AVRational{fps, 1};
  e.c->pix_fmt = mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  e.c->gop_size = 10;
  // With no B-frames, packets come out in the same order as the frames went in.
  e.c->max_b_frames = 0;
  // A fixed quantiser of 2 keeps solid colours close to their source values.
  e.c->flags |= AV_CODEC_FLAG_QSCALE;
  e.c->global_quality = FF_QP2LAMBDA * 2;
  if (e.oc->oformat->flags & AVFMT_GLOBALHEADER) e.c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  r = avcodec_open2(e.c, enc, nullptr);
  if (r < 0) return Fail(error, "open encoder", r);
  r = avcodec_parameters_from_context(e.st->codecpar, e.c);
  if (r < 0) return Fail(error, "parameters", r);
  // The stream is given the codec's time base before the header is written; the muxer may adjust
  // it there.
  e.st->time_base = e.c->time_base;
  r = avio_open(&e.oc->pb, path.c_str(), AVIO_FLAG_WRITE);
  if (r < 0) return Fail(error, "open file", r);
  r = avformat_write_header(e.oc, nullptr);
  if (r < 0) return Fail(error, "header", r);

  e.frame = av_frame_alloc();
  e.pkt = av_packet_alloc();
  if (!e.frame || !e.pkt) return Fail(error, "frame", AVERROR(ENOMEM));
  e.frame->format = e.c->pix_fmt;
  e.frame->width = width;
  e.frame->height = height;
  r = av_frame_get_buffer(e.frame, 0);
  if (r < 0) return Fail(error, "frame buffer", r);
  e.sws = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, e.c->pix_fmt, SWS_BILINEAR, nullptr,
                         nullptr, nullptr);
  if (!e.sws) return Fail(error, "converter", AVERROR(EINVAL));
  std::vector<uint8_t> bgra(size_t(width) * size_t(height) * 4u);
  for (size_t i = 0; i < colors.size(); i++) {
    const uint32_t c = colors[i];
    for (size_t p = 0; p < bgra.size(); p += 4) {
      // An ARGB value is stored as the bytes B, G, R, A to match AV_PIX_FMT_BGRA; 0xffff0000
      // becomes 0, 0, 255, 255.
      bgra[p + 0] = uint8_t(c);
      bgra[p + 1] = uint8_t(c >> 8);
      bgra[p + 2] = uint8_t(c >> 16);
      bgra[p + 3] = uint8_t(c >> 24);
    }
    // The encoder may still hold a reference to the frame's buffer, so it is made writable before
    // it is converted into again.
    r = av_frame_make_writable(e.frame);
    if (r < 0) return Fail(error, "writable frame", r);
    const uint8_t* src[4] = {bgra.data(), nullptr, nullptr, nullptr};
    const int srcPitch[4] = {width * 4, 0, 0, 0};
    sws_scale(e.sws, src, srcPitch, 0, height, e.frame->data, e.frame->linesize);
    e.frame->pts = int64_t(i);
    r = e.Encode(e.frame);
    if (r < 0) return Fail(error, "encode", r);
  }
  // A null frame flushes the encoder, so frames it still holds are written before the trailer.
  r = e.Encode(nullptr);
  if (r < 0) return Fail(error, "flush", r);
  r = av_write_trailer(e.oc);
  if (r < 0) return Fail(error, "trailer", r);
  return true;
}

// The output is a mono 16-bit PCM WAV at 8000 samples a second, all silence; 0.5 s gives 4000
// samples and 8000 data bytes.
bool WriteSoundOnly(const std::string& path, double seconds) {
  const uint32_t rate = 8000;
  const uint32_t samples = uint32_t(seconds * rate);
  const uint32_t dataBytes = samples * 2;
  std::string wav;
  auto u32 = [&wav](uint32_t v) {
    for (int i = 0; i < 4; i++) wav.push_back(char((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&wav](uint16_t v) {
    wav.push_back(char(v & 0xff));
    wav.push_back(char(v >> 8));
  };
  wav += "RIFF";
  // The RIFF size is the 4-byte WAVE tag, the 24-byte fmt chunk and the 8-byte data chunk header,
  // 36 in all, plus the samples.
  u32(36 + dataBytes);
  wav += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  // The byte rate is rate × 2 and the block align is 2, since each sample is 2 bytes in one
  // channel.
  u32(rate * 2);
  u16(2);
  u16(16);
  wav += "data";
  u32(dataBytes);
  wav.append(dataBytes, '\0');
  return ztest::WriteFile(path, wav);
}

// p is read as B, G, R, the byte order WriteFilm uses; alpha is not compared.
bool NearColor(const uint8_t* p, uint32_t argb, int tolerance) {
  const int b = int(argb & 0xff), g = int((argb >> 8) & 0xff), r = int((argb >> 16) & 0xff);
  return std::abs(int(p[0]) - b) <= tolerance && std::abs(int(p[1]) - g) <= tolerance &&
         std::abs(int(p[2]) - r) <= tolerance;
}

}  // namespace vtest
