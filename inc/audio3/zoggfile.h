/*
  COggFile: turns an Ogg Vorbis file into 16-bit signed interleaved PCM.

  The file is read in 4096-byte pieces through an engine file object (so
  assigns and archives work) and decoded at the packet level with libogg and
  libvorbis (page sync, stream, header parsing, synthesis). Open parses the
  three Vorbis headers and logs the comments, channel count, rate and
  vendor; Read hands out whole sample frames, keeping decoded samples that
  did not fit for the next Read, so consecutive reads concatenate to the
  whole stream. A float sample becomes sample x 32767 truncated toward zero,
  clipped to -32768..32767; a batch with clipped samples is logged once.

      COggFile ogg;
      if (ogg.Open("sounds:music.ogg")) {
        const zWaveFormatEx* fmt = ogg.GetFormat();   // PCM, 16 bits
        while ((n = ogg.Read(buf, sizeof(buf))) > 0) ...
        ogg.Close();
      }

  GetSize answers 0: the decoded size is only known after decoding.
  Corrupt pages are logged and skipped; files that are no Ogg Vorbis
  streams make Open (and Reset) return false.
*/
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include "audio3/zaudiofile.h"

class zFile;

class COggFile : public zAudioFile {
 public:
  // Bytes handed to the page sync per file read.
  static const int ChunkSize = 4096;

  // A closed reader.
  COggFile();
  // Closes the reader when it is open.
  ~COggFile() override;
  // Opens the file and parses the Vorbis headers; false (logged) for anything else.
  bool Open(const zString& filename) override;
  // Clears the decoder and closes the file.
  void Close() override;
  // Decodes up to `bytesToRead` bytes (whole frames); returns the number of bytes written.
  int Read(void* buffer, int bytesToRead) override;
  // Restarts decoding at the start of the file; true when the headers could be read again.
  bool Reset() override;
  // Always 0 (unknown before decoding).
  int GetSize() override;
  // The PCM format (16 bits, the stream's channels and rate).
  zWaveFormatEx* GetFormat() override;
  // True once a Read reached the end of the stream.
  bool IsDone() const { return this->done; }
  // One decoded sample as 16 bits: x 32767 truncated toward zero, clipped to
  // -32768..32767 (setting `clipped`); not-a-number gives 0.
  static short FloatToPcm16(float sample, bool& clipped);

 private:
  // Parses the three headers from the start of the file; false (logged) on failure.
  bool InitDecoder();
  // Frees every libogg and libvorbis state that InitDecoder set up.
  void ClearDecoder();
  // Hands the next piece of the file to the page sync; the bytes read.
  int FeedSync();
  // Moves up to `maxFrames` decoded frames into `out` at frame `atFrame`; the frames moved.
  int TakePcm(char* out, int atFrame, int maxFrames);

  bool done;
  zFile* file;
  zWaveFormatEx format;
  int bytes;
  char* syncBuffer;

  ogg_sync_state oy;
  ogg_stream_state os;
  ogg_page og;
  ogg_packet op;
  vorbis_info vi;
  vorbis_comment vc;
  vorbis_dsp_state vd;
  vorbis_block vb;

  bool pcmPending;
  bool endOfStream;

  // Which libogg/libvorbis states hold memory that ClearDecoder must free.
  bool syncInit;
  bool streamInit;
  bool infoInit;
  bool dspInit;
  bool lastPageSeen;
};
