// zpSound: the sound device's buffers and their calls, shared by every
// backend. The mixer itself is in zpsound_mix.cpp.
#include "platform/zpsound.h"

#include <cmath>
#include <cstring>
#include <new>

#include "kernel/ztypes.h"

namespace {

// When null, zpCreateSound makes the SDL device; zpSetSoundFactory replaces it for every later
// zpCreateSound call.
zpSound* (*g_soundFactory)() = nullptr;

bool Finite(const zpSoundVec& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A PCM format the mixer can play.
bool ValidFormat(const zpSoundFormat& f) {
  // Only formatTag 1 passes, and blockAlign must equal the bytes of one frame: stereo at 16 bits
  // needs 2*16/8=4.
  if (f.formatTag != 1) return false;
  if (f.channels != 1 && f.channels != 2) return false;
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
  if (f.samplesPerSec < zpDSBFREQUENCY_MIN || f.samplesPerSec > zpDSBFREQUENCY_MAX) return false;
  return f.blockAlign == f.channels * f.bitsPerSample / 8;
}

// The size field must equal this struct's size. maxDistance may be below minDistance: the mixer
// then uses minDistance as both.
bool Valid3D(const zpDS3DBuffer& p) {
  if (p.size != sizeof(zpDS3DBuffer)) return false;
  if (!Finite(p.position) || !Finite(p.velocity) || !Finite(p.coneOrientation)) return false;
  if (p.insideConeAngle > 360 || p.outsideConeAngle > 360) return false;
  if (p.coneOutsideVolume < zpDSBVOLUME_MIN || p.coneOutsideVolume > zpDSBVOLUME_MAX) return false;
  if (!std::isfinite(p.minDistance) || !std::isfinite(p.maxDistance)) return false;
  if (p.minDistance < 0.0f || p.maxDistance < 0.0f) return false;
  return p.mode <= zpDS3DMODE_DISABLE;
}

bool ValidListener(const zpDS3DListener& p) {
  if (p.size != sizeof(zpDS3DListener)) return false;
  if (!Finite(p.position) || !Finite(p.velocity) || !Finite(p.orientFront) || !Finite(p.orientTop)) return false;
  // Written as !(x > 0) so that a NaN distance factor fails too; the rolloff and Doppler tests
  // below reject NaN the same way.
  if (!(p.distanceFactor > 0.0f) || !std::isfinite(p.distanceFactor)) return false;
  if (!(p.rolloffFactor >= 0.0f && p.rolloffFactor <= 10.0f)) return false;
  return p.dopplerFactor >= 0.0f && p.dopplerFactor <= 10.0f;
}

}  // namespace

// Nothing is checked here: zpMakeSoundFormat(2, 22050, 16) gives blockAlign 4 and avgBytesPerSec
// 88200, and a bad argument gives a format that ValidFormat refuses.
zpSoundFormat zpMakeSoundFormat(int channels, int rate, int bits) {
  zpSoundFormat f;
  f.formatTag = 1;
  f.channels = (uint16_t)channels;
  f.samplesPerSec = (uint32_t)rate;
  f.bitsPerSample = (uint16_t)bits;
  f.blockAlign = (uint16_t)(channels * bits / 8);
  f.avgBytesPerSec = f.blockAlign * f.samplesPerSec;
  return f;
}

zpSound* zpCreateSound() { return g_soundFactory ? g_soundFactory() : zpNewSdlSound(); }

void zpSetSoundFactory(zpSound* (*factory)()) { g_soundFactory = factory; }

// Returns hr unchanged, so a call can wrap a returned code and still pass it on.
int zpSoundTrace(const char* file, int line, int32_t hr, const char* message) {
  z_printf("%s(%d): %s hr=0x%08x\n", file ? file : "?", line, message ? message : "", (unsigned)hr);
  return hr;
}

// --- zpSoundBuffer ---

zpSoundBuffer::zpSoundBuffer(zpSound* owner, uint32_t flags)
    : owner(owner),
      flags(flags),
      bytes(0),
      frames(0),
      position(0),
      playing(false),
      looping(false),
      lost(false),
      failRestores(0),
      locked(false),
      volume(0),
      pan(0),
      frequency(0),
      deferred3DPending(false) {}

// Takes the buffer off its device's list; when the device has gone first, owner is already null
// and nothing is touched.
zpSoundBuffer::~zpSoundBuffer() {
  if (this->owner) this->owner->RemoveBuffer(this);
}

// A buffer whose device was destroyed reports uninitialised. Every buffer call holds the device's
// mixLock, so it never runs during a Mix. The mutex is recursive because Lock calls
// GetCurrentPosition, which takes the lock again.
#define ZP_BUFFER_CALL()                                        \
  if (!this->owner) return zpDSERR_UNINITIALIZED;               \
  std::lock_guard<std::recursive_mutex> guard(this->owner->mixLock)

int zpSoundBuffer::GetStatus(uint32_t* status) {
  ZP_BUFFER_CALL();
  if (!status) return zpDSERR_INVALIDPARAM;
  uint32_t s = 0;
  // LOCSOFTWARE is reported whenever the buffer plays, since CreateSoundBuffer refuses hardware
  // buffers.
  if (this->playing) s |= zpDSBSTATUS_PLAYING | zpDSBSTATUS_LOCSOFTWARE;
  if (this->playing && this->looping) s |= zpDSBSTATUS_LOOPING;
  if (this->lost) s |= zpDSBSTATUS_BUFFERLOST;
  *status = s;
  return zpDS_OK;
}

int zpSoundBuffer::GetFormat(zpSoundFormat* format) {
  ZP_BUFFER_CALL();
  if (!format) return zpDSERR_INVALIDPARAM;
  *format = this->IsPrimary() ? this->owner->output : this->format;
  return zpDS_OK;
}

int zpSoundBuffer::SetFormat(const zpSoundFormat& format) {
  ZP_BUFFER_CALL();
  if (!this->IsPrimary()) return zpDSERR_INVALIDCALL;
  if (this->owner->coopLevel < zpDSSCL_PRIORITY) return zpDSERR_PRIOLEVELNEEDED;
  if (!ValidFormat(format)) return zpDSERR_BADFORMAT;
  const zpSoundFormat old = this->owner->output;
  this->owner->output = format;
  // The caller's avgBytesPerSec is not trusted and is recomputed from blockAlign and the rate.
  this->owner->output.avgBytesPerSec = format.blockAlign * format.samplesPerSec;
  // The new format is in place while the backend applies it; when the backend refuses, the old one
  // is restored and the call fails.
  if (!this->owner->ApplyOutputFormat(old, this->owner->output)) {
    this->owner->output = old;
    return zpDSERR_GENERIC;
  }
  return zpDS_OK;
}

int zpSoundBuffer::Lock(uint32_t offset, uint32_t count, void** p1, uint32_t* n1, void** p2, uint32_t* n2,
                        uint32_t lockFlags) {
  ZP_BUFFER_CALL();
  // A primary buffer has no sample data to lock.
  if (this->IsPrimary()) return zpDSERR_PRIOLEVELNEEDED;
  if (!p1 || !n1) return zpDSERR_INVALIDPARAM;
  if (this->lost) return zpDSERR_BUFFERLOST;
  if (lockFlags & zpDSBLOCK_FROMWRITECURSOR) {
    uint32_t play = 0;
    // Only the write cursor is used, and it replaces the caller's offset.
    this->GetCurrentPosition(&play, &offset);
  }
  if (lockFlags & zpDSBLOCK_ENTIREBUFFER) count = this->bytes;
  if (offset >= this->bytes || count == 0 || count > this->bytes) return zpDSERR_INVALIDPARAM;
  uint8_t* base = this->data->data();
  // A lock that runs past the end wraps to the start. With bytes=1000, offset=900 and count=300,
  // the first part is 100 bytes at base+900 and the second is 200 bytes at base. Without p2 or n2,
  // only the first part is handed out.
  const uint32_t first = count < this->bytes - offset ? count : this->bytes - offset;
  *p1 = base + offset;
  *n1 = first;
  if (p2) *p2 = nullptr;
  if (n2) *n2 = 0;
  if (first < count && p2 && n2) {
    *p2 = base;
    *n2 = count - first;
  }
  this->locked = true;
  return zpDS_OK;
}

int zpSoundBuffer::Unlock(void* p1, uint32_t n1, void* p2, uint32_t n2) {
  ZP_BUFFER_CALL();
  if (this->IsPrimary() || !this->data) return zpDSERR_INVALIDCALL;
  const uint8_t* base = this->data->data();
  // A pointer must lie within the data and its count must fit before the end; a null pointer is
  // accepted only with a count of zero.
  auto inside = [&](void* p, uint32_t n) {
    if (!p) return n == 0;
    const uint8_t* q = static_cast<const uint8_t*>(p);
    return q >= base && q <= base + this->bytes && n <= (uint32_t)(base + this->bytes - q);
  };
  if (!inside(p1, n1) || !inside(p2, n2)) return zpDSERR_INVALIDPARAM;
  this->locked = false;
  return zpDS_OK;
}

int zpSoundBuffer::Play(uint32_t reserved, uint32_t priority, uint32_t playFlags) {
  ZP_BUFFER_CALL();
  if (reserved != 0) return zpDSERR_INVALIDPARAM;
  // Playing the primary buffer succeeds and changes nothing.
  if (this->IsPrimary()) return zpDS_OK;
  if (this->lost) return zpDSERR_BUFFERLOST;
  if (priority != 0 && !(this->flags & zpDSBCAPS_LOCDEFER)) return zpDSERR_INVALIDPARAM;
  this->playing = true;
  this->looping = (playFlags & zpDSBPLAY_LOOPING) != 0;
  return zpDS_OK;
}

int zpSoundBuffer::Stop() {
  ZP_BUFFER_CALL();
  this->playing = false;
  return zpDS_OK;
}

int zpSoundBuffer::Restore() {
  ZP_BUFFER_CALL();
  if (!this->lost) return zpDS_OK;
  // MarkLost sets failRestores: each Restore fails until the count runs out, and the next one
  // clears lost.
  if (this->failRestores > 0) {
    this->failRestores--;
    return zpDSERR_BUFFERLOST;
  }
  this->lost = false;
  return zpDS_OK;
}

int zpSoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
  ZP_BUFFER_CALL();
  if (this->IsPrimary() || this->frames == 0) {
    if (play) *play = 0;
    if (write) *write = 0;
    return zpDS_OK;
  }
  const uint32_t align = this->format.blockAlign;
  // position holds frames in 32.32 fixed point: the high half is the frame and the low half the
  // fraction the mixer's resampling leaves.
  const uint32_t frame = (uint32_t)(this->position >> 32) % this->frames;
  const uint32_t p = frame * align;
  uint32_t w = p;
  if (this->playing) {
    const uint32_t freq = this->frequency ? this->frequency : this->format.samplesPerSec;
    // While playing, the write cursor leads by one device period expressed in the buffer's own
    // rate. A period of 1024 frames at 44100 and a buffer at 22050 gives a 512-frame lead, wrapped
    // past the end.
    const uint64_t lead = (uint64_t)this->owner->GetPeriodFrames() * freq / this->owner->output.samplesPerSec;
    w = (uint32_t)((frame + lead) % this->frames) * align;
  }
  if (play) *play = p;
  if (write) *write = w;
  return zpDS_OK;
}

int zpSoundBuffer::SetCurrentPosition(uint32_t pos) {
  ZP_BUFFER_CALL();
  if (this->IsPrimary()) return zpDSERR_INVALIDCALL;
  if (pos >= this->bytes) return zpDSERR_INVALIDPARAM;
  // pos is rounded down to a frame and the fraction is dropped. A position in a trailing partial
  // frame starts again at 0: bytes=10 and blockAlign=4 give frames=2, and pos 9 gives frame 2,
  // reset to 0.
  uint32_t frame = pos / this->format.blockAlign;
  if (frame >= this->frames) frame = 0;
  this->position = (uint64_t)frame << 32;
  return zpDS_OK;
}

int zpSoundBuffer::SetVolume(int32_t v) {
  ZP_BUFFER_CALL();
  if (!(this->flags & zpDSBCAPS_CTRLVOLUME)) return zpDSERR_CONTROLUNAVAIL;
  if (v < zpDSBVOLUME_MIN || v > zpDSBVOLUME_MAX) return zpDSERR_INVALIDPARAM;
  this->volume = v;
  return zpDS_OK;
}

int zpSoundBuffer::GetVolume(int32_t* v) {
  ZP_BUFFER_CALL();
  if (!v) return zpDSERR_INVALIDPARAM;
  if (!(this->flags & zpDSBCAPS_CTRLVOLUME)) return zpDSERR_CONTROLUNAVAIL;
  *v = this->volume;
  return zpDS_OK;
}

int zpSoundBuffer::SetPan(int32_t p) {
  ZP_BUFFER_CALL();
  if (!(this->flags & zpDSBCAPS_CTRLPAN)) return zpDSERR_CONTROLUNAVAIL;
  if (p < zpDSBPAN_LEFT || p > zpDSBPAN_RIGHT) return zpDSERR_INVALIDPARAM;
  this->pan = p;
  return zpDS_OK;
}

int zpSoundBuffer::GetPan(int32_t* p) {
  ZP_BUFFER_CALL();
  if (!p) return zpDSERR_INVALIDPARAM;
  if (!(this->flags & zpDSBCAPS_CTRLPAN)) return zpDSERR_CONTROLUNAVAIL;
  *p = this->pan;
  return zpDS_OK;
}

int zpSoundBuffer::SetFrequency(uint32_t f) {
  ZP_BUFFER_CALL();
  if (!(this->flags & zpDSBCAPS_CTRLFREQUENCY) || this->IsPrimary()) return zpDSERR_CONTROLUNAVAIL;
  if (f != zpDSBFREQUENCY_ORIGINAL && (f < zpDSBFREQUENCY_MIN || f > zpDSBFREQUENCY_MAX)) return zpDSERR_INVALIDPARAM;
  // The value is stored as given; the getter and the mixer read a stored zero as the format's own
  // rate.
  this->frequency = f;
  return zpDS_OK;
}

int zpSoundBuffer::GetFrequency(uint32_t* f) {
  ZP_BUFFER_CALL();
  if (!f) return zpDSERR_INVALIDPARAM;
  if (!(this->flags & zpDSBCAPS_CTRLFREQUENCY) || this->IsPrimary()) return zpDSERR_CONTROLUNAVAIL;
  *f = this->frequency ? this->frequency : this->format.samplesPerSec;
  return zpDS_OK;
}

int zpSoundBuffer::Set3DParameters(const zpDS3DBuffer& p, uint32_t apply) {
  ZP_BUFFER_CALL();
  if (!(this->flags & zpDSBCAPS_CTRL3D) || this->IsPrimary()) return zpDSERR_CONTROLUNAVAIL;
  if (!Valid3D(p) || apply > zpDS3D_DEFERRED) return zpDSERR_INVALIDPARAM;
  // Deferred values wait in deferred3D until CommitDeferredSettings; until then the mixer and the
  // getter still use params3D.
  if (apply == zpDS3D_DEFERRED) {
    this->deferred3D = p;
    this->deferred3DPending = true;
  } else {
    this->params3D = p;
  }
  return zpDS_OK;
}

int zpSoundBuffer::Get3DParameters(zpDS3DBuffer* p) {
  ZP_BUFFER_CALL();
  if (!p) return zpDSERR_INVALIDPARAM;
  if (!(this->flags & zpDSBCAPS_CTRL3D) || this->IsPrimary()) return zpDSERR_CONTROLUNAVAIL;
  *p = this->params3D;
  return zpDS_OK;
}

int zpSoundBuffer::GetListenerParameters(zpDS3DListener* p) {
  ZP_BUFFER_CALL();
  if (!p) return zpDSERR_INVALIDPARAM;
  // The listener belongs to the device and is reached only through a primary buffer made with
  // CTRL3D.
  if (!this->IsPrimary() || !(this->flags & zpDSBCAPS_CTRL3D)) return zpE_NOINTERFACE;
  *p = this->owner->listener;
  return zpDS_OK;
}

int zpSoundBuffer::SetListenerParameters(const zpDS3DListener& p, uint32_t apply) {
  ZP_BUFFER_CALL();
  if (!this->IsPrimary() || !(this->flags & zpDSBCAPS_CTRL3D)) return zpE_NOINTERFACE;
  if (!ValidListener(p) || apply > zpDS3D_DEFERRED) return zpDSERR_INVALIDPARAM;
  if (apply == zpDS3D_DEFERRED) {
    this->owner->deferredListener = p;
    this->owner->deferredListenerPending = true;
  } else {
    this->owner->listener = p;
  }
  return zpDS_OK;
}

#undef ZP_BUFFER_CALL

// --- zpSound ---

zpSound::zpSound() : initialised(false), coopLevel(0), deferredListenerPending(false) {
  // The output starts as 22050 Hz, stereo, 16 bits until a SetFormat on the primary buffer changes
  // it.
  this->output = zpMakeSoundFormat(2, 22050, 16);
}

zpSound::~zpSound() {
  std::lock_guard<std::recursive_mutex> guard(this->mixLock);
  // Buffers can outlive the device: clearing owner makes their later calls return uninitialised
  // and keeps their destructors from touching it.
  for (zpSoundBuffer* b : this->buffers) b->owner = nullptr;
  this->buffers.clear();
}

void zpSound::RemoveBuffer(zpSoundBuffer* b) {
  std::lock_guard<std::recursive_mutex> guard(this->mixLock);
  for (size_t i = 0; i < this->buffers.size(); i++) {
    if (this->buffers[i] == b) {
      this->buffers.erase(this->buffers.begin() + (long)i);
      break;
    }
  }
  // owner is cleared even when b was not listed, so later calls on b fail cleanly.
  b->owner = nullptr;
}

// This base version accepts every change, so SetFormat rolls back only when a version that returns
// false is used.
bool zpSound::ApplyOutputFormat(const zpSoundFormat&, const zpSoundFormat&) { return true; }

int zpSound::SetCooperativeLevel(unsigned int, int level) {
  std::lock_guard<std::recursive_mutex> guard(this->mixLock);
  if (!this->initialised) return zpDSERR_UNINITIALIZED;
  if (level < zpDSSCL_NORMAL || level > zpDSSCL_WRITEPRIMARY) return zpDSERR_INVALIDPARAM;
  this->coopLevel = level;
  return zpDS_OK;
}

int zpSound::CreateSoundBuffer(const zpSoundBufferDesc& desc, zpSoundBuffer** out) {
  if (!out) return zpDSERR_INVALIDPARAM;
  *out = nullptr;
  std::lock_guard<std::recursive_mutex> guard(this->mixLock);
  if (!this->initialised) return zpDSERR_UNINITIALIZED;
  // coopLevel stays 0 until SetCooperativeLevel succeeds.
  if (this->coopLevel == 0) return zpDSERR_INVALIDCALL;
  if (desc.size != 36) return zpDSERR_INVALIDPARAM;
  const uint32_t f = desc.flags;
  if ((f & zpDSBCAPS_LOCHARDWARE) && (f & zpDSBCAPS_LOCSOFTWARE)) return zpDSERR_INVALIDPARAM;
  // A 3D buffer pans from its position, so 3D and pan controls are mutually exclusive.
  if ((f & zpDSBCAPS_CTRL3D) && (f & zpDSBCAPS_CTRLPAN)) return zpDSERR_INVALIDPARAM;
  if (f & zpDSBCAPS_LOCHARDWARE) return zpDSERR_UNSUPPORTED;  // every buffer is mixed in software

  if (f & zpDSBCAPS_PRIMARYBUFFER) {
    if (desc.bufferBytes != 0 || desc.format) return zpDSERR_INVALIDPARAM;
    zpSoundBuffer* b = new (std::nothrow) zpSoundBuffer(this, f);
    if (!b) return zpDSERR_OUTOFMEMORY;
    this->buffers.push_back(b);
    *out = b;
    return zpDS_OK;
  }

  if (!desc.format) return zpDSERR_INVALIDPARAM;
  if (!ValidFormat(*desc.format)) return zpDSERR_BADFORMAT;
  // A 3D buffer must be mono.
  if ((f & zpDSBCAPS_CTRL3D) && desc.format->channels != 1) return zpDSERR_INVALIDPARAM;
  if (desc.bufferBytes < zpDSBSIZE_MIN || desc.bufferBytes > zpDSBSIZE_MAX) return zpDSERR_INVALIDPARAM;
  // The buffer must hold at least one whole frame.
  if (desc.bufferBytes < desc.format->blockAlign) return zpDSERR_INVALIDPARAM;
  if (desc.algorithm < zpDS3DALG_DEFAULT || desc.algorithm > zpDS3DALG_HRTF_LIGHT) return zpDSERR_INVALIDPARAM;

  zpSoundBuffer* b = new (std::nothrow) zpSoundBuffer(this, f);
  if (!b) return zpDSERR_OUTOFMEMORY;
  try {
    b->data = std::make_shared<std::vector<uint8_t>>(desc.bufferBytes, (uint8_t)0);
  } catch (const std::bad_alloc&) {
    // The destructor takes the recursive lock again and finds b not yet listed, so deleting it
    // here leaves the list untouched.
    delete b;
    return zpDSERR_OUTOFMEMORY;
  }
  b->bytes = desc.bufferBytes;
  b->format = *desc.format;
  b->format.avgBytesPerSec = b->format.blockAlign * b->format.samplesPerSec;
  // Frames round down: 1001 bytes at blockAlign 4 give 250 frames, and the last byte is never
  // played.
  b->frames = desc.bufferBytes / desc.format->blockAlign;
  this->buffers.push_back(b);
  *out = b;
  const bool hrtf = desc.algorithm == zpDS3DALG_HRTF_FULL || desc.algorithm == zpDS3DALG_HRTF_LIGHT;
  // A 3D buffer asking for an HRTF algorithm is still made, but gets a distinct success code in
  // place of zpDS_OK.
  return (hrtf && (f & zpDSBCAPS_CTRL3D)) ? zpDS_NO_VIRTUALIZATION : zpDS_OK;
}

int zpSound::DuplicateSoundBuffer(zpSoundBuffer* original, zpSoundBuffer** out) {
  if (!out || !original) return zpDSERR_INVALIDPARAM;
  *out = nullptr;
  std::lock_guard<std::recursive_mutex> guard(this->mixLock);
  if (!this->initialised) return zpDSERR_UNINITIALIZED;
  if (original->owner != this || original->IsPrimary()) return zpDSERR_INVALIDCALL;
  if (original->flags & zpDSBCAPS_CTRLFX) return zpDSERR_INVALIDCALL;
  zpSoundBuffer* b = new (std::nothrow) zpSoundBuffer(this, original->flags);
  if (!b) return zpDSERR_OUTOFMEMORY;
  // The duplicate shares the sample memory, so writes through a Lock on either one are heard in
  // both; play state, position and pending 3D values start fresh.
  b->data = original->data;
  b->bytes = original->bytes;
  b->format = original->format;
  b->frames = original->frames;
  b->volume = original->volume;
  b->pan = original->pan;
  b->frequency = original->frequency;
  b->params3D = original->params3D;
  this->buffers.push_back(b);
  *out = b;
  return zpDS_OK;
}

int zpSound::CommitDeferredSettings() {
  std::lock_guard<std::recursive_mutex> guard(this->mixLock);
  // Pending values are applied, then every pending flag is cleared whether or not anything was
  // waiting.
  if (this->deferredListenerPending) this->listener = this->deferredListener;
  this->deferredListenerPending = false;
  for (zpSoundBuffer* b : this->buffers) {
    if (b->deferred3DPending) b->params3D = b->deferred3D;
    b->deferred3DPending = false;
  }
  return zpDS_OK;
}

zpSoundFormat zpSound::GetOutputFormat() const {
  std::lock_guard<std::recursive_mutex> guard(this->mixLock);
  return this->output;
}

void zpSound::MarkLost(zpSoundBuffer* b, int failRestores) {
  std::lock_guard<std::recursive_mutex> guard(this->mixLock);
  if (!b || b->owner != this || b->IsPrimary()) return;
  // Marking a buffer lost also stops it. Its memory is filled with 0x5A, and duplicates that share
  // the same data hear the fill too.
  b->lost = true;
  b->playing = false;
  b->failRestores = failRestores > 0 ? failRestores : 0;
  // The memory went to someone else: what is left in it is garbage.
  if (b->data) memset(b->data->data(), 0x5A, b->data->size());
}

zpDS3DListener zpSound::GetListener() const {
  std::lock_guard<std::recursive_mutex> guard(this->mixLock);
  return this->listener;
}

int zpSound::GetNumBuffers() const {
  std::lock_guard<std::recursive_mutex> guard(this->mixLock);
  // The primary buffer is counted along with the others.
  return (int)this->buffers.size();
}
