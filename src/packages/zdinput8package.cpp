// The DirectInput 8 input class package: the input server over the
// platform's input devices, after its superclass from the main engine package.
#include "packages/zdinput8package.h"

#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"

Z_DECLARE_MODULE(zdi8server);

void zdinput8_package(zKernelServer* ks) {
  Z_ADD_MODULE(ks, zdi8server);
}
