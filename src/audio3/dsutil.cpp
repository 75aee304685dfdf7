// The sound manager, static sounds and streaming sounds over the platform's
// sound device.
#include "audio3/dsutil.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "audio3/zaudiofile.h"
#include "audio3/zoggfile.h"
#include "audio3/zwavfile.h"
#include "kernel/ztypes.h"
#include "mathlib/zmath.h"

// Wraps the platform sound device behind CSoundManager, which opens a reader chosen by file
// extension and builds sounds from it. A static sound loads the whole file into one buffer and can
// keep up to zDSMaxCopies copies so that several plays overlap. A streaming sound reuses the same
// class with a single buffer split into blocks, which are refilled from the reader as playback
// moves on. Sounds own and delete their buffers and reader. Errors are negative int codes, and
// DS_TRACE hands a failing code and a message to zpSoundTrace, whose result callers return.
#define DS_TRACE(hr, msg) zpSoundTrace(__FILE__, __LINE__, (hr), (msg))

namespace {

zpSoundFormat ToSoundFormat(const zWaveFormatEx* f) {
  zpSoundFormat out;
  out.formatTag = f->wFormatTag;
  out.channels = f->nChannels;
  out.samplesPerSec = f->nSamplesPerSec;
  out.avgBytesPerSec = f->nAvgBytesPerSec;
  out.blockAlign = f->nBlockAlign;
  out.bitsPerSample = f->wBitsPerSample;
  return out;
}

// The byte of silence for a reader's format.
uint8_t SilenceOf(zAudioFile* reader) {
  const zWaveFormatEx* f = reader->GetFormat();
  // 8-bit samples are unsigned, with silence at 128; wider samples are signed, with silence at 0.
  return (f && f->wBitsPerSample == 8) ? 128 : 0;
}

}  // namespace

// --- CSoundManager ---

CSoundManager::CSoundManager() : m_pDS(nullptr) {}

CSoundManager::~CSoundManager() {
  delete this->m_pDS;
  this->m_pDS = nullptr;
}

// Any earlier device is deleted first. A failed start nulls the device so that later calls report
// not initialized, while a failed cooperative level keeps the device.
int CSoundManager::Initialize(unsigned int window, int coopLevel) {
  delete this->m_pDS;
  this->m_pDS = zpCreateSound();
  int hr = this->m_pDS->Initialise();
  if (hr < 0) {
    delete this->m_pDS;
    this->m_pDS = nullptr;
    return DS_TRACE(hr, "DirectSoundCreate8");
  }
  hr = this->m_pDS->SetCooperativeLevel(window, coopLevel);
  if (hr < 0) return DS_TRACE(hr, "SetCooperativeLevel");
  return zpDS_OK;
}

int CSoundManager::SetPrimaryBufferFormat(int channels, int frequency, int bits) {
  if (!this->m_pDS) return zpCO_E_NOTINITIALIZED;
  zpSoundBufferDesc desc;
  desc.flags = zpDSBCAPS_PRIMARYBUFFER;
  zpSoundBuffer* primary = nullptr;
  // The primary buffer is needed only to set the format and is deleted right after.
  int hr = this->m_pDS->CreateSoundBuffer(desc, &primary);
  if (hr < 0) return DS_TRACE(hr, "CreateSoundBuffer");
  hr = primary->SetFormat(zpMakeSoundFormat(channels, frequency, bits));
  delete primary;
  if (hr < 0) return DS_TRACE(hr, "SetFormat");
  return zpDS_OK;
}

int CSoundManager::Get3DListenerInterface(zpSoundBuffer** listener) {
  if (!listener) return zpE_INVALIDARG;
  *listener = nullptr;
  if (!this->m_pDS) return zpCO_E_NOTINITIALIZED;
  zpSoundBufferDesc desc;
  desc.flags = zpDSBCAPS_CTRL3D | zpDSBCAPS_PRIMARYBUFFER;
  zpSoundBuffer* primary = nullptr;
  // The caller receives the new buffer, and the manager keeps no pointer to it.
  const int hr = this->m_pDS->CreateSoundBuffer(desc, &primary);
  if (hr < 0) return DS_TRACE(hr, "CreateSoundBuffer");
  *listener = primary;
  return zpDS_OK;
}

zAudioFile* CSoundManager::NewReader(const char* fileName) {
  zString name(fileName);
  // The extension after the last dot picks the reader and is compared in lower case, so ".WAV"
  // works too; a name without a dot gets no reader.
  const char* dot = strrchr(fileName, '.');
  zString ext(dot ? dot : "");
  ext.ToLower();
  if (0 == strcmp(ext.Get(), ".wav")) return new zWavFile;
  if (0 == strcmp(ext.Get(), ".ogg")) return new COggFile;
  z_printf("Audio file format not supported: %s\n", fileName);
  return nullptr;
}

zAudioFile* CSoundManager::OpenReader(const char* fileName) {
  zAudioFile* reader = NewReader(fileName);
  if (!reader) return nullptr;
  if (!reader->Open(fileName)) {
    z_printf("CSoundManager: cannot read the sound file '%s'\n", fileName);
    delete reader;
    return nullptr;
  }
  return reader;
}

// A positive size from the reader is returned at once; otherwise the data is decoded in 64 KiB
// chunks. Counting stops once it passes the limit, so any result above the limit means too big
// without decoding the rest. The reader is reset before and after counting.
int64_t CSoundManager::CountBytes(zAudioFile* reader, int64_t limit) {
  const int size = reader->GetSize();
  if (size > 0) return size;
  // The size is only known by decoding: count what the reader gives.
  if (!reader->Reset()) return 0;
  std::vector<char> chunk(65536);
  int64_t total = 0;
  for (;;) {
    const int n = reader->Read(chunk.data(), (int)chunk.size());
    if (n <= 0) break;
    total += n;
    if (total > limit) break;
  }
  reader->Reset();
  return total;
}

int CSoundManager::Create(CStaticSound** sound, const char* fileName, uint32_t flags, int algorithm, int numCopies) {
  if (!this->m_pDS) return zpCO_E_NOTINITIALIZED;
  if (!fileName || !sound || numCopies == 0) return zpE_INVALIDARG;
  *sound = nullptr;
  if (numCopies < 1 || numCopies > zDSMaxCopies) {
    z_printf("CSoundManager::Create(): %d copies of '%s' asked for; 1 to %d can be made\n", numCopies, fileName,
             zDSMaxCopies);
    return zpE_INVALIDARG;
  }

  zAudioFile* reader = OpenReader(fileName);
  if (!reader) return zpE_FAIL;
  const int64_t bytes = CountBytes(reader, zDSMaxStaticBytes);
  if (bytes > zDSMaxStaticBytes) {
    z_printf("CSoundManager::Create(): '%s' holds more than %d bytes of sound data\n", fileName, zDSMaxStaticBytes);
    delete reader;
    return zpE_INVALIDARG;
  }
  // A short sound still gets a buffer of zDSMinBufferBytes, and FillBufferWithSound pads the rest
  // with silence.
  const int bufferSize = bytes > zDSMinBufferBytes ? (int)bytes : zDSMinBufferBytes;

  const zpSoundFormat format = ToSoundFormat(reader->GetFormat());
  zpSoundBufferDesc desc;
  desc.flags = flags;
  desc.bufferBytes = (uint32_t)bufferSize;
  desc.format = &format;
  desc.algorithm = algorithm;

  zpSoundBuffer** copies = new zpSoundBuffer*[(size_t)numCopies];
  for (int i = 0; i < numCopies; i++) copies[i] = nullptr;
  int hrRet = zpDS_OK;
  int hr = this->m_pDS->CreateSoundBuffer(desc, &copies[0]);
  // The no-virtualization code from the first copy is kept so that it is returned if the remaining
  // copies succeed.
  if (hr == zpDS_NO_VIRTUALIZATION) hrRet = zpDS_NO_VIRTUALIZATION;
  if (hr < 0) {
    char msg[600];
    snprintf(msg, sizeof(msg),
             "CSoundManager::Create(): CreateSoundBuffer of '%s' failed (a stereo sound cannot be played as a 3D "
             "sound)",
             fileName);
    DS_TRACE(hr, msg);
    delete[] copies;
    delete reader;
    return hr;
  }
  for (int i = 1; i < numCopies; i++) {
    // With CTRLFX each copy is created as its own buffer; otherwise each copy is a duplicate of
    // the first.
    if (flags & zpDSBCAPS_CTRLFX) {
      hr = this->m_pDS->CreateSoundBuffer(desc, &copies[i]);
      if (hr < 0) DS_TRACE(hr, "CSoundManager::Create(): CreateSoundBuffer");
    } else {
      hr = this->m_pDS->DuplicateSoundBuffer(copies[0], &copies[i]);
      if (hr < 0) DS_TRACE(hr, "CSoundManager::Create(): DuplicateSoundBuffer");
    }
    if (hr < 0) {
      // Copies not yet made are still null from the initialising loop above.
      for (int k = 0; k < numCopies; k++) delete copies[k];
      delete[] copies;
      delete reader;
      return hr;
    }
  }
  *sound = new CStaticSound(copies, bufferSize, numCopies, reader, flags);
  // On success the new sound owns the array, each buffer and the reader.
  return hrRet;
}

int CSoundManager::CreateStreaming(CStreamSound** sound, const char* fileName, uint32_t flags, int algorithm,
                                   int numBlocks, int blockSize) {
  if (!this->m_pDS || !fileName || !sound) return zpE_INVALIDARG;
  *sound = nullptr;
  // The product is checked in 64 bits, so a block count and size that would overflow an int are
  // refused before the buffer size is computed.
  if (numBlocks < 1 || blockSize < 1 || (int64_t)numBlocks * blockSize > zDSMaxStaticBytes) {
    z_printf("CSoundManager::CreateStreaming(): %d blocks of %d bytes cannot be made\n", numBlocks, blockSize);
    return zpE_INVALIDARG;
  }
  zAudioFile* reader = OpenReader(fileName);
  if (!reader) return zpE_FAIL;

  const zpSoundFormat format = ToSoundFormat(reader->GetFormat());
  zpSoundBufferDesc desc;
  // GETCURRENTPOSITION2 is added to every streaming buffer, whose cursors NeedsRefill and
  // RefillNextBlock read; the block size becomes the amount refilled at a time.
  desc.flags = flags | zpDSBCAPS_GETCURRENTPOSITION2;
  desc.bufferBytes = (uint32_t)(numBlocks * blockSize);
  desc.format = &format;
  desc.algorithm = algorithm;
  zpSoundBuffer* buffer = nullptr;
  const int hr = this->m_pDS->CreateSoundBuffer(desc, &buffer);
  if (hr < 0) {
    DS_TRACE(hr, "CreateSoundBuffer");
    delete reader;
    return hr;
  }
  *sound = new CStreamSound(buffer, numBlocks * blockSize, reader, blockSize, flags);
  return zpDS_OK;
}

int CSoundManager::CreateFromMemory() { z_error("Sorry - not implemented yet"); }

// --- CStaticSound ---

CStaticSound::CStaticSound(zpSoundBuffer** buffers, int bufferSize, int numBuffers, zAudioFile* reader,
                           uint32_t flags)
    : m_pWaveFile(reader),
      m_apDSBuffer(buffers),
      m_dwDSBufferSize(bufferSize),
      m_dwNumBuffers(numBuffers),
      m_dwCreationFlags(flags),
      m_bytesFromFile(0) {
  // Only the first buffer is filled here, without repeating the file.
  if (this->m_apDSBuffer && this->m_dwNumBuffers > 0) this->FillBufferWithSound(this->m_apDSBuffer[0], false);
}

CStaticSound::~CStaticSound() {
  if (this->m_apDSBuffer) {
    for (int i = 0; i < this->m_dwNumBuffers; i++) delete this->m_apDSBuffer[i];
    delete[] this->m_apDSBuffer;
  }
  this->m_apDSBuffer = nullptr;
  delete this->m_pWaveFile;
  this->m_pWaveFile = nullptr;
}

// A buffer that was not lost gets S_FALSE and is left untouched. When restored is set, the caller
// must write the sound again, as the callers here do.
int CStaticSound::RestoreBuffer(zpSoundBuffer* buffer, bool* restored) {
  if (restored) *restored = false;
  if (!buffer) return zpCO_E_NOTINITIALIZED;
  uint32_t status = 0;
  int hr = buffer->GetStatus(&status);
  if (hr < 0) return DS_TRACE(hr, "GetStatus");
  if (!(status & zpDSBSTATUS_BUFFERLOST)) return zpS_FALSE;
  // The memory comes back only when the system lets it go.
  do {
    hr = buffer->Restore();
    // It waits 10 ms between tries for as long as the device reports the buffer still lost.
    if (hr == zpDSERR_BUFFERLOST) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (hr == zpDSERR_BUFFERLOST);
  if (restored) *restored = true;
  return hr < 0 ? hr : zpDS_OK;
}

int CStaticSound::FillBufferWithSound(zpSoundBuffer* buffer, bool repeatIfShorter) {
  if (!buffer || !this->m_pWaveFile) return zpCO_E_NOTINITIALIZED;
  int hr = this->RestoreBuffer(buffer, nullptr);
  if (hr < 0) return DS_TRACE(hr, "RestoreBuffer");
  void* p = nullptr;
  uint32_t n = 0;
  // The whole buffer is locked and written from the start of the file.
  hr = buffer->Lock(0, (uint32_t)this->m_dwDSBufferSize, &p, &n, nullptr, nullptr, 0);
  if (hr < 0) return DS_TRACE(hr, "Lock");
  uint8_t* out = static_cast<uint8_t*>(p);
  const uint8_t silence = SilenceOf(this->m_pWaveFile);
  this->m_pWaveFile->Reset();
  int read = n > 0 ? this->m_pWaveFile->Read(out, (int)n) : 0;
  if (read < 0) read = 0;
  // This records how many file bytes the buffer holds; CStreamSound compares its play progress
  // against this count.
  this->m_bytesFromFile = read;
  if (read == 0) {
    memset(out, silence, n);
  } else if ((uint32_t)read < n) {
    // Example: 3000 bytes of file in a 4096-byte buffer, with repeat on, leave 1096 bytes that are
    // filled by reading from the start of the file again.
    if (repeatIfShorter) {
      uint32_t filled = (uint32_t)read;
      while (filled < n) {
        this->m_pWaveFile->Reset();
        const int r = this->m_pWaveFile->Read(out + filled, (int)(n - filled));
        if (r <= 0) {
          // A rest too short for one whole frame: silence.
          memset(out + filled, silence, n - filled);
          break;
        }
        filled += (uint32_t)r;
      }
    } else {
      memset(out + read, silence, n - (uint32_t)read);
    }
  }
  buffer->Unlock(p, n, nullptr, 0);
  return zpDS_OK;
}

// Picks the first copy that is not playing. When all copies are playing, a random one is taken
// over, so a new play cuts it off; with 4 copies playing that is z_rand() % 4.
zpSoundBuffer* CStaticSound::GetFreeBuffer(int* index) {
  if (!this->m_apDSBuffer || this->m_dwNumBuffers <= 0) return nullptr;
  int i = 0;
  for (; i < this->m_dwNumBuffers; i++) {
    if (!this->m_apDSBuffer[i]) continue;
    uint32_t status = 0;
    this->m_apDSBuffer[i]->GetStatus(&status);
    if (!(status & zpDSBSTATUS_PLAYING)) break;
  }
  if (i == this->m_dwNumBuffers) i = z_rand() % this->m_dwNumBuffers;
  if (index) *index = i;
  return this->m_apDSBuffer[i];
}

zpSoundBuffer* CStaticSound::GetBuffer(int index) {
  if (!this->m_apDSBuffer || index < 0 || index >= this->m_dwNumBuffers) return nullptr;
  return this->m_apDSBuffer[index];
}

int CStaticSound::Get3DBufferInterface(int index, zpSoundBuffer** out) {
  if (!out) return zpE_INVALIDARG;
  *out = nullptr;
  if (!this->m_apDSBuffer) return zpCO_E_NOTINITIALIZED;
  if (index < 0 || index >= this->m_dwNumBuffers) return zpE_INVALIDARG;
  if (!(this->m_dwCreationFlags & zpDSBCAPS_CTRL3D)) return zpE_NOINTERFACE;
  *out = this->m_apDSBuffer[index];
  return zpDS_OK;
}

int CStaticSound::PrepareFreeBuffer(int* index, zpSoundBuffer** out) {
  if (!this->m_apDSBuffer) return zpCO_E_NOTINITIALIZED;
  zpSoundBuffer* buf = this->GetFreeBuffer(index);
  if (!buf) return DS_TRACE(zpE_FAIL, "GetFreeBuffer");
  bool restored = false;
  int hr = this->RestoreBuffer(buf, &restored);
  if (hr < 0) return DS_TRACE(hr, "RestoreBuffer");
  // A lost buffer has its sound written again before it is played.
  if (restored) {
    hr = this->FillBufferWithSound(buf, false);
    if (hr < 0) return DS_TRACE(hr, "FillBufferWithSound");
  }
  *out = buf;
  return zpDS_OK;
}

int CStaticSound::Play(int priority, uint32_t flags, int32_t volume, int32_t frequency, int32_t pan, int* index) {
  int i = 0;
  zpSoundBuffer* buf = nullptr;
  int hr = this->PrepareFreeBuffer(&i, &buf);
  if (hr < 0) return hr;
  if (this->m_dwCreationFlags & zpDSBCAPS_CTRLVOLUME) buf->SetVolume(volume);
  // A frequency of -1 keeps the buffer's current one. Volume, frequency and pan are set only if
  // the sound was created with the matching control flag.
  if (frequency != -1 && (this->m_dwCreationFlags & zpDSBCAPS_CTRLFREQUENCY)) {
    hr = buf->SetFrequency((uint32_t)frequency);
    if (hr < 0) return hr;
  }
  if (this->m_dwCreationFlags & zpDSBCAPS_CTRLPAN) buf->SetPan(pan);
  if (index) *index = i;
  // Playback always starts from the beginning of the buffer.
  buf->SetCurrentPosition(0);
  return buf->Play(0, (uint32_t)priority, flags);
}

int CStaticSound::Play3D(const zpDS3DBuffer& params, int priority, uint32_t flags, int32_t volume,
                         int32_t freqOffset, int* index) {
  int i = 0;
  zpSoundBuffer* buf = nullptr;
  int hr = this->PrepareFreeBuffer(&i, &buf);
  if (hr < 0) return hr;
  if (this->m_dwCreationFlags & zpDSBCAPS_CTRLFREQUENCY) {
    uint32_t freq = 0;
    buf->GetFrequency(&freq);
    // The offset is added to the buffer's current frequency.
    hr = buf->SetFrequency((uint32_t)((int64_t)freq + freqOffset));
    if (hr < 0) return hr;
  }
  if (this->m_dwCreationFlags & zpDSBCAPS_CTRLVOLUME) buf->SetVolume(volume);
  if (index) *index = i;
  zpSoundBuffer* b3d = nullptr;
  // The 3D interface is the copy's own buffer and is available only when the sound was created
  // with CTRL3D.
  hr = this->Get3DBufferInterface(i, &b3d);
  if (hr < 0) return DS_TRACE(hr, "Get3DBufferInterface");
  hr = b3d->Set3DParameters(params, zpDS3D_IMMEDIATE);
  if (hr >= 0) {
    buf->SetCurrentPosition(0);
    hr = buf->Play(0, (uint32_t)priority, flags);
  }
  return hr;
}

int CStaticSound::Stop(int index) {
  if (!this->m_apDSBuffer) return zpCO_E_NOTINITIALIZED;
  if (index < 0 || index >= this->m_dwNumBuffers) return zpE_INVALIDARG;
  return this->m_apDSBuffer[index]->Stop();
}

int CStaticSound::StopAll() {
  if (!this->m_apDSBuffer) return zpCO_E_NOTINITIALIZED;
  int hr = 0;
  // The codes are ORed together, so the result is negative if any stop failed, while success codes
  // can mix.
  for (int i = 0; i < this->m_dwNumBuffers; i++) hr |= this->m_apDSBuffer[i]->Stop();
  return hr;
}

int CStaticSound::Reset(int index) {
  if (!this->m_apDSBuffer) return zpCO_E_NOTINITIALIZED;
  if (index < 0 || index >= this->m_dwNumBuffers) return zpE_INVALIDARG;
  return this->m_apDSBuffer[index]->SetCurrentPosition(0);
}

int CStaticSound::ResetAll() {
  if (!this->m_apDSBuffer) return zpCO_E_NOTINITIALIZED;
  int hr = 0;
  for (int i = 0; i < this->m_dwNumBuffers; i++) hr |= this->m_apDSBuffer[i]->SetCurrentPosition(0);
  return hr;
}

bool CStaticSound::IsSoundPlaying(int index) {
  if (!this->m_apDSBuffer || index < 0 || index >= this->m_dwNumBuffers) return false;
  uint32_t status = 0;
  this->m_apDSBuffer[index]->GetStatus(&status);
  return (status & zpDSBSTATUS_PLAYING) != 0;
}

bool CStaticSound::IsAnyPlaying() {
  if (!this->m_apDSBuffer) return false;
  bool any = false;
  for (int i = 0; i < this->m_dwNumBuffers; i++) any |= this->IsSoundPlaying(i);
  return any;
}

// --- CStreamSound ---

namespace {

// A one-entry copy array for the base class.
zpSoundBuffer** OneBuffer(zpSoundBuffer* b) {
  // The base class takes ownership of this array and deletes it with delete[].
  zpSoundBuffer** a = new zpSoundBuffer*[1];
  a[0] = b;
  return a;
}

}  // namespace

// The buffer is one ring of blocks of notifySize bytes. Writing starts at block 0, and the
// last-block start begins at the final block, so 4 blocks of 1000 bytes give 3000.
CStreamSound::CStreamSound(zpSoundBuffer* buffer, int bufferSize, zAudioFile* reader, int notifySize,
                           uint32_t flags)
    : CStaticSound(OneBuffer(buffer), bufferSize, 1, reader, flags),
      m_dwLastPlayPos(0),
      m_dwPlayProgress(0),
      m_dwNotifySize(notifySize),
      m_dwLastBlockStart(bufferSize - notifySize),
      m_dwNextWriteOffset(0),
      m_bFillNextNotificationWithSilence(false),
      m_silentBlocks(0) {}

// The reader is deleted and nulled here, so the base destructor's delete sees null.
CStreamSound::~CStreamSound() {
  delete this->m_pWaveFile;
  this->m_pWaveFile = nullptr;
}

// Starts the stream over from the start of the file. The buffer data is written again only if the
// buffer was lost; otherwise later refills replace it block by block.
int CStreamSound::ResetAll() {
  if (!this->m_apDSBuffer || !this->m_pWaveFile) return zpCO_E_NOTINITIALIZED;
  this->m_dwLastPlayPos = 0;
  this->m_dwPlayProgress = 0;
  this->m_dwNextWriteOffset = 0;
  this->m_dwLastBlockStart = this->m_dwDSBufferSize - this->m_dwNotifySize;
  this->m_bFillNextNotificationWithSilence = false;
  this->m_silentBlocks = 0;
  this->m_bytesFromFile = 0;
  zpSoundBuffer* buf = this->m_apDSBuffer[0];
  bool restored = false;
  int hr = this->RestoreBuffer(buf, &restored);
  if (hr < 0) return DS_TRACE(hr, "RestoreBuffer");
  if (restored) {
    hr = this->FillBufferWithSound(buf, false);
    if (hr < 0) return DS_TRACE(hr, "FillBufferWithSound");
  }
  this->m_pWaveFile->Reset();
  return buf->SetCurrentPosition(0);
}

bool CStreamSound::IsAnyPlaying() {
  // After the file ends, blocks are written as silence, and two silent blocks count as finished
  // even while the buffer still plays.
  return this->IsSoundPlaying(0) && this->m_silentBlocks < 2;
}

bool CStreamSound::NeedsRefill() {
  if (!this->m_apDSBuffer) return false;
  uint32_t play = 0;
  uint32_t write = 0;
  if (this->m_apDSBuffer[0]->GetCurrentPosition(&play, &write) < 0) return false;
  // The range is the block written last, from m_dwLastBlockStart up to m_dwNextWriteOffset,
  // wrapping at the buffer end. Example: size 4000, blocks of 1000, from 3000 and to 0 give true
  // for a write cursor from 3000 to 3999.
  const uint32_t from = (uint32_t)this->m_dwLastBlockStart;
  const uint32_t to = (uint32_t)this->m_dwNextWriteOffset;
  if (from <= to) return write >= from && write < to;
  return write >= from || write < to;
}

int CStreamSound::RefillNextBlock(bool looped) {
  if (!this->m_apDSBuffer || !this->m_pWaveFile) return zpCO_E_NOTINITIALIZED;
  zpSoundBuffer* buf = this->m_apDSBuffer[0];
  bool restored = false;
  int hr = this->RestoreBuffer(buf, &restored);
  if (hr < 0) return DS_TRACE(hr, "RestoreBuffer");
  if (restored) {
    // The whole buffer is new again from the start of the file: the counts start over with it.
    hr = this->FillBufferWithSound(buf, false);
    if (hr < 0) return DS_TRACE(hr, "FillBufferWithSound");
    const int64_t readByFill = this->m_bytesFromFile;
    this->m_dwLastPlayPos = 0;
    this->m_dwPlayProgress = 0;
    this->m_dwNextWriteOffset = 0;
    this->m_dwLastBlockStart = this->m_dwDSBufferSize - this->m_dwNotifySize;
    this->m_bFillNextNotificationWithSilence = false;
    this->m_silentBlocks = 0;
    this->m_bytesFromFile = readByFill;
    buf->SetCurrentPosition(0);
    return zpDS_OK;
  }

  void* p1 = nullptr;
  uint32_t n1 = 0;
  void* p2 = nullptr;
  uint32_t n2 = 0;
  // One block is locked at the next write offset.
  hr = buf->Lock((uint32_t)this->m_dwNextWriteOffset, (uint32_t)this->m_dwNotifySize, &p1, &n1, &p2, &n2, 0);
  if (hr < 0) return DS_TRACE(hr, "Lock");
  // Blocks are expected to lie whole inside the buffer, so a lock that wraps into a second part is
  // undone and reported as unexpected.
  if (p2 != nullptr) {
    buf->Unlock(p1, n1, p2, n2);
    return zpE_UNEXPECTED;
  }
  uint8_t* out = static_cast<uint8_t*>(p1);
  const uint8_t silence = SilenceOf(this->m_pWaveFile);
  // After a short read without looping, each later block is pure silence and is counted for
  // IsAnyPlaying.
  if (this->m_bFillNextNotificationWithSilence) {
    this->m_silentBlocks++;
    memset(out, silence, n1);
  } else {
    int read = this->m_pWaveFile->Read(out, (int)n1);
    if (read < 0) read = 0;
    this->m_bytesFromFile += read;
    if ((uint32_t)read < n1) {
      if (looped) {
        uint32_t filled = (uint32_t)read;
        while (filled < n1) {
          this->m_pWaveFile->Reset();
          const int r = this->m_pWaveFile->Read(out + filled, (int)(n1 - filled));
          if (r <= 0) {
            // A file without sound data loops as silence.
            memset(out + filled, silence, n1 - filled);
            break;
          }
          this->m_bytesFromFile += r;
          filled += (uint32_t)r;
        }
      } else {
        memset(out + read, silence, n1 - (uint32_t)read);
        // This marks the end of the file: later blocks are silence, and playback stops once it
        // passes the bytes read from the file.
        this->m_bFillNextNotificationWithSilence = true;
      }
    }
  }
  buf->Unlock(p1, n1, nullptr, 0);

  uint32_t play = 0;
  buf->GetCurrentPosition(&play, nullptr);
  // A play cursor that moved backwards has wrapped. Example: size 4000, last position 3500 and now
  // 500 add 1000 to the progress.
  if ((int)play < this->m_dwLastPlayPos) {
    this->m_dwPlayProgress += this->m_dwDSBufferSize - this->m_dwLastPlayPos + (int)play;
  } else {
    this->m_dwPlayProgress += (int)play - this->m_dwLastPlayPos;
  }
  this->m_dwLastPlayPos = (int)play;
  // Played to the end of what the file gave: stop.
  if (this->m_bFillNextNotificationWithSilence && this->m_dwPlayProgress >= this->m_bytesFromFile) buf->Stop();
  this->m_dwLastBlockStart = this->m_dwNextWriteOffset;
  // Example: blocks of 1000 in 4000 bytes move the write offset from 3000 back to 0.
  this->m_dwNextWriteOffset = (this->m_dwNextWriteOffset + this->m_dwNotifySize) % this->m_dwDSBufferSize;
  return zpDS_OK;
}
