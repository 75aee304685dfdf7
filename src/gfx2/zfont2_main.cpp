// zFont2: the font resource base.
#include "gfx2/zfont2.h"

#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zFont2, zfont2, "zresource")

zFont2::zFont2() {}

zFont2::~zFont2() {
  if (this->IsLoaded()) this->Unload();
}
