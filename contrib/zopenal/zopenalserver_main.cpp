// zOpenALServer: device and context, the buffer/source slot table, and the
// error checks of the OpenAL back end.
#include "zopenal/zopenalserver.h"

#include <cstring>

#include "audio3/zsound3.h"
#include "kernel/zkernelserver.h"
#include "platform/zpsoundlibs.h"
#include "zopenal/zopenalobj.h"
#include "zopenal/zopenalresource.h"

Z_IMPLEMENT_CLASS(zOpenALServer, zopenalserver, "zaudioserver3")

void zopenalserver_initcmds(zClass* cl) {
  cl->BeginCmds();
  cl->EndCmds();
}

// Registers the object, resource and server classes of this back end with the kernel.
void zopenal_package(zKernelServer* ks) {
  ks->AddModule("zopenalobj", zopenalobj_init, zopenalobj_new);
  ks->AddModule("zopenalresource", zopenalresource_init, zopenalresource_new);
  ks->AddModule("zopenalserver", zopenalserver_init, zopenalserver_new);
}

// The single server, set by the constructor and cleared by the destructor; Instance asserts it is
// set.
zOpenALServer* zOpenALServer::m_pSelf = nullptr;

namespace {

// An OpenAL text, or "(none)" where the library has none to give.
const char* ServerText(const ALchar* s) { return s ? s : "(none)"; }

// What failed at open, with the device's ALC error text when there is one.
zString AlcFailure(const char* what, ALCdevice* device, ALCenum err) {
  zString why(what);
  if (err != ALC_NO_ERROR) {
    why.Append(": ALC error: ");
    why.Append(ServerText(alcGetString(device, err)));
  }
  return why;
}

}  // namespace

zOpenALServer::zOpenALServer()
    : refResourceServer("/sys/servers/resource"),
      refHwnd("/sys/env/hwnd"),
      m_pDevice(nullptr),
      numBuffers(0),
      numSources(0),
      noSound(false) {
  z_printf("zOpenALServer Constructor\n");
  // An all-zero table means no slot is in use and every handle reads as 0.
  memset(this->buffers, 0, sizeof(this->buffers));
  memset(this->sources, 0, sizeof(this->sources));
  memset(this->slotUsed, 0, sizeof(this->slotUsed));
  m_pSelf = this;

  // The libraries' messages of a machine without sound go to the log, not to standard error.
  zpQuietSoundLibraries();
  z_printf("ALC info: \n");
  // These queries pass a null device, because no device is open yet at construction.
  z_printf("DEFAULT_DEVICE_SPECIFIER: %s\n", ServerText(alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER)));
  z_printf("DEVICE_SPECIFIER: %s\n", ServerText(alcGetString(nullptr, ALC_DEVICE_SPECIFIER)));
  z_printf("EXTENSIONS: %s\n", ServerText(alcGetString(nullptr, ALC_EXTENSIONS)));
  z_printf("AL info: \n");
  z_printf("VERSION: %s\n", ServerText(alGetString(AL_VERSION)));
  z_printf("RENDERER: %s\n", ServerText(alGetString(AL_RENDERER)));
  z_printf("VENDOR: %s\n", ServerText(alGetString(AL_VENDOR)));
  z_printf("EXTENSIONS: %s\n", ServerText(alGetString(AL_EXTENSIONS)));
  // Drops any error left by the queries above, so the next check starts clean.
  alGetError();
}

zOpenALServer::~zOpenALServer() {
  // A server still open when it is destroyed is closed first, which frees its slots and device.
  if (this->isOpen) this->Close();
  z_printf("zOpenALServer Destructor\n");
  m_pSelf = nullptr;
}

zOpenALServer* zOpenALServer::Instance() {
  z_assert(m_pSelf);
  return m_pSelf;
}

void zOpenALServer::CheckALError() {
  const ALenum err = alGetError();
  // Reads and clears the pending AL error; a non-zero error goes to z_input_error along with its
  // text.
  if (err != AL_NO_ERROR) z_input_error("OpenAL error: %s", ServerText(alGetString(err)));
}

// Gives the names of vorbisfile's negative return codes; any other code is shown as "...".
const char* zOpenALServer::OggErrorName(long long code) {
  switch (code) {
    case -1: return "OV_FALSE";
    case -3: return "OV_HOLE";
    case -128: return "OV_EREAD";
    case -129: return "OV_EFAULT";
    case -130: return "OV_EIMPL";
    case -131: return "OV_EINVAL";
    case -132: return "OV_ENOTVORBIS";
    case -134: return "OV_EVERSION";
    case -137: return "OV_EBADLINK";
    case -138: return "OV_ENOSEEK";
    default: return "...";
  }
}

bool zOpenALServer::ReportOggError(const char* text, long long result) {
  // Zero and positive results are counts or sizes, such as ov_pcm_total's sample count, and they
  // pass as success.
  if (result >= 0) return true;
  z_printf("OggVorbis error: %s %s\n", text, OggErrorName(result));
  return false;
}

// Sets position, velocity and orientation in that order, and stops at the first AL error, leaving
// the earlier properties already set.
bool zOpenALServer::SetListener(const vector3& pos, const vector3& vel, const vector3& at, const vector3& up) {
  alGetError();
  const ALfloat p[3] = {pos.x, pos.y, pos.z};
  alListenerfv(AL_POSITION, p);
  ALenum err = alGetError();
  if (err != AL_NO_ERROR) {
    z_printf("alListenerfv POSITION : %s\n", ServerText(alGetString(err)));
    return false;
  }
  const ALfloat v[3] = {vel.x, vel.y, vel.z};
  alListenerfv(AL_VELOCITY, v);
  err = alGetError();
  if (err != AL_NO_ERROR) {
    z_printf("alListenerfv VELOCITY : %s\n", ServerText(alGetString(err)));
    return false;
  }
  // AL_ORIENTATION takes six floats: the "at" vector, then the "up" vector.
  const ALfloat o[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
  alListenerfv(AL_ORIENTATION, o);
  err = alGetError();
  if (err != AL_NO_ERROR) {
    z_printf("alListenerfv ORIENTATION : %s\n", ServerText(alGetString(err)));
    return false;
  }
  return true;
}

bool zOpenALServer::Open() {
  z_printf("zOpenALServer Open\n");
  z_assert(!this->isOpen);
  zEnv* hwnd = this->refHwnd.check();
  z_assert2(hwnd && hwnd->GetType() != zArg::Void,
            "/sys/env/hwnd is NULL -- perhaps zWin32LogHandler::OpenWindow() has not been called.");

  // A machine without a sound card (or whose sound system refuses us) runs
  // silent: every sound loads and plays nothing, as the DirectSound back end does.
  this->m_pDevice = alcOpenDevice(nullptr);
  // The first open reads OpenAL Soft's settings (the queries of the constructor do not).
  zpSoundLibrariesConfigured();
  zpLogSoundLibraryLines();
  // Every silent path returns false even though OpenSilent still opens the base server, so callers
  // see the failure while sounds keep loading.
  if (!this->m_pDevice) return this->OpenSilent("Default sound device not present");
  ALCcontext* pContext = alcCreateContext(this->m_pDevice, nullptr);
  ALCenum err = alcGetError(this->m_pDevice);
  if (!pContext || err != ALC_NO_ERROR) {
    const zString why = AlcFailure("the sound device gives no context", this->m_pDevice, err);
    if (pContext) alcDestroyContext(pContext);
    alcCloseDevice(this->m_pDevice);
    this->m_pDevice = nullptr;
    return this->OpenSilent(why.Get());
  }
  alcMakeContextCurrent(pContext);
  err = alcGetError(this->m_pDevice);
  if (err != ALC_NO_ERROR) {
    const zString why = AlcFailure("the sound context cannot be made current", this->m_pDevice, err);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(pContext);
    alcCloseDevice(this->m_pDevice);
    this->m_pDevice = nullptr;
    return this->OpenSilent(why.Get());
  }

  // The slot table is reset, so a reopened server starts with every slot free and both counts at
  // 0.
  memset(this->buffers, 0, sizeof(this->buffers));
  memset(this->sources, 0, sizeof(this->sources));
  memset(this->slotUsed, 0, sizeof(this->slotUsed));
  this->numBuffers = 0;
  this->numSources = 0;

  alDopplerFactor(1.0f);
  // 343 is the speed of sound in air in metres per second, which assumes positions are given in
  // metres.
  alDopplerVelocity(343.0f);

  // Default listener: at the origin, at rest, facing -Z with +Y up.
  if (!this->SetListener(vector3(0, 0, 0), vector3(0, 0, 0), vector3(0, 0, -1), vector3(0, 1, 0))) {
    // The server stays closed; the device goes with it.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(pContext);
    alcCloseDevice(this->m_pDevice);
    this->m_pDevice = nullptr;
    return false;
  }
  z_printf("Successfully initialized OpenAL\n");
  return zAudioServer3::Open();
}

// noSound makes Close skip the device teardown, and the base Open still marks the server as open.
bool zOpenALServer::OpenSilent(const char* why) {
  z_printf("zOpenALServer: no sound (%s): the sounds load and play nothing\n", why);
  this->noSound = true;
  zAudioServer3::Open();
  return false;
}

// Both counts drop once for every used slot, so after this call they are 0 when the counts matched
// the table.
void zOpenALServer::DeleteAllSlots() {
  // Sources first: a buffer cannot be deleted while a source still uses it.
  for (int i = MaxBufSrc - 1; i >= 0; i--) {
    if (!this->slotUsed[i]) continue;
    alSourceStop(this->sources[i]);
    // The buffer is detached from its source so the second pass can delete it.
    alSourcei(this->sources[i], AL_BUFFER, 0);
    alDeleteSources(1, &this->sources[i]);
    this->sources[i] = 0;
    this->numSources--;
  }
  for (int i = MaxBufSrc - 1; i >= 0; i--) {
    if (!this->slotUsed[i]) continue;
    alDeleteBuffers(1, &this->buffers[i]);
    this->buffers[i] = 0;
    this->slotUsed[i] = false;
    this->numBuffers--;
  }
  // Errors from the teardown are discarded so they cannot be blamed on a later call.
  alGetError();
}

void zOpenALServer::Close() {
  z_printf("zOpenALServer Close\n");
  z_assert(this->isOpen);

  // Unload the instances before the resources they play through; each
  // resource gives its slot back while the context is still current.
  zResourceServer* rs = this->refResourceServer.check();
  if (rs) {
    // Each resource gives its slot back through releaseBufSrc during unload, so DeleteAllSlots
    // afterwards only finds slots that are still held.
    rs->UnloadResources(zResource::SoundInstance);
    rs->UnloadResources(zResource::SoundResource);
  }
  if (!this->noSound) {
    this->DeleteAllSlots();
    // The current context is the one Open made current; it is released before it is destroyed.
    ALCcontext* pContext = alcGetCurrentContext();
    alcMakeContextCurrent(nullptr);
    if (pContext) alcDestroyContext(pContext);
    if (this->m_pDevice) alcCloseDevice(this->m_pDevice);
  }
  this->m_pDevice = nullptr;
  this->noSound = false;
  zpLogSoundLibraryLines();

  z_printf("Successfully shut down OpenAL\n");
  zAudioServer3::Close();
}

// Takes the lowest free slot: with slots 0 and 1 in use and 2 free, index becomes 2. index stays
// -1 on every failure.
bool zOpenALServer::createBufSrc(int& index) {
  index = -1;
  if (!this->isOpen) {
    z_printf("zOpenALServer: the server is not open\n");
    return false;
  }
  int slot = -1;
  for (int i = 0; i < MaxBufSrc; i++) {
    if (!this->slotUsed[i]) {
      slot = i;
      break;
    }
  }
  if (slot < 0) {
    z_printf("zOpenALServer: all %d buffer and source slots are in use\n", MaxBufSrc);
    return false;
  }
  alGetError();
  ALuint buf = 0;
  alGenBuffers(1, &buf);
  ALenum err = alGetError();
  if (err != AL_NO_ERROR) {
    z_printf("zOpenALServer: alGenBuffers: %s\n", ServerText(alGetString(err)));
    return false;
  }
  ALuint src = 0;
  alGenSources(1, &src);
  err = alGetError();
  if (err != AL_NO_ERROR) {
    z_printf("zOpenALServer: alGenSources: %s\n", ServerText(alGetString(err)));
    // If the source fails, the new buffer is deleted and the slot stays free, so no half-filled
    // slot remains.
    alDeleteBuffers(1, &buf);
    alGetError();
    return false;
  }
  this->buffers[slot] = buf;
  this->sources[slot] = src;
  this->slotUsed[slot] = true;
  this->numBuffers++;
  this->numSources++;
  index = slot;
  return true;
}

void zOpenALServer::releaseBufSrc(int index) {
  // An index out of range or a slot not in use is ignored, so a silent resource's -1 or a second
  // release changes nothing.
  if (index < 0 || index >= MaxBufSrc || !this->slotUsed[index]) return;
  alGetError();
  alSourceStop(this->sources[index]);
  alSourcei(this->sources[index], AL_BUFFER, 0);
  alDeleteSources(1, &this->sources[index]);
  alDeleteBuffers(1, &this->buffers[index]);
  const ALenum err = alGetError();
  if (err != AL_NO_ERROR) z_printf("zOpenALServer: releasing slot %d: %s\n", index, ServerText(alGetString(err)));
  this->sources[index] = 0;
  this->buffers[index] = 0;
  this->slotUsed[index] = false;
  this->numBuffers--;
  this->numSources--;
}

ALuint zOpenALServer::GetBuffer(int index) const {
  // Unused or out-of-range slots give 0, the handle GetSource and GetBuffer callers treat as
  // having no sound.
  if (index < 0 || index >= MaxBufSrc || !this->slotUsed[index]) return 0;
  return this->buffers[index];
}

ALuint zOpenALServer::GetSource(int index) const {
  if (index < 0 || index >= MaxBufSrc || !this->slotUsed[index]) return 0;
  return this->sources[index];
}

zSound3* zOpenALServer::NewSound() {
  // A null name is passed, which asks the resource server for an unnamed instance of class
  // zopenalobj.
  zResource* r = this->refResourceServer->NewResource("zopenalobj", nullptr, zResource::SoundInstance);
  return static_cast<zSound3*>(r);
}

zSoundResource* zOpenALServer::NewSoundResource(const char* name) {
  zResource* r = this->refResourceServer->NewResource("zopenalresource", name, zResource::SoundResource);
  return static_cast<zSoundResource*>(r);
}
