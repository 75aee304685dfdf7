/*
  zWavFile: reads RIFF WAVE files through the engine's file layer (zFile),
  so WAV files behind assigns ("sounds:shot.wav") and inside archives work.

  Open walks the RIFF chunks by name: it needs a "RIFF" chunk of form
  "WAVE" holding a "fmt " chunk of at least 16 bytes and a "data" chunk;
  other chunks ("LIST", "fact", ...) are skipped wherever they stand. Every
  chunk size is checked against the file: a data chunk that claims more
  bytes than the file holds is refused, as is anything that is not a RIFF
  WAVE file. Failures are logged and Open returns false.

      zWavFile wav;
      if (wav.Open("sounds:shot.wav")) {
        int bytes = wav.GetSize();            // bytes of sample data
        wav.Read(buf, n);                     // up to n bytes of the data chunk
        wav.Close();
      }
*/
#pragma once

#include "audio3/zaudiofile.h"

class zFile;

class zWavFile : public zAudioFile {
 public:
  // A closed reader.
  zWavFile();
  // Closes the file when it is still open.
  ~zWavFile() override;
  // Opens a WAV file and reads its format; false (logged) when it cannot be opened or is no WAV file.
  bool Open(const zString& filename) override;
  // Frees the format and closes the file.
  void Close() override;
  // Reads up to `bytesToRead` bytes of the data chunk; returns the number read (0 at its end).
  int Read(void* buffer, int bytesToRead) override;
  // Goes back to the start of the data chunk.
  bool Reset() override;
  // The size of the data chunk in bytes.
  int GetSize() override;
  // The format record (with its extra bytes after it).
  zWaveFormatEx* GetFormat() override;

 private:
  // Walks the chunks; fills the format, the data position and size. False when the file is no usable WAV.
  bool ReadHeader();

  zWaveFormatEx* m_pwfx;   // owned; null while closed
  zFile* file;             // the engine file; null while closed
  int dataOffset;          // file position of the first sample byte
  int dataRemaining;       // bytes of the data chunk not read yet
  int dataSize;            // bytes of the data chunk
};
