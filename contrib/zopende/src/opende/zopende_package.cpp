// The class package of the scriptable ODE objects: the classes that exist,
// in the package's table order, each after its superclass.
#include "kernel/zclass.h"
#include "kernel/zkernelserver.h"
#include "opende/zopendepackage.h"

// Each of these 24 declarations names one class module for Z_ADD_MODULE below, and the two lists
// carry the same names in the same order.
Z_DECLARE_MODULE(zopendebody);
Z_DECLARE_MODULE(zopendegeom);
Z_DECLARE_MODULE(zopendejoint);
Z_DECLARE_MODULE(zopendepickserver);
Z_DECLARE_MODULE(zopendeserver);
Z_DECLARE_MODULE(zopendeworld);
Z_DECLARE_MODULE(zopendeboxgeom);
Z_DECLARE_MODULE(zopendecapsulegeom);
Z_DECLARE_MODULE(zopendeplanegeom);
Z_DECLARE_MODULE(zopenderaygeom);
Z_DECLARE_MODULE(zopendespace);
Z_DECLARE_MODULE(zopendespheregeom);
Z_DECLARE_MODULE(zopendetransformgeom);
Z_DECLARE_MODULE(zopendetrimeshgeom);
// The seven joint classes are listed together, after zopendejoint.
Z_DECLARE_MODULE(zopendeamotorjoint);
Z_DECLARE_MODULE(zopendeballjoint);
Z_DECLARE_MODULE(zopendefixedjoint);
Z_DECLARE_MODULE(zopendehinge2joint);
Z_DECLARE_MODULE(zopendehingejoint);
Z_DECLARE_MODULE(zopendesliderjoint);
Z_DECLARE_MODULE(zopendeuniversaljoint);
Z_DECLARE_MODULE(zopendehashspace);
Z_DECLARE_MODULE(zopendequadtreespace);
Z_DECLARE_MODULE(zopendesimplespace);

// Adds the 24 modules to the kernel server one at a time. The generic body, geom and joint modules
// come first; the angular motor's class, for one, names "zopendejoint" as its superclass.
void zopende_package(zKernelServer* ks) {
  Z_ADD_MODULE(ks, zopendebody);
  Z_ADD_MODULE(ks, zopendegeom);
  Z_ADD_MODULE(ks, zopendejoint);
  Z_ADD_MODULE(ks, zopendepickserver);
  Z_ADD_MODULE(ks, zopendeserver);
  Z_ADD_MODULE(ks, zopendeworld);
  Z_ADD_MODULE(ks, zopendeboxgeom);
  Z_ADD_MODULE(ks, zopendecapsulegeom);
  Z_ADD_MODULE(ks, zopendeplanegeom);
  Z_ADD_MODULE(ks, zopenderaygeom);
  Z_ADD_MODULE(ks, zopendespace);
  Z_ADD_MODULE(ks, zopendespheregeom);
  Z_ADD_MODULE(ks, zopendetransformgeom);
  Z_ADD_MODULE(ks, zopendetrimeshgeom);
  Z_ADD_MODULE(ks, zopendeamotorjoint);
  Z_ADD_MODULE(ks, zopendeballjoint);
  Z_ADD_MODULE(ks, zopendefixedjoint);
  Z_ADD_MODULE(ks, zopendehinge2joint);
  Z_ADD_MODULE(ks, zopendehingejoint);
  Z_ADD_MODULE(ks, zopendesliderjoint);
  Z_ADD_MODULE(ks, zopendeuniversaljoint);
  Z_ADD_MODULE(ks, zopendehashspace);
  Z_ADD_MODULE(ks, zopendequadtreespace);
  Z_ADD_MODULE(ks, zopendesimplespace);
}
