// The class package of the scriptable ODE objects: the classes that exist,
// in the package's table order, each after its superclass.
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "opende/zopendepackage.h"

Z_DECLARE_MODULE(zopendebody);
Z_DECLARE_MODULE(zopendejoint);
Z_DECLARE_MODULE(zopendeworld);
Z_DECLARE_MODULE(zopendeamotorjoint);
Z_DECLARE_MODULE(zopendeballjoint);
Z_DECLARE_MODULE(zopendefixedjoint);
Z_DECLARE_MODULE(zopendehinge2joint);
Z_DECLARE_MODULE(zopendehingejoint);
Z_DECLARE_MODULE(zopendesliderjoint);
Z_DECLARE_MODULE(zopendeuniversaljoint);

void zopende_package(zKernelServer* ks) {
  Z_ADD_MODULE(ks, zopendebody);
  Z_ADD_MODULE(ks, zopendejoint);
  Z_ADD_MODULE(ks, zopendeworld);
  Z_ADD_MODULE(ks, zopendeamotorjoint);
  Z_ADD_MODULE(ks, zopendeballjoint);
  Z_ADD_MODULE(ks, zopendefixedjoint);
  Z_ADD_MODULE(ks, zopendehinge2joint);
  Z_ADD_MODULE(ks, zopendehingejoint);
  Z_ADD_MODULE(ks, zopendesliderjoint);
  Z_ADD_MODULE(ks, zopendeuniversaljoint);
}
