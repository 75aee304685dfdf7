// zpVideoPlayer on FFmpeg: libavformat reads the film through a reader of
// our own (a file or a block of memory; no protocols, no second file),
// libavcodec decodes the video stream on the caller's thread, libswscale
// turns each due frame into BGRA rows of the film's size. Sound and
// subtitle streams are read past and dropped.
//
// Implemented: open with checks, size, position, run, frames on the
// playback clock, completion, errors as reasons. Not implemented: sound,
// seeking, pause.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/zpvideo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace {

// Size of the reader's buffer.
const int kIoBufferSize = 32768;
// Frame length used when the film names no usable frame rate.
const double kDefaultFrameDuration = 0.04;
// Longest film (seconds) a film without a picture may claim.
const double kMaxSoundOnlyDuration = 24.0 * 3600.0;

// Falls back to "error N" when av_strerror has no text for the code.
std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  if (av_strerror(code, buf, sizeof(buf)) < 0) std::snprintf(buf, sizeof(buf), "error %d", code);
  return buf;
}

// The bytes a film is read from: an open file or a block of memory.
struct Source {
  // Either file is set, or data, size and pos describe a block of memory; pos is used only for
  // memory.
  FILE* file = nullptr;
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;

  ~Source() {
    if (this->file) std::fclose(this->file);
  }

  // Returns the byte count, AVERROR_EOF at the end, or EIO on a file error. For memory it copies
  // what is left up to bufSize: with size 100 and pos 90 it returns 10 bytes, and the next call
  // returns EOF.
  static int Read(void* opaque, uint8_t* buf, int bufSize) {
    Source* s = static_cast<Source*>(opaque);
    if (bufSize <= 0) return 0;
    if (s->file) {
      const size_t n = std::fread(buf, 1, size_t(bufSize), s->file);
      if (n == 0) return std::ferror(s->file) ? AVERROR(EIO) : AVERROR_EOF;
      return int(n);
    }
    if (s->pos >= s->size) return AVERROR_EOF;
    size_t n = s->size - s->pos;
    if (n > size_t(bufSize)) n = size_t(bufSize);
    std::memcpy(buf, s->data + s->pos, n);
    s->pos += n;
    return int(n);
  }

  // AVSEEK_FORCE is stripped, so a forced seek is served like any other. AVSEEK_SIZE reports the
  // total size without moving; for a file it remembers the position, seeks to the end, and then
  // seeks back.
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    Source* s = static_cast<Source*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (s->file) {
      if (whence == AVSEEK_SIZE) {
        const long here = std::ftell(s->file);
        if (here < 0 || std::fseek(s->file, 0, SEEK_END) != 0) return AVERROR(EIO);
        const long end = std::ftell(s->file);
        std::fseek(s->file, here, SEEK_SET);
        return end < 0 ? AVERROR(EIO) : int64_t(end);
      }
      if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return AVERROR(EINVAL);
      if (std::fseek(s->file, long(offset), whence) != 0) return AVERROR(EIO);
      const long pos = std::ftell(s->file);
      return pos < 0 ? AVERROR(EIO) : int64_t(pos);
    }
    if (whence == AVSEEK_SIZE) return int64_t(s->size);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = int64_t(s->pos);
    else if (whence == SEEK_END) base = int64_t(s->size);
    else if (whence != SEEK_SET) return AVERROR(EINVAL);
    // Offsets beyond plus or minus size are refused first, so base + offset cannot overflow.
    if (offset > int64_t(s->size) || offset < -int64_t(s->size)) return AVERROR(EINVAL);
    const int64_t pos = base + offset;
    // The end itself is a valid position, where the next Read returns EOF. With size 100, SEEK_END
    // and -30 give position 70.
    if (pos < 0 || pos > int64_t(s->size)) return AVERROR(EINVAL);
    s->pos = size_t(pos);
    return pos;
  }
};

// Demuxers that would open further files (playlists, image sequences) may not.
int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// Open or OpenMemory prepares a film, and Run starts its clock. Update, which GetEvent also calls,
// decodes every frame whose time has come and converts only the newest into pixels, bumping
// serial. Completion is raised once, and failures end the film early with a reason kept for
// TakeError.
class FFmpegVideoPlayer : public zpVideoPlayer {
 public:
  // av_log_set_level affects the whole process, not just this player.
  FFmpegVideoPlayer() {
    // FFmpeg reports to standard error by default; the reasons it gives come back through our errors.
    av_log_set_level(AV_LOG_FATAL);
  }
  ~FFmpegVideoPlayer() override { this->Close(); }

  // Any film already open is closed first. The file opened here is owned by source, and Refuse
  // closes it again if OpenSource fails.
  bool Open(const char* path, std::string* error) override {
    this->Close();
    if (!path) return this->Refuse(error, "no file name");
    this->source.file = std::fopen(path, "rb");
    if (!this->source.file) return this->Refuse(error, std::string("could not open the file: ") + std::strerror(errno));
    return this->OpenSource(path, error);
  }

  // The block is not copied: Source::Read reads it while decoding, so it must stay valid for as
  // long as the film is open. Null data gives a size of 0, which avformat_open_input then refuses.
  bool OpenMemory(const void* data, size_t size, std::string* error) {
    this->Close();
    this->source.data = static_cast<const uint8_t*>(data);
    this->source.size = data ? size : 0;
    return this->OpenSource("", error);
  }

  // False both before a film is open and for a film without a picture.
  bool HasVideo() const override { return this->videoIndex >= 0; }

  bool GetVideoSize(int& width, int& height) const override {
    if (this->videoIndex < 0) return false;
    width = this->width;
    height = this->height;
    return true;
  }

  // The position is only stored and handed back; this player does not draw.
  void SetWindowPosition(int x, int y, int w, int h) override {
    this->winX = x;
    this->winY = y;
    this->winW = w;
    this->winH = h;
  }

  void GetWindowPosition(int& x, int& y, int& w, int& h) const override {
    x = this->winX;
    y = this->winY;
    w = this->winW;
    h = this->winH;
  }

  // The immediate Update makes the frame at time 0 ready before Run returns, and completes at once
  // a film without a picture whose duration is 0.
  bool Run(std::string* error) override {
    if (!this->fmt) return this->Refuse(error, "no film is open");
    this->running = true;
    this->startTime = Now();
    this->Update();
    return true;
  }

  // Every frame due by now is decoded, older due frames are dropped, and only the newest is
  // converted. One decoded frame that is not yet due waits in pending for a later call. With a
  // frame duration of 0.04 and now at 0.1, frames at 0, 0.04 and 0.08 are due and 0.08 is shown,
  // while 0.12 waits.
  void Update() override {
    if (!this->running || this->completed) return;
    const double now = Now() - this->startTime;
    if (this->videoIndex < 0) {
      if (now >= this->soundOnlyDuration) this->Complete();
      return;
    }
    bool haveDue = false;
    while (!this->endOfFilm) {
      if (!this->pendingValid) {
        if (!this->DecodeNext(this->pending)) {
          this->endOfFilm = true;
          break;
        }
        this->pendingTime = this->FrameTime(this->pending);
        this->pendingValid = true;
      }
      if (this->pendingTime > now) break;
      // The pending frame is due: it replaces any older due frame of this update.
      av_frame_unref(this->due);
      av_frame_move_ref(this->due, this->pending);
      this->pendingValid = false;
      haveDue = true;
    }
    // Skipped after a failure, since the due frame may come from a decoder that has just reported
    // an error.
    if (haveDue && !this->failed) {
      if (this->Convert(this->due)) this->serial++;
      av_frame_unref(this->due);
    }
    // After the last frame, completion waits one frame duration so that frame is shown for its
    // full length. A last frame at 4.96 with 0.04 per frame completes at 5.0. Zero decoded frames
    // is reported as a failure.
    if (this->failed) {
      this->Complete();
    } else if (this->endOfFilm) {
      if (this->numDecoded == 0) {
        this->Fail("the film holds no frame that could be decoded");
        this->Complete();
      } else if (now >= this->lastTime + this->frameDuration) {
        this->Complete();
      }
    }
  }

  // Serial counts successful conversions; a caller compares it with its last value to see whether
  // the pixels changed.
  int GetFrameSerial() const override { return this->serial; }

  // Returns null until the first conversion. Rows are BGRA at the film's opened width, hence 4
  // bytes per pixel.
  const uint8_t* GetFrame(int& pitch) const override {
    if (this->serial == 0) return nullptr;
    pitch = this->width * 4;
    return this->pixels.data();
  }

  // Polling this alone advances playback. Complete is reached only from states where Update then
  // returns early, so completion is reported at most once per opened film.
  bool GetEvent(int& code) override {
    this->Update();
    if (!this->eventPending) return false;
    this->eventPending = false;
    code = zpVideoEventComplete;
    return true;
  }

  // Hands over the first failure reason and leaves the error empty.
  std::string TakeError() override {
    std::string e;
    e.swap(this->error);
    return e;
  }

 private:
  // Tears down everything opened so far, leaving the player as if newly made, so a failed open
  // holds no half-built state.
  bool Refuse(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    this->Close();
    return false;
  }

  // Builds a read-only custom reader over source, opens the container, and picks the best video
  // stream. A film without a picture returns true without any decoder, and the later steps set up
  // the decoder, timing and pixel buffer.
  bool OpenSource(const char* url, std::string* error) {
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer) return this->Refuse(error, "out of memory");
    // The write flag is 0, and opaque points at the source member, which Read and Seek receive
    // back.
    this->io = avio_alloc_context(buffer, kIoBufferSize, 0, &this->source, Source::Read, nullptr, Source::Seek);
    if (!this->io) {
      // Freed by hand only here, because no context took it over; once io exists, Close frees
      // io->buffer instead.
      av_free(buffer);
      return this->Refuse(error, "out of memory");
    }
    this->fmt = avformat_alloc_context();
    if (!this->fmt) return this->Refuse(error, "out of memory");
    this->fmt->pb = this->io;
    // AVFMT_FLAG_CUSTOM_IO marks pb as the caller's, so avformat_close_input leaves it and Close
    // frees io itself.
    this->fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    this->fmt->io_open = RefuseOpen;
    int r = avformat_open_input(&this->fmt, url, nullptr, nullptr);
    if (r < 0) {
      this->fmt = nullptr;  // freed by FFmpeg on failure
      return this->Refuse(error, "not a film that can be read (" + AvError(r) + ")");
    }
    r = avformat_find_stream_info(this->fmt, nullptr);
    if (r < 0) return this->Refuse(error, "could not read the film's streams (" + AvError(r) + ")");

    const AVCodec* codec = nullptr;
    r = av_find_best_stream(this->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    // A stream marked as an attached picture (cover art) counts as no picture, so such a film is
    // played as sound only.
    if (r == AVERROR_STREAM_NOT_FOUND ||
        (r >= 0 && (this->fmt->streams[r]->disposition & AV_DISPOSITION_ATTACHED_PIC))) {
      // Sound only: the film lasts as long as the container says.
      double d = this->fmt->duration > 0 ? double(this->fmt->duration) / AV_TIME_BASE : 0.0;
      // The negated test also catches NaN. The duration is then capped at kMaxSoundOnlyDuration.
      if (!(d >= 0.0)) d = 0.0;
      if (d > kMaxSoundOnlyDuration) d = kMaxSoundOnlyDuration;
      this->soundOnlyDuration = d;
      return true;
    }
    // Either case means a picture stream was found but there is nothing to decode it with.
    if (r == AVERROR_DECODER_NOT_FOUND || (r >= 0 && !codec)) {
      return this->Refuse(error, "no decoder for the film's pictures");
    }
    if (r < 0) return this->Refuse(error, "no picture stream (" + AvError(r) + ")");

    AVStream* st = this->fmt->streams[r];
    const AVCodecParameters* par = st->codecpar;
    // The pixel buffer is sized from these values, so sizes outside 1..MaxDimension are refused
    // first.
    if (par->width <= 0 || par->height <= 0 || par->width > MaxDimension || par->height > MaxDimension) {
      return this->Refuse(error, "the picture size " + std::to_string(par->width) + "x" +
                                     std::to_string(par->height) + " is not playable");
    }
    this->dec = avcodec_alloc_context3(codec);
    if (!this->dec) return this->Refuse(error, "out of memory");
    r = avcodec_parameters_to_context(this->dec, par);
    if (r < 0) return this->Refuse(error, "bad picture stream parameters (" + AvError(r) + ")");
    this->dec->thread_count = 1;
    r = avcodec_open2(this->dec, codec, nullptr);
    if (r < 0) return this->Refuse(error, "could not start the picture decoder (" + AvError(r) + ")");

    this->videoIndex = st->index;
    this->width = par->width;
    this->height = par->height;
    // An unusable time base gives 0, and FrameTime then ignores stamps and spaces frames by
    // frameDuration.
    this->timeBase = (st->time_base.num > 0 && st->time_base.den > 0) ? av_q2d(st->time_base) : 0.0;
    const AVRational rate = av_guess_frame_rate(this->fmt, st, nullptr);
    // The frame length is den/num: 25/1 gives 0.04 and 30000/1001 gives about 0.0334. Values that
    // are not positive, or are longer than 10 seconds, fall back to kDefaultFrameDuration.
    const double fd = (rate.num > 0 && rate.den > 0) ? double(rate.den) / double(rate.num) : 0.0;
    this->frameDuration = (fd > 0.0 && fd <= 10.0) ? fd : kDefaultFrameDuration;
    this->pending = av_frame_alloc();
    this->due = av_frame_alloc();
    this->packet = av_packet_alloc();
    if (!this->pending || !this->due || !this->packet) return this->Refuse(error, "out of memory");
    // Room for one frame, with slack for converters that write whole vector words.
    this->pixels.assign(size_t(this->width) * size_t(this->height) * 4u + 64u, 0);
    return true;
  }

  // Safe to call on a partly opened player, since each free call accepts null. fmt is closed
  // before io is freed because fmt->pb points at io. All playback state is reset so the same
  // object can open another film.
  void Close() {
    if (this->sws) sws_freeContext(this->sws);
    this->sws = nullptr;
    av_frame_free(&this->pending);
    av_frame_free(&this->due);
    av_packet_free(&this->packet);
    avcodec_free_context(&this->dec);
    if (this->fmt) avformat_close_input(&this->fmt);
    this->fmt = nullptr;
    if (this->io) {
      // avio_context_free does not free the buffer, so it is freed first.
      av_freep(&this->io->buffer);
      avio_context_free(&this->io);
    }
    // The file is closed before the reset, because assigning a fresh Source overwrites the pointer
    // without closing it.
    if (this->source.file) std::fclose(this->source.file);
    this->source = Source();
    this->videoIndex = -1;
    this->width = this->height = 0;
    this->running = this->completed = this->eventPending = false;
    this->endOfFilm = this->draining = this->failed = this->pendingValid = false;
    this->numDecoded = 0;
    this->firstStampKnown = false;
    this->serial = 0;
    this->lastTime = 0.0;
    this->soundOnlyDuration = 0.0;
    this->pixels.clear();
  }

  // Reads and decodes until the next picture; false at the end of the film or on an error (failed set).
  bool DecodeNext(AVFrame* out) {
    // Receives first. On EAGAIN it feeds the next video packet. When reading ends it sends a null
    // packet to drain the decoder, and the buffered frames keep coming out until AVERROR_EOF.
    for (;;) {
      int r = avcodec_receive_frame(this->dec, out);
      if (r == 0) {
        this->numDecoded++;
        return true;
      }
      if (r == AVERROR_EOF) return false;
      if (r != AVERROR(EAGAIN)) {
        this->Fail("could not decode a picture (" + AvError(r) + ")");
        return false;
      }
      // Already draining and still asking for input means no frame is left.
      if (this->draining) return false;
      r = av_read_frame(this->fmt, this->packet);
      if (r < 0) {
        // The end of the data, or a file cut short: play what was decoded.
        this->draining = true;
        avcodec_send_packet(this->dec, nullptr);
        continue;
      }
      // Sound, subtitle and other streams' packets are released unread.
      if (this->packet->stream_index != this->videoIndex) {
        av_packet_unref(this->packet);
        continue;
      }
      r = avcodec_send_packet(this->dec, this->packet);
      av_packet_unref(this->packet);
      if (r < 0 && r != AVERROR(EAGAIN)) {
        this->Fail("could not decode a picture (" + AvError(r) + ")");
        return false;
      }
    }
  }

  // The time of a decoded frame from the film's start, never earlier than the one before.
  double FrameTime(const AVFrame* f) {
    // DecodeNext has already counted this frame, so numDecoded is 1 for the first frame, which
    // starts at 0. Later frames default to the previous time plus frameDuration, and a usable
    // stamp overrides that guess.
    double t = this->numDecoded > 1 ? this->lastTime + this->frameDuration : 0.0;
    const int64_t ts = f->best_effort_timestamp;
    if (ts != AV_NOPTS_VALUE && this->timeBase > 0.0) {
      const double stamp = double(ts) * this->timeBase;
      // Times count from the first stamped frame, placed where the film's clock had got to.
      if (!this->firstStampKnown && std::isfinite(stamp)) {
        // If the first stamp is 10.0 on the first frame, firstStamp becomes 10.0 and a later stamp
        // of 10.04 maps to 0.04. If the third frame is the first stamped one, at 5.0 with a
        // guessed time of 0.08, firstStamp becomes 4.92.
        this->firstStamp = stamp - t;
        this->firstStampKnown = true;
      }
      const double rel = stamp - this->firstStamp;
      if (this->firstStampKnown && std::isfinite(rel)) t = rel;
    }
    // Times never go backwards: a stamp earlier than the previous frame, or NaN, is held at
    // lastTime.
    if (this->numDecoded > 1 && !(t >= this->lastTime)) t = this->lastTime;
    if (!std::isfinite(t) || t < 0.0) t = 0.0;
    this->lastTime = t;
    return t;
  }

  // Converts a decoded frame into the BGRA rows; false with failed set when it cannot.
  bool Convert(const AVFrame* f) {
    // Each frame is checked again because a stream may change size or format mid-film. Every frame
    // is scaled to the size the film was opened with.
    if (f->width <= 0 || f->height <= 0 || f->width > MaxDimension || f->height > MaxDimension || f->format < 0 ||
        !sws_isSupportedInput(AVPixelFormat(f->format))) {
      this->Fail("a picture of an unusable size or format");
      return false;
    }
    // sws_getCachedContext reuses the old context while the parameters stay the same and builds a
    // new one when they change.
    this->sws = sws_getCachedContext(this->sws, f->width, f->height, AVPixelFormat(f->format), this->width,
                                     this->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!this->sws) {
      this->Fail("could not convert a picture");
      return false;
    }
    // A single BGRA plane is written straight into pixels, with rows width * 4 bytes apart.
    uint8_t* dst[4] = {this->pixels.data(), nullptr, nullptr, nullptr};
    const int dstPitch[4] = {this->width * 4, 0, 0, 0};
    if (sws_scale(this->sws, f->data, f->linesize, 0, f->height, dst, dstPitch) <= 0) {
      this->Fail("could not convert a picture");
      return false;
    }
    return true;
  }

  // Only the first reason is kept. Setting endOfFilm stops decoding, and the next part of Update
  // then completes the film.
  void Fail(const std::string& reason) {
    if (this->error.empty()) this->error = reason;
    this->failed = true;
    this->endOfFilm = true;
  }

  void Complete() {
    this->completed = true;
    this->eventPending = true;
  }

  Source source;
  AVIOContext* io = nullptr;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* dec = nullptr;
  SwsContext* sws = nullptr;
  // Holds a decoded frame that is not yet due, valid only while pendingValid is set.
  AVFrame* pending = nullptr;
  // Scratch frame holding the newest due frame of one Update until it is converted and released.
  AVFrame* due = nullptr;
  AVPacket* packet = nullptr;
  // -1 means no film is open or the film has no picture.
  int videoIndex = -1;
  int width = 0;
  int height = 0;
  // Seconds per stamp tick; 0 makes FrameTime ignore stamps.
  double timeBase = 0.0;
  double frameDuration = kDefaultFrameDuration;
  double soundOnlyDuration = 0.0;
  double startTime = 0.0;
  // The stamp time that maps to film time 0, chosen so the first stamped frame lands at the time
  // the guessed clock had reached.
  double firstStamp = 0.0;
  bool firstStampKnown = false;
  // Time of the last decoded frame, used to keep times in order and to time completion.
  double lastTime = 0.0;
  double pendingTime = 0.0;
  int numDecoded = 0;
  int serial = 0;
  bool running = false;
  bool completed = false;
  bool eventPending = false;
  bool endOfFilm = false;
  // Set once reading has ended and the decoder has been sent its null packet.
  bool draining = false;
  bool failed = false;
  bool pendingValid = false;
  int winX = 0, winY = 0, winW = 0, winH = 0;
  std::string error;
  std::vector<uint8_t> pixels;
};

}  // namespace

zpVideoPlayer* zpCreateFFmpegVideoPlayer() { return new FFmpegVideoPlayer; }

// On failure the player is deleted, the reason goes to error, and null is returned.
zpVideoPlayer* zpOpenFFmpegVideoMemory(const void* data, size_t size, std::string* error) {
  FFmpegVideoPlayer* p = new FFmpegVideoPlayer;
  if (!p->OpenMemory(data, size, error)) {
    delete p;
    return nullptr;
  }
  return p;
}
