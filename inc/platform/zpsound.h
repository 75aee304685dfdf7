/*
  zpSound: the platform's sound output: software sound buffers mixed into
  one output stream, behind one small interface.

  A sound device (zpSound) is made by zpCreateSound (the SDL backend unless
  a test installed another factory), initialised, and given a cooperative
  level. Secondary buffers hold PCM (8 or 16 bit, mono or stereo, any rate
  from 100 to 200,000 Hz); duplicates share their sample data; the primary
  buffer stands for the output itself (its format, the 3D listener):

      zpSound* dev = zpCreateSound();
      if (dev->Initialise() < 0) ...                 // no audio device: run silent
      dev->SetCooperativeLevel(window, zpDSSCL_PRIORITY);
      zpSoundBufferDesc desc;
      desc.flags = zpDSBCAPS_CTRLVOLUME;
      desc.bufferBytes = 4096;
      desc.format = &fmt;
      zpSoundBuffer* buf = nullptr;
      dev->CreateSoundBuffer(desc, &buf);
      void* p1; uint32_t n1; void* p2; uint32_t n2;
      buf->Lock(0, 0, &p1, &n1, &p2, &n2, zpDSBLOCK_ENTIREBUFFER);
      ... write PCM ...
      buf->Unlock(p1, n1, p2, n2);
      buf->SetVolume(-600);                          // hundredths of a decibel, -10000..0
      buf->Play(0, 0, zpDSBPLAY_LOOPING);
      ...
      delete buf;                                    // before the device
      delete dev;

  The mixer runs period by period: it advances every playing buffer by the
  frames its clock has passed (at the buffer's frequency over the output
  rate, resampling linearly) and sums them into the output format (2
  channels, 22,050 Hz, 16 bit unless the primary format is set). Gains:
  10^(volume/2000); a pan lowers the other side by its hundredths of a
  decibel; a 3D buffer (mono only) takes the distance gain
  min / (min + rolloff x (d - min)) beyond its minimum distance (held at the
  maximum distance, or muted there with zpDSBCAPS_MUTE3DATMAXDISTANCE), its
  cone's gain between the inside and outside angles, and a left/right
  balance from the listener's frame (right = top x front; the far side
  loses up to 20 dB). There is no Doppler shift. A buffer's play cursor is
  what was mixed of it; its write cursor leads by one mixer period.

  Results are the sound API's numbers: 0 and above succeed, negative values
  fail. Every backend shares the buffers and the mixer of this class; they
  differ in what drives the clock:
    - zpSdlSound (platform/zpsound_sdl.h): SDL2 audio; the device's callback mixes in real time.
    - zpRecSound (platform/zpsound_rec.h): the test advances the clock and reads the output back.

  Threads: the SDL backend mixes on SDL's audio thread; every buffer call
  takes the device's mixer lock. Lock hands out pointers into the buffer's
  memory, which the caller writes outside that lock (ahead of the write
  cursor, as it should).
*/
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Results.
enum zpSoundResult : int32_t {
  zpDS_OK = 0,
  zpS_FALSE = 1,
  zpDS_NO_VIRTUALIZATION = 0x0878000A,           // success: the 3D algorithm asked for is replaced
  zpDSERR_ALLOCATED = (int32_t)0x8878000A,
  zpDSERR_CONTROLUNAVAIL = (int32_t)0x8878001E,  // the buffer was not created with that control
  zpDSERR_INVALIDPARAM = (int32_t)0x80070057,
  zpE_INVALIDARG = (int32_t)0x80070057,
  zpDSERR_INVALIDCALL = (int32_t)0x88780032,
  zpDSERR_GENERIC = (int32_t)0x80004005,
  zpE_FAIL = (int32_t)0x80004005,
  zpDSERR_PRIOLEVELNEEDED = (int32_t)0x88780046,
  zpDSERR_OUTOFMEMORY = (int32_t)0x8007000E,
  zpDSERR_BADFORMAT = (int32_t)0x88780064,
  zpDSERR_UNSUPPORTED = (int32_t)0x80004001,
  zpDSERR_NODRIVER = (int32_t)0x88780078,
  zpDSERR_ALREADYINITIALIZED = (int32_t)0x88780082,
  zpDSERR_BUFFERLOST = (int32_t)0x88780096,
  zpDSERR_UNINITIALIZED = (int32_t)0x887800AA,
  zpDSERR_NOINTERFACE = (int32_t)0x80004002,
  zpE_NOINTERFACE = (int32_t)0x80004002,
  zpCO_E_NOTINITIALIZED = (int32_t)0x800401F0,
  zpE_UNEXPECTED = (int32_t)0x8000FFFF,
};

// True for a result that succeeded.
inline bool zpSucceeded(int32_t hr) { return hr >= 0; }

// Cooperative levels.
enum zpSoundCoop : int {
  zpDSSCL_NORMAL = 1,
  zpDSSCL_PRIORITY = 2,  // may set the primary format
  zpDSSCL_EXCLUSIVE = 3,
  zpDSSCL_WRITEPRIMARY = 4,
};

// Buffer creation flags.
enum zpSoundBufferCaps : uint32_t {
  zpDSBCAPS_PRIMARYBUFFER = 0x1,
  zpDSBCAPS_STATIC = 0x2,
  zpDSBCAPS_LOCHARDWARE = 0x4,
  zpDSBCAPS_LOCSOFTWARE = 0x8,
  zpDSBCAPS_CTRL3D = 0x10,
  zpDSBCAPS_CTRLFREQUENCY = 0x20,
  zpDSBCAPS_CTRLPAN = 0x40,
  zpDSBCAPS_CTRLVOLUME = 0x80,
  zpDSBCAPS_CTRLPOSITIONNOTIFY = 0x100,
  zpDSBCAPS_CTRLFX = 0x200,
  zpDSBCAPS_STICKYFOCUS = 0x4000,
  zpDSBCAPS_GLOBALFOCUS = 0x8000,
  zpDSBCAPS_GETCURRENTPOSITION2 = 0x10000,
  zpDSBCAPS_MUTE3DATMAXDISTANCE = 0x20000,
  zpDSBCAPS_LOCDEFER = 0x40000,
};

// Play flags.
enum zpSoundPlayFlags : uint32_t {
  zpDSBPLAY_LOOPING = 0x1,
  zpDSBPLAY_LOCHARDWARE = 0x2,
  zpDSBPLAY_LOCSOFTWARE = 0x4,
  zpDSBPLAY_TERMINATEBY_TIME = 0x8,
  zpDSBPLAY_TERMINATEBY_DISTANCE = 0x10,
  zpDSBPLAY_TERMINATEBY_PRIORITY = 0x20,
};

// Status bits.
enum zpSoundStatus : uint32_t {
  zpDSBSTATUS_PLAYING = 0x1,
  zpDSBSTATUS_BUFFERLOST = 0x2,
  zpDSBSTATUS_LOOPING = 0x4,
  zpDSBSTATUS_LOCSOFTWARE = 0x10,
  zpDSBSTATUS_TERMINATED = 0x20,
};

// Lock flags.
enum zpSoundLockFlags : uint32_t {
  zpDSBLOCK_FROMWRITECURSOR = 0x1,
  zpDSBLOCK_ENTIREBUFFER = 0x2,
};

// 3D algorithms a buffer may ask for (all are served by the plain panning mixer).
enum zpSound3DAlgorithm : int {
  zpDS3DALG_DEFAULT = 0,
  zpDS3DALG_NO_VIRTUALIZATION = 1,
  zpDS3DALG_HRTF_FULL = 2,   // answered with zpDS_NO_VIRTUALIZATION
  zpDS3DALG_HRTF_LIGHT = 3,  // answered with zpDS_NO_VIRTUALIZATION
};

// 3D modes of a buffer.
enum zpSound3DMode : uint32_t {
  zpDS3DMODE_NORMAL = 0,
  zpDS3DMODE_HEADRELATIVE = 1,  // the position is relative to the listener
  zpDS3DMODE_DISABLE = 2,       // no 3D processing
};

// When 3D parameters take effect.
enum zpSound3DApply : uint32_t {
  zpDS3D_IMMEDIATE = 0,
  zpDS3D_DEFERRED = 1,  // at zpSound::CommitDeferredSettings
};

// Limits.
const int32_t zpDSBVOLUME_MIN = -10000;
const int32_t zpDSBVOLUME_MAX = 0;
const int32_t zpDSBPAN_LEFT = -10000;
const int32_t zpDSBPAN_RIGHT = 10000;
const uint32_t zpDSBFREQUENCY_ORIGINAL = 0;
const uint32_t zpDSBFREQUENCY_MIN = 100;
const uint32_t zpDSBFREQUENCY_MAX = 200000;
const uint32_t zpDSBSIZE_MIN = 4;
const uint32_t zpDSBSIZE_MAX = 0x0FFFFFFF;

// A vector of the 3D parameters (x right, y up, z forward).
struct zpSoundVec {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// A PCM format (laid out like a RIFF "fmt " record without its extra size).
struct zpSoundFormat {
  uint16_t formatTag = 1;       // 1 = PCM, the only one accepted
  uint16_t channels = 2;
  uint32_t samplesPerSec = 22050;
  uint32_t avgBytesPerSec = 88200;
  uint16_t blockAlign = 4;
  uint16_t bitsPerSample = 16;
};

// Makes a PCM format with consistent block alignment and byte rate.
zpSoundFormat zpMakeSoundFormat(int channels, int rate, int bits);

// What CreateSoundBuffer makes.
struct zpSoundBufferDesc {
  uint32_t size = 36;                    // the record's size field
  uint32_t flags = 0;                    // zpSoundBufferCaps
  uint32_t bufferBytes = 0;              // 0 for the primary buffer
  const zpSoundFormat* format = nullptr; // null for the primary buffer
  int algorithm = zpDS3DALG_DEFAULT;     // zpSound3DAlgorithm
};

// The 3D parameters of one buffer; 64 bytes.
struct zpDS3DBuffer {
  uint32_t size = 64;
  zpSoundVec position;
  zpSoundVec velocity;
  uint32_t insideConeAngle = 360;   // degrees
  uint32_t outsideConeAngle = 360;
  zpSoundVec coneOrientation{0.0f, 0.0f, 1.0f};
  int32_t coneOutsideVolume = 0;    // hundredths of a decibel
  float minDistance = 1.0f;
  float maxDistance = 1.0e9f;
  uint32_t mode = zpDS3DMODE_NORMAL;
};
static_assert(sizeof(zpDS3DBuffer) == 64, "the 3D buffer record is 64 bytes");

// The listener's parameters; 64 bytes.
struct zpDS3DListener {
  uint32_t size = 64;
  zpSoundVec position;
  zpSoundVec velocity;
  zpSoundVec orientFront{0.0f, 0.0f, 1.0f};
  zpSoundVec orientTop{0.0f, 1.0f, 0.0f};
  float distanceFactor = 1.0f;
  float rolloffFactor = 1.0f;
  float dopplerFactor = 1.0f;
};
static_assert(sizeof(zpDS3DListener) == 64, "the listener record is 64 bytes");

class zpSound;

// One sound buffer: secondary (PCM that plays) or primary (the output itself).
class zpSoundBuffer {
 public:
  zpSoundBuffer(const zpSoundBuffer&) = delete;
  zpSoundBuffer& operator=(const zpSoundBuffer&) = delete;
  // Stops the buffer and leaves its device.
  ~zpSoundBuffer();

  // zpSoundStatus bits.
  int GetStatus(uint32_t* status);
  // The buffer's format (the output format for the primary buffer).
  int GetFormat(zpSoundFormat* format);
  // Sets the output format (primary buffer, priority level or above).
  int SetFormat(const zpSoundFormat& format);
  // Hands out `bytes` from `offset` (two regions when they wrap), or the entire buffer.
  int Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2, uint32_t flags);
  // Gives back what Lock handed out.
  int Unlock(void* p1, uint32_t n1, void* p2, uint32_t n2);
  // Starts playing from the current position (zpSoundPlayFlags; a priority needs zpDSBCAPS_LOCDEFER).
  int Play(uint32_t reserved, uint32_t priority, uint32_t flags);
  // Stops playing; the position stays.
  int Stop();
  // Gives a lost buffer its memory back (its contents are undefined); zpDSERR_BUFFERLOST while it cannot.
  int Restore();
  // The play cursor (what was mixed) and the write cursor (a mixer period ahead), in bytes.
  int GetCurrentPosition(uint32_t* play, uint32_t* write);
  // Moves the play position (bytes, rounded down to a whole frame).
  int SetCurrentPosition(uint32_t position);
  // Sets the volume in hundredths of a decibel (-10000..0; zpDSBCAPS_CTRLVOLUME).
  int SetVolume(int32_t volume);
  // The volume.
  int GetVolume(int32_t* volume);
  // Sets the pan (-10000 left .. 10000 right; zpDSBCAPS_CTRLPAN).
  int SetPan(int32_t pan);
  // The pan.
  int GetPan(int32_t* pan);
  // Sets the frequency (100..200000, 0 = the format's own; zpDSBCAPS_CTRLFREQUENCY).
  int SetFrequency(uint32_t frequency);
  // The frequency in use.
  int GetFrequency(uint32_t* frequency);
  // Sets every 3D parameter at once (zpDSBCAPS_CTRL3D; zpSound3DApply).
  int Set3DParameters(const zpDS3DBuffer& params, uint32_t apply);
  // The 3D parameters.
  int Get3DParameters(zpDS3DBuffer* params);
  // The listener's parameters (primary buffer made with zpDSBCAPS_CTRL3D).
  int GetListenerParameters(zpDS3DListener* params);
  // Sets the listener's parameters (primary buffer made with zpDSBCAPS_CTRL3D; zpSound3DApply).
  int SetListenerParameters(const zpDS3DListener& params, uint32_t apply);

  // --- for the device and tests ---
  // The creation flags.
  uint32_t GetFlags() const { return this->flags; }
  // True for the primary buffer.
  bool IsPrimary() const { return (this->flags & zpDSBCAPS_PRIMARYBUFFER) != 0; }
  // The size in bytes (0 for the primary buffer).
  uint32_t GetSize() const { return this->bytes; }
  // The device (null once it went away).
  zpSound* GetDevice() const { return this->owner; }

 private:
  friend class zpSound;
  zpSoundBuffer(zpSound* owner, uint32_t flags);

  zpSound* owner;
  uint32_t flags;
  uint32_t bytes;
  zpSoundFormat format;
  std::shared_ptr<std::vector<uint8_t>> data;  // shared with duplicates
  uint32_t frames;          // whole frames in the buffer
  uint64_t position;        // frames in 32.32 fixed point
  bool playing;
  bool looping;
  bool lost;
  int failRestores;         // Restore answers zpDSERR_BUFFERLOST this many more times
  bool locked;
  int32_t volume;
  int32_t pan;
  uint32_t frequency;       // 0: the format's own
  zpDS3DBuffer params3D;
  zpDS3DBuffer deferred3D;
  bool deferred3DPending;
};

// The sound device.
class zpSound {
 public:
  zpSound();
  zpSound(const zpSound&) = delete;
  zpSound& operator=(const zpSound&) = delete;
  // Detaches the buffers still alive (they answer zpDSERR_UNINITIALIZED from then on).
  virtual ~zpSound();

  // Opens the output; zpDSERR_NODRIVER (logged) when no audio device opens.
  virtual int Initialise() = 0;
  // The frames the mixer mixes per period.
  virtual int GetPeriodFrames() const = 0;

  // Sets the cooperative level (zpSoundCoop) for a window.
  int SetCooperativeLevel(unsigned int window, int level);
  // Creates a buffer as described (zpDS_NO_VIRTUALIZATION for an HRTF algorithm).
  int CreateSoundBuffer(const zpSoundBufferDesc& desc, zpSoundBuffer** out);
  // A new buffer sharing the sample data of `original`, with its volume, pan and frequency; stopped at 0.
  int DuplicateSoundBuffer(zpSoundBuffer* original, zpSoundBuffer** out);
  // Applies the deferred 3D settings of the listener and the buffers.
  int CommitDeferredSettings();
  // True once Initialise succeeded.
  bool IsInitialised() const { return this->initialised; }
  // The output format.
  zpSoundFormat GetOutputFormat() const;

  // Marks a buffer lost, as when the system takes its memory: it stops, its
  // contents become garbage, Lock and Play answer zpDSERR_BUFFERLOST, and
  // Restore does so `failRestores` times before it succeeds.
  void MarkLost(zpSoundBuffer* buffer, int failRestores = 0);
  // The listener's parameters in use.
  zpDS3DListener GetListener() const;
  // The buffers alive (secondary and primary).
  int GetNumBuffers() const;

  // Mixes `frames` frames of every playing buffer into `out` in the output format.
  void Mix(void* out, int frames);

 protected:
  // Applies the output format `format` (already in place) that replaces `old`; false when the backend cannot.
  virtual bool ApplyOutputFormat(const zpSoundFormat& old, const zpSoundFormat& format);

  friend class zpSoundBuffer;
  // Mixes one buffer's `frames` output frames into the stereo accumulator (the lock is held).
  void MixBuffer(zpSoundBuffer* b, int32_t* acc, int frames);
  // The left and right gains (1.0 = unity) of a buffer from volume, pan and 3D (the lock is held).
  void BufferGains(const zpSoundBuffer* b, float* left, float* right) const;
  // Forgets a buffer that goes away.
  void RemoveBuffer(zpSoundBuffer* b);

  mutable std::recursive_mutex mixLock;
  bool initialised;
  int coopLevel;
  zpSoundFormat output;
  zpDS3DListener listener;
  zpDS3DListener deferredListener;
  bool deferredListenerPending;
  std::vector<zpSoundBuffer*> buffers;
  std::vector<int32_t> accumulator;
};

// A new sound device of the installed backend (SDL2 audio unless a test installed another).
zpSound* zpCreateSound();
// Installs the factory zpCreateSound calls (null: SDL2 audio again).
void zpSetSoundFactory(zpSound* (*factory)());
// A new SDL2 audio device (not initialised).
zpSound* zpNewSdlSound();
// Writes a sound API failure to the log: "<file>(<line>): <message> hr=0x<result>".
int zpSoundTrace(const char* file, int line, int32_t hr, const char* message);
