/*
  The buffer layer under the DirectSound audio back end (zdsoundserver3):
  CSoundManager owns the sound device and makes sounds from files;
  CStaticSound holds a sound whole in memory as several copies of one
  buffer, so that it can play several times at once; CStreamSound plays a
  sound through one circular buffer refilled block by block while it plays.

      CSoundManager* mgr = new CSoundManager;
      if (mgr->Initialize(window, zpDSSCL_PRIORITY) < 0) ...      // no device
      mgr->SetPrimaryBufferFormat(2, 22050, 16);
      CStaticSound* shot = nullptr;
      mgr->Create(&shot, "sounds:shot.wav", zpDSBCAPS_CTRLVOLUME, zpDS3DALG_DEFAULT, 5);
      shot->Play(0, 0, -600, -1, 0, &index);                        // a free copy, or a random one
      CStreamSound* music = nullptr;
      mgr->CreateStreaming(&music, "sounds:music.ogg", zpDSBCAPS_CTRLVOLUME, zpDS3DALG_DEFAULT, 4, 0x8000);
      music->Play(0, zpDSBPLAY_LOOPING, 0, -1, 0, nullptr);
      ... every 20 ms: if (music->NeedsRefill()) music->RefillNextBlock(looped);
      delete shot; delete music; delete mgr;

  Files are read through zWavFile (".wav") or COggFile (".ogg"), chosen by
  the extension in lower case. Results are the sound API's numbers
  (platform/zpsound.h); failures are returned, and traced to the log. Files
  are outside input: one that is missing, undecodable or of another kind
  fails the creation with a log line. A static sound holds the whole
  decoded sound (at least 150 bytes, at most 64 MiB); a stream stops once
  the bytes played reach the bytes it read from its file.
*/
#pragma once

#include <cstdint>

#include "platform/zpsound.h"
#include "util/zstring.h"

class zAudioFile;
class CStaticSound;
class CStreamSound;

// The smallest buffer a static sound gets, in bytes.
const int zDSMinBufferBytes = 150;
// The most PCM a static sound may hold, in bytes.
const int zDSMaxStaticBytes = 64 * 1024 * 1024;
// The most copies a static sound may have.
const int zDSMaxCopies = 64;

class CSoundManager {
 public:
  // No device yet.
  CSoundManager();
  // Releases the device.
  ~CSoundManager();
  CSoundManager(const CSoundManager&) = delete;
  CSoundManager& operator=(const CSoundManager&) = delete;

  // Makes the default sound device and sets its cooperative level; the first failure, else 0.
  int Initialize(unsigned int window, int coopLevel);
  // Sets the output format; CO_E_NOTINITIALIZED without a device.
  int SetPrimaryBufferFormat(int channels, int frequency, int bits);
  // The primary buffer that carries the 3D listener (the caller deletes it); CO_E_NOTINITIALIZED without a device.
  int Get3DListenerInterface(zpSoundBuffer** listener);
  // A static sound of `numCopies` copies from a file.
  int Create(CStaticSound** sound, const char* fileName, uint32_t flags, int algorithm, int numCopies);
  // A streaming sound of `numBlocks` x `blockSize` bytes from a file.
  int CreateStreaming(CStreamSound** sound, const char* fileName, uint32_t flags, int algorithm, int numBlocks,
                      int blockSize);
  // Making sounds from memory is not offered: stops the program.
  int CreateFromMemory();
  // The device, null before Initialize.
  zpSound* GetDevice() const { return this->m_pDS; }

  // A new reader for the file's extension (".wav", ".ogg" in any case), or null (logged) for others.
  static zAudioFile* NewReader(const char* fileName);
  // Opens a reader for the file; null (logged) when it is of another kind or does not open.
  static zAudioFile* OpenReader(const char* fileName);
  // The PCM bytes a reader gives from its start (decoding when its size is unknown), stopping past `limit`.
  static int64_t CountBytes(zAudioFile* reader, int64_t limit);

 private:
  zpSound* m_pDS;
};

class CStaticSound {
 public:
  // Takes the copies (an array of `numBuffers` made with new[]), and the reader; fills the first copy.
  CStaticSound(zpSoundBuffer** buffers, int bufferSize, int numBuffers, zAudioFile* reader, uint32_t flags);
  // Releases the copies, frees the array and deletes the reader.
  virtual ~CStaticSound();
  CStaticSound(const CStaticSound&) = delete;
  CStaticSound& operator=(const CStaticSound&) = delete;

  // The copy `index` when it takes 3D parameters (made with zpDSBCAPS_CTRL3D).
  virtual int Get3DBufferInterface(int index, zpSoundBuffer** out);
  // Fills a buffer from the start of the file: the rest repeated or left silent.
  virtual int FillBufferWithSound(zpSoundBuffer* buffer, bool repeatIfShorter);
  // The first copy that does not play, else a random one; its index in `index`.
  virtual zpSoundBuffer* GetFreeBuffer(int* index);
  // The copy `index`, or null.
  virtual zpSoundBuffer* GetBuffer(int index);
  // Plays a free copy from its start with those settings (frequency -1: unchanged).
  virtual int Play(int priority, uint32_t flags, int32_t volume, int32_t frequency, int32_t pan, int* index);
  // Plays a free copy in 3D with those parameters.
  virtual int Play3D(const zpDS3DBuffer& params, int priority, uint32_t flags, int32_t volume, int32_t freqOffset,
                     int* index);
  // Stops one copy.
  virtual int Stop(int index);
  // Stops every copy.
  virtual int StopAll();
  // Rewinds one copy.
  virtual int Reset(int index);
  // Rewinds every copy.
  virtual int ResetAll();
  // True while copy `index` plays.
  virtual bool IsSoundPlaying(int index);
  // True while any copy plays.
  virtual bool IsAnyPlaying();

  // Gives a lost buffer its memory back; `restored` tells whether it was lost.
  int RestoreBuffer(zpSoundBuffer* buffer, bool* restored);
  // The number of copies.
  int GetNumBuffers() const { return this->m_dwNumBuffers; }
  // The size of each copy in bytes.
  int GetBufferSize() const { return this->m_dwDSBufferSize; }
  // The reader.
  zAudioFile* GetReader() const { return this->m_pWaveFile; }

 protected:
  zAudioFile* m_pWaveFile;
  zpSoundBuffer** m_apDSBuffer;
  int m_dwDSBufferSize;
  int m_dwNumBuffers;
  uint32_t m_dwCreationFlags;
  int64_t m_bytesFromFile;  // PCM bytes the last fill (and the refills after it) read from the file

 private:
  // Picks a free copy and refills it when it was lost; its index in `index`, the copy in `out`.
  int PrepareFreeBuffer(int* index, zpSoundBuffer** out);
};

class CStreamSound : public CStaticSound {
 public:
  // Takes the buffer and the reader; fills the whole buffer from the start of the file.
  CStreamSound(zpSoundBuffer* buffer, int bufferSize, zAudioFile* reader, int notifySize, uint32_t flags);
  // Deletes the reader, then releases the buffer.
  ~CStreamSound() override;

  // Rewinds the stream: counters cleared, reader and play position at the start.
  int ResetAll() override;
  // True while the buffer plays and fewer than 2 silent blocks were written.
  bool IsAnyPlaying() override;
  // Writes the next block from the file (or silence once it ended; from the start again when looped).
  virtual int RefillNextBlock(bool looped);

  // True when the write cursor lies in the block filled last.
  bool NeedsRefill();
  // PCM bytes read from the file since the last reset.
  int64_t GetBytesRead() const { return this->m_bytesFromFile; }
  // Bytes played since the last reset.
  int64_t GetBytesPlayed() const { return this->m_dwPlayProgress; }
  // Start of the block filled last.
  int GetLastBlockStart() const { return this->m_dwLastBlockStart; }
  // Offset of the next block to fill.
  int GetNextWriteOffset() const { return this->m_dwNextWriteOffset; }
  // True once the file ended and silence is written.
  bool IsFillingSilence() const { return this->m_bFillNextNotificationWithSilence; }

 private:
  int m_dwLastPlayPos;
  int64_t m_dwPlayProgress;
  int m_dwNotifySize;
  int m_dwLastBlockStart;
  int m_dwNextWriteOffset;
  bool m_bFillNextNotificationWithSilence;
  int m_silentBlocks;
};
