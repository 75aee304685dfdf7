/*
  zAudioFile: the reader interface through which sound code pulls PCM data
  out of sound files: open a file, ask its format and size, read bytes,
  rewind. zWavFile (RIFF WAVE) and COggFile (Ogg Vorbis) implement it.

      zWavFile wav;
      if (wav.Open("sounds:shot.wav")) {
        const zWaveFormatEx* fmt = wav.GetFormat();
        int n = wav.Read(buf, sizeof(buf));     // fewer bytes at the end, 0 after it
        wav.Reset();                            // back to the first sample
        wav.Close();
      }

  A reader must be closed before it dies.
*/
#pragma once

#include <cstdint>

#include "util/zstring.h"

// The format of PCM data, laid out as a RIFF "fmt " chunk (18 bytes);
// `cbSize` extra bytes follow the record in memory when it is not plain PCM.
#pragma pack(push, 1)
struct zWaveFormatEx {
  uint16_t wFormatTag;       // 1 = PCM
  uint16_t nChannels;        // interleaved channels
  uint32_t nSamplesPerSec;   // sample frames per second
  uint32_t nAvgBytesPerSec;  // nBlockAlign x nSamplesPerSec for PCM
  uint16_t nBlockAlign;      // bytes of one sample frame
  uint16_t wBitsPerSample;   // bits of one sample of one channel
  uint16_t cbSize;           // extra bytes after the record
};
#pragma pack(pop)

// The format tag of plain PCM.
static const uint16_t Z_WAVE_FORMAT_PCM = 1;

class zAudioFile {
 public:
  // A closed reader.
  zAudioFile();
  // Asserts that the reader was closed.
  virtual ~zAudioFile();
  // Opens a file; the base marks the reader open and returns true.
  virtual bool Open(const zString& filename);
  // Closes the reader.
  virtual void Close();
  // Reads up to `bytesToRead` bytes of PCM data; returns the number read (0 in the base).
  virtual int Read(void* buffer, int bytesToRead);
  // Rewinds to the first sample; true on success.
  virtual bool Reset();
  // The size of the PCM data in bytes (0 in the base and when unknown).
  virtual int GetSize();
  // The PCM format; the base stops the program.
  virtual zWaveFormatEx* GetFormat();
  // True while the reader is open.
  bool IsOpen() const { return this->isOpen; }

  zAudioFile(const zAudioFile&) = delete;
  zAudioFile& operator=(const zAudioFile&) = delete;

 protected:
  bool isOpen;
};
