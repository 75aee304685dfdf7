// zanim2 animation files (text) loaded as a memory animation resource.
#define ZFUZZ_ANIM_FILE "input.zanim2"
#define ZFUZZ_ANIM_TEXT 1
#include "zax2_fuzz.cpp"
