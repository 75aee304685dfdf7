// zSoundResource: the properties every back end's sound resource carries.
#include "audio3/zsoundresource.h"

#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zSoundResource, zsoundresource, "zresource")

zSoundResource::zSoundResource() : numTracks(5), ambient(false), streaming(false), looping(false) {}

zSoundResource::~zSoundResource() {
  if (this->IsLoaded()) this->Unload();
}
