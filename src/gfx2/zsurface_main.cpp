// zSurface: the abstract texture surface; the base does nothing.
#include "gfx2/zsurface.h"

#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zSurface, zsurface, "zroot")

void zSurface::LoadFromMemory(const void*, zTexture2::Format, int, int, int) {}

void zSurface::Lock(int& pitch, void*& pointer) {
  pitch = 0;
  pointer = nullptr;
}

void zSurface::Unlock() {}
