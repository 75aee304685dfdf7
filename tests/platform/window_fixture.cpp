/*
 * Registers the recording input server class and the graphics device server classes as kernel
 * packages for the window tests.
 */
#include "window_fixture.h"

#include "gfx2/zd3d9server.h"

Z_IMPLEMENT_CLASS_NOCMDS(zTestInputSink, ztestinputsink, "zroot")

void zwindowtest_package(zKernelServer* ks) {
  Z_ADD_MODULE(ks, ztestinputsink);
}

void zwindowgfxtest_package(zKernelServer* ks) {
  Z_ADD_MODULE(ks, zgfxserver2);
  Z_ADD_MODULE(ks, zd3d9server);
}
