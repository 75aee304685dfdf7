// zAudioFile: the base reader, which holds only the open flag.
#include "audio3/zaudiofile.h"

#include "kernel/ztypes.h"

// Starts closed, so Close and every read call assert until Open has run.
zAudioFile::zAudioFile() : isOpen(false) {}

zAudioFile::~zAudioFile() { z_assert(!this->IsOpen()); }

// Only sets the flag; the name is ignored and success is always reported.
bool zAudioFile::Open(const zString& /*filename*/) {
  z_assert(!this->IsOpen());
  this->isOpen = true;
  return true;
}

void zAudioFile::Close() {
  z_assert(this->IsOpen());
  this->isOpen = false;
}

// Reads nothing and reports 0 bytes, after checking that Open came first.
int zAudioFile::Read(void* /*buffer*/, int /*bytesToRead*/) {
  z_assert(this->IsOpen());
  return 0;
}

bool zAudioFile::Reset() {
  z_assert(this->IsOpen());
  return true;
}

int zAudioFile::GetSize() {
  z_assert(this->IsOpen());
  return 0;
}

zWaveFormatEx* zAudioFile::GetFormat() { z_error("zAudioFile::GetFormat(): not implemented!"); }
