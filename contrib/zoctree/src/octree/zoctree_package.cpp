// The octree class package.
#include "octree/zoctreepackage.h"

#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"

Z_DECLARE_MODULE(zoctree);
Z_DECLARE_MODULE(zoctvisitor);
Z_DECLARE_MODULE(zoctbbox);
Z_DECLARE_MODULE(zoctfrustum);
Z_DECLARE_MODULE(zoctsphere);

// Adds each of the five modules declared above to the kernel server ks, one Z_ADD_MODULE for each
// Z_DECLARE_MODULE, in the same order.
void zoctree_package(zKernelServer* ks) {
  Z_ADD_MODULE(ks, zoctree);
  Z_ADD_MODULE(ks, zoctvisitor);
  Z_ADD_MODULE(ks, zoctbbox);
  Z_ADD_MODULE(ks, zoctfrustum);
  Z_ADD_MODULE(ks, zoctsphere);
}
