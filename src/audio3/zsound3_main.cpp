// zSound3: the properties of one sound instance and the do-nothing
// playback operations that a back end replaces.
#include "audio3/zsound3.h"

#include "audio3/zaudioserver3.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zSound3, zsound3, "zresource")

zSound3::zSound3()
    : numTracks(5),
      ambient(false),
      streaming(false),
      looping(false),
      priority(0),
      volume(1.0f),
      minDist(10.0f),
      maxDist(100.0f),
      insideConeAngle(0),
      outsideConeAngle(360),
      coneOutsideVolume(1.0f),
      category(zAudioServer3::Effect),
      props3DDirty(true) {}

zSound3::~zSound3() {
  if (this->IsLoaded()) this->Unload();
}

void zSound3::Start() {}

void zSound3::Stop() {}

void zSound3::Update() {}

bool zSound3::IsPlaying() { return false; }

void zSound3::SetCategory(int c) {
  z_assert(c >= 0 && c < zAudioServer3::NumCategorys);
  this->category = c;
}
