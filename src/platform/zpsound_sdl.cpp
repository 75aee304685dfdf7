// zpSdlSound: the sound device on SDL2 audio; SDL's audio thread mixes.
#include "platform/zpsound_sdl.h"

#include <SDL.h>

#include "kernel/ztypes.h"
#include "platform/zpsoundlibs.h"

zpSound* zpNewSdlSound() { return new zpSdlSound; }

zpSdlSound::zpSdlSound() : started(false), deviceId(0), period(Period) {}

zpSdlSound::~zpSdlSound() {
  this->CloseOutput();
  if (this->started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int zpSdlSound::Initialise() {
  if (this->initialised) return zpDSERR_ALREADYINITIALIZED;
  // ALSA's messages of a machine without sound go to the log, not to standard error.
  zpQuietSoundLibraries();
  if (!this->started) {
    const int status = SDL_InitSubSystem(SDL_INIT_AUDIO);
    zpLogSoundLibraryLines();
    if (status != 0) {
      z_printf("zpSdlSound: no audio driver (%s)\n", SDL_GetError());
      return zpDSERR_NODRIVER;
    }
    this->started = true;
  }
  if (!this->OpenOutput(this->GetOutputFormat())) return zpDSERR_NODRIVER;
  this->initialised = true;
  return zpDS_OK;
}

bool zpSdlSound::OpenOutput(const zpSoundFormat& format) {
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = (int)format.samplesPerSec;
  want.format = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16SYS;
  want.channels = (Uint8)format.channels;
  want.samples = (Uint16)Period;
  want.callback = &zpSdlSound::Callback;
  want.userdata = this;
  SDL_AudioSpec have;
  // SDL converts to whatever the hardware takes; the callback always sees this format.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  zpLogSoundLibraryLines();
  if (id == 0) {
    z_printf("zpSdlSound: no audio device opens (%s)\n", SDL_GetError());
    return false;
  }
  this->deviceId = id;
  this->period = have.samples > 0 ? have.samples : Period;
  SDL_PauseAudioDevice(id, 0);
  return true;
}

void zpSdlSound::CloseOutput() {
  if (this->deviceId != 0) SDL_CloseAudioDevice(this->deviceId);
  this->deviceId = 0;
}

bool zpSdlSound::ApplyOutputFormat(const zpSoundFormat& old, const zpSoundFormat& format) {
  // Called with the mixer lock held once; the callback takes it too, so the
  // device is closed and opened outside of it.
  this->mixLock.unlock();
  this->CloseOutput();
  const bool ok = this->OpenOutput(format);
  if (!ok) this->OpenOutput(old);
  this->mixLock.lock();
  return ok;
}

void zpSdlSound::Callback(void* user, uint8_t* stream, int len) {
  zpSdlSound* self = static_cast<zpSdlSound*>(user);
  std::lock_guard<std::recursive_mutex> guard(self->mixLock);
  const int align = self->output.blockAlign;
  const int frames = align ? len / align : 0;
  self->Mix(stream, frames);
  // A format change in flight can leave a tail the mixer did not write.
  if (frames * align < len) SDL_memset(stream + frames * align, self->output.bitsPerSample == 8 ? 128 : 0, (size_t)(len - frames * align));
}
