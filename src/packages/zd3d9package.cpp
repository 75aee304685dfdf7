// The Direct3D 9 graphics class package: the server and its device
// resources, after their superclasses from the main engine package.
#include "packages/zd3d9package.h"

#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"

Z_DECLARE_MODULE(zd3d9font);
Z_DECLARE_MODULE(zd3d9mesh);
Z_DECLARE_MODULE(zd3d9mesharray);
Z_DECLARE_MODULE(zd3d9server);
Z_DECLARE_MODULE(zd3d9shader);
Z_DECLARE_MODULE(zd3d9surface);
Z_DECLARE_MODULE(zd3d9texture);

void zd3d9_package(zKernelServer* ks) {
  Z_ADD_MODULE(ks, zd3d9font);
  Z_ADD_MODULE(ks, zd3d9mesh);
  Z_ADD_MODULE(ks, zd3d9mesharray);
  Z_ADD_MODULE(ks, zd3d9server);
  Z_ADD_MODULE(ks, zd3d9shader);
  Z_ADD_MODULE(ks, zd3d9surface);
  Z_ADD_MODULE(ks, zd3d9texture);
}
