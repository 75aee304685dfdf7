// COggFile: packet-level Ogg Vorbis decoding over an engine file object.
#include "audio3/zoggfile.h"

#include <cstring>

#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/ztypes.h"

// Zeroes every libogg and libvorbis structure. The *Init flags start false, so ClearDecoder
// releases only what InitDecoder has actually set up.
COggFile::COggFile()
    : done(false),
      file(nullptr),
      bytes(0),
      syncBuffer(nullptr),
      pcmPending(false),
      endOfStream(false),
      syncInit(false),
      streamInit(false),
      infoInit(false),
      dspInit(false),
      lastPageSeen(false) {
  memset(&this->format, 0, sizeof(this->format));
  memset(&this->oy, 0, sizeof(this->oy));
  memset(&this->os, 0, sizeof(this->os));
  memset(&this->og, 0, sizeof(this->og));
  memset(&this->op, 0, sizeof(this->op));
  memset(&this->vi, 0, sizeof(this->vi));
  memset(&this->vc, 0, sizeof(this->vc));
  memset(&this->vd, 0, sizeof(this->vd));
  memset(&this->vb, 0, sizeof(this->vb));
}

// Closes only when open, because Close asserts that a file object is present.
COggFile::~COggFile() {
  if (this->IsOpen()) this->Close();
}

// Gets a file object from the file server, then has InitDecoder parse all three Vorbis headers.
// Any failure frees the decoder state and the file object and leaves file null, so Open can be
// called again. isOpen is set only after both steps succeed.
bool COggFile::Open(const zString& filename) {
  z_assert(0 == this->file);
  z_assert(!this->IsOpen());
  zFileServer2* fs = zFileServer2::Instance();
  z_assert(fs);
  this->file = fs->NewFileObject();
  if (!this->file->Open(filename.Get(), "rb")) {
    z_printf("COggFile::Open: cannot open '%s'\n", filename.Get());
    this->file->Release();
    this->file = nullptr;
    return false;
  }
  // InitDecoder may stop partway; ClearDecoder frees just the parts whose flags it had set.
  if (!this->InitDecoder()) {
    this->ClearDecoder();
    this->file->Close();
    this->file->Release();
    this->file = nullptr;
    return false;
  }
  this->isOpen = true;
  return true;
}

// Releases the decoder structures first, then the file, then the base class state.
void COggFile::Close() {
  z_assert(0 != this->file);
  this->ClearDecoder();
  this->file->Close();
  this->file->Release();
  this->file = nullptr;
  zAudioFile::Close();
}

// Rewinds by rereading the headers from byte 0 and rebuilding the whole decoder. If this fails,
// dspInit stays false, so Read then returns 0 with a zeroed buffer.
bool COggFile::Reset() {
  z_assert(0 != this->file);
  this->ClearDecoder();
  if (!this->file->Seek(0, zFile::START)) return false;
  if (!this->InitDecoder()) {
    this->ClearDecoder();
    return false;
  }
  return true;
}

// Reports 0 for every Ogg file, so callers cannot size a buffer from it.
int COggFile::GetSize() {
  z_assert(0 != this->file);
  return 0;
}

// InitDecoder fills format from the identification header; until then it is all zeros.
zWaveFormatEx* COggFile::GetFormat() {
  z_assert(0 != this->file);
  return &this->format;
}

// Gets a ChunkSize buffer from the sync layer, reads up to that many bytes from the file and
// commits the count. A negative read counts as 0. Callers treat a 0 return as end of input, and
// bytes keeps the last count.
int COggFile::FeedSync() {
  this->syncBuffer = ogg_sync_buffer(&this->oy, ChunkSize);
  int n = this->syncBuffer ? this->file->Read(this->syncBuffer, ChunkSize) : 0;
  if (n < 0) n = 0;
  ogg_sync_wrote(&this->oy, n);
  this->bytes = n;
  return n;
}

// Releases in reverse order of setup: stream, then block and dsp, then comment and info, then
// sync. Every flag is reset, so a second call does nothing.
void COggFile::ClearDecoder() {
  if (this->streamInit) ogg_stream_clear(&this->os);
  if (this->dspInit) {
    vorbis_block_clear(&this->vb);
    vorbis_dsp_clear(&this->vd);
  }
  if (this->infoInit) {
    vorbis_comment_clear(&this->vc);
    vorbis_info_clear(&this->vi);
  }
  if (this->syncInit) ogg_sync_clear(&this->oy);
  this->streamInit = this->dspInit = this->infoInit = this->syncInit = false;
  this->syncBuffer = nullptr;
}

// Order of setup: reset the playback flags and sync, take the identification header from the first
// page, loop for the comment and setup headers, then fill format and start synthesis. Each failure
// returns false, and the flags set so far tell ClearDecoder what to free.
bool COggFile::InitDecoder() {
  z_assert(0 != this->file);
  this->done = false;
  this->pcmPending = false;
  this->endOfStream = false;
  this->lastPageSeen = false;
  this->bytes = 0;
  // Zeroed again so that a call after ClearDecoder starts from the same state as the constructor.
  memset(&this->oy, 0, sizeof(this->oy));
  memset(&this->os, 0, sizeof(this->os));
  memset(&this->og, 0, sizeof(this->og));
  memset(&this->op, 0, sizeof(this->op));
  memset(&this->vi, 0, sizeof(this->vi));
  memset(&this->vc, 0, sizeof(this->vc));
  memset(&this->vd, 0, sizeof(this->vd));
  memset(&this->vb, 0, sizeof(this->vb));
  ogg_sync_init(&this->oy);
  this->syncInit = true;

  // The first page holds the identification header.
  this->FeedSync();
  // Only the first chunk read is searched, so the first page must lie within the first ChunkSize
  // bytes.
  if (ogg_sync_pageout(&this->oy, &this->og) != 1) {
    if (this->bytes < ChunkSize) z_printf("COggFile::Open:Done.\n");
    z_printf("COggFile::Open:Input does not appear to be an Ogg bitstream.\n");
    return false;
  }
  // Binds the stream to the first page's serial number; pages with other serial numbers are
  // refused later by pagein.
  ogg_stream_init(&this->os, ogg_page_serialno(&this->og));
  this->streamInit = true;
  vorbis_info_init(&this->vi);
  vorbis_comment_init(&this->vc);
  this->infoInit = true;
  if (ogg_stream_pagein(&this->os, &this->og) < 0) {
    z_printf("COggFile::Open:Error reading first page of Ogg bitstream data.\n");
    return false;
  }
  if (ogg_stream_packetout(&this->os, &this->op) != 1) {
    z_printf("COggFile::Open:Error reading initial header packet.\n");
    return false;
  }
  if (vorbis_synthesis_headerin(&this->vi, &this->vc, &this->op) < 0) {
    z_printf("COggFile::Open:This Ogg bitstream does not contain Vorbis audio data.\n");
    return false;
  }

  // The comment and setup headers.
  int i = 0;
  // i counts the comment and setup headers. The middle loop drains the pages already buffered, and
  // the innermost loop drains packets from each page. When no complete page is left, another chunk
  // is read. For example, if both headers sit in the second page, i reaches 2 in one pass of the
  // innermost loop.
  while (i < 2) {
    while (i < 2) {
      int result = ogg_sync_pageout(&this->oy, &this->og);
      if (result == 0) break;
      if (result == 1) {
        ogg_stream_pagein(&this->os, &this->og);
        while (i < 2) {
          result = ogg_stream_packetout(&this->os, &this->op);
          if (result == 0) break;
          if (result < 0 || vorbis_synthesis_headerin(&this->vi, &this->vc, &this->op) < 0) {
            z_printf("COggFile::Open:Corrupt secondary header.  Exiting.\n");
            return false;
          }
          i++;
        }
      }
    }
    // FeedSync is evaluated before the i < 2 test, so one more chunk is read even after both
    // headers are found. Those bytes stay in the sync buffer for Read.
    if (this->FeedSync() == 0 && i < 2) {
      z_printf("COggFile::Open:End of file before finding all Vorbis headers!\n");
      return false;
    }
  }

  for (int c = 0; c < this->vc.comments; c++) {
    if (this->vc.user_comments[c]) z_printf("COggFile::Open:%s\n", this->vc.user_comments[c]);
  }
  z_printf("COggFile::Open:\nBitstream is %d channel, %ldHz\n", this->vi.channels, this->vi.rate);
  z_printf("COggFile::Open:Encoded by: %s\n\n", this->vc.vendor ? this->vc.vendor : "");

  if (this->vi.channels < 1 || this->vi.rate < 1) {
    z_printf("COggFile::Open:This Ogg bitstream does not contain Vorbis audio data.\n");
    return false;
  }
  // Output is always 16-bit interleaved PCM. For example, 2 channels at 44100 Hz give nBlockAlign
  // 4 and nAvgBytesPerSec 176400.
  this->format.wFormatTag = Z_WAVE_FORMAT_PCM;
  this->format.nChannels = (uint16_t)this->vi.channels;
  this->format.nSamplesPerSec = (uint32_t)this->vi.rate;
  this->format.wBitsPerSample = 16;
  this->format.nBlockAlign = (uint16_t)(this->vi.channels * 2);
  this->format.nAvgBytesPerSec = this->format.nBlockAlign * this->format.nSamplesPerSec;
  this->format.cbSize = 0;

  if (vorbis_synthesis_init(&this->vd, &this->vi) != 0) {
    z_printf("COggFile::Open:Corrupt secondary header.  Exiting.\n");
    return false;
  }
  vorbis_block_init(&this->vd, &this->vb);
  this->dspInit = true;
  return true;
}

// Scales a float sample by 32767 and clamps it. For example, 1.5 gives 49150.5, which clamps to
// 32767 and sets clipped; -0.5 gives -16383.5, which truncates to -16383. A NaN fails both
// comparisons and returns 0. clipped is only ever set here, never cleared.
short COggFile::FloatToPcm16(float sample, bool& clipped) {
  const float v = sample * 32767.0f;
  if (v > 32767.0f) {
    clipped = true;
    return 32767;
  }
  if (v < -32768.0f) {
    clipped = true;
    return -32768;
  }
  if (v != v) return 0;  // not a number
  return (short)(int)v;  // truncated toward zero
}

// Copies up to maxFrames decoded frames into out, interleaved, starting at frame atFrame, then
// tells the decoder how many it consumed. For example, with 2 channels, atFrame 10 and channel 1,
// the first sample goes at byte (10*2+1)*2 = 42, and each later one is 4 bytes on.
int COggFile::TakePcm(char* out, int atFrame, int maxFrames) {
  float** pcm = nullptr;
  const int avail = vorbis_synthesis_pcmout(&this->vd, &pcm);
  // Returns 0 when the decoder holds no PCM; Read then falls through to packets and pages.
  if (avail <= 0 || maxFrames <= 0) return 0;
  const int n = avail < maxFrames ? avail : maxFrames;
  const int channels = this->vi.channels;
  bool clipped = false;
  // The caller's buffer need not be aligned for 16-bit values: samples are copied in bytewise.
  char* base = out;
  for (int i = 0; i < channels; i++) {
    const float* mono = pcm[i];
    size_t pos = ((size_t)atFrame * channels + i) * sizeof(short);
    for (int j = 0; j < n; j++) {
      const short v = FloatToPcm16(mono[j], clipped);
      memcpy(base + pos, &v, sizeof(v));
      pos += (size_t)channels * sizeof(short);
    }
  }
  if (clipped) z_printf("Clipping in frame %ld\n", (long)this->vd.sequence);
  vorbis_synthesis_read(&this->vd, n);
  return n;
}

// Zeroes the buffer first, so a short read leaves silence at the tail. The loop takes, in order:
// pending PCM, then stream packets, then buffered pages, then another file chunk. Only whole
// frames are returned: 10 bytes with 2 channels give 2 frames, or 8 bytes.
int COggFile::Read(void* buffer, int bytesToRead) {
  z_assert(0 != this->file);
  z_assert(0 != buffer);
  z_assert(0 < bytesToRead);
  memset(buffer, 0, (size_t)bytesToRead);
  if (!this->dspInit) return 0;  // a failed Reset left no decoder

  char* out = static_cast<char*>(buffer);
  const int frameBytes = this->vi.channels * 2;
  // A request smaller than one frame gives wanted 0, and Read returns 0 with the buffer zeroed.
  const int wanted = bytesToRead / frameBytes;
  int written = 0;
  while (written < wanted) {
    // Samples still waiting in the decoder come first.
    const int got = this->TakePcm(out, written, wanted - written);
    if (got > 0) {
      written += got;
      continue;
    }
    // Then the packets the stream holds.
    int r = ogg_stream_packetout(&this->os, &this->op);
    if (r > 0) {
      // A packet that fails synthesis is dropped without producing PCM.
      if (vorbis_synthesis(&this->vb, &this->op) == 0) vorbis_synthesis_blockin(&this->vd, &this->vb);
      continue;
    }
    if (r < 0) continue;  // a hole in the data: skip to the next packet
    // Then the next page.
    if (this->endOfStream) break;
    // The end-of-stream page was accepted earlier, and packetout has now returned 0, so its
    // packets are drained and decoding ends.
    if (this->lastPageSeen) {
      this->endOfStream = true;
      break;
    }
    r = ogg_sync_pageout(&this->oy, &this->og);
    if (r > 0) {
      // A page of another stream (a chained file) is refused by pagein and skipped.
      if (ogg_stream_pagein(&this->os, &this->og) == 0 && ogg_page_eos(&this->og)) this->lastPageSeen = true;
      continue;
    }
    if (r < 0) {
      z_printf("Corrupt or missing data in bitstream; continuing...\n");
      continue;
    }
    // With no page buffered and nothing more in the file, the next pass ends the loop.
    if (this->FeedSync() == 0) this->endOfStream = true;
  }
  // pcmPending means the request was filled completely; done means the stream ran out before it
  // was.
  this->pcmPending = (written == wanted && wanted > 0);
  if (written < wanted) this->done = true;
  return written * frameBytes;
}
