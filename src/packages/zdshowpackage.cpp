// The film playback class package: the video server that plays films,
// after its superclass from the main engine package.
#include "packages/zdshowpackage.h"

#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"

Z_DECLARE_MODULE(zdshowserver);

void zdshow_package(zKernelServer* ks) { Z_ADD_MODULE(ks, zdshowserver); }
