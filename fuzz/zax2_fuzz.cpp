// zax2 animation files (binary) loaded as a memory animation resource.
#include <cstdint>
#include <string>

#include "anim2/anim_fixture.h"
#include "anim2/zanimationserver.h"
#include "anim2/zmemoryanimation.h"
#include "common/fuzzenv.h"
#include "kernel/zkernelserver.h"

#ifndef ZFUZZ_ANIM_FILE
// Used when the including file did not name one; zanim2_fuzz.cpp sets the text name and
// ZFUZZ_ANIM_TEXT before including this file.
#define ZFUZZ_ANIM_FILE "input.zax2"
#endif

namespace {

zAnimationServer* Anims() {
  static zAnimationServer* as = nullptr;
  // The server is created on the first call only, after the resource setup; later calls return the
  // same pointer.
  if (!as) {
    zfuzz::Resources();
    as = static_cast<zAnimationServer*>(zfuzz::Kernel()->New("zanimationserver", "/sys/servers/anim"));
  }
  return as;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zAnimationServer* as = Anims();
  const std::string path = zfuzz::WriteInput(data, size, ZFUZZ_ANIM_FILE);
  // Animations are shared by name and every input uses the same path, so Load runs only while the
  // shared object is unloaded.
  zAnimation* anim = as->NewMemoryAnimation(path.c_str());
  if (!anim->IsLoaded()) {
    anim->SetFilename(path.c_str());
    anim->Load();
  }
  // Release balances the reference NewMemoryAnimation returned, whether or not Load succeeded.
  anim->Release();
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  using namespace animtest;
#ifdef ZFUZZ_ANIM_TEXT
  // ZFUZZ_ANIM_TEXT picks text seeds here and binary seeds in the other branch.
  zfuzz::WriteSeed(dir, "ramp.zanim2", Zanim2Text(Ramp(0)));
  zfuzz::WriteSeed(dir, "twogroups.zanim2", Zanim2Text(TwoGroups()));
#else
  zfuzz::WriteSeed(dir, "ramp.zax2", Zax2Bytes(Ramp(0)));
  zfuzz::WriteSeed(dir, "twogroups.zax2", Zax2Bytes(TwoGroups()));
#endif
}
