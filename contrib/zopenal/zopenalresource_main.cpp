// zOpenALResource: decodes WAV (ALUT) and Ogg Vorbis (vorbisfile) files
// into an OpenAL buffer of a slot taken from the OpenAL server.
#include "zopenal/zopenalresource.h"

#include <AL/alut.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "audio3/zwavfile.h"
#include "kernel/zfile.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "zopenal/zopenalserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zOpenALResource, zopenalresource, "zsoundresource")

namespace {

// Gives "(none)" in place of a null OpenAL string, so the log formats never receive a null
// pointer.
const char* Text(const ALchar* s) { return s ? s : "(none)"; }

// vorbisfile's view of an engine file.
size_t OggRead(void* ptr, size_t size, size_t nmemb, void* datasource) {
  zFile* file = static_cast<zFile*>(datasource);
  const size_t total = size * nmemb;
  if (total == 0) return 0;
  // zFile::Read takes an int, so requests are capped at 0x7fffffff bytes; vorbisfile then reads
  // again for the rest.
  const int want = total > 0x7fffffff ? 0x7fffffff : (int)total;
  const int got = file->Read(ptr, want);
  return got > 0 ? (size_t)got : 0;
}

// Offsets outside the int range are refused with -1, which vorbisfile treats as a failed seek;
// success returns 0, as fseek does.
int OggSeek(void* datasource, ogg_int64_t offset, int whence) {
  zFile* file = static_cast<zFile*>(datasource);
  if (offset > 0x7fffffff || offset < -0x7fffffff) return -1;
  zFile::SeekType origin;
  switch (whence) {
    case SEEK_SET: origin = zFile::START; break;
    case SEEK_CUR: origin = zFile::CURRENT; break;
    case SEEK_END: origin = zFile::END; break;
    default: return -1;
  }
  return file->Seek((int)offset, origin) ? 0 : -1;
}

// Only closes the file; the zFile object is released by LoadOgg after ov_clear.
int OggClose(void* datasource) {
  static_cast<zFile*>(datasource)->Close();
  return 0;
}

long OggTell(void* datasource) { return static_cast<zFile*>(datasource)->Tell(); }

// The four plain PCM layouts alBufferData takes; any other format from ALUT is refused in LoadWav.
bool IsBufferFormat(ALenum f) {
  return f == AL_FORMAT_MONO8 || f == AL_FORMAT_MONO16 || f == AL_FORMAT_STEREO8 || f == AL_FORMAT_STEREO16;
}

}  // namespace

zOpenALResource::zOpenALResource()
    : refSoundServer("/sys/servers/audio"), index(0), referenceDistance(1.0f), byteSize(0) {}

zOpenALResource::~zOpenALResource() {
  if (this->IsLoaded()) this->Unload();
}

// Returns 0 when the resource is not valid, when there is no server, or on a silent server, where
// index -1 fails the server's range check.
ALuint zOpenALResource::GetSource() {
  if (!this->IsValid()) return 0;
  zOpenALServer* server = this->refSoundServer.check();
  return server ? server->GetSource(this->index) : 0;
}

ALuint zOpenALResource::GetBuffer() {
  if (!this->IsValid()) return 0;
  zOpenALServer* server = this->refSoundServer.check();
  return server ? server->GetBuffer(this->index) : 0;
}

// Reports 0 unless the resource is loaded; a silent load also leaves 0.
int zOpenALResource::GetByteSize() { return this->IsValid() ? this->byteSize : 0; }

bool zOpenALResource::LoadResource() {
  z_assert(!this->IsValid());
  zFileServer2* fs = zFileServer2::Instance();
  z_assert(fs);
  const zString path = fs->ManglePath(this->filename);

  zOpenALServer* server = this->refSoundServer.check();
  if (!server || !server->IsOpen()) {
    z_printf("zOpenALResource: no open audio server to load '%s'\n", path.Get());
    return false;
  }
  if (server->IsSilent()) {
    // Nothing can play it: it loads without its file and takes no slot.
    this->index = -1;
    this->byteSize = 0;
    this->SetState(Valid);
    return true;
  }
  int slot = -1;
  // On success, slot holds the index of a fresh buffer and source pair owned by the server; from
  // here on every failure must give it back.
  if (!server->createBufSrc(slot)) {
    z_printf("zOpenALResource: no buffer and source left for '%s'\n", path.Get());
    return false;
  }
  const ALuint buffer = server->GetBuffer(slot);
  const ALuint source = server->GetSource(slot);

  // The extension is compared case-sensitively, so "WAV" or "OGG" fall through to the
  // unknown-format branch.
  const char* ext = path.GetExtension();
  bool ok = false;
  if (ext && 0 == strcmp(ext, "wav")) {
    ok = this->LoadWav(path, buffer);
  } else if (ext && 0 == strcmp(ext, "ogg")) {
    ok = this->LoadOgg(path, buffer);
  } else {
    z_message("Unknown format: '%s'\n", ext ? ext : "");
  }
  if (!ok) {
    // The slot goes back: nothing of a failed load stays allocated.
    server->releaseBufSrc(slot);
    return false;
  }

  // The buffer is attached only after its data is filled. Gain and pitch start at 1, and an
  // instance sets its own gain when it starts.
  alSourcei(source, AL_BUFFER, (ALint)buffer);
  alSourcei(source, AL_LOOPING, this->looping ? AL_TRUE : AL_FALSE);
  alSourcef(source, AL_REFERENCE_DISTANCE, this->referenceDistance);
  alSourcef(source, AL_GAIN, 1.0f);
  alSourcef(source, AL_PITCH, 1.0f);
  // An error here is only reported; the load still counts as a success.
  zOpenALServer::CheckALError();

  this->index = slot;
  this->SetState(Valid);
  return true;
}

void zOpenALResource::UnloadResource() {
  z_assert(this->IsValid());
  zOpenALServer* server = this->refSoundServer.check();
  // On a silent server the index is -1, which releaseBufSrc ignores, so no slot is touched.
  if (server) server->releaseBufSrc(this->index);
  this->byteSize = 0;
  this->SetState(Unloaded);
}

bool zOpenALResource::LoadWav(const zString& path, ALuint buffer) {
  // ALUT trusts the chunk sizes it reads; the file's chunks are checked first.
  {
    zWavFile wav;
    if (!wav.Open(path)) {
      z_message("alutLoadWAVFile %s : %s\n", path.Get(), "not a valid WAV file");
      return false;
    }
    wav.Close();
  }

  // alutLoadWAVFile takes a non-const ALbyte pointer, so the path is copied into a writable buffer
  // along with its terminating NUL.
  std::vector<char> name(path.Get(), path.Get() + path.Length() + 1);
  ALenum format = 0;
  void* data = nullptr;
  ALsizei size = 0;
  ALsizei freq = 0;
  ALboolean loop = AL_FALSE;
  // Clears any older AL error, so alErr below reflects only this load.
  alGetError();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  alutLoadWAVFile(reinterpret_cast<ALbyte*>(name.data()), &format, &data, &size, &freq, &loop);
#pragma GCC diagnostic pop
  const ALenum alErr = alGetError();
  const ALenum alutErr = alutGetError();
  // ALUT reports a failure only through a null data pointer (and its own error code).
  if (!data || alErr != AL_NO_ERROR || size < 0 || freq <= 0 || !IsBufferFormat(format)) {
    // The reason is taken from the AL error, else from the ALUT error, else it is the sample
    // format that was refused.
    const char* why = alErr != AL_NO_ERROR ? Text(alGetString(alErr))
                      : alutErr != ALUT_ERROR_NO_ERROR ? alutGetErrorString(alutErr)
                                                       : "unsupported sample format";
    z_message("alutLoadWAVFile %s : %s\n", path.Get(), why);
    if (data) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
      alutUnloadWAV(format, data, size, freq);
#pragma GCC diagnostic pop
    }
    return false;
  }

  // alBufferData copies the samples, so ALUT's block is freed right after it on both the success
  // and the error path.
  alBufferData(buffer, format, data, size, freq);
  ALenum err = alGetError();
  if (err != AL_NO_ERROR) {
    z_message("alBufferData buffer %s : %s\n", path.Get(), Text(alGetString(err)));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    alutUnloadWAV(format, data, size, freq);
#pragma GCC diagnostic pop
    return false;
  }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  alutUnloadWAV(format, data, size, freq);
#pragma GCC diagnostic pop
  err = alGetError();
  if (err != AL_NO_ERROR) {
    z_message("alutUnloadWAV : %s\n", Text(alGetString(err)));
    return false;
  }
  // Records the PCM byte count ALUT reported, which GetByteSize returns while the resource is
  // valid.
  this->byteSize = size;
  return true;
}

bool zOpenALResource::LoadOgg(const zString& path, ALuint buffer) {
  zFileServer2* fs = zFileServer2::Instance();
  zFile* file = fs->NewFileObject();
  if (!file->Open(path.Get(), "rb")) {
    z_printf("zOpenALResource unable to load: %s\n", path.Get());
    file->Release();
    return false;
  }

  OggVorbis_File vf;
  // The struct is zeroed before use, so ov_clear on it is well defined in every path that reaches
  // it.
  memset(&vf, 0, sizeof(vf));
  ov_callbacks callbacks;
  callbacks.read_func = OggRead;
  callbacks.seek_func = OggSeek;
  callbacks.close_func = OggClose;
  callbacks.tell_func = OggTell;
  // The open zFile is passed as the data source; vorbisfile reaches it only through the four
  // callbacks above.
  const int openResult = ov_open_callbacks(file, &vf, nullptr, 0, callbacks);
  if (!zOpenALServer::ReportOggError("ov_open_callbacks() said", openResult)) {
    // vorbisfile leaves the data source open when it fails.
    file->Close();
    file->Release();
    return false;
  }

  bool ok = true;
  // ov_pcm_total with -1 gives the samples per channel over all links of the stream, or a negative
  // error code.
  const ogg_int64_t total = ov_pcm_total(&vf, -1);
  vorbis_info* pInfo = nullptr;
  int channels = 0;
  long rate = 0;
  ogg_int64_t wantBytes = 0;
  if (!zOpenALServer::ReportOggError("ov_pcm_total() said", total)) ok = false;
  if (ok) {
    pInfo = ov_info(&vf, -1);
    z_assert(pInfo);
    channels = pInfo->channels;
    rate = pInfo->rate;
    if (channels != 1 && channels != 2) {
      z_printf("zOpenALResource: %s has %d channels; only mono and stereo can be played\n", path.Get(), channels);
      ok = false;
    } else if (rate <= 0 || rate > 0x7fffffff) {
      z_printf("zOpenALResource: %s has an invalid rate %ld\n", path.Get(), rate);
      ok = false;
    } else {
      // 16-bit samples take 2 bytes each, so bytes = samples × channels × 2; 44100 stereo samples
      // need 176400 bytes.
      wantBytes = total * channels * 2;
      // The sample count is checked as well as the byte count, and either one above MaxSoundBytes
      // refuses the file before anything is allocated.
      if (total > (ogg_int64_t)MaxSoundBytes || wantBytes > (ogg_int64_t)MaxSoundBytes) {
        z_printf("zOpenALResource: %s would decode to more than %d bytes\n", path.Get(), MaxSoundBytes);
        ok = false;
      }
    }
  }

  std::vector<char> pcm;
  if (ok) {
    pcm.resize((size_t)wantBytes);
    size_t filled = 0;
    int firstLink = -1;
    while (filled < pcm.size()) {
      const size_t left = pcm.size() - filled;
      // Each ov_read call decodes at most 64 KiB, and never past the end of the vector.
      const int chunk = left > 65536 ? 65536 : (int)left;
      int link = 0;
      // The arguments ask for little-endian (0), 16-bit (2), signed (1) samples, which is the
      // layout of the AL 16-bit formats used below.
      const long n = ov_read(&vf, pcm.data() + filled, chunk, 0, 2, 1, &link);
      // A stream that ends early leaves filled below the vector size; only the filled part is
      // uploaded.
      if (n == 0) break;  // end of the stream
      if (n == OV_HOLE) continue;  // a gap in the data: decoding goes on after it
      if (n < 0) {
        zOpenALServer::ReportOggError("ov_read() said", n);
        ok = false;
        break;
      }
      // The link of the first decoded chunk sets the reference against which later links are
      // compared.
      if (firstLink < 0) firstLink = link;
      if (link != firstLink) {
        // A chained stream may change its layout; only the same layout can share the buffer.
        vorbis_info* li = ov_info(&vf, link);
        if (!li || li->channels != channels || li->rate != rate) {
          z_printf("zOpenALResource: %s changes its channels or rate inside the stream\n", path.Get());
          ok = false;
          break;
        }
      }
      filled += (size_t)n;
    }
    if (ok) {
      // Only what was decoded goes to OpenAL, never an unfilled rest.
      alGetError();
      alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(), (ALsizei)filled,
                   (ALsizei)rate);
      const ALenum err = alGetError();
      if (err != AL_NO_ERROR) {
        z_printf("OpenAL error: %s (alBufferData %s)\n", Text(alGetString(err)), path.Get());
        ok = false;
      } else {
        this->byteSize = (int)filled;
      }
    }
  }

  // ov_clear closes the file through OggClose, so only the release remains; it runs on both the
  // success and the failure path.
  zOpenALServer::ReportOggError("ov_clear() said", ov_clear(&vf));
  file->Release();
  return ok;
}
